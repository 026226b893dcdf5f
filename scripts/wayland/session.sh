# Sourced by the Wayland checks: the session bus, the slides, the program, and their ending.
# Expects OUT (a folder for logs) and here (this folder); sets pids, PY and the program's homes.
PY=/usr/bin/python3
pids=()

stop() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap stop EXIT

. "$here/../lib/wait.sh"

start_bus() {
  dbus-daemon --session --nofork --nopidfile --address="unix:dir=$XDG_RUNTIME_DIR" --print-address=3 \
    3>"$OUT/bus" >"$OUT/dbus.log" 2>&1 &
  pids+=($!)
  wait_for 10 grep -q . "$OUT/bus"
  DBUS_SESSION_BUS_ADDRESS=$(head -1 "$OUT/bus")
  export DBUS_SESSION_BUS_ADDRESS
}

# The full-screen native Wayland window standing in for the slides (slides.py).
start_slides() {
  GDK_BACKEND=wayland $PY "$here/slides.py" >"$OUT/slides.log" 2>&1 &
  pids+=($!)
  wait_for 20 grep -q READY "$OUT/slides.log" || { echo "no slides"; cat "$OUT/slides.log"; exit 1; }
  grep READY "$OUT/slides.log"
}

# The program, started by a slide link with homes of its own, once it has logged the session.
start_program() { # APP
  local home=$OUT/home
  mkdir -p "$home/config" "$home/data" "$home/cache"
  export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
  export TAVI_TEST_WEB_HOST=127.0.0.1:9
  "$1" 'daveviduz://start?min=10' >"$OUT/app.log" 2>&1 &
  pids+=($!)
  log=$XDG_DATA_HOME/DaveViduz/debug.log
  wait_for 30 grep -q '세션' "$log" || { echo "the program wrote no session line"; cat "$OUT/app.log"; exit 1; }
  grep '세션' "$log"
}

# How many times the slides heard a key or a click, by the start of its line in slides.log.
heard() { grep -c "^$1" "$OUT/slides.log" || true; }
