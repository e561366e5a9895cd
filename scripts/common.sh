# Sourced by the scripts that build and run the system (run.sh, tessera.sh)
# and by test.sh: one knob for the parallel jobs, the optimized build that
# the commands which run the system use, and what each of them builds.
KY_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# KY_JOBS: the parallel jobs of every build (default: all processors).
KY_JOBS=${KY_JOBS:-$(nproc)}
if ! [[ $KY_JOBS =~ ^[0-9]+$ ]] || ((10#$KY_JOBS == 0)); then
  echo "$(basename "$0"): KY_JOBS=$KY_JOBS is not a positive number of parallel jobs;" \
    "set it to 1 or more, or unset it for all $(nproc) processors" >&2
  exit 2
fi
# Built by scripts/run.sh and scripts/tessera.sh, in build/release.
KY_HOST_TARGETS=(kyvideo-host KyVideo DaDed VaVedi)
KY_TESSERA_TARGETS=(Tessera kyvideo-webext kyvideo-www "${KY_HOST_TARGETS[@]}")

# Builds the targets given in the release configuration (optimized, with
# debug information), installing missing packages first; all it says goes
# to standard error, and a build with nothing to do says nothing, so that a
# command's own words (2>&1) come alone. The folder is configured only the
# first time (the build configures again by itself when a CMake file
# changed), so a second run in a built checkout starts at once. Runs in the
# checkout's folder without leaving the caller's: relative paths given to
# the programs count from where the person ran the script.
ky_build_release() {
  (
    cd "$KY_ROOT"
    scripts/install-deps.sh
    [ -f build/release/build.ninja ] || cmake --preset release >/dev/null
    cmake --build --preset release -j "$KY_JOBS" --target "$@" |
      { grep --line-buffered -vx -e 'ninja: no work to do\.' \
          -e '\[0/[0-9]*\] Re-checking globbed directories\.\.\.' || true; }
  ) >&2
}
