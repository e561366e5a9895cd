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
build() {
  cmake --preset "$1" -DKY_WERROR="$werror" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
}

stage "asan build"
build asan
stage "asan build again"
# Configured and built again with nothing changed, a build does nothing,
# also of the targets scripts/run.sh and scripts/tessera.sh build (so a
# second run of either starts at once; their release folder is not built
# here, it would cost a build of its own). A dry run cannot tell: the
# globbed folders are checked at every build.
cmake --preset asan -DKY_WERROR="$werror" >/dev/null
again=$(cmake --build --preset asan -j "$jobs" \
  --target ky_tests "${KY_TESSERA_TARGETS[@]}" -- -d explain 2>&1) || true
if ! grep -q "no work to do" <<<"$again"; then
  echo "a second build with nothing changed still had work:"
  grep -v "VerifyGlobs\|verify_globs" <<<"$again" | grep -m 20 "explain\|^\["
  status=1
fi

# The tsan build, then the fuzz build, go on beside the asan tests at the
# lowest priority (SCHED_IDLE): they take only the processor time that the
# tests leave (a test waiting on a camera, a page or a timer), and the tests
# run as fast as alone. Their output and figures go to build/ci/builds.log,
# shown when they are waited for.
logs=build/ci
rm -rf "$logs"
mkdir -p "$logs"
idle() { chrt --idle -p 0 "$BASHPID" 2>/dev/null || renice -n 19 -p "$BASHPID" >/dev/null; }
(
  times_file=$logs/times stage_name="" stage_cpu=0
  idle
  stage "tsan build (beside the asan tests)"
  build tsan && status=0 || status=$?
  stage ""
  echo "$status" >"$logs/tsan.status"
  ((status == 0)) || exit "$status"
  idle
  stage "fuzz build (beside the tsan tests)"
  FUZZ_BUILD_JOBS=$jobs scripts/fuzz.sh --build || status=$?
  stage ""
  exit "$status"
) >"$logs/builds.log" 2>&1 &
builds=$!
# The processes the builds run: once the tests are done, what is left of a
# build goes on at the usual priority (where the user may raise it back).
tree() {
  local child
  for child in $(cat /proc/"$1"/task/*/children 2>/dev/null); do tree "$child"; done
  echo "$1"
}
unidle() {
  local pid
  for pid in $(tree "$builds"); do chrt --other -p 0 "$pid" 2>/dev/null || true; done
}
# Whatever ends this script ends the builds beside it, with all they started.
end_tree() {
  local pid
  for pid in $(tree "$1"); do kill "$pid" 2>/dev/null || true; done
}
trap '[ -z "$builds" ] || end_tree "$builds"; rm -f "$times_file"' EXIT
trap 'exit 130' INT TERM
shown=0
show_builds() {
  tail -n +$((shown + 1)) "$logs/builds.log"
  shown=$(wc -l <"$logs/builds.log")
}

stage "asan tests"
ctest --preset asan -j "$jobs" || status=1
stage "waiting for the tsan build"
[ -f "$logs/tsan.status" ] || unidle
while [ ! -f "$logs/tsan.status" ] && kill -0 "$builds" 2>/dev/null; do sleep 1; done
show_builds
if [ "$(cat "$logs/tsan.status" 2>/dev/null)" != 0 ]; then
  echo "the tsan build failed"
  exit 1
fi
stage "tsan tests"
ctest --preset tsan -j "$jobs" || status=1
stage "waiting for the fuzz build"
unidle
wait "$builds" || { show_builds; echo "the fuzz build failed"; exit 1; }
builds=""
show_builds
stage "fuzz"
FUZZ_BUILD_JOBS=$jobs scripts/fuzz.sh --all 10 || status=1
stage ""
printf '=== all: %d s, %.0f s of processor time ===\n' $SECONDS "$cpu"
exit $status
