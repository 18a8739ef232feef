#!/usr/bin/env bash
# Runs a benchmark program of the Wayland path (bench/screen_portal) on a desktop of its own:
# headless mutter with PipeWire and the desktop portal (the tests' wayland-session.sh), a GTK
# window that changes colour 60 times a second and reports its events through a FIFO, and the
# portal's dialog answered as a user would (remote interaction allowed, Share). As root.
# Usage: bench/run-on-wayland.sh PATH-TO-screen_portal [BENCHMARK ARGUMENTS...]
set -euo pipefail
source "$(dirname "$0")/../tests/app/scripts/wayland-session.sh" "$@"
program="$1"
shift

mkfifo "$work/window-events"
GDK_BACKEND=wayland /usr/bin/python3 "$scripts/wayland_event_window.py" "$work/window-events" --animate \
  >"$work/window.out" 2>&1 &
RAVU_BENCH_WINDOW_EVENTS="$work/window-events" "$program" "$@" 2>"$work/bench.err" &
bench=$!
wait_for 30 grep -q '^asking' "$work/bench.err" || { cat "$work/bench.err"; exit 1; }
answer_dialog share
status=0
wait "$bench" || status=$?
grep -v '^asking' "$work/bench.err" >&2 || true
uptime
exit "$status"
