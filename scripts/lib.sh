# Shared by the scripts: where things are cached, and small helpers.
ORDAVIN_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ORDAVIN_CACHE=${ORDAVIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ordavin}
# The one clang-format the sources are formatted with (scripts/format, .ci/run): each version breaks some
# lines its own way, so a second one would keep reformatting what the first wrote.
ORDAVIN_CLANG_FORMAT=clang-format-16
# ccache sees paths relative to the checkout, so every clone and worktree shares one cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$ORDAVIN_ROOT}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}

# A free TCP port on loopback.
free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Waits until something accepts connections on 127.0.0.1:$1, at most $2 seconds.
wait_for_port() {
    local port=$1 seconds=${2:-30} i
    for ((i = 0; i < seconds * 10; i++)); do
        if python3 -c "import socket,sys; socket.create_connection(('127.0.0.1', $port), 0.2)" 2>/dev/null; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# The test servers of scripts/servers, each started with its state in one folder. Each prints NAME=VALUE
# lines that tell the programs where it listens; they are exported. start_servers STATE [NAME…] starts the
# named servers (all without names); stop_servers STATE ends those started.
ORDAVIN_STARTED_SERVERS=()
start_servers() {
    local state=$1 server name line
    shift
    local names=("$@")
    [ ${#names[@]} -gt 0 ] || mapfile -t names < <(ls "$ORDAVIN_ROOT/scripts/servers")
    for name in "${names[@]}"; do
        server=$ORDAVIN_ROOT/scripts/servers/$name
        ORDAVIN_STARTED_SERVERS+=("$name")
        while IFS= read -r line; do
            [ -n "$line" ] && export "${line?}"
        done < <("$server" start "$state" || echo "ORDAVIN_SERVER_FAILED=$name")
        [ -z "${ORDAVIN_SERVER_FAILED:-}" ] || die "test server $ORDAVIN_SERVER_FAILED did not start"
    done
}

stop_servers() {
    local state=$1 name
    for name in "${ORDAVIN_STARTED_SERVERS[@]}"; do
        "$ORDAVIN_ROOT/scripts/servers/$name" stop "$state" || true
    done
    ORDAVIN_STARTED_SERVERS=()
}

die() {
    echo "error: $*" >&2
    exit 1
}

# The local database of scripts/run, shared by the runs of one data folder at the same time: the first
# run starts it, the others use it, the last to end stops it. Each run holds a shared lock on
# "laeufe.lock" (fd 8) as long as it lasts; "start.lock" (fd 9) lets one run at a time start or stop the
# server. Neither descriptor reaches the server or the program. $ORDAVIN_SECANTUSDB replaces the server
# script in the scripts' tests.
#   shared_database_begin DATA PORT     shared_database_end DATA
_database() {
    "${ORDAVIN_SECANTUSDB:-$ORDAVIN_ROOT/scripts/servers/secantusdb}" "$@" 8>&- 9>&-
}

shared_database_begin() {
    local data=$1 port=$2
    exec 8>"$data/laeufe.lock" 9>"$data/start.lock"
    flock -s 8
    flock 9
    if _database running "$data" "$port"; then
        echo "scripts/run: the local database in $data runs already for another run; this run uses it too"
    else
        _database stop "$data"
        _database serve "$data" "$port" || {
            flock -u 9
            die "the local database did not start on port $port (another program there? remove $data/port)"
        }
    fi
    flock -u 9
}

# Only the last run can turn its shared lock into an exclusive one; a run that cannot leaves the server
# to the others.
shared_database_end() {
    local data=$1
    flock 9
    if flock -n -x 8; then
        _database stop "$data"
    fi
    exec 8>&- 9>&-
}
