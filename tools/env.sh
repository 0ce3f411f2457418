# Sourced by the run and test commands: where things are and how Wine is set up.
VANDREL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export VANDREL_ROOT
export VANDREL_BUILD=${VANDREL_BUILD:-$VANDREL_ROOT/build}
DEPS_ROOT=${VANDREL_DEPS:-/opt/vandrel-deps}
if [ -f "$DEPS_ROOT/current" ]; then
  VANDREL_DEPS_PREFIX=$(cat "$DEPS_ROOT/current")
  export VANDREL_DEPS_PREFIX
fi
export WINEPREFIX=${VANDREL_WINEPREFIX:-$VANDREL_BUILD/wineprefix}
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
# The program's users run a Chinese Windows: ANSI code page 936, UI language zh-cn.
export LANG=zh_CN.UTF-8
export LC_ALL=zh_CN.UTF-8
# Test programs live apart from the application folder; Wine finds the DLLs through WINEPATH.
export WINEPATH="Z:$(echo "$VANDREL_BUILD/app" | sed 's#/#\\#g')"
