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
# Each stage ends with its wall time and the processor time of everything it
# ran (user + system, all processes), so that a run says where its time went.
stage_name="" stage_wall=$SECONDS stage_cpu=0 times_file=$(mktemp)
trap 'rm -f "$times_file"' EXIT
# Sets cpu to the processor time of this shell's children so far, in seconds
# (the shell's own times builtin: in a subshell it would count the subshell's).
children_cpu() {
  times >"$times_file"
  cpu=$(awk 'NR == 2 { split($0, t, /[ms ]+/); print t[1] * 60 + t[2] + t[3] * 60 + t[4] }' "$times_file")
}
stage() {
  children_cpu
  if [ -n "$stage_name" ]; then
    printf '=== %s: %d s, %.0f s of processor time ===\n' "$stage_name" $((SECONDS - stage_wall)) \
      "$(awk -v a="$cpu" -v b="$stage_cpu" 'BEGIN { print a - b }')"
  fi
  stage_name=${1:-} stage_wall=$SECONDS stage_cpu=$cpu
  if [ -n "$stage_name" ]; then echo "=== $stage_name ==="; fi
}
scripts/install-deps.sh
stage format
scripts/check-format.sh
jobs=$KY_JOBS
werror=OFF
[ -n "${CI:-}" ] && werror=ON
status=0
for preset in asan tsan; do
  stage "$preset build"
  cmake --preset "$preset" -DKY_WERROR="$werror" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  if [ "$preset" = asan ]; then
    stage "$preset build again"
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
  stage "$preset tests"
  ctest --preset "$preset" -j "$jobs" || status=1
done
stage fuzz
FUZZ_BUILD_JOBS=$jobs scripts/fuzz.sh --all 10 || status=1
stage ""
printf '=== all: %d s, %.0f s of processor time ===\n' $SECONDS "$cpu"
exit $status
