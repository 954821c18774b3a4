#!/usr/bin/env bash
# Peak memory (maximum resident set) of a conversion run over 200 short FLAC files
# through "Start Converting", against the same program converting 10 files: a flat
# figure means memory does not grow with the number of files.
# Usage: peak_memory.sh <build dir>
set -euo pipefail
build=$(realpath "${1:?build dir}")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export TEMP=$tmp/temp XDG_CONFIG_HOME=$tmp/config QT_QPA_PLATFORM=offscreen
mkdir -p "$TEMP" "$XDG_CONFIG_HOME" "$tmp/few" "$tmp/many"
ffmpeg -nostdin -v error -f lavfi -i "sine=frequency=440:duration=1" -ac 2 -f flac "$tmp/one.flac"
for i in $(seq -w 1 200); do cp "$tmp/one.flac" "$tmp/many/track $i.flac"; done
for i in $(seq -w 1 10); do cp "$tmp/one.flac" "$tmp/few/track $i.flac"; done

peak_kb() {
  /usr/bin/time -f '%M' -o "$tmp/rss" "$build/bench/bench_conversion" --folder "$1" \
    --bitrate "128 kbps" >"$tmp/out.log" 2>&1 || { cat "$tmp/out.log" >&2; exit 1; }
  cat "$tmp/rss"
}
many=$(peak_kb "$tmp/many")
few=$(peak_kb "$tmp/few")
echo "peak memory: 200 files ${many} kB, 10 files ${few} kB"
echo "RESULT|peak memory, 200 x 1 s files through Start Converting|$((many / 1024)) MB|10 files: $((few / 1024)) MB"
