#!/usr/bin/env bash
# Headless desktop for tests and the demo: Xvfb, a window manager, a session bus and PulseAudio
# with a null sink. Several harnesses may run at once; each owns a state folder and a display.
#
#   scripts/harness.sh run CMD...      start, run CMD inside, stop; exits with CMD's status
#   eval "$(scripts/harness.sh start)" start and export the environment (HARNESS_DIR among it)
#   scripts/harness.sh stop            stop the harness named by HARNESS_DIR
#
# Knobs: HARNESS_WM=mutter|xfwm4|xfwm4-plain|kwin|fluxbox|none (default mutter; xfwm4 runs its own
#        compositor, xfwm4-plain and fluxbox run none: transparent pixels are black, as under openbox
#        or i3; kwin is kwin_x11 compositing with OpenGL on llvmpipe, and its shortcut daemon, both
#        with a home in the state folder; on llvmpipe KWin animates nothing),
#        HARNESS_SCREEN=WxHxD (default 1280x800x24), HARNESS_PULSE=1|0 (default 1),
#        HARNESS_TIMEOUT=seconds for `run` (default 3600), HARNESS_DIR=state folder (default: mktemp -d).
set -euo pipefail

WM=${HARNESS_WM:-mutter}
SCREEN=${HARNESS_SCREEN:-1280x800x24}
PULSE=${HARNESS_PULSE:-1}
TIMEOUT=${HARNESS_TIMEOUT:-3600}

say() { echo "harness: $*" >&2; }

. "$(dirname "${BASH_SOURCE[0]}")/lib/wait.sh"

# Fields of /proc/PID/stat after the command name, from the state on.
stat_fields() {
  local stat
  stat=$(sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null) && [ -n "$stat" ] && echo "$stat"
}

# Running and not a zombie: a killed child of an exited starter stays Z until init reaps it.
alive() {
  local fields
  fields=$(stat_fields "$1") && [ "${fields:0:1}" != Z ]
}

# Start time in clock ticks: with the pid it names one process, even once the pid is reused.
started() {
  local fields
  read -ra fields <<<"$(stat_fields "$1")" && echo "${fields[19]:-}"
}

gone() { ! alive "$1"; }
group_gone() { ! kill -0 -- "-$1" 2>/dev/null; }

# Records a started daemon so that `stop` kills exactly it.
record() { echo "$1 $2 $(started "$2")" >>"$HARNESS_DIR/pids"; }

# Exits instead of returning on failure: nothing has started yet, and the folder may not be ours.
make_state_dir() {
  if [ -n "${HARNESS_DIR:-}" ]; then
    mkdir -p "$HARNESS_DIR" || exit 1
    # `stop` deletes the folder, so it must hold nothing but ours.
    [ -z "$(ls -A "$HARNESS_DIR")" ] || { say "HARNESS_DIR $HARNESS_DIR is not empty"; exit 1; }
  else
    HARNESS_DIR=$(mktemp -d "${TMPDIR:-/tmp}/harness.XXXXXX") || exit 1
  fi
  HARNESS_DIR=$(cd "$HARNESS_DIR" && pwd) || exit 1
  : >"$HARNESS_DIR/pids"
  export HARNESS_DIR XDG_RUNTIME_DIR="$HARNESS_DIR/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
}

start_x() {
  # -displayfd lets Xvfb claim the first free display number itself, without races between harnesses,
  # and it writes the number only once the server accepts connections.
  Xvfb -displayfd 3 -screen 0 "$SCREEN" -nolisten tcp +extension RANDR \
    3>"$HARNESS_DIR/display" </dev/null >"$HARNESS_DIR/xvfb.log" 2>&1 &
  record xvfb $!
  wait_for 15 grep -q . "$HARNESS_DIR/display" || { say "Xvfb did not start"; cat "$HARNESS_DIR/xvfb.log" >&2; return 1; }
  DISPLAY=":$(head -1 "$HARNESS_DIR/display")"
  export DISPLAY
}

# Whether the X server still runs and what it said: a window manager that cannot connect is
# the server's story as often as its own.
x_report() {
  local pid
  pid=$(awk '$1 == "xvfb" { print $2 }' "$HARNESS_DIR/pids")
  if alive "$pid"; then say "Xvfb ($pid) runs"; else say "Xvfb ($pid) is gone"; fi
  cat "$HARNESS_DIR/xvfb.log" >&2
  ls -la /tmp/.X11-unix >&2 || true
}

