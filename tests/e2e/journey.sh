#!/usr/bin/env bash
# The whole journey of a user through the real program under Xvfb, by real input
# events and the real dialogs: start with the splash, tick "Hide this at next startup",
# pick a bitrate, add the sample files and a folder, delete a row, convert, save into
# a folder, go back, convert again, save from the keyboard, close. Then check what is on
# disk.
APP_DIR=${1:?application folder}
export ONDAVELL_SHORT_SPLASH=0 # the full pause, so the check box can be ticked meanwhile
source "$(dirname "$0")/lib/xsession.bash"

music=$E2E_TMP/music
out=$E2E_TMP/saved
mkdir -p "$music/Live Set/disc 2" "$out"
make_flac() {
  ffmpeg -nostdin -v error -f lavfi -i "sine=frequency=$2:duration=2" -ac 2 \
    -metadata title="$3" -metadata artist="Journey Artist" -metadata album="Journey" \
    -f flac "$1" || fail "could not make $1"
}
make_flac "$music/Live Set/opening.flac" 330 "Opening"
make_flac "$music/Live Set/disc 2/encore.FLAC" 550 "Encore"
echo "not audio" >"$music/Live Set/notes.txt"

start_x
start_window_manager

"$APP_DIR/ondavell" >"$E2E_TMP/program.log" 2>&1 &
app_pid=$!
E2E_PIDS+=($app_pid)

# The splash comes first; tick its check box from the keyboard while it is up.
splash=$(wait_window_sized Ondavell 480 290 30) || fail "no splash window"
[ -z "$(windows_sized Ondavell 536 331)" ] || fail "main window visible during the splash"
xdotool key space # the keyboard reaches the check box as the splash opens
wait_for 5 grep -q '^ShowAgain=1$' "$XDG_CONFIG_HOME/Brastovel.ini" ||
  fail "ticking the splash check box did not store ShowAgain=1"

main=$(wait_window_sized Ondavell 536 331 30) || fail "no main window"
wait_gone "$splash" 10 || fail "the splash stayed"

# Bitrate: from the list, Tab past the progress bar and the frame (they take no focus) to
# the bitrate list and go three entries down from "128 kbps" to "192 kbps".
xdotool windowactivate --sync "$main"
click_at "$main" 268 120
xdotool key Tab Down Down Down
wait_for 5 grep -q '^kbps=192 kbps$' "$XDG_CONFIG_HOME/Brastovel.ini" ||
  fail "the bitrate choice was not stored"

# Sample files, then "No" to opening their folder.
click_at "$main" 400 181
question=$(wait_new_window Ondavell 20 "$main") || fail "no question after adding samples"
xdotool windowactivate --sync "$question" key Escape
wait_gone "$question" 10 || fail "the question stayed"

# Delete the last sample row with the Delete key.
xdotool windowactivate --sync "$main"
click_at "$main" 268 120
xdotool key End Delete

# A whole folder tree through the folder picker, typed as a user would.
forget_scanned_folder
click_at "$main" 400 148
picker=$(wait_new_window 'Please select folder to add:' 20) || fail "no folder picker"
xdotool windowactivate --sync "$picker" type --delay 5 "$music/Live Set"
xdotool key Return
wait_gone "$picker" 10 || fail "the folder picker stayed"
wait_scan_done 30 || fail "the folder scan did not finish"
xdotool windowactivate --sync "$main"


# Convert: the results window replaces the main window.
click_at "$main" 268 273
results=$(wait_window_sized Ondavell 536 631 120) || fail "no results window after converting"
wait_gone "$main" 10 || fail "the main window stayed after converting"
wait_for 10 frame_centred "$results" ||
  fail "results window frame not centred: $(frame_geometry "$results")"

# Save into a folder typed into the box, then dismiss "Done.".
save_results_into "$results" "$out"

# Back, convert again: the focus is on "Save Results" again, not on "< Back" that was
# clicked last, so Return saves. Then close the results window.
click_at "$results" 132 610
main=$(wait_window_sized Ondavell 536 331 20) || fail "Back did not bring the main window"
click_at "$main" 268 273
results=$(wait_window_sized Ondavell 536 631 120) || fail "no results window on the second run"
xdotool windowactivate --sync "$results" key Return
done_box=$(wait_new_window Ondavell 60 "$results" "$main") || fail "Return did not save on the second run"
xwininfo -id "$results" | grep -q IsViewable || fail "Return left the results window"
xdotool windowactivate --sync "$done_box" key Return
wait_gone "$done_box" 10 || fail "the second Done message stayed"
wmctrl -i -c "$results"
wait_for 20 ended "$app_pid" || fail "the program did not end after closing the results window"

# What the user finds afterwards.
# Every sample but the deleted one, and both files of the folder tree.
samples=$(ls "$APP_DIR/Samples" | sed 's/\.[^.]*$/.mp3/')
saved=$(ls "$out")
[ "$(grep -cxF "$samples" <<<"$saved")" = $(($(wc -l <<<"$samples") - 1)) ] ||
  fail "saved samples: $saved"
grep -qx opening.mp3 <<<"$saved" && grep -qx encore.mp3 <<<"$saved" ||
  fail "the folder's files were not saved: $saved"
[ "$(wc -l <<<"$saved")" = $(($(wc -l <<<"$samples") + 1)) ] || fail "saved files: $saved"
for mp3 in "$out"/*.mp3; do
  rate=$(ffprobe -v error -select_streams a:0 -show_entries stream=bit_rate -of default=nw=1:nk=1 "$mp3")
  [ "$rate" = 192000 ] || fail "$(basename "$mp3") is at $rate bit/s, not 192 kbps"
  title=$(ffprobe -v error -show_entries format_tags=title -of default=nw=1:nk=1 "$mp3")
  [ -n "$title" ] || fail "$(basename "$mp3") lost its title tag"
done
ini=$XDG_CONFIG_HOME/Brastovel.ini
grep -qx 'kbps=192 kbps' "$ini" || fail "kbps setting: $(grep kbps "$ini")"
grep -qx 'ShowAgain=1' "$ini" || fail "ShowAgain setting missing"
grep -q '^Output%20Folder=\|^Output Folder=' "$ini" || fail "Output Folder setting missing"
grep -F "$out" "$ini" >/dev/null || fail "Output Folder does not hold $out"
leftovers=$(find "$TEMP" -mindepth 1 | head -5)
[ -z "$leftovers" ] || fail "left in the temporary folder: $leftovers"
echo "journey passed: $(ls "$out" | wc -l) files saved at 192 kbps"
