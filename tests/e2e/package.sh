#!/usr/bin/env bash
# Builds the Debian package from the build folder with cpack, checks its control fields,
# its dependencies and its contents, unpacks it into a scratch root and starts the
# unpacked program under Xvfb until its main window shows.
# Usage: bash package.sh <build>/app
APP_DIR=$(realpath "${1:?application folder}")
source "$(dirname "$0")/lib/xsession.bash"
build_dir=$(dirname "$APP_DIR")

[ -f "$build_dir/CPackConfig.cmake" ] || fail "no CPackConfig.cmake in $build_dir"
package_dir=$E2E_TMP/package
(cd "$build_dir" && timeout 120 cpack -G DEB -B "$package_dir") >"$E2E_TMP/cpack.log" 2>&1 ||
  { tail -n 30 "$E2E_TMP/cpack.log" >&2; fail "cpack -G DEB failed"; }
debs=("$package_dir"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one package, found: ${debs[*]}"
deb=${debs[0]}

# Control fields.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
[ "$(basename "$deb")" = "ondavell_${version}_$(dpkg --print-architecture).deb" ] ||
  fail "package file named $(basename "$deb")"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = ondavell ] || fail "package named $(field Package)"
[ "$(field Version)" = "$version" ] || fail "version $(field Version), wanted $version"
[ "$(field Section)" = sound ] || fail "section $(field Section)"
[ "$(field Maintainer)" = "Brastovel <support@brastovel.com>" ] || fail "maintainer $(field Maintainer)"
description=$(field Description)
[ -n "$(head -n 1 <<<"$description")" ] && [ "$(wc -l <<<"$description")" -ge 2 ] ||
  fail "the description lacks a summary line or a long text: $description"

# Dependencies: the tools, the playback plugins, and the Qt libraries the program links
# (found by dpkg-shlibdeps, hence with versions); the media backend is in libqt6multimedia6.
depends=$(field Depends)
dependency_names=$(tr ',' '\n' <<<"$depends" | sed 's/[|(].*//; s/ //g')
for name in ffmpeg lame gstreamer1.0-plugins-good gstreamer1.0-plugins-base gstreamer1.0-libav \
  fonts-liberation xdg-utils libqt6widgets6 libqt6multimedia6; do
  grep -qx "$name" <<<"$dependency_names" || fail "Depends lacks $name: $depends"
done
grep -Eq '(^|, )libqt6[a-z]+6 \(>= [0-9]' <<<"$depends" ||
  fail "no versioned Qt library from dpkg-shlibdeps in Depends: $depends"

# Contents: everything under /usr, with the application folder, the launcher, the menu
# entry and the theme icons.
listing=$(dpkg-deb -c "$deb" | sed 's|^.* \./|./|')
outside=$(grep -v '^\./usr/' <<<"$listing" | grep -vx '\./' || true)
[ -z "$outside" ] || fail "the package holds files outside /usr: $outside"
lib=./usr/lib/ondavell
for entry in "./usr/bin/ondavell -> ../lib/ondavell/ondavell" "$lib/ondavell" \
  "$lib/ffmpeg -> /usr/bin/ffmpeg" "$lib/lame -> /usr/bin/lame" "$lib/HAND-M.CUR" \
  "$lib/ondavell.png" "$lib/Splash/ondavell-splash.png" ./usr/share/applications/ondavell.desktop; do
  grep -qxF "$entry" <<<"$listing" || fail "the package lacks $entry"
done
for size in 16 22 24 32 48 64 128 256; do
  grep -qxF "./usr/share/icons/hicolor/${size}x${size}/apps/ondavell.png" <<<"$listing" ||
    fail "the package lacks the ${size}px icon"
done

# Unpacked: the same samples, splash and cursor as the build's folder, a program that does
# not look into the build folder for libraries, and a menu entry that starts /usr/bin.
root=$E2E_TMP/root
dpkg -x "$deb" "$root" || fail "dpkg -x failed"
unpacked=$root/usr/lib/ondavell
for item in Samples Splash HAND-M.CUR; do
  diff -r "$APP_DIR/$item" "$unpacked/$item" >/dev/null || fail "$item differs from the build's"
done
[ "$(find "$unpacked/Samples" -name '*.flac' | wc -l)" -ge 3 ] || fail "too few samples"
[ -x "$unpacked/ondavell" ] && [ ! -L "$unpacked/ondavell" ] || fail "no program in the package"
! readelf -d "$unpacked/ondavell" | grep -E 'RPATH|RUNPATH' ||
  fail "the packaged program keeps a library search path"
entry=$root/usr/share/applications/ondavell.desktop
for line in 'Exec=/usr/bin/ondavell %F' TryExec=/usr/bin/ondavell 'MimeType=audio/flac;audio/x-flac;'; do
  grep -qxF "$line" "$entry" || fail "menu entry has $(grep -i '^[a-z]*exec=' "$entry"), wanted $line"
done
desktop-file-validate "$entry" >"$E2E_TMP/validate.log" 2>&1 ||
  fail "invalid menu entry: $(cat "$E2E_TMP/validate.log")"

# Start the unpacked launcher, splash off, and wait for the main window.
printf '[Ondavell]\nShowAgain=1\n' >"$XDG_CONFIG_HOME/Brastovel.ini"
start_x
cd "$HOME"
"$root/usr/bin/ondavell" >"$E2E_TMP/program.log" 2>&1 &
E2E_PIDS+=($!)
program_pid=$!
wid=$(wait_window_sized Ondavell 536 331 30) ||
  { cat "$E2E_TMP/program.log" >&2; fail "no 536x331 window titled Ondavell appeared"; }
[ "$(readlink -f "/proc/$program_pid/exe")" = "$(readlink -f "$unpacked/ondavell")" ] ||
  fail "the launcher did not run the unpacked program"

kill -TERM "$program_pid"
timeout 10 tail --pid="$program_pid" -f /dev/null || fail "the program did not end"
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes, $(wc -l <<<"$listing") entries (window $wid)"
