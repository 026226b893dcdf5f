#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs every test, the
# platform tests on the headless desktop of scripts/harness.sh. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh test
# Prefix /usr: the layout of the Debian package, which the tests make from this build and install.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVI_WERROR=ON -DTAVI_TESTS=ON -DCMAKE_INSTALL_PREFIX=/usr
cmake --build build
scripts/harness.sh run ctest --test-dir build --output-on-failure --timeout 600 -j2
# The floating capsule once more under the other compositing window managers it must work with.
HARNESS_WM=xfwm4 scripts/harness.sh run build/bin/platform_tests --gtest_filter='OverlayPanelTest.*:TwoDisplaysTest.*:CapsulePictureTest.*'
HARNESS_WM=kwin scripts/harness.sh run build/bin/platform_tests --gtest_filter='OverlayPanelTest.*:TwoDisplaysTest.*:CapsulePictureTest.*'
# And under a window manager that composites nothing, where transparent pixels are black.
HARNESS_WM=xfwm4-plain scripts/harness.sh run build/bin/platform_tests --gtest_filter='OverlayPanelTest.*:TwoDisplaysTest.*:CapsulePictureTest.*'
# Under fluxbox, whose XEmbed tray takes the status item's stand-in icon.
HARNESS_WM=fluxbox scripts/harness.sh run ctest --test-dir build --output-on-failure -R '^app_test_gtk_criticals$'
if [ -e scripts/fuzz.sh ]; then
  scripts/fuzz.sh
fi
