#!/usr/bin/env bash
# Builds Tessera, its browser extension, the sample page, the control, the two
# device libraries and the page host that registers the control (the release
# configuration, optimized with debug information, nothing else of it), then
# starts Tessera on the sample page (www/login.html beside it), or on the
# local page PAGE names (a path from where it was run), registering the
# control first. It runs on the display DISPLAY names when that display
# answers, otherwise on an Xvfb display of its own, which no screen shows;
# pass --shot FILE to write the page as a PNG and end, e.g.
#   scripts/tessera.sh [--shot /tmp/tessera.png] [--inspector] [mypage/index.html]
# KY_JOBS sets the parallel jobs of the build (default: all processors).
set -euo pipefail
source "$(dirname "$0")/common.sh"
ky_build_release "${KY_TESSERA_TARGETS[@]}"
bin=$KY_ROOT/build/release/bin
"$bin/kyvideo-host" --register
if [ -n "${DISPLAY:-}" ]; then
  # A display left from an earlier login may be gone: ask it before using it.
  if timeout 10 xdpyinfo >/dev/null 2>&1; then
    exec "$bin/Tessera" "$@"
  fi
  echo "tessera.sh: the display $DISPLAY does not answer: Tessera starts on an Xvfb display of its own" >&2
fi
if ! command -v xvfb-run >/dev/null; then
  echo "tessera.sh: xvfb-run is missing: install the Debian package xvfb (scripts/install-deps.sh does)," \
    "or run with a DISPLAY that answers" >&2
  exit 1
fi
# Tessera says, once it has accepted the page, that it runs on a display
# nobody sees, and how to stop it (a page it refuses ends it first).
exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" env KY_UNSEEN_DISPLAY=1 "$bin/Tessera" "$@"
