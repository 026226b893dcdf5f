"""The application's windows come up without a GTK critical, under whichever window manager the
harness runs (fluxbox brings an XEmbed tray, where the status item falls back to a tray icon)."""

import re
import subprocess

from desktop import AppTestCase, key, wait_until
from xclient import X11Client

CONTROL_TITLE = "타비 타이머"
CRITICAL = re.compile(r"\b(?:Gdk|Gtk|GLib-GObject)-CRITICAL\b.*")


def search(*query):
    r = subprocess.run(["xdotool", "search", *query], capture_output=True, text=True)
    return [int(w) for w in r.stdout.split()]


def xprop(window, name):
    r = subprocess.run(["xprop", "-id", str(window), name], capture_output=True, text=True)
    return r.stdout if r.returncode == 0 else ""


def xembed_tray_present():
    client = X11Client()
    try:
        return client.selection_owner("_NET_SYSTEM_TRAY_S0") != 0
    finally:
        client.close()


def window_id(*args, field):
    out = subprocess.run(["xwininfo", *args], capture_output=True, text=True).stdout
    found = re.search(field + r": (0x[0-9a-f]+)", out)
    return int(found.group(1), 16) if found else None


def embedded_tray_icons(pid):
    """Our windows that a tray has taken in: XEmbed clients no longer children of the root."""
    root = window_id("-root", field="Window id")
    return [w for w in search("--pid", str(pid), "")
            if "_XEMBED_INFO(" in xprop(w, "_XEMBED_INFO")
            and window_id("-tree", "-id", str(w), field="Parent window id") not in (None, root)]


def popup_menus(pid):
    return [w for w in search("--onlyvisible", "--pid", str(pid), "")
            if "_NET_WM_WINDOW_TYPE_POPUP_MENU" in xprop(w, "_NET_WM_WINDOW_TYPE")]


def click_middle_of(window):
    geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(window)],
                              capture_output=True, text=True).stdout
    at = dict(line.split("=", 1) for line in geometry.split())
    x, y = int(at["X"]) + int(at["WIDTH"]) // 2, int(at["Y"]) + int(at["HEIGHT"]) // 2
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)


class GtkCriticalsTest(AppTestCase):
    def criticals(self):
        return CRITICAL.findall(self.app.app_output())

    def test_the_capsule_the_status_item_and_the_control_window_raise_no_critical(self):
        self.app.start("daveviduz://start?min=30")
        self.assertTrue(wait_until(lambda: self.app.cues() == ["start"]), self.app.app_output())
        pid = self.app.proc.pid
        if xembed_tray_present():
            self.assertTrue(wait_until(lambda: embedded_tray_icons(pid)), "the status item did not dock in the XEmbed tray")
            click_middle_of(embedded_tray_icons(pid)[0])
            self.assertTrue(wait_until(lambda: popup_menus(pid)), "a click on the tray icon opened no menu")
            key("Escape")
            self.assertTrue(wait_until(lambda: not popup_menus(pid)), "Escape left the menu open")
        # Showing the window takes the program through many turns of its loop, so every X event
        # sent to it before (the tray's and the window manager's answers among them) is handled.
        self.app.send()
        self.assertTrue(wait_until(lambda: search("--onlyvisible", "--name", f"^{CONTROL_TITLE}$")),
                        "starting the program again did not show the window")
        self.assertEqual(self.criticals(), [])
