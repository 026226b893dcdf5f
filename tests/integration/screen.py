"""Screenshots of the headless desktop, read as pixels."""

import os
import subprocess
import tempfile


def grab(region):
    """RGB rows of the root window inside (x, y, w, h)."""
    x, y, w, h = region
    with tempfile.TemporaryDirectory() as tmp:
        png = os.path.join(tmp, "shot.png")
        subprocess.run(["import", "-window", "root", png], check=True)
        raw = subprocess.run(["/usr/bin/convert", png, "-crop", f"{w}x{h}+{x}+{y}", "+repage",
                              "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    return [[tuple(raw[(r * w + c) * 3:(r * w + c) * 3 + 3]) for c in range(w)] for r in range(h)]


def differing(a, b, threshold=40):
    """How many pixels differ clearly between two grabs of the same region."""
    return sum(1 for ra, rb in zip(a, b) for pa, pb in zip(ra, rb)
               if sum(abs(i - j) for i, j in zip(pa, pb)) > threshold)
