#!/usr/bin/env bash
# Starts or stops the engine's test HTTP server around the tests that need it (CTest fixture).
# Usage: server-fixture.sh start PORT ROOT STATEDIR | server-fixture.sh stop STATEDIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
port_open() {
  python3 - "$1" <<'PY' 2>/dev/null
import socket, sys
socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=0.2).close()
PY
}

case "$1" in
  start)
    port="$2" root="$3" state="$4"
    mkdir -p "$state" "$root"
    if [ -f "$state/server.pid" ] && kill -0 "$(cat "$state/server.pid")" 2>/dev/null; then
      kill "$(cat "$state/server.pid")" || true
      sleep 0.5
    fi
    # A server of an earlier run that was not stopped would answer in place of ours.
    for _ in $(seq 1 50); do
      port_open "$port" || break
      sleep 0.1
    done
    if port_open "$port"; then
      echo "port $port is already taken" >&2
      exit 1
    fi
    setsid python3 "$here/xldl_test_server.py" --port "$port" --root "$root" --lifetime 3600 \
      </dev/null >"$state/server.log" 2>&1 &
    echo $! >"$state/server.pid"
    pid=$(cat "$state/server.pid")
    for _ in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || break
      if port_open "$port"; then exit 0; fi
      sleep 0.1
    done
    echo "test server did not start on port $port" >&2
    cat "$state/server.log" >&2 || true
    exit 1
    ;;
  stop)
    state="$2"
    if [ -f "$state/server.pid" ]; then
      kill "$(cat "$state/server.pid")" 2>/dev/null || true
      rm -f "$state/server.pid"
    fi
    ;;
esac
