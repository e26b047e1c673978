#!/usr/bin/env bash
# Builds the benchmarks in Release mode and runs them.  Extra arguments go
# to every benchmark program (for example --benchmark_filter=Sync).  Then,
# when the build has the Python module, the cost of Python in a drill
# beside the C++ drill (bench/python_drill_bench.py) and the learning
# environment's steps beside each server's floor (bench/python_env_bench.py).
set -euo pipefail
cd "$(dirname "$0")/.."
# parallel jobs: the machine's cores, or JOBS
JOBS=${JOBS:-$(nproc)}
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVESK_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench -j"$JOBS" >/dev/null
for b in build-bench/bench/*_bench; do
    echo "== $(basename "$b")"
    "$b" "$@"
done
if compgen -G "build-bench/python/vesk/_core.cpython-*.so" >/dev/null; then
    # the interpreter the module was built for
    python=$(sed -n 's/^Python3_EXECUTABLE:[A-Z]*=//p' build-bench/CMakeCache.txt)
    echo "== python_drill_bench"
    "${python:-python3}" bench/python_drill_bench.py --build build-bench
    echo "== python_env_bench"
    "${python:-python3}" bench/python_env_bench.py --build build-bench
fi
