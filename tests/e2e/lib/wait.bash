# Waiting for what the end-to-end scripts watch from outside: a window that appears or
# goes, a process that ends, a file that fills. X and the process table tell a script
# nothing when these happen, so each wait asks again until its condition holds, and
# goes on the moment it does; the bound only decides when to give up.

# Waits up to $1 seconds until the command in the remaining arguments succeeds.
wait_for() {
  local seconds=$1; shift
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.05 # between two askings of the condition, not a wait for anything
  done
}

# Whether process $1 has ended.
ended() { ! kill -0 "$1" 2>/dev/null; }
