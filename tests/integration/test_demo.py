"""./run.sh --demo's story, read from the folder it leaves: scripts/demo.sh runs on a headless
desktop of its own with a home that must stay empty, and the folder must tell every step."""

import json
import os
import subprocess
import tempfile
import unittest

from desktop import BUILD

SOURCE = os.environ.get("TAVI_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "../.."))
STEPS = ["1-started", "2-plus-one", "3-ten-minutes-left", "4-five-minutes-left", "5-ended", "6-closed"]
# Each kind of change the capsule goes through, with a fresh drawing of the state after it.
REDRAWN = ["mark-faded", "ten-minutes-left", "ten-to-nine", "bar-hidden", "five-minutes-left", "ended"]
STORY = ["start", "changed", "warn10", "warn5", "end"]


def subsequence(wanted, seen):
    rest = iter(seen)
    return all(item in rest for item in wanted)


class DemoTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="tavi-demo-")
        cls.out = os.path.join(cls.tmp.name, "demo")
        # Everything a program would write outside the folder lands here, where it is seen.
        cls.outside = os.path.join(cls.tmp.name, "outside")
        os.makedirs(cls.outside)
        # The demo gets a desktop of its own, as ./run.sh --demo gives it (not the one this test runs
        # on); only the demo has the watched home, with the XDG defaults under it.
        cls.demo = subprocess.run([os.path.join(SOURCE, "scripts", "harness.sh"), "run", "env",
                                  "-u", "XDG_CONFIG_HOME", "-u", "XDG_DATA_HOME", "-u", "XDG_CACHE_HOME",
                                  f"HOME={cls.outside}", f"TMPDIR={cls.outside}",
                                  os.path.join(SOURCE, "scripts", "demo.sh"), cls.out, BUILD],
                                 env={k: v for k, v in os.environ.items() if k != "HARNESS_DIR"},
                                 capture_output=True, text=True, timeout=600)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def path(self, *names):
        return os.path.join(self.out, *names)

    def test_the_demo_runs_to_its_end(self):
        self.assertEqual(self.demo.returncode, 0, self.demo.stdout[-3000:] + self.demo.stderr[-3000:])

    def test_nothing_is_written_outside_the_folder(self):
        left = [os.path.join(root, name) for root, dirs, files in os.walk(self.outside) for name in dirs + files]
        self.assertEqual(left, [])

    def test_every_step_has_its_screenshot(self):
        for step in STEPS + ["control-window-korean", "control-window-global", "control-window-lecture"]:
            with self.subTest(step):
                self.assertGreater(os.path.getsize(self.path(step + ".png")), 1000)

    def test_the_lecture_log_tells_the_story_in_order(self):
        with open(self.path("lecture-log.jsonl"), encoding="utf-8") as f:
            cues = [json.loads(line)["cue"] for line in f if line.strip()]
        self.assertTrue(subsequence(STORY, cues), cues)

    def test_the_end_sound_was_recorded(self):
        stat = subprocess.run(["sox", self.path("end-sound.wav"), "-n", "stat"], capture_output=True, text=True)
        amplitude = [line.split()[-1] for line in stat.stderr.splitlines() if line.startswith("Maximum amplitude")]
        self.assertTrue(amplitude and float(amplitude[0]) > 0.05, stat.stderr)

    def test_the_capsule_after_each_change_is_what_a_fresh_page_draws(self):
        with open(self.path("capsule", "compare.txt"), encoding="utf-8") as f:
            counts = dict(line.split() for line in f if line.strip() and not line.startswith("#"))
        self.assertEqual(sorted(counts), sorted(REDRAWN))
        for kind in REDRAWN:
            with self.subTest(kind):
                for picture in ("before", "after", "fresh"):
                    self.assertTrue(os.path.exists(self.path("capsule", f"{kind}-{picture}.png")), picture)
                # The count is read afresh: compare.txt must say what the pictures show.
                measured = subprocess.run(["compare", "-metric", "AE", "-fuzz", "6%",
                                           self.path("capsule", f"{kind}-after.png"),
                                           self.path("capsule", f"{kind}-fresh.png"), "null:"],
                                          capture_output=True, text=True).stderr.split()[0]
                self.assertEqual(int(float(measured)), int(counts[kind]))
                # A few pixels of anti-aliasing may differ, as in the capsule's own picture test.
                self.assertLessEqual(int(counts[kind]), 12, f"{kind}: the capsule differs from a fresh drawing")
        for kind in ("plus-one", "bar-shown"):
            for picture in ("before", "after"):
                self.assertTrue(os.path.exists(self.path("capsule", f"{kind}-{picture}.png")), f"{kind}-{picture}")


if __name__ == "__main__":
    unittest.main()
