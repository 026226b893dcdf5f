#!/usr/bin/env bash
# Hand-run (about 40 s): the capsule in a KDE Plasma-like Wayland session. A headless
# kwin_wayland (--virtual) with Xwayland, a full-screen native Wayland window standing in for the
# slides (slides.py), then the program started by a slide link. Screenshots come through KWin's
# ScreenShot2 D-Bus interface and input through its fake input protocol (kwin.py), with KWin's
# permission checks for both turned off. Prints what it measured: whether the capsule shows above
# the slides in the top-right corner, at rest and hovered (the bar shown, the capsule in place);
# whether a click on the bar reaches the program; whether a click beside it, where the bar shows
# while hovered, reaches the slides, and one in the panel's margin (KWin 5.27 with Xwayland 22
# takes every click over an X11 window whatever its shapes, so in a Wayland session the panel's
# window covers only what the capsule draws); and whether keys pressed on the slides stay with
# them. Exits non-zero when the capsule is not in the corner, hovering moves it, the bar misses
# its click, or a click beside the capsule or the keys do not reach the slides.
#
#   scripts/wayland/capsule-kwin.sh [BUILD_DIR]     (default: build)
# Needs: kwin-wayland xwayland (apt-get install --no-install-recommends kwin-wayland xwayland:
# about 3 MB over kwin-x11) python3-dbus python3-gi gir1.2-gtk-3.0 imagemagick. Leaves its
# screenshots in $OUT (default: a new folder, printed).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:-$here/../../build}" && pwd)
APP=$BUILD/bin/daveviduz
OUT=${OUT:-$(mktemp -d "${TMPDIR:-/tmp}/wayland-kwin.XXXXXX")}
mkdir -p "$OUT"
. "$here/session.sh"
shoot() { $PY "$here/compositor.py" --backend kwin "$@"; }
# The box corner.py saw drawn over the slides: "X0 X1 Y0 Y1".
box() { sed -n 's/.* at x \([0-9]*\)-\([0-9]*\), y \([0-9]*\)-\([0-9]*\) .*/\1 \2 \3 \4/p' "$1"; }

export XDG_RUNTIME_DIR=$OUT/run
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY GDK_BACKEND
export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE NO_AT_BRIDGE=1 QT_ACCESSIBILITY=0

start_bus

# Debian ships kwin_wayland with a file capability (CAP_SYS_RESOURCE); where that is outside the
# bounding set (a container), executing it fails, and a plain copy of it runs.
KWIN=/usr/bin/kwin_wayland
if ! "$KWIN" --version >/dev/null 2>&1; then
  cp "$KWIN" "$OUT/kwin_wayland"
  KWIN=$OUT/kwin_wayland
fi
# KWin starts Xwayland on a display of its choosing and tells only the programs it starts.
printf '#!/bin/sh\necho "$DISPLAY" >"%s/x11.new" && mv "%s/x11.new" "%s/x11"\nexec sleep infinity\n' \
  "$OUT" "$OUT" "$OUT" >"$OUT/x11-display.sh"
chmod +x "$OUT/x11-display.sh"
KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 \
  "$KWIN" --virtual --xwayland --width 1280 --height 800 --no-lockscreen --socket wayland-0 \
  "$OUT/x11-display.sh" >"$OUT/kwin.log" 2>&1 &
pids+=($!)
wait_for 30 test -s "$OUT/x11" || { echo "kwin did not start Xwayland"; cat "$OUT/kwin.log"; exit 1; }
export WAYLAND_DISPLAY=wayland-0
DISPLAY=$(cat "$OUT/x11")
export DISPLAY
echo "$("$KWIN" --version 2>/dev/null): WAYLAND_DISPLAY=$WAYLAND_DISPLAY DISPLAY=$DISPLAY"

start_slides
shoot shot "$OUT/slides.ppm"
start_program "$APP"
sleep 4
shoot shot "$OUT/capsule.ppm"

failed=0
$PY "$here/corner.py" "$OUT/slides.ppm" "$OUT/capsule.ppm" | tee "$OUT/rest.txt" || failed=1
read -r x0 x1 y0 y1 <<<"$(box "$OUT/rest.txt")" || { echo "no capsule to go on with"; exit 1; }

