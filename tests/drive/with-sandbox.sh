#!/usr/bin/env bash
# with-sandbox.sh SANDBOX WORK [COMMAND...]: starts the reference server on a free loopback
# port with a fresh database in WORK, runs COMMAND with SANDBOX_URL set to its address,
# stops the server and returns COMMAND's exit code. Without COMMAND it prints the address
# and serves until stopped (Ctrl-C).
# SANDBOX_ARGS: more options for the server, split at white space and never expanded
# as file names, e.g. SANDBOX_ARGS='--fault VEQ*1=drop --fault syncText=http500'.
# The server's output, one line per request among it, is in WORK/sandbox.log.
set -uo pipefail
sandbox=$1 work=$2
shift 2
read -r -a extra <<<"${SANDBOX_ARGS:-}"
mkdir -p "$work"
rm -f "$work/sandbox.sqlite3" "$work/sandbox.log"
"$sandbox" --listen 127.0.0.1:0 --db "$work/sandbox.sqlite3" "${extra[@]}" >"$work/sandbox.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null' EXIT
url=""
for _ in $(seq 1 200); do
  url=$(sed -n '1s|^listening on \(http://[^ ]*\)$|\1|p' "$work/sandbox.log" 2>/dev/null)
  [ -n "$url" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
if [ -z "$url" ]; then
  echo "with-sandbox: the sandbox did not start:" >&2
  cat "$work/sandbox.log" >&2
  exit 1
fi
if [ $# -eq 0 ]; then
  echo "with-sandbox: serving on $url (log: $work/sandbox.log)"
  wait "$pid"
  exit $?
fi
SANDBOX_URL=$url "$@"
