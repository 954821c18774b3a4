#!/usr/bin/env bash
# "Open With": installs the build into a throwaway prefix and opens three FLAC files one
# after another through the menu entry (GLib's launcher, as a file manager does). One
# program runs, with one window whose list holds the three files; a fourth file opened
# while the results window is shown waits in the list; a start that hands its file over
# has its launch's startup notification completed. Two starts at once after a copy was
# killed (its socket left behind) again give one program.
# Usage: bash open_with.sh <build>/app
APP_DIR=$(realpath "${1:?application folder}")
source "$(dirname "$0")/lib/xsession.bash"
build_dir=$(dirname "$APP_DIR")
prefix=$E2E_TMP/prefix
cmake --install "$build_dir" --prefix "$prefix" >"$E2E_TMP/install.log" 2>&1 || fail "install failed"
entry=$prefix/share/applications/ondavell.desktop
program=$(readlink -f "$prefix/lib/ondavell/ondavell")

music=$E2E_TMP/music
mkdir -p "$music"
for name in one two three four five six; do
  ffmpeg -nostdin -v error -f lavfi -i "sine=frequency=440:duration=0.5" "$music/$name.flac" ||
    fail "ffmpeg could not make $name.flac"
done
printf '[Ondavell]\nShowAgain=1\n' >"$XDG_CONFIG_HOME/Brastovel.ini"

# The ids of running copies of the installed program.
copies() {
  local pid
  for pid in $(pgrep -x ondavell); do
    [ "$(readlink -f "/proc/$pid/exe" 2>/dev/null)" = "$program" ] && echo "$pid"
  done
  return 0
}
one_copy() { [ "$(copies | wc -l)" -eq 1 ]; }
# The start opening $1 has ended (from gio's fork to the program's exit) and one copy runs.
handed_over() { ! pgrep -f -- "$1" >/dev/null && one_copy; }
# The sources of the newest run log, once it has them.
newest_sources() {
  local log
  log=$(ls -t "$XDG_STATE_HOME"/ondavell/run-*.log 2>/dev/null | head -1)
  [ -n "$log" ] && sed -n 's/^Sources (\([0-9]*\)):$/\1/p' "$log"
}
open_with() { (cd "$HOME" && gio launch "$entry" "$@") >>"$E2E_TMP/launch.log" 2>&1 || fail "gio launch failed"; }

start_x
start_window_manager

open_with "$music/one.flac"
main=$(wait_window_sized Ondavell 536 331 30) ||
  fail "no main window; $(windows_told) launch: $(tail -c 300 "$E2E_TMP/launch.log")"
first=$(copies)
open_with "$music/two.flac"
wait_for 20 handed_over "$music/two.flac" || fail "a second copy kept running: $(copies | xargs)"
open_with "$music/three.flac"
wait_for 20 handed_over "$music/three.flac" || fail "a third copy kept running: $(copies | xargs)"
[ "$(copies)" = "$first" ] || fail "the first copy is no longer the one running"
[ "$(windows_sized Ondavell 536 331 | wc -l)" -eq 1 ] || fail "more than one main window"

# A start that hands its files over ends its launch's startup notification through the
# running copy at once; otherwise a launcher's busy pointer stays until its time-out.
"$build_dir/tests/startup_messages" >"$E2E_TMP/startup.log" 2>&1 &
E2E_PIDS+=($!)
wait_for 10 grep -qx ready "$E2E_TMP/startup.log" || fail "no listener for startup messages"
begun=$(date +%s%N)
(cd "$HOME" && DESKTOP_STARTUP_ID=ondavell-e2e_TIME0 "$prefix/bin/ondavell" "$music/none.flac") ||
  fail "the start that handed over failed"
wait_for 10 grep -qx 'remove: ID=ondavell-e2e_TIME0' "$E2E_TMP/startup.log" ||
  fail "the launch's startup notification was not completed: $(cat "$E2E_TMP/startup.log")"
echo "startup notification completed $(( ($(date +%s%N) - begun) / 1000000 )) ms after the start"

# The list holds exactly the three files: a run over it names three sources.
convert_list() {
  xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
  click_at "$main" 268 273 # "Start Converting"
  wait_window_sized Ondavell 536 631 120 || fail "no results window"
}
results=$(convert_list)
[ "$(newest_sources)" = 3 ] || fail "the run had $(newest_sources) sources, wanted 3"

# While the results window is shown, a file opened with the program waits in the list.
open_with "$music/four.flac"
wait_for 20 handed_over "$music/four.flac" || fail "a copy started beside the results window"
xwininfo -id "$results" | grep -q IsViewable || fail "the results window went away"
click_at "$results" 130 610 # "< Back"
wait_gone "$results" 10 || fail "the results window stayed"
shown() { xwininfo -id "$1" | grep -q IsViewable; }
wait_for 10 shown "$main" || fail "the main window did not come back"
convert_list >/dev/null
[ "$(newest_sources)" = 4 ] || fail "the second run had $(newest_sources) sources, wanted 4"

# A copy killed outright leaves its socket; two starts at once still give one copy.
kill -KILL "$first"
timeout 10 tail --pid="$first" -f /dev/null || fail "the program did not end"
[ -S "$XDG_RUNTIME_DIR/ondavell.socket" ] || fail "no socket was left to clean"
open_with "$music/five.flac" &
racing=$!
open_with "$music/six.flac"
wait "$racing"
wait_for 30 test "$(copies | wc -l)" -ge 1 || fail "no copy started"
wait_window_sized Ondavell 536 331 30 >/dev/null || fail "no main window after the restart"
wait_for 20 one_copy || fail "two starts at once left $(copies | wc -l) copies"
# The copy the launcher started is no child of this script: end it before the cleanup
# removes the folders it writes in.
for pid in $(copies); do
  kill "$pid" 2>/dev/null || true
  timeout 10 tail --pid="$pid" -f /dev/null || true
done
echo "open with: one copy took four files in two runs; racing starts after a kill gave one copy"
