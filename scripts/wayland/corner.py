#!/usr/bin/python3
# Compares two screenshots (binary PPM) of the green full-screen slides, before and with the
# capsule: prints where the capsule was drawn and exits non-zero unless it sits in the top-right
# corner above the slides with the rest of them still in view.
#   corner.py SLIDES.ppm CAPSULE.ppm
import sys
def read(path):
    with open(path, 'rb') as f:
        data = f.read()
    parts = data.split(b'\n', 3)
    w, h = map(int, parts[1].split())
    return w, h, parts[3]
w, h, before = read(sys.argv[1])
_, _, after = read(sys.argv[2])
px = lambda d, x, y: tuple(d[(y * w + x) * 3:(y * w + x) * 3 + 3])
green = lambda p: p[1] > 150 and p[0] < 60 and p[2] < 60
print('slides alone: full-screen green at the centre %s and the top-right %s' %
      (green(px(before, w // 2, h // 2)), green(px(before, w - 40, 40))))
changed = [(x, y) for y in range(0, h // 2, 2) for x in range(0, w, 2) if not green(px(after, x, y))]
if changed:
    xs = [c[0] for c in changed]; ys = [c[1] for c in changed]
    print('capsule drawn over the slides at x %d-%d, y %d-%d (screen %dx%d): %s' %
          (min(xs), max(xs), min(ys), max(ys), w, h,
           'top-right corner' if min(xs) > w // 2 and max(ys) < h // 3 else 'ELSEWHERE'))
else:
    print('capsule NOT visible above the full-screen Wayland window')
rest = green(px(after, w // 4, h * 3 // 4))
print('rest of the slides still visible: %s' % rest)
sys.exit(0 if changed and min(xs) > w // 2 and max(ys) < h // 3 and rest else 1)
