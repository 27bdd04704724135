#!/usr/bin/env bash
# cluster-script.sh SERVER WORK: scripts/cluster end to end. start brings up PostgreSQL,
# two instances and nginx; status finds each answering (the instances' /readyz, nginx's
# /healthz over TLS with the cluster's CA, PostgreSQL taking a query); a request through
# nginx reaches an instance; stop ends every process it started, and status says so.
set -uo pipefail
server=$1 work=$2
cluster=$(cd "$(dirname "$0")/../../scripts" && pwd)/cluster
dir=$work/cluster
fail() { echo "cluster-script: $*" >&2; "$cluster" stop --dir "$dir" >/dev/null 2>&1; exit 1; }
rm -rf "$work"
mkdir -p "$work"
chmod a+x "$work"
started=0
for _ in 1 2 3; do
  port=$(shuf -i 20000-60999 -n 1)
  "$cluster" start --dir "$dir" --bin "$server" --port "$port" --instances 2 >"$work/start.log" 2>&1 && { started=1; break; }
done
[ $started -eq 1 ] || { cat "$work/start.log" >&2; fail "start failed"; }
# shellcheck disable=SC1091
. "$dir/cluster.env"
status=$("$cluster" status --dir "$dir") || fail "status says something is down:"$'\n'"$status"
echo "$status"
[ "$(grep -c '/readyz: HTTP/1.1 200' <<<"$status")" -eq 2 ] || fail "two ready instances expected"
grep -q 'nginx .*/healthz: HTTP/1.1 200' <<<"$status" || fail "nginx does not answer /healthz"
runas=()
[ "$(id -u)" -eq 0 ] && runas=(runuser -u zarn-cluster --)
[ "$("${runas[@]}" psql "$CLUSTER_STORE" -tAc 'SELECT 41 + 1')" = 42 ] || fail "PostgreSQL does not answer at $CLUSTER_STORE"
page=$(printf 'GET /privacyPolicy HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' |
  openssl s_client -quiet -verify_return_error -CAfile "$CLUSTER_CA" -connect "127.0.0.1:$port" 2>/dev/null)
grep -q '^HTTP/1.1 200' <<<"$page" || fail "a page through nginx: ${page:0:200}"
# The instances' own metrics count it; nginx does not pass /metrics on.
nginxMetrics=$(printf 'GET /metrics HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' |
  openssl s_client -quiet -verify_return_error -CAfile "$CLUSTER_CA" -connect "127.0.0.1:$port" 2>/dev/null | head -1)
grep -q ' 404 ' <<<"$nginxMetrics" || fail "nginx passes /metrics on: $nginxMetrics"
pids=$(cat "$dir"/instance-*/pid "$dir/nginx/nginx.pid"; head -1 "$dir/pg/data/postmaster.pid")
"$cluster" stop --dir "$dir" || fail "stop failed"
for pid in $pids; do
  if [ -d "/proc/$pid" ] && ! grep -q '^State:.*Z' "/proc/$pid/status" 2>/dev/null; then fail "process $pid still runs"; fi
done
"$cluster" status --dir "$dir" && fail "status says all runs after stop"
[ ! -e "$dir/cluster.env" ] || fail "cluster.env left behind"
echo "cluster-script: ok"
