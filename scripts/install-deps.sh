#!/usr/bin/env bash
# Installs the Debian packages a task needs; skips apt when all are present.
# Usage: scripts/install-deps.sh run|test|wayland (wayland: for scripts/wayland/ as well)
set -euo pipefail

build=(cmake ninja-build g++ pkg-config libgtk-3-dev libwebkit2gtk-4.1-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libayatana-appindicator3-dev
  libsoup-3.0-dev libegl-dev nlohmann-json3-dev libicu-dev libx11-dev libxcb1-dev libx11-xcb-dev
  libxcb-keysyms1-dev libxext-dev libxi-dev libxss-dev libxrandr-dev libzip-dev libqrencode-dev dpkg-dev file)
runtime=(gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-libav libgl1-mesa-dri librsvg2-common fonts-dejavu-core fonts-nanum fonts-noto-color-emoji sound-theme-freedesktop
  xdg-utils desktop-file-utils libzip4 libqrencode4)
# The headless desktop doubles as the demo desktop, so `run` needs it too.
desktop=(xvfb xauth mutter dbus pulseaudio pulseaudio-utils xdotool x11-utils
  x11-xserver-utils imagemagick sox libsox-fmt-all)
testonly=(libgtest-dev libgmock-dev googletest libbenchmark-dev clang libclang-rt-14-dev libxtst-dev
  xfwm4 kwin-x11 fluxbox ffmpeg lame python3 xclip libglib2.0-bin libgdk-pixbuf2.0-bin libreoffice-gtk3 python3-uno gnome-settings-daemon-common chromium python3-websocket zbar-tools)
# The Debian package checked, installed and driven from real slides.
packaging=(lintian libreoffice-impress evince)
wayland=(xwayland pipewire wireplumber gstreamer1.0-pipewire python3-dbus python3-gi gir1.2-gtk-3.0
  gir1.2-gstreamer-1.0 sway grim)

case "${1:-}" in
  run)  want=("${build[@]}" "${runtime[@]}" "${desktop[@]}") ;;
  test) want=("${build[@]}" "${runtime[@]}" "${desktop[@]}" "${testonly[@]}" "${packaging[@]}") ;;
  wayland) want=("${build[@]}" "${runtime[@]}" "${desktop[@]}" "${testonly[@]}" "${packaging[@]}" "${wayland[@]}") ;;
  *) echo "usage: $0 run|test|wayland" >&2; exit 2 ;;
esac

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
