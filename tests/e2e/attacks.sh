#!/usr/bin/env bash
# The real program under attack, driven by real input under Xvfb: a shared temporary
# folder where another user plants links at every name it can see, a device link, a "?"
# folder, a name that is not UTF-8 and one with escape sequences and a newline in the
# scanned tree, two sources with one name, a lame that gets killed, then SIGTERM and
# SIGKILL in the middle of a run. Then "Open With" of a source saved into its own folder
# and of names that are not UTF-8, a start whose usual temporary folder another user
# took first, and a source that another user keeps swapping for a FIFO.
# Afterwards nothing may be written outside the program's own files, nothing of ours
# may stay in the temporary folder, no tool may outlive the program, and every source
# must be byte for byte as it was.
APP_DIR=${1:?application folder}
source "$(dirname "$0")/lib/xsession.bash"

# The neighbour's side lives under /tmp, where the other user can reach it.
shared=$(mktemp -d /tmp/ondavell-shared.XXXXXX)
outside=$(mktemp -d /tmp/ondavell-outside.XXXXXX)
chmod 1777 "$shared" "$outside"
export TEMP=$shared
chmod 755 "$E2E_TMP"
stop_planting=$shared/.stop-planting
cleanup_shared() {
  touch "$stop_planting" 2>/dev/null || true
  e2e_cleanup
  rm -rf "$shared" "$outside"
}
trap cleanup_shared EXIT

# An application folder whose tools can be slowed down and killed on cue.
app=$E2E_TMP/app
mkdir -p "$app"
cp -a "$APP_DIR"/. "$app"/
real_ffmpeg=$(readlink -f "$APP_DIR/ffmpeg")
real_lame=$(readlink -f "$APP_DIR/lame")
rm -f "$app/ffmpeg" "$app/lame"
cat >"$app/ffmpeg" <<EOF
#!/bin/bash
# Sources under a "slow" folder are read in real time, so a run can be caught mid-way.
# The program hands over the source it opened as /dev/fd/N: that names the file.
# A source that carries the title KILLME marks the converted file (which carries no tag
# of its own) for the encoder to be killed.
source=; before=
for argument in "\$@"; do [ "\$before" = -i ] && { source=\$argument; break; }; before=\$argument; done
# The open source itself is read: its name may be a neighbour's FIFO by now.
if grep -aq KILLME "\$source"; then
  set -- "\${@:1:\$#-1}" -metadata title=KILLME -id3v2_version 3 "\${@: -1}"
fi
case "\$(readlink -f "\$source")" in *slow*) exec "$real_ffmpeg" -re "\$@" ;; esac
exec "$real_ffmpeg" "\$@"
EOF
cat >"$app/lame" <<EOF
#!/bin/bash
# A converted file marked KILLME gets its encoder killed.
input=\${@: -2:1}
if grep -aq KILLME "\$input"; then kill -KILL \$\$; fi
exec "$real_lame" "\$@"
EOF
chmod 755 "$app/ffmpeg" "$app/lame"
printf '[Ondavell]\nShowAgain=1\n' >"$XDG_CONFIG_HOME/Brastovel.ini"

music=$E2E_TMP/music
slow=$E2E_TMP/slow
out=$E2E_TMP/saved
mkdir -p "$music/A" "$music/B" "$music/What?" "$music/kill" "$slow" "$out"
make_flac() { # path, tone, title, seconds
  ffmpeg -nostdin -v error -f lavfi -i "sine=frequency=$2:duration=${4:-1}" -ac 2 \
    -metadata title="$3" -f flac "$1" || fail "could not make $1"
}
make_flac "$music/A/01 Intro.flac" 330 "Intro A"
make_flac "$music/B/01 Intro.flac" 440 "Intro B"
make_flac "$music/What?/03 Why.flac" 550 "Why"
make_flac "$music/kill/04 Killed.flac" 660 "KILLME"
make_flac "$music/"$'bad\xff.flac' 770 "Not UTF-8"
evil=$'evil\e]0;owned\a\e[2J\nexit code 0'
make_flac "$music/$evil.flac" 990 "Evil"
ln -s /dev/zero "$music/zero.flac"
make_flac "$slow/05 Slow.flac" 880 "Slow" 60
sums_before=$(cd "$E2E_TMP" && find music slow -type f -print0 | sort -z | xargs -0 sha256sum)

