#!/usr/bin/env bash
# Start-up time to the visible main window, against a bare Qt window of the same size
# started the same way. The splash is switched off ("ShowAgain"=1) so the figure is
# the program's own work, not its designed pause. Usage: startup_time.sh <build dir> [runs]
set -euo pipefail
build=${1:?build dir}
runs=${2:-5}
tmp=$(mktemp -d)
export XDG_CONFIG_HOME=$tmp/config HOME=$tmp/home TEMP=$tmp/temp XDG_RUNTIME_DIR=$tmp/rt
mkdir -p "$XDG_CONFIG_HOME" "$HOME" "$TEMP" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
printf '[Ondavell]\nShowAgain=1\n' >"$XDG_CONFIG_HOME/Brastovel.ini"
unset QT_QPA_PLATFORM
Xvfb :93 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$tmp"' EXIT
export DISPLAY=:93
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# Milliseconds from launch until a viewable window with the exact title exists.
time_to_window() {
  local title=$1; shift
  local start end pid
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 &
  pid=$!
  until xwininfo -name "$title" 2>/dev/null | grep -q 'IsViewable'; do
    kill -0 $pid 2>/dev/null || { echo "-1"; return; }
    sleep 0.005
  done
  end=$(date +%s%N)
  kill $pid; wait $pid 2>/dev/null || true
  echo $(((end - start) / 1000000))
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

ours=$(for _ in $(seq "$runs"); do time_to_window Ondavell "$build/app/ondavell"; done | median)
bare=$(for _ in $(seq "$runs"); do
  time_to_window "Bare Qt window" "$build/bench/bench_bare_window"; done | median)
echo "start-up to visible main window: ${ours} ms (bare Qt window: ${bare} ms), median of $runs"
echo "RESULT|start-up to visible main window (splash off)|${ours} ms|bare Qt window ${bare} ms"
