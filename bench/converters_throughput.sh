#!/bin/sh
# SPDX-License-Identifier: MIT
# Throughput of txt2awp and awp2txt on a generated 50 MB text, beside
# plain copies of the same bytes (cat, and dd with fsync, since the
# converters flush their target to the disk before putting it in place).
# Usage: bench/converters_throughput.sh [BUILD_DIR] [MEGABYTES]
set -eu
build=${1:-build}
mb=${2:-50}
for p in txt2awp awp2txt; do
  [ -x "$build/$p" ] || { echo "$build/$p is missing: build first" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/convbench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

# Paragraphs of 1 to 40 words and some empty lines, CR LF ends, a tab now and then.
awk -v bytes=$((mb * 1024 * 1024)) 'BEGIN {
  srand(1); split("the of shell file convert panel disk text word apple dos line record", w, " ");
  while (n < bytes) {
    k = int(rand() * 40); s = "";
    for (i = 0; i < k; i++) s = s (i ? (rand() < 0.05 ? "\t" : " ") : "") w[1 + int(rand() * 13)];
    printf "%s\r\n", s; n += length(s) + 2;
  } }' > "$work/in.txt"

. "$(dirname "$0")/measure.sh"

size=$(wc -c < "$work/in.txt")
echo "input: $(awk -v b=$size 'BEGIN { printf "%.1f MB", b / 1048576 }') of text"
sync
measure "cat text > file" "$size" sh -c "cat '$work/in.txt' > '$work/copy'"
measure "dd text, fsync" "$size" dd if="$work/in.txt" of="$work/copy2" bs=64k conv=fsync status=none
measure "txt2awp" "$size" "$build/txt2awp" "$work/in.txt" "$work/out.awp"
awp=$(wc -c < "$work/out.awp")
measure "cat awp > file" "$awp" sh -c "cat '$work/out.awp' > '$work/copy3'"
measure "awp2txt" "$awp" "$build/awp2txt" "$work/out.awp" "$work/back.txt"
echo "awp file: $(awk -v b=$awp 'BEGIN { printf "%.1f MB", b / 1048576 }')"
if expand "$work/in.txt" | cmp -s - "$work/back.txt"; then
  echo "round trip: the text came back (tabs as blanks)"
else
  echo "round trip: DIFFERENT" >&2; exit 1
fi
