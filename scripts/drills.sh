#!/usr/bin/env bash
# Drills of what goes wrong in a classroom against the built application, on the headless desktop
# (the session-bus drill ends the harness's bus, so it runs last, in a harness of its own).
# Prints a table of what was done and what was lost; exits non-zero when anything was lost.
# Usage: scripts/drills.sh [DRILL...]   (practice kills player audio settings logfull logro bus; default: all)
# Root is needed for the log-folder drills (they mount a small tmpfs).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export TAVI_BUILD_DIR=${TAVI_BUILD_DIR:-$root/build} TAVI_SOURCE_DIR=$root
cd "$root/tests/integration"
status=0
echo "| drill | what happened | times | lost |"
echo "|---|---|---|---|"
drills=("$@")
[ ${#drills[@]} -gt 0 ] || drills=(practice kills player audio settings logfull logro bus)
for drill in "${drills[@]}"; do
  "$root/scripts/harness.sh" run python3 drills.py "$drill" || status=1
done
exit "$status"
