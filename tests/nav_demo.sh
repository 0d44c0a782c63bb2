#!/bin/bash
# The real program's demo ship starts mid-voyage: its route, a position log every half hour
# since departure, the receiver on the simulator and the fuel log. $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
bin="$build/brinmar"
source "$(dirname "${BASH_SOURCE[0]}")/probe.bash"
needProgram nav_demo "$bin"

tmp=$(mktemp -d)
pid=""
cleanup() {
  [[ -n "$pid" ]] && kill -KILL "$pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

data="$tmp/data"
coproc APP { exec "$bin" -demo -nobrowser -now=2026-03-10T12:00Z -data "$data" 2>"$tmp/err"; }
pid=$APP_PID
line=""
read -r -t 60 line <&"${APP[0]}" || true
[[ "$line" == *"listening on 127.0.0.1:"* ]] ||
  { echo "nav_demo: no listening line: '$line'"; cat "$tmp/err"; exit 1; }

fail=0
# expect <what> <got> <want>
expect() {
  if [[ "$2" == "$3" ]]; then
    echo "ok   $1"
  else
    echo "FAIL $1: got '$2', want '$3'"
    fail=1
  fi
}
expect "route name" "$(jq -r .name "$data/route.json")" "Richards Bay – Singapore"
expect "waypoints" "$(jq '.wps | length' "$data/route.json")" 12
expect "speed" "$(jq .speed "$data/route.json")" 12.5
expect "file" "$(jq -r .file "$data/route.json")" "Richards Bay - Singapore.bxnav.json"
expect "departure" "$(jq -r .etd "$data/route.json")" "2026-02-24T18:00:00+02:00"
expect "log on the half hours" "$(jq -r '.[].t' "$data/poslog.json" | cut -c15-16 | sort -u | tr '\n' ' ')" "00 30 "
expect "receiver" "$(jq -c '[.enabled, .mode, .udpPort, .bind, .sim]' "$data/gps.json")" \
  '[true,"udp",10110,"127.0.0.1",true]'
expect "fuel days" "$(jq -r '[.days[].id] | join(" ")' "$data/fuellog.json")" \
  "fd-13 fd-12 fd-11 fd-10 fd-09 fd-08 fd-07 fd-06 fd-05 fd-04 fd-03 fd-02 fd-01"
expect "fd-03 VLSFO" "$(jq '.days[] | select(.id == "fd-03") | .rob.vlsfo' "$data/fuellog.json")" 862.4

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=""
expect "exit status" "$status" 0
exit $fail
