#!/usr/bin/env bash
# local-server-check.sh PREFIX WORK SCRIPT: the installed app started without --server
# starts the installed zarn-server itself, runs local-first.drive and SCRIPT against it, and leaves no server of
# its data folder behind: after quitting, after SIGTERM and after being killed outright.
# A second start on the same folder uses the first's server.
set -euo pipefail
prefix=$1 work=$2 script=$3
app=$prefix/bin/zarn-assistant
here=$(cd "$(dirname "$0")" && pwd)
cat "$here/local-first.drive" "$script" >"$work/first-question.drive"
# Only the installed server can be found: beside the app.
export PATH=/usr/bin:/bin

fail() { echo "local-server-check: $*" >&2; exit 1; }
# The processes whose command line names this data folder, the app's and its server's.
servers_of() { pgrep -f -- "zarn-server .*--db $1/server/" || true; }
wait_no_server() {
  for _ in $(seq 100); do [ -z "$(servers_of "$1")" ] && return 0; sleep 0.1; done
  ps -o pid,args -p "$(servers_of "$1" | tr '\n' ',')0" >&2 || true
  fail "$2: a server of $1 is still running"
}
wait_for_address() {
  for _ in $(seq 300); do [ -s "$1/server/address" ] && return 0; sleep 0.1; done
  fail "no local server of $1 came up"
}

# 1. The script: agreement, first question answered by the local server, quit.
"$app" --headless --drive "$work/first-question.drive" --data-dir "$work/data" >"$work/drive.log" 2>&1 || {
  cat "$work/drive.log" >&2; fail "the drive script failed"; }
cat "$work/drive.log"
grep -q "request vxd" "$work/data/server/server.log" || fail "the local server was not asked"
grep -q "stopped" "$work/data/server/server.log" || fail "the local server was not stopped"
wait_no_server "$work/data" "after quit"
[ ! -e "$work/data/server/address" ] || fail "the address of a stopped server stayed"
[ "$(stat -c %a "$work/data/server/config.json")" = 600 ] || fail "the server's configuration is not private"

# 2. SIGTERM, with a second start on the same folder meanwhile; 3. SIGKILL.
printf 'wait 120\nquit\n' >"$work/long.drive"
for signal in TERM KILL; do
  data=$work/data-$signal
  "$app" --headless --drive "$work/long.drive" --data-dir "$data" >"$work/$signal.log" 2>&1 &
  pid=$!
  wait_for_address "$data"
  [ "$(servers_of "$data" | wc -l)" = 1 ] || fail "$signal: not one server"
  if [ "$signal" = TERM ]; then
    "$app" --headless --data-dir "$data" >"$work/second.log" 2>&1 || fail "the second start exited $?"
    [ "$(servers_of "$data" | wc -l)" = 1 ] || fail "the second start started another server"
  fi
  kill -"$signal" "$pid"
  code=0
  wait "$pid" || code=$?
  if [ "$signal" = TERM ] && [ "$code" != 0 ]; then fail "SIGTERM: the app exited $code"; fi
  wait_no_server "$data" "after SIG$signal"
  echo "SIG$signal: no server left"
done
echo "local-server-check: passed"
