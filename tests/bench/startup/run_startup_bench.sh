#!/usr/bin/env bash
# Builds and runs the start-up benchmark under Wine on a virtual display, with the reference
# site on 127.0.0.1 (port VANDREL_BENCH_PORT, default 18821). Prints the figures; the screenshot
# lands in the build's tests-bin. VANDREL_BENCH_BASELINE=/path/to/an/earlier/build runs that
# build's Vandrel.exe in the same rounds, for before/after figures; with VANDREL_BENCH_STRIP=1
# that copy's Vandrel.exe loses its debug sections first (Wine may read them into memory), so
# VANDREL_BENCH_BASELINE=$VANDREL_BUILD compares the same program with and without them.
set -euo pipefail
cd "$(dirname "$0")/../../.."
bash tools/build.sh
. tools/env.sh
. tools/display.sh
bash tools/wine-prefix.sh
start_display
port=${VANDREL_BENCH_PORT:-18821}
pidfile="$VANDREL_BUILD/bench-site.pid"
cleanup() {
  bash "$VANDREL_ROOT/tests/e2e/startup/site_fixture.sh" stop "$pidfile" || true
  wineserver -k >/dev/null 2>&1 || true
  stop_display
}
trap cleanup EXIT
bash tests/e2e/startup/site_fixture.sh start "$VANDREL_BUILD/site" "$port" "$pidfile"
wine reg add 'HKCU\Software\ZoVandrel' /v SiteUrl /d "http://127.0.0.1:$port" /f >/dev/null 2>&1
wine reg add 'HKCU\Software\ZoVandrel' /v HomeUrl /d "http://127.0.0.1:$port/home/index.html" /f >/dev/null 2>&1
cd "$VANDREL_BUILD/tests-bin"
winpath() { echo "Z:$(echo "$1" | sed 's#/#\\#g')"; }
baseline=""
if [ -n "${VANDREL_BENCH_BASELINE:-}" ]; then
  # A fresh copy of the earlier build's application folder: no log, no stored settings.
  copy="$VANDREL_BUILD/tests-bin/e2e-apps/bench-baseline"
  rm -rf "$copy" && mkdir -p "$(dirname "$copy")"
  cp -r "$VANDREL_BENCH_BASELINE/app" "$copy"
  rm -rf "$copy/log" "$copy/Setting.xml"
  if [ "${VANDREL_BENCH_STRIP:-0}" = 1 ]; then
    i686-w64-mingw32-strip --strip-debug "$copy/Vandrel.exe"
    echo "the earlier build's Vandrel.exe runs without debug sections"
  fi
  baseline=$(winpath "$copy")
fi
wine bench_startup.exe "$(winpath "$VANDREL_BUILD/tests-bin/startup-bench.png")" ${baseline:+"$baseline"}
wine reg delete 'HKCU\Software\ZoVandrel' /v SiteUrl /f >/dev/null 2>&1 || true
wine reg delete 'HKCU\Software\ZoVandrel' /v HomeUrl /f >/dev/null 2>&1 || true
