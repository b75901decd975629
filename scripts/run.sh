#!/usr/bin/env bash
# Installs what is missing, builds a Release build and starts the window.
source "$(dirname "$0")/common.sh"

if [ -z "${DISPLAY:-}" ]; then
    echo "varnolt: no X display (DISPLAY is not set); start it from a desktop session" >&2
    exit 1
fi

install_packages "${BUILD_PACKAGES[@]}"
build release -DCMAKE_BUILD_TYPE=Release -DVARNOLT_TESTS=OFF
step "starting $BUILD_DIR/varnolt"
exec "$BUILD_DIR/varnolt"
