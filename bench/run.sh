#!/usr/bin/env bash
# Runs every benchmark and prints one table. Usage: bench/run.sh [build dir]
# Needs a build with -DBUILD_TESTING=ON (scripts/test.sh makes one). The benchmarks are
# not part of a plain build: they are brought up to date here, two jobs at a time, since
# the timings share the machine with whatever else runs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
cmake --build "$build" -j2 --target bench_conversion bench_folder_scan bench_source_list \
  bench_window_run bench_program bench_bare_window ondavell ondavell-convert >/dev/null
log=$(mktemp)
trap 'rm -f "$log"' EXIT
export QT_QPA_PLATFORM=offscreen

# A benchmark that fails is named in the output and the others still run.
run() {
  echo "== $*" >&2
  "$@" 2>&1 | tee -a "$log" >&2 || echo "RESULT|FAILED: $(basename "$1") ${*:2}||" | tee -a "$log" >&2
}

load_start=$(cut -d' ' -f1-3 /proc/loadavg)
started=$SECONDS
run "$build/bench/bench_window_run" --startup 15
run "$build/bench/bench_window_run" --settle 3
run "$build/bench/bench_window_run"
run "$build/bench/bench_conversion"
run "$build/bench/bench_conversion" --program "$build/app/ondavell-convert"
run bash "$here/library_run.sh" "$build"
run bash "$here/one_encode_run.sh" "$build"
run bash "$here/mirror_run.sh" "$build"
run bash "$here/card_run.sh" "$build"
run "$build/bench/bench_window_run" --memory
run "$build/bench/bench_window_run" --scan 200000
run "$build/bench/bench_folder_scan"
run "$build/bench/bench_source_list" 100000

echo
echo "load average (1, 5, 15 min): $load_start at the start, $(cut -d' ' -f1-3 /proc/loadavg) at the end;" \
  "$(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s"
printf '%-62s | %-44s | %s\n' "measure" "Ondavell" "compared with"
printf '%s\n' "$(printf '%.0s-' {1..152})"
grep '^RESULT|' "$log" | while IFS='|' read -r _ what ours other; do
  printf '%-62s | %-44s | %s\n' "$what" "$ours" "$other"
done
