#!/usr/bin/env bash
# Benchmark of the download engine against nginx on loopback, side by side with native curl:
#   1. a 1 GiB file over one connection (nginx refuses ranges there): engine vs curl;
#   2. the same file with the engine's four connections, and the bytes nginx sent for it
#      against the file's size (what connections fetched twice or past their part);
#   3. nginx limiting each connection's rate: four connections vs one;
#   and the engine's peak memory during the 1 GiB download. Prints figures; asserts nothing.
# Usage: VANDREL_BUILD=/work/build-xldl bash tests/bench/xldl/bench.sh
set -euo pipefail
cd "$(dirname "$0")/../../.."
export VANDREL_BUILD=${VANDREL_BUILD:-$PWD/build}
VANDREL_PIECES="runtime/orvlog;runtime/xldl;download;tests/bench/xldl" bash tools/build.sh >/dev/null
. tools/env.sh
bash tools/wine-prefix.sh >/dev/null

# The server and the reference client, from Debian's packages.
need=()
command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || need+=(nginx-light)
command -v curl >/dev/null || need+=(curl)
if [ ${#need[@]} -gt 0 ]; then
  apt-get install -y "${need[@]}" >/dev/null 2>&1 || { apt-get update >/dev/null && apt-get install -y "${need[@]}" >/dev/null; }
fi
NGINX=$(command -v nginx || echo /usr/sbin/nginx)
PORT=18805
LIMIT_MB=${LIMIT_MB:-2}
work=$(mktemp -d /tmp/xldl-bench.XXXXXX)
mkdir -p "$work/www" "$work/logs" "$work/out"
chmod 755 "$work" "$work/www"
cleanup() {
  [ -f "$work/nginx.pid" ] && kill "$(cat "$work/nginx.pid")" 2>/dev/null || true
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "making test files in $work/www"
head -c 1G /dev/urandom >"$work/www/big.bin"
head -c 64M /dev/urandom >"$work/www/limited.bin"
chmod 644 "$work/www/"*.bin
cat >"$work/nginx.conf" <<CONF
daemon on;
worker_processes 2;
pid $work/nginx.pid;
error_log $work/logs/error.log;
events { worker_connections 256; }
http {
  log_format sent \$bytes_sent;
  access_log $work/logs/sent.log sent;
  sendfile on;
  tcp_nopush on;
  server {
    listen 127.0.0.1:$PORT;
    root $work/www;
    location /one/ { alias $work/www/; max_ranges 0; }
    location /limited/ { alias $work/www/; limit_rate ${LIMIT_MB}m; }
    location /limited-one/ { alias $work/www/; limit_rate ${LIMIT_MB}m; max_ranges 0; }
  }
}
CONF
"$NGINX" -p "$work" -c "$work/nginx.conf"
sleep 0.5
base="http://127.0.0.1:$PORT"
winout="Z:$(echo "$work/out" | sed 's#/#\\#g')"
bench_exe="$VANDREL_BUILD/tests-bin/bench-xldl/xldl_bench.exe"
wineserver -p || true
wine cmd /c exit </dev/null >/dev/null 2>&1 || true

seconds_of() { sed -n 's/.*seconds=\([0-9.]*\).*/\1/p'; }
engine() {  # url name -> prints the bench line; leaves host VmHWM of the run in $work/hwm
  local url=$1 name=$2
  rm -f "$work/out/$name"
  wine "$bench_exe" "$url" "$winout" "$name" &
  local pid=$! hwm=0
  while kill -0 $pid 2>/dev/null; do
    for p in $(pgrep -f "xldl_bench.exe" || true); do
      v=$(awk '/VmHWM/ {print $2}' /proc/$p/status 2>/dev/null || echo 0)
      [ "${v:-0}" -gt "$hwm" ] && hwm=$v
    done
    sleep 0.2
  done
  wait $pid
  echo "$hwm" >"$work/hwm"
  cmp -s "$work/out/$name" "$work/www/${name%%.*}.bin" || echo "  WARNING: $name differs from the source" >&2
}
rate() { awk -v b="$1" -v s="$2" 'BEGIN { printf "%.1f", b / s / 1048576 }'; }

size_big=$(stat -c %s "$work/www/big.bin")
size_lim=$(stat -c %s "$work/www/limited.bin")

echo "== 1 GiB, one connection (three rounds, curl and the engine taking turns; medians)"
sync
curl_times=() engine_times=()
for round in 1 2 3; do
  t=$( { /usr/bin/time -f %e curl -s -o "$work/out/curl.bin" "$base/one/big.bin"; } 2>&1 )
  rm -f "$work/out/curl.bin"
  sync
  curl_times+=("$t")
  line=$(engine "$base/one/big.bin" big.bin.one | tail -1)
  rm -f "$work/out/"*
  sync
  engine_times+=("$(echo "$line" | seconds_of)")
  echo "round $round: curl $t s, engine $(echo "$line" | seconds_of) s  ($line; host VmHWM $(( $(cat "$work/hwm") / 1024 )) MiB)"
done
median() { printf '%s\n' "$@" | sort -n | sed -n 2p; }
t_curl=$(median "${curl_times[@]}")
t_one=$(median "${engine_times[@]}")
echo "curl:   ${t_curl} s, $(rate "$size_big" "$t_curl") MiB/s"
echo "engine: ${t_one} s, $(rate "$size_big" "$t_one") MiB/s"
awk -v c="$t_curl" -v e="$t_one" 'BEGIN { printf "engine / curl rate: %.2f\n", c / e }'

echo "== 1 GiB, the engine's own connections (ranges allowed; three rounds, medians)"
multi_times=() multi_sent=()
for round in 1 2 3; do
  : >"$work/logs/sent.log"
  line=$(engine "$base/big.bin" big.bin.multi | tail -1)
  rm -f "$work/out/"*
  sync
  sleep 0.2  # nginx writes a request's log line once it has closed it
  sent=$(awk '{ s += $1 } END { print s + 0 }' "$work/logs/sent.log")
  requests=$(wc -l <"$work/logs/sent.log")
  multi_times+=("$(echo "$line" | seconds_of)")
  multi_sent+=("$sent")
  echo "round $round: $(echo "$line" | seconds_of) s, $requests requests, nginx sent $sent bytes  ($line; host VmHWM $(( $(cat "$work/hwm") / 1024 )) MiB)"
done
t_multi=$(median "${multi_times[@]}")
sent_multi=$(median "${multi_sent[@]}")
echo "engine: ${t_multi} s, $(rate "$size_big" "$t_multi") MiB/s"
awk -v c="$t_curl" -v e="$t_multi" 'BEGIN { printf "engine (own connections) / curl rate: %.2f\n", c / e }'
awk -v s="$sent_multi" -v f="$size_big" 'BEGIN { printf "bytes sent by nginx / file size: %.4f\n", s / f }'

echo "== 64 MiB, nginx limiting each connection to ${LIMIT_MB} MiB/s"
line=$(engine "$base/limited-one/limited.bin" limited.bin.one | tail -1)
t_l1=$(echo "$line" | seconds_of)
echo "one connection:   ${t_l1} s, $(rate "$size_lim" "$t_l1") MiB/s"
line=$(engine "$base/limited/limited.bin" limited.bin.four | tail -1)
t_l4=$(echo "$line" | seconds_of)
echo "four connections: ${t_l4} s, $(rate "$size_lim" "$t_l4") MiB/s"
awk -v a="$t_l1" -v b="$t_l4" 'BEGIN { printf "four / one: %.2fx\n", a / b }'
