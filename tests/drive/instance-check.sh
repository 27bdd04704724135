#!/usr/bin/env bash
# instance-check.sh APP WORK DRIVE_DIR MODE: the app on one data folder, against the server
# at SANDBOX_URL (tests/drive/with-sandbox.sh starts it).
# MODE twice: a first start waits (instance-first.drive, logging on); a start on another data
#   folder runs beside it (startup.drive); a second start on the first's folder exits 0
#   quickly, and the first's script sees its window raised and ends well, its log saying so.
#   Then a start on a folder whose lock is held, with no app answering, stops (exit 3) and
#   leaves the store alone, and a start after the first was killed (lock and socket left by
#   a dead process) runs.
# MODE TERM|INT: that signal while the first start waits ends it with 0; the store is
#   checkpointed (no write-ahead log left) and holds what the run wrote.
set -uo pipefail
app=$1 work=$2 drives=$3 mode=$4
url=${SANDBOX_URL:?run me under with-sandbox.sh}
mkdir -p "$work"
rm -rf "$work/data" "$work/other" "$work/held" "$work/killed" "$work"/*.txt
export XDG_STATE_HOME="$work/state"
pids=()
trap 'for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; wait "$p" 2>/dev/null; done' EXIT
fail() { echo "instance-check: $*" >&2; exit 1; }

# Follows FILE until a line matches PATTERN; gives up when process PID ends first.
await_line() {
  local file=$1 pattern=$2 pid=$3
  touch "$file"
  grep -q -m1 -- "$pattern" < <(tail -n +1 -F --pid="$pid" "$file" 2>/dev/null)
}

# Starts the waiting first app on FOLDER (output in FILE) and returns once it is signed in.
start_first() {
  local folder=$1 file=$2
  (cd "$work" && exec "$app" --headless --log --drive "$drives/instance-first.drive" --data-dir "$folder" \
     --server "$url") >"$file" 2>&1 &
  first=$!
  pids+=("$first")
  await_line "$file" '^ok wait-until UI/TOP_UI/GuideView visible' "$first" || { cat "$file"; fail "the first start did not sign in"; }
}

# Runs the app to its end with a time limit; its exit code in $rc, its time in $took.
run_app() {
  local file=$1
  shift
  local start=$SECONDS
  (cd "$work" && exec timeout 60 "$app" --headless "$@") >"$file" 2>&1
  rc=$?
  took=$((SECONDS - start))
}

if [ "$mode" = twice ]; then
  start_first "$work/data" "$work/first.txt"

  run_app "$work/other.txt" --drive "$drives/startup.drive" --data-dir "$work/other" --server "$url"
  cat "$work/other.txt"
  [ $rc -eq 0 ] || fail "a start on another data folder exited with $rc"
  grep -q '^ok wait-until UI/BASE_UI/LoadingView hidden' "$work/other.txt" || fail "the start on another folder did not run"

  run_app "$work/second.txt" --drive "$drives/startup.drive" --data-dir "$work/data" --server "$url"
  cat "$work/second.txt"
  [ $rc -eq 0 ] || fail "the second start on the same folder exited with $rc"
  [ $took -le 15 ] || fail "the second start took $took s"
  grep -q 'already running on .*/data; its window was raised' "$work/second.txt" || fail "the second start did not say so"
  grep -q '^ok ' "$work/second.txt" && fail "the second start ran a script of its own"

  wait "$first"
  rc=$?
  cat "$work/first.txt"
  [ $rc -eq 0 ] || fail "the first start exited with $rc"
  grep -q '^ok wait-raised' "$work/first.txt" || fail "the first start's window was not raised"
  grep -q 'window raised: another start on this data folder' "$work/first.txt" || fail "the first start's log does not tell"
  grep -rq 'window raised: another start on this data folder' "$XDG_STATE_HOME/zarn-assistant" ||
    fail "the log file in the state folder does not tell"

  # A lock that a living process holds, with no app answering for the folder.
  mkdir -p "$work/held"
  exec 9>"$work/held/instance.lock"
  flock -n 9 || fail "cannot lock $work/held/instance.lock"
  run_app "$work/held.txt" --drive "$drives/loading.drive" --data-dir "$work/held"
  cat "$work/held.txt"
  [ $rc -eq 3 ] || fail "a start on a held folder exited with $rc"
  grep -q 'is in use by another zarn-assistant' "$work/held.txt" || fail "the start on a held folder did not say why"
  [ -e "$work/held/prefs.sqlite3" ] && fail "the start on a held folder opened its store"
  exec 9>&-

  # A first start killed outright leaves its lock file and its socket: the next one runs,
  # against the same server as the first (which knows the identity the first one made).
  start_first "$work/killed" "$work/killed.txt"
  kill -9 "$first"
  wait "$first" 2>/dev/null
  [ -e "$work/killed/instance.lock" ] || fail "the killed start left no lock file"
  run_app "$work/after.txt" --drive "$drives/loading.drive" --data-dir "$work/killed" --server "$url"
  cat "$work/after.txt"
  [ $rc -eq 0 ] || fail "the start after a killed one exited with $rc"
  grep -q '^ok quit' "$work/after.txt" || fail "the start after a killed one did not run"
  echo "instance-check: one app per data folder"
  exit 0
fi

start_first "$work/data" "$work/first.txt"
kill "-$mode" "$first"
wait "$first"
rc=$?
cat "$work/first.txt"
[ $rc -eq 0 ] || fail "SIG$mode ended the app with $rc"
grep -q "ending on SIG$mode" "$work/first.txt" || fail "the app did not tell the signal"
db="$work/data/prefs.sqlite3"
[ -s "$db-wal" ] && fail "the write-ahead log was left unmerged ($(stat -c %s "$db-wal") bytes)"
[ "$(sqlite3 "$db" 'PRAGMA integrity_check')" = ok ] || fail "the store does not check out"
[ "$(sqlite3 "$db" "SELECT value FROM prefs WHERE key = 'GETPriv'")" = 1 ] || fail "the agreement was not stored"
[ -n "$(sqlite3 "$db" "SELECT value FROM prefs WHERE key = 'userID'")" ] || fail "the sign-in was not stored"
echo "instance-check: SIG$mode ended the app cleanly"
