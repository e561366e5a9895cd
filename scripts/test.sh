#!/usr/bin/env bash
# Builds and runs every test: the default (debug) and asan configurations run
# all tests; the tsan configuration runs the tests labelled "concurrency".
# Then every fuzz target runs for a short while on its seeds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
echo "=== format ==="
scripts/check-format.sh
jobs=$(nproc)
werror=OFF
[ -n "${CI:-}" ] && werror=ON
status=0
for preset in debug asan tsan; do
  echo "=== $preset ==="
  cmake --preset "$preset" -DKY_WERROR="$werror" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs" || status=1
done
echo "=== fuzz ==="
scripts/fuzz.sh --all 15 || status=1
exit $status
