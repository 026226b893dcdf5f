import json
import os
import subprocess
import time

from desktop import AppTestCase, OtherWindow, active_window, focused_window, key, wait_until

TITLE = "타비 타이머"


def visible_windows(name):
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"],
                       capture_output=True, text=True)
    return [int(w) for w in r.stdout.split()]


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
