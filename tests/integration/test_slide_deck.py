import json
import os
import subprocess
import xml.etree.ElementTree as ET
import zipfile
from urllib.parse import unquote

from desktop import APP, BUILD, AppTestCase, wait_until
from impress import Impress, register_handler

NS = {"draw": "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0",
      "svg": "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0",
      "xlink": "http://www.w3.org/1999/xlink"}
LABEL = "모둠 [A] 토론 🙂 #2"
START_GREEN, ADJUST_BLUE = "#2e7d32", "#1565c0"  # the deck's button colours
UNO_PYTHON = "/usr/bin/python3"  # LibreOffice's UNO bridge is built for the system Python


# The fonts the deck names for Western text, Hangul (Impress's Asian script) and complex scripts.
SCRIPT_FONTS = {"": "DejaVu Sans", "Asian": "NanumGothic", "Complex": "DejaVu Sans"}


def script(run):
    """The script Impress formats a run of text in: each run it reports holds one."""
    if any("\uac00" <= c <= "\ud7a3" or "\u3131" <= c <= "\u318e" for c in run["text"]):
        return "Asian"
    return ""


def script_format(run):
    """The size, weight and font Impress gives the run in its script."""
    suffix = script(run)
    return run["height" + suffix], run["weight" + suffix], run["font" + suffix]


def cm(value):
    assert value.endswith("cm"), value
    return float(value[:-2])


def deck_buttons(path):
    """Each button of the deck: its name, place on the slide (cm) and link."""
    with zipfile.ZipFile(path) as deck:
        root = ET.fromstring(deck.read("content.xml"))
        styles = ET.fromstring(deck.read("styles.xml"))
    layout = styles.find(".//{urn:oasis:names:tc:opendocument:xmlns:style:1.0}page-layout-properties")
    fo = "{urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0}"
    size = (cm(layout.get(fo + "page-width")), cm(layout.get(fo + "page-height")))
    buttons = {}
    for shape in root.iter(f"{{{NS['draw']}}}custom-shape"):
        listener = shape.find(".//{urn:oasis:names:tc:opendocument:xmlns:presentation:1.0}event-listener")
        place = tuple(cm(shape.get(f"{{{NS['svg']}}}{k}")) for k in ("x", "y", "width", "height"))
        buttons[shape.get(f"{{{NS['draw']}}}name")] = (place, listener.get(f"{{{NS['xlink']}}}href"))
    return size, buttons


