#!/usr/bin/env bash
# Configures parts of the tree: a test folder without the piece it tests must fail, with the
# folder named; with the piece it must succeed.
set -u
src=$1 trees=$2 toolchain=$3 deps=$4 cmake=$5
fail=0
configure() {  # name, pieces
  rm -rf "$trees/$1"
  "$cmake" -S "$src" -B "$trees/$1" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVANDREL_DEPS_PREFIX="$deps" \
    -DVANDREL_PIECES="$2" >"$trees/$1.log" 2>&1
}
mkdir -p "$trees"
if configure without-piece "tests/runtime/toolkit"; then
  echo "FAIL: tests/runtime/toolkit without runtime/toolkit configured; its tests would be skipped quietly"
  fail=1
elif ! grep -q "tests/runtime/toolkit: no test can be built" "$trees/without-piece.log"; then
  echo "FAIL: the configure step failed without naming the folder:"; tail -20 "$trees/without-piece.log"
  fail=1
fi
if ! configure with-piece "runtime/orvlog;runtime/framework;runtime/toolkit;tests/runtime/toolkit"; then
  echo "FAIL: tests/runtime/toolkit with its pieces did not configure:"; tail -20 "$trees/with-piece.log"
  fail=1
fi
rm -rf "$trees"
[ $fail = 0 ] && echo "configure checks passed"
exit $fail
