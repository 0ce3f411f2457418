#!/usr/bin/env bash
# Builds and runs the companion library's benchmark under Wine; prints its figures.
set -euo pipefail
cd "$(dirname "$0")/../../.."
export VANDREL_PIECES="${VANDREL_PIECES:-runtime/orvlog;runtime/companion;tests/bench/companion}"
bash tools/build.sh
. tools/env.sh
bash tools/wine-prefix.sh
cd "$VANDREL_BUILD/tests-bin/companion-bench"
wine companion_bench.exe
