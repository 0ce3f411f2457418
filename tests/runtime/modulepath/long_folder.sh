#!/usr/bin/env bash
# Runs the probe from a folder whose path is longer than MAX_PATH (Wine starts programs there
# from the host's side, though not through CreateProcess) and checks what it read:
#   long_folder.sh PROBE.exe WORK_DIR
set -euo pipefail
probe=$1
work=$2
rm -rf "$work"
# Eight folders of 40 characters and one with a Chinese name: well past 260 characters.
tail_path=""
for i in 1 2 3 4 5 6 7 8; do tail_path="$tail_path/folder${i}_$(printf 'x%.0s' $(seq 1 32))"; done
tail_path="$tail_path/软件管家"
deep="$work$tail_path"
mkdir -p "$deep"
cp "$probe" "$deep/probe.exe"
cd "$work"
set +e
wine "$deep/probe.exe" </dev/null
rc=$?
set -e
fail() {
  echo "FAILED: $*" >&2
  [ -f "$deep/probe.txt" ] && { echo "probe.txt:" >&2; cat "$deep/probe.txt" >&2; }
  exit 1
}
case $rc in
  0) ;;
  2) fail "the probe found no executable folder at all" ;;
  3) fail "the probe could not write into the folder it found: it is not the folder it runs from (a cut path?)" ;;
  *) fail "the probe exited with $rc" ;;
esac
[ -f "$deep/probe.txt" ] || fail "no probe.txt beside the probe: the folder it wrote into is another one"
folder=$(sed -n 's/^folder //p' "$deep/probe.txt")
toolkit=$(sed -n 's/^toolkit //p' "$deep/probe.txt")
moduledir=$(sed -n 's/^moduledir //p' "$deep/probe.txt")
want_tail="$(echo "$tail_path" | sed 's#/#\\#g')\\"
[ "${folder: -${#want_tail}}" = "$want_tail" ] || fail "the folder \"$folder\" does not end in \"$want_tail\""
chars=$(printf '%s' "$folder" | python3 -c 'import sys; print(len(sys.stdin.read()))')
[ "$chars" -gt 260 ] || fail "the test's folder has only $chars characters, not more than MAX_PATH"
[ "$toolkit" = "$folder" ] || fail "the toolkit's folder \"$toolkit\" is not \"$folder\""
# The program's own function has a buffer of 260 characters: it says it failed, and leaves no cut folder.
[ "$moduledir" = "0 " ] || fail "GetModuleDir gave \"$moduledir\" where \"0 \" (failure, empty buffer) was expected"
rm -rf "$work"
echo "1 passed, 0 failed"
