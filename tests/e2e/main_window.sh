#!/usr/bin/env bash
# Starts the real program under Xvfb with a window manager and checks the main window a
# user first sees: its size, its outer frame centred on the screen, the stored bitrate.
APP_DIR=${1:?application folder}
source "$(dirname "$0")/lib/xsession.bash"
start_x
start_window_manager

"$APP_DIR/ondavell" >"$E2E_TMP/out.log" 2>&1 &
E2E_PIDS+=($!)
app_pid=$!

# The splash comes first under the same title; the main window has the designed size.
wid=$(wait_window_sized Ondavell 536 331 30) || fail "no 536x331 window titled Ondavell appeared"
wait_for 10 test "$(xdotool search --onlyvisible --name '^Ondavell$' | wc -l)" -eq 1 ||
  fail "expected one visible Ondavell window, saw $(xdotool search --onlyvisible --name '^Ondavell$' | wc -l)"

# Centred by the frame (title bar and borders included), not by the client area alone.
wait_for 10 has_title_bar "$wid" || fail "the window manager put no title bar on the window"
wait_for 10 frame_centred "$wid" || fail "frame not centred: $(frame_geometry "$wid") on 1280x1024"

ini=$XDG_CONFIG_HOME/Brastovel.ini
wait_for 10 grep -q '^kbps=128 kbps$' "$ini" || fail "settings do not hold kbps=128 kbps"
grep -q '^\[Ondavell\]$' "$ini" || fail "settings section missing"

kill -0 "$app_pid" || fail "the program ended by itself"
echo "main window: frame $(frame_geometry "$wid")"

# A session that asks for Wayland where Qt's Wayland plugin is not installed gets the
# window through X11 instead of an abort.
kill -TERM "$app_pid"
timeout 10 tail --pid="$app_pid" -f /dev/null || fail "the program did not end"
if [ ! -e "$(qtpaths6 --plugin-dir 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)/platforms/libqwayland-generic.so" ]; then
  QT_QPA_PLATFORM=wayland XDG_SESSION_TYPE=wayland "$APP_DIR/ondavell" >"$E2E_TMP/wayland.log" 2>&1 &
  E2E_PIDS+=($!)
  wait_window_sized Ondavell 536 331 30 >/dev/null ||
    { cat "$E2E_TMP/wayland.log" >&2; fail "no window when Wayland was asked for without its plugin"; }
fi
