#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test, those with windows
# on X servers of their own (Xvfb): once in a Release build, once in a
# build with sanitizers.
source "$(dirname "$0")/common.sh"

install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
ensure_locales "de_DE.UTF-8 UTF-8" "en_US.UTF-8 UTF-8" "fr_FR ISO-8859-1" "fr_FR.UTF-8 UTF-8" \
    "de_CH.UTF-8 UTF-8"
build test -DCMAKE_BUILD_TYPE=Release -DVARNOLT_TESTS=ON -DVARNOLT_WERROR=ON

# One X server for each test that may run at once: ctest gives each test
# that needs a display a server of its own, from the resource file written
# here, so that tests driving input through XTest run side by side.
JOBS="$(nproc)"
SERVERS=()
stop_displays() {
    for pid in "${SERVERS[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
}
trap stop_displays EXIT
RESOURCES="$ROOT/build/displays.json"
step "starting $JOBS X servers (Xvfb)"
entries=""
for _ in $(seq "$JOBS"); do
    number_file="$(mktemp)"
    # -noreset: a server that resets when its last client leaves refuses the
    # next test for a moment.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$number_file" >/dev/null 2>&1 &
    SERVERS+=("$!")
    # It writes its display's number once it takes connections.
    for _ in $(seq 500); do
        [ -s "$number_file" ] && break
        sleep 0.01
    done
    number="$(tr -dc 0-9 <"$number_file")"
    rm -f "$number_file"
    if [ -z "$number" ]; then
        echo "varnolt: Xvfb did not start" >&2
        exit 1
    fi
    entries+="${entries:+, }{\"id\": \"$number\", \"slots\": 1}"
done
echo "{\"version\": {\"major\": 1, \"minor\": 0}, \"local\": [{\"displays\": [$entries]}]}" >"$RESOURCES"

step "testing build/test"
started=$SECONDS
(cd "$BUILD_DIR" && ctest --output-on-failure -j "$JOBS" --resource-spec-file "$RESOURCES")
step "build/test passed in $((SECONDS - started)) s"

# The same tests built with the address and undefined-behaviour sanitizers:
# any report ends its test with a failure. Leaks are not checked, since the
# toolkit keeps allocations for the whole run by design; GLib allocates
# with malloc so that the sanitizer sees every block.
build sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNOLT_TESTS=ON -DVARNOLT_SANITIZE=ON \
    -DVARNOLT_WERROR=ON
step "testing build/sanitize"
cd "$BUILD_DIR"
started=$SECONDS
G_SLICE=always-malloc ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --output-on-failure -j "$JOBS" --resource-spec-file "$RESOURCES"
step "build/sanitize passed in $((SECONDS - started)) s"
step "every test passed; the whole run took $SECONDS s"
