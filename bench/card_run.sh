#!/usr/bin/env bash
# ondavell-convert onto an exFAT card image (exfat-fuse, as a phone's card is mounted):
# `-j 2` against `-j 1` over three albums of four tracks of 8 to 30 s. Onto a card each
# album is written in track order, finished tracks waiting in the run folder for an
# earlier one; this shows what that costs. Every 20 ms of a `-j 2` run the program's
# running tools are counted (both slots busy, or one) and its run folder's converted
# files (held for their turn); after each `-j 2` run the card is mounted again and every
# album listed in the order the card keeps (ls -U), which must be track order.
# Usage: bench/card_run.sh [build dir]. Needs root, a loop device, mkfs.exfat and
# mount.exfat-fuse. PAIRS (default 5) alternated pairs after one untimed pair.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
pairs=${PAIRS:-5}
convert="$build/app/ondavell-convert"
# shellcheck source=timing.bash
source "$here/timing.bash"
[ "$(id -u)" = 0 ] || { echo "RESULT|card_run.sh needs root to mount the card image||"; exit 0; }

card="$work/card"
mkdir -p "$card"
truncate -s 256M "$work/card.img"
mkfs.exfat "$work/card.img" >/dev/null
mount_card() {
  local device
  device=$(losetup -f --show "$work/card.img")
  mount.exfat-fuse "$device" "$card" >/dev/null
  losetup -d "$device"
}
mount_card
trap 'umount "$card" 2>/dev/null; rm -rf "$work"' EXIT

lengths=(30 8 12 20 9 25 8 14 16 8 30 10)
for i in "${!lengths[@]}"; do
  album="$work/lib/Album $((i / 4 + 1))"
  mkdir -p "$album"
  ffmpeg -v error -f lavfi -i "sine=frequency=$((300 + i * 40)):duration=${lengths[i]}" -ac 2 \
    -ar 44100 "$album/$(printf '%02d' $((i % 4 + 1))) Track.flac"
done

# One run: prints "seconds|samples|samples with both slots busy|most files held".
card_run() {
  rm -rf "$card/Music"
  local t pid samples=0 both=0 most=0 tools held
  t=$(now)
  "$convert" -q -r -j "$1" -o "$card/Music" "$work/lib" &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    tools=$(pgrep -P "$pid" -c '^(ffmpeg|lame)$' || true)
    held=$(find "$TEMP" -name 'vantro[1-9][1-9][1-9][1-9][1-9][1-9][1-9][1-9].mp3' 2>/dev/null | wc -l)
    samples=$((samples + 1))
    if ((tools >= 2)); then both=$((both + 1)); fi
    if ((held > most)); then most=$held; fi
    sleep 0.02
  done
  wait "$pid" || echo "-j $1 failed" >&2
  echo "$(seconds_since "$t")|$samples|$both|$most"
}

# Every album as the card lists it, read again from the disk.
in_track_order() {
  umount "$card" && mount_card
  local album
  for album in "$card/Music"/*; do
    [ "$(ls -U "$album")" = "$(ls "$album")" ] || { echo "out of order: $(ls -U "$album" | tr '\n' ' ')" >&2; return 1; }
  done
}

ratios=() j2s=() j1s=() busy=() order_ok=0 most_held=0
for ((pair = 0; pair <= pairs; pair++)); do
  IFS='|' read -r j2 samples both held <<<"$(card_run 2)"
  in_track_order && ((order_ok += 1)) || true
  IFS='|' read -r j1 _ _ _ <<<"$(card_run 1)"
  ((pair == 0)) && continue # untimed: caches
  share=$(echo "100 * $both / $samples" | bc -l)
  ratios+=("$(echo "$j2 / $j1" | bc -l)") j2s+=("$j2") j1s+=("$j1") busy+=("$share")
  ((held > most_held)) && most_held=$held
  printf 'pair %d: -j 2 %.2f s (both slots busy in %.0f%% of %d samples, at most %d held) against -j 1 %.2f s, ratio %.3f\n' \
    "$pair" "$j2" "$share" "$samples" "$held" "$j1" "${ratios[-1]}" >&2
done
printf 'RESULT|ondavell-convert -r -j 2 onto an exFAT card, 12 x 8-30 s|ratio %.3f (%s), %.2f s; both slots busy %.0f%%; %d of %d runs in track order; at most %d held|-j 1: %.2f s; %d pairs\n' \
  "$(printf '%s\n' "${ratios[@]}" | median)" "$(printf '%s\n' "${ratios[@]}" | range)" \
  "$(printf '%s\n' "${j2s[@]}" | median)" "$(printf '%s\n' "${busy[@]}" | median)" \
  "$order_ok" "$((pairs + 1))" "$most_held" "$(printf '%s\n' "${j1s[@]}" | median)" "$pairs"
