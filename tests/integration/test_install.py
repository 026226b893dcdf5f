import json
import os
import shutil
import subprocess
import tempfile
import unittest

from desktop import App, BUILD, wait_until

SOURCE = os.environ.get("TAVI_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "../.."))


class InstallTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="tavi-install-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.prefix = os.path.join(self.root, "prefix")
        self.config = os.path.join(self.root, "config")
        os.makedirs(self.config)
        self.env = dict(os.environ, XDG_CONFIG_HOME=self.config,
                        XDG_DATA_DIRS=os.path.join(self.prefix, "share") + ":/usr/share")
        self.env.pop("XDG_CURRENT_DESKTOP", None)
        self.env.pop("TAVI_TEST_EDITION", None)
        subprocess.run(["cmake", "--install", BUILD, "--prefix", self.prefix], env=self.env,
                       check=True, capture_output=True)

    def test_install_lays_out_both_editions_and_registers_their_links(self):
        bin_dir = os.path.join(self.prefix, "bin")
        version = subprocess.run([os.path.join(bin_dir, "daveviduz"), "--version"],
                                 capture_output=True, text=True, env=self.env)
        self.assertIn("edition kr", version.stdout)
        self.assertIn("타비 타이머", version.stdout)
        global_version = subprocess.run([os.path.join(bin_dir, "velmora"), "--version"],
                                        capture_output=True, text=True, env=self.env)
        self.assertIn("Velmora", global_version.stdout)
        self.assertIn("edition global", global_version.stdout)

        apps = os.path.join(self.prefix, "share", "applications")
        entries = sorted(os.listdir(apps))
        self.assertEqual(len([e for e in entries if e.endswith(".desktop")]), 2)
        text = ""
        for entry in entries:
            with open(os.path.join(apps, entry), encoding="utf-8") as f:
                text += f.read()
        self.assertIn("MimeType=x-scheme-handler/daveviduz;", text)
        self.assertIn("MimeType=x-scheme-handler/velmora;", text)
        # Each entry's icon, and the tray's symbolic one, under the edition's name.
        icons = os.path.join(self.prefix, "share", "icons", "hicolor", "scalable", "apps")
        for entry in (e for e in entries if e.endswith(".desktop")):
            # Not even a hint: one main category, so menus list each edition once.
            validated = subprocess.run(["desktop-file-validate", os.path.join(apps, entry)],
                                       capture_output=True, text=True)
            self.assertEqual((validated.returncode, validated.stdout + validated.stderr), (0, ""), entry)
            name = entry[:-len(".desktop")]
            self.assertIn("\nIcon=%s\n" % name, text)
            for icon in (name, name + "-symbolic"):
                self.assertTrue(os.path.isfile(os.path.join(icons, icon + ".svg")), icon)
        for scheme in ("daveviduz", "velmora"):
            query = subprocess.run(["xdg-mime", "query", "default", "x-scheme-handler/" + scheme],
                                   capture_output=True, text=True, env=self.env)
            self.assertTrue(query.stdout.strip().endswith(".desktop"), scheme)

    def test_xdg_open_reaches_the_running_installed_application(self):
        app = App(env={k: self.env[k] for k in ("XDG_DATA_DIRS",)},
                  program=os.path.join(self.prefix, "bin", "daveviduz"))
        app.env["XDG_CONFIG_HOME"] = self.config  # where the link handler was registered
        self.addCleanup(app.stop)
        app.start().ready()
        subprocess.run(["xdg-open", "daveviduz://test"], env=app.env, check=True, timeout=30)
        self.assertTrue(wait_until(lambda: app.cues() == ["start"]))
        self.assertEqual(app.lecture()[0]["label"], "시험")
