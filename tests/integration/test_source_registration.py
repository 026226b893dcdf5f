"""scripts/register-source.sh, as ./run.sh runs it: the build tree's program becomes the user's
handler of both link schemes, a link opened through the desktop reaches it, and --unregister
takes away exactly what was added."""

import os
import re
import signal
import subprocess
import shutil
import tempfile
import unittest

from desktop import APP, App, BUILD, KR_ID, bus_name_owned, wait_until

SOURCE = os.environ.get("TAVI_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "../.."))
SCRIPT = os.path.join(SOURCE, "scripts", "register-source.sh")
SCHEMES = ("daveviduz", "velmora")


def register(env, *args):
    result = subprocess.run([SCRIPT, *args], env=env, capture_output=True, text=True, timeout=60)
    assert result.returncode == 0, result.stderr
    return result


def default_handler(env, scheme):
    return subprocess.run(["xdg-mime", "query", "default", "x-scheme-handler/" + scheme],
                          env=env, capture_output=True, text=True).stdout.strip()


def entry_path(env, scheme):
    return os.path.join(env["XDG_DATA_HOME"], "applications", scheme + "-source.desktop")


def bus_owner_pid(name):
    r = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                        "--object-path", "/org/freedesktop/DBus",
                        "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID", name],
                       capture_output=True, text=True)
    found = re.search(r"uint32 (\d+)", r.stdout)
    return int(found.group(1)) if found else None


class LinkThroughTheDesktop(object):
    """The registered entry starts its edition, and then forwards to it, whatever the caller's
    environment says."""
    edition = other = None

    def open_link(self, link):
        # gio's child keeps its output: a pipe would hold the call until the timer ends.
        with open(os.path.join(self.app.home, "gio.log"), "ab") as log:
            subprocess.run(["gio", "open", link], env=self.env, stdout=log, stderr=log,
                           check=True, timeout=30)

    def stop_launched(self):
        pid = bus_owner_pid(KR_ID)
        if pid is None:
            return
        os.kill(pid, signal.SIGTERM)
        wait_until(lambda: not bus_name_owned(KR_ID), timeout=15)

    def test_a_link_opened_through_the_desktop_starts_the_edition_and_reaches_it(self):
        self.app = App({"TAVI_TEST_EDITION": self.edition})
        self.addCleanup(self.app.stop)
        self.env = dict(self.app.env, TAVI_TEST_EDITION=self.other)
        register(self.env, BUILD)
        scheme = self.app.scheme
        self.assertEqual(default_handler(self.env, scheme), scheme + "-source.desktop")
        validated = subprocess.run(["desktop-file-validate", entry_path(self.env, scheme)],
                                   capture_output=True, text=True)
        self.assertEqual((validated.returncode, validated.stdout + validated.stderr), (0, ""))

        self.open_link(scheme + "://start?min=10")
        self.addCleanup(self.stop_launched)
        # The lecture log lies in the edition's own folder: the entry chose the edition.
        self.assertTrue(wait_until(lambda: self.app.cues() == ["start"], timeout=30),
                        os.listdir(self.env["XDG_DATA_HOME"]))
        pid = bus_owner_pid(KR_ID)
        self.assertEqual(os.path.realpath("/proc/%d/exe" % pid), os.path.realpath(APP))
        self.open_link(scheme + "://test")
        self.assertTrue(wait_until(lambda: self.app.cues() == ["start", "start"]))
        self.assertEqual(bus_owner_pid(KR_ID), pid)

        self.stop_launched()
        register(self.env, "--unregister")
        self.assertFalse(os.path.exists(entry_path(self.env, scheme)))
        self.assertNotEqual(default_handler(self.env, scheme), scheme + "-source.desktop")


class KoreanEditionLinkTest(LinkThroughTheDesktop, unittest.TestCase):
    edition, other = "kr", "global"


class GlobalEditionLinkTest(LinkThroughTheDesktop, unittest.TestCase):
    edition, other = "global", "kr"


class RegistrationFilesTest(unittest.TestCase):
    """What the script writes and removes in the user's folders."""

    def setUp(self):
        home = tempfile.mkdtemp(prefix="tavi-register-")
        self.addCleanup(shutil.rmtree, home, True)
        self.env = dict(os.environ, XDG_DATA_HOME=os.path.join(home, "data"),
                        XDG_CONFIG_HOME=os.path.join(home, "config"))
        self.env.pop("XDG_CURRENT_DESKTOP", None)
        self.apps = os.path.join(self.env["XDG_DATA_HOME"], "applications")
        self.mimeapps = os.path.join(self.env["XDG_CONFIG_HOME"], "mimeapps.list")

    def write(self, path, text):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)

    def read(self, path):
        with open(path, encoding="utf-8") as f:
            return f.read()

    def test_unregistering_leaves_the_folders_as_they_were(self):
        cases = {
            "nothing before": None,
            "the user's own defaults": "[Added Associations]\ntext/plain=editor.desktop;\n\n"
                                       "[Default Applications]\n"
                                       "x-scheme-handler/daveviduz=kr.daveviduz.timer.desktop;\n"
                                       "text/html=browser.desktop\n",
        }
        for name, mimeapps in cases.items():
            with self.subTest(name):
                if mimeapps is not None:
                    self.write(self.mimeapps, mimeapps)
                # Run twice, as every ./run.sh does: the second keeps what the first replaced.
                register(self.env, BUILD)
                register(self.env, BUILD)
                for scheme in SCHEMES:
                    self.assertEqual(default_handler(self.env, scheme), scheme + "-source.desktop")
                    with open(entry_path(self.env, scheme), encoding="utf-8") as f:
                        self.assertIn("\nMimeType=x-scheme-handler/%s;\n" % scheme, f.read())
                register(self.env, "--unregister")
                self.assertEqual(os.listdir(self.apps), [])
                if mimeapps is None:
                    self.assertFalse(os.path.exists(self.mimeapps))
                else:
                    self.assertEqual(self.read(self.mimeapps), mimeapps)
                    os.remove(self.mimeapps)

    def test_an_entry_of_the_same_name_that_is_not_ours_is_left_alone(self):
        foreign = "[Desktop Entry]\nType=Application\nName=Mine\nExec=mine %u\n" \
                  "MimeType=x-scheme-handler/velmora;\n"
        self.write(entry_path(self.env, "velmora"), foreign)
        result = register(self.env, BUILD)
        self.assertIn("not ours", result.stderr)
        self.assertEqual(self.read(entry_path(self.env, "velmora")), foreign)
        self.assertEqual(default_handler(self.env, "daveviduz"), "daveviduz-source.desktop")
        self.assertNotIn("x-scheme-handler/velmora", self.read(self.mimeapps))
        register(self.env, "--unregister")
        self.assertEqual(self.read(entry_path(self.env, "velmora")), foreign)
        self.assertFalse(os.path.exists(entry_path(self.env, "daveviduz")))


if __name__ == "__main__":
    unittest.main()
