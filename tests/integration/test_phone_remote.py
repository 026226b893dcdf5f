import json
import re
import subprocess
import time
import urllib.error
import urllib.parse
import urllib.request

from browser import Chromium
from desktop import KR_ID, AppTestCase, OtherWindow, active_window, key, wait_until

# The running instance's remote object: the application's object path with "/remote" after it.
REMOTE_PATH = "/" + KR_ID.replace(".", "/") + "/remote"
LABEL_TYPED = "가나다라마바사아자차카타파하거너더러머버서어저"  # 23 characters: the timer keeps 20


def clock_minutes(text):
    """Minutes after midnight of a clock time as the capsule or the lecture log writes it; None
    when the text holds none."""
    found = re.search(r"(\d{1,2}):(\d{2})(?:\s*([AP]M))?", text or "")
    if not found:
        return None
    hour, minute, half = int(found[1]), int(found[2]), found[3]
    if half:
        hour = hour % 12 + (12 if half == "PM" else 0)
    return hour * 60 + minute


def loopback(link):
    """The pairing link with its host replaced by 127.0.0.1: the test stays on this machine."""
    parts = urllib.parse.urlsplit(link)
    return parts._replace(netloc=f"127.0.0.1:{parts.port}").geturl()


class PhoneRemoteTest(AppTestCase):
    lang = "ko"
    words = {"idle": "진행 중인 실습이 없어요", "pair": "다시 연결하세요", "left": "분 남음"}

    def remote_on(self):
        r = self.app.send("--remote")
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = r.stdout.decode().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertRegex(lines[0], r"^http://[^/]+:\d+/#[A-Za-z0-9_-]{43}$")
        return loopback(lines[0])

    def new_code(self):
        """Asks the running instance for a new code, as the timer window's button does; its new
        pairing link."""
        r = subprocess.run(["gdbus", "call", "--session", "--dest", KR_ID, "--object-path", REMOTE_PATH,
                            "--method", KR_ID + ".Remote.NewCode"], capture_output=True, text=True, timeout=10)
        self.assertEqual(r.returncode, 0, r.stderr)
        found = re.search(r"'(http://[^']+)'", r.stdout)
        self.assertTrue(found, r.stdout)
        return loopback(found[1])

    def lecture_line(self, cue, delta=None):
        """The last lecture-log line of that kind, once it is there."""
        def found():
            lines = [l for l in self.app.lecture() if l["cue"] == cue and l.get("delta") == delta]
            return lines[-1] if lines else None
        line = wait_until(found, timeout=20)
        self.assertTrue(line, f"no {cue} {delta} in the lecture log: {self.app.lecture()}")
        return line

    def press(self, page, selector):
        """Taps a button of the page once it takes taps: while a command is on its way they wait."""
        self.assertTrue(page.wait_for(f"!document.querySelector({json.dumps(selector)}).disabled"), selector)
        page.tap(selector)

    def assert_page_end(self, page, line):
        """The page shows the end the lecture log recorded, and the minutes left to it."""
        expected = clock_minutes(line["end"])
        self.assertTrue(wait_until(lambda: clock_minutes(page.text("#line2")) == expected, timeout=20),
                        f"the page shows {page.text('#line2')!r}, the log {line['end']!r}")

    def test_the_phone_follows_and_drives_the_timer_until_a_new_code_unpairs_it(self):
        self.app.start().ready()
        slides = OtherWindow()
        self.addCleanup(slides.close)
        link = self.remote_on()
        token = link.split("#", 1)[1]
        page = Chromium(360, 640)
        self.addCleanup(page.close)
        page.open(link)

        # Paired: the token is kept and the address bar no longer shows it.
        self.assertTrue(page.wait_for("document.body.classList.contains('screen-live')"), page.text("body"))
        self.assertEqual(page.evaluate("document.documentElement.lang"), self.lang)
        self.assertEqual(page.evaluate("location.hash"), "")
        self.assertEqual(page.evaluate("localStorage.getItem('tavi.remote.token')"), token)
        self.assertTrue(page.wait_for("document.body.classList.contains('phase-hidden')"))
        self.assertEqual(page.text("#idleText"), self.words["idle"])

        # A start from the phone, with a label typed on it.
        page.tap("#labelInput")
        page.call("Input.insertText", text=LABEL_TYPED)
        self.press(page, '[data-a="start"][data-v="20"]')
        start = self.lecture_line("start")
        self.assertEqual(start.get("label"), LABEL_TYPED[:20])
        self.assertTrue(page.wait_for("document.body.classList.contains('phase-run')"))
        self.assertEqual(page.text("#label"), LABEL_TYPED[:20])
        self.assertEqual(page.text("#line1"), self.words["left"])
        self.assertIn(int(page.text("#big")), (19, 20))  # a whole minute of the clock may pass
        self.assert_page_end(page, start)

        # +1 on the phone reaches the timer; the slides keep the keyboard.
        time.sleep(2.2)  # past the two seconds in which a lengthening folds into the start
        self.press(page, '[data-a="adjust"][data-v="1"]')
        self.assert_page_end(page, self.lecture_line("changed", 1))
        self.assertEqual(active_window(), slides.xid)

        # A change by a global shortcut reaches the phone.
        key("ctrl+alt+5")
        changed = self.lecture_line("changed", 5)
        self.assert_page_end(page, changed)
        self.assertTrue(page.wait_for("[25, 26].includes(Number(document.getElementById('big').textContent))"),
                        page.text("#big"))

        # A new code unpairs the phone: its token is refused and forgotten.
        fresh = self.new_code()
        self.assertTrue(page.wait_for("document.body.classList.contains('screen-unpaired')"), page.text("body"))
        self.assertEqual(page.text("#messageTitle"), self.words["pair"])
        self.assertIsNone(page.evaluate("localStorage.getItem('tavi.remote.token')"))
        request = urllib.request.Request(link.split("#")[0] + "api/state", headers={"Authorization": "Bearer " + token})
        with self.assertRaises(urllib.error.HTTPError) as refused:
            urllib.request.urlopen(request, timeout=10)
        self.assertEqual(refused.exception.code, 401)

        # Scanning the new code pairs it again.
        page.open(fresh)
        self.assertTrue(page.wait_for("document.body.classList.contains('screen-live')"), page.text("body"))
        self.assertTrue(page.wait_for("document.body.classList.contains('phase-run')"))
        for code in (token, fresh.split("#", 1)[1]):
            self.assertNotIn(code, self.app.debug_log())
        self.assertTrue(self.app.alive())

    def test_the_phone_says_the_connection_is_lost_when_the_timer_quits(self):
        self.app.start().ready()
        page = Chromium(360, 640)
        self.addCleanup(page.close)
        page.open(self.remote_on())
        self.assertTrue(page.wait_for("document.body.classList.contains('screen-live')"), page.text("body"))
        self.app.stop()
        self.assertTrue(page.wait_for("document.body.classList.contains('screen-lost')"), page.text("body"))
        self.assertTrue(page.evaluate("!document.getElementById('retry').hidden"))
        self.assertTrue(page.evaluate("localStorage.getItem('tavi.remote.token') !== null"))


class GlobalPhoneRemoteTest(PhoneRemoteTest):
    env = {"TAVI_TEST_EDITION": "global"}
    lang = "en"
    words = {"idle": "No practice running", "pair": "Pair again", "left": "min left"}

