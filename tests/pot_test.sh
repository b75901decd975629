#!/usr/bin/env bash
# Makes the catalogue template anew from the sources and compares it with
# the committed one, creation date aside.
# Usage: pot_test.sh COMMITTED.pot XGETTEXT-COMMAND...
set -euo pipefail
committed="$1"
shift
fresh="$(mktemp)"
trap 'rm -f "$fresh"' EXIT
"$@" --output="$fresh"
if ! diff <(grep -v '^"POT-Creation-Date:' "$committed") <(grep -v '^"POT-Creation-Date:' "$fresh"); then
    echo "po/varnolt.pot is out of date: run 'cmake --build BUILD --target pot'"
    exit 1
fi
