#!/usr/bin/env bash
# Runs every benchmark and prints one table. Usage: bench/run.sh [build dir]
# Needs a build with -DBUILD_TESTING=ON (scripts/test.sh makes one).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
cmake --build "$build" -j"$(nproc)" >/dev/null
log=$(mktemp)
trap 'rm -f "$log"' EXIT
export QT_QPA_PLATFORM=offscreen

run() {
  echo "== $*" >&2
  "$@" 2>&1 | tee -a "$log" >&2
}

run "$build/bench/bench_conversion"
run "$build/bench/bench_conversion" --program "$build/app/ondavell-convert"
run bash "$here/peak_memory.sh" "$build"
run "$build/bench/bench_folder_scan"
run bash "$here/startup_time.sh" "$build" 5
run "$build/bench/bench_source_list" 100000

echo
printf '%-56s | %-44s | %s\n' "measure" "Ondavell" "compared with"
printf '%s\n' "$(printf '%.0s-' {1..130})"
grep '^RESULT|' "$log" | while IFS='|' read -r _ what ours other; do
  printf '%-56s | %-44s | %s\n' "$what" "$ours" "$other"
done
