#!/usr/bin/env bash
# The running copy comes to the front for a later start under a window manager that
# guards the focus (metacity, as GNOME on X11 has it): the launch's own time decides. A
# hand-over launched before the user's last action in another program only asks for
# attention, as the window manager rules; one launched after it raises and activates
# the window. Passed over, with a line saying so, where metacity is not installed.
# Usage: bash raise.sh <build>/app [folder for a screenshot]
APP_DIR=${1:?application folder}
SHOTS=${2:-}
source "$(dirname "$0")/lib/xsession.bash"
command -v metacity >/dev/null || { echo "SKIPPED: metacity is not installed"; exit 0; }
server_time() { "$(dirname "$APP_DIR")/tests/startup_messages" --time; }

music=$E2E_TMP/music
mkdir -p "$music"
for name in early late; do
  ffmpeg -nostdin -v error -f lavfi -i "sine=frequency=440:duration=0.5" "$music/$name.flac" ||
    fail "ffmpeg could not make $name.flac"
done
printf '[Ondavell]\nShowAgain=1\n' >"$XDG_CONFIG_HOME/Brastovel.ini"

start_x
dbus-run-session -- metacity --sm-disable --no-composite >"$E2E_TMP/metacity.log" 2>&1 &
E2E_PIDS+=($!)
wait_for 60 wmctrl -m || fail "metacity did not start"

"$APP_DIR/ondavell" >>"$E2E_TMP/program.log" 2>&1 &
E2E_PIDS+=($!)
main=$(wait_window_sized Ondavell 536 331 30) || fail "no main window"

# The user turns to another program, lying over the window, and types there after a
# launch was asked for: the program notes the time of each key, as toolkits do.
xmessage -title Elsewhere -geometry 800x500+240+260 "working elsewhere" &
E2E_PIDS+=($!)
elsewhere=$(window_named Elsewhere) || fail "no other window"
xdotool windowactivate --sync "$elsewhere"
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
wait_for 10 active_is "$elsewhere" || fail "the other window did not take the focus"
launched_early=$(server_time)
xprop -id "$elsewhere" -f _NET_WM_USER_TIME 32c -set _NET_WM_USER_TIME "$(server_time)"
wants_attention() { xprop -id "$main" _NET_WM_STATE | grep -q DEMANDS_ATTENTION; }

DESKTOP_STARTUP_ID=e2e-early_TIME$launched_early "$APP_DIR/ondavell" "$music/early.flac" ||
  fail "the early hand-over failed"
wait_for 10 wants_attention || fail "the early launch did not make the window ask for attention"
active_is "$elsewhere" || fail "a launch older than the user's last action took the focus"

launched_late=$(server_time)
DESKTOP_STARTUP_ID=e2e-late_TIME$launched_late "$APP_DIR/ondavell" "$music/late.flac" ||
  fail "the late hand-over failed"
wait_for 10 active_is "$main" || fail "the late launch did not activate the window"
# The window manager weighed the launch's own time, which the window gives as the time
# of its user's last action (on the window it names for that, if any).
keeper=$(xprop -id "$main" _NET_WM_USER_TIME_WINDOW | sed -n 's/.*# //p')
user_time=$(xprop -id "${keeper:-$main}" _NET_WM_USER_TIME | sed -n 's/.* = //p')
[ "$user_time" = "$launched_late" ] || fail "the window's user time is $user_time, not the launch's $launched_late"
[ -n "$SHOTS" ] && mkdir -p "$SHOTS" && import -window root "$SHOTS/raised-under-metacity.png"
echo "under metacity: a launch before the user's last action asked for attention, one after it raised the window"
