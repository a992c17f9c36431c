#!/bin/sh
# SPDX-License-Identifier: MIT
# Throughput and peak memory of the data base converters (adb2dbf, adb2dtf,
# dbf2adb, dtf2adb), each on a generated input of about 10 MB, beside cat of
# the same file. The converters flush their target to the disk before putting
# it in place, so dd with fsync is shown too.
# Usage: bench/db_converters_throughput.sh [BUILD_DIR] [MEGABYTES]
set -eu
build=${1:-build}
mb=${2:-10}
here=$(dirname "$0")
for p in adb2dbf adb2dtf dbf2adb dtf2adb; do
  [ -x "$build/$p" ] || { echo "$build/$p is missing: build first" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/dbbench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

# Runs a command, prints seconds, MB/s of the input size and peak memory.
measure() {
  label=$1; size=$2; shift 2
  /usr/bin/time -f "%e %M" -o "$work/time" "$@"
  set -- $(cat "$work/time")
  awk -v l="$label" -v s="$1" -v k="$2" -v b="$size" 'BEGIN {
    if (s < 0.01) s = 0.01;
    printf "%-34s %7.2f s  %8.1f MB/s  peak %6.1f MB\n", l, s, b / 1048576 / s, k / 1024 }'
}

for kind in adb dbf dtf; do
  python3 "$here/db_generate.py" $kind "$mb" "$work/in.$kind"
done
sync
for pair in adb:dbf adb:dtf dbf:adb dtf:adb; do
  from=${pair%:*}; to=${pair#*:}
  in="$work/in.$from"
  size=$(wc -c < "$in")
  echo "$from -> $to: input $(awk -v b=$size 'BEGIN { printf "%.1f MB", b / 1048576 }')"
  measure "  cat $from > file" "$size" sh -c "cat '$in' > '$work/copy'"
  measure "  dd $from, fsync" "$size" dd if="$in" of="$work/copy" bs=64k conv=fsync status=none
  # (dbf and dtf both make out.adb: the second replaces the first)
  measure "  ${from}2$to" "$size" "$build/${from}2$to" -f "$in" "$work/out.$to"
done
