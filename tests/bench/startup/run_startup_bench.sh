#!/usr/bin/env bash
# Builds and runs the start-up benchmark under Wine on a virtual display, with the reference
# site on 127.0.0.1:18821. Prints the figures; the screenshot lands in the build's tests-bin.
set -euo pipefail
cd "$(dirname "$0")/../../.."
bash tools/build.sh
. tools/env.sh
. tools/display.sh
bash tools/wine-prefix.sh
start_display
pidfile="$VANDREL_BUILD/bench-site.pid"
cleanup() {
  bash "$VANDREL_ROOT/tests/e2e/startup/site_fixture.sh" stop "$pidfile" || true
  wineserver -k >/dev/null 2>&1 || true
  stop_display
}
trap cleanup EXIT
bash tests/e2e/startup/site_fixture.sh start "$VANDREL_BUILD/site" 18821 "$pidfile"
wine reg add 'HKCU\Software\ZoVandrel' /v SiteUrl /d http://127.0.0.1:18821 /f >/dev/null 2>&1
wine reg add 'HKCU\Software\ZoVandrel' /v HomeUrl /d http://127.0.0.1:18821/home/index.html /f >/dev/null 2>&1
cd "$VANDREL_BUILD/tests-bin"
wine bench_startup.exe 'Z:'"$(echo "$VANDREL_BUILD/tests-bin/startup-bench.png" | sed 's#/#\\#g')"
wine reg delete 'HKCU\Software\ZoVandrel' /v SiteUrl /f >/dev/null 2>&1 || true
wine reg delete 'HKCU\Software\ZoVandrel' /v HomeUrl /f >/dev/null 2>&1 || true