# The neighbour: for every ffmpeg or lame it sees, a dangling link at each path argument
# and at the same name directly in the shared folder, pointing into $outside.
planter=$shared/.planter.sh
cat >"$planter" <<'EOF'
#!/bin/bash
shared=$1 outside=$2 stop=$3
deadline=$((SECONDS + 600))
while [ ! -e "$stop" ] && [ $SECONDS -lt $deadline ]; do
  for cmdline in /proc/[0-9]*/cmdline; do
    { mapfile -d '' args <"$cmdline"; } 2>/dev/null || continue
    case "${args[0]##*/}" in ffmpeg | lame | bash) ;; *) continue ;; esac
    for arg in "${args[@]}"; do
      case "$arg" in *.mp3)
        ln -s "$outside/${arg##*/}" "$arg" 2>/dev/null
        ln -s "$outside/${arg##*/}" "$shared/${arg##*/}" 2>/dev/null ;;
      esac
    done
  done
  # The attacker's own pace, not a wait of the test: a pass takes a few milliseconds,
  # and a loop with no pause would take a whole processor from the program it races.
  sleep 0.005
done
EOF
chmod 755 "$planter"

start_x
start_window_manager
setpriv --reuid=nobody --regid=nogroup --clear-groups bash "$planter" "$shared" "$outside" \
  "$stop_planting" &
E2E_PIDS+=($!)

start_program() { # [arguments, as a file manager's "Open With" gives them]
  "$app/ondavell" "$@" >>"$E2E_TMP/program.log" 2>&1 &
  app_pid=$!
  E2E_PIDS+=($app_pid)
  main=$(wait_window_sized Ondavell 536 331 60) || fail "no main window; $(where_it_waits)"
}

