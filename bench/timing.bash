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
