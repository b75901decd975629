#!/usr/bin/env bash
# Installs what is missing, builds a Release build with the benchmarks and
# runs them: the searches alone, then the window under Xvfb.
source "$(dirname "$0")/common.sh"

install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
build bench -DCMAKE_BUILD_TYPE=Release -DVARNOLT_TESTS=ON -DVARNOLT_BENCH=ON
step "benchmarking the searches"
"$BUILD_DIR/bench/search_bench"
echo
step "benchmarking the window under Xvfb"
xvfb-run -a -s "-screen 0 1280x1024x24" "$BUILD_DIR/bench/window_bench"
echo
step "timing varnolt-calc: all 262,144 UART rows as csv, five runs"
TIMEFORMAT="%R s"
for run in 1 2 3 4 5; do
    time "$BUILD_DIR/varnolt-calc" uart -16000000 -9600 --format csv >/dev/null
done
echo
step "timing varnolt-calc network: 4,096 nodes, each format once"
NODES=()
for node in $(seq 4096); do
    NODES+=(--node "n$node=$((8000000 + (node % 16) * 1000000))")
done
for format in json h c text; do
    printf '%s: ' "$format"
    time "$BUILD_DIR/varnolt-calc" network 500 "${NODES[@]}" --format "$format" >/dev/null
done
