#!/usr/bin/env bash
# Builds the page host, the control and the two device libraries it loads (the
# debug configuration, nothing else of it), then starts the host; requests are
# read from standard input, replies and events are printed (see README.md).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh >&2
# Configured once: the build itself configures again when a CMake file changed.
[ -f build/debug/build.ninja ] || cmake --preset debug >/dev/null
cmake --build --preset debug -j "$(nproc)" --target kyvideo-host KyVideo DaDed VaVedi >&2
exec build/debug/bin/kyvideo-host "$@"
