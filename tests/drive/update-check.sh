#!/usr/bin/env bash
# update-check.sh APP WORK SCRIPT MODE: runs the update drive script against the sandbox
# (SANDBOX_URL, from with-sandbox.sh) and checks what reached the installer.
# MODE ok: the bar showed at least two values strictly between 0 and 1, and the installer
# got one file whose SHA-256 is that of the package the sandbox serves.
# MODE refused: nothing reached the installer and no package file was left.
set -uo pipefail
app=$1 work=$2 script=$3 mode=$4
rm -rf "$work/data"
mkdir -p "$work"
cd "$work" || exit 1
XDG_STATE_HOME="$work/state" "$app" --headless --log --drive "$script" --data-dir "$work/data" --server "$SANDBOX_URL" >"$work/out.log" 2>"$work/err.log"
rc=$?
cat "$work/out.log"
if [ $rc -ne 0 ]; then echo "update-check: the app exited with $rc"; tail -40 "$work/err.log"; exit 1; fi
handed=$(sed -n 's/.*installer: package handed to the desktop, not executed: //p' "$work/err.log")
if [ "$mode" = ok ]; then
  middle=$(grep -cE 'update: progress 0\.[0-9]*[1-9][0-9]* shown|update: progress 0\.[1-9][0-9]* shown' "$work/err.log")
  if [ "$middle" -lt 2 ]; then echo "update-check: the bar showed $middle values between 0 and 1"; exit 1; fi
  if [ "$(printf '%s\n' "$handed" | grep -c .)" -ne 1 ]; then echo "update-check: installer calls: '$handed'"; exit 1; fi
  want=$(curl -sf "$SANDBOX_URL"download/zarn-update.apk | sha256sum | cut -d' ' -f1)
  got=$(sha256sum "$handed" | cut -d' ' -f1)
  if [ "$want" != "$got" ]; then echo "update-check: handed file $got, served $want"; exit 1; fi
  echo "update-check: $middle values between 0 and 1; installer got $handed ($got)"
else
  if [ -n "$handed" ]; then echo "update-check: the installer got $handed"; exit 1; fi
  if ls "$work"/data/test*.apk* >/dev/null 2>&1; then echo "update-check: files left:"; ls "$work"/data; exit 1; fi
  echo "update-check: refused, nothing handed over"
fi
