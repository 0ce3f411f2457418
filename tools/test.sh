#!/usr/bin/env bash
# The test command: installs what is missing, builds, and runs every test under Wine.
# Extra arguments go to ctest (for example -R orvlog or -L gui).
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
bash tools/build.sh
. tools/env.sh
. tools/display.sh
bash tools/wine-prefix.sh

start_display
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  stop_display
}
trap cleanup EXIT
# One wineserver for the whole run, and Wine's own services started once, detached from any
# test's pipes: otherwise they inherit the first test's output and CTest waits for them forever.
wineserver -p
wine cmd /c exit </dev/null >/dev/null 2>&1 || true

cd "$VANDREL_BUILD"
set +e
ctest --output-on-failure -j "${VANDREL_TEST_JOBS:-$(nproc)}" "$@"
rc=$?
set -e
echo "test command took $(( $(date +%s) - start )) s"
exit $rc
