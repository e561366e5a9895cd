#!/usr/bin/env bash
# Builds and runs every test: the asan configuration (AddressSanitizer and
# UndefinedBehaviorSanitizer) runs all tests, the tsan configuration
# (ThreadSanitizer) the tests labelled "concurrency". Each builds only the test
# programs it runs and what their tests start. KY_JOBS sets the parallel jobs
# (default: the number of processors). The debug configuration, for working
# and for scripts/run.sh, is not part of it: asan runs the same tests.
# Then every fuzz target runs for a short while on its seeds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
echo "=== format ==="
scripts/check-format.sh
jobs=${KY_JOBS:-$(nproc)}
werror=OFF
[ -n "${CI:-}" ] && werror=ON
status=0
for preset in asan tsan; do
  echo "=== $preset ==="
  cmake --preset "$preset" -DKY_WERROR="$werror" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  if [ "$preset" = asan ]; then
    # Configured and built again with nothing changed, a build does nothing
    # (scripts/run.sh and scripts/tessera.sh start at once on a built tree).
    # A dry run cannot tell: the globbed folders are checked at every build.
    cmake --preset "$preset" -DKY_WERROR="$werror" >/dev/null
    again=$(cmake --build --preset "$preset" -j "$jobs" -- -d explain 2>&1) || true
    if ! grep -q "no work to do" <<<"$again"; then
      echo "a second build with nothing changed still had work:"
      grep -v "VerifyGlobs\|verify_globs" <<<"$again" | grep -m 20 "explain\|^\["
      status=1
    fi
  fi
  ctest --preset "$preset" -j "$jobs" || status=1
done
echo "=== fuzz ==="
FUZZ_BUILD_JOBS=$jobs scripts/fuzz.sh --all 10 || status=1
exit $status
