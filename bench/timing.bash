# Shared by the benchmark scripts: a scratch folder that goes at exit (its temp/ is the
# run folders' $TEMP), and the clock and figures they print.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TEMP="$work/temp"
mkdir -p "$TEMP"

now() { date +%s%N; }
seconds_since() { echo "($(now) - $1) / 1000000000" | bc -l; }
median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
range() { sort -g | awk 'NR==1 {lo=$1} {hi=$1} END {printf "%.3f to %.3f", lo, hi}'; }

# Generated FLAC files and timed pairs, for the scripts that compare ondavell-convert with
# command lines; `pairs` (PAIRS, default 5) counted pairs follow one untimed pair.
pairs=${PAIRS:-5}
flac() { ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=$1" -ac 2 -ar 44100 "$2"; }
# Seconds a command takes; it must succeed.
timed() {
  local t
  t=$(now)
  "$@" >/dev/null 2>&1 || echo "failed: $*" >&2
  seconds_since "$t"
}

# A is the command in the array a_cmd, B in b_cmd, each after its setup (code to eval);
# prints "median ratio|range|median A s|median B s", each pair on standard error.
pairs_of() {
  local label=$1 a_setup=$2 b_setup=$3
  local -a ratios=() as=() bs=()
  local pair a b
  for ((pair = 0; pair <= pairs; pair++)); do
    eval "$a_setup"; a=$(timed "${a_cmd[@]}")
    eval "$b_setup"; b=$(timed "${b_cmd[@]}")
    ((pair == 0)) && continue # untimed: caches
    ratios+=("$(echo "$a / $b" | bc -l)") as+=("$a") bs+=("$b")
    printf '%s pair %d: %.2f s against %.2f s, ratio %.3f\n' "$label" "$pair" "$a" "$b" \
      "${ratios[-1]}" >&2
  done
  printf '%.3f|%s|%.2f|%.2f\n' "$(printf '%s\n' "${ratios[@]}" | median)" \
    "$(printf '%s\n' "${ratios[@]}" | range)" "$(printf '%s\n' "${as[@]}" | median)" \
    "$(printf '%s\n' "${bs[@]}" | median)"
}
fresh() { rm -rf "$1" && mkdir -p "$1"; }

