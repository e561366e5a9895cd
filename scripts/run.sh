#!/usr/bin/env bash
# Builds the page host, the control and the two device libraries it loads (the
# release configuration, optimized with debug information, nothing else of
# it), then starts the host in the folder it was run from; requests are read
# from standard input, replies and events are printed (see README.md).
# KY_JOBS sets the parallel jobs of the build (default: all processors).
set -euo pipefail
source "$(dirname "$0")/common.sh"
ky_build_release "${KY_HOST_TARGETS[@]}"
exec "$KY_ROOT/build/release/bin/kyvideo-host" "$@"
