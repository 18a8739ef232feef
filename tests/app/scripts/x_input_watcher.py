#!/usr/bin/env python3
"""Watches the X display in $DISPLAY as a user's focused window would (python3-xlib): a window
over the whole screen holds the keyboard focus, and the text typed into it is read key by key
through the keymap of the moment (a program typing arbitrary characters maps them onto spare
keycodes first) and the Shift state of each press. Prints "ready X Y" with the pointer's place
once it watches, and "focus kept" when another window was mapped and the focus taken back; then
waits until the expected text has been typed (and, with --pointer-moves, the pointer has moved
right of where it was), prints "typed TEXT" and "pointer X Y", and exits 0, or 1 when that has
not happened in time.

The expected text is the content of FILE once it has one, written when the text has been sent
(or, for dictation, once it is known). The 30 s allowed count from then: how long the program
under test took to start, or to transcribe, is no part of them.

    x_input_watcher.py --text-from FILE [--pointer-moves]
"""

import argparse
import os
import select
import sys
import time

from Xlib import X, display

SECONDS_ALLOWED = 30


def expected_text(arguments):
    if os.path.exists(arguments.text_from) and os.path.getsize(arguments.text_from) > 0:
        with open(arguments.text_from, encoding="utf-8") as given:
            return given.read()
    return None


def typed_keysym(screen_display, event):
    """The keysym of a key press at the level its Shift state picks (a capital is a shifted key)."""
    shifted = screen_display.keycode_to_keysym(event.detail, 1) if event.state & X.ShiftMask else 0
    return shifted or screen_display.keycode_to_keysym(event.detail, 0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--text-from", required=True)
    parser.add_argument("--pointer-moves", action="store_true")
    arguments = parser.parse_args()

    screen_display = display.Display()
    screen = screen_display.screen()
    window = screen.root.create_window(0, 0, screen.width_in_pixels, screen.height_in_pixels, 0, screen.root_depth,
                                       event_mask=X.KeyPressMask | X.StructureNotifyMask | X.FocusChangeMask)
    # Windows that others map come and may take the focus; it is taken back at once.
    screen.root.change_attributes(event_mask=X.SubstructureNotifyMask)
    window.map()
    while screen_display.next_event().type != X.MapNotify:
        pass
    window.set_input_focus(X.RevertToParent, X.CurrentTime)
    screen_display.sync()
    start = screen.root.query_pointer()
    print("ready %d %d" % (start.root_x, start.root_y), flush=True)

    def done():
        moved = pointer.root_x > start.root_x or not arguments.pointer_moves
        return typed == expected_text(arguments) and moved

    typed = ""
    deadline = None
    pointer = start
    while deadline is None or time.monotonic() < deadline:
        if deadline is None and expected_text(arguments) is not None:
            deadline = time.monotonic() + SECONDS_ALLOWED
        while screen_display.pending_events():
            event = screen_display.next_event()
            if event.type == X.MappingNotify:
                # Read at once: the keycode just lent keeps its keysym only a moment.
                screen_display.refresh_keyboard_mapping(event)
            elif event.type == X.MapNotify and event.window != window:
                window.set_input_focus(X.RevertToParent, X.CurrentTime)
                print("focus kept", flush=True)
            elif event.type == X.FocusOut and event.window == window:
                window.set_input_focus(X.RevertToParent, X.CurrentTime)
            elif event.type == X.KeyPress:
                keysym = typed_keysym(screen_display, event)
                if 0x20 <= keysym <= 0x7E:
                    typed += chr(keysym)
        pointer = screen.root.query_pointer()
        if done():
            break
        select.select([screen_display], [], [], 0.02)
    print("typed " + typed, flush=True)
    print("pointer %d %d" % (pointer.root_x, pointer.root_y), flush=True)
    sys.exit(0 if done() else 1)


if __name__ == "__main__":
    main()
