#!/usr/bin/env bash
# page-offline.sh SANDBOX APP WORK SCRIPT: the app starts against a fresh sandbox, which is
# stopped once the agreement prompt shows; SCRIPT then opens a page of the stopped server.
# Passes when the app ends with 0 and its dump shows the failure notice with its retry.
set -uo pipefail
sandbox=$1 app=$2 work=$3 script=$4
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1
"$sandbox" --listen 127.0.0.1:0 --db "$work/sandbox.sqlite3" >"$work/sandbox.log" 2>&1 &
spid=$!
trap 'kill "$spid" 2>/dev/null' EXIT
url=""
for _ in $(seq 1 200); do
  url=$(sed -n '1s|^listening on \(http://[^ ]*\)$|\1|p' "$work/sandbox.log")
  [ -n "$url" ] && break
  sleep 0.05
done
[ -n "$url" ] || { echo "page-offline: the sandbox did not start"; exit 1; }
"$app" --headless --drive "$script" --data-dir "$work/data" --server "$url" >"$work/out.log" 2>"$work/err.log" &
apid=$!
for _ in $(seq 1 600); do
  grep -q '^ok wait-until UI/TIP_UI_UP/PrivacyAgreementView visible' "$work/out.log" && break
  kill -0 "$apid" 2>/dev/null || break
  sleep 0.05
done
kill "$spid" 2>/dev/null
wait "$spid" 2>/dev/null
wait "$apid"
rc=$?
cat "$work/out.log"
[ $rc -eq 0 ] || { echo "page-offline: the app exited with $rc"; tail -30 "$work/err.log"; exit 1; }
grep -q '^ *loadFail (Image) visible' "$work/out.log" || { echo "page-offline: no failure notice shown"; exit 1; }
grep -q '^ *retryBtn (Button) visible' "$work/out.log" || { echo "page-offline: no retry shown"; exit 1; }
echo "page-offline: the stopped server's page shows the failure notice and retry"