start_bus() {
  dbus-daemon --session --nofork --nopidfile --address="unix:dir=$XDG_RUNTIME_DIR" --print-address=3 \
    3>"$HARNESS_DIR/bus" </dev/null >"$HARNESS_DIR/dbus.log" 2>&1 &
  record dbus $!
  wait_for 10 grep -q . "$HARNESS_DIR/bus" || { say "dbus-daemon did not start"; cat "$HARNESS_DIR/dbus.log" >&2; return 1; }
  DBUS_SESSION_BUS_ADDRESS=$(head -1 "$HARNESS_DIR/bus")
  export DBUS_SESSION_BUS_ADDRESS
}

start_wm() {
  local cmd
  case "$WM" in
    mutter) cmd=(mutter --x11 --sm-disable) ;;
    xfwm4) cmd=(xfwm4 --compositor=on) ;;
    xfwm4-plain) cmd=(xfwm4 --compositor=off) ;;
    kwin) kwin_home && start_kglobalaccel || return 1
      cmd=("${KWIN_ENV[@]}" kwin_x11) ;;
    # Fluxbox writes its first-run configuration to ~/.fluxbox; a home of its own keeps it in the harness.
    fluxbox) mkdir -p "$HARNESS_DIR/home"; cmd=(env HOME="$HARNESS_DIR/home" fluxbox) ;;
    none) return 0 ;;
    *) say "unknown HARNESS_WM '$WM' (mutter, xfwm4, xfwm4-plain, kwin, fluxbox or none)"; return 1 ;;
  esac
  "${cmd[@]}" </dev/null >"$HARNESS_DIR/wm.log" 2>&1 &
  record wm $!
  wait_for 15 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
    { say "$WM did not come up on $DISPLAY"; cat "$HARNESS_DIR/wm.log" >&2; x_report; return 1; }
  # Screenshots need KWin's compositor, not only a managed screen.
  [ "$WM" != kwin ] || wait_for 15 kwin_composites ||
    { say "kwin does not composite"; cat "$HARNESS_DIR/wm.log" >&2; return 1; }
}

