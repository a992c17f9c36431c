#!/bin/sh
# SPDX-License-Identifier: MIT
# Throughput and peak memory of the word processor converters (awp2wp,
# gwp2txt, gwp2wp, wp2awp, txt2gwp, wp2gwp), each on an input of about
# 10 MB made here, beside cat of the same file.
# Usage: bench/wordprocessor_throughput.sh [BUILD_DIR] [MEGABYTES]
set -eu
build=${1:-build}
mb=${2:-10}
for p in txt2awp awp2wp gwp2txt gwp2wp wp2awp txt2gwp wp2gwp; do
  [ -x "$build/$p" ] || { echo "$build/$p is missing: build first" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/wpbench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

# Text, Apple ][ text and WordPerfect 5.1 as bench/doc_gen.py makes them;
# AppleWorks: the text through txt2awp, so every paragraph wraps into lines.
for kind in txt gwp wp; do
  python3 "$(dirname "$0")/doc_gen.py" $kind "$mb" "$work/in.$kind"
done
"$build/txt2awp" "$work/in.txt" "$work/in.awp"

. "$(dirname "$0")/measure.sh"

sync
for pair in awp:awp2wp gwp:gwp2txt gwp:gwp2wp wp:wp2awp txt:txt2gwp wp:wp2gwp; do
  kind=${pair%%:*}; program=${pair#*:}
  size=$(wc -c < "$work/in.$kind")
  echo "$program: input $(LC_ALL=C awk -v b=$size 'BEGIN { printf "%.1f MB", b / 1048576 }') of .$kind"
  measure "  cat .$kind > file" "$size" sh -c "cat '$work/in.$kind' > '$work/copy'"
  measure "  $program" "$size" "$build/$program" "$work/in.$kind" "$work/out.$program"
done
