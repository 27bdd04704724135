#!/usr/bin/env bash
# local-server-retry.sh BIN_DIR WORK: the app beside a zarn-server that fails its first start
# (a wrapper around the real one) runs local-server-retry.drive; then no server is left.
set -euo pipefail
bin=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work/bin"
cp "$bin/zarn-assistant" "$work/bin/"
cat >"$work/bin/zarn-server" <<WRAP
#!/bin/sh
if [ ! -e "$work/failed-once" ]; then touch "$work/failed-once"; echo "zarn-server: refusing the first start" >&2; exit 1; fi
exec "$bin/zarn-server" "\$@"
WRAP
chmod +x "$work/bin/zarn-server"
export ZARN_RESOURCES=$bin/resources PATH=/usr/bin:/bin
(cd "$work" && exec "$work/bin/zarn-assistant" --headless --drive "$here/local-server-retry.drive" --data-dir "$work/data")
grep -q "refusing the first start" "$work/data/server/server.log"
for _ in $(seq 50); do pgrep -f -- "zarn-server .*--db $work/data/server/" >/dev/null || exit 0; sleep 0.1; done
echo "local-server-retry: a server of $work/data is still running" >&2
exit 1
