#!/usr/bin/env bash
# chat-drive.sh APP WORK [--same-dumps] SCRIPT...: runs the app headless through each drive
# script in turn on one data directory (so later scripts see a restart) against the server
# at SANDBOX_URL (tests/drive/with-sandbox.sh starts it), and returns the first failing
# exit code.
# --same-dumps: the last element dump of the first script must equal the first dump of
# the last one (a typed answer against the same answer rebuilt from the saved history).
# --log-count TEXT N (repeatable): afterwards, the sandbox's log (WORK/sandbox.log, as
# with-sandbox.sh writes it) has exactly N lines that end in TEXT ("request DGG").
# --kill-when TEXT: the first script's app is killed (SIGKILL, as the system ends an app)
# as soon as the sandbox's log has a line that ends in TEXT; it must still be running then.
set -uo pipefail
app=$1 work=$2
shift 2
same=0
counts=()
kill_when=""
while :; do
  case "${1:-}" in
    --same-dumps) same=1; shift ;;
    --log-count) counts+=("$2" "$3"); shift 3 ;;
    --kill-when) kill_when=$2; shift 2 ;;
    *) break ;;
  esac
done

# How many lines of the sandbox's log end in TEXT after the program's prefix
# ("zarn-server [info] ").
log_lines() {
  awk -v t="$1" '{ n = length($0) - length(t); if (n >= 0 && substr($0, n + 1) == t && (n == 0 || substr($0, n, 1) == " ")) c++ } END { print c + 0 }' "$work/sandbox.log" 2>/dev/null
}
url=${SANDBOX_URL:?run me under with-sandbox.sh}
mkdir -p "$work"
rm -rf "$work/data" "$work"/run-*.txt

n=0
for script in "$@"; do
  n=$((n + 1))
  if [ $n -eq 1 ] && [ -n "$kill_when" ]; then
    (cd "$work" && exec "$app" --headless --drive "$script" --data-dir "$work/data" --server "$url") \
      >"$work/run-$n.txt" 2>&1 &
    pid=$!
    for _ in $(seq 1 1200); do
      [ "$(log_lines "$kill_when")" -gt 0 ] && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if [ "$(log_lines "$kill_when")" -eq 0 ] || ! kill -9 "$pid" 2>/dev/null; then
      wait "$pid"
      cat "$work/run-$n.txt"
      echo "chat-drive: no \"$kill_when\" in the sandbox's log while $(basename "$script") ran" >&2
      exit 1
    fi
    wait "$pid" 2>/dev/null
    cat "$work/run-$n.txt"
    echo "chat-drive: killed $(basename "$script") after \"$kill_when\""
    continue
  fi
  (cd "$work" && "$app" --headless --drive "$script" --data-dir "$work/data" --server "$url") \
    >"$work/run-$n.txt" 2>&1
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
for ((i = 0; i < ${#counts[@]}; i += 2)); do
  text=${counts[i]} want=${counts[i + 1]}
  got=$(log_lines "$text")
  if [ "${got:-0}" -ne "$want" ]; then
    echo "chat-drive: the sandbox log has $got lines \"$text\", not $want" >&2
    exit 1
  fi
  echo "chat-drive: the sandbox log has $want lines \"$text\""
done
exit 0
