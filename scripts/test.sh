#!/usr/bin/env bash
# Installs the dependencies, builds everything, runs the whole test suite,
# then builds and runs the examples the ways a user's project takes vesk.
set -euo pipefail
cd "$(dirname "$0")/.."
# parallel jobs: the machine's cores, or JOBS
JOBS=${JOBS:-$(nproc)}
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$JOBS"
ctest --test-dir build --output-on-failure -j"$JOBS"
# the library as users take it: installed, shared, add_subdirectory, FetchContent
bash scripts/test-consumer.sh build
