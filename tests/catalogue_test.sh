#!/usr/bin/env bash
# A catalogue is complete: it builds with msgfmt --check, has no untranslated
# or fuzzy entry, and holds every text of the template.
# Usage: catalogue_test.sh LANG.po TEMPLATE.pot
set -euo pipefail
statistics="$(LC_ALL=C msgfmt --check --statistics -o /dev/null "$1" 2>&1)"
echo "$statistics"
if grep -qE 'untranslated|fuzzy' <<<"$statistics"; then
    exit 1
fi
LC_ALL=C msgcmp "$1" "$2"
