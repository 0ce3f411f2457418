#!/usr/bin/env bash
# Starts (start) or stops (stop) the web view tests' server; used as CTest fixture steps.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
port=$2
pidfile=$3
case "$1" in
  start)
    if [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; then kill "$(cat "$pidfile")" || true; fi
    nohup python3 "$here/wke_server.py" --port "$port" --root "$here/pages" --home "$here/../../../site/home" --pidfile "$pidfile" >/dev/null 2>&1 &
    for _ in $(seq 1 100); do
      if python3 -c "import socket,sys; s=socket.socket(); s.settimeout(0.2); sys.exit(s.connect_ex(('127.0.0.1', $port)))"; then exit 0; fi
      sleep 0.1
    done
    echo "server did not start on port $port" >&2
    exit 1
    ;;
  stop)
    if [ -f "$pidfile" ]; then kill "$(cat "$pidfile")" 2>/dev/null || true; rm -f "$pidfile"; fi
    ;;
esac
