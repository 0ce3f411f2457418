#!/usr/bin/env bash
# Installs everything the build and the tests need, from nothing; safe to run again.
# Debian packages first, then the Windows-side libraries built from Debian's own sources
# into a versioned cache outside the checkout (VANDREL_DEPS, default /opt/vandrel-deps).
set -euo pipefail

DEPS_VERSION=2
DEPS_ROOT=${VANDREL_DEPS:-/opt/vandrel-deps}
PREFIX="$DEPS_ROOT/v$DEPS_VERSION"
HERE=$(cd "$(dirname "$0")/.." && pwd)
SUDO=""
[ "$(id -u)" = 0 ] || SUDO=sudo

log() { echo "[bootstrap] $*"; }

PACKAGES=(
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev
  mingw-w64-tools libz-mingw-w64-dev
  wine wine32 xvfb xdotool imagemagick fonts-wqy-microhei nsis python3
  googletest duktape-dev cmake ninja-build make dpkg-dev xz-utils unzip zip ca-certificates locales
)

need_apt=0
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || { need_apt=1; break; }
done
dpkg --print-foreign-architectures | grep -qx i386 || need_apt=1

have_src() { grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; }
have_src || need_apt=1

if [ "$need_apt" = 1 ]; then
  log "installing Debian packages"
  dpkg --print-foreign-architectures | grep -qx i386 || $SUDO dpkg --add-architecture i386
  if ! have_src; then
    # Mirror the configured binary suites as source suites, so that apt-get source works.
    . /etc/os-release
    cat <<SRC | $SUDO tee /etc/apt/sources.list.d/vandrel-deb-src.sources >/dev/null
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: ${VERSION_CODENAME} ${VERSION_CODENAME}-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: ${VERSION_CODENAME}-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  fi
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${PACKAGES[@]}"
fi

# Wine takes the ANSI code page from the locale: the program's users have code page 936.
if ! locale -a 2>/dev/null | grep -qi '^zh_CN.utf-\?8$'; then
  log "generating the zh_CN.UTF-8 locale"
  $SUDO localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
fi

# The posix thread model, so that std::thread and std::mutex exist.
for t in gcc g++; do
  if [ -x /usr/bin/i686-w64-mingw32-$t-posix ]; then
    $SUDO update-alternatives --set i686-w64-mingw32-$t /usr/bin/i686-w64-mingw32-$t-posix >/dev/null 2>&1 || true
  fi
done

mkdir -p "$PREFIX"
WORK="$DEPS_ROOT/src-v$DEPS_VERSION"
mkdir -p "$WORK"
TOOLCHAIN="$HERE/cmake/mingw-i686.cmake"
JOBS=$(nproc)

fetch_source() { # package -> prints source dir
  local pkg=$1
  local dir
  dir=$(find "$WORK/$pkg" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | head -n 1 || true)
  if [ -z "$dir" ]; then
    rm -rf "$WORK/$pkg"; mkdir -p "$WORK/$pkg"
    (cd "$WORK/$pkg" && apt-get source -q "$pkg" >/dev/null)
    dir=$(find "$WORK/$pkg" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  fi
  echo "$dir"
}

cmake_build() { # name srcdir args...
  local name=$1 src=$2; shift 2
  log "building $name for mingw"
  cmake -S "$src" -B "$WORK/build-$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_SHARED_LIBS=OFF "$@" >"$WORK/$name.log" 2>&1 \
    || { tail -n 40 "$WORK/$name.log"; exit 1; }
  cmake --build "$WORK/build-$name" -j "$JOBS" >>"$WORK/$name.log" 2>&1 || { tail -n 40 "$WORK/$name.log"; exit 1; }
  cmake --install "$WORK/build-$name" >>"$WORK/$name.log" 2>&1 || { tail -n 40 "$WORK/$name.log"; exit 1; }
  touch "$PREFIX/.$name-done"
}

if [ ! -f "$PREFIX/.pugixml-done" ]; then
  src=$(fetch_source pugixml)
  cmake_build pugixml "$src" -DPUGIXML_BUILD_TESTS=OFF
fi

if [ ! -f "$PREFIX/.googletest-done" ]; then
  cmake_build googletest /usr/src/googletest -Dgtest_disable_pthreads=OFF -DBUILD_GMOCK=ON
fi

if [ ! -f "$PREFIX/.poco-done" ]; then
  src=$(fetch_source poco)
  # Headers name these with capitals; the mingw headers are lower case on this file system.
  grep -rlE '<(Winsock2|Iphlpapi|WinSock2|IPHlpApi|Windows|WS2tcpip|Wincrypt)\.h>' "$src/Foundation" "$src/Net" 2>/dev/null \
    | xargs -r sed -i -E 's/<(Winsock2|WinSock2)\.h>/<winsock2.h>/; s/<(Iphlpapi|IPHlpApi)\.h>/<iphlpapi.h>/; s/<WS2tcpip\.h>/<ws2tcpip.h>/; s/<Wincrypt\.h>/<wincrypt.h>/'
  # expat's xmlparse.cpp sees windows.h's FASTCALL and xmltok.c does not: without one meaning
  # for it, the encoder is called with the wrong convention and character references are lost.
  cmake_build poco "$src" -DCMAKE_MC_COMPILER=/usr/bin/i686-w64-mingw32-windmc \
    -DCMAKE_C_FLAGS=-DFASTCALL= -DCMAKE_CXX_FLAGS=-DFASTCALL= \
    -DENABLE_FOUNDATION=ON -DENABLE_XML=ON -DENABLE_JSON=ON -DENABLE_UTIL=ON \
    -DENABLE_NET=OFF -DENABLE_NETSSL=OFF -DENABLE_NETSSL_WIN=OFF -DENABLE_CRYPTO=OFF -DENABLE_DATA=OFF \
    -DENABLE_DATA_SQLITE=OFF -DENABLE_DATA_MYSQL=OFF -DENABLE_DATA_POSTGRESQL=OFF -DENABLE_DATA_ODBC=OFF \
    -DENABLE_MONGODB=OFF -DENABLE_REDIS=OFF -DENABLE_PDF=OFF -DENABLE_ZIP=OFF -DENABLE_SEVENZIP=OFF \
    -DENABLE_APACHECONNECTOR=OFF -DENABLE_CPPPARSER=OFF -DENABLE_ENCODINGS=OFF -DENABLE_PAGECOMPILER=OFF \
    -DENABLE_PAGECOMPILER_FILE2PAGE=OFF -DENABLE_POCODOC=OFF -DENABLE_TESTS=OFF -DENABLE_ACTIVERECORD=OFF \
    -DENABLE_ACTIVERECORD_COMPILER=OFF -DENABLE_PROMETHEUS=OFF -DENABLE_JWT=OFF -DPOCO_STATIC=ON \
    -DPOCO_UNBUNDLED=OFF -DPOCO_MT=OFF
fi

echo "$PREFIX" > "$DEPS_ROOT/current"
log "dependencies ready in $PREFIX"
