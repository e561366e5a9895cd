#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing when all are present.
# The tests' camera is GStreamer's RTSP server, run with the system's python3 (python3-gi);
# their disk that stops answering is a FUSE file system (libfuse3-dev, fuse3), and exFAT
# through FUSE is exfat-fuse on an image made by exfatprogs.
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config libjsoncpp-dev libgtest-dev libgmock-dev
          libbenchmark-dev libcairo2-dev libpixman-1-dev libjpeg62-turbo-dev libgdk-pixbuf-2.0-dev
          fonts-dejavu-core binutils lld clang-format
          libavformat-dev libavcodec-dev libswscale-dev libavutil-dev libyuv-dev
          libwebkit2gtk-4.1-dev xvfb xauth x11-utils
          libx11-dev libxext-dev libxcb1-dev libxcb-shm0-dev libxcb-xfixes0-dev libxcb-shape0-dev
          libxtst-dev libxfixes-dev
          clang libclang-rt-dev
          gir1.2-gst-rtsp-server-1.0 python3-gi gstreamer1.0-plugins-good
          gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly
          libfuse3-dev fuse3 exfat-fuse exfatprogs)
# One query for all of them: a second run of the scripts starts at once.
declare -A installed=()
while IFS=' ' read -r name status; do
  if [ "$status" = "install ok installed" ]; then installed[$name]=1; fi
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
