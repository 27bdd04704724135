#!/usr/bin/env bash
# settings-switches.sh APP WORK FIRST RESTART: runs both scripts on one data directory
# (chat-drive.sh, under with-sandbox.sh), then checks what they dumped: the membership
# screen and the settings card showed the same compute value, both switches were on at
# the first start and still off after the restart.
set -uo pipefail
app=$1 work=$2 first=$3 restart=$4
here=$(dirname "$0")
"$here/chat-drive.sh" "$app" "$work" "$first" "$restart" || exit $?
mapfile -t values < <(sed -n 's/^ *suanli (Text) visible text="\([^"]*\)".*/\1/p' "$work/run-1.txt")
if [ ${#values[@]} -ne 2 ] || [ -z "${values[0]}" ] || [ "${values[0]}" != "${values[1]}" ]; then
  echo "settings-switches: the membership screen and settings show: ${values[*]:-nothing}" >&2
  exit 1
fi
for name in MusicToggle SoundToggle; do
  grep -q "^ *$name (Toggle) visible on" "$work/run-1.txt" || { echo "settings-switches: $name was not on at first" >&2; exit 1; }
  grep -q "^ *$name (Toggle) visible off" "$work/run-2.txt" || { echo "settings-switches: $name is not off after the restart" >&2; exit 1; }
done
echo "settings-switches: both screens show ${values[0]}; the switches stayed off"
