#!/usr/bin/env bash
# install-run.sh BUILD_DIR WORK SCRIPT [local]: installs the build into a fresh prefix under
# WORK, checks the installed layout and --version, then runs the installed app headless
# through SCRIPT against the installed server (its resources found from its own location);
# with `local`, without --server, so that the app starts its own (local-server-check.sh).
set -euo pipefail
build=$1 work=$2 script=$3 mode=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
prefix=$work/prefix
rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$prefix" >"$work/install.txt"

for f in bin/zarn-assistant bin/zarn-server share/applications/zarn-assistant.desktop \
         share/icons/hicolor/48x48/apps/zarn-assistant.png share/icons/hicolor/256x256/apps/zarn-assistant.png \
         share/zarn-assistant/resources/UI/UICanvas.qml share/zarn-assistant/resources/settings/defaults.json \
         share/zarn-assistant/resources/Simulation_Pop.txt; do
  [ -e "$prefix/$f" ] || { echo "install-run: $f was not installed" >&2; exit 1; }
done
[ ! -e "$prefix/bin/resources" ] || { echo "install-run: resources beside the installed program" >&2; exit 1; }

# No secret of the servers ships: not in any installed resource, not in the opened ID record
# (the sandbox's configuration holds them; a build with ZARN_CLIENT_WECHAT_EXCHANGE is exempt).
if ! grep -q '^ZARN_CLIENT_WECHAT_EXCHANGE:BOOL=ON$' "$build/CMakeCache.txt"; then
  resources=$prefix/share/zarn-assistant/resources
  "$build/bin/zarn-cipher" --settings "$resources/settings/defaults.json" open-id "$resources/Data/ID/SettingIDCfg.txt" \
    >"$work/id.json"
  grep -q '"m_wxAppID"' "$work/id.json" || { echo "install-run: the ID record did not open" >&2; exit 1; }
  for pointer in app_secret access_key_secret; do
    secret=$(sed -n "s/^ *\"$pointer\": *\"\([^\"]*\)\".*/\1/p" "$here/../../server/data/config.json")
    [ ${#secret} -ge 16 ] || { echo "install-run: no $pointer in the sandbox's configuration" >&2; exit 1; }
    if grep -rlF -- "$secret" "$resources" "$work/id.json"; then
      echo "install-run: the $pointer of the servers was installed (the files above)" >&2
      exit 1
    fi
  done
  echo "install-run: no secret in the installed resources"
fi
version=$("$prefix/bin/zarn-assistant" --version)
[[ $version =~ ^zarn-assistant\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "install-run: --version said \"$version\"" >&2; exit 1; }
echo "$version"

# The programs are started from elsewhere: nothing of the build tree is on their way.
cd "$work"
[ "$mode" != local ] || exec "$here/local-server-check.sh" "$prefix" "$work" "$script"
"$here/with-sandbox.sh" "$prefix/bin/zarn-server" "$work" \
  bash -c '"$0" --headless --drive "$1" --data-dir "$2/data" --server "$SANDBOX_URL"' \
  "$prefix/bin/zarn-assistant" "$script" "$work"
