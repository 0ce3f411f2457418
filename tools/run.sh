#!/usr/bin/env bash
# The run command: installs what is missing, builds, starts the reference site on loopback and
# runs Vandrel.exe under Wine (on a virtual display when there is none).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh
. tools/env.sh
. tools/display.sh
bash tools/wine-prefix.sh
if [ -z "${DISPLAY:-}" ]; then
  start_display
  echo "no display: Vandrel runs on the virtual display $DISPLAY"
fi
SITE_PID=""
if [ -f site/server.py ]; then
  python3 site/server.py --root "$VANDREL_BUILD/site" --port "${VANDREL_SITE_PORT:-8790}" &
  SITE_PID=$!
fi
trap '[ -n "$SITE_PID" ] && kill "$SITE_PID" 2>/dev/null; stop_display' EXIT
cd "$VANDREL_BUILD/app"
wine Vandrel.exe "$@"
