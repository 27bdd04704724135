#!/usr/bin/env bash
# with-cluster.sh SERVER WORK trusted|other[-settings] [CLUSTER OPTION...] -- COMMAND...:
# starts scripts/cluster in WORK/cluster (nginx with TLS on a free loopback port in front
# of the server SERVER), runs COMMAND with SANDBOX_URL set to its https address and
# SANDBOX_CA to the CA file the app is to trust: the cluster's own (trusted) or one made
# here that did not sign the cluster's certificate (other). With -settings the CA file is
# named by the settings key "ca_file" of a settings file (SANDBOX_SETTINGS) instead.
# Stops the cluster and returns COMMAND's exit code. CLUSTER OPTIONs go to scripts/cluster
# start (--instances, --store).
set -uo pipefail
server=$1 work=$2 ca=$3
shift 3
options=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  options+=("$1")
  shift
done
[ "${1:-}" = -- ] && shift
cluster=$(cd "$(dirname "$0")/../../scripts" && pwd)/cluster
mkdir -p "$work"
dir=$work/cluster
"$cluster" stop --dir "$dir" >/dev/null 2>&1
trap '"$cluster" stop --dir "$dir" >/dev/null' EXIT
started=0
for _ in 1 2 3; do
  port=$(shuf -i 20000-60999 -n 1)
  if "$cluster" start --dir "$dir" --bin "$server" --port "$port" "${options[@]}" >"$work/cluster.log" 2>&1; then
    started=1
    break
  fi
done
if [ $started -eq 0 ]; then
  echo "with-cluster: the cluster did not start:" >&2
  cat "$work/cluster.log" >&2
  exit 1
fi
# shellcheck disable=SC1091
. "$dir/cluster.env"
by=option
case $ca in
  *-settings) by=settings ca=${ca%-settings} ;;
esac
case $ca in
  trusted) SANDBOX_CA=$CLUSTER_CA ;;
  other)
    SANDBOX_CA=$work/other-ca.pem
    openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 30 -subj "/CN=Another CA" \
      -addext "basicConstraints=critical,CA:TRUE" -keyout "$work/other-ca.key" -out "$SANDBOX_CA" 2>/dev/null
    ;;
  *) echo "with-cluster: trusted or other, not $ca" >&2; exit 2 ;;
esac
if [ $by = settings ]; then
  printf '{"ca_file": "%s"}\n' "$SANDBOX_CA" >"$work/ca-settings.json"
  SANDBOX_URL=$CLUSTER_URL SANDBOX_SETTINGS=$work/ca-settings.json "$@"
else
  SANDBOX_URL=$CLUSTER_URL SANDBOX_CA=$SANDBOX_CA "$@"
fi
