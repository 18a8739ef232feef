#!/usr/bin/env bash
# The companion as a user runs it, on an X display of its own, in a network namespace of its own
# (the fixed ports 47820 and 47821 are then free whatever else runs on this machine): a client
# that reads the pairing secret from identity.json greets, types text and moves the pointer,
# and a window on the display sees the keys and the pointer's move. SIGTERM then ends the
# companion cleanly.
# Usage: companion-end-to-end-test.sh PATH-TO-ravu-companion. Exit 77 (skipped) when not root.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: needs root for a network namespace of its own (ports 47820 and 47821 are fixed)"
  exit 77
fi
for tool in unshare ip Xvfb; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
/usr/bin/python3 -c "import Xlib" 2>/dev/null || { echo "skipped: python3-xlib is not installed"; exit 77; }

companion="$1"
here="$(cd "$(dirname "$0")" && pwd)"
fixtures="$here/../../fixtures"
if [ "${RAVU_E2E_INSIDE:-}" != 1 ]; then
  exec env RAVU_E2E_INSIDE=1 unshare --net --fork bash "$0" "$@"
fi
ip link set lo up

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work"/{data,config,cache,runtime,home}
chmod 700 "$work/runtime"

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp +extension XTEST 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

text="hello from ravu 42"
/usr/bin/python3 "$here/x_input_watcher.py" "$text" >"$work/watcher.out" &
watcher=$!
pids+=($watcher)
for _ in $(seq 100); do grep -q '^ready' "$work/watcher.out" 2>/dev/null && break; sleep 0.1; done
grep -q '^ready' "$work/watcher.out" || { echo "the X watcher did not start"; exit 1; }

# As the README's first command starts it, with folders of its own and buses that lead nowhere
# (the machine's own logind and screen saver are left alone). Its window draws without GL: Mesa's
# software driver, unloaded before the sanitizer's leak check, would leave allocations it cannot
# name; this test is about input, not drawing.
QT_QUICK_BACKEND=software DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus" \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus" HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
  XDG_RUNTIME_DIR="$work/runtime" ASAN_OPTIONS="${ASAN_OPTIONS:-}:suppressions=$here/../../asan.supp" \
  "$companion" >"$work/companion.log" 2>&1 &
companion_pid=$!
pids+=($companion_pid)
identity="$work/data/Ravu/identity.json"
listening() { /usr/bin/python3 -c "import socket; socket.create_connection(('127.0.0.1', 47820), 1)" 2>/dev/null; }
for _ in $(seq 300); do [ -s "$identity" ] && listening && break; sleep 0.1; done
if ! listening; then echo "the companion did not listen on 47820"; cat "$work/companion.log"; exit 1; fi

# The companion opens its window when no tray is there to hold it: typing starts once the watcher
# has its focus back (or, should no window come, after a while).
for _ in $(seq 100); do grep -q '^focus kept' "$work/watcher.out" && break; sleep 0.1; done

secret="$(/usr/bin/python3 -c "import json, sys; print(json.load(open(sys.argv[1]))['secretBase64'])" "$identity")"
host_id="$(/usr/bin/python3 -c "import json, sys; print(json.load(open(sys.argv[1]))['hostID'])" "$identity")"
client="$(python3 "$fixtures/protocol/ravu_client.py" drive 47820 47821 "$secret" "$text" 40 0)"
echo "$client"
echo "$client" | grep -qx "welcome $host_id" || { echo "no welcome from $host_id"; cat "$work/companion.log"; exit 1; }
echo "$client" | grep -q '^pong ' || { echo "no pong from 47821"; exit 1; }

if ! wait "$watcher"; then
  echo "the display did not see the text and the move:"; cat "$work/watcher.out"; cat "$work/companion.log"; exit 1
fi
cat "$work/watcher.out"

kill -TERM "$companion_pid"
for _ in $(seq 100); do kill -0 "$companion_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$companion_pid" 2>/dev/null; then echo "the companion did not end on SIGTERM"; exit 1; fi
status=0
wait "$companion_pid" || status=$?
[ "$status" -eq 0 ] || { echo "the companion ended with status $status"; cat "$work/companion.log"; exit 1; }
echo "typed, moved and ended cleanly"
