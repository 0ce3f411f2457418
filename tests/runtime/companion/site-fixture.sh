#!/usr/bin/env bash
# Starts or stops the reference site for the companion library's tests: a copy of the built
# site (so tests may write into it) served on 127.0.0.1:PORT.
set -euo pipefail
action=$1 build=$2 port=$3 root=$4
src=$(cd "$(dirname "$0")/../../.." && pwd)
pidfile="$root.pid"
case "$action" in
  start)
    if [ -f "$pidfile" ]; then kill "$(cat "$pidfile")" 2>/dev/null || true; rm -f "$pidfile"; fi
    rm -rf "$root" && mkdir -p "$root"
    cp -r "$build/site/catalogue.json" "$build/site/icons" "$build/site/packages" "$root/"
    # Detached, with no pipe of CTest's, so that CTest does not wait for the server.
    setsid python3 "$src/site/server.py" --root "$root" --port "$port" </dev/null >"$root.log" 2>&1 &
    echo $! >"$pidfile"
    for _ in $(seq 1 100); do
      if python3 -c "import socket,sys; socket.create_connection(('127.0.0.1', $port), 0.5)" 2>/dev/null; then
        exit 0
      fi
      sleep 0.1
    done
    echo "the site did not come up on port $port" >&2
    cat "$root.log" >&2
    exit 1
    ;;
  stop)
    if [ -f "$pidfile" ]; then kill "$(cat "$pidfile")" 2>/dev/null || true; rm -f "$pidfile"; fi
    ;;
esac
