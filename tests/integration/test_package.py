import os
import shutil
import subprocess
import tempfile
import unittest

import package
from desktop import App, wait_until

EDITIONS = (("daveviduz", "kr.daveviduz.timer", "daveviduz", "edition kr"),
            ("velmora", "app.velmora.timer", "velmora", "edition global"))


def default_handler(scheme, env):
    r = subprocess.run(["xdg-mime", "query", "default", "x-scheme-handler/" + scheme],
                       capture_output=True, text=True, env=env)
    return r.stdout.strip()


class PackageTest(unittest.TestCase):
    setUpClass = classmethod(package.require_root)

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="tavi-user-")
        self.addCleanup(shutil.rmtree, self.home, True)
        self.env = package.user_env(self.home)

    def test_lintian_finds_no_error(self):
        r = subprocess.run(["lintian", "--no-cfg", package.deb()], capture_output=True, text=True)
        errors = [line for line in r.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual(errors, [], r.stdout + r.stderr)

    def test_install_serves_every_user_and_removal_keeps_only_their_files(self):
        self.addCleanup(package.remove)
        package.install()
        owned = package.paths()
        for program, entry_id, scheme, edition in EDITIONS:
            version = subprocess.run(["/usr/bin/" + program, "--version"], capture_output=True, text=True,
                                     env=self.env)
            self.assertIn(edition, version.stdout, version.stderr)
            # Registered by the package's triggers alone: this user has no settings of their own.
            self.assertEqual(default_handler(scheme, self.env), entry_id + ".desktop")
            self.assertIn(os.path.join(package.APPLICATIONS, entry_id + ".desktop"), owned)
        self.assertEqual(os.listdir(self.env["XDG_CONFIG_HOME"]), [], "a per-user step ran")

        app = App(env={k: self.env[k] for k in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME")},
                  program="/usr/bin/daveviduz")
        app.env.pop("XDG_DATA_DIRS", None)
        app.env.pop("XDG_CURRENT_DESKTOP", None)
        self.addCleanup(app.stop)
        app.start().ready()
        subprocess.run(["xdg-open", "daveviduz://test"], env=app.env, check=True, timeout=30)
        self.assertTrue(wait_until(lambda: app.cues() == ["start"]))
        self.assertEqual(app.lecture()[0]["label"], "시험")
        app.send("daveviduz://finish")
        app.proc.terminate()
        app.proc.wait(10)

        package.remove()
        self.assertEqual(package.left_behind(owned), [])
        with open(os.path.join(package.APPLICATIONS, "mimeinfo.cache"), encoding="utf-8") as f:
            cache = f.read()
        for program, entry_id, scheme, _ in EDITIONS:
            self.assertNotIn(scheme, cache)
            self.assertEqual(default_handler(scheme, self.env), "")
        # The teacher's own files stay: the lecture log and the diagnostic log.
        self.assertTrue(os.path.isfile(os.path.join(app.support, "lecture-log.jsonl")))
        self.assertTrue(os.path.isfile(os.path.join(app.support, "debug.log")))
