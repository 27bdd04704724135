#!/usr/bin/env bash
# history-cli.sh APP WORK: `zarn-assistant history ...` on data folders of its own, with no
# display and no server. A folder with the old preference histories (more than ten pairs)
# is listed, searched and exported; its archive goes into a fresh folder twice; bad ids,
# formats and archives exit 2 with a message and change nothing.
set -uo pipefail
app=$1 work=$2
rm -rf "$work" && mkdir -p "$work/old" "$work/new"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export XDG_STATE_HOME="$work/state"
fail() { echo "history-cli: $*" >&2; exit 1; }
run() { "$app" "$@" >"$work/out.txt" 2>"$work/err.txt"; echo $? >"$work/rc.txt"; }
rc() { cat "$work/rc.txt"; }

pairs='{"question":"北京烤鸭怎么做","answer":"先腌制一夜，再用果木烤制。"}'
for i in $(seq 2 12); do pairs+=",{\"question\":\"第${i}个问题\",\"answer\":\"第${i}个回答\"}"; done
sqlite3 "$work/old/prefs.sqlite3" \
  "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value);
   INSERT INTO prefs VALUES ('CHAT_DATA_KEY', 3, '[$pairs]');
   INSERT INTO prefs VALUES ('PRO_DATA_KEY', 3, '{\"健身教练\":[{\"question\":\"新手怎么练腿\",\"answer\":\"从深蹲开始\"}]}');"

# The listing: id, kind, pairs, ISO 8601 time, title; tab-separated, newest first.
run --data-dir "$work/old" history list
[ "$(rc)" = 0 ] || fail "list exit $(rc): $(cat "$work/err.txt")"
[ "$(wc -l <"$work/out.txt")" = 2 ] || fail "list: $(cat "$work/out.txt")"
grep -qP '^[0-9]+\tchat\t12\t\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ\t北京烤鸭怎么做$' "$work/out.txt" || fail "list: $(cat "$work/out.txt")"
grep -qP '^[0-9]+\tpro\t1\t\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ\t新手怎么练腿$' "$work/out.txt" || fail "list: $(cat "$work/out.txt")"
chat=$(grep -P '\tchat\t' "$work/out.txt" | cut -f1)

# Search: two characters (a scan), three and more (the index); the match marked.
check_search() {
  local words=$1 expected=$2
  run --data-dir "$work/old" history search $words
  [ "$(rc)" = 0 ] || fail "search $words: exit $(rc)"
  [ "$(cut -f3 "$work/out.txt" | paste -sd'|')" = "$expected" ] || fail "search $words: $(cat "$work/out.txt")"
  grep -qvP '^[0-9]+\t\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ\t' "$work/out.txt" && fail "search $words: $(cat "$work/out.txt")"
  return 0
}
check_search 烤鸭 "北京[烤鸭]怎么做"
check_search 果木烤 "先腌制一夜，再用[果木烤]制。"
check_search 第12个回答 "[第12个回答]"
check_search 深蹲 "从[深蹲]开始"
check_search 火锅店 ""

# Export: each format a file with the title and the app's name.
for f in md html pdf; do
  run --data-dir "$work/old" history export "$chat" --format $f -o "$work/chat.$f"
  [ "$(rc)" = 0 ] || fail "export $f: exit $(rc): $(cat "$work/err.txt")"
  [ -s "$work/chat.$f" ] || fail "export $f: no file"
done
grep -q '^# 北京烤鸭怎么做' "$work/chat.md" || fail "md: $(head -3 "$work/chat.md")"
grep -q 'Zarn 智能助手' "$work/chat.md" || fail "md: no app name"
grep -q '第12个回答' "$work/chat.md" || fail "md: the last answer is missing"
grep -q '<title>北京烤鸭怎么做</title>' "$work/chat.html" || fail "html: no title"
[ "$(head -c 5 "$work/chat.pdf")" = "%PDF-" ] || fail "pdf: not a PDF"
grep -aq 'NotoSansCJK' "$work/chat.pdf" || fail "pdf: no Chinese font"

# A bad id or format: exit 2, a message, no file.
bad() {
  local what=$1; shift
  run "$@"
  [ "$(rc)" = 2 ] || fail "$what: exit $(rc), not 2"
  grep -q "$what" "$work/err.txt" || fail "$what: $(cat "$work/err.txt")"
}
bad 'no conversation with the id "999"' --data-dir "$work/old" history export 999 --format md -o "$work/x.md"
bad 'no conversation with the id "abc"' --data-dir "$work/old" history export abc --format md -o "$work/x.md"
bad 'unknown format "docx"' --data-dir "$work/old" history export "$chat" --format docx -o "$work/x.md"
bad 'unknown command "remove"' --data-dir "$work/old" history remove
[ -e "$work/x.md" ] && fail "a refused export wrote a file"

# The archive into a fresh folder, twice: the second time adds nothing.
run --data-dir "$work/old" history export-all -o "$work/all.json"
[ "$(rc)" = 0 ] || fail "export-all: exit $(rc)"
run --data-dir "$work/new" history import "$work/all.json"
grep -qx 'imported 26 messages' "$work/out.txt" || fail "import: $(cat "$work/out.txt") $(cat "$work/err.txt")"
run --data-dir "$work/new" history import "$work/all.json"
grep -qx 'imported 0 messages' "$work/out.txt" || fail "import again: $(cat "$work/out.txt")"
"$app" --data-dir "$work/old" history list | cut -f2- >"$work/old.txt"
"$app" --data-dir "$work/new" history list | cut -f2- >"$work/new.txt"
cmp -s "$work/old.txt" "$work/new.txt" || fail "the imported list differs: $(cat "$work/new.txt")"
bad 'not a conversation archive' --data-dir "$work/new" history import <(echo '{"format":"x","version":1}')
bad 'not a JSON archive' --data-dir "$work/new" history import "$work/chat.md"
"$app" --data-dir "$work/new" history list | cut -f2- | cmp -s - "$work/new.txt" || fail "a refused archive changed the store"
echo "history-cli: ok"
