#!/usr/bin/env bash
# Renders each manual page as man does and fails on any warning.
# Usage: man_test.sh PAGE...
set -euo pipefail
for page in "$@"; do
    warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
    if [ -n "$warnings" ]; then
        echo "$page:"
        echo "$warnings"
        exit 1
    fi
    LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" | grep -q . || { echo "$page renders empty"; exit 1; }
done
echo "rendered: $*"
