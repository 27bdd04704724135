#!/usr/bin/env bash
# update-check.sh APP WORK SCRIPT MODE: runs the update drive script against the sandbox
# (SANDBOX_URL, from with-sandbox.sh) and checks what reached the installer.
# MODE ok: the bar showed at least two values strictly between 0 and 1, the installer got
# one file whose SHA-256 is that of the package the sandbox serves, and the screen's button
# opened that file's folder.
# MODE resumed: the installer got the served package, whose download went on from where a
# cut left it with a Range request the sandbox answered with 206.
# MODE refused: nothing reached the installer and no package file was left.
# MODE elsewhere: refused, nothing was asked of the sandbox's download path, and the
# package's address went to the (headless) system browser.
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
handed_ok() {
  if [ "$(printf '%s\n' "$handed" | grep -c .)" -ne 1 ]; then echo "update-check: installer calls: '$handed'"; exit 1; fi
  # The served package, resumed by curl too where the sandbox cuts the transfer.
  rm -f "$work/served.apk"
  for _ in 1 2 3 4; do curl -s -C - -o "$work/served.apk" "$SANDBOX_URL"download/zarn-update.apk && break; done
  want=$(sha256sum "$work/served.apk" | cut -d' ' -f1)
  got=$(sha256sum "$handed" | cut -d' ' -f1)
  if [ "$want" != "$got" ]; then echo "update-check: handed file $got, served $want"; exit 1; fi
}
nothing_handed() {
  if [ -n "$handed" ]; then echo "update-check: the installer got $handed"; exit 1; fi
  if ls "$work"/data/test*.apk* >/dev/null 2>&1; then echo "update-check: files left:"; ls "$work"/data; exit 1; fi
}
case "$mode" in
  ok)
    middle=$(grep -cE 'update: progress 0\.[0-9]*[1-9][0-9]* shown|update: progress 0\.[1-9][0-9]* shown' "$work/err.log")
    if [ "$middle" -lt 2 ]; then echo "update-check: the bar showed $middle values between 0 and 1"; exit 1; fi
    handed_ok
    if ! grep -qF "files: headless, the file manager would open the folder of $handed" "$work/err.log"; then
      echo "update-check: the folder of $handed was not opened"; exit 1
    fi
    echo "update-check: $middle values between 0 and 1; installer got $handed ($got); its folder opened"
    ;;
  resumed)
    handed_ok
    range=$(grep -E 'download /download/zarn-update.apk range bytes=[1-9][0-9]*- \(206, ' "$work/sandbox.log")
    if [ -z "$range" ]; then echo "update-check: no resumed download in the sandbox's log"; exit 1; fi
    echo "update-check: resumed ($range); installer got $handed ($got)"
    ;;
  refused)
    nothing_handed
    echo "update-check: refused, nothing handed over"
    ;;
  elsewhere)
    nothing_handed
    if grep -q 'download/' "$work/sandbox.log"; then echo "update-check: the sandbox was asked for a package"; exit 1; fi
    if ! grep -qF "pop-up: headless, the browser would open http://127.0.0.1:9/zarn-update.apk" "$work/err.log"; then
      echo "update-check: the address did not go to the browser"; exit 1
    fi
    echo "update-check: nothing downloaded; the address went to the browser"
    ;;
  *) echo "update-check: unknown mode $mode"; exit 2 ;;
esac
