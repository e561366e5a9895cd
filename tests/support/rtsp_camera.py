#!/usr/bin/python3
"""A camera for the tests: GStreamer's RTSP server serving test streams.

    rtsp_camera.py CONFIG

CONFIG is a JSON object; with "encode" the script only encodes files and
ends (printing "encoded"):

    {"encode": [{"file": "/tmp/a.h264", "width": 704, "height": 576, "fps": 25,
                 "seconds": 10, "gop": 50, "bitrate": 1500,    # kbit/s
                 "picture": "zone-plate" | "bars"}]}

otherwise it serves:

    {"port": 0,                       # 0: a free one
     "auth": "none" | "basic" | "digest", "user": "...", "password": "...",
     "streams": [{"path": "/ch1/main", "codec": "h264" | "h265" | "mjpeg",
                  "width": 176, "height": 144, "fps": 10, "gop": 10,
                  "bframes": 0, "pattern": "smpte100", "slices": 1,
                  "clock": "running" | "standing", "timeText": false,
                  "resize": {"after": 1.0, "width": 320, "height": 240},
                  "file": "/tmp/a.h264"}]}

Each stream is the videotestsrc pattern encoded live, or with "file" a raw
H.264 stream (Annex B) encoded beforehand, sent in a loop at "fps" with
the times of that rate. "slices" cuts each H.264 or H.265 picture into that
many slices (x264's sliced threads, x265's slices); the payloader sends
the parameter sets again before each slice of a key picture. "clock":
"standing" gives every picture of the live stream the same RTP time, as a
camera whose clock stands still. "timeText" writes the running time over
the pattern, so that the picture moves whatever the pattern. "resize" changes the picture's size once,
"after" seconds into the stream. Prints "port N" once it listens (or "no port"
when it cannot listen there), then serves until the process is told to end
(SIGTERM, SIGINT) or, when standard input is a pipe, until that closes.
"""

import json
import os
import signal
import stat
import sys

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstRtsp", "1.0")
gi.require_version("GstRtspServer", "1.0")
from gi.repository import GLib, Gst, GstRtsp, GstRtspServer  # noqa: E402

ENCODERS = {
    "h264": ("x264enc speed-preset=ultrafast key-int-max={gop} bframes={bframes} "
             "b-adapt=false {tune} {h264slices} ! "
             "video/x-h264,stream-format=byte-stream,profile={profile} ! "
             "rtph264pay name=pay0 pt=96 config-interval=-1"),
    "h265": ("x265enc speed-preset=ultrafast tune=zerolatency key-int-max={gop} "
             "{h265slices} ! video/x-h265,stream-format=byte-stream ! "
             "rtph265pay name=pay0 pt=96 config-interval=-1"),
    "mjpeg": "jpegenc quality=85 ! rtpjpegpay name=pay0 pt=26",
}


def launch_line(stream):
    fps = int(stream.get("fps", 10))
    if "file" in stream:
        # A file of H.264 as an encoder left it: parsed into frames, given
        # their times at the stream's rate, and sent again from its start.
        return ("( multifilesrc location={file} loop=true "
                "caps=video/x-h264,stream-format=byte-stream,framerate={fps}/1 ! "
                "h264parse name=timed ! video/x-h264,alignment=au ! "
                "rtph264pay name=pay0 pt=96 config-interval=-1 )").format(
                    file=stream["file"], fps=fps)
    bframes = int(stream.get("bframes", 0))
    slices = int(stream.get("slices", 1))
    encoder = ENCODERS[stream.get("codec", "h264")].format(
        gop=int(stream.get("gop", fps)), bframes=bframes,
        tune="" if bframes else "tune=zerolatency",
        h264slices="threads={} sliced-threads=true".format(slices) if slices > 1 else "",
        h265slices="option-string=slices={}".format(slices) if slices > 1 else "",
        # The payloader would settle for the baseline profile, which has no B-frames.
        profile="main" if bframes else "constrained-baseline")
    return ("( videotestsrc is-live=true pattern={pattern} ! "
            "capsfilter name=size caps=video/x-raw,width={w},height={h},framerate={fps}/1 ! "
            "{text}videoconvert ! video/x-raw,format=I420 ! {encoder} )").format(
                pattern=stream.get("pattern", "smpte100"), w=int(stream.get("width", 176)),
                h=int(stream.get("height", 144)), fps=fps, encoder=encoder,
                text="timeoverlay font-desc=\"Sans 24\" ! " if stream.get("timeText") else "")


