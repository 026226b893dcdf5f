#!/usr/bin/env bash
# A short practice on the headless desktop, at sixty times speed: a slide link starts it, a
# shortcut lengthens it, and the folder OUT keeps the lecture log, the diagnostic log, the
# recorded end sound and screenshots. Run inside scripts/harness.sh (./run.sh --demo does).
# Usage: demo.sh OUT BUILD_DIR
set -euo pipefail
out=$1
app="$2/bin/daveviduz"
export XDG_CONFIG_HOME="$out/config" XDG_DATA_HOME="$out/data" TAVI_TIMESCALE=60
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
support="$XDG_DATA_HOME/DaveViduz"

say() { echo "demo: $*"; }
wait_for() { # seconds, command...
  local tries=$(($1 * 10)); shift
  until "$@" >/dev/null 2>&1; do
    tries=$((tries - 1)); [ "$tries" -gt 0 ] || return 1; sleep 0.1
  done
}
shot() { import -window root "$out/$1.png" 2>/dev/null && say "screenshot $1.png"; }

"$app" >"$out/app-output.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; kill "${rec:-}" 2>/dev/null || true' EXIT
wait_for 20 grep -q "시작 pid" "$support/debug.log" || { say "the timer did not start"; exit 1; }
sleep 1
parec -d testsink.monitor --file-format=wav "$out/end-sound.wav" &
rec=$!

say "slide link: daveviduz://start?min=3&label=데모 실습"
"$app" "daveviduz://start?min=3&label=데모 실습"
wait_for 10 grep -q '"start"' "$support/lecture-log.jsonl"
shot 1-started
say "shortcut: Ctrl+Alt+1 (one more minute)"
sleep 0.5
xdotool key ctrl+alt+1
say "waiting for the end (four clock minutes take about four seconds)"
wait_for 20 grep -q '"cue":"end"' "$support/lecture-log.jsonl" || { say "no end"; exit 1; }
sleep 1.5
shot 2-ended
kill "$rec"; wait "$rec" 2>/dev/null || true
"$app" "daveviduz://finish"
sleep 0.3
kill "$pid"; wait "$pid" 2>/dev/null || true
cp "$support/lecture-log.jsonl" "$support/debug.log" "$out/"
say "lecture log:"
cat "$out/lecture-log.jsonl"
