import errno
import json
import re
import socket
import subprocess
import urllib.error
import urllib.request

from desktop import APP, KR_ID, AppTestCase, wait_until

LINK = re.compile(r"^http://(\[[0-9a-f:]+\]|[0-9.]+):(\d+)/#([A-Za-z0-9_-]{43})$")


def remote(app, *args):
    return subprocess.run([APP, "--remote", *args], env=app.env, capture_output=True, text=True, timeout=60)


def new_code(app):
    """What the control window's New code does, called on the running instance's bus object."""
    return subprocess.run(["gdbus", "call", "--session", "--dest", KR_ID, "--object-path",
                           "/" + KR_ID.replace(".", "/").replace("-", "_") + "/remote",
                           "--method", KR_ID + ".Remote.NewCode"],
                          env=app.env, capture_output=True, text=True, timeout=60)


def state(port, token):
    """The status and JSON of /api/state, asked on loopback."""
    request = urllib.request.Request(f"http://127.0.0.1:{port}/api/state")
    if token:
        request.add_header("Authorization", "Bearer " + token)
    try:
        with urllib.request.urlopen(request, timeout=10) as answer:
            return answer.status, json.loads(answer.read())
    except urllib.error.HTTPError as refused:
        return refused.code, json.loads(refused.read())


def refuses(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=5).close()
        return False
    except ConnectionRefusedError:
        return True


class RemoteCommandTest(AppTestCase):
    def test_without_a_timer_it_says_so_in_one_line(self):
        for args in ((), ("off",)):
            done = remote(self.app, *args)
            self.assertEqual(done.returncode, 1, args)
            self.assertEqual(done.stdout, "")
            self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
        self.assertEqual(remote(self.app, "later").returncode, 2)

    def test_switches_the_running_timers_remote_and_the_switch_outlives_a_restart(self):
        self.app.start()
        self.assertTrue(wait_until(lambda: "ui ready" in self.app.debug_log(), timeout=60))
        done = remote(self.app)
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        found = LINK.match(done.stdout.rstrip("\n"))
        self.assertTrue(found and done.stdout.count("\n") == 1, done.stdout)
        port, token = int(found.group(2)), found.group(3)
        self.assertTrue(47230 <= port < 47250, port)

        status, body = state(port, token)
        self.assertEqual(status, 200)
        self.assertEqual(body["phase"], "hidden")
        self.assertIn(body["edition"], ("kr", "global"))
        self.assertEqual(state(port, None)[0], 401)
        # Asked again while on, it answers the same link.
        self.assertEqual(remote(self.app).stdout, done.stdout)

        # A new code unpairs: the old token is refused, the new one answered.
        renewed = new_code(self.app)
        self.assertEqual(renewed.returncode, 0, renewed.stderr)
        fresh = LINK.match(re.sub(r"^\('(.*)',\)$", r"\1", renewed.stdout.strip()))
        self.assertTrue(fresh, renewed.stdout)
        self.assertNotEqual(fresh.group(3), token)
        self.assertEqual(state(port, token)[0], 401)
        token = fresh.group(3)
        self.assertEqual(state(port, token)[0], 200)

        off = remote(self.app, "off")
        self.assertEqual((off.returncode, off.stdout, off.stderr), (0, "", ""))
        self.assertTrue(wait_until(lambda: refuses(port)), "still listening after --remote off")
        self.assertNotEqual(new_code(self.app).returncode, 0, "no new code while off")

        self.assertEqual(remote(self.app).returncode, 0)
        self.app.send(self.app.scheme + "://start?min=12&label=토론")
        self.assertTrue(wait_until(lambda: state(port, token)[1].get("phase") == "run"))
        self.assertEqual(state(port, token)[1].get("label"), "토론")
        self.assertNotIn(token, self.app.debug_log())

        # At the next launch it is on again, with a new token: the phones pair again.
        self.app.end()
        self.assertTrue(refuses(port))
        self.app.start()
        self.assertTrue(wait_until(lambda: not refuses(port), timeout=60), "not listening after the restart")
        self.assertEqual(state(port, token)[0], 401)
        relaunched = LINK.match(remote(self.app).stdout.rstrip("\n"))
        self.assertTrue(relaunched)
        self.assertNotEqual(relaunched.group(3), token)
        self.assertEqual(state(int(relaunched.group(2)), relaunched.group(3))[0], 200)

    def test_with_every_port_taken_it_says_so_in_one_line(self):
        held = []
        self.addCleanup(lambda: [s.close() for s in held])
        for port in range(47230, 47250):
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            # Closed connections of earlier tests may linger on these ports.
            s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            try:
                s.bind(("0.0.0.0", port))
            except OSError as error:
                # Another program beside the test holds it: taken all the same.
                s.close()
                if error.errno != errno.EADDRINUSE:
                    raise
                continue
            s.listen()
            held.append(s)
        self.app.start()
        self.assertTrue(wait_until(lambda: "ui ready" in self.app.debug_log(), timeout=60))
        done = remote(self.app)
        self.assertEqual((done.returncode, done.stdout), (1, ""))
        self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
        self.assertTrue(self.app.alive())
