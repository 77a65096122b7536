#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs each one on its seed corpus for a bounded time; fails when a target crashes.
#   scripts/fuzz.sh            10 seconds per target
#   scripts/fuzz.sh 60 frame   60 seconds, only the targets whose name contains "frame"
# The build folder (BUILD_DIR, default build/sanitize) is the one `scripts/test.sh --sanitize`
# uses, so the libraries are compiled once for both. A crash leaves its input in
# <build>/fuzz-crashes/<target>/; it becomes a case in the owning folder's unit tests.
# FUZZ_SEED (default 1) makes a run repeat the same exploration, so CI's verdict on a change
# does not depend on luck; FUZZ_SEED=0 picks a new seed each run for longer searches.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-10}
filter=${2:-}
seed=${FUZZ_SEED:-1}

scripts/install-deps.sh

build_dir=${BUILD_DIR:-build/sanitize}
jobs=$(nproc)
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DTAVREL_BUILD_FUZZERS=ON >/dev/null
cmake --build "$build_dir" -j "$jobs" --target tavrel_fuzzers

source_root=$(pwd)
work=$(realpath "$build_dir")/fuzz-runs
crashes=$(realpath "$build_dir")/fuzz-crashes
rm -rf "$work"
mkdir -p "$work" "$crashes"

failed=()
ran=0
for fuzzer in "$build_dir"/fuzzers/*_fuzzer; do
  name=$(basename "$fuzzer" _fuzzer)
  if [ -n "$filter" ] && [[ "$name" != *"$filter"* ]]; then
    continue
  fi
  seeds=$(find "$source_root/src" -path "*/fuzz/${name}_corpus" -type d | head -n 1)
  if [ -z "$seeds" ]; then
    echo "No seed corpus src/<folder>/fuzz/${name}_corpus for $fuzzer" >&2
    failed+=("$name")
    continue
  fi
  # New inputs go to a scratch corpus; the seeds in the repository stay as they are.
  corpus="$work/$name"
  mkdir -p "$corpus" "$crashes/$name"
  echo "== $name: $seconds s"
  # -timeout: an input that takes this long is a hang, not a slow machine. -rss_limit_mb stays
  # below what a 2-core CI machine with other jobs can give.
  executable=$(realpath "$fuzzer")
  if (cd "$work" && TMPDIR="$work" "$executable" \
      -seed="$seed" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$crashes/$name/" "$corpus" "$seeds" >"$work/$name.log" 2>&1); then
    grep -E '^stat::number_of_executed_units|^Done' "$work/$name.log" | tr '\n' ' '
    echo
  else
    tail -n 60 "$work/$name.log"
    failed+=("$name")
  fi
  ran=$((ran + 1))
done

if [ "$ran" -eq 0 ]; then
  echo "No fuzz target matched '$filter'." >&2
  exit 1
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzz targets that failed: ${failed[*]} (inputs in $crashes)" >&2
  echo "$((ran - ${#failed[@]})) passed, ${#failed[@]} failed"
  exit 1
fi
echo "$ran passed, 0 failed"
