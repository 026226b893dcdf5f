"""Screenshots of the headless desktop, read as pixels."""

import os
import subprocess
import tempfile
import time

# The capsule's corner of the 1280x800 harness display.
CORNER = (800, 0, 480, 200)
FPS = 50


def grab(region):
    """RGB rows of the root window inside (x, y, w, h)."""
    x, y, w, h = region
    with tempfile.TemporaryDirectory() as tmp:
        png = os.path.join(tmp, "shot.png")
        subprocess.run(["import", "-window", "root", png], check=True)
        raw = subprocess.run(["/usr/bin/convert", png, "-crop", f"{w}x{h}+{x}+{y}", "+repage",
                              "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    return [[tuple(raw[(r * w + c) * 3:(r * w + c) * 3 + 3]) for c in range(w)] for r in range(h)]


def steady_grab(region, tries=20):
    """A grab of `region` once two grabs half a second apart agree: what a program is still drawing
    is not taken for what the region shows."""
    last = grab(region)
    for _ in range(tries):
        time.sleep(0.5)
        now = grab(region)
        if differing(last, now) < 50:
            return now
        last = now
    return last


def changed_box(a, b, threshold=40):
    """(x, y, w, h) around the pixels that differ clearly between two grabs of the same region, or
    None when none does."""
    spots = [(c, r) for r, (ra, rb) in enumerate(zip(a, b)) for c, (pa, pb) in enumerate(zip(ra, rb))
             if sum(abs(i - j) for i, j in zip(pa, pb)) > threshold]
    if not spots:
        return None
    xs, ys = [c for c, _ in spots], [r for _, r in spots]
    return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


def differing(a, b, threshold=40):
    """How many pixels differ clearly between two grabs of the same region."""
    return sum(1 for ra, rb in zip(a, b) for pa, pb in zip(ra, rb)
               if sum(abs(i - j) for i, j in zip(pa, pb)) > threshold)


class Recording:
    """A recording of a region (the capsule's corner unless told), FPS frames a second; frames are
    numbered from its start."""

    def __init__(self, region=CORNER):
        x, y, w, h = region
        self.frame_bytes = w * h * 4
        self.tmp = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.tmp.name, "screen.raw")
        self.proc = subprocess.Popen(["ffmpeg", "-loglevel", "error", "-f", "x11grab", "-framerate", str(FPS),
                                      "-video_size", f"{w}x{h}", "-i", f"{os.environ['DISPLAY']}+{x},{y}",
                                      "-f", "rawvideo", "-pix_fmt", "bgra", self.path])
        deadline = time.monotonic() + 30
        while self.frames_so_far() <= 10 and time.monotonic() < deadline:
            time.sleep(0.05)

    def frames_read(self):
        """The frames recorded so far, the recording going on."""
        with open(self.path, "rb") as f:
            data = f.read()
        n = self.frame_bytes
        return [data[i:i + n] for i in range(0, len(data) - n + 1, n)]

    def frames_so_far(self):
        return os.path.getsize(self.path) // self.frame_bytes if os.path.exists(self.path) else 0

    def stop(self):
        """Ends the recording; every frame it made."""
        self.proc.terminate()
        self.proc.wait()
        frames = self.frames_read()
        self.tmp.cleanup()
        return frames


def frames_differ(a, b, least=200):
    """Whether more than `least` sampled bytes of two frames differ visibly."""
    if a == b:
        return False
    return sum(1 for x, y in zip(a[::16], b[::16]) if abs(x - y) > 24) > least


def first_change(frames, first, least=200):
    """Frames from `first` to the first one that differs from it, or None."""
    for i in range(first + 1, len(frames)):
        if frames_differ(frames[i], frames[first], least):
            return i - first
    return None


def settled_since(frames, first):
    """Frames from `first` to the one from which every frame shows what the last one shows."""
    i = len(frames) - 1
    while i > first and not frames_differ(frames[i - 1], frames[-1]):
        i -= 1
    return i - first
