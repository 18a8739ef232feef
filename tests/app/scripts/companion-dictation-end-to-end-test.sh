#!/usr/bin/env bash
# Dictation through the whole companion, with the real recogniser: the project's tiny Whisper
# model, wired to say "hello world" whatever it hears, lies where the companion keeps the model
# it uses by default. A client turns the local Whisper engine on through the settings, speaks a
# second of 48 kHz audio in 20 ms chunks and ends the utterance; the companion answers
# "listening", "transcribing", then "completed" with the transcript, and the watcher window has
# received exactly that text. SIGTERM then ends the companion cleanly.
# Usage: companion-dictation-end-to-end-test.sh PATH-TO-ravu-companion. Exit 77 (skipped) when
# not root.
set -euo pipefail
source "$(dirname "$0")/companion-on-own-display.sh" "$@"
/usr/bin/python3 -c "import numpy" 2>/dev/null || { echo "skipped: python3-numpy is not installed"; exit 77; }

models="$work/data/Ravu/Models"
mkdir -p "$models"
"$scripts/../../../scripts/make-tiny-whisper-model" "$models/ggml-large-v3-turbo.bin" --says hello world

start_watcher --text-from "$work/transcript"
start_companion

client="$(python3 "$fixtures/protocol/ravu_client.py" dictate 47820 "$(identity_field secretBase64)" 48000 1)"
echo "$client"
echo "$client" | grep -qx "settings localWhisper" || { echo "the settings were not taken"; exit 1; }
statuses="$(echo "$client" | sed '1,2d' | cut -d' ' -f1 | uniq | tr '\n' ' ')"
[ "$statuses" = "listening transcribing completed " ] || { echo "statuses: $statuses"; cat "$work/companion.log"; exit 1; }
transcript="$(echo "$client" | sed -n 's/^completed //p')"
if [ -z "$transcript" ]; then echo "no completed status with a transcript"; cat "$work/companion.log"; exit 1; fi
# The words the model says, as the engine's clean-up left them.
echo "$transcript" | grep -qi '^hello world' || { echo "the transcript is not the model's words"; exit 1; }
printf '%s' "$transcript" >"$work/transcript"

wait_for_watcher
end_companion_cleanly
echo "dictated, typed \"$transcript\" and ended cleanly"
