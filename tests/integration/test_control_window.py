import json
import os
import subprocess
import tempfile
import time

from desktop import AppTestCase, OtherWindow, active_window, focused_window, key, wait_until

TITLE = "타비 타이머"
SOURCE = os.environ.get("TAVI_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "../.."))


def visible_windows(name):
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"],
                       capture_output=True, text=True)
    return [int(w) for w in r.stdout.split()]


def window_icons(window):
    """The pictures of a window's _NET_WM_ICON: {(width, height): [ARGB, ...]}."""
    r = subprocess.run(["xprop", "-id", str(window), "-notype", "32c", "_NET_WM_ICON"],
                       capture_output=True, text=True)
    if "=" not in r.stdout:
        return {}
    values = [int(v) for v in r.stdout.split("=", 1)[1].replace(",", " ").split()]
    icons, at = {}, 0
    while at + 2 <= len(values):
        width, height = values[at], values[at + 1]
        icons[(width, height)] = values[at + 2:at + 2 + width * height]
        at += 2 + width * height
    return icons


def drawn_icon(size):
    """packaging/icons/timer.svg drawn afresh by GdkPixbuf at `size`, as ARGB values."""
    with tempfile.TemporaryDirectory() as tmp:
        png = os.path.join(tmp, "icon.png")
        subprocess.run(["gdk-pixbuf-thumbnailer", "-s", str(size),
                        os.path.join(SOURCE, "packaging", "icons", "timer.svg"), png], check=True)
        raw = subprocess.run(["/usr/bin/convert", png, "-depth", "8", "rgba:-"], check=True,
                             capture_output=True).stdout
    return [raw[i + 3] << 24 | raw[i] << 16 | raw[i + 1] << 8 | raw[i + 2] for i in range(0, len(raw), 4)]


def channel_difference(a, b):
    return max(abs((a >> shift & 255) - (b >> shift & 255)) for shift in (0, 8, 16, 24))


class ControlWindowTest(AppTestCase):
    env = {"TAVI_TIMESCALE": "60"}

    def control_shown(self, timeout=15):
        return wait_until(lambda: visible_windows(TITLE), timeout=timeout)

    def test_a_start_without_link_shows_the_window_and_ctrl_w_gives_the_keyboard_back(self):
        self.app.start()
        self.assertTrue(self.control_shown(), "no control window after a plain start")
        slides = OtherWindow()
        self.addCleanup(slides.close)
        key("ctrl+alt+m")
        window = self.control_shown()
        self.assertTrue(wait_until(lambda: active_window() in window and focused_window() in window),
                        "the window took no keyboard")
        key("ctrl+w")
        self.assertTrue(wait_until(lambda: not visible_windows(TITLE)), "Ctrl+W left the window open")
        self.assertTrue(wait_until(lambda: active_window() == slides.xid), "the slides did not get the keyboard back")
        self.assertTrue(self.app.alive())

    def test_the_window_carries_the_timer_icon(self):
        self.app.start()
        window = self.control_shown()
        self.assertTrue(window)
        icons = window_icons(window[0])
        self.assertTrue(icons, "no _NET_WM_ICON on the control window")
        for (width, height), pixels in icons.items():
            self.assertEqual(width, height)
            drawn = drawn_icon(width)
            self.assertEqual(len(pixels), len(drawn))
            self.assertLessEqual(max(channel_difference(a, b) for a, b in zip(pixels, drawn)), 8, width)

    def test_a_start_by_link_shows_no_window_until_the_program_is_started_again(self):
        self.app.start("daveviduz://start?min=5")
        self.assertTrue(wait_until(lambda: self.app.cues() == ["start"]))
        time.sleep(1)  # the launch is over; a window it showed would be mapped by now
        self.assertEqual(visible_windows(TITLE), [])
        self.app.send()
        self.assertTrue(self.control_shown(), "starting the program again did not show the window")

    def test_ctrl_q_in_the_window_quits(self):
        self.app.start()
        window = self.control_shown()
        self.assertTrue(window)
        subprocess.run(["xdotool", "windowactivate", "--sync", str(window[0])], check=False)
        self.assertTrue(wait_until(lambda: active_window() in window))
        key("ctrl+q")
        self.assertTrue(wait_until(lambda: not self.app.alive()), "Ctrl+Q did not quit")


class SelfTest(AppTestCase):
    env = {"TAVI_SELFTEST": "1"}
    link = "https://www.youtube.com/watch?v=dQw4w9WgXcQ&list=PL0123456789"

    def test_the_self_test_pastes_a_link_saves_it_and_starts_the_one_minute_test(self):
        # In the foreground, so it ends with the test and holds none of the test's output open.
        clip = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard"], stdin=subprocess.PIPE,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=self.app.env)
        self.addCleanup(clip.wait, 10)
        self.addCleanup(clip.kill)
        clip.stdin.write(self.link.encode())
        clip.stdin.close()
        self.app.start()
        log = self.app.debug_log
        self.assertTrue(wait_until(lambda: "자체 시험: 1분 시험 실습 누름" in log(), timeout=60), log())
        self.assertIn("자체 시험 시작", log())
        self.assertIn('자체 시험: 포커스 "url"', log())
        self.assertIn(f'자체 시험: Ctrl+V로 들어간 주소 "{self.link}", 저장 누름', log())
        self.assertIn("주소 저장 id=dQw4w9WgXcQ list=PL0123456789", log())
        self.assertTrue(wait_until(lambda: self.app.cues() == ["start"]))
        self.assertEqual(self.app.lecture()[0].get("label"), "시험")
        with open(os.path.join(self.app.env["XDG_CONFIG_HOME"], "DaveViduz", "settings.json"),
                  encoding="utf-8") as f:
            settings = json.load(f)
        self.assertEqual(settings.get("music.video"), "dQw4w9WgXcQ")
        self.assertEqual(settings.get("music.list"), "PL0123456789")
        self.assertIs(settings.get("practice.tested"), True)
