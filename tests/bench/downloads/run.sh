#!/usr/bin/env bash
# Builds and runs the download list page's benchmark under Wine on a virtual display; prints the figures.
set -euo pipefail
cd "$(dirname "$0")/../../.."
bash tools/build.sh >/dev/null
. tools/env.sh
. tools/display.sh
bash tools/wine-prefix.sh
start_display
trap 'stop_display' EXIT
cd "$VANDREL_BUILD/tests-bin/downloads"
wine downloads_page_bench.exe "$@"
