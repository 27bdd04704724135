#!/usr/bin/env bash
# late-sandbox.sh SANDBOX APP WORK SCRIPT: the app starts against a loopback address where
# nothing listens yet; once its drive script has seen the network pop-up (the script's
# "screenshot" step is printed), a reference server starts listening at that very address.
# Passes when the script ends well and reached the main chat. The server's log is
# WORK/sandbox.log.
set -uo pipefail
sandbox=$1 app=$2 work=$3 script=$4
mkdir -p "$work"
rm -rf "$work/data" "$work/sandbox.sqlite3" "$work/probe.sqlite3" "$work/sandbox.log" "$work/app.txt"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done' EXIT

# Follows FILE until a line matches PATTERN; gives up when process PID ends first.
await_line() {
  local file=$1 pattern=$2 pid=$3
  touch "$file"
  # Not a pipeline: grep returns at the first match, without waiting for tail to end.
  grep -q -m1 -- "$pattern" < <(tail -n +1 -F --pid="$pid" "$file" 2>/dev/null)
}

# A free loopback port: the one a probe server is given, closed again before the app starts.
"$sandbox" --listen 127.0.0.1:0 --db "$work/probe.sqlite3" >"$work/probe.log" 2>&1 &
probe=$!
await_line "$work/probe.log" '^listening on ' "$probe"
url=$(sed -n '1s|^listening on \(http://[^ ]*\)$|\1|p' "$work/probe.log")
kill "$probe"; wait "$probe" 2>/dev/null
[ -n "$url" ] || { echo "late-sandbox: the probe server did not start" >&2; cat "$work/probe.log" >&2; exit 1; }
listen=${url#http://}
listen=${listen%/}

(cd "$work" && exec "$app" --headless --drive "$script" --data-dir "$work/data" --server "$url") >"$work/app.txt" 2>&1 &
app_pid=$!
pids+=("$app_pid")
if ! await_line "$work/app.txt" '^ok screenshot ' "$app_pid"; then
  cat "$work/app.txt"
  echo "late-sandbox: the app never showed the network pop-up" >&2
  exit 1
fi
"$sandbox" --listen "$listen" --db "$work/sandbox.sqlite3" >"$work/sandbox.log" 2>&1 &
pids+=($!)
echo "late-sandbox: the pop-up is up; a server now starts at $url"

wait "$app_pid"
rc=$?
cat "$work/app.txt"
if [ $rc -ne 0 ]; then
  echo "late-sandbox: zarn-assistant exited with $rc" >&2
  exit $rc
fi
grep -q '^ok wait-until UI/MIDDLE_UI/ChatAIMainView visible' "$work/app.txt" || {
  echo "late-sandbox: the main chat did not open" >&2
  exit 1
}
grep -q 'request vxd' "$work/sandbox.log" || { echo "late-sandbox: the server never saw the configuration fetch" >&2; exit 1; }
echo "late-sandbox: the start-up went on once the server listened"
