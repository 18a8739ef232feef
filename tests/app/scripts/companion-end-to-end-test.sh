#!/usr/bin/env bash
# The companion as a user runs it (companion-on-own-display.sh): a client that reads the pairing
# secret from identity.json greets, types text and moves the pointer, and a window on the display
# sees the keys and the pointer's move. SIGTERM then ends the companion cleanly.
# Usage: companion-end-to-end-test.sh PATH-TO-ravu-companion. Exit 77 (skipped) when not root.
set -euo pipefail
source "$(dirname "$0")/companion-on-own-display.sh" "$@"

text="Hello from Ravu 42"
start_watcher --text-from "$work/sent" --pointer-moves
start_companion

secret="$(identity_field secretBase64)"
host_id="$(identity_field hostID)"
client="$(python3 "$fixtures/protocol/ravu_client.py" drive 47820 47821 "$secret" "$text" 40 0)"
echo "$client"
echo "$client" | grep -qx "welcome $host_id" || { echo "no welcome from $host_id"; cat "$work/companion.log"; exit 1; }
echo "$client" | grep -q '^pong ' || { echo "no pong from 47821"; exit 1; }
printf '%s' "$text" >"$work/sent"

wait_for_watcher
end_companion_cleanly
echo "typed, moved and ended cleanly"
