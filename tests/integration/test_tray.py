"""The application's status item in a panel's tray: its icon, its menu, and what choosing from
the menu does."""

import json
import os
import re

from desktop import KR_ID, AppTestCase, wait_until
from tray import Tray

NO_TRAY = "트레이 없음 → 창에서 조작"


class TrayTest(AppTestCase):
    def setUp(self):
        self.tray = Tray()
        self.addCleanup(self.tray.close)
        super().setUp()  # the application stops before the tray does

    def settings(self):
        path = os.path.join(self.app.env["XDG_CONFIG_HOME"], "DaveViduz", "settings.json")
        try:
            with open(path, encoding="utf-8") as f:
                return json.load(f)
        except (FileNotFoundError, json.JSONDecodeError):
            return {}

    def first_line(self, item):
        lines = item.lines()
        return lines[0] if lines else None

    def test_the_item_shows_our_icon_and_the_status_menu(self):
        self.app.start().ready()
        item = self.tray.item()
        props = item.properties()
        self.assertEqual(props["Id"], KR_ID)
        self.assertEqual(props["Status"], "Active")
        self.assertEqual(props["IconName"], KR_ID + "-symbolic")
        # Run from the build tree, the item points the tray at the icons the build laid out.
        icon = os.path.join(props["IconThemePath"], "hicolor", "scalable", "apps", props["IconName"] + ".svg")
        self.assertTrue(os.path.isfile(icon), icon)
        with open(icon, encoding="utf-8") as f:
            self.assertIn("<svg", f.read())

        self.assertTrue(wait_until(lambda: self.first_line(item) == "~실습 없음"), item.lines())
        lines = item.lines()
        for line in ("10분 실습 시작", "~이번 실습 끝내기 (Ctrl+Alt+X)", "띄울 화면 >", "  (o) 자동 (외부 화면 먼저)",
                     "크기 >", "  (o) 보통", "실습 플리 >", "  [x] 음악 켜기", "타이머 앱 끄기"):
            self.assertIn(line, lines)
        self.assertNotIn(NO_TRAY, self.app.debug_log())

    def test_a_practice_started_from_the_menu_shows_in_the_menu_until_it_is_ended(self):
        self.app.start().ready()
        item = self.tray.item()
        self.assertTrue(item.click("10분 실습 시작"))
        self.assertTrue(wait_until(lambda: [line["cue"] for line in self.app.moments()] == ["start"]))
        self.assertTrue(wait_until(
            lambda: re.fullmatch(r"~\d{1,2}:\d\d까지, 10분 남음", self.first_line(item) or "")), item.lines())
        self.assertIn("이번 실습 끝내기 (Ctrl+Alt+X)", item.lines())

        item.click("이번 실습 끝내기 (Ctrl+Alt+X)")
        self.assertTrue(wait_until(lambda: self.first_line(item) == "~실습 없음"), item.lines())
        self.assertEqual([line["cue"] for line in self.app.moments()], ["start"])

    def test_settings_chosen_in_the_menu_are_kept_and_marked(self):
        self.app.start().ready()
        item = self.tray.item()
        item.click("크기", "크게")
        item.click("실습 플리", "   ① Glass")
        self.assertTrue(wait_until(
            lambda: self.settings().get("scale") == 1.25 and self.settings().get("chime") == "glass"),
            self.settings())
        self.assertTrue(wait_until(lambda: "  (o) 크게" in item.lines() and "  (o)    ① Glass" in item.lines()),
                        item.lines())
        self.assertIn("  ( ) 보통", item.lines())

    def test_quit_in_the_menu_ends_the_application(self):
        self.app.start().ready()
        self.tray.item().click("타이머 앱 끄기")
        self.assertTrue(wait_until(lambda: not self.app.alive()),
                        "the application is still running:\n" + self.app.debug_log()[-3000:])
        self.assertEqual(self.app.proc.returncode, 0)


class NoTrayTest(AppTestCase):
    def test_without_a_tray_the_application_works_and_says_so_once(self):
        self.app.start().ready()
        self.assertTrue(wait_until(lambda: NO_TRAY in self.app.debug_log()), self.app.debug_log())
        self.app.send("daveviduz://start?min=5")
        self.assertTrue(wait_until(lambda: self.app.cues() == ["start"]))
        self.assertEqual(self.app.debug_log().count(NO_TRAY), 1)
