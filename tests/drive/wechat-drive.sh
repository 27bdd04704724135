#!/usr/bin/env bash
# wechat-drive.sh APP WORK SCRIPT SETTINGS_JSON [--log-count TEXT N]...: runs the app against
# the sandbox at $SANDBOX_URL with the settings given (how the WeChat sheets answer), then
# checks that the sandbox's log has exactly N lines containing TEXT for each --log-count.
set -uo pipefail
app=$1 work=$2 script=$3 settings=$4
shift 4
mkdir -p "$work"
rm -rf "$work/data"
printf '%s\n' "$settings" >"$work/settings.json"
"$app" --server "$SANDBOX_URL" --settings "$work/settings.json" --data-dir "$work/data" --headless \
  --drive "$script" >"$work/drive.log" 2>&1
rc=$?
cat "$work/drive.log"
if [ $rc -ne 0 ]; then
  echo "wechat-drive: the app exited with $rc" >&2
  exit 1
fi
while [ $# -gt 0 ]; do
  [ "$1" = "--log-count" ] || { echo "wechat-drive: unknown option $1" >&2; exit 2; }
  n=$(grep -cF -- "$2" "$work/sandbox.log")
  if [ "$n" -ne "$3" ]; then
    echo "wechat-drive: $n lines with \"$2\" in the sandbox log, expected $3" >&2
    exit 1
  fi
  shift 3
done
