import os
import random
import subprocess
import time

from desktop import AppTestCase, OtherWindow, active_window, wait_until


class LinkTest(AppTestCase):
    env = {"TAVI_TIMESCALE": "60"}  # a clock minute passes in one real second

    def test_second_process_forwards_its_link_and_names_the_running_one(self):
        self.app.start().ready()
        result = self.app.send("daveviduz://start?min=2")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(wait_until(lambda: self.app.cues() == ["start"]))
        self.assertIn(f"이미 켜져 있음 pid {self.app.proc.pid} → 그쪽을 열고 끔", self.app.debug_log())
        self.assertIn(f"시작 pid {self.app.proc.pid}", self.app.debug_log())
        self.assertTrue(self.app.alive())

    def test_a_link_that_starts_the_application_runs_after_the_launch(self):
        # The label arrives the way slide programs hand it over: raw letters and a raw space.
        self.app.start("daveviduz://start?min=30&label=그룹 토론")
        self.assertTrue(wait_until(lambda: self.app.lecture()))
        line = self.app.lecture()[0]
        self.assertEqual((line["cue"], line["phase"], line["label"]), ("start", "run", "그룹 토론"))

    def test_every_command_of_the_grammar_reaches_the_timer(self):
        self.app.start().ready()
        steps = [
            ("daveviduz://start?min=30&label=A", ("start", None)),
            ("daveviduz://adjust?min=2", ("changed", 2)),
            ("DAVEVIDUZ://Adjust/?min=-1", ("changed", -1)),
            ("daveviduz:test", ("start", None)),
            ("daveviduz://finish", None),
            ("daveviduz://special?v=x", None),
            ("daveviduz://adjust?min=-1", None),  # nothing runs: no effect
            ("daveviduz://start?min=0", None),
            ("velmora://start?min=5", None),
            ("daveviduz://adjust?min=1", ("start", None)),
        ]
        expected = []
        for link, cue in steps:
            time.sleep(0.1)  # more than the two clock seconds in which a change folds into the start
            self.app.send(link)
            if cue:
                expected.append(cue)
                self.assertTrue(wait_until(lambda: len(self.app.lecture()) == len(expected)), link)
        time.sleep(0.5)
        got = [(line["cue"], line.get("delta")) for line in self.app.lecture()]
        self.assertEqual(got, expected)
        labels = [line.get("label") for line in self.app.lecture()]
        self.assertEqual(labels, ["A", "A", "A", "시험", None])

    def test_the_presentation_keeps_the_keyboard_after_a_link(self):
        self.app.start().ready()
        slides = OtherWindow()
        self.addCleanup(slides.close)
        self.app.send("daveviduz://start?min=10")
        self.assertTrue(wait_until(lambda: self.app.cues() == ["start"]))
        time.sleep(0.3)
        self.assertEqual(active_window(), slides.xid)

    def test_a_burst_of_hostile_links_leaves_it_responsive(self):
        self.app.start().ready()
        rng = random.Random(7)
        junk = ["daveviduz://start?min=" + "9" * 5000, "daveviduz://start?min=5&label=" + "가" * 40000,
                "daveviduz://%zz", "daveviduz://start?min=5&label=%FF%FE", "%", "", " ", "-",
                "daveviduz://start?min=1e3", "daveviduz:" + "/" * 10000, "file:///etc/passwd",
                "daveviduz://start?min=5&label=$(touch /tmp/tavi-pwned)"]
        junk += ["".join(chr(rng.randrange(1, 0x3000)) for _ in range(rng.randrange(1, 300)))
                 for _ in range(40)]
        junk += [bytes(rng.randrange(1, 256) for _ in range(200)) for _ in range(20)]
        # Thousands of links in one process, and dozens of processes at once.
        many = self.app.send(*(["daveviduz://pause?min=1"] * 3000), timeout=60)
        self.assertEqual(many.returncode, 0)
        procs = [subprocess.Popen([self.app.program.encode(),
                                   link if isinstance(link, bytes) else link.encode()],
                                  env=self.app.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                 for link in junk]
        for p in procs:
            self.assertEqual(p.wait(60), 0)
        self.assertTrue(self.app.alive())
        self.assertEqual(self.app.cues(), [])
        self.assertFalse(os.path.exists("/tmp/tavi-pwned"))
        self.app.send("daveviduz://start?min=3")
        self.assertTrue(wait_until(lambda: self.app.cues() == ["start"], timeout=5))
