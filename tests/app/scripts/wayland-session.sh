# Sourced by the tests that run the companion on a Wayland desktop as GNOME's users have it: a
# headless mutter with one virtual 1280x800 monitor, PipeWire with WirePlumber, the desktop portal
# with its GNOME backend, all on a private session bus with private XDG folders and HOME, in a
# network namespace of its own (the companion's ports 47820 and 47821 are fixed). The sourcing
# script passes its arguments: `source wayland-session.sh "$@"`. Exits 77 (skipped) when not root
# or a part is missing. Everything the bus started is ended by its process ID at exit, and the
# document portal's FUSE mount is unmounted.

if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: needs root for a network namespace of its own (ports 47820 and 47821 are fixed)"
  exit 77
fi
for tool in unshare ip dbus-daemon pipewire wireplumber mutter gst-launch-1.0 ffmpeg; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
for program in /usr/libexec/xdg-desktop-portal /usr/libexec/xdg-desktop-portal-gnome; do
  [ -x "$program" ] || { echo "skipped: $program is not installed"; exit 77; }
done
/usr/bin/python3 -c "import gi; gi.require_version('Gtk', '3.0'); from gi.repository import Gtk" 2>/dev/null ||
  { echo "skipped: python3-gi with GTK 3 is not installed"; exit 77; }

companion="$1"
scripts="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
fixtures="$scripts/../../fixtures"
if [ "${RAVU_E2E_INSIDE:-}" != 1 ]; then
  exec env RAVU_E2E_INSIDE=1 unshare --net --mount --fork bash "$0" "$@"
fi
ip link set lo up

work="$(mktemp -d)"
runtime="$work/runtime"
mkdir -p "$runtime" "$work"/{home,data,config,cache}
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime" HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
export XDG_CACHE_HOME="$work/cache" DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/bus"
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus"
export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland NO_AT_BRIDGE=1 GTK_A11Y=none
# As a user's session has it: the test runner's offscreen platform is not passed on.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
identity="$work/data/Ravu/identity.json"

