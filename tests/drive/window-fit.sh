#!/usr/bin/env bash
# window-fit.sh APP WORK DRIVE_DIR: real windows on X servers of several sizes (Xvfb, no
# window manager), against the server at SANDBOX_URL. The first window fits the screen at
# scale factors 1 and 2 (at most 90 % of its height) and shows the agree button; a size and
# place saved on a larger screen come back shrunk and on this screen.
set -uo pipefail
app=$1 work=$2 drives=$3
url=${SANDBOX_URL:?run me under with-sandbox.sh}
command -v Xvfb >/dev/null || { echo "window-fit: Xvfb is not installed" >&2; exit 1; }
mkdir -p "$work"
xpid=""
trap '[ -n "$xpid" ] && kill "$xpid" 2>/dev/null; wait 2>/dev/null' EXIT
fail() { echo "window-fit: $*" >&2; exit 1; }

# Starts Xvfb at WIDTHxHEIGHT on a display it picks itself; sets DISPLAY.
start_x() {
  [ -n "$xpid" ] && { kill "$xpid"; wait "$xpid" 2>/dev/null; }
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 "$1x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xpid=$!
  local n=""
  read -r -t 10 n <&"$fd" || fail "Xvfb did not start"
  exec {fd}>&-
  export DISPLAY=":$n"
}

# check NAME SCREEN SCALE [CONFIG]: one start; CONFIG is the saved window settings to start from.
check() {
  local name=$1 screen=$2 scale=$3 config=${4:-}
  local dir="$work/$name"
  rm -rf "$dir" && mkdir -p "$dir/config/zarn-assistant"
  [ -n "$config" ] && printf '%s\n' "$config" >"$dir/config/zarn-assistant/window.conf"
  start_x "$screen"
  (cd "$dir" && XDG_CONFIG_HOME="$dir/config" XDG_STATE_HOME="$dir/state" QT_SCALE_FACTOR=$scale \
     QT_QPA_PLATFORM=xcb timeout 120 "$app" --drive "$drives/window-fit.drive" --data-dir "$dir/data" --server "$url") \
    >"$dir/out.txt" 2>&1
  local rc=$?
  [ $rc -eq 0 ] || { cat "$dir/out.txt"; fail "$name: exit $rc"; }
  local size
  size=$(sed -n 's/^ok screenshot first\.png (\([0-9]*x[0-9]*\),.*/\1/p' "$dir/out.txt")
  [ -n "$size" ] || { cat "$dir/out.txt"; fail "$name: no screenshot line"; }
  local w=${size%x*} h=${size#*x} sw=${screen%x*} sh=${screen#*x}
  # Logical pixels against the screen's, at this scale.
  [ $((w * scale)) -le "$sw" ] && [ $((h * scale * 10)) -le $((sh * 9)) ] ||
    fail "$name: a window of ${size} at scale $scale does not fit $screen"
  echo "ok $name: ${size} at scale $scale on $screen"
  last_size=$size
}

check laptop 1366x768 1
check fullhd 1920x1080 1
check large-scale2 2560x1440 2
# Saved on a larger screen, at a place off this one: shrunk and brought back.
check shrunk 1366x768 1 $'[General]\nsize=@Size(1600 1300)\nposition=@Point(3000 2000)'
saved=$(sed -n 's/^size=@Size(\([0-9]*\) \([0-9]*\))/\1x\2/p' "$work/shrunk/config/zarn-assistant/window.conf")
pos=$(sed -n 's/^position=@Point(\([-0-9]*\) \([-0-9]*\))/\1 \2/p' "$work/shrunk/config/zarn-assistant/window.conf")
read -r px py <<<"$pos"
[ -n "$px" ] && [ "$px" -ge 0 ] && [ "$px" -lt 1366 ] && [ "$py" -ge 0 ] && [ "$py" -lt 768 ] ||
  fail "shrunk: the window was left at $pos, off the 1366x768 screen"
echo "ok shrunk: kept as $saved at $pos"
# The size the user gave it comes back as it was.
check kept 1920x1080 1 $'[General]\nsize=@Size(900 700)\nposition=@Point(100 80)'
[ "$last_size" = 900x700 ] || fail "kept: the saved 900x700 came back as $last_size"
echo "window-fit: all fit"
