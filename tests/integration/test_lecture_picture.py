import os
import shutil
import subprocess

from desktop import APP, App, AppTestCase, wait_until

FIXTURE = os.path.join(os.path.dirname(__file__), "..", "data", "lecture-two-days.jsonl")
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def draw(app, *args):
    """The command line without a display or a session bus, in the zone the fixture was written in."""
    env = {k: v for k, v in app.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
    env["TZ"] = "Asia/Seoul"
    return subprocess.run([APP, "--lecture-picture", *args], env=env, capture_output=True, text=True, timeout=60)


def with_fixture(app):
    os.makedirs(app.support, exist_ok=True)
    shutil.copy(FIXTURE, os.path.join(app.support, "lecture-log.jsonl"))


class LecturePictureTest(AppTestCase):
    def test_draws_a_day_beside_a_running_instance_without_touching_it(self):
        with_fixture(self.app)
        self.app.start()
        self.assertTrue(wait_until(lambda: "ui ready" in self.app.debug_log(), timeout=60))
        lecture_before = self.app.file("lecture-log.jsonl")
        out = os.path.join(self.app.env["XDG_CACHE_HOME"], "day.png")

        done = draw(self.app, "2026-03-04", out)
        self.assertEqual((done.returncode, done.stderr, done.stdout), (0, "", ""))
        with open(out, "rb") as f:
            self.assertEqual(f.read(8), PNG_SIGNATURE)
        svg = os.path.join(self.app.env["XDG_CACHE_HOME"], "day.svg")
        self.assertEqual(draw(self.app, "2026-03-05", svg).returncode, 0)
        with open(svg, encoding="utf-8") as f:
            self.assertEqual(f.read().count('class="bar"'), 2)

        self.assertTrue(self.app.alive())
        # A launch that reached the running instance would have said so in its log.
        self.assertNotIn("이미 켜져 있음", self.app.debug_log())
        self.assertEqual(self.app.file("lecture-log.jsonl"), lecture_before)

    def test_bad_input_ends_non_zero_with_one_line(self):
        with_fixture(self.app)
        cache = self.app.env["XDG_CACHE_HOME"]
        os.makedirs(cache, exist_ok=True)
        cases = [
            (["2026-03-06", os.path.join(cache, "a.svg")], 1, "2026-03-06"),
            (["2026-02-30", os.path.join(cache, "a.svg")], 2, "2026-02-30"),
            (["2026-03-04", "/proc/no/such/place.png"], 1, "/proc/no/such/place.png"),
            (["2026-03-04", os.path.join(cache, "a.gif")], 2, ".svg"),
            (["2026-03-04"], 2, "YYYY-MM-DD"),
        ]
        for args, status, reason in cases:
            with self.subTest(args=args):
                done = draw(self.app, *args)
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertEqual(done.stderr.count("\n"), 1, done.stderr)
                self.assertTrue(done.stderr.startswith("daveviduz: "), done.stderr)
                self.assertIn(reason, done.stderr)
        self.assertFalse(os.path.exists(os.path.join(cache, "a.svg")))
        # Nothing was started and nothing written beside the log.
        self.assertEqual(sorted(os.listdir(self.app.support)), ["lecture-log.jsonl"])

    def test_the_global_edition_reads_its_own_log_in_english(self):
        world = App({"TAVI_TEST_EDITION": "global"})
        self.addCleanup(world.stop)
        with_fixture(world)
        out = os.path.join(world.env["XDG_CACHE_HOME"], "day.svg")
        os.makedirs(os.path.dirname(out), exist_ok=True)
        self.assertEqual(draw(world, "2026-03-04", out).returncode, 0)
        with open(out, encoding="utf-8") as f:
            self.assertIn("4 practices · 62 min in all", f.read())
        # The Korean edition's log is another file: that day is not in it.
        missing = draw(self.app, "2026-03-04", out)
        self.assertEqual(missing.returncode, 1)
        self.assertIn("2026-03-04", missing.stderr)
