#!/usr/bin/env bash
# Fuzzing with libFuzzer (the "fuzz" configuration: clang, ASan, UBSan).
#
#   scripts/fuzz.sh TARGET [SECONDS] [libFuzzer options...]
#       builds the fuzz targets, then runs TARGET for SECONDS (default 60) on
#       its seeds in fuzz/corpus/TARGET; what it learns goes to
#       build/fuzz/corpus/TARGET, crashes to build/fuzz/artifacts/.
#   scripts/fuzz.sh --all SECONDS
#       every target for SECONDS each on its seeds alone, two at a time (the
#       CI stage); fails when any target finds something.
#   scripts/fuzz.sh --build
#       builds the fuzz targets and runs none.
#   scripts/fuzz.sh --list
#
# Targets: request_fuzz, page_answer_fuzz, page_set_fuzz, timeline_fuzz,
# device_profile_fuzz, log_answer_fuzz, remote_test_fuzz, record_search_fuzz
# (README.md, "Fuzzing", says what each one feeds).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
targets=(request_fuzz page_answer_fuzz page_set_fuzz timeline_fuzz device_profile_fuzz log_answer_fuzz
         remote_test_fuzz record_search_fuzz)

build() {
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "${FUZZ_BUILD_JOBS:-$(nproc)}"
}

# run TARGET SECONDS [options...]: the target in a temporary folder of its
# own, which must be empty again once it has ended (its sandbox goes with it).
run() {
  local target=$1 seconds=$2
  shift 2
  local work="$root/build/fuzz/${FUZZ_WORK:-corpus}/$target" artifacts="$root/build/fuzz/artifacts"
  mkdir -p "$work" "$artifacts"
  local extra=()
  case $target in
    page_answer_fuzz) extra=(-max_len=16384) ;;
    device_profile_fuzz) extra=(-max_len=32768) ;;
  esac
  local tmp status=0
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/kyvideo-fuzz-run-XXXXXX")
  TMPDIR=$tmp \
  ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}" \
  LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/fuzz/lsan.supp:print_suppressions=0}" \
  UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
    "$root/build/fuzz/bin/$target" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
      -dict="$root/fuzz/kyvideo.dict" -artifact_prefix="$artifacts/$target-" "${extra[@]}" "$@" \
      "$work" "$root/fuzz/corpus/$target" || status=$?
  # The sandbox's cleaner removes it right after the target's end.
  for _ in $(seq 50); do
    [[ -z $(ls -A "$tmp") ]] && break
    sleep 0.1
  done
  if [[ -n $(ls -A "$tmp") ]]; then
    echo "fuzz $target: left in the temporary folder: $(ls -A "$tmp" | tr '\n' ' ')" >&2
    status=1
  fi
  rm -rf "$tmp"
  return $status
}

# run_logged TARGET SECONDS: one line of figures, or the end of the log and
# a failure when the target found something.
run_logged() {
  local log="$root/build/fuzz/logs/$1.log"
  if run "$1" "$2" >"$log" 2>&1; then
    echo "fuzz $1: $(grep -h 'stat::number_of_executed_units\|stat::average_exec_per_sec' "$log" |
      tr -s ' ' | tr '\n' ' ')"
  else
    echo "fuzz $1: FOUND SOMETHING (build/fuzz/artifacts/)"
    tail -40 "$log"
    return 1
  fi
}

case "${1:-}" in
  "" | -h | --help)
    awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"
    exit 2
    ;;
  --list)
    printf '%s\n' "${targets[@]}"
    ;;
  --build)
    build
    ;;
  --all)
    seconds=${2:?seconds}
    build
    mkdir -p "$root/build/fuzz/logs"
    # A fresh work corpus each time: the start-up pass stays as short as the seeds.
    rm -rf "$root/build/fuzz/ci-corpus"
    export -f run run_logged
    export root FUZZ_WORK=ci-corpus
    printf '%s\n' "${targets[@]}" | xargs -P 2 -I{} bash -c 'run_logged "$1" "$2"' _ {} "$seconds"
    ;;
  *)
    target=$1
    seconds=${2:-60}
    shift $(($# > 1 ? 2 : 1))
    [[ " ${targets[*]} " == *" $target "* ]] || { echo "unknown target: $target" >&2; exit 2; }
    build
    run "$target" "$seconds" "$@"
    ;;
esac
