#!/usr/bin/env bash
# Starts a system D-Bus and avahi-daemon in a network and mount namespace of their own (only the
# loopback interface), runs the companion there with private folders and no session bus, and
# checks that avahi-browse resolves "_ravu._tcp" with the host ID of its identity.json in the TXT
# record. With --restarts, it then restarts avahi-daemon, and then the system bus and the daemon,
# and resolves the service again after each, from the same companion.
# Usage: mdns-advertisement-test.sh PATH-TO-ravu-companion [--restarts]. Exit 77 (skipped) when
# not root.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: needs root for a network namespace with its own avahi-daemon"
  exit 77
fi
for tool in unshare dbus-daemon avahi-daemon avahi-browse ip; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

companion="$1"
restarts="${2:-}"
fixtures="$(cd "$(dirname "$0")/../../../fixtures" && pwd)"
if [ "${RAVU_MDNS_INSIDE:-}" != 1 ]; then
  exec env RAVU_MDNS_INSIDE=1 unshare --net --mount --fork bash "$0" "$@"
fi

work="$(mktemp -d)"
bus_pid=""
avahi_pid=""
companion_pid=""
# A child of this script that has ended stays a zombie until waited for: that counts as gone.
alive() { [ -r "/proc/$1/stat" ] && [ "$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)" != Z ]; }
# Ends the process and waits until it has gone, killing it after 10 s; false when it had to.
end_process() {
  [ -n "$1" ] || return 0
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq 100); do alive "$1" || return 0; sleep 0.1; done
  kill -9 "$1" 2>/dev/null
  return 1
}
# Whatever the run leaves (a file system some service mounted in a folder of ours, a file that
# cannot go) is no failure of the test: mounts end with this mount namespace.
cleanup() {
  end_process "$companion_pid" || echo "the companion did not end on SIGTERM"
  end_process "$avahi_pid" || true
  end_process "$bus_pid" || true
  wait 2>/dev/null || true
  grep -F " $work/" /proc/self/mountinfo | cut -d' ' -f5 | sort -r | xargs -r -n1 umount -l 2>/dev/null || true
  rm -rf "$work" 2>/dev/null || echo "note: could not remove all of $work"
}
trap cleanup EXIT

# Private runtime folders, so the host's own bus and daemon are neither seen nor disturbed.
mount --make-rprivate /
mount -t tmpfs tmpfs /run
mkdir -p /run/dbus /run/avahi-daemon
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/run/dbus/system_bus_socket
ip link set lo up
ip link set lo multicast on

# The system bus activates no service: only avahi-daemon, started here, answers on it.
start_bus() {
  rm -f /run/dbus/system_bus_socket "$work/system-bus"
  dbus-daemon --config-file="$fixtures/dbus/private-bus.conf" --address="$DBUS_SYSTEM_BUS_ADDRESS" --nofork \
    --print-address=3 3>"$work/system-bus" 2>>"$work/system-bus.log" &
  bus_pid=$!
  for _ in $(seq 100); do [ -s "$work/system-bus" ] && break; sleep 0.1; done
  [ -s "$work/system-bus" ] || { echo "the system bus did not start"; exit 1; }
}
start_bus
cat >"$work/avahi-daemon.conf" <<CONF
[server]
host-name=ravu-mdns-test
allow-interfaces=lo
use-ipv6=no
enable-dbus=yes
[publish]
publish-workstation=no
CONF
# Root stays root: the bus takes connections from its own user only.
start_avahi() {
  avahi-daemon --file="$work/avahi-daemon.conf" --no-chroot --no-drop-root --no-rlimits >>"$work/avahi.log" 2>&1 &
  avahi_pid=$!
  for _ in $(seq 100); do avahi-daemon --check 2>/dev/null && break; sleep 0.1; done
}
start_avahi

# Its own runtime folder too, so no other running companion takes this launch as a second one.
# No X display, and a session bus that leads nowhere: without an address D-Bus would start a
# session bus (on the display), whose desktop portals, asked by the companion, would mount their
# file system in the runtime folder. None of the desktop's services is reached or started.
mkdir -m 700 "$work/runtime"
env -u DISPLAY DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus" HOME="$work/home" \
  XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
  XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen "$companion" >"$work/companion.log" 2>&1 &
companion_pid=$!

# Resolves the service, or fails the test saying what was seen.
resolve() {
  found=""
  local deadline=$((SECONDS + 40))
  while [ "$SECONDS" -lt "$deadline" ]; do
    found="$(avahi-browse -rpt _ravu._tcp 2>/dev/null | grep '^=' || true)"
    [ -n "$found" ] && break
    sleep 0.2
  done
  host_id="$(sed -n 's/.*"hostID":"\([^"]*\)".*/\1/p' "$work/data/Ravu/identity.json")"
  if [ -z "$found" ]; then
    echo "no _ravu._tcp service was resolved $1"; cat "$work/companion.log" "$work/avahi.log"; exit 1
  fi
  echo "$found"
  echo "$found" | grep -q ";47820;" || { echo "not on port 47820"; exit 1; }
  echo "$found" | grep -q "\"hostID=$host_id\"" || { echo "TXT hostID is not $host_id"; exit 1; }
  echo "resolved _ravu._tcp with hostID=$host_id $1"
}

resolve "at start"
[ "$restarts" = "--restarts" ] || exit 0

end_process "$avahi_pid" || { echo "avahi-daemon did not end"; exit 1; }
start_avahi
resolve "after avahi-daemon restarted"

end_process "$bus_pid" || { echo "the system bus did not end"; exit 1; }
end_process "$avahi_pid" || { echo "avahi-daemon did not end"; exit 1; }
start_bus
start_avahi
resolve "after the system bus and avahi-daemon restarted"
grep -q "mDNS daemon connection lost" "$work/companion.log" || { echo "the loss was not logged"; exit 1; }
