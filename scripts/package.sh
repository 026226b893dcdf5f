#!/usr/bin/env bash
# Builds the Debian package of both editions into dist/ (daveviduz_VERSION_ARCH.deb) and prints its path.
#   scripts/package.sh               a release build of its own in build-package/ (prefix /usr)
#   scripts/package.sh BUILD [OUT]   packages an existing, built build folder into OUT
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

build=${1:-}
out=${2:-$root/dist}
if [ -z "$build" ]; then
  "$root/scripts/install-deps.sh" run
  build=$root/build-package
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVI_WERROR=ON -DTAVI_TESTS=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr >&2
  cmake --build "$build" >&2
fi
command -v dpkg-shlibdeps >/dev/null || { echo "package.sh: dpkg-shlibdeps is missing (apt install dpkg-dev)" >&2; exit 1; }
mkdir -p "$out"
# The staging folder lives in the output folder, so packaging never writes into the build tree's install.
cpack --config "$build/CPackConfig.cmake" -B "$out/staging" >&2
deb=$(ls -t "$out"/staging/*.deb | head -1)
mv -f "$deb" "$out/"
rm -rf "$out/staging"
echo "$out/$(basename "$deb")"
