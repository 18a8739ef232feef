#!/usr/bin/env python3
"""Watches the X display in $DISPLAY as a user's focused window would (python3-xlib): a window
over the whole screen holds the keyboard focus, and the text typed into it is read key by key
through the keymap of the moment (a program typing arbitrary characters maps them onto spare
keycodes first). Prints "ready X Y" with the pointer's place once it watches, and "focus kept"
when another window was mapped and the focus taken back; then waits until
EXPECTED_TEXT has been typed and the pointer has moved right of where it was, prints
"typed TEXT" and "pointer X Y", and exits 0, or 1 when that has not happened within 30 s."""

import select
import sys
import time

from Xlib import X, display


def main():
    expected = sys.argv[1]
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

    typed = ""
    deadline = time.monotonic() + 30
    pointer = start
    while time.monotonic() < deadline:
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
                keysym = screen_display.keycode_to_keysym(event.detail, 0)
                if 0x20 <= keysym <= 0x7E:
                    typed += chr(keysym)
        pointer = screen.root.query_pointer()
        if typed == expected and pointer.root_x > start.root_x:
            break
        select.select([screen_display], [], [], 0.02)
    print("typed " + typed, flush=True)
    print("pointer %d %d" % (pointer.root_x, pointer.root_y), flush=True)
    sys.exit(0 if typed == expected and pointer.root_x > start.root_x else 1)


if __name__ == "__main__":
    main()
