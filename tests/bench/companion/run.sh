#!/usr/bin/env bash
# Builds and runs the companion library's benchmark under Wine, twice (first data from the JSON
# alone, then from the snapshot the first run wrote); prints its figures.
set -euo pipefail
cd "$(dirname "$0")/../../.."
export VANDREL_PIECES="${VANDREL_PIECES:-runtime/orvlog;runtime/companion;tests/bench/companion}"
bash tools/build.sh
. tools/env.sh
bash tools/wine-prefix.sh
cd "$VANDREL_BUILD/tests-bin/companion-bench"
echo "== first data from the JSON alone (writes the snapshot)"
wine companion_bench.exe
echo "== first data from the snapshot"
wine companion_bench.exe --snapshot
