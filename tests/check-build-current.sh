#!/usr/bin/env bash
# Fails when a program was not built from the sources as they are now: when it is missing, or when a
# source file changed after it was built. The 32-bit program is built in a tree of its own, which the
# 64-bit test build cannot bring up to date; its checks must never pass on a leftover of older sources.
#
#   check-build-current.sh PROGRAM SOURCE...   (a SOURCE is a file or a folder, searched whole)
set -u
program="$1"
shift
[[ -f "$program" ]] || { echo "FAIL: $program is missing: build it (scripts/build builds both presets)"; exit 1; }
newer="$(find "$@" -type f -newer "$program" -print 2>/dev/null | head -n 5)"
if [[ -n "$newer" ]]; then
    echo "FAIL: $program is older than these sources, so it is not their program: rebuild it"
    echo "(scripts/build builds both presets). Changed since:"
    echo "$newer" | sed 's/^/    /'
    exit 1
fi
echo "$program is current with its sources"
