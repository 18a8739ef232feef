#!/usr/bin/env python3
"""Answers the desktop portal's remote desktop dialog as a user would, by moving and clicking
mutter's pointer through mutter's own remote desktop API (a session of its own, beside the one
the dialog is about; the test stands in for the user's hand, nothing else). It watches the screen
through the same session until the dialog shows, clicks, and waits until the dialog is gone.

    mutter_dialog_answer.py share|share-only|cancel PICTURE

share: switch "Allow remote interaction" on, then Share; share-only: Share alone; cancel:
Cancel. PICTURE gets the screen as the dialog showed (PNG). Coordinates are those of
xdg-desktop-portal-gnome 43's dialog on a 1280x800 monitor.
"""

import os
import subprocess
import sys
import tempfile
import time

from gi.repository import Gio, GLib

WIDTH, HEIGHT = 1280, 800
# Where to click, and where the colour tells: the Share button's blue beside its label, the
# switch's track, blue once it is on.
SWITCH, SHARE, CANCEL = (829, 472), (852, 273), (430, 273)
SHARE_FILL, SWITCH_TRACK = (820, 264), (812, 472)
BTN_LEFT = 272

bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)


def call(service, path, interface, method, arguments=None, timeout=10000):
    return bus.call_sync(service, path, interface, method, arguments, None, Gio.DBusCallFlags.NONE, timeout, None)


def fail(text):
    print("FAIL " + text, flush=True)
    sys.exit(1)


def open_session():
    remote = call("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop",
                  "CreateSession").unpack()[0]
    session_id = call("org.gnome.Mutter.RemoteDesktop", remote, "org.freedesktop.DBus.Properties", "Get",
                      GLib.Variant("(ss)", ("org.gnome.Mutter.RemoteDesktop.Session", "SessionId"))).unpack()[0]
    cast = call("org.gnome.Mutter.ScreenCast", "/org/gnome/Mutter/ScreenCast", "org.gnome.Mutter.ScreenCast",
                "CreateSession", GLib.Variant("(a{sv})", ({"remote-desktop-session-id": GLib.Variant("s", session_id)},)))
    stream = call("org.gnome.Mutter.ScreenCast", cast.unpack()[0], "org.gnome.Mutter.ScreenCast.Session",
                  "RecordMonitor", GLib.Variant("(sa{sv})", ("", {"cursor-mode": GLib.Variant("u", 0)}))).unpack()[0]
    node = {}
    loop = GLib.MainLoop()

    def added(_connection, _sender, _path, _interface, _signal, parameters):
        node["id"] = parameters.unpack()[0]
        loop.quit()

    bus.signal_subscribe("org.gnome.Mutter.ScreenCast", "org.gnome.Mutter.ScreenCast.Stream", "PipeWireStreamAdded",
                         stream, None, Gio.DBusSignalFlags.NONE, added)
    call("org.gnome.Mutter.RemoteDesktop", remote, "org.gnome.Mutter.RemoteDesktop.Session", "Start")
    GLib.timeout_add_seconds(10, loop.quit)
    loop.run()
    if "id" not in node:
        fail("mutter's screen cast gave no stream")
    return remote, stream, node["id"]


def grab(node):
    """The screen as RGB bytes, rows of WIDTH * 3."""
    with tempfile.NamedTemporaryFile(suffix=".rgb") as frame:
        subprocess.run(["gst-launch-1.0", "-q", "pipewiresrc", "path=%d" % node, "num-buffers=1", "!", "videoconvert",
                        "!", "video/x-raw,format=RGB,width=%d,height=%d" % (WIDTH, HEIGHT), "!", "filesink",
                        "location=" + frame.name], check=True, timeout=20, capture_output=True)
        data = frame.read()
    if len(data) < WIDTH * HEIGHT * 3:
        fail("a grab of the screen came short")
    return data


def pixel(data, point):
    offset = (point[1] * WIDTH + point[0]) * 3
    return tuple(data[offset:offset + 3])


def accent(colour):
    """The blue of a suggested button or a switch that is on."""
    red, green, blue = colour
    return blue > 150 and blue > red + 60


def wait_until(node, condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        data = grab(node)
        if condition(data):
            return data
    fail(what)


def main():
    answer, picture = sys.argv[1], sys.argv[2]
    remote, stream, node = open_session()
    session = "org.gnome.Mutter.RemoteDesktop.Session"

    def move(point):
        call("org.gnome.Mutter.RemoteDesktop", remote, session, "NotifyPointerMotionAbsolute",
             GLib.Variant("(sdd)", (stream, float(point[0]), float(point[1]))))

    def click(point):
        move(point)
        for pressed in (True, False):
            call("org.gnome.Mutter.RemoteDesktop", remote, session, "NotifyPointerButton",
                 GLib.Variant("(ib)", (BTN_LEFT, pressed)))

    move((500, 600))  # the first motion of a new pointer is taken for its entry: a warm-up
    shown = wait_until(node, lambda data: accent(pixel(data, SHARE_FILL)), 30, "the dialog did not show")
    with open(picture + ".rgb", "wb") as kept:
        kept.write(shown)
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s",
                    "%dx%d" % (WIDTH, HEIGHT), "-i", picture + ".rgb", picture], check=False, timeout=20)
    os.unlink(picture + ".rgb")
    if answer == "share":
        click(SWITCH)
        wait_until(node, lambda data: accent(pixel(data, SWITCH_TRACK)), 10, "the switch did not turn on")
        click(SHARE)
    elif answer == "share-only":
        click(SHARE)
    else:
        click(CANCEL)
    wait_until(node, lambda data: not accent(pixel(data, SHARE_FILL)), 10, "the dialog did not go away")
    call("org.gnome.Mutter.RemoteDesktop", remote, session, "Stop")
    print("answered " + answer, flush=True)


if __name__ == "__main__":
    main()
