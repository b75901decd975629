#!/usr/bin/env bash
# Runs varnolt-calc over a fixed grid of calls (every command, every family,
# every format, the UART partners, wrong calls and help) and writes what
# each call printed, on stdout and stderr, and its status into a folder:
# run it before and after a change that is to leave every output as it
# is, and compare the folders with diff -r.
# Usage: grid.sh OUTDIR [VARNOLT-CALC]
set -euo pipefail
out="$1"
tool="${2:-$(cd "$(dirname "$0")/.." && pwd)/build/test/varnolt-calc}"
mkdir -p "$out"
calls=()
add() {
    calls+=("$*")
}

families=(canbt sja1000 mcp2515 bxcan c_can flexcan)
formats=(text csv json c h)
for format in "${formats[@]}"; do
    add can 16000000 500 --format "$format"
    add can 16000000 500 --bus-length 40 --clock-accuracy 0.3 --format "$format"
    add can 8000000 1000 --sjw 2 --oversampling --format "$format"
    add can 16000000 250 --sample-point 80-85 --format "$format"
    for family in "${families[@]}"; do
        add can 16000000 500 --controller "$family" --format "$format"
        add can 36000000 125 --controller "$family" --clock-accuracy 0.5 --format "$format"
    done
    add decode 16000000 0x02 0x2E 0x18 --format "$format"
    add decode --controller sja1000 16000000 0x00 0x1C --format "$format"
    add decode --controller mcp2515 16000000 0x00 0xB5 0xC1 --format "$format"
    add decode --controller bxcan 36000000 0xC0140008 --format "$format"
    add decode --controller c_can 16000000 0x9C41 0xFFF0 --format "$format"
    add decode --controller flexcan 40000000 0x0431200D --format "$format"
    add network 500 --node a=16000000 --node b=8000000 --node gw=16000000=0x02,0x2E,0x18 --format "$format"
    add network 500 --bus-length 40 --clock-accuracy 0.5 --node a=16000000 --node m=16000000@mcp2515 \
        --node x=36000000@bxcan --node gw=16000000@sja1000=0x00,0x1C --node c=16000000@c_can \
        --node f=40000000@flexcan --format "$format"
    add network 125 --node n0=20000000@c_can --node n1=24000000@sja1000 --sample-point 80-90 --format "$format"
    for partner in 16 8 same; do
        add uart 16000000 9600 --partner "$partner" --format "$format"
    done
    add uart 16000000 115200 --partner-accuracy 0.01 --frame 8E1 --clock-accuracy 0.5 --format "$format"
done
for format in text csv json; do
    add prove 500 --node a=16000000 --node b=14745600 --format "$format"
    add prove 250 --node a=16000000@sja1000 --node b=20000000@mcp2515 --clock-accuracy 0.2 --format "$format"
done
add controllers
add controllers --format json
add --help
add --version
for command in uart can decode network prove controllers; do
    add "$command" --help
done
for family in "${families[@]}"; do
    add can 16000000 500 --controller "$family" --best
    add can 16000000 500 --controller "$family" --sjw 1 --format csv
    add can 8000000 125 --controller "$family" --sjw 0 --best
    add can 8000000 125 --controller "$family" --oversampling --format csv
    add can 8000000 125 --controller "$family" --no-oversampling --best
    add can 16000000 500 --controller "$family" --sjw 3 --sample-point 80-85 --format c
    add can 16000000 500 --controller "$family" --bus-length 200 --clock-accuracy 1.5
    add can 4000000 1000 --controller "$family" --best
    add can 16000000 1200 --controller "$family"
    add can 16000000 500 --controller "$family" --sample-point 99 --best
    add can 16000000 500 --controller "$family" --sample-point 95-99 --best
    add decode --controller "$family" 16000000 0x01 0x02 0x03
done
add can 16000000 500 --best
add can 16000000 500 --sjw 3 --best
add can 16000000 500 --sjw 3 --sample-point 80-85 --best
add can 16000000 500 --bus-length 200 --best
add can 16000000 500 --clock-accuracy 2 --best
add can 16000000 500 --sample-point 95-99 --best
add can 16000000 500000 --best
add can 8000000 125 --sjw 0 --oversampling --format h --name CAN2
add decode 16000000 0x00 0x2E 0x18
add decode 16000000 0x02 0x00 0x00
add decode 16000000 0x02 0x6E 0x7E --format c
add decode 16000000 0x80 0x2E 0x18
add can 16000000
add can 16000000 500 --formt csv
add can 16000000 500 --sjw 9
add network 500 --node a=16000000@
add decode 16000000 0xFFFFFFFF 0x2E 0x18
add uart 16000000 115200 --partner-accuracy -1

index=0
for call in "${calls[@]}"; do
    name="$(printf '%03d' "$index")"
    echo "$call" >"$out/$name.call"
    # shellcheck disable=SC2086 # each call is a list of words
    set +e
    LC_ALL=C "$tool" $call >"$out/$name.out" 2>"$out/$name.err"
    echo "$?" >"$out/$name.status"
    LC_ALL=de_DE.UTF-8 "$tool" $call >"$out/$name.de.out" 2>"$out/$name.de.err"
    set -e
    index=$((index + 1))
done
echo "grid: $index calls, each under C and de_DE.UTF-8, in $out"
