#!/usr/bin/env bash
# Installs the dependencies, configures, builds and runs every test.
#   scripts/test.sh            all tests
#   BUILD_DIR=build/x scripts/test.sh -R fundamentals   extra arguments go to ctest
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build_dir=${BUILD_DIR:-build/test}
jobs=$(nproc)
cmake -S . -B "$build_dir" -G Ninja -DTAVREL_BUILD_TESTS=ON
cmake --build "$build_dir" -j "$jobs"
cd "$build_dir"
# Benchmarks (label "bench") run only when asked for: ctest -L bench.
ctest --output-on-failure -j "$jobs" --timeout 300 -LE bench "$@"
