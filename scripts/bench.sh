#!/usr/bin/env bash
# Builds the benchmarks in Release mode and runs them.  Extra arguments go
# to every benchmark program (for example --benchmark_filter=Sync).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVESK_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench -j2 >/dev/null
for b in build-bench/*_bench; do
    echo "== $(basename "$b")"
    "$b" "$@"
done
