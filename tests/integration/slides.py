"""Real presentation programs showing a deck made here: LibreOffice Impress in its slide show and
Evince in presentation mode, clicked with xdotool like a teacher's mouse."""

import html
import os
import signal
import subprocess
import time

from desktop import wait_until
from screen import grab

START_GREEN = (0x2e, 0x7d, 0x32)

# The slide is 28 x 15.75 cm; shown full screen on the 1280x800 harness display it is
# 1280 x 720 pixels, 40 pixels below the top.
SLIDE_W_CM, SLIDE_H_CM = 28.0, 15.75
SCREEN_W, SCREEN_H = 1280, 800
SCALE = SCREEN_W / SLIDE_W_CM
TOP = (SCREEN_H - SLIDE_H_CM * SCALE) / 2


def on_screen(x_cm, y_cm):
    return int(x_cm * SCALE), int(TOP + y_cm * SCALE)


class Deck:
    """One slide with three links in its lower half, away from the capsule's corner: a shape whose
    interaction goes to a document, a text link and another shape."""

    def __init__(self, start, adjust, finish):
        self.links = {"start": start, "adjust": adjust, "finish": finish}
        # (x, y, width, height) in cm.
        self.start_shape = (1.0, 8.0, 8.0, 6.0)
        self.text_frame = (10.0, 9.0, 8.0, 3.0)
        self.finish_shape = (19.0, 8.0, 8.0, 6.0)

    def drawn(self):
        """Whether the slide fills the screen as a show draws it: the start shape's top left corner
        exactly where it belongs, green just inside and white just outside. A window on its way to
        full screen shows the slide smaller or lower for a moment."""
        x, y, _, _ = self.start_shape
        inside, outside = on_screen(x + 0.2, y + 0.2), on_screen(x - 0.2, y - 0.2)
        left = min(inside[0], outside[0])
        top = min(inside[1], outside[1])
        shot = grab((left, top, abs(inside[0] - outside[0]) + 1, abs(inside[1] - outside[1]) + 1))

        def near(pixel, colour):
            return sum(abs(a - b) for a, b in zip(pixel, colour)) < 30
        return near(shot[-1][-1], START_GREEN) and near(shot[0][0], (255, 255, 255))

    def point(self, name):
        """Where a click lands on the named link."""
        if name == "adjust":  # inside the first letters of the text, which starts at the frame's left
            x, y, _, _ = self.text_frame
            return on_screen(x + 1.0, y + 0.9)
        x, y, w, h = self.start_shape if name == "start" else self.finish_shape
        return on_screen(x + w / 2, y + h / 2)

    def write(self, path):
        def shape(box, colour_style, text, href):
            x, y, w, h = box
            return f'''
  <draw:custom-shape draw:style-name="{colour_style}" svg:x="{x}cm" svg:y="{y}cm" svg:width="{w}cm" svg:height="{h}cm">
   <text:p>{text}</text:p>
   <office:event-listeners><presentation:event-listener script:event-name="dom:click" presentation:action="show" xlink:href="{html.escape(href)}" xlink:type="simple" xlink:show="embed" xlink:actuate="onRequest"/></office:event-listeners>
   <draw:enhanced-geometry svg:viewBox="0 0 21600 21600" draw:type="rectangle" draw:enhanced-path="M 0 0 L 21600 0 21600 21600 0 21600 0 0 Z N"/>
  </draw:custom-shape>'''
        x, y, w, h = self.text_frame
        text_link = f'''
  <draw:frame draw:style-name="text" svg:x="{x}cm" svg:y="{y}cm" svg:width="{w}cm" svg:height="{h}cm">
   <draw:text-box><text:p text:style-name="big"><text:a xlink:type="simple" xlink:href="{html.escape(self.links["adjust"])}">WWWWWW</text:a></text:p></draw:text-box>
  </draw:frame>'''
        content = f'''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" xmlns:script="urn:oasis:names:tc:opendocument:xmlns:script:1.0" xmlns:dom="http://www.w3.org/2001/xml-events" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:automatic-styles>
  <style:page-layout style:name="layout"><style:page-layout-properties fo:margin-top="0cm" fo:margin-bottom="0cm" fo:margin-left="0cm" fo:margin-right="0cm" fo:page-width="{SLIDE_W_CM}cm" fo:page-height="{SLIDE_H_CM}cm" style:print-orientation="landscape"/></style:page-layout>
  <style:style style:name="page" style:family="drawing-page"><style:drawing-page-properties draw:fill="solid" draw:fill-color="#ffffff" presentation:background-visible="true" presentation:background-objects-visible="true"/></style:style>
  <style:style style:name="go" style:family="graphic"><style:graphic-properties draw:stroke="none" draw:fill="solid" draw:fill-color="#2e7d32" draw:auto-grow-height="false"/></style:style>
  <style:style style:name="stop" style:family="graphic"><style:graphic-properties draw:stroke="none" draw:fill="solid" draw:fill-color="#c62828" draw:auto-grow-height="false"/></style:style>
  <style:style style:name="text" style:family="graphic"><style:graphic-properties draw:stroke="none" draw:fill="none" draw:auto-grow-height="false" fo:padding="0cm" draw:textarea-vertical-align="top"/></style:style>
  <style:style style:name="big" style:family="paragraph"><style:text-properties fo:font-size="54pt" style:font-name="DejaVu Sans" fo:font-family="'DejaVu Sans'"/></style:style>
 </office:automatic-styles>
 <office:master-styles><style:master-page style:name="Default" style:page-layout-name="layout" draw:style-name="page"/></office:master-styles>
 <office:body><office:presentation><draw:page draw:name="links" draw:master-page-name="Default" draw:style-name="page">{shape(self.start_shape, "go", "start", self.links["start"])}{text_link}{shape(self.finish_shape, "stop", "finish", self.links["finish"])}
 </draw:page></office:presentation></office:body></office:document>'''
        with open(path, "w", encoding="utf-8") as f:
            f.write(content)


