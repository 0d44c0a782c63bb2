#!/bin/bash
# Ship-LAN sharing without a bind address on a PC with two interfaces, in network namespaces of
# the test's own: lan0 (10.77.0.1/24, the ship's LAN, a PC 10.77.0.2 behind it) and wan0
# (198.51.100.1/24, no LAN address, a sender behind it that uses the private address
# 10.77.0.99). Announcements of this ship come over both, to the unicast and the broadcast
# addresses; only those that arrived on the LAN interface reach the peer table. The position
# endpoint answers on the LAN address and nowhere else.
# $1: the build folder. Skipped where network namespaces cannot be made (not root, no `ip`).
set -euo pipefail
build="${1:?build folder}"
bin="$build/brinmar"
if [[ -z "${PEER_IFACE_NS:-}" ]]; then
  ns="bxpi$$"
  cleanup() { for n in h l w; do ip netns del "$ns$n" 2>/dev/null || true; done; }
  if [[ "$(id -u)" != 0 ]] || ! command -v ip >/dev/null || ! ip netns add "${ns}h" 2>/dev/null; then
    echo "peer_iface: network namespaces cannot be made here (needs root and ip), skipped"
    exit 0
  fi
  trap cleanup EXIT
  ip netns add "${ns}l"
  ip netns add "${ns}w"
  ip link add lan0 netns "${ns}h" type veth peer name eth0 netns "${ns}l"
  ip link add wan0 netns "${ns}h" type veth peer name eth0 netns "${ns}w"
  ip -n "${ns}h" addr add 10.77.0.1/24 broadcast 10.77.0.255 dev lan0
  ip -n "${ns}h" addr add 198.51.100.1/24 broadcast 198.51.100.255 dev wan0
  ip -n "${ns}l" addr add 10.77.0.2/24 broadcast 10.77.0.255 dev eth0
  ip -n "${ns}w" addr add 10.77.0.99/24 broadcast 10.77.0.255 dev eth0
  for n in h l w; do
    ip -n "$ns$n" link set lo up
    for d in $(ip -n "$ns$n" -o link show | awk -F': ' '{print $2}' | cut -d@ -f1); do
      ip -n "$ns$n" link set "$d" up
    done
  done
  ip -n "${ns}w" route add 198.51.100.0/24 dev eth0
  # No reverse-path filter: what reaches the program is the program's to sort out.
  ip netns exec "${ns}h" sysctl -qw net.ipv4.conf.all.rp_filter=0 net.ipv4.conf.default.rp_filter=0 \
    net.ipv4.conf.wan0.rp_filter=0 net.ipv4.conf.lan0.rp_filter=0
  set +e
  ip netns exec "${ns}h" env PEER_IFACE_NS="$ns" bash "$0" "$@"
  rc=$?
  set -e
  exit "$rc"
fi
ns="$PEER_IFACE_NS"
source "$(dirname "${BASH_SOURCE[0]}")/probe.bash"
needProgram peer_iface "$bin"
scratch
startProgram peer_iface "$bin" -mock
api() {
  probe "$1" "$2" - -H "X-BQX: $token" -H "Content-Type: application/json" ${4:+-d "$4"} "$base$3"
}

peerPort=48680
api "profile" 200 /api/profile '{"imo":"9123456","vessel":"Kestrel Point"}'
api "sharing on, no bind address" 200 /api/nav/peer/config \
  '{"share":true,"name":"Bridge PC","key":"ABCD-EFGH-JK23","noMail":true}'
check "udp on every address, tcp on the LAN address alone" \
  'j["listen"] == ["udp://0.0.0.0:48680", "tcp://10.77.0.1:48680"] and j["running"]'

# send <namespace> <own address> <id> <target…>: an announcement of this ship, sealed with
# another key, so that the program lists its sender (as a PC with another key) once it takes it.
send() {
  local from="$1" addr="$2" id="$3"
  shift 3
  ip netns exec "$ns$from" /usr/bin/python3 - "$addr" "$id" "$peerPort" "$@" <<'EOF'
import base64, json, socket, sys, time
addr, ident, port, targets = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
ship = {"imo": "9123456", "name": "Kestrel Point"}
ann = {"v": 1, "k": "ann", "ship": ship, "id": ident, "name": ident, "port": port,
       "share": True, "take": False, "ts": int(time.time()), "n": ident + "-n"}
env = {"s": ship, "p": base64.b64encode(json.dumps(ann).encode()).decode(), "h": "0" * 64}
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
s.bind((addr, 0))
for t in targets:
    s.sendto(json.dumps(env).encode(), (t, port))
EOF
}
send w 10.77.0.99 wanpc 198.51.100.1 10.77.0.1 255.255.255.255 10.77.0.255
send l 10.77.0.2 lanpc 10.77.0.1 10.77.0.255
# The receiving task takes the datagrams on its own time: the LAN one arrives after the others.
for _ in $(seq 500); do
  curl -s -H "X-BQX: $token" -o "$tmp/body" "$base/api/nav/peer" &&
    /usr/bin/python3 -c 'import json,sys; sys.exit(0 if any(p.get("addr") == "10.77.0.2" for p in json.load(open(sys.argv[1]))["peers"]) else 1)' "$tmp/body" &&
    break
done
check "the PC behind the LAN interface is seen" \
  'any(p["addr"] == "10.77.0.2" and p["badKey"] for p in j["peers"])'
check "nothing that came over the other interface" \
  'not any(p["addr"] == "10.77.0.99" for p in j["peers"])'

# The endpoint: reached over the LAN, not on the other interface's address.
got=$(ip netns exec "${ns}l" curl -s -o /dev/null -w '%{http_code}' --max-time 5 \
  "http://10.77.0.1:$peerPort/bxpeer/v1/pos" || true)
[[ "$got" == 403 ]] && echo "ok   the endpoint answers on the LAN (403 without a seal)" ||
  failed "the endpoint over the LAN: status $got"
got=$(ip netns exec "${ns}w" curl -s -o /dev/null -w '%{http_code}' --max-time 5 \
  "http://198.51.100.1:$peerPort/bxpeer/v1/pos" || true)
[[ "$got" == 000 ]] && echo "ok   no endpoint on the other interface's address" ||
  failed "the endpoint on 198.51.100.1: status $got"
exit $((fails > 0))
