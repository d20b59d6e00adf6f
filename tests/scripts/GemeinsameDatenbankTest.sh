#!/usr/bin/env bash
# Runs of scripts/run at the same time share the local database: the first starts it, a later run uses
# it, and only the last run to end stops it, in whichever order they end.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib.sh"

tmp=$(mktemp -d)
# On a failure the runs still in the background are told to end.
trap 'touch "$tmp"/{a,b,c,d}-ende; wait; rm -rf "$tmp"' EXIT

# A stand-in for the server script: it notes each start and stop and "runs" while its file exists.
cat >"$tmp/server" <<'SERVER'
#!/usr/bin/env bash
data=$2
case $1 in
running) [ -e "$data/laeuft" ] ;;
serve) echo serve >>"$data/protokoll" && touch "$data/laeuft" ;;
stop) if [ -e "$data/laeuft" ]; then echo stop >>"$data/protokoll" && rm "$data/laeuft"; fi ;;
esac
SERVER
chmod +x "$tmp/server"
export ORDAVIN_SECANTUSDB=$tmp/server

# One run in the background: it takes the database, says so, and ends when told.
lauf() {
    local name=$1
    (
        shared_database_begin "$tmp" 1 >/dev/null
        touch "$tmp/$name-bereit"
        while [ ! -e "$tmp/$name-ende" ]; do sleep 0.02; done
        shared_database_end "$tmp"
    ) &
    for ((i = 0; i < 250; i++)); do
        [ -e "$tmp/$name-bereit" ] && return 0
        sleep 0.02
    done
    echo "FAIL: run $name did not start" >&2
    exit 1
}

beenden() {
    touch "$tmp/$1-ende"
    wait "$2"
}

erwarte() {
    local protokoll
    protokoll=$(tr '\n' ' ' <"$tmp/protokoll" 2>/dev/null || true)
    if [ "$protokoll" != "$1" ]; then
        echo "FAIL: $2: expected starts and stops \"$1\", got \"$protokoll\"" >&2
        exit 1
    fi
}

# The second run ends first: the first keeps its database.
lauf a
a=$!
lauf b
b=$!
erwarte "serve " "two runs started"
beenden b "$b"
erwarte "serve " "the second run ended while the first runs"
beenden a "$a"
erwarte "serve stop " "the last run ended"

# The first run ends first: the second keeps the database.
rm -f "$tmp"/protokoll "$tmp"/*-bereit "$tmp"/*-ende
lauf c
c=$!
lauf d
d=$!
beenden c "$c"
erwarte "serve " "the first run ended while the second runs"
beenden d "$d"
erwarte "serve stop " "the last run ended"
echo "ok"
