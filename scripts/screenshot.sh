#!/usr/bin/env bash
# Starts the built program under a private Xvfb with a window manager and saves a
# screenshot of the screen with the main window, then one with the results window (after
# converting the sample files).
# Usage: scripts/screenshot.sh [main.png] [results.png]
set -euo pipefail
cd "$(dirname "$0")/.."
main_out=$(realpath -m "${1:-screenshot.png}")
results_out=$(realpath -m "${2:-${main_out%.png}-results.png}")
APP_DIR=$(realpath build/app)
source tests/e2e/lib/xsession.bash
start_x
start_window_manager

"$APP_DIR/ondavell" >"$E2E_TMP/program.log" 2>&1 &
E2E_PIDS+=($!)

main=$(wait_window_sized Ondavell 536 331 30) || fail "no main window"
wait_for 10 frame_centred "$main" || true
import -window root "$main_out"
echo "saved $main_out"

click_at "$main" 400 181 # "Load Sample/Example Files"
question=$(wait_new_window Ondavell 20 "$main") || fail "no question after adding samples"
xdotool windowactivate --sync "$question" key Escape # "No" to opening the folder
wait_gone "$question" 10 || fail "the question stayed"
click_at "$main" 268 273 # "Start Converting"
results=$(wait_window_sized Ondavell 536 631 120) || fail "no results window"
wait_for 10 frame_centred "$results" || true
import -window root "$results_out"
echo "saved $results_out"