# Hovered: the bar shows under the capsule, which keeps its place.
shoot move $(((x0 + x1) / 2)) $(((y0 + y1) / 2)) >/dev/null
sleep 1.5
shoot shot "$OUT/hovered.ppm"
echo "hovered:"
$PY "$here/corner.py" "$OUT/slides.ppm" "$OUT/hovered.ppm" | tee "$OUT/hover.txt" || failed=1
read -r hx0 hx1 hy0 hy1 <<<"$(box "$OUT/hover.txt")" || { echo "nothing drawn while hovered"; exit 1; }
if [ "$hx1" -eq "$x1" ] && [ "$hy0" -eq "$y0" ] && [ "$hy1" -gt "$y1" ]; then
  echo "the bar shows under the capsule down to y $hy1 and the capsule stays in place: yes"
else
  echo "the bar shows under the capsule and the capsule stays in place: NO"; failed=1
fi
# The bar takes clicks: its first button, at its left end, takes a minute off.
lectures=$XDG_DATA_HOME/DaveViduz/lecture-log.jsonl
shoot move $((hx0 + 15)) $((hy1 - 15)) >/dev/null
sleep 0.5
changes=$(grep -c changed "$lectures" || true) clicks=$(heard clicked)
shoot click $((hx0 + 15)) $((hy1 - 15)) >/dev/null
sleep 1
if [ "$(grep -c changed "$lectures" || true)" -gt "$changes" ] && [ "$(heard clicked)" -eq "$clicks" ]; then
  echo "a click on the bar's first button reached the program, not the slides: yes"
else
  echo "a click on the bar's first button reached the program, not the slides: NO"; failed=1
fi

# Off the capsule through the panel's margin, as a hand moves it: Xwayland hears of the pointer
# only while it is over an X11 window, and keeps reporting the last place it heard there.
shoot move $((x0 - 10)) $(((y0 + y1) / 2)) >/dev/null
shoot move 300 600 >/dev/null
sleep 1.5
# Where the bar shows while hovered, below the panel's margin (20 px, and 4 of slack) at rest.
bx=$(((x0 + x1) / 2)) by=$((y1 + 28))
if [ "$by" -lt "$hy1" ]; then
  clicks=$(heard clicked)
  shoot click "$bx" "$by" >/dev/null
  sleep 1
  if [ "$(heard clicked)" -gt "$clicks" ]; then echo "a click at $bx,$by, where the bar shows while hovered, reached the slides: yes"
  else echo "a click at $bx,$by, where the bar shows while hovered, reached the slides: NO"; failed=1; fi
else
  echo "the bar ends too close under the capsule (y $hy1) to click beside the panel"; failed=1
fi
# Inside the panel's margin, where only its input shape would let a click through.
clicks=$(heard clicked)
shoot click $((x0 - 10)) $(((y0 + y1) / 2)) >/dev/null
sleep 1
if [ "$(heard clicked)" -gt "$clicks" ]; then echo "a click 10 px left of the capsule, inside the panel's margin, reached the slides: yes"
else echo "a click 10 px left of the capsule, inside the panel's margin, reached the slides: NO"; failed=1; fi

keys=$(heard 'key a ')
shoot keys 61 >/dev/null
sleep 1
if [ "$(heard 'key a ')" -gt "$keys" ]; then echo "after the clicks, a key pressed on the slides went to them: yes"
else echo "after the clicks, a key pressed on the slides went to them: NO"; failed=1; fi
before=$(grep -c 'changed\|"start"' "$lectures" || true)
shoot keys ffe3+ffe9+35 >/dev/null
sleep 1.5
after=$(grep -c 'changed\|"start"' "$lectures" || true)
echo "Ctrl+Alt+5 on the slides: the slides got '$(grep -o 'key 5.*' "$OUT/slides.log" | head -1)', the program's grab $([ "$after" -gt "$before" ] && echo heard it || echo 'heard nothing')"

for f in slides capsule hovered; do /usr/bin/convert "$OUT/$f.ppm" "$OUT/$f.png" && rm "$OUT/$f.ppm"; done
echo "screenshots: $OUT/slides.png $OUT/capsule.png $OUT/hovered.png"
exit $failed
