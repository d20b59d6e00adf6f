#!/usr/bin/env bash
# scripts/format in a small checkout of its own: the check lists only the tracked sources that differ and
# changes nothing; formatting fixes them and leaves untracked files (a build folder's) alone.
set -euo pipefail
quelle=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

mkdir -p "$tmp/scripts" "$tmp/Lib/Teil" "$tmp/bau"
cp "$quelle/scripts/format" "$quelle/scripts/lib.sh" "$tmp/scripts/"
cp "$quelle/.clang-format" "$tmp/"
# The machine is set up already; the copy must not install anything.
printf '#!/usr/bin/env bash\n' >"$tmp/scripts/setup"
chmod +x "$tmp/scripts/setup"

printf 'int gut() {\n    return 1;\n}\n' >"$tmp/Lib/Gut.cpp"
printf 'int  schief( ){return 2;}\n' >"$tmp/Lib/Teil/Schief.h"
printf 'int  schief( ){return 3;}\n' >"$tmp/Lib/Neu.cpp"
printf 'int  erzeugt( ){return 4;}\n' >"$tmp/bau/erzeugt.cpp"
printf 'bau/\nLib/Neu.cpp\n' >"$tmp/.gitignore"
git -C "$tmp" init -q
git -C "$tmp" add .gitignore Lib/Gut.cpp Lib/Teil/Schief.h
# Lib/Neu.cpp and bau/ stay untracked; an untracked file that is not ignored is not checked either.
printf 'int  frei( ){return 5;}\n' >"$tmp/Lib/Frei.cpp"

vorher=$(cat "$tmp/Lib/Teil/Schief.h")
set +e
liste=$("$tmp/scripts/format" --check 2>/dev/null)
ergebnis=$?
set -e
[ "$ergebnis" -ne 0 ] || { echo "FAIL: the check passed over a file that differs" >&2; exit 1; }
[ "$liste" = "Lib/Teil/Schief.h" ] || { echo "FAIL: the check listed \"$liste\", expected Lib/Teil/Schief.h" >&2; exit 1; }
[ "$(cat "$tmp/Lib/Teil/Schief.h")" = "$vorher" ] || { echo "FAIL: the check changed a file" >&2; exit 1; }

"$tmp/scripts/format"
[ "$(cat "$tmp/Lib/Teil/Schief.h")" = "$(printf 'int schief() {\n    return 2;\n}')" ] ||
    { echo "FAIL: formatted to \"$(cat "$tmp/Lib/Teil/Schief.h")\"" >&2; exit 1; }
for unberuehrt in bau/erzeugt.cpp Lib/Frei.cpp Lib/Neu.cpp; do
    grep -q '^int  [a-z]*( ){return [0-9];}$' "$tmp/$unberuehrt" ||
        { echo "FAIL: untracked $unberuehrt was formatted" >&2; exit 1; }
done
"$tmp/scripts/format" --check >/dev/null || { echo "FAIL: the check fails after formatting" >&2; exit 1; }

# Named files are checked whether git tracks them or not, by paths from where the caller stands.
set +e
liste=$(cd "$tmp/Lib" && "$tmp/scripts/format" --check Frei.cpp 2>/dev/null)
ergebnis=$?
set -e
[ "$ergebnis" -ne 0 ] && [ "$liste" = "Frei.cpp" ] || { echo "FAIL: a named file was not checked" >&2; exit 1; }
(cd "$tmp/Lib" && "$tmp/scripts/format" Frei.cpp)
[ "$(cat "$tmp/Lib/Frei.cpp")" = "$(printf 'int frei() {\n    return 5;\n}')" ] ||
    { echo "FAIL: a named file was not formatted" >&2; exit 1; }
