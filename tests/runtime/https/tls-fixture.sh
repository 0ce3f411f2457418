#!/usr/bin/env bash
# Starts or stops the HTTPS test servers (CTest fixture).
# Usage: tls-fixture.sh start PORT ROOT STATEDIR | tls-fixture.sh stop STATEDIR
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
    if [ -f "$state/server.pid" ]; then kill "$(cat "$state/server.pid")" 2>/dev/null || true; fi
    for p in $port $((port + 1)) $((port + 2)) $((port + 3)); do
      for _ in $(seq 1 50); do port_open "$p" || break; sleep 0.1; done
      if port_open "$p"; then echo "port $p is already taken" >&2; exit 1; fi
    done
    setsid python3 "$here/tls_servers.py" --port "$port" --root "$root" --state "$state" </dev/null \
      >"$state/server.log" 2>&1 &
    echo $! >"$state/server.pid"
    pid=$(cat "$state/server.pid")
    for _ in $(seq 1 200); do
      kill -0 "$pid" 2>/dev/null || break
      if port_open $((port + 3)) && port_open "$port"; then exit 0; fi
      sleep 0.1
    done
    echo "TLS test servers did not start on port $port" >&2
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
