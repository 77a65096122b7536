#!/usr/bin/env bash
# Installs the dependencies, configures, builds and runs every test.
#   scripts/test.sh            all tests
#   BUILD_DIR=build/x scripts/test.sh -R fundamentals   extra arguments go to ctest
#   scripts/test.sh --sanitize   the same with AddressSanitizer and UndefinedBehaviorSanitizer
#                                (clang, build/sanitize, shared with scripts/fuzz.sh); with
#                                SANITIZE_FOLDERS="json protocols" only those folders' tests
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=false
if [ "${1:-}" = "--sanitize" ]; then
  sanitize=true
  shift
fi

scripts/install-deps.sh

jobs=$(nproc)
targets=()
if $sanitize; then
  build_dir=${BUILD_DIR:-build/sanitize}
  CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DTAVREL_BUILD_FUZZERS=ON
  if [ -n "${SANITIZE_FOLDERS:-}" ]; then
    pattern=
    for folder in $SANITIZE_FOLDERS; do
      targets+=(--target "tavrel_${folder}_tests")
      pattern+="${pattern:+|}${folder}"
    done
    set -- -R "^(${pattern})\\." "$@"
  fi
  # A report names the line it comes from; leaks and undefined behaviour fail the test.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:check_initialization_order=1:strict_init_order=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(pwd)/scripts/lsan-suppressions.txt:print_suppressions=0}
else
  build_dir=${BUILD_DIR:-build/test}
  cmake -S . -B "$build_dir" -G Ninja -DTAVREL_BUILD_TESTS=ON
fi
cmake --build "$build_dir" -j "$jobs" "${targets[@]}"
cd "$build_dir"
# Benchmarks (label "bench") run only when asked for: ctest -L bench.
ctest --output-on-failure -j "$jobs" --timeout 300 -LE bench "$@"
