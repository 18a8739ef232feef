#!/usr/bin/env bash
# The companion on a Wayland desktop, through the desktop portal (wayland-session.sh): a headless
# GNOME compositor, PipeWire, the portal's GNOME backend and a GTK 3 window that logs what it
# receives. The first client that proves it holds the pairing key makes the companion ask for
# remote control and screen sharing; the test answers the portal's dialog as the user would.
#   1. Cancel: neither permission; a key gets the refusal, the screen the status text.
#   2. Share without "Allow remote interaction": the screen streams, input is refused.
#   3. Share with it: typed text, pointer moves, clicks and scrolling reach the window, and the
#      screen's H.264 frames decode to the window's colour.
#   4. The desktop ends the session: both permissions go, the stream ends with its status, and
#      the next connection asks again.
# Usage: companion-wayland-end-to-end-test.sh PATH-TO-ravu-companion. Exit 77 (skipped) when not root.
set -euo pipefail
source "$(dirname "$0")/wayland-session.sh" "$@"

fail() { echo "FAIL $1"; show_logs; exit 1; }
check() { if grep -aq -- "$2" "$3"; then echo "PASS $1"; else fail "$1 (no '$2' in $(basename "$3"))"; fi; }
check_not() { if grep -aq -- "$2" "$3"; then fail "$1 ('$2' in $(basename "$3"))"; else echo "PASS $1"; fi; }
# mark_events, then case_events: what the window logged since the mark.
mark_events() { events_mark="$(wc -l <"$events")"; }
case_events() { tail -n +"$((events_mark + 1))" "$events" >"$work/case-events.log"; echo "$work/case-events.log"; }
asked() { [ "$(grep -c 'asking the desktop for remote control' "$work/companion.log")" -ge "$1" ]; }
screen_refused_text="Allow screen sharing for Ravu Companion on your computer to view your desktop."

start_window
run_companion() {
  start_companion QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
  secret="$(identity_field secretBase64)"
}
# client NAME STEPS...: a client in the background, its lines in $work/NAME.out.
client() {
  local name="$1"
  shift
  /usr/bin/python3 "$scripts/wayland_client.py" 47820 47821 "$secret" "$@" >"$work/$name.out" 2>&1 &
  client_pid=$!
}
wait_client() { wait "$client_pid" || fail "the client $1 did not finish: $(cat "$work/$1.out")"; }

# 1. The user cancels.
run_companion
client cancel await-file:"$work/cancelled" key:a screen:640
wait_for 30 asked 1 || fail "the first client did not make the companion ask"
answer_dialog cancel
touch "$work/cancelled"
wait_client cancel
check "cancel: the companion says neither was allowed" "did not allow remote control or screen sharing" "$work/companion.log"
check "cancel: the client's welcome says control is missing" "^welcome control=false" "$work/cancel.out"
[ "$(grep -c '^welcome control=false' "$work/cancel.out")" -ge 2 ] || fail "cancel: the refused key got no answer"
echo "PASS cancel: the refused key is answered with the permission"
check "cancel: the screen is refused with its text" "^screen permissionRequired $screen_refused_text" "$work/cancel.out"
end_companion
lap "case 1, cancel"

# 2. The user shares without allowing remote interaction.
run_companion
mark_events
client share-only await-file:"$work/shared-only" warm-up key:a screen:640
wait_for 30 asked 2 || fail "the second run did not ask"
answer_dialog share-only
touch "$work/shared-only"
wait_client share-only
check "share only: the companion says control was not allowed" "device control was not allowed" "$work/companion.log"
check "share only: the screen streams" "^screen streaming" "$work/share-only.out"
[ "$(grep -c '^welcome control=false' "$work/share-only.out")" -ge 2 ] || fail "share only: the refused key got no answer"
echo "PASS share only: the refused key is answered with the permission"
check_not "share only: no key reached the window" "^KEY" "$(case_events)"
end_companion
lap "case 2, share without interaction"

