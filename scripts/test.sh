#!/usr/bin/env bash
# Builds and runs every test: the asan configuration (AddressSanitizer and
# UndefinedBehaviorSanitizer) runs all tests, the tsan configuration
# (ThreadSanitizer) the tests labelled "concurrency". Each builds only the test
# programs it runs and what their tests start. KY_JOBS sets the parallel jobs
# (default: the number of processors). The debug configuration, for working,
# and the release one of scripts/run.sh and scripts/tessera.sh are not part
# of it: asan runs the same tests.
# Then every fuzz target runs for a short while on its seeds.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$KY_ROOT"
scripts/install-deps.sh
echo "=== format ==="
scripts/check-format.sh
jobs=$KY_JOBS
werror=OFF
[ -n "${CI:-}" ] && werror=ON
status=0
for preset in asan tsan; do
  echo "=== $preset ==="
  cmake --preset "$preset" -DKY_WERROR="$werror" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  if [ "$preset" = asan ]; then
    # Configured and built again with nothing changed, a build does nothing,
    # also of the targets scripts/run.sh and scripts/tessera.sh build (so a
    # second run of either starts at once; their release folder is not built
    # here, it would cost a build of its own). A dry run cannot tell: the
    # globbed folders are checked at every build.
    cmake --preset "$preset" -DKY_WERROR="$werror" >/dev/null
    again=$(cmake --build --preset "$preset" -j "$jobs" \
      --target ky_tests "${KY_TESSERA_TARGETS[@]}" -- -d explain 2>&1) || true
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
