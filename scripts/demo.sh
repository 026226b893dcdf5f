#!/usr/bin/env bash
# A practice on the headless desktop at a sped-up clock, told in the folder OUT: a slide link starts
# twelve minutes, Ctrl+Alt+1 adds one, the capsule turns amber at ten and red at five minutes left,
# shows the end with the end sound, and a finish link closes it; a screenshot of each step, the
# lecture and diagnostic logs, the recorded end sound, and in capsule/ the capsule's corner before
# and after each kind of change beside a fresh drawing of the same state by a reloaded page, with
# compare.txt counting the pixels where those two differ. Then the deck of slide buttons, the
# picture of the practice's day and the global edition's timer window.
# Every step waits for what shows it (a log line, the capsule's pixels), so the story holds on a
# slow machine; the clock runs DEMO_TIMESCALE (default 6) times faster, a clock minute in 10 s.
# Run inside scripts/harness.sh (./run.sh --demo does). Nothing is written outside OUT.
# Usage: demo.sh OUT BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd)
app="$2/bin/daveviduz"
scale=${DEMO_TIMESCALE:-6}
minute=$(awk -v s="$scale" 'BEGIN { print 60 / s }')
# Homes of every kind inside OUT: the program's settings, logs and web caches, and whatever a
# library or a tool keeps (GStreamer's registry, fonts, shaders, temporary files).
export HOME="$out/home" XDG_CONFIG_HOME="$out/config" XDG_DATA_HOME="$out/data" XDG_CACHE_HOME="$out/cache" \
  TMPDIR="$out/tmp" PYTHONDONTWRITEBYTECODE=1 TAVI_TIMESCALE=$scale
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$TMPDIR" "$out/capsule"
support="$XDG_DATA_HOME/DaveViduz"
log="$support/lecture-log.jsonl"
cap="$out/capsule"
scratch=$TMPDIR
# The top-right corner of the harness display, where the capsule lives.
corner=(480 200 800 0)
geometry="${corner[0]}x${corner[1]}+${corner[2]}+${corner[3]}"
# A point on the capsule, and one far from it.
on_capsule=(1150 45)
away=(100 700)
raw="$out/end-sound.raw"
pcm=(-t raw -r 48000 -e signed -b 16 -c 2)

