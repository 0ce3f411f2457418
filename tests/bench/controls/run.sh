#!/usr/bin/env bash
# Builds and runs the grid benchmark with the program's additions under Wine on a virtual display; prints the figures.
# Extra arguments go to the program: rows (1000), scroll steps (200).
set -euo pipefail
cd "$(dirname "$0")/../../.."
bash tools/build.sh >/dev/null
. tools/env.sh
. tools/display.sh
bash tools/wine-prefix.sh
start_display
trap 'stop_display' EXIT
cd "$VANDREL_BUILD/tests-bin"
wine controls_bench.exe "$@"
