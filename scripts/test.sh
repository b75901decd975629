#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under Xvfb: once in
# a Release build, once in a build with sanitizers.
source "$(dirname "$0")/common.sh"

install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
ensure_locales "de_DE.UTF-8 UTF-8" "en_US.UTF-8 UTF-8" "fr_FR ISO-8859-1" "fr_FR.UTF-8 UTF-8" \
    "de_CH.UTF-8 UTF-8"
build test -DCMAKE_BUILD_TYPE=Release -DVARNOLT_TESTS=ON -DVARNOLT_WERROR=ON
# The tests that need the display take turns (a lock of ctest's); the
# others run beside them.
JOBS="$(nproc)"
step "testing build/test under Xvfb"
started=$SECONDS
(cd "$BUILD_DIR" && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$JOBS")
step "build/test passed in $((SECONDS - started)) s"

# The same tests built with the address and undefined-behaviour sanitizers:
# any report ends its test with a failure. Leaks are not checked, since the
# toolkit keeps allocations for the whole run by design; GLib allocates
# with malloc so that the sanitizer sees every block.
build sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNOLT_TESTS=ON -DVARNOLT_SANITIZE=ON \
    -DVARNOLT_WERROR=ON
step "testing build/sanitize under Xvfb"
cd "$BUILD_DIR"
started=$SECONDS
G_SLICE=always-malloc ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$JOBS"
step "build/sanitize passed in $((SECONDS - started)) s"
step "every test passed; the whole run took $SECONDS s"
