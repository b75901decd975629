#!/usr/bin/env bash
# The core's rooms in their order: a file of one room includes headers of
# its own room and of the rooms before it, never of one after it; uart and
# can stand side by side and take nothing of each other.
# Usage: rooms_test.sh CALC-FOLDER
set -euo pipefail
calc="$1"
rank() {
    case "$1" in
    core) echo 0 ;;
    uart | can) echo 1 ;;
    network) echo 2 ;;
    proof) echo 3 ;;
    code) echo 4 ;;
    *) echo "rooms_test: a room of no rank: $1" >&2; exit 1 ;;
    esac
}
status=0
for folder in "$calc"/*/; do
    room="$(basename "$folder")"
    own="$(rank "$room")"
    while IFS=: read -r file taken; do
        other="$(rank "$taken")"
        if [ "$other" -gt "$own" ] || { [ "$other" -eq "$own" ] && [ "$taken" != "$room" ]; }; then
            echo "$file: $room takes from $taken"
            status=1
        fi
    done < <(grep -oE '#include "calc/[a-z_]+/' "$folder"*.h "$folder"*.cpp | sed -E 's|#include "calc/([a-z_]+)/|\1|')
done
for file in "$calc"/*.h "$calc"/*.cpp; do
    if [ -e "$file" ]; then
        echo "$file: outside every room"
        status=1
    fi
done
exit $status
