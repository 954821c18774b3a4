#!/usr/bin/env bash
# ondavell-convert on a whole library. Usage:
#   bench/library_run.sh [build dir] [tree files] [stand-in files]
#
# 1. One 3 s FLAC file followed by 19 of 1 s: `-j 2` against `-j 1` (one long file must
#    not hold a slot while the other runs dry).
# 2. 20 x 5 s FLAC files: `-j 1` against the program's own ffmpeg and lame lines one after
#    another, and `-j 2` against the same lines two at a time (xargs -P2). The lines are
#    the very ones the program ran, recorded by stand-ins for ffmpeg and lame in a copy of
#    the application folder (the program finds its tools beside itself).
# 3. A tree of N 1 s files (default 400; 10 per album folder) with `-r -j 2`: the run
#    folder is sampled every 20 ms for converted files (at most 2 wanted; lame's output
#    beside a converted file is that file in flight, not counted), the program's own peak
#    memory (VmHWM) every 20 ms, then a second run with `-u` is timed (it must convert
#    nothing). The same for 100 files shows whether memory grows with the tree.
# 4. The program's own pace: 1,000 files (default; the third argument) through stand-in
#    tools of about a millisecond (ffmpeg decodes nothing, lame writes one prepared MP3
#    file), `-j 2` against the same two tools piped for each file two at a time
#    (xargs -P2), lame writing straight into the output folder.
# PARTS (default 1234) names the parts to run.
# Every comparison takes PAIRS (default 5) alternated pairs after one untimed pair and
# reports the median of the per-pair ratios. Each part prints a RESULT| line for
# bench/run.sh's table.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
tree_files=${2:-400}
pace_files=${3:-1000}
parts=${PARTS:-1234}
convert="$build/app/ondavell-convert"
# shellcheck source=timing.bash
source "$here/timing.bash"

