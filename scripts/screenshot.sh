#!/usr/bin/env bash
# Starts the built program under a private Xvfb and saves a screenshot of the screen.
# Usage: scripts/screenshot.sh [output.png] [seconds to wait before the shot]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-screenshot.png}
wait_seconds=${2:-3}
Xvfb :77 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $app $xvfb 2>/dev/null || true' EXIT
export DISPLAY=:77
sleep 1
build/app/ondavell &
app=$!
timeout 30 xdotool search --sync --onlyvisible --name '^Ondavell$' >/dev/null
sleep "$wait_seconds"
import -window root "$out"
echo "saved $out"
