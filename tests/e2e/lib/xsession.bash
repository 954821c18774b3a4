# Shared by the end-to-end scripts: an isolated user, a private X display, waits.
# Usage: source this file after setting APP_DIR.

set -euo pipefail

E2E_TMP=$(mktemp -d /tmp/ondavell-e2e.XXXXXX)
export XDG_CONFIG_HOME=$E2E_TMP/config HOME=$E2E_TMP/home TEMP=$E2E_TMP/temp
export XDG_STATE_HOME=$E2E_TMP/state
export XDG_RUNTIME_DIR=$E2E_TMP/runtime ONDAVELL_SHORT_SPLASH=${ONDAVELL_SHORT_SPLASH:-1}
mkdir -p "$XDG_CONFIG_HOME" "$HOME/Desktop" "$TEMP" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
E2E_PIDS=()

e2e_cleanup() {
  local pid
  for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${E2E_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

# What the program said goes with a failure, to tell a slow start from a refused one.
fail() {
  echo "FAIL: $*" >&2
  if [ -s "${E2E_TMP:-}/program.log" ]; then tail -n 20 "$E2E_TMP/program.log" >&2; fi
  exit 1
}
source "$(dirname "${BASH_SOURCE[0]}")/wait.bash"

# Starts Xvfb on a free display at 96 DPI and exports DISPLAY.
start_x() {
  local fifo=$E2E_TMP/displayfd
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  E2E_PIDS+=($!)
  local number
  read -r -t 20 number <"$fifo" || fail "Xvfb did not start"
  export DISPLAY=":$number"
}

# Prints the id of the visible window whose title is exactly $1 (waits up to 30 s).
window_named() {
  timeout 30 xdotool search --sync --onlyvisible --name "^$1\$" | head -1
}

# Starts openbox so that windows can be closed the way a user closes them. Now and then
# openbox finds no display at its first look and ends at once, or names itself on the
# screen and then frames no window (seen a few times in a hundred starts, with other X
# servers and tests coming and going): either start is tried again. Started is when a
# window of the test's own, mapped now, gets its frame.
start_window_manager() {
  local try pid
  for try in 1 2 3; do
    openbox --sm-disable >"$E2E_TMP/openbox.log" 2>&1 &
    pid=$!
    E2E_PIDS+=($pid)
    if wait_for 20 window_manager_up "$pid" && kill -0 "$pid" 2>/dev/null &&
      window_manager_frames; then
      return 0
    fi
    echo "openbox did not come up or framed no window ($(head -c 200 "$E2E_TMP/openbox.log")); again" >&2
    # One that answers nothing may not answer a polite signal either.
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  fail "the window manager did not start: $(head -c 500 "$E2E_TMP/openbox.log")"
}
# Whether a window mapped now gets its frame within 10 s.
window_manager_frames() {
  xmessage -name wm-probe -timeout 60 ready >/dev/null 2>&1 &
  local probe=$! framed=0
  wait_for 10 probe_framed && framed=1
  kill "$probe" 2>/dev/null || true
  wait "$probe" 2>/dev/null || true
  [ "$framed" = 1 ]
}
probe_framed() {
  local id
  id=$(xdotool search --onlyvisible --classname '^wm-probe$' 2>/dev/null | head -1)
  [ -n "$id" ] && xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='
}
# The program's windows, shown or not, with their map state and size, and the window
# manager's list: for a failure that found no window.
windows_told() {
  local id
  for id in $(xdotool search --name '^(Ondavell|Form[12])$' 2>/dev/null); do
    echo "$id '$(xdotool getwindowname "$id" 2>/dev/null)' $(xwininfo -id "$id" 2>/dev/null |
      awk '/Map State|Width|Height/ {printf "%s ", $NF}')$(xprop -id "$id" WM_STATE 2>/dev/null |
      awk '/state:/ {print $NF}');"
  done
  echo "managed: $(wmctrl -l 2>/dev/null | awk '{$1=$2=$3=""; print}' | tr '\n' '|')"
}
# Whether the window manager is up; false at once when its process has ended.
window_manager_up() {
  kill -0 "$1" 2>/dev/null || return 0
  wmctrl -m >/dev/null 2>&1
}

# Prints the ids of visible windows titled exactly $1 whose client area is $2 x $3.
windows_sized() {
  local id info
  for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
    info=$(xwininfo -id "$id" 2>/dev/null) || continue
    if grep -q "Width: $2\$" <<<"$info" && grep -q "Height: $3\$" <<<"$info"; then
      echo "$id"
    fi
  done
}

# Waits up to $4 seconds for such a window and prints its id.
wait_window_sized() {
  wait_for "$4" window_sized_found "$1" "$2" "$3" || return 1
  echo "$found_window"
}
window_sized_found() {
  found_window=$(windows_sized "$@" | head -1)
  [ -n "$found_window" ]
}

# Waits up to $2 seconds for a visible window titled exactly $1 other than the ids
# that follow, and prints its id (a dialog that opened over a known window).
wait_new_window() {
  local limit=$2
  wait_for "$limit" new_window_found "$1" "${@:3}" || return 1
  echo "$found_window"
}
new_window_found() { # title, known ids
  local id k known
  for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
    known=0
    for k in "${@:2}"; do [ "$id" = "$k" ] && known=1; done
    [ $known = 0 ] && { found_window=$id; return 0; }
  done
  return 1
}

# Waits up to $2 seconds until the window $1 is no longer visible.
wait_gone() { wait_for "$2" not_viewable "$1"; }
not_viewable() { ! xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }

# Prints the outer frame of window $1 as "left top width height": its client area plus the
# borders and title bar the window manager put around it (_NET_FRAME_EXTENTS).
frame_geometry() {
  local info extents left right top bottom
  info=$(xwininfo -id "$1") || return 1
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')
  IFS=, read -r left right top bottom <<<"${extents:-0,0,0,0}"
  awk -v l="$left" -v r="$right" -v t="$top" -v b="$bottom" '
    /Absolute upper-left X:/ {x = $4} /Absolute upper-left Y:/ {y = $4}
    /Width:/ {w = $2} /Height:/ {h = $2}
    END {print x - l, y - t, w + l + r, h + t + b}' <<<"$info"
}

# Succeeds when the outer frame of window $1 is centred on the 1280x1024 screen within
# two pixels.
frame_centred() {
  local left top width height
  read -r left top width height < <(frame_geometry "$1") || return 1
  local dx=$((2 * left + width - 1280)) dy=$((2 * top + height - 1024))
  [ ${dx#-} -le 4 ] && [ ${dy#-} -le 4 ]
}

# Succeeds when the window manager has put a title bar on window $1.
has_title_bar() {
  xprop -id "$1" _NET_FRAME_EXTENTS | grep -Eq '= [0-9]+, [0-9]+, [1-9]'
}

# Clicks at client coordinates (pixels) of window $1.
click_at() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
}

# The folder button stores the folder it scanned once the scan has put its rows in the
# list. Forget that folder before picking one, then wait (up to $1 seconds) until it is
# stored again: the scan is over and the list is complete.
forget_scanned_folder() {
  local ini=$XDG_CONFIG_HOME/Brastovel.ini
  [ -f "$ini" ] && sed -i '/^Last%20Source%20Folder=/d' "$ini"
  return 0
}
wait_scan_done() {
  wait_for "$1" grep -q '^Last%20Source%20Folder=' "$XDG_CONFIG_HOME/Brastovel.ini"
}

# On the results window $1: types the folder $2 into the output folder box, clicks
# "Save Results" and dismisses the "Done." that follows.
save_results_into() {
  click_at "$1" 246 567
  xdotool key ctrl+a
  xdotool type --delay 5 "$2"
  click_at "$1" 396 610
  local done_box
  done_box=$(wait_new_window Ondavell 60 "$1") || fail "no message after saving"
  xdotool windowactivate --sync "$done_box" key Return
  wait_gone "$done_box" 10 || fail "the Done message stayed"
}
