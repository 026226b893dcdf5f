import os
import signal

import subprocess

from desktop import AppTestCase, OtherWindow, point_at, wait_until
from screen import CORNER, changed_box, differing, grab, steady_grab

# A region far from the capsule's corner that must stay untouched.
ELSEWHERE = (0, 400, 480, 200)


def web_processes(pid):
    """WebKit web processes started by the application (children or grandchildren)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        if name.startswith("WebKitWebProces") and ppid in (pid, *found):
            found.append(int(entry))
    return found


def maps(pid, name):
    """Whether a library whose file name holds `name` is mapped into the process."""
    try:
        with open(f"/proc/{pid}/maps") as f:
            return name in f.read()
    except OSError:
        return False


def environment(pid):
    with open(f"/proc/{pid}/environ", "rb") as f:
        return [entry.split(b"=", 1)[0].decode() for entry in f.read().split(b"\0") if entry]


class CapsuleTest(AppTestCase):
    def shows_capsule(self, empty):
        return differing(empty, grab(CORNER)) > 2000

    def test_the_capsule_appears_top_right_follows_the_timer_and_survives_its_web_process(self):
        empty_corner, empty_elsewhere = grab(CORNER), grab(ELSEWHERE)
        self.app.start_behind_slides().ready()
        self.assertTrue(wait_until(lambda: differing(empty_corner, grab(CORNER)) < 50, timeout=10),
                        "the capsule stays after finish")

        self.app.send("daveviduz://start?min=12&label=<b>x</b><img src=x>")
        self.assertTrue(wait_until(lambda: self.shows_capsule(empty_corner), timeout=10),
                        "no capsule in the top-right corner")
        self.assertLess(differing(empty_elsewhere, grab(ELSEWHERE)), 50)
        running = grab(CORNER)

        self.app.send("daveviduz://adjust?min=-8")  # ten to five minutes left: the colour changes
        self.assertTrue(wait_until(lambda: differing(running, grab(CORNER)) > 500, timeout=10))

        for pid in web_processes(self.app.proc.pid):
            os.kill(pid, signal.SIGKILL)
        self.assertTrue(wait_until(lambda: "캡슐 웹 프로세스 종료 → 다시 불러옴" in self.app.debug_log(), timeout=30))
        self.assertTrue(wait_until(lambda: self.shows_capsule(empty_corner), timeout=30),
                        "the capsule did not come back after its web process died")

        self.app.send("daveviduz://finish")
        self.assertTrue(wait_until(lambda: differing(empty_corner, grab(CORNER)) < 50, timeout=10),
                        "the capsule stays after finish")
        self.assertTrue(self.app.alive())

    def test_the_bar_goes_with_the_pointer_and_a_click_where_it_was_reaches_the_slides(self):
        # The next test starts from a still, empty corner: the slides gone, the pointer elsewhere.
        self.addCleanup(steady_grab, CORNER)
        self.addCleanup(point_at, 100, 700)
        slides = OtherWindow("--fullscreen", "--log-clicks")
        self.addCleanup(slides.close)
        empty = steady_grab(CORNER)
        self.app.start("daveviduz://start?min=20")
        self.assertTrue(wait_until(lambda: self.shows_capsule(empty), timeout=30), "no capsule")
        resting = steady_grab(CORNER)
        capsule = changed_box(empty, resting)
        x0, y0 = CORNER[:2]
        point_at(x0 + capsule[0] + capsule[2] // 2, y0 + capsule[1] + capsule[3] // 2)
        self.assertTrue(wait_until(lambda: differing(resting, grab(CORNER)) > 500, timeout=10), "no bar")
        bar = changed_box(resting, steady_grab(CORNER))
        # The first button of the bar, "−1", at its left end.
        minus = (x0 + bar[0] + bar[3] // 2, y0 + bar[1] + bar[3] // 2)

        point_at(100, 700)
        self.assertTrue(wait_until(lambda: differing(resting, grab(CORNER)) < 50, timeout=10),
                        "the bar stays drawn after the pointer left")
        point_at(*minus)
        subprocess.run(["xdotool", "click", "1"], check=True)
        clicked = f"slides clicked {minus[0]},{minus[1]}"
        self.assertTrue(wait_until(lambda: slides.title() == clicked, timeout=10), slides.title())
        self.assertNotIn("changed", [m.get("cue") for m in self.app.moments()])

    def test_only_the_web_process_loads_a_gpu_driver(self):
        # A driver brings its shader compiler, tens of MB, into each process that loads it; the
        # main process only shows what the web process draws.
        empty_corner = grab(CORNER)
        self.app.start("daveviduz://start?min=12")
        self.assertTrue(wait_until(lambda: self.shows_capsule(empty_corner), timeout=30), "no capsule")
        web = web_processes(self.app.proc.pid)
        self.assertTrue(web, "no web process")
        for pid in web:
            self.assertTrue(maps(pid, "libEGL_"), "a web process without its EGL driver")
            # The processes the application starts find the drivers as the user's session offers them.
            self.assertFalse({"__EGL_VENDOR_LIBRARY_FILENAMES", "GDK_GL"} & set(environment(pid)))
        for driver in ("libEGL_", "libGLX_", "_dri.so"):
            self.assertFalse(maps(self.app.proc.pid, driver), driver + " in the main process")
