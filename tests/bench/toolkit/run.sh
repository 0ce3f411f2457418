#!/usr/bin/env bash
# Builds and runs the toolkit benchmark under Wine on a virtual display; prints the figures.
set -euo pipefail
cd "$(dirname "$0")/../../.."
export VANDREL_PIECES="${VANDREL_PIECES:-runtime/orvlog;runtime/framework;runtime/toolkit;tests/bench/toolkit}"
bash tools/build.sh >/dev/null
. tools/env.sh
. tools/display.sh
bash tools/wine-prefix.sh
start_display
trap 'stop_display' EXIT
cd "$VANDREL_BUILD/tests-bin"
wine toolkit_bench.exe
