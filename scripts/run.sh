#!/usr/bin/env bash
# Builds the default configuration and starts the page host; requests are
# read from standard input, replies and events are printed (see README.md).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh >&2
cmake --preset debug >/dev/null
cmake --build --preset debug -j "$(nproc)" >&2
exec build/debug/bin/kyvideo-host "$@"
