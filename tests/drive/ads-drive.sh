#!/usr/bin/env bash
# ads-drive.sh APP WORK SCRIPT ADS [--log-count TEXT N ...]: runs the app headless through
# the drive script against the server at SANDBOX_URL (under with-sandbox.sh), with ADS (a
# JSON object) as the ad SDK stand-in's settings ("desktop.ads"); afterwards the sandbox's
# log must have exactly N lines ending in TEXT ("request XVX") for each --log-count.
set -uo pipefail
app=$1 work=$2 script=$3 ads=$4
shift 4
url=${SANDBOX_URL:?run me under with-sandbox.sh}
mkdir -p "$work"
rm -rf "$work/data"
printf '{"desktop": {"ads": %s}}\n' "$ads" >"$work/settings.json"
(cd "$work" && "$app" --headless --drive "$script" --data-dir "$work/data" --server "$url" \
  --settings "$work/settings.json") >"$work/run.txt" 2>&1
rc=$?
cat "$work/run.txt"
if [ $rc -ne 0 ]; then
  echo "ads-drive: $(basename "$script") exited with $rc" >&2
  exit $rc
fi
while [ $# -ge 3 ] && [ "$1" = "--log-count" ]; do
  got=$(grep -c -- "$2\$" "$work/sandbox.log")
  if [ "$got" -ne "$3" ]; then
    echo "ads-drive: the sandbox log has $got lines ending in \"$2\", not $3" >&2
    exit 1
  fi
  shift 3
done
exit 0
