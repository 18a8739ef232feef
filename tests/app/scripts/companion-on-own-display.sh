# Sourced by the tests that run the companion as a user runs it: on an X display of its own, in a
# network namespace of its own (the fixed ports 47820 and 47821 are then free whatever else runs
# on this machine), with folders of its own under $work, beside a watcher window holding the focus.
# The sourcing script passes its arguments: `source companion-on-own-display.sh "$@"`. Exits 77
# (skipped) when not root or a tool is missing.

if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: needs root for a network namespace of its own (ports 47820 and 47821 are fixed)"
  exit 77
fi
for tool in unshare ip Xvfb; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
/usr/bin/python3 -c "import Xlib" 2>/dev/null || { echo "skipped: python3-xlib is not installed"; exit 77; }

companion="$1"
scripts="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
fixtures="$scripts/../../fixtures"
# A socket folder of its own too: Xvfb picks its display number by the sockets it can bind, and
# in a network namespace of its own every abstract X socket is free, so in the machine's
# /tmp/.X11-unix it would take over the socket file of a display that others use. The rest of
# /tmp stays shared: the build and the test's files may live there.
if [ "${RAVU_E2E_INSIDE:-}" != 1 ]; then
  exec env RAVU_E2E_INSIDE=1 unshare --net --mount --fork bash "$0" "$@"
fi
ip link set lo up
mkdir -p /tmp/.X11-unix
mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix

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
identity="$work/data/Ravu/identity.json"

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp +extension XTEST 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

# start_watcher ARGUMENTS...: x_input_watcher.py with them, in $watcher once it watches.
start_watcher() {
  /usr/bin/python3 "$scripts/x_input_watcher.py" "$@" >"$work/watcher.out" &
  watcher=$!
  pids+=($watcher)
  for _ in $(seq 100); do grep -q '^ready' "$work/watcher.out" 2>/dev/null && break; sleep 0.1; done
  grep -q '^ready' "$work/watcher.out" || { echo "the X watcher did not start"; exit 1; }
}

# As the README's first command starts it: on this display (not offscreen, as the test run asks of
# the test programs), with folders of its own and buses that lead nowhere (the machine's own
# logind and screen saver are left alone). Its window draws without GL: Mesa's software driver,
# unloaded before the sanitizer's leak check, would leave allocations it cannot name; these tests
# are about input, not drawing. Returns once it listens on 47820 and a watcher that runs has its
# focus back from the companion's window (or, should no window come, after a while).
start_companion() {
  env -u QT_QPA_PLATFORM QT_QUICK_BACKEND=software DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus" HOME="$work/home" XDG_DATA_HOME="$work/data" \
    XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime" \
    ASAN_OPTIONS="${ASAN_OPTIONS:-}:suppressions=$scripts/../../asan.supp" \
    "$companion" >"$work/companion.log" 2>&1 &
  companion_pid=$!
  pids+=($companion_pid)
  for _ in $(seq 300); do [ -s "$identity" ] && listening && break; sleep 0.1; done
  if ! listening; then echo "the companion did not listen on 47820"; cat "$work/companion.log"; exit 1; fi
  [ -n "${watcher:-}" ] || return 0
  for _ in $(seq 100); do grep -q '^focus kept' "$work/watcher.out" && break; sleep 0.1; done
}

listening() { /usr/bin/python3 -c "import socket; socket.create_connection(('127.0.0.1', 47820), 1)" 2>/dev/null; }

# identity_field NAME: a field of the companion's identity.json (the pairing secret, the host's ID).
identity_field() {
  /usr/bin/python3 -c "import json, sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])" "$identity" "$1"
}

# wait_for_watcher: the watcher's verdict; on failure what it and the companion saw, and exit 1.
wait_for_watcher() {
  if ! wait "$watcher"; then
    echo "the display did not see what was expected:"; cat "$work/watcher.out"; cat "$work/companion.log"; exit 1
  fi
  cat "$work/watcher.out"
}

# end_companion_cleanly: SIGTERM must end it, with status 0. One that does not is shown as it
# hangs (its log and, with gdb, where each thread waits) before it is killed.
end_companion_cleanly() {
  kill -TERM "$companion_pid"
  for _ in $(seq 100); do kill -0 "$companion_pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$companion_pid" 2>/dev/null; then
    echo "the companion did not end on SIGTERM"; cat "$work/companion.log"
    if command -v gdb >/dev/null; then gdb -p "$companion_pid" -batch -ex "thread apply all bt 12" 2>/dev/null; fi
    exit 1
  fi
  local status=0
  wait "$companion_pid" || status=$?
  [ "$status" -eq 0 ] || { echo "the companion ended with status $status"; cat "$work/companion.log"; exit 1; }
}