if [[ $parts == *1* ]]; then
# --- 1. one long file first: -j 2 against -j 1 --------------------------------------
mkdir -p "$work/mixed"
flac 3 "$work/mixed/01 long.flac"
flac 1 "$work/short.flac"
for i in $(seq -w 2 20); do cp "$work/short.flac" "$work/mixed/$i short.flac"; done
a_cmd=("$convert" -q -j 2 -o "$work/m2" "$work/mixed"/*.flac)
b_cmd=("$convert" -q -j 1 -o "$work/m1" "$work/mixed"/*.flac)
# Short runs: more pairs for the same steadiness.
IFS='|' read -r ratio spread j2_s j1_s <<<"$(pairs=$((pairs * 2 - 1)) pairs_of mixed 'fresh "$work/m2"' 'fresh "$work/m1"')"
printf 'RESULT|ondavell-convert -j 2, one 3 s + 19 x 1 s FLAC|ratio %s (%s), %s s|-j 1: %s s; %s pairs; aim <= 0.62\n' \
  "$ratio" "$spread" "$j2_s" "$j1_s" "$((pairs * 2 - 1))"
fi

if [[ $parts == *2* ]]; then
# --- 2. 20 x 5 s against the program's own lines -------------------------------------
mkdir -p "$work/flac"
flac 5 "$work/one.flac"
for i in $(seq -w 1 20); do cp "$work/one.flac" "$work/flac/Track $i.flac"; done
# Stand-ins that write down each line (a source handed over as /dev/fd/N by its path),
# then run the real tool. ffmpeg pipes into lame: each writes its line under the pipe's
# number, so that the two halves of one file's pipeline are put together again, and lame
# adds the move of its result into the output.
capture="$work/capture-app"
recorded="$work/recorded"
mkdir -p "$recorded"
cp -a "$build/app" "$capture"
for tool in ffmpeg lame; do
  real=$(command -v $tool)
  rm -f "$capture/$tool"
  cat >"$capture/$tool" <<STANDIN
#!/bin/bash
words=()
for word in "\$@"; do
  [[ \$word == /dev/fd/* ]] && word=\$(readlink "\$word")
  words+=("\$word")
done
if [ $tool = ffmpeg ]; then
  pipe=\$(readlink /proc/\$\$/fd/1)
  { printf '%q ' $real "\${words[@]}"; printf '</dev/null 2>/dev/null |\\n'; } >"$recorded/\${pipe//[^0-9]/}.1"
else
  pipe=\$(readlink /proc/\$\$/fd/0)
  { printf '%q ' $real "\${words[@]}"; printf '>/dev/null 2>&1\\n'
    printf 'mv -f %q OUT\\n' "\${words[-1]}"; } >"$recorded/\${pipe//[^0-9]/}.2"
fi
exec $real "\$@"
STANDIN
  chmod +x "$capture/$tool"
done
mkdir -p "$work/capture-out"
"$capture/ondavell-convert" -q -j 1 -o "$work/capture-out" "$work/flac"/*.flac
# One script per file: its ffmpeg line piped into its lame line, the result moved into
# the output folder; the run folder's paths moved into the script's own folder.
mkdir -p "$work/scripts"
n=0
for first in "$recorded"/*.1; do
  n=$((n + 1))
  script=$(printf '%s/%03d.sh' "$work/scripts" "$n")
  { echo 'set -e -o pipefail'; cat "$first" "${first%.1}.2"; } |
    sed "s#$TEMP/ondavell-run-[^/ ]*/#$work/lines/#g; s# OUT\$# $work/lines-out/$n.mp3#" >"$script"
done
[ "$(ls "$work/scripts" | wc -l)" = 20 ] || { echo "recorded lines are not 20 files" >&2; exit 1; }
if [ -n "${BENCH_DEBUG:-}" ]; then cat "$work/scripts/001.sh" >&2; fi
lines_setup='fresh "$work/lines"; fresh "$work/lines-out"'
run_lines() { printf '%s\0' "$work/scripts"/*.sh | xargs -0 -n1 -P"$1" bash; }
a_cmd=("$convert" -q -j 1 -o "$work/o1" "$work/flac"/*.flac)
b_cmd=(run_lines 1)
IFS='|' read -r j1 j1_spread j1_s lines1_s <<<"$(pairs_of "-j 1" 'fresh "$work/o1"' "$lines_setup")"
a_cmd=("$convert" -q -j 2 -o "$work/o2" "$work/flac"/*.flac)
b_cmd=(run_lines 2)
IFS='|' read -r j2 j2_spread j2_s lines2_s <<<"$(pairs_of "-j 2" 'fresh "$work/o2"' "$lines_setup")"
cmp -s "$work/o1/Track 01.mp3" "$work/o2/Track 01.mp3" || echo "-j 1 and -j 2 differ!" >&2
printf 'RESULT|ondavell-convert -j 1, 20 x 5 s FLAC|ratio %s (%s), %s s|its own lines one after another: %s s; %s pairs; aim <= 1.02\n' \
  "$j1" "$j1_spread" "$j1_s" "$lines1_s" "$pairs"
printf 'RESULT|ondavell-convert -j 2, 20 x 5 s FLAC|ratio %s (%s), %s s|its own lines two at a time (xargs -P2): %s s; %s pairs; aim <= 1.02\n' \
  "$j2" "$j2_spread" "$j2_s" "$lines2_s" "$pairs"
fi

if [[ $parts == *3* ]]; then
# --- 3. a tree: files in flight, own memory, a second run with -u -----------------------
library_run() { # files -> "most in run folder|peak KiB|seconds|update seconds|update line"
  local files=$1 lib="$work/lib$1" out="$work/out$1"
  mkdir -p "$out"
  for ((i = 0; i < files; i++)); do
    local album="$lib/Artist $((i / 100))/Album $((i / 10))"
    mkdir -p "$album"
    cp "$work/short.flac" "$album/$(printf '%02d' $((i % 10))) - Track.flac"
  done
  local t most=0 peak=0
  t=$(now)
  "$convert" -q -r -j 2 -o "$out" "$lib" &
  local pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    local held hwm
    # Converted files only: lame's output beside one is that same file in flight.
    held=$(find "$TEMP" -name 'vantro[1-9][1-9][1-9][1-9][1-9][1-9][1-9][1-9].mp3' 2>/dev/null | wc -l)
    ((held > most)) && most=$held
    hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
    [ -n "$hwm" ] && ((hwm > peak)) && peak=$hwm
    sleep 0.02
  done
  wait "$pid"
  local seconds
  seconds=$(seconds_since "$t")
  t=$(now)
  local line
  line=$("$convert" -r -u -j 2 -o "$out" "$lib" 2>&1 | tail -1)
  echo "$most|$peak|$seconds|$(seconds_since "$t")|$line"
}
IFS='|' read -r small_most small_peak _ _ _ <<<"$(library_run 100)"
IFS='|' read -r most peak seconds update_s update_line <<<"$(library_run "$tree_files")"
echo "tree of $tree_files: ${seconds} s, at most $most converted files in the run folder," \
  "peak ${peak} KiB (100 files: ${small_peak} KiB, at most $small_most); -u: ${update_s} s, '$update_line'" >&2
printf 'RESULT|ondavell-convert -r -j 2, %s x 1 s files in a tree|%.1f s, at most %s in the run folder, peak %s MB|100 files: peak %s MB\n' \
  "$tree_files" "$seconds" "$most" "$((peak / 1024))" "$((small_peak / 1024))"
printf 'RESULT|second run with -u over the same tree|%.2f s (%s)|aim under 2 s, nothing converted\n' \
  "$update_s" "$update_line"
fi

if [[ $parts == *4* ]]; then
# --- 4. the program's own pace: stand-in tools, -j 2 against xargs -P2 -----------------
standins="$work/standin-app"
cp -a "$build/app" "$standins"
ffmpeg -v error -f lavfi -i "sine=duration=1" -b:a 128k "$work/short.mp3"
# Links in the application folder lead to the real tools: removed, never written through.
rm -f "$standins/ffmpeg" "$standins/lame"
[ -f "$work/short.flac" ] || flac 1 "$work/short.flac"
printf '#!/bin/sh\nexit 0\n' >"$standins/ffmpeg"
printf '#!/bin/sh\nfor out; do :; done\nexec cp %q "$out"\n' "$work/short.mp3" >"$standins/lame"
chmod +x "$standins/ffmpeg" "$standins/lame"
mkdir -p "$work/pace"
for ((i = 1; i <= pace_files; i++)); do ln "$work/short.flac" "$(printf '%s/pace/%04d.flac' "$work" "$i")"; done
standin_lines() {
  printf '%s\0' "$work/pace"/*.flac | xargs -0 -n1 -P2 sh -c \
    '"$0/ffmpeg" -v error -i "$1" -f wav - | "$0/lame" --quiet -b 128 - "$0.out/${1##*/}.mp3"' "$standins"
}
a_cmd=("$standins/ondavell-convert" -q -r -j 2 -o "$work/pace-out" "$work/pace")
b_cmd=(standin_lines)
IFS='|' read -r pace pace_spread pace_s lines_s <<<"$(pairs_of "stand-ins -j 2" 'fresh "$work/pace-out"' 'fresh "$standins.out"')"
printf 'RESULT|ondavell-convert -r -j 2, %s files through 1 ms stand-in tools|ratio %s (%s), %s s|the same tools piped two at a time (xargs -P2): %s s; %s pairs; aim <= 1.1\n' \
  "$pace_files" "$pace" "$pace_spread" "$pace_s" "$lines_s" "$pairs"
fi
