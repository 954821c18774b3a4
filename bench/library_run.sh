#!/usr/bin/env bash
# ondavell-convert on a whole library. Usage: bench/library_run.sh [build dir] [tree files]
#
# 1. 20 x 5 s FLAC files: `-j 2` and `-j 1` against a shell script that runs the very
#    same ffmpeg and lame command lines one after another, alternating the three in each
#    of three rounds; the ratios are medians of the per-round ratios.
# 2. A tree of N 1 s files (default 1000; 10 per album folder) with `-r -j 2`: the run
#    folder is sampled every 20 ms for converted files (at most 2 wanted; lame's output
#    beside a converted file is that file in flight, not counted), the program's
#    own peak memory (VmHWM) is read every 20 ms, then a second run with `-u` is timed
#    (it must convert nothing). The same is done for 100 files to see whether memory
#    grows with the tree.
# Each part prints a RESULT| line for bench/run.sh's table.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
tree_files=${2:-1000}
convert="$build/app/ondavell-convert"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TEMP="$work/temp"
mkdir -p "$TEMP"

now() { date +%s.%N; }
elapsed() { echo "$(now) - $1" | bc; }
median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

# --- 1. 20 x 5 s against the same lines back to back -------------------------------
mkdir -p "$work/flac"
ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=5" -ac 2 -ar 44100 "$work/one.flac"
for i in $(seq -w 1 20); do cp "$work/one.flac" "$work/flac/Track $i.flac"; done
script="$work/lines.sh"
{
  echo 'set -e'
  for i in $(seq -w 1 20); do
    echo "ffmpeg -nostdin -y -v error -i '$work/flac/Track $i.flac' -c:v copy -b:a 320k -compression_level 9 -f mp3 '$work/s/$i.mp3'"
    echo "lame --quiet -h -m s -b 128 '$work/s/$i.mp3' '$work/s/$i-128.mp3'"
    echo "mv '$work/s/$i-128.mp3' '$work/s/$i.mp3'"
  done
} >"$script"
j1_ratios=() j2_ratios=()
for round in 1 2 3; do
  rm -rf "$work/s" && mkdir "$work/s"
  t=$(now); bash "$script"; script_s=$(elapsed "$t")
  rm -rf "$work/o1" && mkdir "$work/o1"
  t=$(now); "$convert" -q -j 1 -o "$work/o1" "$work/flac"/*.flac; j1_s=$(elapsed "$t")
  rm -rf "$work/o2" && mkdir "$work/o2"
  t=$(now); "$convert" -q -j 2 -o "$work/o2" "$work/flac"/*.flac; j2_s=$(elapsed "$t")
  cmp -s "$work/o1/Track 01.mp3" "$work/o2/Track 01.mp3" || echo "-j 1 and -j 2 differ!" >&2
  echo "round $round: script ${script_s} s, -j 1 ${j1_s} s, -j 2 ${j2_s} s" >&2
  j1_ratios+=("$(echo "$j1_s / $script_s" | bc -l)")
  j2_ratios+=("$(echo "$j2_s / $script_s" | bc -l)")
done
j1=$(printf '%s\n' "${j1_ratios[@]}" | median)
j2=$(printf '%s\n' "${j2_ratios[@]}" | median)
printf 'RESULT|ondavell-convert -j 2, 20 x 5 s FLAC|ratio %.3f (aim <= 0.55)|same lines one after another by a shell script\n' "$j2"
printf 'RESULT|ondavell-convert -j 1, 20 x 5 s FLAC|ratio %.3f (aim <= 1.02)|same lines one after another by a shell script\n' "$j1"

# --- 2. a tree: files in flight, own memory, a second run with -u -----------------------
ffmpeg -v error -f lavfi -i "sine=frequency=330:duration=1" -ac 2 -ar 44100 "$work/short.flac"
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
  seconds=$(elapsed "$t")
  t=$(now)
  local line
  line=$("$convert" -r -u -j 2 -o "$out" "$lib" 2>&1 | tail -1)
  echo "$most|$peak|$seconds|$(elapsed "$t")|$line"
}
IFS='|' read -r small_most small_peak _ _ _ <<<"$(library_run 100)"
IFS='|' read -r most peak seconds update_s update_line <<<"$(library_run "$tree_files")"
echo "tree of $tree_files: ${seconds} s, at most $most converted files in the run folder," \
  "peak ${peak} KiB (100 files: ${small_peak} KiB, at most $small_most); -u: ${update_s} s, '$update_line'" >&2
printf 'RESULT|ondavell-convert -r -j 2, %s x 1 s files in a tree|%.1f s, at most %s in the run folder, peak %s MB|100 files: peak %s MB\n' \
  "$tree_files" "$seconds" "$most" "$((peak / 1024))" "$((small_peak / 1024))"
printf 'RESULT|second run with -u over the same tree|%.2f s (%s)|aim under 2 s, nothing converted\n' \
  "$update_s" "$update_line"