# Every process whose environment names this runtime folder: what the script started and what
# the bus started for it (xdg-permission-store, xdg-document-portal and their helpers).
session_pids() {
  local pid
  for entry in /proc/[0-9]*; do
    pid="${entry#/proc/}"
    [ "$pid" = "$$" ] && continue
    { tr '\0' '\n' <"$entry/environ"; } 2>/dev/null | grep -qx "XDG_RUNTIME_DIR=$runtime" && echo "$pid"
  done
}
cleanup() {
  set +e
  local pids
  pids="$(session_pids)"
  [ -n "$pids" ] && kill $pids 2>/dev/null
  for _ in $(seq 50); do
    pids="$(for pid in $pids; do [ -d "/proc/$pid" ] && echo "$pid"; done)"
    [ -z "$pids" ] && break
    sleep 0.1
  done
  [ -n "$pids" ] && kill -9 $pids 2>/dev/null
  awk -v root="$runtime" 'index($2, root) == 1 { print $2 }' /proc/mounts | while read -r mount; do
    fusermount3 -u "$mount" 2>/dev/null || umount -l "$mount"
  done
  wait 2>/dev/null || true
  # RAVU_E2E_KEEP=FOLDER keeps the logs and pictures of the run there.
  [ -n "${RAVU_E2E_KEEP:-}" ] && mkdir -p "$RAVU_E2E_KEEP" && cp "$work"/*.log "$work"/*.out "$work"/*.png "$RAVU_E2E_KEEP" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

started_at="$(date +%s.%N)"
# lap NAME: how long since the session began, for the run's time table.
lap() { awk -v now="$(date +%s.%N)" -v start="$started_at" -v name="$1" 'BEGIN { printf "%-44s %6.2f s\n", name, now - start }'; }
# wait_for SECONDS COMMAND...: until the command succeeds, checked every 0.1 s.
wait_for() {
  local tries=$(($1 * 10))
  shift
  for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.1; done
  return 1
}
on_bus() { gdbus introspect --session --dest "$1" --object-path "$2" >/dev/null 2>&1; }
portal_up() {
  gdbus call --session --dest org.freedesktop.portal.Desktop --object-path /org/freedesktop/portal/desktop \
    --method org.freedesktop.DBus.Properties.Get org.freedesktop.portal.RemoteDesktop version >/dev/null 2>&1
}

dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" --nofork --nopidfile >"$work/dbus.log" 2>&1 &
wait_for 5 test -S "$runtime/bus" || { echo "the session bus did not start"; exit 1; }
pipewire >"$work/pipewire.log" 2>&1 &
wait_for 5 pw-cli info 0 >/dev/null 2>&1 || { echo "pipewire did not start"; cat "$work/pipewire.log"; exit 1; }
wireplumber >"$work/wireplumber.log" 2>&1 &
mutter --headless --wayland --no-x11 --virtual-monitor 1280x800 --wayland-display wayland-ravu \
  >"$work/mutter.log" 2>&1 &
wait_for 10 on_bus org.gnome.Mutter.ScreenCast /org/gnome/Mutter/ScreenCast ||
  { echo "mutter did not start"; cat "$work/mutter.log"; exit 1; }
wait_for 5 test -S "$runtime/wayland-ravu" || { echo "mutter made no Wayland socket"; exit 1; }
export WAYLAND_DISPLAY=wayland-ravu
# As a desktop's session does: a portal backend started by the bus (again, should one end) finds
# the display.
dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE
/usr/libexec/xdg-desktop-portal-gnome >"$work/portal-gnome.log" 2>&1 &
portal_backend_pid=$!
/usr/libexec/xdg-desktop-portal >"$work/portal.log" 2>&1 &
wait_for 10 portal_up || { echo "the desktop portal did not start"; cat "$work/portal.log"; exit 1; }
lap "desktop, PipeWire and portal up"

# start_window: the GTK 3 test window, maximised, logging what it receives to $events.
events="$work/events.log"
start_window() {
  WAYLAND_DEBUG=${WINDOW_WAYLAND_DEBUG:-0} GDK_BACKEND=wayland /usr/bin/python3 "$scripts/wayland_event_window.py" "$events" >"$work/window.out" 2>&1 &
  wait_for 10 grep -qs '^MAPPED' "$events" || { echo "the test window did not map"; cat "$work/window.out"; exit 1; }
}

# start_companion [ENV=VALUE...]: the companion with the session's folders; returns once it
# listens on 47820. Its log is $work/companion.log (appended to by every start).
start_companion() {
  env "$@" ASAN_OPTIONS="${ASAN_OPTIONS:-}:suppressions=$scripts/../../asan.supp" \
    "$companion" >>"$work/companion.log" 2>&1 &
  companion_pid=$!
  wait_for 30 listening || { echo "the companion did not listen on 47820"; cat "$work/companion.log"; exit 1; }
}
listening() {
  [ -s "$identity" ] && /usr/bin/python3 -c "import socket; socket.create_connection(('127.0.0.1', 47820), 1)" 2>/dev/null
}

# end_companion: SIGTERM must end it, with status 0.
end_companion() {
  kill -TERM "$companion_pid"
  local status=0
  wait "$companion_pid" || status=$?
  [ "$status" -eq 0 ] || { echo "the companion ended with status $status"; cat "$work/companion.log"; exit 1; }
}

identity_field() {
  /usr/bin/python3 -c "import json, sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])" "$identity" "$1"
}

# answer_dialog share|share-only|cancel: the user's answer to the portal's dialog, clicked
# through mutter's own remote desktop API once the dialog shows.
answer_dialog() {
  /usr/bin/python3 "$scripts/mutter_dialog_answer.py" "$1" "$work/dialog-$1.png" >>"$work/dialog.log" 2>&1 ||
    { echo "the dialog could not be answered ($1)"; show_logs; exit 1; }
}

# show_logs: what the companion, the dialog's answer and the portal said, for a failure.
show_logs() {
  for log in companion.log dialog.log events.log portal.log portal-gnome.log mutter.log; do
    echo "--- $log"
    tail -n 60 "$work/$log" 2>/dev/null
  done
}
