# Shared by the scripts: where things are cached, and small helpers.
ORDAVIN_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ORDAVIN_CACHE=${ORDAVIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ordavin}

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

die() {
    echo "error: $*" >&2
    exit 1
}
