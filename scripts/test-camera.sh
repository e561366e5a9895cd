#!/usr/bin/env bash
# A camera to try the camera path with, for a person without one: GStreamer's
# RTSP server (the tests' camera, tests/support/rtsp_camera.py) serving a
# moving test picture (colour bars with the running time) at an address of
# this machine, behind a user name and a password, until it is stopped
# (Ctrl+C, or kill with the process id it gives):
#   scripts/test-camera.sh [PORT]     # 8554 by default; 0: a free one
# It serves H.264 at rtsp://127.0.0.1:PORT/live/ch1/main (640 x 360, 25
# pictures a second) and /live/ch1/sub (320 x 180, 10 a second), user
# "admin", password "camera-password": the values of the README's camera
# block, whose profile reaches it. It says where once it listens.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
port=${1:-8554}
if ! [[ $port =~ ^[0-9]+$ ]] || ((10#$port > 65535)); then
  echo "test-camera.sh: $port is no port: give a number from 1 to 65535, or 0 for a free one" >&2
  exit 2
fi
port=$((10#$port))
"$root/scripts/install-deps.sh" >&2
user=admin password=camera-password
config='{"port": '$port', "auth": "digest", "user": "'$user'", "password": "'$password'",
  "streams": [
    {"path": "/live/ch1/main", "width": 640, "height": 360, "fps": 25, "gop": 25,
     "pattern": "smpte", "timeText": true},
    {"path": "/live/ch1/sub", "width": 320, "height": 180, "fps": 10, "gop": 10,
     "pattern": "smpte", "timeText": true}]}'
# Its standard input is a pipe from this script: it ends with the script,
# however that ends.
coproc camera { exec /usr/bin/python3 "$root/tests/support/rtsp_camera.py" "$config"; }
said=""
read -r -t 60 said <&"${camera[0]}" || true
if [[ $said != "port "* ]]; then
  echo "test-camera.sh: GStreamer's RTSP server does not listen on port $port of 127.0.0.1" \
    "(taken by another program?): give another port, or 0 for a free one" >&2
  exit 1
fi
port=${said#port }
address=rtsp://127.0.0.1:$port/live/ch1
echo "test-camera.sh: a test camera at $address/main (640 x 360) and $address/sub (320 x 180)," \
  "user $user, password $password, until it is stopped (Ctrl+C, or kill $$);" \
  "the README's camera block reaches it with CAMERA=127.0.0.1 RTSP_PORT=$port"
wait "$camera_PID"
