#!/usr/bin/env bash
# chat-drive.sh SANDBOX APP WORK [--same-dumps] SCRIPT...: starts the reference server on a
# free loopback port with a fresh database, runs the app headless through each drive
# script in turn on one data directory (so later scripts see a restart), stops the server
# and returns the first failing exit code.
# --same-dumps: the last element dump of the first script must equal the first dump of
# the last one (a typed answer against the same answer rebuilt from the saved history).
set -uo pipefail
sandbox=$1 app=$2 work=$3
shift 3
same=0
if [ "${1:-}" = "--same-dumps" ]; then same=1; shift; fi
mkdir -p "$work"
rm -rf "$work/data" "$work/sandbox.sqlite3" "$work"/run-*.txt
"$sandbox" --listen 127.0.0.1:0 --db "$work/sandbox.sqlite3" >"$work/sandbox.log" 2>&1 &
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
  echo "chat-drive: the sandbox did not start:" >&2
  cat "$work/sandbox.log" >&2
  exit 1
fi
# The moderation service is the sandbox's too.
printf '{"moderation":{"url":"%saudit/v2/syncText?"}}\n' "$url" >"$work/settings.json"

n=0
for script in "$@"; do
  n=$((n + 1))
  (cd "$work" && "$app" --headless --drive "$script" --data-dir "$work/data" --server "$url" \
     --settings "$work/settings.json") >"$work/run-$n.txt" 2>&1
  rc=$?
  cat "$work/run-$n.txt"
  if [ $rc -ne 0 ]; then
    echo "chat-drive: $(basename "$script") exited with $rc" >&2
    exit $rc
  fi
done

# The dumps of a run: the lines printed after each "ok dump" line; want -1 is the last.
dumps() {
  awk -v want="$2" '
    function close_block() { if (inside) { n++; if (n == want || want == -1) last = block } inside = 0; block = "" }
    /^(ok|FAIL) / { close_block(); if ($0 ~ /^ok dump/) inside = 1; next }
    { if (inside) block = block $0 "\n" }
    END { close_block(); printf "%s", last }' "$1"
}
if [ $same -eq 1 ]; then
  first=$(dumps "$work/run-1.txt" -1)
  again=$(dumps "$work/run-$n.txt" 1)
  if [ -z "$first" ] || [ "$first" != "$again" ]; then
    echo "chat-drive: the dumps differ:" >&2
    echo "--- first run:" >&2; echo "$first" >&2
    echo "--- last run:" >&2; echo "$again" >&2
    exit 1
  fi
  echo "chat-drive: the typed answer equals the saved one"
fi
exit 0
