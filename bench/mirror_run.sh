#!/usr/bin/env bash
# ondavell-convert keeping a mirror of a large library. Usage:
#   bash bench/mirror_run.sh [build dir] [files]          # PAIRS=5 by default
#
# The tools are stand-ins (ffmpeg decodes nothing, lame writes one prepared MP3 file as
# its output), so that what is measured is the program's own work over many files, not
# the encoders'.
# 1. Own peak memory (/usr/bin/time -v, maximum resident set) of `-r -j 2` over 100,
#    1,000 and N files (default 10,000; 10 per album folder) into an empty output folder.
# 2. `-r -u` over the 2,000-file and the N-file mirrors that runs made, with nothing to
#    do (the manifest is read and every source compared with it), against looking at both
#    trees: `find SRC -printf '%T@ %s %p\n'`, the same over the output, and `cat` of the
#    manifest; PAIRS alternated pairs after one untimed pair, and with strace the system
#    calls of each side over the whole run (counted, not timed).
# 3. `-r --list` over the N files against `find -iname '*.flac'`, PAIRS alternated pairs
#    after one untimed pair; the median of the per-pair ratios.
# Each part prints a RESULT| line for bench/run.sh's table.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
files=${2:-10000}
pairs=${PAIRS:-5}
# shellcheck source=timing.bash
source "$here/timing.bash"

# The program beside stand-in tools.
app="$work/app"
cp -a "$build/app" "$app"
ffmpeg -v error -f lavfi -i "sine=duration=1" -ac 2 -ar 44100 "$work/short.flac"
ffmpeg -v error -f lavfi -i "sine=duration=1" -b:a 128k "$work/short.mp3"
rm -f "$app/ffmpeg" "$app/lame"
printf '#!/bin/sh\nexit 0\n' >"$app/ffmpeg"
printf '#!/bin/sh\nfor out; do :; done\nexec cp %q "$out"\n' "$work/short.mp3" >"$app/lame"
chmod +x "$app/ffmpeg" "$app/lame"
convert="$app/ondavell-convert"

make_tree() { # files folder
  local i
  for ((i = 0; i < $1; i++)); do
    local album="$2/Artist $((i / 100))/Album $((i / 10))"
    ((i % 10 == 0)) && mkdir -p "$album"
    ln "$work/short.flac" "$album/$(printf '%02d' $((i % 10))) - Track.flac"
  done
}
# Kilobytes of the program's own peak resident memory over a fresh run with -r -j 2.
peak_kib() { # files
  local lib="$work/lib$1" out="$work/out$1"
  [ -d "$lib" ] || make_tree "$1" "$lib"
  rm -rf "$out" && mkdir -p "$out"
  /usr/bin/time -v "$convert" -q -r -j 2 -o "$out" "$lib" 2>&1 >/dev/null |
    awk -F': ' '/Maximum resident set size/ {print $2}'
}

# --- 1. own peak memory ---------------------------------------------------------------
small=$(peak_kib 100)
middle=$(peak_kib 1000)
t=$(now)
large=$(peak_kib "$files")
echo "peak memory of -r -j 2: 100 files ${small} KiB, 1000 files ${middle} KiB, $files files ${large} KiB ($(printf '%.1f' "$(seconds_since "$t")") s)" >&2
printf 'RESULT|own peak memory of -r -j 2 over 100 / 1,000 / %s files|%.1f / %.1f / %.1f MB|aim: flat\n' \
  "$files" "$(echo "$small / 1024" | bc -l)" "$(echo "$middle / 1024" | bc -l)" "$(echo "$large / 1024" | bc -l)"

# --- 2. -u with nothing to do, against looking at both trees ----------------------------
look_at_both() { # library output
  find "$1" -printf '%T@ %s %p\n' >/dev/null
  find "$2" -printf '%T@ %s %p\n' >/dev/null
  cat "$2/.ondavell-manifest" >/dev/null
}
# System calls of a command, children included; "-" without strace.
calls() {
  command -v strace >/dev/null || { echo -; return; }
  strace -c -f -o "$work/calls" "$@" >/dev/null 2>&1
  awk '/ total$/ {print $4}' "$work/calls"
}
for size in 2000 "$files"; do
  lib="$work/lib$size" out="$work/out$size"
  if [ ! -d "$out" ]; then
    [ -d "$lib" ] || make_tree "$size" "$lib"
    "$convert" -q -r -j 2 -o "$out" "$lib"
  fi
  a_cmd=("$convert" -r -u -j 2 -o "$out" "$lib")
  b_cmd=(look_at_both "$lib" "$out")
  IFS='|' read -r ratio spread ours looks <<<"$(pairs_of "-u over $size" : :)"
  line=$("${a_cmd[@]}" 2>&1 | tail -1)
  ours_calls=$(calls "${a_cmd[@]}")
  look_calls=$(calls bash -c "$(declare -f look_at_both); look_at_both '$lib' '$out'")
  echo "-u over $size: '$line'; system calls $ours_calls against $look_calls" >&2
  printf 'RESULT|-r -u over a %s-file mirror, nothing to do|%s s (ratio %s (%s)), %s system calls|find -printf over both trees and cat of the manifest: %s s, %s calls; %s pairs; aim <= 1.5\n' \
    "$size" "$ours" "$ratio" "$spread" "$ours_calls" "$looks" "$look_calls" "$pairs"
done

# --- 3. --list against find -----------------------------------------------------------
ratios=() ours=() finds=()
for ((pair = 0; pair <= pairs; pair++)); do
  t=$(now); "$convert" -r --list -o "$out" "$lib" >/dev/null; a=$(seconds_since "$t")
  t=$(now); find "$lib" -iname '*.flac' >/dev/null; b=$(seconds_since "$t")
  ((pair == 0)) && continue
  ratios+=("$(echo "$a / $b" | bc -l)") ours+=("$a") finds+=("$b")
done
printf 'RESULT|-r --list over %s files|%.3f s (ratio %.2f (%s))|find -iname: %.3f s; %s pairs; aim <= 2x\n' \
  "$files" "$(printf '%s\n' "${ours[@]}" | median)" "$(printf '%s\n' "${ratios[@]}" | median)" \
  "$(printf '%s\n' "${ratios[@]}" | range)" "$(printf '%s\n' "${finds[@]}" | median)" "$pairs"
