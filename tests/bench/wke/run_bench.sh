#!/usr/bin/env bash
# Serves the reference home page on 127.0.0.1:18812 and runs the web view benchmark on it.
# Uses the built site (build/site, with its icons) when present, else site/home alone.
# Usage: VANDREL_BUILD=... bash tests/bench/wke/run_bench.sh [--runs N] [--bmp FILE]
set -euo pipefail
cd "$(dirname "$0")/../../.."
. tools/env.sh
root="$VANDREL_BUILD/site"
if [ ! -d "$root/home" ]; then
  root=$(mktemp -d)
  cp -r site/home "$root/home"
fi
python3 -m http.server 18812 --bind 127.0.0.1 --directory "$root" >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 1 50); do
  python3 -c "import socket,sys; s=socket.socket(); sys.exit(s.connect_ex(('127.0.0.1', 18812)))" && break
  sleep 0.1
done
wine "$VANDREL_BUILD/tests-bin/wke_home_bench.exe" "http://127.0.0.1:18812/home/index.html" "$@"
