#!/usr/bin/env bash
# Hand-run (about 25 s): the capsule in a wlroots session. A headless sway with Xwayland, a
# full-screen native Wayland window standing in for the slides (slides.py), then the program
# started by sway as a slide link would start it. A screenshot taken through wlroots' screen copy
# (grim) shows whether the capsule sits in the top-right corner above the slides; exits non-zero
# when it does not. Pointer input cannot be injected here, so click-through is not measured.
#
#   scripts/wayland/capsule-sway.sh [BUILD_DIR]     (default: build)
# Needs: sway grim python3-gi gir1.2-gtk-3.0 imagemagick. sway refuses to run as root: run as
# root, the script runs itself again as nobody.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:-$here/../../build}" && pwd)
if [ "$(id -u)" -eq 0 ]; then
  OUT=${OUT:-$(mktemp -d "${TMPDIR:-/tmp}/wayland-sway.XXXXXX")}
  mkdir -p "$OUT"
  chmod 755 "$OUT" && chown 65534:65534 "$OUT"
  exec setpriv --reuid=65534 --regid=65534 --clear-groups env OUT="$OUT" bash "$0" "$BUILD"
fi
APP=$BUILD/bin/daveviduz
OUT=${OUT:-$(mktemp -d "${TMPDIR:-/tmp}/wayland-sway.XXXXXX")}
PY=/usr/bin/python3
pids=()
app=""

stop() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap stop EXIT

. "$here/../lib/wait.sh"

export HOME=$OUT/home XDG_RUNTIME_DIR=$OUT/run
mkdir -p "$HOME" && mkdir -m 700 -p "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY GDK_BACKEND SWAYSOCK
export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=sway NO_AT_BRIDGE=1

dbus-daemon --session --nofork --nopidfile --address="unix:dir=$XDG_RUNTIME_DIR" --print-address=3 \
  3>"$OUT/bus" >"$OUT/dbus.log" 2>&1 &
pids+=($!)
wait_for 10 grep -q . "$OUT/bus"
DBUS_SESSION_BUS_ADDRESS=$(head -1 "$OUT/bus")
export DBUS_SESSION_BUS_ADDRESS

printf 'output HEADLESS-1 resolution 1280x800\nxwayland enable\ndefault_border none\n' >"$OUT/sway.config"
WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman sway -c "$OUT/sway.config" >"$OUT/sway.log" 2>&1 &
pids+=($!)
wait_for 20 sh -c "ls '$XDG_RUNTIME_DIR'/sway-ipc.* && ls '$XDG_RUNTIME_DIR'/wayland-?" ||
  { echo "sway did not start"; cat "$OUT/sway.log"; exit 1; }
WAYLAND_DISPLAY=$(basename "$(ls "$XDG_RUNTIME_DIR"/wayland-? | head -1)")
SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.* | head -1)
export WAYLAND_DISPLAY SWAYSOCK
echo "sway $(swaymsg -t get_version -r | $PY -c 'import json,sys; print(json.load(sys.stdin)["human_readable"])')"

GDK_BACKEND=wayland $PY "$here/slides.py" >"$OUT/slides.log" 2>&1 &
pids+=($!)
wait_for 20 grep -q READY "$OUT/slides.log" || { echo "no slides"; cat "$OUT/slides.log"; exit 1; }
grep READY "$OUT/slides.log"
grim -t ppm "$OUT/slides.ppm"

home=$OUT/app
mkdir -p "$home/config" "$home/data" "$home/cache"
log=$home/data/DaveViduz/debug.log
# Started by sway, so it finds sway's Xwayland as a program of the session would.
swaymsg exec "env XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache \
  TAVI_TEST_WEB_HOST=127.0.0.1:9 $APP 'daveviduz://start?min=10' >$OUT/app.log 2>&1" >/dev/null
wait_for 30 grep -q '세션' "$log" || { echo "the program wrote no session line"; cat "$OUT/app.log"; exit 1; }
app=$(grep -o '시작 pid [0-9]*' "$log" | head -1 | grep -o '[0-9]*$')
grep '세션' "$log"
sleep 4
grim -t ppm "$OUT/capsule.ppm"
failed=0
$PY "$here/corner.py" "$OUT/slides.ppm" "$OUT/capsule.ppm" || failed=1
echo "slides still focused and full screen: $(swaymsg -t get_tree -r | $PY -c '
import json, sys
def walk(n):
    if n.get("name") == "slides": return n
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        f = walk(c)
        if f: return f
s = walk(json.load(sys.stdin))
print(bool(s and s["focused"] and s["fullscreen_mode"]))')"
for f in slides capsule; do /usr/bin/convert "$OUT/$f.ppm" "$OUT/$f.png" 2>/dev/null && rm "$OUT/$f.ppm" || true; done
echo "screenshots: $OUT/slides.png $OUT/capsule.png"
exit $failed
