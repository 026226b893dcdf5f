#!/usr/bin/env bash
# Builds the application, makes it the current user's handler of the slide links and starts it with
# the given arguments. ./run.sh --unregister takes the handler away again.
# ./run.sh --demo runs it on a headless desktop instead and keeps what it produced in ./demo-<time>/.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)

[ "${1:-}" = --unregister ] && exec "$root/scripts/register-source.sh" --unregister

demo=0
[ "${1:-}" = --demo ] && demo=1
if [ "$demo" = 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); try ./run.sh --demo for a headless run" >&2
  exit 1
fi

"$root/scripts/install-deps.sh" run
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVI_WERROR=ON -DTAVI_TESTS=OFF
cmake --build "$root/build" --target daveviduz

if [ "$demo" = 0 ]; then
  "$root/scripts/register-source.sh" "$root/build"
  exec "$root/build/bin/daveviduz" "$@"
fi

out="$root/demo-$(date +%Y%m%d-%H%M%S)"
mkdir -p "$out"
status=0
"$root/scripts/harness.sh" run "$root/scripts/demo.sh" "$out" "$root/build" 2>&1 | tee "$out/demo.log" || status=$?
echo "Demo output: $out"
exit "$status"
