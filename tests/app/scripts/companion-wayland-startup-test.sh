#!/usr/bin/env bash
# The companion starting on a Wayland-only session (wayland-session.sh: no DISPLAY): it chooses
# the portal backend and says why; with Qt's Wayland plugin it shows its window on the desktop,
# and where the plugin is missing it runs offscreen and says so instead of aborting. Either way it
# listens and ends cleanly on SIGTERM.
# Usage: companion-wayland-startup-test.sh PATH-TO-ravu-companion. Exit 77 (skipped) when not root.
set -euo pipefail
source "$(dirname "$0")/wayland-session.sh" "$@"

plugins="$(qtpaths6 -query QT_INSTALL_PLUGINS 2>/dev/null || true)"
[ -f "$plugins/platforms/libqwayland-generic.so" ] || { echo "skipped: qt6-wayland is not installed"; exit 77; }
fail() { echo "FAIL $1"; show_logs; exit 1; }
check() { if grep -q -- "$2" "$work/companion.log"; then echo "PASS $1"; else fail "$1 (no '$2' in the log)"; fi; }

# Drawn without GL, as in the X11 tests: Mesa, unloaded before the sanitizer's leak check, would
# leave allocations it cannot name.
start_companion QT_QUICK_BACKEND=software QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=none \
  LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$scripts/../../lsan.supp}"
end_companion
check "the portal backend is chosen for a Wayland session" \
  "desktop backend: Wayland, through the desktop portal (XDG_SESSION_TYPE is wayland)"
check "Qt's Wayland plugin shows the window on the desktop" "Qt platform: wayland"

# The platform plugins as on a machine without qt6-wayland: only the offscreen one. The test's
# mount namespace is its own, so nothing outside it sees the change.
cp "$plugins/platforms/libqoffscreen.so" "$work/"
mount --make-rprivate /
mount -t tmpfs tmpfs "$plugins/platforms"
cp "$work/libqoffscreen.so" "$plugins/platforms/"
: >"$work/companion.log"
start_companion QT_QUICK_BACKEND=software LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$scripts/../../lsan.supp}"
end_companion
check "without the Wayland plugin it runs offscreen and says so" "running offscreen, without windows"
lap "both starts"
