#!/bin/sh
# SPDX-License-Identifier: MIT
# Throughput and peak memory of asp2wk1 and wk12asp on generated sheets of
# about 10 MB (bench/sheet_gen.py), beside cat of the same files. wk12asp
# is measured twice: on a worksheet whose cells come row by row (streamed)
# and on one whose cells come column by column (sorted in bands of rows, a
# pass over the file for each band).
# Usage: bench/sheet_converters.sh [BUILD_DIR] [MEGABYTES]
set -eu
build=${1:-build}
mb=${2:-10}
here=$(dirname "$0")
for p in asp2wk1 wk12asp; do
  [ -x "$build/$p" ] || { echo "$build/$p is missing: build first" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/sheetbench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

python3 "$here/sheet_gen.py" asp "$mb" "$work/in.asp"
python3 "$here/sheet_gen.py" wk1 "$mb" "$work/rows.wk1"
python3 "$here/sheet_gen.py" wk1-columns "$mb" "$work/columns.wk1"

. "$(dirname "$0")/measure.sh"
mbs() { awk -v b="$1" 'BEGIN { printf "%.1f MB", b / 1048576 }'; }

sync
size=$(wc -c < "$work/in.asp")
echo "AppleWorks spreadsheet: $(mbs "$size")"
measure "cat asp > file" "$size" sh -c "cat '$work/in.asp' > '$work/copy'"
measure "asp2wk1" "$size" "$build/asp2wk1" "$work/in.asp" "$work/out.wk1"
echo "  wrote $(mbs "$(wc -c < "$work/out.wk1")") of worksheet"
for order in rows columns; do
  size=$(wc -c < "$work/$order.wk1")
  echo "Lotus worksheet, cells by $order: $(mbs "$size")"
  measure "cat wk1 > file" "$size" sh -c "cat '$work/$order.wk1' > '$work/copy'"
  measure "wk12asp ($order)" "$size" "$build/wk12asp" "$work/$order.wk1" "$work/$order.asp"
  echo "  wrote $(mbs "$(wc -c < "$work/$order.asp")") of AppleWorks spreadsheet"
done
if cmp -s "$work/rows.asp" "$work/columns.asp"; then
  echo "both orders gave the same AppleWorks file"
else
  echo "the two orders gave DIFFERENT files" >&2; exit 1
fi
