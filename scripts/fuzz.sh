#!/usr/bin/env bash
# Builds the fuzz targets with clang (address and undefined-behaviour sanitizers) and runs
# each on a copy of its seed corpus for a bounded time. Exits non-zero on any finding.
# Usage: scripts/fuzz.sh [build-dir]   (default: build-fuzz in the repository)
# FUZZ_SECONDS sets the time per target (default 60); FUZZ_RUNS=N runs N inputs per target instead.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$repo/build-fuzz}
seconds=${FUZZ_SECONDS:-60}

CC=clang CXX=clang++ cmake -S "$repo" -B "$build" -G Ninja \
  -DTAVI_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
for target in "$build"/bin/fuzz_*; do
  name=${target##*/fuzz_}
  corpus=$work/$name/corpus
  artifacts=$work/$name/artifacts
  mkdir -p "$corpus" "$artifacts"
  if [ -d "$repo/fuzz/corpus/$name" ]; then cp -r "$repo/fuzz/corpus/$name/." "$corpus/"; fi
  if [ -n "${FUZZ_RUNS:-}" ]; then budget=(-runs="$FUZZ_RUNS"); else budget=(-max_total_time="$seconds"); fi
  options=("${budget[@]}" -timeout=10 -print_final_stats=1 -artifact_prefix="$artifacts/")
  if [ -f "$repo/fuzz/$name.dict" ]; then options+=(-dict="$repo/fuzz/$name.dict"); fi

  echo "== fuzz_$name for ${FUZZ_RUNS:-${seconds}s} ${FUZZ_RUNS:+runs}"
  if ! "$target" "${options[@]}" "$corpus" 2>"$work/$name/log"; then
    status=1
  fi
  grep -E '^(#[0-9]+ +DONE|Done |stat::number_of_executed_units|stat::average_exec_per_sec)' \
    "$work/$name/log" || true
  if [ -n "$(ls -A "$artifacts")" ]; then
    status=1
    mkdir -p "$build/findings/$name"
    cp "$artifacts"/* "$build/findings/$name/"
    tail -n 60 "$work/$name/log"
    echo "fuzz_$name: findings kept in $build/findings/$name" >&2
  fi
done
exit "$status"
