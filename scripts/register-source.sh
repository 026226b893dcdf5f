#!/usr/bin/env bash
# Makes a build tree's program the current user's handler of the slide links: one desktop entry per
# edition in the user's applications folder, and the user's default for each scheme. Nothing outside
# the user's own folders changes. --unregister takes away exactly what a registration added.
# Usage: scripts/register-source.sh BUILD_DIR | --unregister
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
apps=${XDG_DATA_HOME:-$HOME/.local/share}/applications
mimeapps=${XDG_CONFIG_HOME:-$HOME/.config}/mimeapps.list
# Our entries carry this key (the source tree they start); an entry without it is never touched.
marker=X-DaveViduz-Source
# The user's own default for the scheme before ours, put back on unregistering.
replaced=X-DaveViduz-Replaced

# A desktop entry's string value: backslashes doubled.
string_value() { printf '%s' "${1//\\/\\\\}"; }

# One Exec argument, quoted as the desktop entry rules ask.
exec_argument() {
  local arg=$1
  arg=${arg//\\/\\\\}; arg=${arg//\"/\\\"}; arg=${arg//\`/\\\`}; arg=${arg//\$/\\\$}
  string_value "\"${arg//%/%%}\""
}

ours() { [ -f "$1" ] && grep -q "^$marker=" "$1"; }

# The value of KEY in the [SECTION] group of FILE, or nothing.
key_value() {
  [ -f "$3" ] || return 0
  SECTION=$1 KEY=$2 awk '
    /^\[/ { inside = ($0 == "[" ENVIRON["SECTION"] "]"); next }
    inside && index($0, ENVIRON["KEY"] "=") == 1 { print substr($0, length(ENVIRON["KEY"]) + 2); exit }
  ' "$3"
}

refresh_database() {
  if command -v update-desktop-database >/dev/null; then
    update-desktop-database "$apps" || echo "register-source: update-desktop-database failed on $apps" >&2
  fi
}

# Writes ENTRY from the build's configured TEMPLATE for EDITION and SCHEME and makes it the default.
register_edition() {
  local template=$1 edition=$2 scheme=$3 program=$4
  local name=$scheme-source.desktop entry=$apps/$scheme-source.desktop mime=x-scheme-handler/$scheme
  if [ -e "$entry" ] && ! ours "$entry"; then
    echo "register-source: $entry is not ours; left as it is, $scheme:// links not registered" >&2
    return 0
  fi
  local before
  before=$(key_value "Default Applications" "$mime" "$mimeapps")
  if ours "$entry"; then
    before=$(key_value "Desktop Entry" "$replaced" "$entry")
  elif [ "$before" = "$name;" ] || [ "$before" = "$name" ]; then
    before=""
  fi
  # The build tree has no information file: the variable names the edition.
  local exec line
  exec="env TAVI_TEST_EDITION=$edition $(exec_argument "$program") %u"
  {
    while IFS= read -r line; do
      case $line in
        Exec=*) printf 'Exec=%s\n' "$exec" ;;
        Icon=*) printf 'Icon=%s\n' "$(string_value "$root/packaging/icons/timer.svg")" ;;
        *) printf '%s\n' "$line" ;;
      esac
    done <"$template"
    # A link handler only: the applications menu keeps whatever is installed.
    printf 'NoDisplay=true\n%s=%s\n' "$marker" "$(string_value "$root")"
    [ -z "$before" ] || printf '%s=%s\n' "$replaced" "$before"
  } >"$entry.tmp"
  mv "$entry.tmp" "$entry"
  xdg-mime default "$name" "$mime" || echo "register-source: could not make $name the default for $scheme://" >&2
}

register() {
  local build
  build=$(cd "$1" && pwd)
  [ -x "$build/bin/daveviduz" ] || { echo "register-source: no program at $build/bin/daveviduz" >&2; exit 1; }
  mkdir -p "$apps"
  local info folder
  for info in "$build"/packaging/*/info.json; do
    folder=$(dirname "$info")
    [ -f "$folder/desktop.in" ] || continue
    register_edition "$folder/desktop.in" \
      "$(sed -n 's/.*"TaviEdition": *"\([^"]*\)".*/\1/p' "$info")" \
      "$(sed -n 's/.*"TaviURLScheme": *"\([^"]*\)".*/\1/p' "$info")" "$build/bin/daveviduz"
  done
  refresh_database
}

# Drops our line for MIME from the user's defaults, putting back BEFORE where there was one.
restore_default() {
  local mime=$1 name=$2 before=$3
  [ -f "$mimeapps" ] || return 0
  # The group xdg-mime may have begun for us goes when nothing is left in it.
  MIME=$mime NAME=$name BEFORE=$before awk '
    /^\[/ { inside = ($0 == "[Default Applications]"); if (inside) { held = $0; next } }
    inside && ($0 == ENVIRON["MIME"] "=" ENVIRON["NAME"] ";" || $0 == ENVIRON["MIME"] "=" ENVIRON["NAME"]) {
      if (ENVIRON["BEFORE"] == "") next
      $0 = ENVIRON["MIME"] "=" ENVIRON["BEFORE"]
    }
    inside && held != "" && $0 != "" { print held; held = "" }
    { print }
  ' "$mimeapps" >"$mimeapps.tmp"
  if grep -q '[^[:space:]]' "$mimeapps.tmp"; then
    mv "$mimeapps.tmp" "$mimeapps"
  else
    rm -f "$mimeapps.tmp" "$mimeapps"
  fi
}

unregister() {
  local entry name scheme
  for entry in "$apps"/*-source.desktop; do
    ours "$entry" || continue
    name=$(basename "$entry")
    scheme=${name%-source.desktop}
    restore_default "x-scheme-handler/$scheme" "$name" "$(key_value "Desktop Entry" "$replaced" "$entry")"
    rm -f "$entry"
    echo "register-source: removed $entry"
  done
  [ -d "$apps" ] || return 0
  # With no entry left the database is ours alone.
  if [ -n "$(find "$apps" -name '*.desktop' -print -quit)" ]; then
    refresh_database
  else
    rm -f "$apps/mimeinfo.cache"
  fi
}

case "${1:-}" in
  --unregister) unregister ;;
  "" | -*) echo "usage: $0 BUILD_DIR | --unregister" >&2; exit 2 ;;
  *) register "$1" ;;
esac
