# SPDX-License-Identifier: MIT
# Sourced by the converter benchmarks: measure LABEL INPUT_BYTES COMMAND...
# runs the command and prints its seconds, the MB/s of the input size and
# its peak memory. Needs $work, a scratch directory, and /usr/bin/time.
measure() {
  label=$1; size=$2; shift 2
  /usr/bin/time -f "%e %M" -o "$work/time" "$@"
  set -- $(cat "$work/time")
  LC_ALL=C awk -v l="$label" -v s="$1" -v k="$2" -v b="$size" 'BEGIN {
    if (s < 0.01) s = 0.01;
    printf "%-34s %7.2f s  %8.1f MB/s  peak %6.1f MB\n", l, s, b / 1048576 / s, k / 1024 }'
}
