#!/usr/bin/python3
"""A camera that means harm, for the tests: an RTSP server of its own.

    hostile_camera.py CONFIG

CONFIG is a JSON object:

    {"port": 0,                      # 0: a free one
     "auth": "none" | "basic" | "digest", "user": "...", "password": "...",
     "trap": "/tmp/trap.log",        # also listen on a second port, which asks
                                     # Basic and writes "<connection>" for each
                                     # connection it accepts and every byte it
                                     # receives to this file (printed as "trap N")
     "paths": {"/x": {...}, ...}}

Each path's object says what the camera does there ("do"):

    {"do": "play", "width": 176, "height": 144, "fps": 5, "refs": 1}
        H.264 pictures of that size (any multiple of 16, up to 16,000 a
        side), made here: one grey intra picture, sent again and again;
        with "refs" above 1, a stream that asks its decoder to keep that
        many reference pictures (up to 16): the intra picture every 50,
        between them pictures that copy the one before (every macroblock
        skipped), each kept for reference; with "pad": N, a filler unit of
        N bytes in the first picture
    {"do": "status", "status": 404, "reason": "Not Found"}
                                                DESCRIBE answers that status, with
                                                that reason phrase
    {"do": "setup", "status": 461}              SETUP answers that status
    {"do": "body", "length": 2000000000}        DESCRIBE declares that body,
                                                then sends it at once, endlessly
    {"do": "streams", "count": 3000}            an SDP of that many videos
    {"do": "fragment"}                          after PLAY, one FU-A fragment
                                                that never ends
    {"do": "redirect", "to": "rtsp://..."}      DESCRIBE answers 302 there ("{port}":
                                                its own port)
    {"do": "source", "source": "127.0.0.2", "params": ";xsource=...",
     "server_port": 40000}                      SETUP over UDP names that source
                                                (when given), then the parameters
                                                given as they are; RTP and RTCP
                                                at that port and the next
    {"do": "silent"}                            plays, then stops sending (its
                                                connection stays open)

Any path may also say "setup_delay": seconds SETUP waits before it answers.

Prints "port N" (and "trap N") once it listens, then serves until standard
input closes.
"""

import base64
import hashlib
import json
import os
import socket
import struct
import sys
import threading
import time


