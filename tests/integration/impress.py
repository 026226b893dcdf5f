"""LibreOffice Impress on the headless desktop, as a teacher uses it: a fresh profile without
first-start dialogs, a deck opened and shown full screen, clicks at places on the slide."""

import os
import re
import signal
import subprocess
import time

from desktop import wait_until
from slides import PROFILE_SEED


def visible(name_pattern):
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name_pattern],
                       capture_output=True, text=True)
    return [int(w) for w in r.stdout.split()]


def pixel(x, y):
    """The screen's colour at x, y as "#rrggbb"."""
    r = subprocess.run(["import", "-window", "root", "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-"],
                       capture_output=True, text=True)
    found = re.search(r"#([0-9A-Fa-f]{6})", r.stdout)
    return "#" + found.group(1).lower() if found else None


def geometry(window):
    r = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(window)],
                       capture_output=True, text=True, check=True)
    values = dict(line.split("=", 1) for line in r.stdout.split())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def register_handler(env, program, scheme="daveviduz"):
    """Makes `program` the default handler of the scheme in the folders of `env`, as installing does."""
    apps = os.path.join(env["XDG_DATA_HOME"], "applications")
    os.makedirs(apps, exist_ok=True)
    entry = f"tavi-test-{scheme}.desktop"
    with open(os.path.join(apps, entry), "w", encoding="utf-8") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Timer under test\n"
                f"Exec={program} %u\nMimeType=x-scheme-handler/{scheme};\nNoDisplay=true\n")
    subprocess.run(["update-desktop-database", apps], env=env, check=True)
    subprocess.run(["xdg-mime", "default", entry, f"x-scheme-handler/{scheme}"], env=env, check=True)


class Impress:
    """One soffice with its own profile; everything it starts is ended with its process group."""

    def __init__(self, env, work):
        self.work = work
        profile = os.path.join(work, "lo-profile", "user")
        os.makedirs(profile, exist_ok=True)
        with open(os.path.join(profile, "registrymodifications.xcu"), "w", encoding="utf-8") as f:
            f.write(PROFILE_SEED)
        # Impress hands decoded links to xdg-open in the locale's encoding: a teacher's is UTF-8.
        self.env = dict(env, LANG="C.UTF-8", LC_ALL="C.UTF-8", SAL_USE_VCLPLUGIN="gtk3")
        self.args = ["soffice", f"-env:UserInstallation=file://{os.path.dirname(profile)}",
                     "--norestore", "--nologo"]
        self.proc = None

    def start(self, *args):
        self.log = open(os.path.join(self.work, "soffice.log"), "wb")
        self.proc = subprocess.Popen(self.args + list(args), env=self.env, stdout=self.log,
                                     stderr=subprocess.STDOUT, start_new_session=True)
        return self

    def show(self, document_name, timeout=90):
        """Waits for the document's window, starts the slide show (F5) and returns its window."""
        edit = wait_until(lambda: visible("^" + re.escape(document_name) + " - LibreOffice Impress"),
                          timeout=timeout)
        assert edit, "the Impress window did not appear: " + self.output()
        time.sleep(1)  # the window takes keys only once its document is laid out
        for _ in range(5):
            subprocess.run(["xdotool", "windowactivate", "--sync", str(edit[0])], capture_output=True)
            subprocess.run(["xdotool", "key", "--clearmodifiers", "F5"], check=True)
            shown = wait_until(lambda: visible("^Presenting"), timeout=5)
            if shown:
                time.sleep(1)  # the first slide is drawn after the window maps
                return shown[0]
        raise AssertionError("the slide show did not start")

    def click(self, show_window, place, slide_size, colour):
        """Clicks `place` (x, y, width, height in cm) on the slide shown full screen, once the show
        draws it there in `colour` ("#rrggbb"): before, clicks go nowhere."""
        wx, wy, width, height = geometry(show_window)
        slide_w, slide_h = slide_size
        scale = min(width / slide_w, height / slide_h)
        left = wx + (width - slide_w * scale) / 2
        top = wy + (height - slide_h * scale) / 2
        x, y, w, h = place
        # Inside the button's padding, clear of its text.
        px, py = round(left + (x + 0.15) * scale), round(top + (y + h / 2) * scale)
        assert wait_until(lambda: pixel(px, py) == colour, timeout=60), \
            f"the slide show does not draw {colour} at {px},{py} but {pixel(px, py)}"
        # Without --sync: xdotool waits long for a move to where the pointer already is.
        subprocess.run(["xdotool", "mousemove", str(px), str(py)], check=True)
        time.sleep(0.2)
        subprocess.run(["xdotool", "click", "1"], check=True)

    def output(self):
        try:
            with open(os.path.join(self.work, "soffice.log"), "rb") as f:
                return f.read().decode("utf-8", "replace")
        except FileNotFoundError:
            return ""

    def stop(self):
        if not self.proc:
            return
        try:
            os.killpg(self.proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            self.proc.wait(15)
        except subprocess.TimeoutExpired:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()
        self.log.close()
        self.proc = None
