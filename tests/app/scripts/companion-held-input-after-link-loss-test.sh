#!/usr/bin/env bash
# A phone that drops off the network, as the companion meets it (companion-on-own-display.sh):
# each network the phone uses is a namespace of its own behind a veth pair. On the first, the
# phone greets and holds Shift (a key event) and the left button (a datagram), then its link goes
# down: no FIN, no RST. The key map and the button mask of the X display must clear within the
# keep-alive bound. The same phone then greets from a second network and holds again; that link
# goes silent too, and the phone, back on a third network, greets and sends "releaseAll": its
# greeting ends the silent session at once, long before keep-alive would.
# Usage: companion-held-input-after-link-loss-test.sh PATH-TO-ravu-companion. Exit 77 (skipped)
# when not root.
set -euo pipefail
source "$(dirname "$0")/companion-on-own-display.sh" "$@"
command -v nsenter >/dev/null || { echo "skipped: nsenter is not installed"; exit 77; }

declare -A network_pid network_subnet
# add_network NAME SUBNET: the host is 10.77.SUBNET.1 on host-NAME, the phone 10.77.SUBNET.2 on
# phone-NAME in the namespace of network_pid[NAME].
add_network() {
  unshare --net sleep infinity &
  local pid=$!
  pids+=($pid)
  # Its namespace is its own only once unshare has run.
  until [ "$(readlink "/proc/$pid/ns/net")" != "$(readlink /proc/self/ns/net)" ]; do sleep 0.01; done
  network_pid[$1]=$pid
  network_subnet[$1]=$2
  ip link add "host-$1" type veth peer name "phone-$1"
  ip link set "phone-$1" netns "$pid"
  ip addr add "10.77.$2.1/24" dev "host-$1"
  ip link set "host-$1" up
  on_network "$1" ip addr add "10.77.$2.2/24" dev "phone-$1"
  on_network "$1" ip link set "phone-$1" up
  on_network "$1" ip link set lo up
}
on_network() {
  local name=$1
  shift
  nsenter --net="/proc/${network_pid[$name]}/ns/net" "$@"
}
# phone NETWORK COMMAND ARGUMENTS... LAST_LINE: ravu_client.py on that network, in the background,
# its lines in $work/NETWORK.out; returns once it printed LAST_LINE after the host's welcome.
phone() {
  local name=$1 last=${*: -1}
  nsenter --net="/proc/${network_pid[$name]}/ns/net" env RAVU_HOST="10.77.${network_subnet[$name]}.1" \
    /usr/bin/python3 "$fixtures/protocol/ravu_client.py" "${@:2:$#-2}" >"$work/$name.out" 2>&1 &
  pids+=($!)
  for _ in $(seq 200); do grep -qx "$last" "$work/$name.out" && break; sleep 0.05; done
  if ! grep -qx "welcome $host_id" "$work/$name.out" || ! grep -qx "$last" "$work/$name.out"; then
    echo "the phone on $name did not get as far as \"$last\":"; cat "$work/$name.out" "$work/companion.log"; exit 1
  fi
}
# display STATE SECONDS: the X display shows Shift and the left button STATE (held or clear) in
# time; what it saw is in $seen ("STATE after S s").
display() {
  seen="$(/usr/bin/python3 "$scripts/x_held_input.py" "$1" --within "$2")" || {
    echo "$seen"; cat "$work/companion.log"; exit 1
  }
}
seconds_since() { awk -v from="$1" -v now="$(date +%s.%N)" 'BEGIN { printf "%.1f", now - from }'; }
at_most() { awk -v value="$1" -v bound="$2" 'BEGIN { exit !(value <= bound) }'; }

add_network wifi 1
add_network cellular 2
add_network home 3
start_companion
secret="$(identity_field secretBase64)"
host_id="$(identity_field hostID)"
phone_id="$(/usr/bin/python3 -c 'import uuid; print(str(uuid.uuid4()).upper())')"

phone wifi hold 47820 47821 "$secret" "$phone_id" holding
display held 10
down_at="$(date +%s.%N)"
on_network wifi ip link set phone-wifi down
display clear 40
released="$(seconds_since "$down_at")"
echo "Wi-Fi link down: Shift and the left button let go after $released s"
at_most "$released" 35 || { echo "not within about 30 s"; exit 1; }

phone cellular hold 47820 47821 "$secret" "$phone_id" holding
display held 10
echo "the same phone greets and holds again from another network"
# Keep-alive would find this link gone only 20 s after the phone last spoke.
down_at="$(date +%s.%N)"
on_network cellular ip link set phone-cellular down
phone home regreet 47820 "$secret" "$phone_id" released
display clear 10
replaced="$(seconds_since "$down_at")"
echo "greeting again from a third network: let go after $replaced s"
at_most "$replaced" 12 || { echo "let go too late to be the greeting's doing"; exit 1; }

end_companion_cleanly
echo "what a vanished phone held was let go"
