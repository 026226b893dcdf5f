#!/usr/bin/env bash
# A short practice on the headless desktop, at sixty times speed: a slide link starts it, a
# shortcut lengthens it, and the folder OUT keeps the lecture log, the diagnostic log, the
# recorded end sound, screenshots and the picture of the practice's day. Run inside scripts/harness.sh (./run.sh --demo does).
# Each step waits for what the previous one shows (a log line, the capsule on the screen), so
# the story is the same on a slow machine.
# Usage: demo.sh OUT BUILD_DIR
set -euo pipefail
out=$1
app="$2/bin/daveviduz"
export XDG_CONFIG_HOME="$out/config" XDG_DATA_HOME="$out/data" TAVI_TIMESCALE=60
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
support="$XDG_DATA_HOME/DaveViduz"
log="$support/lecture-log.jsonl"
# The top-right corner of the harness display, where the capsule lives.
corner=480x200+800+0
raw="$out/end-sound.raw"
pcm=(-t raw -r 48000 -e signed -b 16 -c 2)

say() { echo "demo: $*"; }
fail() { say "$*"; exit 1; }
wait_for() { # seconds, command...
  local tries=$(($1 * 10)); shift
  until "$@" >/dev/null 2>&1; do
    tries=$((tries - 1)); [ "$tries" -gt 0 ] || return 1; sleep 0.1
  done
}
shot() { import -window root "$out/$1.png" 2>/dev/null && say "screenshot $1.png"; }
corner_shot() { import -window root -crop "$corner" +repage "$1" 2>/dev/null; }
logged() { grep -q "\"cue\":\"$1\"" "$log"; }
# Pixels of the corner that differ clearly from the empty corner: the capsule is drawn.
capsule_shows() {
  corner_shot "$out/.now.png" || return 1
  local n
  n=$(compare -metric AE -fuzz 15% "$out/.empty.png" "$out/.now.png" null: 2>&1 >/dev/null) || true
  awk -v n="${n:-0}" 'BEGIN { exit !(n + 0 > 2000) }'
}
capsule_gone() { ! capsule_shows; }
# The ended capsule is red all over.
capsule_ended() {
  corner_shot "$out/.now.png" || return 1
  local n
  n=$(convert "$out/.now.png" -fx '(r>0.55 && g<0.3 && b<0.3) ? 1 : 0' -format '%[fx:int(mean*w*h)]' info:)
  [ "$n" -gt 2000 ]
}
# The end sound was heard and has faded: loud somewhere, silent in the last half second.
chime_played() {
  local all tail
  all=$(sox "${pcm[@]}" "$raw" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
  tail=$(sox "${pcm[@]}" "$raw" -n trim -0.5 stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
  awk -v a="${all:-0}" -v t="${tail:-1}" 'BEGIN { exit !(a > 0.05 && t < 0.01) }'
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
trap 'kill "$pid" 2>/dev/null || true; kill "${rec:-}" 2>/dev/null || true; rm -f "$out"/.*.png' EXIT
wait_for 60 grep -q "시작 pid" "$support/debug.log" || fail "the timer did not start"
say "started without a link: the timer window opens"
faces_log="$support/debug.log"
faces "타비 타이머" korean
wait_for 30 corner_shot "$out/.empty.png" || fail "no screenshot"
parec -d testsink.monitor --raw --format=s16le --rate=48000 --channels=2 --latency-msec=20 "$raw" &
rec=$!
wait_for 30 sh -c 'pactl list short source-outputs | grep -q .' || fail "no recording"

say "slide link: daveviduz://start?min=10&label=데모 실습"
"$app" "daveviduz://start?min=10&label=데모 실습"
wait_for 60 logged start || fail "the link started nothing"
wait_for 60 capsule_shows || fail "no capsule"
shot 1-started
say "shortcut: Ctrl+Alt+1 (one more minute)"
xdotool key ctrl+alt+1
wait_for 60 logged changed || fail "the shortcut changed nothing"
logged end && fail "the practice ended before the shortcut"
say "waiting for the end (eleven clock minutes take about eleven seconds)"
wait_for 120 logged end || fail "no end"
wait_for 60 capsule_ended || fail "the capsule does not show the end"
wait_for 60 chime_played || fail "no end sound"
shot 2-ended
kill "$rec"; wait "$rec" 2>/dev/null || true
sox "${pcm[@]}" "$raw" "$out/end-sound.wav" && rm -f "$raw"
"$app" "daveviduz://finish"
wait_for 60 capsule_gone || fail "the capsule stays after finish"
kill "$pid"; wait "$pid" 2>/dev/null || true
cp "$support/lecture-log.jsonl" "$support/debug.log" "$out/"

"$app" --slide-deck "$out/timer-buttons.odp" --min 25 --label "모둠 [A] 토론 🙂" \
  && say "deck of slide buttons: timer-buttons.odp" || fail "no deck of slide buttons"
say "the picture of the practice's day, from the command line and in the timer window"
at=$(grep -o '"at":"[^"]*"' "$log" | tail -1 | cut -d'"' -f4)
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
