#!/usr/bin/env bash
# Memory breakdown of the program under Wine, stage by stage: main window painted, lists filled,
# each main page shown, idle on the home page. bench_mem.exe lists the process's regions, modules
# and threads at each stage; this script reads which pages of the Wine host process are resident
# (/proc/PID/pagemap) and sorts them by what they belong to: a module, the process heap, a
# thread's stack, another private allocation, a mapped file, or Wine's own host side (its .so
# libraries and the C library's heap). Prints one table per stage and one across the stages.
# The reference site runs on 127.0.0.1 port VANDREL_BENCH_PORT (default 18935).
# VANDREL_BENCH_IDLE_SECONDS (default 30) is the idle time on the home page before the last stage.
# VANDREL_BENCH_WARM=1 runs the program once before the measured run (cache, snapshot and icons
# on disk, as for every start but the first).
set -euo pipefail
cd "$(dirname "$0")/../../.."
bash tools/build.sh
. tools/env.sh
. tools/display.sh
bash tools/wine-prefix.sh
start_display
port=${VANDREL_BENCH_PORT:-18935}
pidfile="$VANDREL_BUILD/bench-mem-site.pid"
outdir="$VANDREL_BUILD/bench-mem"
rm -rf "$outdir" && mkdir -p "$outdir"
cleanup() {
  wine reg delete 'HKCU\Software\ZoVandrel' /v SiteUrl /f >/dev/null 2>&1 || true
  wine reg delete 'HKCU\Software\ZoVandrel' /v HomeUrl /f >/dev/null 2>&1 || true
  bash "$VANDREL_ROOT/tests/e2e/startup/site_fixture.sh" stop "$pidfile" || true
  wineserver -k >/dev/null 2>&1 || true
  stop_display
}
trap cleanup EXIT
bash tests/e2e/startup/site_fixture.sh start "$VANDREL_BUILD/site" "$port" "$pidfile"
wine reg add 'HKCU\Software\ZoVandrel' /v SiteUrl /d "http://127.0.0.1:$port" /f >/dev/null 2>&1
wine reg add 'HKCU\Software\ZoVandrel' /v HomeUrl /d "http://127.0.0.1:$port/home/index.html" /f >/dev/null 2>&1
cd "$VANDREL_BUILD/tests-bin"
wine bench_mem.exe "$(winepath -w "$outdir")" "${VANDREL_BENCH_IDLE_SECONDS:-30}" &
bench=$!
hostpid() {
  for pid in $(pgrep -f 'bench-mem.Vandrel\.exe' || true); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" || continue
    echo "$pid"
    return
  done
}
n=0
while kill -0 "$bench" 2>/dev/null; do
  if [ -f "$outdir/stage-$n.txt" ]; then
    python3 "$VANDREL_ROOT/tests/bench/light/mem_pages.py" stage "$outdir/stage-$n.txt" "$(hostpid)" \
      >"$outdir/stage-$n.pages" || echo "stage $n: pages not read" >&2
    touch "$outdir/stage-$n.done"
    n=$((n + 1))
  fi
  sleep 0.2
done
wait "$bench" || true
python3 "$VANDREL_ROOT/tests/bench/light/mem_pages.py" report "$outdir"/stage-*.pages
