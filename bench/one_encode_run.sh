#!/usr/bin/env bash
# ondavell-convert encodes each file once: `-j 1` over FILES (default 6) generated 8 s FLAC
# files against the same files piped `ffmpeg -i SRC -f wav - | lame -h -m s -b 128 - OUT`
# one after another by a shell loop, PAIRS (default 5) alternated pairs after one untimed
# pair; the median of the per-pair ratios (aim: at most 1.05) goes into a RESULT| line.
# Usage: bench/one_encode_run.sh [build dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
files=${FILES:-6}
convert="$build/app/ondavell-convert"
# shellcheck source=timing.bash
source "$here/timing.bash"

mkdir -p "$work/flac"
flac 8 "$work/one.flac"
for i in $(seq -w 1 "$files"); do cp "$work/one.flac" "$work/flac/Track $i.flac"; done
piped() {
  local source
  for source in "$work/flac"/*.flac; do
    ffmpeg -v error -nostdin -i "$source" -f wav - |
      lame --quiet -h -m s -b 128 - "$work/piped/$(basename "$source" .flac).mp3"
  done
}
a_cmd=("$convert" -q -j 1 -b 128 -o "$work/out" "$work/flac"/*.flac)
b_cmd=(piped)
IFS='|' read -r ratio spread ours theirs <<<"$(pairs_of "-j 1" 'fresh "$work/out"' 'fresh "$work/piped"')"
printf 'RESULT|ondavell-convert -j 1, %s x 8 s FLAC, one encode|ratio %s (%s), %s s|ffmpeg piped into lame, one file after another: %s s; %s pairs; aim <= 1.05\n' \
  "$files" "$ratio" "$spread" "$ours" "$theirs" "$pairs"