class SlideDeckTest(AppTestCase):
    env = {"TAVI_TIMESCALE": "60"}

    def office(self):
        office = Impress(self.app.env, self.app.home)
        self.addCleanup(office.stop)
        return office

    def uno(self, *args, office_args=()):
        """What impress_uno.py prints for `args`, run against an office of its own."""
        pipe = f"tavi-test-{os.getpid()}"
        office = self.office().start(*office_args, f"--accept=pipe,name={pipe};urp;")
        try:
            r = subprocess.run([UNO_PYTHON, os.path.join(os.path.dirname(__file__), "impress_uno.py"), pipe, *args],
                               env=office.env, capture_output=True, text=True, timeout=300)
        except subprocess.TimeoutExpired as e:
            self.fail(f"impress_uno.py {args} did not finish: {e.stderr} {office.output()}")
        office.stop()
        self.assertEqual(r.returncode, 0, r.stderr + office.output())
        return json.loads(r.stdout.strip().splitlines()[-1])

    def test_a_button_clicked_in_a_real_impress_slide_show_starts_the_practice(self):
        register_handler(self.app.env, APP)
        self.app.start_behind_slides().ready()
        deck = os.path.join(self.app.home, "deck.odp")
        made = subprocess.run([APP, "--slide-deck", deck, "--min", "25", "--label", LABEL],
                              env=self.app.env, capture_output=True, text=True, timeout=30)
        self.assertEqual((made.returncode, made.stderr), (0, ""))
        size, buttons = deck_buttons(deck)
        self.assertTrue(buttons["made"][1].startswith("daveviduz://start?min=25&label="), buttons["made"])

        office = self.office().start(deck)
        show = office.show("deck.odp")
        office.click(show, buttons["made"][0], size, START_GREEN)
        self.assertTrue(wait_until(lambda: self.app.cues() == ["start"], timeout=30),
                        self.app.debug_log() + office.output())
        line = self.app.lecture()[0]
        self.assertEqual((line["phase"], line["label"]), ("run", LABEL))

        office.click(show, buttons["plus5"][0], size, ADJUST_BLUE)
        self.assertTrue(wait_until(lambda: self.app.cues() == ["start", "changed"], timeout=30))
        self.assertEqual(self.app.lecture()[1].get("delta"), 5)

    def test_the_command_line_refuses_bad_input_with_one_line_and_touches_nothing(self):
        cases = [
            ([], 2),
            (["deck.pdf"], 2),
            (["deck.odp", "--min", "181"], 2),
            (["deck.odp", "--min", "5", "--label", "가" * 21], 2),
            (["missing/deck.odp"], 1),
        ]
        for args, code in cases:
            with self.subTest(args=args):
                full = [os.path.join(self.app.home, args[0])] + args[1:] if args else []
                r = subprocess.run([APP, "--slide-deck", *full], env=self.app.env, capture_output=True,
                                   text=True, timeout=30)
                self.assertEqual(r.returncode, code, r.stderr)
                self.assertEqual(r.stdout, "")
                self.assertEqual(len(r.stderr.splitlines()), 1, r.stderr)
        # No display, no session bus: nothing else is needed or started.
        env = {k: v for k, v in self.app.env.items() if k not in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        deck = os.path.join(self.app.home, "plain.odp")
        r = subprocess.run([APP, "--slide-deck", deck], env=env, capture_output=True, text=True, timeout=30)
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertEqual(sorted(os.listdir(self.app.home)), ["cache", "config", "data", "plain.odp"])
        for folder in ("cache", "config", "data"):
            self.assertEqual(os.listdir(os.path.join(self.app.home, folder)), [])
        self.assertEqual(zipfile.ZipFile(deck).namelist()[0], "mimetype")

    def test_the_slide_button_on_the_clipboard_pastes_into_impress_as_a_link(self):
        holder = subprocess.Popen([os.path.join(BUILD, "bin", "link_clipboard_holder"), "25", LABEL],
                                  env=self.app.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.addCleanup(holder.stdout.close)
        self.addCleanup(holder.wait, 10)
        self.addCleanup(holder.stdin.close)
        link = holder.stdout.readline().strip()
        self.assertTrue(link.startswith("daveviduz://start?min=25&label=%"), link)
        pasted = self.uno("paste", office_args=("--impress",))
        self.assertEqual(len(pasted), 1, pasted)
        self.assertEqual(pasted[0]["text"], LABEL + " (25분)")
        # Impress keeps the link as it was written or decoded, as it keeps links in files; either
        # way the application reads it back to the same start.
        self.assertEqual(unquote(pasted[0]["url"]), unquote(link))

    def test_impress_shows_the_deck_in_its_sizes_weights_and_fonts_in_every_script(self):
        bold = 150.0  # com.sun.star.awt.FontWeight.BOLD
        for edition, title in (("kr", "타이머 버튼"), ("global", "Timer buttons")):
            with self.subTest(edition=edition):
                deck = os.path.join(self.app.home, f"deck-{edition}.odp")
                made = subprocess.run([APP, "--slide-deck", deck, "--min", "25", "--label", LABEL],
                                      env=dict(self.app.env, TAVI_TEST_EDITION=edition),
                                      capture_output=True, text=True, timeout=30)
                self.assertEqual((made.returncode, made.stderr), (0, ""))
                shapes = self.uno("runs", deck, office_args=("--headless",))
                # The buttons are the named shapes; the title and the hint are not.
                checked = {"".join(run["text"] for run in shape["runs"]): (18, bold) for shape in shapes
                           if shape["name"]}
                checked[title] = (32, bold)
                seen = []
                for shape in shapes:
                    text = "".join(run["text"] for run in shape["runs"])
                    if text not in checked:
                        continue
                    seen.append(text)
                    for run in shape["runs"]:
                        with self.subTest(shape=text, run=run["text"]):
                            self.assertEqual(script_format(run), (*checked[text], SCRIPT_FONTS[script(run)]))
                self.assertIn(title, seen, shapes)
                self.assertGreater(len(seen), 10, shapes)
                # Hangul beside an emoji keeps its own font; only the emoji falls back to the emoji font.
                emoji = [run for shape in shapes for run in shape["runs"] if "🙂" in run["text"]]
                self.assertEqual([run["fontAsian"] for run in emoji], ["NanumGothic"], emoji)
