#!/usr/bin/env bash
# server-choice.sh APP WORK: run under with-sandbox.sh. The app starts with its own server,
# the settings keep the sandbox's address only after checking it (server-choice.drive), the
# next start uses the sandbox and starts no server of its own, and with 本机 again the model
# chosen there reaches the local server's configuration, its key only its environment.
set -euo pipefail
app=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
url=${SANDBOX_URL:?run me under with-sandbox.sh}
fail() { echo "server-choice: $*" >&2; exit 1; }
rm -rf "$work/data" "$work"/*.png "$work/other-port" && mkdir -p "$work"
# Something on loopback that is not our server: the stand-in model endpoint.
python3 "$here/chat-endpoint.py" "$work/other-port" "$work/other.log" &
other=$!
trap 'kill $other 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$work/other-port" ] && break; sleep 0.1; done
[ -s "$work/other-port" ] || fail "the stand-in endpoint did not start"
run() {  # run NAME DRIVE-TEXT
  printf '%s\n' "$2" >"$work/$1.drive"
  (cd "$work" && exec "$app" --headless --drive "$work/$1.drive" --data-dir "$work/data") >"$work/$1.log" 2>&1 || {
    cat "$work/$1.log" >&2; fail "$1: the drive script failed"; }
  grep -E "^(ok|FAIL)" "$work/$1.log"
}

run choose "$(cat "$here/local-first.drive"; sed -e "s|@SERVER_URL@|$url|" -e "s|@OTHER_URL@|http://127.0.0.1:$(cat "$work/other-port")/|" "$here/server-choice.drive")"
[ -s "$work/data/server/server.log" ] || fail "the first start did not start its own server"
choice=$work/data/connection.json
[ "$(stat -c %a "$choice")" = 600 ] || fail "connection.json is not private"
python3 - "$choice" "$url" <<'PY'
import json, sys
c = json.load(open(sys.argv[1]))
assert c == {"server": sys.argv[2], "upstream_url": "https://models.example/v1", "model": "example-model",
             "api_key": "sk-settings-test"}, c
PY

rm -rf "$work/data/server"
before=$(grep -c "request DSA" "$work/sandbox.log" || true)
run named "wait-until UI/MIDDLE_UI/ChatAIMainView visible 30
quit"
[ ! -e "$work/data/server" ] || fail "a start with a chosen server started its own"
[ "$(grep -c "request DSA" "$work/sandbox.log")" -gt "$before" ] || fail "the chosen server was not used"

python3 - "$choice" <<'PY'
import json, sys
c = json.load(open(sys.argv[1])); c["server"] = ""
json.dump(c, open(sys.argv[1], "w"))
PY
run local "wait-until UI/MIDDLE_UI/ChatAIMainView visible 30
quit"
python3 - "$work/data/server/config.json" <<'PY'
import json, sys
c = json.load(open(sys.argv[1]))
assert c["upstream"] == {"url": "https://models.example/v1/chat/completions", "model": "example-model",
                         "api_key_env": "ZARN_UPSTREAM_API_KEY"}, c
assert c["answer"]["demo_notice"] is False, c
PY
if grep -rq sk-settings-test "$work/data/server"; then fail "the key is in a file of the local server"; fi
echo "server-choice: passed"