def window(pattern, by="name", pid=None):
    args = ["xdotool", "search", "--onlyvisible"]
    if pid is not None:
        args += ["--pid", str(pid)]
    r = subprocess.run(args + ["--" + by, pattern], capture_output=True, text=True)
    ids = r.stdout.split()
    return int(ids[0]) if ids else None


def click(point):
    # No `mousemove --sync`: this xdotool blocks for seconds when the pointer is already there.
    subprocess.run(["xdotool", "mousemove", str(point[0]), str(point[1])], check=True)
    time.sleep(0.2)
    subprocess.run(["xdotool", "click", "1"], check=True)


class Program:
    """A presentation program in its own process group, ended with it."""

    def __init__(self, args, env, log):
        self.log = open(log, "wb")
        self.proc = subprocess.Popen(args, env=env, stdout=self.log, stderr=subprocess.STDOUT,
                                     start_new_session=True)

    def group_alive(self):
        try:
            os.killpg(self.proc.pid, 0)
            return True
        except ProcessLookupError:
            return False

    def close(self):
        # The whole group, not only the starter: a show window left behind would cover the next test.
        for sig in (signal.SIGTERM, signal.SIGKILL):
            if not self.group_alive():
                break
            os.killpg(self.proc.pid, sig)
            if wait_until(lambda: self.proc.poll() is not None and not self.group_alive(), timeout=10):
                break
        self.proc.wait()
        self.log.close()


PROFILE_SEED = '''<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Setup/Product"><prop oor:name="LastTimeDonateShown" oor:op="fuse"><value>9999999999</value></prop></item>
<item oor:path="/org.openoffice.Setup/Product"><prop oor:name="LastTimeGetInvolvedShown" oor:op="fuse"><value>9999999999</value></prop></item>
</oor:items>
'''


def office_args(folder):
    """soffice with a fresh profile of its own and no first-start dialogs."""
    profile = os.path.join(folder, "profile")
    os.makedirs(os.path.join(profile, "user"), exist_ok=True)
    with open(os.path.join(profile, "user", "registrymodifications.xcu"), "w") as f:
        f.write(PROFILE_SEED)
    return ["soffice", "-env:UserInstallation=file://" + profile, "--norestore", "--nologo"]


def impress_show(deck, deck_path, folder, env):
    """Opens the deck and starts its slide show with F5 (--show gives a dead window with some
    drawing back ends); returns the program and the show's window."""
    office = Program(office_args(folder) + [deck_path], dict(env, SAL_USE_VCLPLUGIN="gen"),
                     os.path.join(folder, "impress.log"))
    name = "^" + os.path.basename(deck_path).replace(".", r"\.") + " - LibreOffice Impress"
    editor = wait_until(lambda: window(name), timeout=90, step=0.2)
    if not editor:
        office.close()
        raise AssertionError("Impress did not open the deck")
    time.sleep(1)  # the editor takes keys only once it has drawn
    show = None
    for _ in range(5):
        subprocess.run(["xdotool", "windowactivate", "--sync", str(editor)], capture_output=True)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "F5"], check=True)
        show = wait_until(lambda: window("^Presenting"), timeout=5, step=0.1)
        if show:
            break
    if not show:
        office.close()
        raise AssertionError("the slide show did not start")
    if not wait_until(deck.drawn, timeout=60, step=0.3):
        office.close()
        raise AssertionError("the slide show never drew the slide")
    return office, show


def export_pdf(deck_path, folder, env):
    subprocess.run(office_args(os.path.join(folder, "export")) + ["--headless", "--convert-to", "pdf",
                   "--outdir", folder, deck_path], env=env, check=True, capture_output=True, timeout=180)
    return os.path.splitext(deck_path)[0] + ".pdf"


def evince_presentation(deck, pdf_path, folder, env):
    """Opens the PDF in presentation mode. Now and then Evince leaves its presentation black, the
    page never rendered; such a viewer is closed and started again."""
    for attempt in range(3):
        viewer = Program(["evince", "--presentation", pdf_path], env, os.path.join(folder, f"evince-{attempt}.log"))
        shown = wait_until(lambda: window("evince", by="class", pid=viewer.proc.pid), timeout=60, step=0.2)
        if shown and wait_until(deck.drawn, timeout=20, step=0.3):
            return viewer, shown
        viewer.close()
    raise AssertionError("Evince never drew the page")