# 3. The user allows remote interaction and shares.
run_companion
mark_events
# mutter 43 sends no axis_stop for a finish, so the finish is looked for where the companion sends it.
stdbuf -oL dbus-monitor --session "type='method_call',interface='org.freedesktop.portal.RemoteDesktop'" >"$work/portal-calls.log" 2>&1 &
text="Hi, Ravu: 42!"
client share await-control:true warm-up type:"${text}é." point:0.25,0.25 point:0.5,0.5 point:0.5,0.5,leftClick \
  point:0.6,0.4,rightClick scroll:-40 pause:0.5 screen:640 await-screen:failed await-control:false
wait_for 30 asked 3 || fail "the third run did not ask"
answer_dialog share
wait_for 30 grep -q '^frame' "$work/share.out" || fail "share: no key frame came: $(cat "$work/share.out")"
seen="$(case_events)"
typed="$(sed -n 's/^KEY \(.*\)/\1/p' "$seen" | grep -v '^Shift_L$' | tr '\n' ' ')"
expected="H i comma space R a v u colon space 4 2 exclam period "
[ "$typed" = "$expected" ] || fail "share: the window got the keys '$typed', not '$expected'"
echo "PASS share: the typed text reached the window, é left out"
check "share: é was counted as left out" "left out 1 character(s)" "$work/companion.log"
# A fraction f of the display is at f x 1279 by f x 799 (its last pixel is 1279, 799).
check "share: absolute move" "^MOTION 319.8 199.8" "$seen"
check "share: left click where the pointer was put" "^BUTTON 1 639.5 399.5" "$seen"
check "share: right click" "^BUTTON 3 767.4 319.6" "$seen"
check "share: scrolling" "^SCROLL 0.00 [0-9.-]*[1-9]" "$seen"
# The bus monitor writes what it saw on its own time.
finish_sent() { grep -a -A1 'string "finish"' "$work/portal-calls.log" | grep -q 'boolean true'; }
wait_for 10 finish_sent || fail "share: the scroll gesture's end was not sent with finish"
echo "PASS share: the scroll gesture ends with a finish"
read -r _ red green blue < <(grep '^frame' "$work/share.out")
if [ $((red < 80 && green > 160 && blue < 130)) -eq 1 ]; then
  echo "PASS share: the key frame shows the window's colour ($red $green $blue)"
else
  fail "share: the key frame's pixel is $red $green $blue, not the window's 40 200 90"
fi
lap "case 3, share with interaction"

# 4. The desktop ends the session. Bare mutter has no Stop button; it ends a screen cast, and the
# remote desktop session with it, when the cast's PipeWire connection is lost: that is cut here.
# The portal then sends the session's owner Session::Closed, as after the user's Stop.
mutter_clients="$(pw-cli ls Node | awk '/client.id/ { gsub("\"", "", $3); client = $3 } /node.name = "mutter"/ { print client }')"
[ -n "$mutter_clients" ] || fail "closed: mutter shares no stream"
for id in $mutter_clients; do pw-cli destroy "$id" >/dev/null; done
wait_client share
check "closed: the stream ended with its status" "^screen failed Screen sharing was stopped on this computer." "$work/share.out"
check "closed: the companion says so" "the desktop ended the remote desktop session" "$work/companion.log"
grep '^welcome' "$work/share.out" | tail -n 1 | grep -q 'control=false' || fail "closed: the client was not told control is gone"
echo "PASS closed: the client is told control is gone"
# xdg-desktop-portal-gnome 43 now and then crashes when the cast's connection is cut, and a
# backend the bus starts in its place cannot make sessions here: then the companion's new request
# fails in the portal, and that request is what is checked.
tried_again() { asked 4 || grep -q 'failed while creating a session' "$work/companion.log"; }
backend_crashed() { [ ! -d "/proc/$portal_backend_pid" ] || grep -q '^State:.*Z' "/proc/$portal_backend_pid/status"; }
client again key:a
wait_for 30 tried_again || fail "closed: the next connection did not ask again"
if ! asked 4; then
  backend_crashed || fail "closed: the new request failed while the portal's backend runs"
  echo "note: xdg-desktop-portal-gnome had crashed when the stream was cut"
fi
echo "PASS closed: the next connection asks again"
kill "$client_pid" 2>/dev/null || true
end_companion
lap "case 4, the session ended by the desktop"
