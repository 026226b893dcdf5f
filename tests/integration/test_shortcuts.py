import os
import subprocess
import time

from desktop import BUILD, AppTestCase, OtherWindow, active_window, key, wait_until


class ShortcutTest(AppTestCase):
    def press_and_expect(self, combo, count):
        key(combo)
        self.assertTrue(wait_until(lambda: len(self.app.moments()) == count, timeout=5), combo)

    def test_all_shortcuts_work_while_another_program_has_the_keyboard(self):
        self.app.start().ready()
        slides = OtherWindow()
        self.addCleanup(slides.close)
        self.press_and_expect("ctrl+alt+5", 1)
        time.sleep(2.2)  # past the two seconds in which a lengthening folds into the start
        self.press_and_expect("ctrl+alt+1", 2)
        self.press_and_expect("ctrl+alt+0", 3)
        self.press_and_expect("ctrl+alt+shift+1", 4)
        self.press_and_expect("ctrl+alt+shift+5", 5)
        self.press_and_expect("ctrl+alt+shift+0", 6)
        key("ctrl+alt+x")
        key("ctrl+alt+shift+1")  # idle now: nothing to shorten
        self.press_and_expect("ctrl+alt+1", 7)
        lines = self.app.moments()
        self.assertEqual([(l["cue"], l.get("delta")) for l in lines],
                         [("start", None), ("changed", 1), ("changed", 10), ("changed", -1),
                          ("changed", -5), ("changed", -10), ("start", None)])
        self.assertEqual(active_window(), slides.xid)
        self.assertTrue(self.app.alive())

    def test_a_combination_held_by_another_program_is_listed_and_the_rest_work(self):
        holder = subprocess.Popen([os.path.join(BUILD, "bin", "key_holder"), "5"],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.addCleanup(holder.wait, 5)
        self.addCleanup(holder.stdin.close)
        self.assertEqual(holder.stdout.readline().strip(), "READY")
        self.app.start().ready()
        self.assertIn("등록 안 된 키: Ctrl+Alt+5", self.app.debug_log())
        key("ctrl+alt+5")
        self.press_and_expect("ctrl+alt+0", 1)
        self.assertEqual(self.app.moments()[0]["cue"], "start")
        time.sleep(2.2)
        self.press_and_expect("ctrl+alt+shift+1", 2)
        self.assertEqual(self.app.moments()[1].get("delta"), -1)
