#!/usr/bin/env bash
# Fails when a tracked C or C++ file differs from what .clang-format gives.
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
else
  mapfile -t files < <(find . -path ./build -prune -o -type f \( -name '*.c' -o -name '*.cc' \
    -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) -print)
fi
((${#files[@]})) || exit 0
clang-format --dry-run --Werror "${files[@]}"