class Factory(GstRtspServer.RTSPMediaFactory):
    def __init__(self, stream, protected):
        super().__init__()
        self.stream = stream
        self.set_launch(launch_line(stream))
        self.set_shared(True)
        if protected:
            self.add_role_from_structure(Gst.Structure.from_string(
                "user, media.factory.access=(boolean)true, "
                "media.factory.construct=(boolean)true")[0])
        self.connect("media-configure", self.on_configure)

    def on_configure(self, _factory, media):
        fps = int(self.stream.get("fps", 10))
        if "file" in self.stream:
            # The parser leaves a raw stream's pictures without times: each
            # gets its own at the stream's rate, on through every loop.
            count = [0]

            def timed(_pad, info):
                buffer = info.get_buffer()
                buffer.pts = buffer.dts = count[0] * Gst.SECOND // fps
                buffer.duration = Gst.SECOND // fps
                count[0] += 1
                return Gst.PadProbeReturn.OK

            media.get_element().get_by_name("timed").get_static_pad("src").add_probe(
                Gst.PadProbeType.BUFFER, timed)
        elif self.stream.get("clock", "running") == "standing":
            # The pictures still come at the rate (the source is live); their
            # RTP time stays that of the first.
            first = []

            def standing(_pad, info):
                buffer = info.get_buffer()
                if not first:
                    first.append(buffer.pts)
                buffer.pts = buffer.dts = first[0]
                return Gst.PadProbeReturn.OK

            media.get_element().get_by_name("pay0").get_static_pad("sink").add_probe(
                Gst.PadProbeType.BUFFER, standing)
        if "resize" in self.stream:
            self.resize(media, fps)

    def resize(self, media, fps):
        resize = self.stream["resize"]
        size = media.get_element().get_by_name("size")

        def change():
            size.set_property("caps", Gst.Caps.from_string(
                "video/x-raw,width={},height={},framerate={}/1".format(
                    int(resize["width"]), int(resize["height"]), fps)))
            return False

        GLib.timeout_add(int(float(resize.get("after", 1.0)) * 1000), change)


PICTURES = {
    # Detail everywhere, moving, as a busy camera's picture has.
    "zone-plate": "pattern=zone-plate kx2=20 ky2=20 kt=1",
    # Still colour bars with the running time over them, as a still scene:
    # cheap to decode.
    "bars": "pattern=smpte ! timeoverlay font-desc=\"Sans 36\"",
}


def encode(files):
    """Raw H.264 streams of a test picture, encoded as fast as they go."""
    for item in files:
        fps = int(item.get("fps", 25))
        pipeline = Gst.parse_launch(
            "videotestsrc num-buffers={n} {picture} ! "
            "video/x-raw,width={w},height={h},framerate={fps}/1 ! videoconvert ! "
            "x264enc speed-preset=veryfast key-int-max={gop} bframes=0 threads=2 "
            "bitrate={kbps} ! "
            "video/x-h264,stream-format=byte-stream,profile=main ! "
            "filesink location={file}".format(
                n=int(float(item.get("seconds", 10)) * fps),
                picture=PICTURES[item.get("picture", "zone-plate")], w=int(item["width"]),
                h=int(item["height"]), fps=fps, gop=int(item.get("gop", 2 * fps)),
                kbps=int(item.get("bitrate", 2048)),
                file=item["file"]))
        pipeline.set_state(Gst.State.PLAYING)
        message = pipeline.get_bus().timed_pop_filtered(
            Gst.CLOCK_TIME_NONE, Gst.MessageType.EOS | Gst.MessageType.ERROR)
        pipeline.set_state(Gst.State.NULL)
        if message.type == Gst.MessageType.ERROR:
            print("not encoded", flush=True)
            return 1
    print("encoded", flush=True)
    return 0


def main():
    config = json.loads(sys.argv[1])
    Gst.init(None)
    if "encode" in config:
        return encode(config["encode"])
    server = GstRtspServer.RTSPServer()
    server.set_address("127.0.0.1")
    server.set_service(str(config.get("port", 0)))
    method = config.get("auth", "none")
    if method != "none":
        auth = GstRtspServer.RTSPAuth()
        token = GstRtspServer.RTSPToken()
        token.set_string("media.factory.role", "user")
        if method == "digest":
            auth.add_digest(config["user"], config["password"], token)
            auth.set_supported_methods(GstRtsp.RTSPAuthMethod.DIGEST)
        else:
            auth.add_basic(
                GstRtspServer.RTSPAuth.make_basic(config["user"], config["password"]), token)
        server.set_auth(auth)
    mounts = server.get_mount_points()
    for stream in config["streams"]:
        mounts.add_factory(stream["path"], Factory(stream, method != "none"))
    loop = GLib.MainLoop()
    if server.attach(None) == 0:
        print("no port", flush=True)
        return 1
    print("port", server.get_bound_port(), flush=True)

    def stdin_closed(_source, _condition):
        loop.quit()
        return False

    # A pipe from the process that started it: it ends with that process,
    # however that ends. A terminal or /dev/null says nothing of the kind.
    if stat.S_ISFIFO(os.fstat(sys.stdin.fileno()).st_mode):
        GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP | GLib.IO_ERR, stdin_closed)
    for stop in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, stop, loop.quit)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
