#!/bin/bash
# Two real programs (`brinmar -mock`) of one ship sharing positions over the ship-LAN peers, in
# a network namespace of their own (nothing reaches a real network): the sharer listens on
# 127.0.0.1, the taker on 127.0.0.2, each entered by hand on the other, one key and IMO number.
# The sharer's receiver gets RMC sentences over UDP; the taker's test fetch logs them as "peer"
# records. Then the endpoint's refusals, records never passed on, and a wrong key.
# $1: the build folder. Skipped where a network namespace cannot be made.
set -euo pipefail
build="${1:?build folder}"
if [[ -z "${PEER_LAN_NS:-}" ]]; then
  if ! unshare --net true 2>/dev/null; then
    echo "peer_lan: no network namespace here (unshare --net), skipped"
    exit 0
  fi
  exec unshare --net env PEER_LAN_NS=1 bash "$0" "$@"
fi
ip link set lo up
bin="$build/brinmar"
source "$(dirname "${BASH_SOURCE[0]}")/probe.bash"
needProgram peer_lan "$bin"

scratch
pids=()
scratchEnd() {
  for p in "${pids[@]}"; do
    kill -KILL "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
}

# start <name>: the program on data folder $tmp/<name>; sets base_<name> and tok_<name>.
start() {
  local name="$1" line=""
  mkfifo "$tmp/$name.out"
  "$bin" -mock -nobrowser -data "$tmp/$name" >"$tmp/$name.out" 2>"$tmp/$name.err" &
  pids+=($!)
  exec {fd}<"$tmp/$name.out"
  read -r -t 60 line <&"$fd" || true
  [[ "$line" == "Brinmar "*" listening on 127.0.0.1:"* ]] ||
    { echo "peer_lan: $name: no listening line: '$line'"; cat "$tmp/$name.err"; exit 1; }
  read -r p t < <(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(d["port"], d["token"])' "$tmp/$name/instance.json")
  printf -v "base_$name" '%s' "http://127.0.0.1:$p"
  printf -v "tok_$name" '%s' "$t"
}
# call <name> <why> <status> <path> [json body]
call() {
  local b="base_$1" t="tok_$1"
  if [[ $# -ge 5 ]]; then
    probe "$1: $2" "$3" - -H "X-BQX: ${!t}" -H "Content-Type: application/json" -d "$5" "${!b}$4"
  else
    probe "$1: $2" "$3" - -H "X-BQX: ${!t}" "${!b}$4"
  fi
}

start a
start b
key="ABCD-EFGH-JK23"
ship='{"imo":"9123456","vessel":"Kestrel Point"}'
call a "profile" 200 /api/profile "$ship"
call b "profile" 200 /api/profile "$ship"
call a "peer settings" 200 /api/nav/peer/config \
  '{"share":true,"name":"Bridge PC","key":"'$key'","bind":"127.0.0.1","peers":["127.0.0.2"],"noMail":true}'
check "a listens on 127.0.0.1 only" 'j["listen"] == ["udp://127.0.0.1:48680", "tcp://127.0.0.1:48680"] and j["running"]'
call b "peer settings" 200 /api/nav/peer/config \
  '{"share":true,"take":true,"name":"Office PC","key":"abcd efgh jk23","bind":"127.0.0.2","peers":["127.0.0.1"],"noMail":true}'
check "b listens on 127.0.0.2 only" 'j["listen"] == ["udp://127.0.0.2:48680", "tcp://127.0.0.2:48680"]'
# The sample mailbox's noon position, found by b's own start, would make the shared fix a jump
# on the hours after midnight: both hold only what the test gives them.
call a "mail positions cleared" 200 /api/nav/poslog '{"clearSrc":"mail"}'
call b "mail positions cleared" 200 /api/nav/poslog '{"clearSrc":"mail"}'

# The sharer's receiver: RMC sentences of now over UDP.
call a "receiver on UDP" 200 /api/nav/gps/config '{"enabled":true,"mode":"udp","udpPort":10110,"bind":"127.0.0.1"}'
python3 - <<'EOF'
import datetime, functools, socket
t = datetime.datetime.now(datetime.timezone.utc)
body = "GPRMC,%s,A,5130.0000,N,00305.0000,E,11.5,87.0,%s,,,A" % (t.strftime("%H%M%S"), t.strftime("%d%m%y"))
line = "$%s*%02X\r\n" % (body, functools.reduce(lambda a, c: a ^ ord(c), body, 0))
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
for _ in range(3):
    s.sendto(line.encode(), ("127.0.0.1", 10110))
EOF
# The receiving task takes the datagrams on its own time: ask until the fix is in.
for _ in $(seq 500); do
  curl -s -H "X-BQX: $tok_a" -o "$tmp/body" "$base_a/api/nav/gps" &&
    python3 -c 'import json,sys; sys.exit(0 if json.load(open(sys.argv[1])).get("fresh") else 1)' "$tmp/body" &&
    break
done
check "a has a fresh fix" 'j["fresh"] is True'

# The position endpoint on the LAN address carries nothing else.
probe "endpoint: no API" 404 "404 page not found" -D "$tmp/head" http://127.0.0.1:48680/api/ping
grep -qi "^cache-control: no-store" "$tmp/head" && grep -qi "^x-content-type-options: nosniff" "$tmp/head" &&
  echo "ok   endpoint headers" || failed "endpoint headers: $(tr '\r\n' '  ' <"$tmp/head")"
probe "endpoint: trailing slash" 404 "404 page not found" http://127.0.0.1:48680/bxpeer/v1/pos/
probe "endpoint: POST" 405 "method" -X POST http://127.0.0.1:48680/bxpeer/v1/pos
probe "endpoint: unsigned" 403 "denied" "http://127.0.0.1:48680/bxpeer/v1/pos?id=x&n=y&ts=1&h=z"

call b "test fetch" 200 /api/nav/peer/test
check "test reply members" 'list(j) == ["results", "peers", "running", "err"]'
# The taker's own fetch task may have taken the positions first: the test counts them as held.
check "b fetched a" 'any(r["addr"] == "127.0.0.1:48680" and r["ok"] and r["recs"] >= 1 and r["name"] == "Bridge PC" and r["last"]["orig"] == "gps" for r in j["results"])'
check "b lists a keyOk" 'any(p["addr"] == "127.0.0.1:48680" and p["keyOk"] and p["name"] == "Bridge PC" for p in j["peers"])'
call b "poslog" 200 "/api/nav/poslog?hours=24"
check "b logs peer records of gps" 'j["log"] and all(r["src"] == "peer" and r["via"] == "Bridge PC" and r["orig"] == "gps" for r in j["log"])'
call a "test fetch" 200 /api/nav/peer/test
# A fetch has 6 s: a machine loaded by the rest of the suite can let one pass without an answer,
# which the next fetch shows to be no fault of the taker's endpoint.
for try in 1 2; do
  python3 -c 'import json,sys; sys.exit(0 if any(r["addr"] == "127.0.0.2:48680" and r["err"] == "peer_noconn" for r in json.load(open(sys.argv[1]))["results"]) else 1)' "$tmp/body" || break
  echo "note a: no answer from b in 6 s, fetched again ($try)"
  call a "test fetch again" 200 /api/nav/peer/test
done
check "a lists b keyOk" 'any(p["addr"] == "127.0.0.2:48680" and p["keyOk"] and p["name"] == "Office PC" for p in j["peers"])'
check "b passes no peer record on" 'any(r["addr"] == "127.0.0.2:48680" and r["ok"] and r["recs"] == 0 for r in j["results"])'
call a "poslog" 200 "/api/nav/poslog?hours=24"
check "a stores no peer record" 'not any(r["src"] == "peer" for r in j["log"])'
call a "status" 200 /api/nav/peer
check "a served b, denied the unsigned one" 'j["served"] >= 1 and j["denied"] == 1 and j["shipOk"]'
grep -q "$key" "$tmp/a/peer.json" && failed "the key is stored in the clear" || echo "ok   key stored protected"
grep -qi "ABCD" "$tmp/a.err" "$tmp/b.err" && failed "the key is in the program log" || echo "ok   key not logged"

# Another key on the sharer: the taker is denied and shows one entry of another key.
call a "other key" 200 /api/nav/peer/config \
  '{"share":true,"name":"Bridge PC","key":"WXYZ-WXYZ-WXYZ","bind":"127.0.0.1","peers":["127.0.0.2"]}'
call b "test fetch, other key" 200 /api/nav/peer/test
check "b: peer_denied" 'any(r["addr"] == "127.0.0.1:48680" and r["err"] == "peer_denied" for r in j["results"])'
check "b: one bad: entry" 'sum(1 for p in j["peers"] if p["badKey"] and ":" not in p["addr"]) == 1'
check "b: a marked badKey" 'any(p["addr"] == "127.0.0.1:48680" and p["badKey"] and not p["keyOk"] for p in j["peers"])'

# The namespace has no LAN address: sharing without a bind opens no endpoint.
call b "share on every LAN address" 200 /api/nav/peer/config \
  '{"share":true,"take":true,"name":"Office PC","key":"'$key'","peers":["127.0.0.1"]}'
check "b: peer_nolan, no endpoint" 'j["running"] and not any(l.startswith("tcp://") for l in j["listen"]) and "peer_nolan" in j["err"] and j["lanIps"] == []'

for i in "${!pids[@]}"; do
  stopProgram "${pids[$i]}"
  [[ $stopped == 0 ]] || failed "program $i: exit status $stopped"
done
pids=()
((fails == 0)) || exit 1
echo "peer_lan: every check passed"
