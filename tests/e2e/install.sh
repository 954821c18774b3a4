#!/usr/bin/env bash
# Installs the build into a throwaway prefix (with a space in its path, and its bin folder
# not on the PATH), checks the installed layout and the menu entry, then starts the menu
# entry the way a desktop menu does (GLib's launcher, from another working directory)
# under Xvfb and waits for its main window.
# Usage: bash install.sh <build>/app
set -euo pipefail

app_dir=$(realpath "$1")
build_dir=$(dirname "$app_dir")
work=$(mktemp -d "${TMPDIR:-/tmp}/ondavell-install-XXXXXX")
program_pid=""
xvfb_pid=""

cleanup() {
    if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
        kill -KILL "$program_pid" 2>/dev/null || true
    fi
    if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
        kill -TERM "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "install test: $*" >&2
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $log" >&2; tail -n 30 "$log" >&2; }
    done
    exit 1
}

source "$(dirname "$0")/lib/wait.bash"

prefix="$work/my prefix"
cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    fail "cmake --install failed"

# The application folder: the program, the tools linked to the system programs, and the
# same samples, splash picture and cursor as the build's folder.
lib="$prefix/lib/ondavell"
[ -f "$lib/ondavell" ] && [ ! -L "$lib/ondavell" ] && [ -x "$lib/ondavell" ] ||
    fail "no program in $lib"
for tool in ffmpeg lame; do
    [ -L "$lib/$tool" ] || fail "$tool is not a link"
    [ "$(readlink "$lib/$tool")" = "$(readlink "$app_dir/$tool")" ] ||
        fail "$tool links to $(readlink "$lib/$tool")"
    [ -x "$lib/$tool" ] || fail "$tool does not lead to a program"
done
for item in Samples Splash HAND-M.CUR; do
    diff -r "$app_dir/$item" "$lib/$item" >/dev/null || fail "$item differs from the build's"
done
[ "$(find "$lib/Samples" -name '*.flac' | wc -l)" -ge 3 ] || fail "too few samples"

# The launcher on the PATH leads to the installed program.
[ -L "$prefix/bin/ondavell" ] || fail "no launcher in $prefix/bin"
[ "$(readlink -f "$prefix/bin/ondavell")" = "$(readlink -f "$lib/ondavell")" ] ||
    fail "the launcher leads elsewhere"

# The menu entry and its icon in the theme.
entry="$prefix/share/applications/ondavell.desktop"
[ -f "$entry" ] || fail "no menu entry"
desktop-file-validate "$entry" >"$work/validate.log" 2>&1 || fail "invalid menu entry"
for line in 'Type=Application' 'Name=Ondavell' 'Icon=ondavell' 'Terminal=false'; do
    grep -qx "$line" "$entry" || fail "menu entry lacks $line"
done
grep -q '^Categories=AudioVideo;Audio;' "$entry" || fail "menu entry not under AudioVideo;Audio"
# The launcher by its absolute path, quoted for the space.
for line in "Exec=\"$prefix/bin/ondavell\" %F" "TryExec=$prefix/bin/ondavell" \
    "MimeType=audio/flac;audio/x-flac;"; do
    grep -qxF "$line" "$entry" || fail "menu entry has $(grep -i '^[a-z]*exec=' "$entry"), wanted $line"
done
# Folders stay with the file manager: where the desktop sets no default, the handler of
# a type is the first entry in the cache that claims it, and this entry claims only FLAC.
# (xdg-mime splits its folder lists at spaces: it reads the prefix through a link.)
update-desktop-database "$prefix/share/applications"
ln -s "$prefix/share" "$work/share"
handler() { XDG_DATA_DIRS="$work/share" XDG_DATA_HOME="$work/no-data" XDG_CONFIG_HOME="$work/no-config" \
  XDG_CURRENT_DESKTOP= xdg-mime query default "$1"; }
[ "$(handler audio/flac)" = ondavell.desktop ] || fail "FLAC files open with '$(handler audio/flac)'"
[ -z "$(handler inode/directory)" ] || fail "folders open with $(handler inode/directory)"
for size in 16 32 48 64 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/ondavell.png"
    [ -f "$icon" ] || fail "no ${size}px icon"
    [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "${size}px icon has the wrong size"
done

# Start it by name from an unrelated folder, in an isolated user environment.
mkdir -p "$work/home" "$work/config" "$work/temp" "$work/elsewhere" "$work/runtime"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" TEMP="$work/temp"
export XDG_STATE_HOME="$work/state"
export XDG_RUNTIME_DIR="$work/runtime" ONDAVELL_SHORT_SPLASH=1 QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
wait_for 30 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"

cd "$work/elsewhere"
case ":$PATH:" in *":$prefix/bin:"*) fail "the prefix's bin folder is on the PATH" ;; esac
gio launch "$entry" >"$work/program.log" 2>&1 || fail "the menu entry could not be started"

# The splash (if shown) is titled like the main window; wait for the ordinary window.
main_window=""
find_main_window() {
    local id
    for id in $(xdotool search --onlyvisible --name '^Ondavell$' 2>/dev/null); do
        if xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q '_NET_WM_WINDOW_TYPE_NORMAL'; then
            main_window=$id
            return 0
        fi
    done
    return 1
}
wait_for 30 find_main_window || fail "the main window did not appear"
program_pid=$(xdotool getwindowpid "$main_window") || fail "the window names no process"
# The program resolves its own path through the launcher link (Qt reads /proc/self/exe),
# so its application folder is the installed one although it runs from elsewhere.
[ "$(readlink -f "/proc/$program_pid/exe")" = "$(readlink -f "$lib/ondavell")" ] ||
    fail "the launcher did not run the installed program"
[ "$(readlink -f "/proc/$program_pid/cwd")" = "$(realpath "$work/elsewhere")" ] ||
    fail "unexpected working folder"

# Close it and make sure it ends.
kill -TERM "$program_pid"
timeout 10 tail --pid="$program_pid" -f /dev/null || fail "the program did not end"
program_pid=""
echo "install test: installed layout, menu entry and launcher work (window $main_window)"
