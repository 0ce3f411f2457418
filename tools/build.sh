#!/usr/bin/env bash
# Installs what is missing, then configures and builds everything into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/bootstrap.sh
. tools/env.sh
cmake -S . -B "$VANDREL_BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$VANDREL_ROOT/cmake/mingw-i686.cmake" \
  -DVANDREL_DEPS_PREFIX="$VANDREL_DEPS_PREFIX" -DVANDREL_PIECES="${VANDREL_PIECES:-}" >/dev/null
cmake --build "$VANDREL_BUILD" -j "$(nproc)"
