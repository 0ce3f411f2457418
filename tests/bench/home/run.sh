#!/usr/bin/env bash
# Builds and runs the benchmark of the home page's script functions under Wine; prints figures.
set -euo pipefail
cd "$(dirname "$0")/../../.."
bash tools/build.sh
. tools/env.sh
bash tools/wine-prefix.sh
cd "$VANDREL_BUILD/tests-bin/home-bench"
wine home_bridge_bench.exe
