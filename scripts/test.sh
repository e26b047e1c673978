#!/usr/bin/env bash
# Installs the dependencies, builds everything, runs the whole test suite,
# then builds and runs the examples the ways a user's project takes vesk.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j2
ctest --test-dir build --output-on-failure -j2
# the library as users take it: installed, shared, add_subdirectory, FetchContent
bash scripts/test-consumer.sh build
