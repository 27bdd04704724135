#!/usr/bin/env bash
# local-upstream.sh APP WORK: the app, without --server and with --upstream/--model, asks
# the stand-in endpoint (chat-endpoint.py) through the server it starts; afterwards the
# endpoint has seen the questions with their context as messages and the key as a bearer
# token, the key is nowhere in the server's files, and only the answered question was counted.
set -euo pipefail
app=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "local-upstream: $*" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$work"
python3 "$here/chat-endpoint.py" "$work/port" "$work/endpoint.log" &
endpoint=$!
trap 'kill $endpoint 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || fail "the stand-in endpoint did not start"
key=sk-local-test-4711
cat "$here/local-first.drive" "$here/local-upstream.drive" >"$work/run.drive"
(cd "$work" && ZARN_API_KEY=$key exec "$app" --headless --drive "$work/run.drive" --data-dir "$work/data" \
   --upstream "http://127.0.0.1:$(cat "$work/port")/v1" --model stand-in-model) >"$work/drive.log" 2>&1 || {
  cat "$work/drive.log" >&2; fail "the drive script failed"; }
cat "$work/drive.log"

python3 - "$work/endpoint.log" "$key" <<'PY'
import json, sys
seen = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
# Qt Network sends a request once more when its connection closes before any answer.
if len(seen) == 5:
    assert seen[4]["body"] == seen[3]["body"], "the fifth request is not the dropped one again"
assert len(seen) in (4, 5), f"{len(seen)} requests"
for s in seen:
    assert s["path"] == "/v1/chat/completions", s["path"]
    assert s["authorization"] == "Bearer " + sys.argv[2], s["authorization"]
    assert s["body"]["model"] == "stand-in-model", s["body"]
talk = [(m["role"], m["content"]) for m in seen[1]["body"]["messages"] if m["role"] != "system"]
assert talk == [("user", "第一个问题"), ("assistant", "模型的回答：第一个问题"), ("user", "请回答401")], talk
# The context is the last few pairs of the chat; those that got no answer are left out.
talk = [(m["role"], m["content"]) for m in seen[3]["body"]["messages"] if m["role"] != "system"]
assert talk == [("user", "请断开")], talk
print(f"endpoint: {len(seen)} requests, the context as messages, the key as a bearer token")
PY
if grep -rq "$key" "$work/data/server" "$work/drive.log"; then fail "the key is in a file of the server or the log"; fi
questions=$(sqlite3 "$work/data/server/server.sqlite3" "SELECT COALESCE(SUM(questions), 0) FROM daily")
[ "$questions" = 1 ] || fail "$questions questions counted, 1 answered"
echo "local-upstream: passed"
