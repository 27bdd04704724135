#!/usr/bin/env bash
# settings-delete.sh APP WORK SCRIPT: runs the account deletion script (under
# with-sandbox.sh, through chat-drive.sh with the sandbox's log counted), then checks the
# user ids it dumped: the same before and after the failed deletion, another one after
# the fresh start, whose main chat no longer shows the deleted user's question.
set -uo pipefail
app=$1 work=$2 script=$3
here=$(dirname "$0")
"$here/chat-drive.sh" "$app" "$work" \
  --log-count "request udl (fault http500)" 1 --log-count "request udl" 1 --log-count "request DGG" 2 \
  "$script" || exit $?
mapfile -t ids < <(sed -n 's/^ *IdTex (Text) visible text="\([^"]*\)".*/\1/p' "$work/run-1.txt")
if [ ${#ids[@]} -ne 3 ] || [ -z "${ids[0]}" ] || [ -z "${ids[2]}" ]; then
  echo "settings-delete: expected three user ids, got: ${ids[*]:-none}" >&2
  exit 1
fi
if [ "${ids[0]}" != "${ids[1]}" ]; then
  echo "settings-delete: the failed deletion changed the user id (${ids[0]} -> ${ids[1]})" >&2
  exit 1
fi
if [ "${ids[0]}" = "${ids[2]}" ]; then
  echo "settings-delete: the fresh start kept the user id ${ids[0]}" >&2
  exit 1
fi
if ! grep -q "user ${ids[0]} deleted" "$work/sandbox.log"; then
  echo "settings-delete: the sandbox's log does not show the deletion of ${ids[0]}" >&2
  exit 1
fi
# What the run dumped after the last user id: the main chat of the new user.
if awk '/IdTex \(Text\)/ { n++; next } n == 3' "$work/run-1.txt" | grep -q '注销前的问题'; then
  echo "settings-delete: the deleted user's question still shows in the main chat" >&2
  exit 1
fi
echo "settings-delete: user ${ids[0]} deleted, new user ${ids[2]}"
