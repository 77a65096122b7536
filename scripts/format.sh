#!/usr/bin/env bash
# Formats every C++ file git knows of with the project's .clang-format.
#   scripts/format.sh           rewrite the files in place
#   scripts/format.sh --check   change nothing; fail and list the files that differ
set -euo pipefail
cd "$(dirname "$0")/.."

clang_format=${CLANG_FORMAT:-clang-format}
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' '*.cc' | sort -u)
[ ${#files[@]} -eq 0 ] && exit 0

if [ "${1:-}" = "--check" ]; then
  "$clang_format" --dry-run --Werror --style=file "${files[@]}"
else
  "$clang_format" -i --style=file "${files[@]}"
fi
