#!/usr/bin/env python3
"""Reads what is held on the X display in $DISPLAY (python3-xlib), as any X client sees it: Shift
in the key map and the left button in the pointer's button mask. Waits until both are down
("held") or both are up ("clear"), then prints "held after S s" or "clear after S s" and exits 0;
prints what it last saw and exits 1 when that has not happened in time.

    x_held_input.py held|clear [--within SECONDS (10)]
"""

import argparse
import sys
import time

from Xlib import X, XK, display


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("wanted", choices=["held", "clear"])
    parser.add_argument("--within", type=float, default=10)
    arguments = parser.parse_args()

    screen_display = display.Display()
    root = screen_display.screen().root
    shift_keycodes = {screen_display.keysym_to_keycode(XK.string_to_keysym(name)) for name in ("Shift_L", "Shift_R")}
    shift_keycodes.discard(0)

    def seen():
        keymap = screen_display.query_keymap()
        shift = any(keymap[code // 8] & (1 << (code % 8)) for code in shift_keycodes)
        button = bool(root.query_pointer().mask & X.Button1Mask)
        return shift, button

    start = time.monotonic()
    want_down = arguments.wanted == "held"
    while True:
        shift, button = seen()
        elapsed = time.monotonic() - start
        if shift == want_down and button == want_down:
            print("%s after %.1f s" % (arguments.wanted, elapsed), flush=True)
            return 0
        if elapsed > arguments.within:
            print("not %s after %.1f s: Shift %s, left button %s" % (arguments.wanted, elapsed,
                  "down" if shift else "up", "down" if button else "up"), flush=True)
            return 1
        time.sleep(0.05)


if __name__ == "__main__":
    sys.exit(main())
