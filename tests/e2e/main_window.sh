#!/usr/bin/env bash
# Starts the real program under Xvfb and checks the main window a user first sees.
APP_DIR=${1:?application folder}
source "$(dirname "$0")/lib/xsession.bash"
start_x

"$APP_DIR/ondavell" >"$E2E_TMP/out.log" 2>&1 &
E2E_PIDS+=($!)
app_pid=$!

wid=$(window_named Ondavell) || true
[ -n "$wid" ] || fail "no window titled Ondavell appeared"
count=$(xdotool search --onlyvisible --name '^Ondavell$' | wc -l)
[ "$count" -eq 1 ] || fail "expected one visible Ondavell window, saw $count"

info=$(xwininfo -id "$wid")
width=$(awk '/Width:/ {print $2}' <<<"$info")
height=$(awk '/Height:/ {print $2}' <<<"$info")
left=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
top=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
[ "$width" = 536 ] && [ "$height" = 331 ] || fail "client area ${width}x${height}, wanted 536x331"
[ $(( (1280 - 536) / 2 - left )) -le 1 ] && [ $(( left - (1280 - 536) / 2 )) -le 1 ] ||
  fail "not centred horizontally (left $left)"
[ $(( (1024 - 331) / 2 - top )) -le 1 ] && [ $(( top - (1024 - 331) / 2 )) -le 1 ] ||
  fail "not centred vertically (top $top)"

ini=$XDG_CONFIG_HOME/Brastovel.ini
wait_for 10 grep -q '^kbps=128 kbps$' "$ini" || fail "settings do not hold kbps=128 kbps"
grep -q '^\[Ondavell\]$' "$ini" || fail "settings section missing"

kill -0 "$app_pid" || fail "the program ended by itself"
echo "main window: ${width}x${height} at ${left},${top}"
