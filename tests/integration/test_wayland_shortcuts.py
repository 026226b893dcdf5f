"""Shortcuts in a GNOME Wayland session without the GlobalShortcuts portal (Debian 12, Ubuntu):
the tray tells that the key grab goes unheard and, when the teacher agrees, puts the eight
shortcuts into GNOME's keyboard settings; each runs the program with its link, which the running
timer obeys. The session is described through the environment, and GNOME's settings are a key
file of the test's own, read back with GNOME's schemas as its settings daemon reads them."""

import ast
import os
import shlex
import subprocess
import time
import unittest

from desktop import AppTestCase, wait_until
from tray import Tray

LIST_SCHEMA = "org.gnome.settings-daemon.plugins.media-keys"
ENTRY_SCHEMA = LIST_SCHEMA + ".custom-keybinding"
DEAF = "~Wayland: 발표 프로그램 같은 Wayland 창이 키보드를 잡으면 단축키가 안 들려요"
OFFER = "단축키를 GNOME 설정에 넣기"
DONE = "~단축키는 GNOME 설정으로 동작해요"
REMOVE = "GNOME 설정에서 단축키 빼기"
TITLE = "타비 타이머"


def schemas_installed():
    fixed = subprocess.run(["gsettings", "list-schemas"], capture_output=True, text=True).stdout.split()
    relocatable = subprocess.run(["gsettings", "list-relocatable-schemas"], capture_output=True, text=True).stdout.split()
    return LIST_SCHEMA in fixed and ENTRY_SCHEMA in relocatable


def visible_windows(name):
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"],
                       capture_output=True, text=True)
    return [int(w) for w in r.stdout.split()]


@unittest.skipUnless(schemas_installed(), "gnome-settings-daemon-common's schemas are not installed")
class WaylandShortcutsTest(AppTestCase):
    env = {"XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": "ubuntu:GNOME", "GSETTINGS_BACKEND": "keyfile"}

    def setUp(self):
        self.tray = Tray()
        self.addCleanup(self.tray.close)
        super().setUp()

    def gsettings(self, *args):
        r = subprocess.run(["gsettings", "get", *args], env=self.app.env, capture_output=True, text=True,
                           check=True)
        return ast.literal_eval(r.stdout.strip().removeprefix("@as "))

    def ours(self):
        return [p for p in self.gsettings(LIST_SCHEMA, "custom-keybindings") if "/daveviduz-" in p]

    def entry(self, action, key):
        path = f"/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/daveviduz-{action}/"
        return self.gsettings(f"{ENTRY_SCHEMA}:{path}", key)

    def run_as_gnome(self, action):
        """Runs an entry's command as GNOME's settings daemon does: "%%" read as "%", then split like
        a shell, no shell."""
        command = self.entry(action, "command").replace("%%", "%")
        subprocess.run(shlex.split(command), env=self.app.env, timeout=20, check=True)

    def test_the_tray_offers_gnomes_shortcuts_and_they_drive_the_timer(self):
        self.app.start().ready()
        self.assertIn("세션 Wayland, 데스크톱 GNOME, 단축키 X11 키 잡기 (Wayland 창이 키보드를 잡으면 안 들림), "
                      "GNOME 사용자 단축키로 설정 가능", self.app.debug_log())
        item = self.tray.item()
        self.assertTrue(wait_until(lambda: DEAF in item.lines()), item.lines())
        self.assertEqual(self.ours(), [], "nothing is written before the teacher asks")

        self.assertTrue(item.click(OFFER))
        self.assertTrue(wait_until(lambda: len(self.ours()) == 8), self.ours())
        self.assertEqual(self.entry("take-5", "binding"), "<Shift><Control><Alt>5")
        self.assertTrue(wait_until(lambda: DONE in item.lines() and DEAF not in item.lines()), item.lines())

        self.run_as_gnome("add-5")
        self.assertTrue(wait_until(lambda: self.app.cues() == ["start"]))
        time.sleep(2.2)  # past the two seconds in which a lengthening folds into the start
        self.run_as_gnome("take-1")
        self.assertTrue(wait_until(lambda: len(self.app.lecture()) == 2))
        self.assertEqual(self.app.lecture()[1].get("delta"), -1)
        # A finish logs nothing; the next add starts afresh only if it ended the practice.
        self.run_as_gnome("finish")
        self.run_as_gnome("add-1")
        self.assertTrue(wait_until(lambda: self.app.cues() == ["start", "changed", "start"]), self.app.lecture())
        self.run_as_gnome("window")
        self.assertTrue(wait_until(lambda: visible_windows(TITLE)), "the window shortcut opened no window")

        self.assertTrue(item.click(REMOVE))
        self.assertTrue(wait_until(lambda: self.ours() == []), self.ours())
        # The list lets go of the entries first, so they are cleared a moment after it.
        self.assertTrue(wait_until(lambda: self.entry("add-5", "command") == ""), self.entry("add-5", "command"))
        self.assertTrue(wait_until(lambda: DEAF in item.lines() and OFFER in item.lines()), item.lines())
        self.assertTrue(self.app.alive())


if __name__ == "__main__":
    unittest.main()
