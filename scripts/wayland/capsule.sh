#!/usr/bin/env bash
# Hand-run (about 40 s): the capsule in a GNOME-like Wayland session. A headless Wayland mutter
# with Xwayland, PipeWire for its screen casts, a full-screen native Wayland window standing in for
# the slides (slides.py), then the program started by a slide link. Prints what it measured:
# whether the capsule shows above the slides in the top-right corner (a screenshot taken through
# mutter's ScreenCast), whether a click outside the capsule reaches the slides, and whether
# Ctrl+Alt+5 pressed on the slides reaches the program's key grab, and where the keyboard goes when
# the timer window closes. Exits non-zero when the capsule is not in the corner above the slides
# or a click beside it does not reach them.
#
#   scripts/wayland/capsule.sh [BUILD_DIR]     (default: build)
# Needs: mutter xwayland pipewire wireplumber gstreamer1.0-pipewire python3-dbus python3-gi
# gir1.2-gtk-3.0 imagemagick. Leaves its screenshots in $OUT (default: a new folder, printed).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:-$here/../../build}" && pwd)
APP=$BUILD/bin/daveviduz
OUT=${OUT:-$(mktemp -d "${TMPDIR:-/tmp}/wayland-capsule.XXXXXX")}
mkdir -p "$OUT"
. "$here/session.sh"

export XDG_RUNTIME_DIR=$OUT/run
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY GDK_BACKEND
export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME NO_AT_BRIDGE=1

start_bus

pipewire >"$OUT/pipewire.log" 2>&1 &
pids+=($!)
wait_for 10 test -S "$XDG_RUNTIME_DIR/pipewire-0"
wireplumber >"$OUT/wireplumber.log" 2>&1 &
pids+=($!)

mutter --wayland --headless --virtual-monitor 1280x800 >"$OUT/mutter.log" 2>&1 &
pids+=($!)
wait_for 20 grep -q 'public X11 display' "$OUT/mutter.log" || { echo "mutter did not start"; cat "$OUT/mutter.log"; exit 1; }
export WAYLAND_DISPLAY=wayland-0
DISPLAY=$(grep -o 'public X11 display :[0-9]*' "$OUT/mutter.log" | grep -o ':[0-9]*')
XAUTHORITY=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* | head -1)
export DISPLAY XAUTHORITY
echo "mutter: WAYLAND_DISPLAY=$WAYLAND_DISPLAY DISPLAY=$DISPLAY"

start_slides
$PY "$here/compositor.py" shot "$OUT/slides.ppm"

start_program "$APP"
sleep 4
$PY "$here/compositor.py" shot "$OUT/capsule.ppm"

failed=0
$PY "$here/corner.py" "$OUT/slides.ppm" "$OUT/capsule.ppm" || failed=1

$PY "$here/compositor.py" click 300 600 >/dev/null
sleep 1
if grep -q 'clicked 300,600' "$OUT/slides.log"; then echo "click outside the capsule reached the slides: yes"
else echo "click outside the capsule reached the slides: NO"; failed=1; fi

before=$(grep -c 'changed\|"start"' "$XDG_DATA_HOME/DaveViduz/lecture-log.jsonl" || true)
$PY "$here/compositor.py" keys ffe3+ffe9+35 >/dev/null
sleep 1.5
after=$(grep -c 'changed\|"start"' "$XDG_DATA_HOME/DaveViduz/lecture-log.jsonl" || true)
echo "Ctrl+Alt+5 on the slides: the slides got '$(grep -o 'key 5[^\n]*' "$OUT/slides.log" | head -1)', the program's grab $([ "$after" -gt "$before" ] && echo heard it || echo 'heard nothing')"

# The timer window over the slides, closed with Ctrl+W: where does the keyboard go?
"$APP" >/dev/null 2>&1
sleep 4
$PY "$here/compositor.py" shot "$OUT/window.ppm" >/dev/null
$PY "$here/compositor.py" keys ffe3+77 >/dev/null
sleep 1.5
marks=$(heard 'key a ')
echo "X11 active window after Ctrl+W: $(xprop -root _NET_ACTIVE_WINDOW | sed 's/.*# //')"
$PY "$here/compositor.py" shot "$OUT/closed.ppm" >/dev/null
$PY "$here/compositor.py" keys 61 >/dev/null
sleep 1
echo "after Ctrl+W closed the timer window, a key went to the slides: $([ "$(heard 'key a ')" -gt "$marks" ] && echo yes || echo no)"

# The same for any other X11 window: one of another program, focused over the slides, then gone.
"$BUILD/bin/test_window" other >"$OUT/other.log" 2>&1 &
other=$!
sleep 3
echo "X11 active window with another program's X11 window up: $(xprop -root _NET_ACTIVE_WINDOW | sed 's/.*# //') (it printed $(head -1 "$OUT/other.log"))"
kill "$other"; wait "$other" 2>/dev/null || true
sleep 1
marks=$(heard 'key a ')
$PY "$here/compositor.py" keys 61 >/dev/null
sleep 1
echo "after another program's X11 window closed, a key went to the slides: $([ "$(heard 'key a ')" -gt "$marks" ] && echo yes || echo no)"
$PY "$here/compositor.py" click 300 600 >/dev/null
marks=$(heard 'key a ')
$PY "$here/compositor.py" keys 61 >/dev/null
sleep 1
echo "after a click on the slides, a key went to them: $([ "$(heard 'key a ')" -gt "$marks" ] && echo yes || echo no)"

for f in slides capsule window closed; do /usr/bin/convert "$OUT/$f.ppm" "$OUT/$f.png" && rm "$OUT/$f.ppm"; done
echo "screenshots: $OUT/slides.png $OUT/capsule.png $OUT/window.png $OUT/closed.png"
exit $failed
