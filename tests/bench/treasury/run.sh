#!/usr/bin/env bash
# Builds and runs the catalogue page's benchmark under Wine on a virtual display, with the
# reference feed and with a generated feed of 100,000 packages; prints its figures.
set -euo pipefail
cd "$(dirname "$0")/../../.."
bash tools/build.sh
. tools/env.sh
. tools/display.sh
bash tools/wine-prefix.sh
start_display
trap stop_display EXIT
dir="$VANDREL_BUILD/tests-bin/bench-treasury"
# The images the rows draw, and the icons the library stored, as the application folder has them.
rm -rf "$dir/skins" "$dir/icons" "$dir/cache"
cp -r "$VANDREL_BUILD/app/skins" "$VANDREL_BUILD/app/icons" "$dir/"
cd "$dir"
echo "== reference feed"
cp "$VANDREL_BUILD/site/catalogue.json" catalogue.json
rm -rf cache
wine treasury_bench.exe "${ROUNDS:-40}"
echo "== generated feed"
python3 "$OLDPWD/tests/bench/treasury/make_feed.py" --reference "$VANDREL_BUILD/site/catalogue.json" \
  --out catalogue.json --packages "${PACKAGES:-100000}"
rm -rf cache
wine treasury_bench.exe "${ROUNDS:-40}"
