# Sourced by the scripts that start daemons and windows and wait for them to be up.
# wait_for SECONDS CMD...: runs CMD every tenth of a second, quietly, until it succeeds;
# fails once SECONDS have passed without success.
wait_for() {
  local tries=$(($1 * 10)); shift
  until "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}
