#!/usr/bin/env bash
# Builds and runs the light-program benchmark under Wine on a virtual display, with the reference
# site on 127.0.0.1 (port VANDREL_BENCH_PORT, default 18823). Prints the four figures side by
# side. VANDREL_BENCH_IDLE_SECONDS (default 30) is the idle window per page.
# The virtual display runs no window manager, and Wine's X11 driver waits up to 2 s for one each
# time a managed window is hidden: once for the main window and once for the tray icon's window,
# about 4 s of the close figure. VANDREL_BENCH_UNMANAGED=1 makes Wine's windows unmanaged for
# the run (the value is deleted again at the end), which leaves the program's own close time.
set -euo pipefail
cd "$(dirname "$0")/../../.."
bash tools/build.sh
. tools/env.sh
. tools/display.sh
bash tools/wine-prefix.sh
start_display
port=${VANDREL_BENCH_PORT:-18823}
pidfile="$VANDREL_BUILD/bench-light-site.pid"
cleanup() {
  if [ "${VANDREL_BENCH_UNMANAGED:-0}" = 1 ]; then
    wine reg delete 'HKCU\Software\Wine\X11 Driver' /v Managed /f >/dev/null 2>&1 || true
  fi
  wine reg delete 'HKCU\Software\ZoVandrel' /v SiteUrl /f >/dev/null 2>&1 || true
  wine reg delete 'HKCU\Software\ZoVandrel' /v HomeUrl /f >/dev/null 2>&1 || true
  bash "$VANDREL_ROOT/tests/e2e/startup/site_fixture.sh" stop "$pidfile" || true
  wineserver -k >/dev/null 2>&1 || true
  stop_display
}
trap cleanup EXIT
if [ "${VANDREL_BENCH_UNMANAGED:-0}" = 1 ]; then
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  # The desktop process reads the value when it starts: it starts again with the next program.
  wineserver -k >/dev/null 2>&1 || true
  echo "Wine's windows are unmanaged for this run: no wait for a window manager"
fi
bash tests/e2e/startup/site_fixture.sh start "$VANDREL_BUILD/site" "$port" "$pidfile"
wine reg add 'HKCU\Software\ZoVandrel' /v SiteUrl /d "http://127.0.0.1:$port" /f >/dev/null 2>&1
wine reg add 'HKCU\Software\ZoVandrel' /v HomeUrl /d "http://127.0.0.1:$port/home/index.html" /f >/dev/null 2>&1
cd "$VANDREL_BUILD/tests-bin"
# CPU time of the program's host process (user + system clock ticks of all its threads) and its
# resident pages, sampled twice a second; only the processes of this build's Wine prefix count.
# The working set that Windows' call reports under Wine is the kernel's running RSS count, which
# on a machine of many cores can be off by a few MB; the resident pages of smaps_rollup are
# counted exactly, and printed beside it (also for the empty window).
samples="$VANDREL_BUILD/bench-light-cpu.txt"
: >"$samples"
(
  while :; do
    for pid in $(pgrep -f 'bench-light.(Vandrel|bench_empty_window)\.exe' || true); do
      tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" || continue
      ticks=$(awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$pid/stat" 2>/dev/null) || continue
      rss=$(awk '/^Rss:/ { print $2 }' "/proc/$pid/smaps_rollup" 2>/dev/null) || continue
      case "$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)" in
        *bench_empty_window*) what=empty ;;
        *) what=vandrel ;;
      esac
      echo "$(date +%s%3N) $pid $ticks ${rss:-0} $what" >>"$samples"
    done
    sleep 0.5
  done
) &
sampler=$!
out="$VANDREL_BUILD/bench-light-out.txt"
wine bench_light.exe "${VANDREL_BENCH_IDLE_SECONDS:-30}" | tee "$out" | grep -v '^idle-window \|^ws-moment '
kill "$sampler" 2>/dev/null || true
python3 - "$out" "$samples" "$(getconf CLK_TCK)" <<'PY'
import sys
out, samples, hz = sys.argv[1], sys.argv[2], float(sys.argv[3])
rows = [l.split() for l in open(samples) if len(l.split()) == 5]
moments = {}
for line in open(out, encoding="utf-8"):
    if line.startswith("ws-moment "):
        _, name, at = line.split()
        moments[name] = int(at)
def resident(what, at):
    # The last sample of that process before the moment, within the second it sat still for
    # (right after the moment the benchmark clicks on).
    before = [(int(t), int(r)) for t, p, c, r, w in rows if w == what and at - 1000 <= int(t) <= at]
    return max(before)[1] / 1024.0 if before else -1
for name, label, what in (("filled", "resident pages, lists filled, MB", "vandrel"),
                          ("idle", "resident pages, idle home page, MB", "vandrel")):
    if name in moments:
        mb = resident(what, moments[name])
        empty = resident("empty", moments["empty"]) if "empty" in moments else -1
        print("%-34s %12.1f %12.1f %10s  (exact, from smaps_rollup)" % (label, mb, empty, "yes" if 0 < mb <= 40.0 else "no"))
rows = [(t, p, c) for t, p, c, r, w in rows if w == "vandrel"]
for line in open(out, encoding="utf-8"):
    if not line.startswith("idle-window "):
        continue
    _, page, start, end = line.split()
    start, end = int(start), int(end)
    inside = [(int(t), int(c)) for t, p, c in rows if start <= int(t) <= end]
    label = "idle CPU, % of a core, " + page
    if len(inside) < 2:
        print("%-34s %12s" % (label, "no samples"))
        continue
    (t0, c0), (t1, c1) = inside[0], inside[-1]
    pct = (c1 - c0) / hz / ((t1 - t0) / 1000.0) * 100.0
    print("%-34s %12.2f %12s %10s  (%d ticks in %.1f s)" % (label, pct, "<= 1.00", "yes" if pct <= 1.0 else "no", c1 - c0, (t1 - t0) / 1000.0))
PY
