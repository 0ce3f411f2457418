#!/usr/bin/env bash
# Starts or stops the slow reference site of the catalogue's end-to-end test.
# Usage: slow_site_fixture.sh start SITE_DIR PORT STATE_DIR SOFT_ID | stop STATE_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
case "$1" in
  start)
    site=$2 port=$3 state=$4 soft=$5
    mkdir -p "$state"
    [ -f "$state/site.pid" ] && kill "$(cat "$state/site.pid")" 2>/dev/null || true
    rm -f "$state/target.txt"
    nohup python3 "$here/slow_site.py" --root "$site" --port "$port" --rate 100000 --copy "$state/root" \
      --pad "$soft" 1500000 --target "$soft" "$state/target.txt" >"$state/site.log" 2>&1 </dev/null &
    echo $! >"$state/site.pid"
    for _ in $(seq 1 300); do
      if python3 -c "import socket,sys; socket.create_connection(('127.0.0.1', int(sys.argv[1])), 0.5).close()" "$port" 2>/dev/null
      then exit 0; fi
      kill -0 "$(cat "$state/site.pid")" 2>/dev/null || { cat "$state/site.log"; exit 1; }
      sleep 0.1
    done
    echo "the slow site did not come up on port $port"; exit 1 ;;
  stop)
    state=$2
    [ -f "$state/site.pid" ] && kill "$(cat "$state/site.pid")" 2>/dev/null || true
    rm -f "$state/site.pid" ;;
esac