class Bits:
    def __init__(self):
        self.bits = []

    def u(self, value, count):
        self.bits.extend((value >> (count - 1 - i)) & 1 for i in range(count))

    def ue(self, value):
        value += 1
        self.u(value, 2 * value.bit_length() - 1)

    def se(self, value):
        self.ue(2 * value - 1 if value > 0 else -2 * value)

    def rbsp(self):
        self.bits.append(1)
        while len(self.bits) % 8:
            self.bits.append(0)
        text = "".join(map(str, self.bits))
        return int(text, 2).to_bytes(len(text) // 8, "big")


def escaped(rbsp):
    out = bytearray()
    zeros = 0
    for b in rbsp:
        if zeros >= 2 and b <= 3:
            out.append(3)
            zeros = 0
        out.append(b)
        zeros = zeros + 1 if b == 0 else 0
    return bytes(out)


def h264_picture(width, height, refs=1):
    """SPS, PPS and an IDR picture of flat grey macroblocks (I_16x16, DC
    prediction, no residual: one byte each), as NAL units."""
    sps = Bits()
    sps.u(66, 8)  # baseline
    sps.u(0, 8)
    sps.u(62, 8)  # level 6.2
    sps.ue(0)  # sps id
    sps.ue(4)  # log2_max_frame_num - 4: 8 bits
    sps.ue(2)  # pic_order_cnt_type
    sps.ue(refs)  # max_num_ref_frames
    sps.u(0, 1)
    sps.ue(width // 16 - 1)
    sps.ue(height // 16 - 1)
    sps.u(1, 1)  # frame_mbs_only
    sps.u(1, 1)  # direct_8x8_inference
    sps.u(0, 1)  # cropping
    sps.u(0, 1)  # vui
    pps = Bits()
    pps.ue(0)
    pps.ue(0)
    pps.u(0, 1)  # CAVLC
    pps.u(0, 1)
    pps.ue(0)  # slice groups
    pps.ue(0)
    pps.ue(0)
    pps.u(0, 1)
    pps.u(0, 2)
    pps.se(0)
    pps.se(0)
    pps.se(0)
    pps.u(1, 1)  # deblocking filter control present
    pps.u(0, 1)
    pps.u(0, 1)
    idr = Bits()
    idr.ue(0)  # first_mb_in_slice
    idr.ue(7)  # I slice
    idr.ue(0)  # pps id
    idr.u(0, 8)  # frame_num
    idr.ue(0)  # idr_pic_id
    idr.u(0, 1)  # no_output_of_prior_pics
    idr.u(0, 1)  # long_term_reference
    idr.se(0)  # slice_qp_delta
    idr.ue(1)  # deblocking off
    mbs = (width // 16) * (height // 16)
    # Each macroblock I_16x16_2_0_0: DC prediction, chroma DC, qp delta 0,
    # an empty DC block.
    text = "".join(map(str, idr.bits)) + "00100111" * mbs + "1"
    text += "0" * (-len(text) % 8)
    slice_bytes = int(text, 2).to_bytes(len(text) // 8, "big")
    return [b"\x67" + escaped(sps.rbsp()), b"\x68" + escaped(pps.rbsp()),
            b"\x65" + escaped(slice_bytes)]


def h264_copy(width, height, frame_num):
    """A P picture, kept for reference, whose macroblocks are all skipped:
    a copy of the picture before."""
    p = Bits()
    p.ue(0)  # first_mb_in_slice
    p.ue(5)  # P slice
    p.ue(0)  # pps id
    p.u(frame_num & 0xFF, 8)
    p.u(0, 1)  # num_ref_idx_active_override
    p.u(0, 1)  # ref_pic_list_modification_flag_l0
    p.u(0, 1)  # sliding window
    p.se(0)  # slice_qp_delta
    p.ue(1)  # deblocking off
    p.ue((width // 16) * (height // 16))  # mb_skip_run: all of them
    return b"\x41" + escaped(p.rbsp())


def rtp(seq, stamp, payload, marker):
    return struct.pack("!BBHII", 0x80, (0x80 if marker else 0) | 96, seq & 0xFFFF,
                       stamp & 0xFFFFFFFF, 0x4B594B59) + payload


def packets(nal, mtu=1400):
    """One NAL unit as RTP payloads: whole, or in FU-A fragments."""
    if len(nal) <= mtu:
        return [nal]
    head = nal[0]
    body = nal[1:]
    out = []
    for at in range(0, len(body), mtu):
        fu = (head & 0xE0) | 28
        flags = head & 0x1F
        if at == 0:
            flags |= 0x80
        if at + mtu >= len(body):
            flags |= 0x40
        out.append(bytes([fu, flags]) + body[at:at + mtu])
    return out


class Connection:
    def __init__(self, server, sock):
        self.server = server
        self.sock = sock
        self.buffer = b""
        self.playing = None
        self.nonce = base64.b16encode(os.urandom(8)).decode()

    def read_request(self):
        while b"\r\n\r\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                return None
            self.buffer += chunk
            # Interleaved RTCP from the client: skipped.
            while self.buffer.startswith(b"$") and len(self.buffer) >= 4:
                size = struct.unpack("!H", self.buffer[2:4])[0]
                if len(self.buffer) < 4 + size:
                    break
                self.buffer = self.buffer[4 + size:]
        head, self.buffer = self.buffer.split(b"\r\n\r\n", 1)
        lines = head.decode("latin-1").split("\r\n")
        method, url, _ = (lines[0].split(" ") + ["", ""])[:3]
        headers = {}
        for line in lines[1:]:
            key, _, value = line.partition(":")
            headers[key.strip().lower()] = value.strip()
        length = int(headers.get("content-length", "0"))
        while len(self.buffer) < length:
            chunk = self.sock.recv(65536)
            if not chunk:
                return None
            self.buffer += chunk
        self.buffer = self.buffer[length:]
        return method, url, headers

    def answer(self, cseq, status, reason="OK", headers=(), body=b""):
        text = "RTSP/1.0 %d %s\r\nCSeq: %s\r\n" % (status, reason, cseq)
        for h in headers:
            text += h + "\r\n"
        if body:
            text += "Content-Length: %d\r\n" % len(body)
        self.sock.sendall(text.encode() + b"\r\n" + body)

    def authorised(self, method, headers):
        config = self.server.config
        kind = config.get("auth", "none")
        if kind == "none":
            return True
        given = headers.get("authorization", "")
        if kind == "basic" and given.startswith("Basic "):
            expected = "%s:%s" % (config["user"], config["password"])
            return base64.b64decode(given[6:]).decode("latin-1") == expected
        if kind == "digest" and given.startswith("Digest "):
            fields = {}
            for part in given[7:].split(","):
                key, _, value = part.strip().partition("=")
                fields[key] = value.strip('"')
            md5 = lambda s: hashlib.md5(s.encode()).hexdigest()  # noqa: E731
            ha1 = md5("%s:cam:%s" % (config["user"], config["password"]))
            ha2 = md5("%s:%s" % (method, fields.get("uri", "")))
            return (fields.get("username") == config["user"] and
                    fields.get("response") == md5("%s:%s:%s" % (ha1, self.nonce, ha2)))
        return False

    def challenge(self):
        if self.server.config.get("auth") == "basic":
            return 'WWW-Authenticate: Basic realm="cam"'
        return 'WWW-Authenticate: Digest realm="cam", nonce="%s"' % self.nonce

    def sdp(self, path, behaviour):
        count = int(behaviour.get("count", 1)) if behaviour.get("do") == "streams" else 1
        width = int(behaviour.get("width", 176))
        height = int(behaviour.get("height", 144))
        nals = self.server.picture(width, height, int(behaviour.get("refs", 1)))
        sprop = ",".join(base64.b64encode(n).decode() for n in nals[:2])
        text = ("v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=hostile\r\nc=IN IP4 0.0.0.0\r\nt=0 0\r\n")
        for i in range(count):
            text += ("m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n"
                     "a=fmtp:96 packetization-mode=1;sprop-parameter-sets=%s\r\n"
                     "a=control:track%d\r\n") % (sprop, i)
        return text.encode()

    def serve(self):
        path = ""
        try:
            while True:
                request = self.read_request()
                if request is None:
                    return
                method, url, headers = request
                cseq = headers.get("cseq", "0")
                if method == "OPTIONS":
                    self.answer(cseq, 200, headers=[
                        "Public: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN, GET_PARAMETER"])
                    continue
                if method == "DESCRIBE":
                    path = "/" + url.split("/", 3)[3] if url.count("/") >= 3 else "/"
                behaviour = self.server.config.get("paths", {}).get(path.split("/track")[0])
                if behaviour is None:
                    self.answer(cseq, 404, "Not Found")
                    continue
                if not self.authorised(method, headers):
                    self.answer(cseq, 401, "Unauthorized", [self.challenge()])
                    continue
                do = behaviour.get("do", "play")
                if method == "DESCRIBE":
                    if do == "status":
                        self.answer(cseq, int(behaviour["status"]),
                                    behaviour.get("reason", "Refused"))
                    elif do == "redirect":
                        to = behaviour["to"].replace("{port}", str(self.server.port))
                        self.answer(cseq, 302, "Found", ["Location: " + to])
                    elif do == "body":
                        text = ("RTSP/1.0 200 OK\r\nCSeq: %s\r\nContent-Type: application/sdp\r\n"
                                "Content-Length: %d\r\n\r\n" % (cseq, int(behaviour["length"])))
                        self.sock.sendall(text.encode())
                        chunk = b"a=x\r\n" * 13000
                        while True:
                            self.sock.sendall(chunk)
                    else:
                        self.answer(cseq, 200, headers=["Content-Type: application/sdp",
                                                        "Content-Base: " + url.rstrip("/") + "/"],
                                    body=self.sdp(path, behaviour))
                elif method == "SETUP":
                    time.sleep(float(behaviour.get("setup_delay", 0)))
                    if do == "setup":
                        self.answer(cseq, int(behaviour["status"]), "Refused")
                        continue
                    transport = headers.get("transport", "")
                    if "interleaved" not in transport:
                        client = transport.split("client_port=")[-1].split(";")[0]
                        port = int(behaviour.get("server_port", 40000))
                        transport = "RTP/AVP;unicast;client_port=%s;server_port=%d-%d" % (
                            client, port, port + 1)
                        if do == "source":
                            if "source" in behaviour:
                                transport += ";source=" + behaviour["source"]
                            transport += behaviour.get("params", "")
                    self.answer(cseq, 200, headers=["Transport: " + transport,
                                                    "Session: 4242;timeout=60"])
                elif method == "PLAY":
                    self.answer(cseq, 200, headers=["Session: 4242", "Range: npt=0.000-"])
                    if self.playing is None:
                        self.playing = threading.Thread(target=self.send, args=(behaviour,),
                                                        daemon=True)
                        self.playing.start()
                elif method == "TEARDOWN":
                    self.answer(cseq, 200)
                    return
                else:
                    self.answer(cseq, 200, headers=["Session: 4242"])
        except OSError:
            return
        finally:
            try:
                self.sock.close()
            except OSError:
                pass

    def interleaved(self, packet):
        self.sock.sendall(b"$\x00" + struct.pack("!H", len(packet)) + packet)

    def send(self, behaviour):
        do = behaviour.get("do", "play")
        seq = 0
        try:
            if do == "fragment":
                self.interleaved(rtp(seq, 0, b"\x7c\x85" + b"\x11" * 1400, False))
                middle = b"\x7c\x05" + b"\x22" * 1400
                while True:
                    seq += 1
                    self.interleaved(rtp(seq, 0, middle, False))
            fps = float(behaviour.get("fps", 5))
            width = int(behaviour.get("width", 176))
            height = int(behaviour.get("height", 144))
            refs = int(behaviour.get("refs", 1))
            nals = self.server.picture(width, height, refs)
            pad = int(behaviour.get("pad", 0))
            frame = 0
            start = time.monotonic()
            while True:
                if do == "silent" and frame >= 3:
                    time.sleep(3600)
                stamp = int(frame * 90000 / fps)
                if refs > 1 and frame % 50:
                    pieces = packets(h264_copy(width, height, frame % 50))
                else:
                    units = nals + ([b"\x0c" + b"\xff" * pad + b"\x80"] if pad and not frame else [])
                    pieces = [p for nal in units for p in packets(nal)]
                for i, piece in enumerate(pieces):
                    self.interleaved(rtp(seq, stamp, piece, i == len(pieces) - 1))
                    seq += 1
                frame += 1
                delay = start + frame / fps - time.monotonic()
                if delay > 0:
                    time.sleep(delay)
        except OSError:
            return


class Server:
    def __init__(self, config):
        self.config = config
        self.pictures = {}
        self.lock = threading.Lock()

    def picture(self, width, height, refs=1):
        with self.lock:
            if (width, height, refs) not in self.pictures:
                self.pictures[(width, height, refs)] = h264_picture(width, height, refs)
            return self.pictures[(width, height, refs)]


def listen(port):
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("127.0.0.1", port))
    sock.listen(64)
    return sock


def accept(sock, handle):
    while True:
        try:
            client, _ = sock.accept()
        except OSError:
            return
        threading.Thread(target=handle, args=(client,), daemon=True).start()


def trap(path):
    """A port that asks Basic and keeps every byte it is sent."""
    def handle(client):
        with open(path, "ab") as out:
            out.write(b"<connection>")
            out.flush()
            try:
                while True:
                    data = client.recv(65536)
                    if not data:
                        return
                    out.write(data)
                    out.flush()
                    cseq = "0"
                    for line in data.decode("latin-1").split("\r\n"):
                        if line.lower().startswith("cseq:"):
                            cseq = line.split(":", 1)[1].strip()
                    client.sendall(("RTSP/1.0 401 Unauthorized\r\nCSeq: %s\r\n"
                                    'WWW-Authenticate: Basic realm="cam"\r\n\r\n' % cseq).encode())
            except OSError:
                return
    return handle


def main():
    config = json.loads(sys.argv[1])
    server = Server(config)
    sock = listen(int(config.get("port", 0)))
    server.port = sock.getsockname()[1]
    print("port", server.port, flush=True)
    threading.Thread(target=accept, args=(sock, lambda c: Connection(server, c).serve()),
                     daemon=True).start()
    if config.get("trap"):
        trap_sock = listen(0)
        print("trap", trap_sock.getsockname()[1], flush=True)
        threading.Thread(target=accept, args=(trap_sock, trap(config["trap"])),
                         daemon=True).start()
    sys.stdin.read()


if __name__ == "__main__":
    main()
