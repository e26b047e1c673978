#!/usr/bin/env bash
# Formats the tree's C++ with .clang-format (the house style), or with
# --check only says which files are not formatted and exits 1.
#
#   bash scripts/format.sh [--check]
#
# The style is pinned to clang-format 14 (Debian 12's); another version
# may format some lines differently, so --check exits 77 (skipped) with
# one line under any other version or without clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
check=
if [ "${1:-}" = "--check" ]; then check=1; fi
tool=${CLANG_FORMAT:-}
if [ -z "$tool" ]; then
    for t in clang-format-14 clang-format; do
        if command -v "$t" >/dev/null; then tool=$t; break; fi
    done
fi
if [ -z "$tool" ]; then
    echo "format: SKIP: no clang-format (Debian: apt-get install clang-format)"
    exit 77
fi
version=$("$tool" --version | sed -n 's/.*version \([0-9][0-9]*\)\..*/\1/p')
if [ "$version" != "14" ]; then
    if [ -n "$check" ]; then
        echo "format: SKIP: $tool is version ${version:-unknown}; the style is checked with version 14"
        exit 77
    fi
    echo "format: warning: $tool is version ${version:-unknown}, not 14; some lines may come out differently" >&2
fi
if ! git rev-parse --show-toplevel >/dev/null 2>&1; then
    echo "format: SKIP: not a git checkout (the files to format are the tracked ones)"
    exit 77
fi
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ -n "$check" ]; then
    bad=$("$tool" --dry-run "${files[@]}" 2>&1 | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning:.*/\1/p' | sort -u)
    if [ -n "$bad" ]; then
        echo "format: not formatted with .clang-format (bash scripts/format.sh formats them):"
        printf '  %s\n' $bad
        exit 1
    fi
    echo "format: ${#files[@]} files formatted"
    exit 0
fi
"$tool" -i "${files[@]}"
echo "format: ${#files[@]} files formatted"
