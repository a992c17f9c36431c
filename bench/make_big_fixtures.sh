#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# make_big_fixtures.sh ROOT [big1m] [bad1m]
#
# The fixtures of a million entries, beside the shared ones in ROOT:
#   ROOT/big1m   1,000,000 files named exactly as the shared make_fixture.sh
#                names big10k and big100k (its own script runs, with one more
#                size added to its list), plus its 20 sub-directories.
#   ROOT/bad1m   1,000,000 empty files whose names are the longest a host
#                allows (255 bytes) or bytes that are no UTF-8 (lone
#                continuation bytes, overlong forms, 0xFF), a tenth of them
#                with a known extension, and 8.3 names among them.
# A fixture whose stamp file ROOT/.NAME.stamp is current is left alone.
# Needs: bash, sed, awk, xargs, truncate, touch, python3; for big1m also
# the benchmark harness's make_fixture.sh, in the folder SHARED names (it
# is not part of this tree; compare_peer.sh passes it on).
set -euo pipefail
ROOT=${1:?usage: make_big_fixtures.sh ROOT [big1m] [bad1m]}
shift
WANT=("$@")
[ ${#WANT[@]} -eq 0 ] && WANT=(big1m bad1m)
SHARED=${SHARED:-}
mkdir -p "$ROOT"

for w in "${WANT[@]}"; do
    case "$w" in
    big1m)
        [ -f "${SHARED}/make_fixture.sh" ] ||
            { echo "make_big_fixtures.sh: big1m needs SHARED, the harness folder with make_fixture.sh" >&2; exit 2; }
        # The shared script with one more case in its list of sizes.
        script=$(mktemp)
        sed 's/^\( *\)big100k) make_big big100k 100000 ;;/&\n\1big1m) make_big big1m 1000000 ;;/' \
            "$SHARED/make_fixture.sh" > "$script"
        grep -q 'make_big big1m 1000000' "$script" ||
            { echo "make_big_fixtures.sh: $SHARED/make_fixture.sh has changed its form" >&2; exit 2; }
        bash "$script" "$ROOT" big1m
        rm -f "$script"
        ;;
    bad1m)
        stamp="$ROOT/.bad1m.stamp"
        if [ -d "$ROOT/bad1m" ] && [ "$(cat "$stamp" 2>/dev/null)" = v1 ]; then
            echo "fixture $ROOT/bad1m: up to date" >&2
            continue
        fi
        rm -rf "${ROOT:?}/bad1m" "$stamp"
        mkdir -p "$ROOT/bad1m"
        python3 - "$ROOT/bad1m" <<'PY'
import os, sys
d = sys.argv[1]
fd = os.open(d, os.O_RDONLY | os.O_DIRECTORY)
bad = [b"\x80", b"\xc0\xaf", b"\xff", b"\xed\xa0\x80", b"\xe2\x82"]
exts = [b".awp", b".TXT", b".adb", b".wk1", b".dbf"]
for i in range(1000000):
    c = i % 10
    tag = b"%07d" % i
    if c == 0:
        name = b"F" + tag + exts[(i // 10) % 5]              # a plain 8.3 name
    elif c <= 4:
        name = (b"long name " + tag + b" ").ljust(251, b"x") + exts[i % 5]
    elif c <= 7:
        name = bad[i % 5] + b" " + tag + bad[(i // 10) % 5] + exts[(i // 7) % 5]
    else:
        name = (bad[i % 5] + tag).ljust(255, b"\xfe")
    name = name[:255]
    os.close(os.open(name, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644, dir_fd=fd))
os.close(fd)
PY
        echo v1 > "$stamp"
        echo "fixture $ROOT/bad1m: made" >&2
        ;;
    *) echo "unknown fixture: $w" >&2; exit 2 ;;
    esac
done
