import os
import shutil
import tempfile
import time
import unittest

import package
import slides
from desktop import App, active_window, key, wait_until
from screen import CORNER, differing, grab, steady_grab

LABEL = "토론 A"


class SlidesTest(unittest.TestCase):
    """The installed package driven from real slides: the links go through the desktop's handler
    lookup to the installed program, as in a classroom."""

    @classmethod
    def setUpClass(cls):
        package.require_root(cls)
        cls.addClassCleanup(package.remove)
        package.install()

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tavi-slides-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        env = package.user_env(os.path.join(self.folder, "home"))
        self.env = env
        self.app = App(env={k: env[k] for k in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME")},
                       program="/usr/bin/daveviduz")
        self.app.env.pop("XDG_DATA_DIRS", None)
        self.addCleanup(self.app.stop)
        self.app.start_behind_slides().ready()
        self.deck = slides.Deck(start="daveviduz://start?min=10&label=" + LABEL,
                                adjust="daveviduz://adjust?min=2", finish="daveviduz://finish")
        self.deck_path = os.path.join(self.folder, "lecture.fodp")
        self.deck.write(self.deck_path)

    def keeps_keyboard(self, show, what):
        # Looked at for a while: giving the focus back would come a moment after the link.
        for _ in range(10):
            self.assertEqual(active_window(), show, "the slides lost the keyboard after " + what)
            time.sleep(0.1)

    def expect_lines(self, lines, what):
        self.assertTrue(wait_until(lambda: [(l["cue"], l.get("delta")) for l in self.app.moments()] == lines),
                        f"after {what}: {self.app.lecture()}")

    def click_link(self, name):
        """Clicks a link until a second process reports the running one: a click sent with xdotool
        into a real viewer is now and then lost before it reaches the viewer's link handling."""
        def launches():
            return self.app.debug_log().count("이미 켜져 있음")
        before = launches()
        for _ in range(3):
            slides.click(self.deck.point(name))
            if wait_until(lambda: launches() > before, timeout=10):
                return
        self.fail(f"three clicks on the {name} link launched nothing: {self.app.debug_log()[-600:]!r}")

    def run_lecture(self, show):
        self.assertTrue(wait_until(lambda: active_window() == show), "the slides never had the keyboard")
        empty = steady_grab(CORNER)

        self.click_link("start")
        self.expect_lines([("start", None)], "the start shape")
        self.assertEqual(self.app.lecture()[0]["label"], LABEL)
        self.assertTrue(wait_until(lambda: differing(empty, grab(CORNER)) > 2000),
                        "no capsule above the slides")
        self.keeps_keyboard(show, "the start shape")

        time.sleep(2.2)  # past the two seconds in which a lengthening folds into the start
        key("ctrl+alt+1")
        self.expect_lines([("start", None), ("changed", 1)], "Ctrl+Alt+1")
        self.keeps_keyboard(show, "Ctrl+Alt+1")

        self.click_link("adjust")
        self.expect_lines([("start", None), ("changed", 1), ("changed", 2)], "the text link")
        self.keeps_keyboard(show, "the text link")

        self.click_link("finish")
        self.assertTrue(wait_until(lambda: differing(empty, grab(CORNER)) < 50, timeout=30),
                        f"the capsule stays after the end link: {differing(empty, grab(CORNER))} pixels differ; "
                        f"the log ends {self.app.debug_log()[-600:]!r}")
        self.keeps_keyboard(show, "the end link")
        self.assertTrue(self.app.alive())

    def test_impress_slide_show(self):
        office, show = slides.impress_show(self.deck, self.deck_path, self.folder, self.env)
        self.addCleanup(office.close)
        self.run_lecture(show)

    def test_pdf_in_evince_presentation_mode(self):
        pdf = slides.export_pdf(self.deck_path, self.folder, self.env)
        viewer, show = slides.evince_presentation(self.deck, pdf, self.folder, self.env)
        self.addCleanup(viewer.close)
        self.run_lecture(show)