say() { echo "demo: $*"; }
fail() { say "$*"; exit 1; }
. "$root/scripts/lib/wait.sh"
now() { date +%s.%N; }
shot() { import -window root "$out/$1.png" 2>/dev/null && say "screenshot $1.png"; }
corner_shot() { import -window root -crop "$geometry" +repage "$1" 2>/dev/null; }
logged() { grep -q "\"cue\":\"$1\"" "$log"; }
# Pixels that differ clearly between two pictures of the corner.
differing() { # a, b, fuzz
  local n
  n=$(compare -metric AE -fuzz "${3:-15%}" "$1" "$2" null: 2>&1 >/dev/null) || true
  printf '%.0f\n' "${n:-0}"
}
# Pixels of a picture near one colour (r, g, b from 0 to 1).
colour_count() { # picture, r, g, b
  convert "$1" -fx "(abs(r-$2)<0.06 && abs(g-$3)<0.06 && abs(b-$4)<0.06) ? 1 : 0" -format '%[fx:int(mean*w*h)]' info:
}
more_than() { awk -v n="$1" -v m="$2" 'BEGIN { exit !(n > m) }'; }
# The capsule is drawn: the corner differs clearly from the empty corner.
capsule_shows() { corner_shot "$scratch/now.png" && more_than "$(differing "$scratch/empty.png" "$scratch/now.png")" 2000; }
capsule_gone() { ! capsule_shows; }
# Conditions on a picture of the corner.
ended() { # red all over
  more_than "$(convert "$1" -fx '(r>0.55 && g<0.3 && b<0.3) ? 1 : 0' -format '%[fx:int(mean*w*h)]' info:)" 2000
}
amber() { more_than "$(colour_count "$1" 1 0.78 0.27)" 300; }       # amber minutes
red() { more_than "$(colour_count "$1" 1 0.49 0.41)" 300; }         # red minutes
marked() { more_than "$(colour_count "$1" 0.165 0.66 0.4)" 200; }   # the green change mark
unmarked() { ! marked "$1"; }
changed_from() { more_than "$(differing "$2" "$1")" 100; }           # picture, reference
bar_shown() { more_than "$(differing "$2" "$1")" 500; }              # picture, resting capsule
bar_gone() { ! more_than "$(differing "$2" "$1")" 50; }
corner_is() { corner_shot "$scratch/now.png" && "$@" "$scratch/now.png"; }
# The end sound was heard and has faded: loud somewhere, silent in the last half second.
chime_played() {
  local all tail
  all=$(sox "${pcm[@]}" "$raw" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
  tail=$(sox "${pcm[@]}" "$raw" -n trim -0.5 stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
  awk -v a="${all:-0}" -v t="${tail:-1}" 'BEGIN { exit !(a > 0.05 && t < 0.01) }'
}

# A picture of the corner once two grabs half a second apart agree: nothing is still moving.
# Sets shot_at to the moment of the grab kept.
steady_shot() { # file
  local tries=40 at
  shot_at=$(now); corner_shot "$scratch/steady.png" || return 1
  while [ "$tries" -gt 0 ]; do
    sleep 0.5
    at=$(now); corner_shot "$1" || return 1
    if ! more_than "$(differing "$scratch/steady.png" "$1")" 20; then shot_at=$at; return 0; fi
    mv "$1" "$scratch/steady.png"; tries=$((tries - 1))
  done
  fail "the capsule did not come to rest"
}
# Watches the corner until CONDITION holds for a picture of it; the last picture before is NAME-before.png.
watch_for() { # seconds, name, condition...
  local tries=$(($1 * 4)) name=$2; shift 2
  corner_shot "$scratch/prev.png" || return 1
  until corner_shot "$scratch/now.png" && "$@" "$scratch/now.png"; do
    mv "$scratch/now.png" "$scratch/prev.png"
    tries=$((tries - 1)); [ "$tries" -gt 0 ] || return 1; sleep 0.15
  done
  mv "$scratch/prev.png" "$cap/$name-before.png"
}

# The desktop as a user's hand and eye see it, from Python: the pointer moved through XTEST as a
# mouse moves it (xdotool warps it, and the capsule ignores warps), and the capsule's corner
# recorded at 50 frames a second around the death of its web process.
desktop() {
  PYTHONPATH="$root/tests/integration" python3 - "$@" <<'PY'
import os, signal, subprocess, sys, time
from test_capsule import web_processes
from xclient import XTest

def point(x, y):
    client = XTest()
    client.point_at(int(x), int(y))
    client.close()

def differing(a, b):
    """Sampled pixels (one in eight) that differ clearly between two BGRA frames."""
    return sum(1 for i in range(0, len(a), 32) if abs(a[i] - b[i]) + abs(a[i + 1] - b[i + 1]) + abs(a[i + 2] - b[i + 2]) > 40)

def redraw(pid, empty_png, w, h, x, y):
    """Kills the program's web processes and waits until the reloaded capsule has drawn and rests:
    first the corner empty (the new page, before the state comes back), then the capsule, then
    half a second without a change."""
    size = int(w) * int(h) * 4
    empty = subprocess.run(["convert", empty_png, "-depth", "8", "bgra:-"], check=True, capture_output=True).stdout
    rec = subprocess.Popen(["ffmpeg", "-loglevel", "error", "-f", "x11grab", "-draw_mouse", "0", "-framerate", "50",
                            "-video_size", f"{w}x{h}", "-i", f"{os.environ['DISPLAY']}+{x},{y}",
                            "-f", "rawvideo", "-pix_fmt", "bgra", "-"], stdout=subprocess.PIPE)
    try:
        rec.stdout.read(size * 3)  # recording
        killed = web_processes(int(pid))
        if not killed:
            sys.exit("no web process of the program")
        for web in killed:
            os.kill(web, signal.SIGKILL)
        deadline, phase, prev, still = time.monotonic() + 30, "gone", None, 0
        while time.monotonic() < deadline:
            frame = rec.stdout.read(size)
            if len(frame) < size:
                break
            if phase == "gone" and differing(frame, empty) < 10:
                phase = "shown"
            elif phase == "shown" and differing(frame, empty) > 300:
                phase, prev = "rest", frame
            elif phase == "rest":
                still = still + 1 if differing(frame, prev) < 3 else 0
                prev = frame
                if still >= 25:
                    return
        sys.exit(f"the capsule was not drawn afresh after its web process died (waiting for it {phase})")
    finally:
        rec.stdout.close()  # a recorder blocked on a full pipe would not hear a TERM
        rec.kill()
        rec.wait()

{"point": point, "redraw": redraw}[sys.argv[1]](*sys.argv[2:])
PY
}
point_at() { desktop point "$@"; }

# Clock minutes end at clock_origin + k * minute seconds (the program's clock runs evenly), known
# to within guard seconds; a picture and its fresh drawing must not have a minute's end between them.
minute_ends_between() { # from, to
  awk -v a="$1" -v b="$2" -v o="$clock_origin" -v m="$minute" -v g="$guard" '
    function fl(v) { return v < 0 && v != int(v) ? int(v) - 1 : int(v) }
    BEGIN { exit !(fl((b + g - o) / m) != fl((a - g - o) / m)) }'
}
room_left() { # seconds left in this clock minute, less the guard
  awk -v t="$(now)" -v o="$clock_origin" -v m="$minute" -v g="$guard" '
    function fl(v) { return v < 0 && v != int(v) ? int(v) - 1 : int(v) }
    BEGIN { printf "%.2f\n", o + (fl((t - o) / m) + 1) * m - t - g }'
}
# The slowest picture and fresh drawing so far, in seconds; a first guess until one is taken.
pair_time=3
# Waits for the next clock minute when this one has no room for a picture and its fresh drawing.
make_room() { # seconds needed before the picture
  local need
  need=$(awk -v a="$1" -v p="$pair_time" 'BEGIN { print a + p }')
  more_than "$(room_left)" "$need" && return 0
  steady_shot "$scratch/resting.png"
  watch_for 60 skipped changed_from "$scratch/resting.png" || fail "the clock minute did not end"
  rm -f "$cap/skipped-before.png"
}

# NAME-after.png once the capsule rests (and then the screenshot SHOT), and NAME-fresh.png from a
# reloaded page; compare.txt gets the pixels where the two differ. A timeless state (the end) does
# not move on with the clock.
after_and_fresh() { # name [shot [timeless]]
  local name=$1 t1 t0
  steady_shot "$cap/$name-after.png"; t1=$shot_at
  [ -z "${2:-}" ] || shot "$2"
  t0=$(now)
  desktop redraw "$pid" "$scratch/empty.png" "${corner[@]}" || fail "no fresh drawing for $name"
  corner_shot "$cap/$name-fresh.png"
  pair_time=$(awk -v p="$pair_time" -v a="$t0" -v b="$(now)" 'BEGIN { d = (b - a) * 1.5 + 1; print (d > p ? d : p) }')
  if [ "${3:-}" != timeless ] && minute_ends_between "$t1" "$(now)"; then
    fail "a clock minute may have ended between $name-after.png and $name-fresh.png ($(awk -v a="$t1" -v b="$(now)" -v o="$clock_origin" -v m="$minute" \
      'BEGIN { printf "%.2f to %.2f s into a minute of %s s", a - o - int((a - o) / m) * m, b - o - int((a - o) / m) * m, m }')); a slower DEMO_TIMESCALE (now $scale) gives each step more time"
  fi
  printf '%-20s %s\n' "$name" "$(differing "$cap/$name-after.png" "$cap/$name-fresh.png" 6%)" >>"$cap/compare.txt"
  say "capsule/$name-before.png, -after.png, -fresh.png"
}

# The timer window of a running edition: a screenshot of it, and its tray menu as a panel reads it.
control_window() { xdotool search --onlyvisible --name "^$1\$" | head -1; }
faces() { # title, name
  local window
  wait_for 60 control_window "$1" || fail "no timer window ($2)"
  window=$(control_window "$1")
  wait_for 60 grep -q "ui ready" "$faces_log" || fail "the timer window's page did not load ($2)"
  sleep 1  # one state push after the page announced itself
  import -window "$window" "$out/control-window-$2.png" && say "screenshot control-window-$2.png"
  # The slide-link section sits at the foot of the page, above the feedback and quit buttons.
  xdotool windowactivate --sync "$window" key --clearmodifiers End
  sleep 1
  import -window "$window" "$out/slide-links-$2.png" && say "screenshot slide-links-$2.png"
  gdbus call --session --dest "$bus_name" --object-path "$menu_path" \
    --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]' >"$out/tray-menu-$2.txt" 2>&1 \
    && say "tray menu read over D-Bus: tray-menu-$2.txt" || say "the tray menu could not be read"
  xdotool windowactivate --sync "$window" key ctrl+w
  wait_for 30 sh -c "! xdotool search --onlyvisible --name '^$1\$' | grep -q ." || fail "Ctrl+W left the window open"
}
bus_name=kr.daveviduz.timer
menu_path=/org/ayatana/NotificationItem/kr_daveviduz_timer/Menu

"$app" >"$out/app-output.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; kill "${rec:-}" 2>/dev/null || true; rm -rf "$scratch"' EXIT
wait_for 60 grep -q "시작 pid" "$support/debug.log" || fail "the timer did not start"
say "started without a link: the timer window opens"
faces_log="$support/debug.log"
faces "타비 타이머" korean
point_at "${away[@]}"
wait_for 30 corner_shot "$scratch/empty.png" || fail "no screenshot"
parec -d testsink.monitor --raw --format=s16le --rate=48000 --channels=2 --latency-msec=20 "$raw" &
rec=$!
wait_for 30 sh -c 'pactl list short source-outputs | grep -q .' || fail "no recording"
{
  echo "# Pixels that differ clearly (compare -metric AE -fuzz 6%) between the capsule after each change"
  echo "# and a fresh drawing of the same state by a page reloaded once its web process was killed."
} >"$cap/compare.txt"

# Conditions of the story's steps, on a picture of the corner.
mark_shown() { marked "$1"; }
mark_faded() { ! marked "$1"; }
warned10() { logged warn10; }
a_minute_on() { changed_from "$1" "$cap/ten-minutes-left-fresh.png"; }
bar_over_resting() { bar_shown "$1" "$scratch/resting.png"; }
bar_off_resting() { bar_gone "$1" "$scratch/resting.png"; }
warned5() { logged warn5; }
over() { logged end; }

say "slide link: daveviduz://start?min=12&label=데모 실습 (a clock minute takes $minute s)"
sent=$(now)
"$app" "daveviduz://start?min=12&label=데모 실습"
wait_for 60 logged start || fail "the link started nothing"
seen=$(now)
# The start's clock second, with the moments the link went and its line was seen, places the
# clock's whole minutes in real time.
second=$(grep '"cue":"start"' "$log" | grep -o '"at":"[^"]*"' | cut -d'"' -f4 | cut -c18-19)
read -r clock_origin guard < <(awk -v a="$sent" -v b="$seen" -v s="$((10#$second))" -v f="$scale" \
  'BEGIN { printf "%.3f %.3f\n", (a + b) / 2 + (59.5 - s) / f - 60 / f, (b - a) / 2 + 0.5 / f + 0.15 }')
wait_for 60 capsule_shows || fail "no capsule"
shot 1-started

say "shortcut: Ctrl+Alt+1 (one more minute): the change mark shows, then fades"
corner_shot "$cap/plus-one-before.png"
xdotool key ctrl+alt+1
wait_for 30 corner_is mark_shown || fail "no change mark"
cp "$scratch/now.png" "$cap/plus-one-after.png"
logged changed || fail "the shortcut changed nothing"
logged warn10 && fail "ten minutes left before the shortcut"
shot 2-plus-one
say "capsule/plus-one-before.png, -after.png (no fresh drawing: the mark is the moment's, and a reloaded page gets the state without it)"
watch_for 30 mark-faded mark_faded || fail "the change mark stays"
cp "$cap/plus-one-after.png" "$cap/mark-faded-before.png"
make_room 0
after_and_fresh mark-faded

say "ten minutes left: the capsule turns amber"
watch_for 60 ten-minutes-left warned10 || fail "no warning at ten minutes left"
wait_for 30 corner_is amber || fail "no amber capsule at ten minutes left"
after_and_fresh ten-minutes-left 3-ten-minutes-left
watch_for 60 ten-to-nine a_minute_on || fail "the minutes did not go on from ten"
after_and_fresh ten-to-nine

say "the pointer on the capsule (moved as a mouse moves it): the bar shows; away from it: the bar goes"
make_room 1
steady_shot "$scratch/resting.png"
cp "$scratch/resting.png" "$cap/bar-shown-before.png"
point_at "${on_capsule[@]}"
wait_for 10 corner_is bar_over_resting || fail "no bar under the pointer"
steady_shot "$cap/bar-shown-after.png"
say "capsule/bar-shown-before.png, -after.png (no fresh drawing: a reloaded page is told the hover only once it changes)"
make_room 3
point_at "${away[@]}"
steady_shot "$scratch/resting.png"
point_at "${on_capsule[@]}"
wait_for 10 corner_is bar_over_resting || fail "no bar under the pointer"
steady_shot "$cap/bar-hidden-before.png"
point_at "${away[@]}"
wait_for 10 corner_is bar_off_resting || fail "the bar stays after the pointer left"
after_and_fresh bar-hidden

say "five minutes left: the capsule turns red"
watch_for 120 five-minutes-left warned5 || fail "no warning at five minutes left"
wait_for 30 corner_is red || fail "no red capsule at five minutes left"
after_and_fresh five-minutes-left 4-five-minutes-left

say "the end: the capsule shows it and the end sound plays"
watch_for 120 ended over || fail "the practice did not end"
wait_for 30 corner_is ended || fail "the capsule does not show the end"
after_and_fresh ended 5-ended timeless
wait_for 60 chime_played || fail "no end sound"
kill "$rec"; wait "$rec" 2>/dev/null || true
sox "${pcm[@]}" "$raw" "$out/end-sound.wav" && rm -f "$raw"
say "end sound recorded from the null sink: end-sound.wav"

say "slide link: daveviduz://finish closes the capsule"
"$app" "daveviduz://finish"
wait_for 60 capsule_gone || fail "the capsule stays after finish"
shot 6-closed
kill "$pid"; wait "$pid" 2>/dev/null || true
cp "$support/lecture-log.jsonl" "$support/debug.log" "$out/"

"$app" --slide-deck "$out/timer-buttons.odp" --min 25 --label "모둠 [A] 토론 🙂" \
  && say "deck of slide buttons: timer-buttons.odp" || fail "no deck of slide buttons"
say "the picture of the practice's day, from the command line and in the timer window"
# A practice belongs to the day it started on, which a practice across midnight has left.
at=$(grep '"cue":"start"' "$log" | head -1 | grep -o '"at":"[^"]*"' | cut -d'"' -f4)
day=$(date -d "$at" +%F)
"$app" --lecture-picture "$day" "$out/lecture-$day.png" || fail "no picture of $day"
"$app" --lecture-picture "$day" "$out/lecture-$day.svg" || fail "no SVG of $day"
say "lecture-$day.png and lecture-$day.svg"
"$app" >>"$out/app-output.log" 2>&1 &
pid=$!
readies=$(grep -c "ui ready" "$support/debug.log")
wait_for 60 sh -c "[ \$(grep -c 'ui ready' '$support/debug.log') -gt $readies ]" || fail "the timer window did not come back"
window=$(control_window "타비 타이머")
# By keyboard: from the top of the page, Shift+Tab reaches the last buttons; the section's is third.
xdotool windowactivate --sync "$window" key shift+Tab shift+Tab shift+Tab Return
wait_for 30 grep -q 'ui lecture "latest"' "$support/debug.log" || fail "the past practices did not open"
sleep 1  # the picture arrives with the next push
xdotool key End
lecture_shown() {
  import -window "$window" "$out/control-window-lecture.png" || return 1
  n=$(convert "$out/control-window-lecture.png" -fx '(abs(r-0.165)<0.03 && abs(g-0.66)<0.03 && abs(b-0.4)<0.03) ? 1 : 0' \
        -format '%[fx:int(mean*w*h)]' info:)
  [ "$n" -gt 2000 ]
}
wait_for 30 lecture_shown || fail "the day's bars do not show in the timer window"
say "screenshot control-window-lecture.png"
kill "$pid"; wait "$pid" 2>/dev/null || true
cp "$support/debug.log" "$out/"

say "the global edition's timer window"
XDG_CONFIG_HOME="$out/global/config" XDG_DATA_HOME="$out/global/data" TAVI_TEST_EDITION=global \
  "$app" >"$out/app-output-global.log" 2>&1 &
pid=$!
faces_log="$out/global/data/app.velmora.timer/debug.log"
wait_for 60 test -e "$faces_log" || fail "the global edition did not start"
faces "Velmora" global
kill "$pid"; wait "$pid" 2>/dev/null || true
say "lecture log:"
cat "$out/lecture-log.jsonl"
