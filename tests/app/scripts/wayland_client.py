#!/usr/bin/env python3
"""A phone's part in the Wayland end-to-end test, over the real protocol (the formats come from
the fixtures' ravu_peer.py and ravu_client.py). One run is one connection; it prints what it
saw, one fact per line, flushed as it goes:

  welcome control=BOOL          every welcome, with its accessibilityGranted
  screen STATE [TEXT]           every screen status, with its error text
  frame R G B                   the first key frame, decoded, at 80 % across and down

    wayland_client.py PORT UDP_PORT SECRET_B64 STEP...

Steps, in the order given:
  await-file:PATH      waits until PATH exists (the test answered the dialog)
  await-control:BOOL   waits until a welcome says accessibilityGranted is BOOL
  key:NAME             presses and releases a key
  warm-up              a Shift tap and a small move: a new virtual device's first event is lost
  type:TEXT            types TEXT
  point:X,Y[,ACTION]   a pointer action at a fraction of display 0 (move, leftClick, rightClick)
  scroll:DY            a phased scroll gesture over UDP: began, three changes of DY, ended
  screen:MAX_WIDTH     asks for the screen; waits for a status, and the first key frame if streaming
  await-screen:STATE   waits until a screen status has that state
  pause:SECONDS        lets time pass (what was sent reaches the window)
"""

import base64
import os
import socket
import subprocess
import sys
import tempfile
import time
import uuid

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "fixtures", "protocol")
sys.path.insert(0, FIXTURES)
import ravu_client  # noqa: E402
import ravu_peer  # noqa: E402

HOST = "127.0.0.1"
WAIT = 60


class Client:
    def __init__(self, port, udp_port, key):
        self.key = key
        self.udp_port = udp_port
        self.connection = socket.create_connection((HOST, port), timeout=WAIT)
        self.udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.control = None
        self.screen_state = None
        self.keyframe = None
        ravu_client.send_control(self.connection, key, "hello", ravu_client.hello("Wayland Test Phone", str(uuid.uuid4()).upper()))

    def send(self, case, payload=None):
        ravu_client.send_control(self.connection, self.key, case, payload)

    def datagram(self, description):
        self.udp.sendto(ravu_peer.seal(self.key, ravu_peer.encode_datagram(description)), (HOST, self.udp_port))

    def read_one(self, timeout):
        self.connection.settimeout(timeout)
        try:
            message = ravu_client.read_control(self.connection, self.key)
        except socket.timeout:
            return False
        if message is None:
            ravu_client.say("closed")
            sys.exit(1)
        if "welcome" in message:
            self.control = message["welcome"]["_0"]["accessibilityGranted"]
            ravu_client.say("welcome control=%s" % str(self.control).lower())
        elif "screenStatus" in message:
            status = message["screenStatus"]["_0"]
            self.screen_state = status["state"]
            ravu_client.say(("screen %s %s" % (status["state"], status.get("errorMessage", ""))).strip())
        elif "screenFrame" in message:
            frame = message["screenFrame"]["_0"]
            if frame["isKeyFrame"] and self.keyframe is None:
                self.keyframe = frame
        return True

    def read_until(self, done, what, seconds=WAIT):
        deadline = time.monotonic() + seconds
        while not done():
            left = deadline - time.monotonic()
            if left <= 0:
                ravu_client.say("timeout " + what)
                sys.exit(1)
            self.read_one(left)

    def drain(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.read_one(max(deadline - time.monotonic(), 0.01))


def key_event(client, name, down):
    client.send("keyEvent", {"keyName": name, "isDown": down, "modifiers": [], "isRepeat": False})


def decode_colour(frame):
    """The key frame decoded by ffmpeg, its pixel at 80 % across and down."""
    annexb = b""
    for unit in (frame["sps"], frame["pps"]):
        annexb += b"\0\0\0\1" + base64.b64decode(unit)
    data = base64.b64decode(frame["avccData"])
    while data:
        length = int.from_bytes(data[:4], "big")
        annexb += b"\0\0\0\1" + data[4:4 + length]
        data = data[4 + length:]
    width, height = frame["width"], frame["height"]
    with tempfile.TemporaryDirectory() as folder:
        stream, picture = os.path.join(folder, "frame.h264"), os.path.join(folder, "frame.rgb")
        with open(stream, "wb") as out:
            out.write(annexb)
        subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "h264", "-i", stream, "-frames:v", "1", "-f",
                        "rawvideo", "-pix_fmt", "rgb24", picture], check=True, timeout=30)
        with open(picture, "rb") as decoded:
            pixels = decoded.read()
    offset = (int(height * 0.8) * width + int(width * 0.8)) * 3
    return tuple(pixels[offset:offset + 3])


def run(client, step):
    name, _, argument = step.partition(":")
    if name == "await-file":
        deadline = time.monotonic() + WAIT
        while not os.path.exists(argument):
            if time.monotonic() > deadline:
                ravu_client.say("timeout " + step)
                sys.exit(1)
            client.drain(0.1)
    elif name == "await-control":
        wanted = argument == "true"
        client.read_until(lambda: client.control == wanted, step)
    elif name == "key":
        key_event(client, argument, True)
        key_event(client, argument, False)
    elif name == "warm-up":
        key_event(client, "shift", True)
        key_event(client, "shift", False)
        client.datagram({"case": "pointerMove", "dx": 1.0, "dy": 1.0})
        client.drain(0.3)
    elif name == "type":
        client.send("typeText", argument)
    elif name == "point":
        parts = argument.split(",")
        action = parts[2] if len(parts) > 2 else "move"
        client.send("pointerAbsolute", {"normX": float(parts[0]), "normY": float(parts[1]), "displayIndex": 0,
                                        "action": action})
    elif name == "scroll":
        client.datagram({"case": "scroll", "dx": 0.0, "dy": 0.0, "phase": 1})
        for _ in range(3):
            client.datagram({"case": "scroll", "dx": 0.0, "dy": float(argument), "phase": 2})
            client.drain(0.02)
        client.datagram({"case": "scroll", "dx": 0.0, "dy": 0.0, "phase": 3})
    elif name == "screen":
        client.keyframe = None
        client.screen_state = None
        client.send("screenStart", {"maxWidth": int(argument), "fps": 30, "followCursorZoom": 1.0, "displayIndex": 0})
        client.read_until(lambda: client.screen_state is not None, step)
        if client.screen_state == "streaming":
            client.read_until(lambda: client.keyframe is not None, "a key frame")
            ravu_client.say("frame %d %d %d" % decode_colour(client.keyframe))
    elif name == "await-screen":
        client.read_until(lambda: client.screen_state == argument, step)
    elif name == "pause":
        client.drain(float(argument))
    else:
        ravu_peer.fail("unknown step " + step)


def main():
    port, udp_port, secret = int(sys.argv[1]), int(sys.argv[2]), base64.b64decode(sys.argv[3], validate=True)
    client = Client(port, udp_port, secret)
    client.read_until(lambda: client.control is not None, "the welcome")
    for step in sys.argv[4:]:
        run(client, step)
    ravu_client.say("done")


if __name__ == "__main__":
    main()
