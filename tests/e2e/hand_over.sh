#!/usr/bin/env bash
# The running copy attacked through its own user's files and its slowness, with the real
# program under Xvfb: a running copy that stands still for longer than a later start
# waits must not take that start's file as well (each file goes to exactly one copy),
# and a run-log folder that a neighbour made a link into a shared folder, with names
# planted to sort after every run, must neither be written nor lose the user's logs.
# Usage: bash hand_over.sh <build>/app
APP_DIR=${1:?application folder}
source "$(dirname "$0")/lib/xsession.bash"

shared=$(mktemp -d /tmp/ondavell-shared-logs.XXXXXX)
chmod 1777 "$shared"
trap 'e2e_cleanup; rm -rf "$shared"' EXIT

music=$E2E_TMP/music
mkdir -p "$music"
for name in late sync linked; do
  ffmpeg -nostdin -v error -f lavfi -i "sine=frequency=440:duration=0.5" "$music/$name.flac" ||
    fail "ffmpeg could not make $name.flac"
done
printf '[Ondavell]\nShowAgain=1\n' >"$XDG_CONFIG_HOME/Brastovel.ini"

start_x
start_window_manager

# Starts the program with the given arguments; prints its process id.
start_copy() {
  "$APP_DIR/ondavell" "$@" >>"$E2E_TMP/program.log" 2>&1 &
  echo $!
}
# Converts the list of the main window $1 and closes the results, which ends its copy
# $2; prints the sources its run log names.
convert_and_end() {
  xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
  click_at "$1" 268 273 # "Start Converting"
  local results
  results=$(wait_new_window Ondavell 120 "$1" "${@:3}") || fail "no results window"
  wmctrl -i -c "$results"
  timeout 20 tail --pid="$2" -f /dev/null || fail "closing the results did not end the copy"
  sed -n 's/^  \(\/.*\)$/\1/p' "$XDG_STATE_HOME"/ondavell/run-*-"$2".log
}

first=$(start_copy)
E2E_PIDS+=("$first")
main=$(wait_window_sized Ondavell 536 331 30) || fail "no main window"

# The running copy stands still; a later start waits for it (10 s), then opens a window of
# its own with its file.
kill -STOP "$first"
begun=$SECONDS
second=$(start_copy "$music/late.flac")
E2E_PIDS+=("$second")
two_windows() { [ "$(windows_sized Ondavell 536 331 | wc -l)" -eq 2 ]; }
wait_for 40 two_windows || fail "the later start opened no window of its own"
echo "a start gave up on a running copy that stood still after $((SECONDS - begun)) s"
other=$(windows_sized Ondavell 536 331 | grep -vx "$main")
kill -CONT "$first"
# Once it runs again, what it takes is what a start hands over from then on.
"$APP_DIR/ondavell" "$music/sync.flac" || fail "the hand-over after the pause failed"

taken_by_first=$(convert_and_end "$main" "$first" "$other")
[ "$taken_by_first" = "$music/sync.flac" ] ||
  fail "the running copy converted: $(echo $taken_by_first)"
taken_by_second=$(convert_and_end "$other" "$second")
[ "$taken_by_second" = "$music/late.flac" ] ||
  fail "the later start converted: $(echo $taken_by_second)"

# The log folder is a link into a shared folder holding an earlier log of the user's
# and, planted by a neighbour, names that sort after every run.
export XDG_STATE_HOME=$E2E_TMP/linked-state
mkdir -p "$XDG_STATE_HOME"
ln -s "$shared" "$XDG_STATE_HOME/ondavell"
echo "an earlier run" >"$shared/run-20260101-000000.000-1.log"
for i in $(seq 1 12); do
  setpriv --reuid=nobody --regid=nogroup --clear-groups \
    touch "$shared/run-99991231-235959.$(printf %03d "$i")-1.log"
done
planted=$(ls -A "$shared")
third=$(start_copy "$music/linked.flac")
E2E_PIDS+=("$third")
window=$(wait_window_sized Ondavell 536 331 30) || fail "no main window with the link"
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
click_at "$window" 268 273
results=$(wait_new_window Ondavell 120 "$window") || fail "no results window with the link"
[ "$(ls -A "$shared")" = "$planted" ] || fail "the shared folder changed: $(ls -A "$shared" | xargs)"
wmctrl -i -c "$results"
timeout 20 tail --pid="$third" -f /dev/null || fail "closing the results did not end the copy"
echo "hand-over: each file went to one copy; a linked log folder was left alone"
