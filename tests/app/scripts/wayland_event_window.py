#!/usr/bin/env python3
"""A GTK 3 window on the Wayland display, maximised and painted one flat colour (RGB 40, 200, 90),
that logs what it receives, one line each, flushed as it goes:

  MAPPED                      once it shows
  KEY NAME                    a key press, by its keysym name (A, a, eacute, space, Return, ...)
  MOTION X Y                  pointer motion, in window coordinates
  BUTTON N X Y                a button press
  SCROLL DX DY                smooth scrolling (GTK's deltas: 1.0 is one wheel click)
  SCROLL_STOP                 the end of a scroll gesture (where the compositor sends one)

GTK reports motion and buttons twice (the window and its child): repeated lines are dropped.

    wayland_event_window.py LOG [--animate]

--animate turns its colour between two shades 60 times a second, for a screen that keeps
changing (a screen-capture benchmark).
"""

import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

COLOUR_CSS = b"window { background: rgb(40, 200, 90); } window.other { background: rgb(40, 160, 90); }"

log = open(sys.argv[1], "w", buffering=1)
last = [None]


def say(line):
    if line != last[0]:
        print(line, file=log)
    last[0] = line


def on_scroll(_widget, event):
    if event.direction == Gdk.ScrollDirection.SMOOTH:
        if Gdk.Event.is_scroll_stop_event(event):
            say("SCROLL_STOP")
        else:
            _, dx, dy = event.get_scroll_deltas()
            say("SCROLL %.2f %.2f" % (dx, dy))
    return False


window = Gtk.Window(title="ravu-wayland-test")
window.set_default_size(1280, 800)
window.add_events(Gdk.EventMask.POINTER_MOTION_MASK | Gdk.EventMask.BUTTON_PRESS_MASK | Gdk.EventMask.KEY_PRESS_MASK
                  | Gdk.EventMask.SCROLL_MASK | Gdk.EventMask.SMOOTH_SCROLL_MASK)
style = Gtk.CssProvider()
style.load_from_data(COLOUR_CSS)
Gtk.StyleContext.add_provider_for_screen(Gdk.Screen.get_default(), style, Gtk.STYLE_PROVIDER_PRIORITY_APPLICATION)
window.connect("key-press-event", lambda _w, e: say("KEY " + (Gdk.keyval_name(e.keyval) or "?")) or False)
window.connect("motion-notify-event", lambda _w, e: say("MOTION %.1f %.1f" % (e.x, e.y)) or False)
window.connect("button-press-event", lambda _w, e: say("BUTTON %d %.1f %.1f" % (e.button, e.x, e.y)) or False)
window.connect("scroll-event", on_scroll)
window.connect("map-event", lambda *_: say("MAPPED") or False)
window.connect("destroy", Gtk.main_quit)
window.show_all()
# Every motion is logged as it comes: GDK would merge motions that wait together into the last one.
window.get_window().set_event_compression(False)
window.maximize()
if "--animate" in sys.argv[2:]:
    def turn():
        context = window.get_style_context()
        (context.remove_class if context.has_class("other") else context.add_class)("other")
        return True
    GLib.timeout_add(16, turn)
GLib.timeout_add_seconds(600, Gtk.main_quit)
Gtk.main()