# KWin reads and writes its settings in a home of its own: nothing of the user's. On llvmpipe it
# runs no animated effects unless forced; of the effects it does load, the overview holds the
# top-left screen corner, the window view shortcuts, and the startup feedback draws by the pointer.
kwin_home() {
  local home=$HARNESS_DIR/kwin
  KWIN_ENV=(env -u KWIN_EFFECTS_FORCE_ANIMATIONS HOME="$home" XDG_CONFIG_HOME="$home/config"
    XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" KWIN_COMPOSE=O2)
  mkdir -p "$home/config" "$home/data" "$home/cache" || return 1
  cat >"$home/config/kwinrc" <<EOF
[Plugins]
overviewEnabled=false
startupfeedbackEnabled=false
windowviewEnabled=false
EOF
}

# KWin asks the bus for its shortcut daemon. Started here, the daemon shares KWin's home and is
# recorded; started by the bus, it would write into the user's home.
start_kglobalaccel() {
  "${KWIN_ENV[@]}" kglobalaccel5 </dev/null >"$HARNESS_DIR/kglobalaccel.log" 2>&1 &
  record kglobalaccel $!
  wait_for 10 sh -c 'gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
      --method org.freedesktop.DBus.NameHasOwner org.kde.kglobalaccel | grep -q true' ||
    { say "kglobalaccel5 did not start"; cat "$HARNESS_DIR/kglobalaccel.log" >&2; return 1; }
}

kwin_composites() {
  gdbus call --session --dest org.kde.KWin --object-path /Compositor \
    --method org.freedesktop.DBus.Properties.Get org.kde.kwin.Compositing active | grep -q true
}

start_pulse() {
  export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
  # Without a server, clients must fail rather than autospawn one outside the harness.
  [ "$PULSE" = 1 ] || return 0
  mkdir -p "$XDG_RUNTIME_DIR/pulse" "$HARNESS_DIR/home"
  cat >"$HARNESS_DIR/pulse.pa" <<EOF
load-module module-native-protocol-unix auth-anonymous=1 socket=$XDG_RUNTIME_DIR/pulse/native
load-module module-null-sink sink_name=testsink rate=48000 channels=2 sink_properties=device.description=TestSink
set-default-sink testsink
set-default-source testsink.monitor
load-module module-always-sink
EOF
  # Its own HOME keeps the cookie and state out of the user's; as root it warns but works.
  HOME="$HARNESS_DIR/home" pulseaudio -n -F "$HARNESS_DIR/pulse.pa" --daemonize=no --exit-idle-time=-1 \
    --use-pid-file=no </dev/null >"$HARNESS_DIR/pulse.log" 2>&1 &
  record pulse $!
  wait_for 10 pactl info || { say "pulseaudio did not start"; tail -20 "$HARNESS_DIR/pulse.log" >&2; return 1; }
  # An idle null sink wakes in blocks of up to 2 s, so every new stream would stall that long;
  # one silent low-latency stream keeps it at a few milliseconds.
  pacat --playback --latency-msec=20 --raw --format=s16le --rate=48000 --channels=2 \
    --stream-name=keepalive /dev/zero </dev/null >"$HARNESS_DIR/keepalive.log" 2>&1 &
  record keepalive $!
  wait_for 10 sh -c 'pactl list short sink-inputs | grep -q .' ||
    { say "keep-alive stream did not connect"; cat "$HARNESS_DIR/keepalive.log" >&2; return 1; }
}

write_env() {
  export NO_AT_BRIDGE=1 GDK_BACKEND=x11
  local var
  for var in DISPLAY DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR PULSE_SERVER NO_AT_BRIDGE GDK_BACKEND HARNESS_DIR; do
    printf 'export %s=%q\n' "$var" "${!var}"
  done >"$HARNESS_DIR/env"
}

cmd_start() {
  make_state_dir && start_x && start_bus && start_wm && start_pulse && write_env
}

# Kills the recorded daemons newest first, each by its pid, and waits until each is gone
# (a dying Xvfb still holds its display).
cmd_stop() {
  [ -n "${HARNESS_DIR:-}" ] && [ -f "$HARNESS_DIR/pids" ] || return 0
  local name pid since
  while read -r name pid since; do
    [ "$(started "$pid")" = "$since" ] || continue
    kill "$pid" 2>/dev/null || continue
    wait_for 5 gone "$pid" && continue
    say "$name ($pid) ignored SIGTERM; killing it"
    kill -9 "$pid" 2>/dev/null || true
    wait_for 5 gone "$pid" || say "$name ($pid) is still there"
  done < <(tac "$HARNESS_DIR/pids")
  rm -rf "$HARNESS_DIR"
}

CMD_PID=""

# Ends the command's whole process group: TERM first, KILL for whatever is left.
kill_command() {
  [ -n "$CMD_PID" ] || return 0
  kill -TERM -- "-$CMD_PID" 2>/dev/null || return 0
  wait_for 5 group_gone "$CMD_PID" || kill -KILL -- "-$CMD_PID" 2>/dev/null || true
}

on_signal() {
  trap '' INT TERM HUP
  say "caught SIG$1; tearing down"
  kill_command
  cmd_stop
  exit $((128 + $(kill -l "$1")))
}

cmd_run() {
  [ $# -gt 0 ] || { say "run needs a command"; exit 2; }
  cmd_start || { cmd_stop; exit 1; }
  # shellcheck source=/dev/null
  source "$HARNESS_DIR/env"
  # timeout puts the command into a process group of its own, so a hang is ended with all of
  # its children; waiting in the background keeps this shell free to run the traps.
  set +e
  local began=$SECONDS
  timeout --kill-after=10 "$TIMEOUT" "$@" &
  CMD_PID=$!
  wait "$CMD_PID"
  local rc=$?
  set -e
  [ $((SECONDS - began)) -lt "$TIMEOUT" ] || say "command timed out after $TIMEOUT s (status $rc)"
  # Children the command left behind would outlive the display they talk to.
  kill_command
  cmd_stop
  exit "$rc"
}

# Interrupted while starting or running: nothing may outlive the script.
trap 'on_signal INT' INT
trap 'on_signal TERM' TERM
trap 'on_signal HUP' HUP

case "${1:-}" in
  start)
    cmd_start || { cmd_stop; exit 1; }
    cat "$HARNESS_DIR/env"
    ;;
  stop) cmd_stop ;;
  run) shift; cmd_run "$@" ;;
  *) echo "usage: $0 start|stop|run CMD..." >&2; exit 2 ;;
esac
