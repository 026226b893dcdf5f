#!/usr/bin/env bash
# Benchmarks the application on the headless desktop (see bench/app_bench.py).
# BENCH_SECONDS sets the length of each CPU measurement (default 60). The last step measures the
# costs that have goals for this build and for the build of BENCH_BASE (a commit; default 523f905,
# main before the costs were worked on) side by side, and ends with their table.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" test
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVI_WERROR=ON -DTAVI_TESTS=ON >/dev/null
cmake --build "$root/build"
TAVI_BUILD_DIR="$root/build" "$root/scripts/harness.sh" run python3 "$root/bench/app_bench.py"
TAVI_BUILD_DIR="$root/build" "$root/scripts/harness.sh" run python3 "$root/bench/capsule_bench.py"
TAVI_BUILD_DIR="$root/build" "$root/scripts/harness.sh" run python3 "$root/bench/music_bench.py"
# The end of a practice against the whole minute (five ends of one to two minutes each).
TAVI_BUILD_DIR="$root/build" "$root/scripts/harness.sh" run python3 "$root/bench/tick_bench.py"
# The phone remote: sockets and processor time off and on, a command to the capsule, the page's size.
TAVI_BUILD_DIR="$root/build" "$root/scripts/harness.sh" run python3 "$root/bench/remote_bench.py"
# The folder player: loading 1000 files and processor time while playing (a benchmark program).
cmake -S "$root" -B "$root/build" -DTAVI_BENCH=ON >/dev/null
cmake --build "$root/build" --target tavi_music_bench tavi_control_bench
"$root/scripts/harness.sh" run "$root/build/bin/tavi_music_bench"
# The control window's page: memory in a web process of its own or in the capsule's.
(cd "$root" && "$root/scripts/harness.sh" run "$root/build/bin/tavi_control_bench")
# The goals: this build against the earlier one, in one run, ending with the table.
base=${BENCH_BASE:-523f905}
base_src="$root/build/bench-base/src"
if [ ! -d "$base_src" ] || [ "$(cat "$root/build/bench-base/commit" 2>/dev/null)" != "$base" ]; then
  rm -rf "$root/build/bench-base"
  mkdir -p "$base_src"
  git -C "$root" archive "$base" | tar -x -C "$base_src"
  echo "$base" >"$root/build/bench-base/commit"
fi
cmake -S "$base_src" -B "$root/build/bench-base/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVI_TESTS=OFF >/dev/null
cmake --build "$root/build/bench-base/build" --target daveviduz
TAVI_BUILD_DIR="$root/build" TAVI_BASE_BUILD_DIR="$root/build/bench-base/build" \
  "$root/scripts/harness.sh" run python3 "$root/bench/goals_bench.py"
