#!/usr/bin/env bash
# Runs the examples of a manual page as a shell would and holds their
# output against what the page shows: each "$ varnolt-calc ..." line of the
# rendered page, and the lines after it up to a blank one.
# Usage: man_examples_test.sh TOOL PAGE
set -euo pipefail
tool="$1"
page="$2"
rendered="$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null | sed 's/^ *//')"
folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
ln -s "$tool" "$folder/varnolt-calc"
checked=0
command=""
expected=""
check() {
    [ -n "$command" ] || return 0
    # Examples that write to a file show no output to compare.
    case "$command" in *'>'*) command=""; return 0 ;; esac
    actual="$(cd "$folder" && LC_ALL=C PATH="$folder:$PATH" bash -c "$command" 2>&1 || true)"
    if [ "$actual" != "$expected" ]; then
        echo "$page: \$ $command"
        diff <(echo "$expected") <(echo "$actual") || true
        exit 1
    fi
    checked=$((checked + 1))
    command=""
}
while IFS= read -r line; do
    if [[ "$line" == '$ '* ]]; then
        check
        command="${line#\$ }"
        expected=""
    elif [ -n "$command" ]; then
        if [ -z "$line" ]; then
            check
        else
            expected+="${expected:+$'\n'}$line"
        fi
    fi
done <<<"$rendered"
check
[ "$checked" -gt 0 ] || { echo "$page: no example found"; exit 1; }
echo "$page: $checked examples as the program writes them"
