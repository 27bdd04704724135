#!/usr/bin/env bash
# data-disk.sh APP WORK DRIVE_DIR MODE: the data folder on a small disk of its own (a tmpfs;
# exit 77, skipped, where one cannot be mounted), against the server at SANDBOX_URL.
# full: the disk fills once the chat shows and a question is answered meanwhile; the user
#   is told, space comes back, the user is told it is stored, and a restart shows the pair.
# readonly: a first run answers a question; the disk is then made read-only and a restart
#   is told so, still shows the history, is still signed in and answers in memory.
set -uo pipefail
app=$1 work=$2 drive=$3 mode=$4
url=${SANDBOX_URL:?run me under with-sandbox.sh}
data=$work/data
umount "$data" 2>/dev/null
rm -rf "$data" "$work"/run-*.txt
mkdir -p "$data"
if ! mount -t tmpfs -o size=8m,mode=0700 tmpfs "$data" 2>"$work/mount.txt"; then
  echo "data-disk: skipped: cannot mount a small disk here ($(cat "$work/mount.txt"))"
  exit 77
fi
trap 'umount "$data" 2>/dev/null' EXIT
fail() { echo "data-disk: $*"; exit 1; }

# run N SCRIPT [WHEN ACTION]...: the app through SCRIPT; ACTION runs once standard output
# has a line that starts with WHEN.
run() {
  local n=$1 script=$2
  shift 2
  sed "s|@WORK@|$work|g" "$script" >"$work/script-$n.drive"
  (cd "$work" && exec "$app" --headless --log --drive "$work/script-$n.drive" --data-dir "$data" --server "$url") \
    >"$work/run-$n.txt" 2>"$work/err-$n.txt" &
  local pid=$!
  while [ $# -ge 2 ]; do
    local when=$1 action=$2
    shift 2
    until grep -q "^$when" "$work/run-$n.txt"; do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    grep -q "^$when" "$work/run-$n.txt" && eval "$action"
  done
  wait "$pid"
  local rc=$?
  cat "$work/run-$n.txt"
  [ $rc -eq 0 ] || { tail -40 "$work/err-$n.txt"; fail "run $n ($(basename "$script")) exited with $rc"; }
}
fill() { dd if=/dev/zero of="$data/filler" bs=64k 2>/dev/null; true; }

case $mode in
  full)
    run 1 "$drive/disk-full.drive" \
      "ok wait-until UI/MIDDLE_UI/ChatAIMainView visible" fill \
      "ok expect-visible-text 计算结果" 'rm -f "$data/filler"'
    grep -q "writing CHAT_DATA_KEY failed: database or disk is full" "$work/run-1.txt" "$work/err-1.txt" ||
      fail "the answered pair was not written while the disk was full"
    run 2 "$drive/disk-full-restart.drive"
    ;;
  readonly)
    run 1 "$drive/chat-first.drive"
    mount -o remount,ro "$data" || fail "cannot make the disk read-only"
    before=$(cd "$data" && sha256sum prefs.sqlite3*)
    run 2 "$drive/data-readonly.drive"
    [ "$(cd "$data" && sha256sum prefs.sqlite3*)" = "$before" ] || fail "the read-only store changed"
    [ "$(grep -c ' request DGG$' "$work/sandbox.log")" -eq 1 ] || fail "the restart registered again: the sign-in was not read"
    ;;
  *) fail "unknown mode $mode" ;;
esac
echo "data-disk: $mode passed"
