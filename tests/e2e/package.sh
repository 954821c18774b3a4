#!/usr/bin/env bash
# Builds the Debian package with the project's own command (scripts/package.sh, a build
# of the program alone kept in <build>-package-test beside the build folder), checks its
# control fields, its dependencies and its contents, the manual pages, the completion and
# the AppStream metadata, runs lintian on it, unpacks it into a scratch root and starts
# the unpacked program under Xvfb until its main window shows.
# Usage: bash package.sh <build>/app
APP_DIR=$(realpath "${1:?application folder}")
# The compiler cache of whoever runs the test, not an empty one in the scratch home below.
if command -v ccache >/dev/null; then export CCACHE_DIR=${CCACHE_DIR:-$(ccache -k cache_dir)}; fi
source "$(dirname "$0")/lib/xsession.bash"
build_dir=$(dirname "$APP_DIR")
source_dir=$(realpath "$(dirname "$0")/../..")

# Beside the build folder, as deep below the sources: the compiler cache keeps source paths
# relative to the folder each compiler runs in, so this build reuses every object the
# tested build compiled (one level deeper, it would compile the whole program again).
package_dir=$build_dir-package-test
bash "$source_dir/scripts/package.sh" "$package_dir" >"$E2E_TMP/package.log" 2>&1 ||
  { tail -n 30 "$E2E_TMP/package.log" >&2; fail "scripts/package.sh failed"; }
deb=$(tail -n 1 "$E2E_TMP/package.log")
[ -f "$deb" ] || fail "scripts/package.sh named no package: $deb"
grep -q '^BUILD_TESTING:BOOL=OFF$' "$package_dir/CMakeCache.txt" ||
  fail "the package's build has the tests on"
[ ! -e "$package_dir/tests" ] || fail "the package's build made the tests"

# Control fields: the upstream version with a Debian revision.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")-1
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
[ "$(field Recommends)" = qt6-wayland ] || fail "Recommends is '$(field Recommends)', wanted qt6-wayland"

# Contents: everything under /usr, with the application folder, the launcher, the menu
# entry and the theme icons.
listing=$(dpkg-deb -c "$deb" | sed 's|^.* \./|./|')
outside=$(grep -v '^\./usr/' <<<"$listing" | grep -vx '\./' || true)
[ -z "$outside" ] || fail "the package holds files outside /usr: $outside"
lib=./usr/lib/ondavell
doc=./usr/share/doc/ondavell
for entry in "./usr/bin/ondavell -> ../lib/ondavell/ondavell" "$lib/ondavell" \
  "./usr/bin/ondavell-convert -> ../lib/ondavell/ondavell-convert" "$lib/ondavell-convert" \
  "$lib/ffmpeg -> /usr/bin/ffmpeg" "$lib/lame -> /usr/bin/lame" "$lib/HAND-M.CUR" \
  "$lib/ondavell.png" "$lib/ondavell-pictures.so" "$lib/ondavell-player.so" \
  "$lib/ondavell-notifications.so" "$lib/Splash/ondavell-splash.png" \
  ./usr/share/applications/ondavell.desktop \
  ./usr/share/man/man1/ondavell.1.gz ./usr/share/man/man1/ondavell-convert.1.gz \
  ./usr/share/bash-completion/completions/ondavell-convert \
  ./usr/share/metainfo/com.brastovel.ondavell.metainfo.xml "$doc/copyright" \
  "$doc/changelog.Debian.gz" ./usr/share/lintian/overrides/ondavell; do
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

# Software centres: the metadata names the menu entry, the type it opens and a release.
metainfo=$root/usr/share/metainfo/com.brastovel.ondavell.metainfo.xml
appstreamcli validate --no-net "$metainfo" >"$E2E_TMP/appstream.log" 2>&1 ||
  fail "appstreamcli: $(cat "$E2E_TMP/appstream.log")"
for text in '<launchable type="desktop-id">ondavell.desktop</launchable>' \
  '<mediatype>audio/flac</mediatype>' "<release version=\"${version%-*}\"" '<screenshot type="default">'; do
  grep -qF "$text" "$metainfo" || fail "the metadata lacks $text"
done

# The Debian changelog is for this version.
zcat "$root/usr/share/doc/ondavell/changelog.Debian.gz" | head -1 | grep -qF "ondavell ($version)" ||
  fail "the changelog does not start with version $version"

# Manual pages render without warnings, and every option --help lists is in the page
# and in the completion.
options=$("$root/usr/lib/ondavell/ondavell-convert" --help | grep -oE '^ +-[-a-z0-9]+(, --[-a-z0-9]+)?' |
  tr ',' '\n' | tr -d ' ')
[ "$(wc -w <<<"$options")" -ge 6 ] || fail "found too few options in --help: $options"
for page in ondavell ondavell-convert; do
  rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" 2>"$E2E_TMP/man.log") ||
    fail "man $page failed"
  [ ! -s "$E2E_TMP/man.log" ] || fail "man $page warns: $(cat "$E2E_TMP/man.log")"
  grep -q "^NAME" <<<"$rendered" || fail "man $page has no NAME section"
done
page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$root/usr/share/man/man1/ondavell-convert.1.gz" 2>/dev/null)
completion=$root/usr/share/bash-completion/completions/ondavell-convert
complete_words() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _ondavell_convert; printf "%s\n" "${COMPREPLY[@]}"' completion "$completion" ondavell-convert "$@"
}
offered=$(complete_words -)
for option in $options; do
  grep -qE -- "(^|[ ,])$option([ ,=]|\$)" <<<"$page" || fail "the manual page lacks $option"
  grep -qx -- "$option" <<<"$offered" || fail "the completion lacks $option"
done
[ "$(complete_words -b '' | xargs)" = "8 16 24 32 40 48 56 64 80 96 112 128 144 160 192 224 256 320" ] ||
  fail "the completion offers $(complete_words -b '' | xargs) as bitrates"
mkdir -p "$E2E_TMP/tree/Album" && touch "$E2E_TMP/tree/a.flac" "$E2E_TMP/tree/notes.txt"
[ "$(cd "$E2E_TMP/tree" && complete_words -o '' | xargs)" = Album ] || fail "-o does not complete folders"
# A folder name with spaces stays one word, after -o and after --files-from.
mkdir -p "$E2E_TMP/tree/My Music/Old Albums"
for option in -o --files-from; do
  [ "$(cd "$E2E_TMP/tree" && complete_words $option 'My M')" = "My Music" ] ||
    fail "$option completes 'My M' as $(cd "$E2E_TMP/tree" && complete_words $option 'My M' | xargs -0)"
done
[ "$(cd "$E2E_TMP/tree" && complete_words -o 'My Music/')" = "My Music/Old Albums" ] ||
  fail "-o splits a folder with spaces"
rmdir "$E2E_TMP/tree/My Music/Old Albums" "$E2E_TMP/tree/My Music"
[ "$(cd "$E2E_TMP/tree" && complete_words '' | xargs)" = "Album a.flac" ] ||
  fail "paths complete as $(cd "$E2E_TMP/tree" && complete_words '' | xargs)"

# lintian finds no error (the links to ffmpeg and lame carry an override).
lintian --tag-display-limit 0 "$deb" >"$E2E_TMP/lintian.log" 2>&1 || true
! grep -q '^E: ' "$E2E_TMP/lintian.log" || fail "lintian: $(grep '^E: ' "$E2E_TMP/lintian.log")"
! grep -q mismatched-override "$E2E_TMP/lintian.log" || fail "lintian: $(grep mismatched-override "$E2E_TMP/lintian.log")"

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
