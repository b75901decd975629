#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under Xvfb.
source "$(dirname "$0")/common.sh"

install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
ensure_locales "de_DE.UTF-8 UTF-8" "en_US.UTF-8 UTF-8" "fr_FR ISO-8859-1"
build test -DCMAKE_BUILD_TYPE=Release -DVARNOLT_TESTS=ON
cd "$BUILD_DIR"
step "testing under Xvfb"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure
