# Shared by the end-to-end scripts: an isolated user, a private X display, waits.
# Usage: source this file after setting APP_DIR.

set -euo pipefail

E2E_TMP=$(mktemp -d /tmp/ondavell-e2e.XXXXXX)
export XDG_CONFIG_HOME=$E2E_TMP/config HOME=$E2E_TMP/home TEMP=$E2E_TMP/temp
export XDG_RUNTIME_DIR=$E2E_TMP/runtime ONDAVELL_SHORT_SPLASH=${ONDAVELL_SHORT_SPLASH:-1}
mkdir -p "$XDG_CONFIG_HOME" "$HOME/Desktop" "$TEMP" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
E2E_PIDS=()

e2e_cleanup() {
  local pid
  for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${E2E_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Starts Xvfb on a free display at 96 DPI and exports DISPLAY.
start_x() {
  local fifo=$E2E_TMP/displayfd
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  E2E_PIDS+=($!)
  local number
  read -r -t 20 number <"$fifo" || fail "Xvfb did not start"
  export DISPLAY=":$number"
}

# Waits (bounded) until a command succeeds.
wait_for() {
  local seconds=$1; shift
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

# Prints the id of the visible window whose title is exactly $1 (waits up to 30 s).
window_named() {
  timeout 30 xdotool search --sync --onlyvisible --name "^$1\$" | head -1
}
