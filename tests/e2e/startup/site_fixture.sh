#!/usr/bin/env bash
# Starts or stops the reference site for the end-to-end tests on a loopback port of their own.
# Usage: site_fixture.sh start SITE_DIR PORT PIDFILE | stop PIDFILE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
case "$1" in
  start)
    site=$2 port=$3 pidfile=$4
    [ -f "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null || true
    nohup python3 "$here/../../../site/server.py" --root "$site" --port "$port" >"$pidfile.log" 2>&1 </dev/null &
    echo $! >"$pidfile"
    for _ in $(seq 1 100); do
      if python3 - "$port" <<'PY'
import socket, sys
s = socket.socket()
s.settimeout(0.5)
try:
    s.connect(("127.0.0.1", int(sys.argv[1])))
except OSError:
    sys.exit(1)
PY
      then exit 0; fi
      kill -0 "$(cat "$pidfile")" 2>/dev/null || { cat "$pidfile.log"; exit 1; }
      sleep 0.1
    done
    echo "the site did not come up on port $port"; exit 1 ;;
  stop)
    pidfile=$2
    [ -f "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null || true
    rm -f "$pidfile" ;;
esac
