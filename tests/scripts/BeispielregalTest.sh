#!/usr/bin/env bash
# The sample shelf of scripts/run goes into an empty library once and leaves a library with a shelf as
# it is.
set -euo pipefail
werkzeug=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$werkzeug" "$tmp/Bibliothek" >/dev/null
index=$tmp/Bibliothek/regale/installed.json
[ -s "$index" ] || { echo "kein Index nach dem Einspielen" >&2; exit 1; }
[ -s "$tmp/Bibliothek/regale/beispiel/beispiel-1.regal" ] || { echo "keine Regaldatei" >&2; exit 1; }
grep -q '"Code": "beispiel"' "$index" || { echo "der Index nennt das Regal nicht" >&2; exit 1; }

vorher=$(stat -c %Y.%s "$index")
sleep 1
"$werkzeug" "$tmp/Bibliothek" >/dev/null
[ "$(stat -c %Y.%s "$index")" = "$vorher" ] || { echo "ein zweiter Lauf hat neu eingespielt" >&2; exit 1; }

if "$werkzeug" 2>/dev/null; then
    echo "ohne Ordner kein Fehler" >&2
    exit 1
fi
