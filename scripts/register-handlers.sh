#!/bin/sh
# Registers desktop entries as the default handlers of their link schemes.
# Usage: register-handlers.sh APPLICATIONS_DIR ENTRY SCHEME [ENTRY SCHEME ...]
set -u
dir=$1; shift
command -v update-desktop-database >/dev/null && update-desktop-database "$dir" 2>/dev/null
while [ $# -ge 2 ]; do
  if command -v xdg-mime >/dev/null; then
    xdg-mime default "$1" "x-scheme-handler/$2" || echo "could not register $1 for $2:" >&2
  fi
  shift 2
done
exit 0