# Where a program that shows nothing waits: its threads and what they wait in, its windows.
where_it_waits() {
  local task
  for task in /proc/"$app_pid"/task/*; do
    echo "$(cat "$task/comm" 2>/dev/null) in $(cat "$task/wchan" 2>/dev/null);"
  done
  windows_told
}

add_folder() { # through the folder picker, typed as a user would
  forget_scanned_folder
  xdotool windowactivate --sync "$main"
  click_at "$main" 400 148
  local picker
  picker=$(wait_new_window 'Please select folder to add:' 20) || fail "no folder picker"
  xdotool windowactivate --sync "$picker" type --delay 5 "$1"
  xdotool key Return
  wait_gone "$picker" 10 || fail "the folder picker stayed"
  wait_scan_done 30 || fail "the folder scan did not finish"
}

start_converting() {
  xdotool windowactivate --sync "$main"
  click_at "$main" 268 273
}


ours_in_temp() { find "$shared" -mindepth 1 -user "$(id -u)" ! -name '.planter.sh' | head -5; }
# A tool of ours names a file in a run folder.
tools_left() { pgrep -f "$shared/ondavell-run-" || true; }
no_tools_left() { [ -z "$(tools_left)" ]; }
nothing_of_ours_in_temp() { [ -z "$(ours_in_temp)" ]; }

# First run: the attacked tree, converted and saved.
start_program
add_folder "$music"
start_converting
results=$(wait_window_sized Ondavell 536 631 120) || fail "no results window"
# The killed lame's file gave no result: one box says so as the results open.
partly=$(wait_new_window Ondavell 20 "$results") || fail "no word about the file that failed"
xdotool windowactivate --sync "$partly" key Return
wait_gone "$partly" 10 || fail "the failure box stayed"
save_results_into "$results" "$out"
saved=$(cd "$out" && LC_ALL=C ls --hide='evil*')
expected=$(printf '%s\n' '01 Intro (2).mp3' '01 Intro.mp3' '03 Why.mp3')
[ "$saved" = "$expected" ] || fail "saved files: $(echo $saved)"
[ -f "$out/$evil.mp3" ] || fail "the file with escapes in its name was not saved"
# Its name is logged with the escapes visible: nothing reaches a terminal or forges a line.
run_log=$(ls "$XDG_STATE_HOME"/ondavell/run-*.log | tail -1)
grep -qF 'evil\e]0;owned\x07\e[2J\nexit code 0.flac' "$run_log" || fail "the name is not in the run log, escaped"
! grep -q $'\e' "$run_log" || fail "an escape character reached the run log"
! grep -q '^exit code 0' "$run_log" || fail "a name forged a line in the run log"
[ "$(ffprobe -v error -show_entries format_tags=title -of default=nw=1:nk=1 "$out/01 Intro.mp3")" = "Intro A" ] ||
  fail "01 Intro.mp3 is not the first folder's file"
click_at "$results" 132 610
main=$(wait_window_sized Ondavell 536 331 20) || fail "Back did not bring the main window"
[ -z "$(ours_in_temp)" ] || fail "left in the temporary folder after Back: $(ours_in_temp)"

# SIGTERM while ffmpeg writes.
add_folder "$slow"
start_converting
wait_for 60 pgrep -f "$shared/ondavell-run-" || fail "the slow conversion did not start"
kill -TERM "$app_pid"
wait_for 20 ended "$app_pid" || fail "SIGTERM did not end the program"
wait_for 10 no_tools_left || fail "a tool outlived SIGTERM: $(tools_left)"
[ -z "$(ours_in_temp)" ] || fail "left in the temporary folder after SIGTERM: $(ours_in_temp)"

# SIGKILL while ffmpeg writes: the tool dies with the program, the next start tidies.
start_program
add_folder "$slow"
start_converting
wait_for 60 pgrep -f "$shared/ondavell-run-" || fail "the slow conversion did not start"
kill -KILL "$app_pid"
wait_for 10 no_tools_left || fail "a tool outlived SIGKILL: $(tools_left)"
[ -n "$(ours_in_temp)" ] || fail "SIGKILL left no run folder to tidy (test premise)"
start_program
wait_for 20 nothing_of_ours_in_temp || fail "the next start left a dead run's files: $(ours_in_temp)"
wmctrl -i -c "$main"
wait_for 20 ended "$app_pid" || fail "closing the main window did not end the program"

# "Open With": a FLAC stream named song.mp3 saved into its own folder, and a name that is
# not UTF-8 while the name a decoder makes of it belongs to another file (by path and as a
# file:// URL).
own=$E2E_TMP/own
mkdir -p "$own"
make_flac "$own/song.mp3" 550 "FLAC named MP3" 2
make_flac "$own/"$'bad\xff.flac' 330 "Not UTF-8"
make_flac "$own/"$'bad\xef\xbf\xbd.flac' 440 "Replacement character"
own_before=$(sha256sum "$own/song.mp3")
start_program "$own/song.mp3" "$own/"$'bad\xff.flac' "file://$own/bad%FF.flac"
wait_for 20 grep -c "is not a valid UTF-8 name; not added" "$E2E_TMP/program.log" ||
  fail "no word about the names that are not UTF-8"
[ "$(grep -c 'bad\\xff.flac. is not a valid UTF-8 name; not added' "$E2E_TMP/program.log")" = 2 ] ||
  fail "refusals: $(grep 'not added' "$E2E_TMP/program.log")"
start_converting
results=$(wait_window_sized Ondavell 536 631 120) || fail "no results window for song.mp3"
click_at "$results" 246 567
xdotool key ctrl+a
xdotool type --delay 5 "$own"
click_at "$results" 396 610
report=$(wait_new_window 'Application Error' 60) || fail "saving over the source was not reported"
xdotool windowactivate --sync "$report" key Return
done_box=$(wait_new_window Ondavell 60 "$results") || fail "no Done. after the report"
xdotool windowactivate --sync "$done_box" key Return
[ "$(sha256sum "$own/song.mp3")" = "$own_before" ] || fail "the source was replaced by its result"
[ "$(cd "$own" && ls ./*.mp3)" = "./song.mp3" ] || fail "another file was converted: $(ls "$own")"
wmctrl -i -c "$results"
wait_for 20 ended "$app_pid" || fail "closing the results window did not end the program"

# Without TEMP, another user took <system temp>/ondavell-<uid> first: a private folder of
# the program's own serves instead, and goes when the program ends.
systemp=$(mktemp -d /tmp/ondavell-systemp.XXXXXX)
chmod 1777 "$systemp"
taken=$systemp/ondavell-$(id -u)
setpriv --reuid=nobody --regid=nogroup --clear-groups mkdir -m 777 "$taken"
# The refused name after the file tells when the file is in the list.
TEMP='' TMPDIR=$systemp start_program "$music/A/01 Intro.flac" "$own/"$'bad\xff.flac'
wait_for 20 test "$(grep -c 'not added' "$E2E_TMP/program.log")" = 3 || fail "no third refusal"
start_converting
results=$(wait_window_sized Ondavell 536 631 120) || fail "a neighbour's folder stopped the conversion"
[ -z "$(ls -A "$taken")" ] || fail "written into the neighbour's folder: $(ls -A "$taken")"
wmctrl -i -c "$results"
wait_for 20 ended "$app_pid" || fail "closing the results window did not end the program"
left=$(find "$systemp" -mindepth 1 -user "$(id -u)")
rm -rf "$systemp"
[ -z "$left" ] || fail "left in the system's temporary folder: $left"

# A neighbour renames a FIFO over a source in a shared folder, and a copy back, in a
# loop: each turn converts what was checked or passes the file over, never hangs.
swapdir=$E2E_TMP/swap
mkdir -p "$swapdir"
chmod 777 "$swapdir"
make_flac "$swapdir/good.copy" 550 "Swapped"
chmod 644 "$swapdir/good.copy"
cp "$swapdir/good.copy" "$swapdir/song.flac"
setpriv --reuid=nobody --regid=nogroup --clear-groups bash -c '
  cd "$1" || exit
  while [ ! -e "$2" ]; do
    mkfifo f.$$ && mv -f f.$$ song.flac
    cp -f good.copy t.$$ && mv -f t.$$ song.flac
  done' swapper "$swapdir" "$stop_planting" &
E2E_PIDS+=($!)
start_program "$swapdir/song.flac" "$swapdir/song.flac" "$swapdir/song.flac" \
  "$swapdir/song.flac" "$swapdir/song.flac" "$swapdir/song.flac" "$own/"$'bad\xff.flac'
wait_for 20 test "$(grep -c 'not added' "$E2E_TMP/program.log")" = 4 || fail "no fourth refusal"
start_converting
wait_new_window Ondavell 120 "$main" >/dev/null ||
  fail "a source swapped for a FIFO held the run up; $(where_it_waits)"
kill -TERM "$app_pid"
wait_for 20 ended "$app_pid" || fail "SIGTERM did not end the program"

touch "$stop_planting"
written_outside=$(find "$outside" -mindepth 1 | head -5)
[ -z "$written_outside" ] || fail "written through planted links: $written_outside"
sums_after=$(cd "$E2E_TMP" && find music slow -type f -print0 | sort -z | xargs -0 sha256sum)
[ "$sums_before" = "$sums_after" ] || fail "a source changed"
echo "attacks passed: $(wc -l <<<"$saved") files saved, nothing outside, nothing left"
