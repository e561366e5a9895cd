#!/usr/bin/env bash
# Builds Tessera, its browser extension, the sample page, the control, the two
# device libraries and the page host that registers the control (the debug
# configuration, nothing else of it), then starts Tessera on the sample page
# (www/login.html beside it), registering the control first. Without a
# display it runs on an Xvfb display of its own; pass --shot FILE to write the
# page as a PNG and end, e.g.  scripts/tessera.sh --shot /tmp/tessera.png
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh >&2
# Configured once: the build itself configures again when a CMake file changed.
[ -f build/debug/build.ninja ] || cmake --preset debug >/dev/null
cmake --build --preset debug -j "$(nproc)" \
  --target Tessera kyvideo-webext kyvideo-www kyvideo-host KyVideo DaDed VaVedi >&2
bin=build/debug/bin
"$bin/kyvideo-host" --register
if [ -n "${DISPLAY:-}" ]; then
  exec "$bin/Tessera" "$@"
fi
exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$bin/Tessera" "$@"
