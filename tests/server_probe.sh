#!/bin/bash
# Starts the real program (`brinmar -demo -nobrowser -data <tmp>`), reads instance.json and fires
# the loopback attack table at /api/… and /docs/api/…: rebinding Hosts, foreign and null Origins,
# cross-site fetch metadata, missing, wrong and short tokens, a state-changing POST with the token
# only in the query. Every row must be refused and leave the data files as they were; then the
# pings with the token answer "ok". Ends with the command-line exits, a second start on the same
# data folder, and a clean stop by SIGTERM. $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
bin="$build/brinmar"
source "$(dirname "${BASH_SOURCE[0]}")/probe.bash"
needProgram server_probe "$bin"
export ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}"

tmp=$(mktemp -d)
data="$tmp/data"
pid=""
cleanup() {
  [[ -n "$pid" ]] && kill -KILL "$pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

coproc APP { exec "$bin" -demo -nobrowser -data "$data" 2>"$tmp/stderr"; }
pid=$APP_PID
line=""
read -r -t 60 line <&"${APP[0]}" || true
[[ "$line" == "Brinmar 1.6.3 listening on 127.0.0.1:"*" (data: $data, mock: true)" ]] ||
  { echo "server_probe: no listening line: '$line'"; cat "$tmp/stderr"; exit 1; }
read -r -t 10 window <&"${APP[0]}" || true
[[ "$window" =~ ^window:\ http://127\.0\.0\.1:[0-9]+/\?k=[A-Za-z0-9_-]{43}#/today$ ]] ||
  failed "window line: '$window'"

[[ "$(stat -c %a "$data/instance.json")" == 600 ]] || failed "instance.json is not 0600"
read -r port token < <(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(d["port"], d["token"])' "$data/instance.json")
[[ "$token" =~ ^[0-9a-f]{48}$ ]] || failed "token '$token'"
[[ "$(cat "$data/instance.json")" == "{\"port\":$port,\"token\":\"$token\"}" ]] ||
  failed "instance.json not compact"
base="http://127.0.0.1:$port"

attack() {
  local url="$1" q="$2"
  local tk=(-H "X-BQX: $token")
  probe "$q rebinding Host" 403 forbidden "${tk[@]}" -H "Host: evil.example" "$url"
  probe "$q rebinding Host with our port" 403 forbidden "${tk[@]}" -H "Host: 127.0.0.1.evil:$port" "$url"
  probe "$q IPv6 loopback Host" 403 forbidden "${tk[@]}" -H "Host: [::1]:$port" "$url"
  probe "$q LOCALHOST" 403 forbidden "${tk[@]}" -H "Host: LOCALHOST:$port" "$url"
  probe "$q LAN Host" 403 forbidden "${tk[@]}" -H "Host: 192.168.1.20:$port" "$url"
  probe "$q empty Host" 403 forbidden "${tk[@]}" -H "Host:" "$url"
  probe "$q Host on another port" 403 forbidden "${tk[@]}" -H "Host: localhost:1" "$url"
  probe "$q text after our port" 403 forbidden "${tk[@]}" -H "Host: 127.0.0.1:$port@evil.com" "$url"
  probe "$q foreign Origin" 403 forbidden "${tk[@]}" -H "Origin: http://evil.example" "$url"
  probe "$q Origin null" 403 forbidden "${tk[@]}" -H "Origin: null" "$url"
  probe "$q Origin of another port" 403 forbidden "${tk[@]}" -H "Origin: http://127.0.0.1:1" "$url"
  probe "$q cross-site fetch" 403 forbidden "${tk[@]}" -H "Sec-Fetch-Site: cross-site" "$url"
  probe "$q same-site fetch" 403 forbidden "${tk[@]}" -H "Sec-Fetch-Site: same-site" "$url"
  probe "$q no token" 403 forbidden "$url"
  probe "$q wrong token" 403 forbidden -H "X-BQX: ${token%?}x" "$url"
  probe "$q short token" 403 forbidden -H "X-BQX: ${token%?}" "$url"
  probe "$q token in the query of a POST" 403 forbidden -X POST \
    -H "Content-Type: application/json" --data '{"now":"2030-01-01T00:00Z"}' "$url?t=$token"
  probe "$q form post from another site" 403 forbidden -X POST -H "Origin: http://evil.example" \
    -H "Content-Type: text/plain" --data '{"now":"2030-01-01T00:00Z"}' "$url?t=$token"
}

sleep_until_quiet() {
  # The start-up scan saves within its first seconds, with pauses on a loaded machine; wait
  # (bounded) until the files have stayed the same for two seconds.
  local prev="" cur i same=0
  for i in $(seq 1 80); do
    cur=$(cd "$data" && find . -maxdepth 1 -name '*.json' ! -name instance.json -print0 | sort -z | xargs -0 sha1sum)
    if [[ "$cur" == "$prev" ]]; then
      ((++same >= 4)) && return 0
    else
      same=0
    fi
    prev="$cur"
    sleep 0.5
  done
}
# The folder loop's first pass scans the demo folder 15 s after the start and saves what it
# found; a loaded machine reaches the table below after it. Wait (bounded) for that pass.
folder_pass_ended() {
  local i j
  for i in $(seq 1 120); do
    j=$(curl -s --max-time 5 -H "X-BQX: $token" "$base/api/folders" || true)
    python3 -c 'import json,sys; r=json.loads(sys.argv[1])["run"]; sys.exit(0 if not r["running"] and not r["started"].startswith("0001") else 1)' "$j" 2>/dev/null &&
      return 0
    sleep 0.5
  done
  failed "the folder loop's first pass did not end"
}
folder_pass_ended
sleep_until_quiet
before=$(cd "$data" && find . -maxdepth 1 -name '*.json' ! -name instance.json -print0 | sort -z | xargs -0 sha1sum)

attack "$base/api/ping" "/api/ping:"
attack "$base/api/docs" "/api/docs:"
attack "$base/docs/api/clock" "/docs/api/clock:"
attack "$base/docs/api/state" "/docs/api/state:"
probe "unknown /api/ path is 404, not 403" 404 "404 page not found" -H "X-BQX: $token" "$base/api/nothing"
probe "/mt/ is read-only" 405 "method not allowed" -X POST --data x "$base/mt/x"

after=$(cd "$data" && find . -maxdepth 1 -name '*.json' ! -name instance.json -print0 | sort -z | xargs -0 sha1sum)
[[ "$before" == "$after" ]] ||
  failed "a refused row changed a data file: $(diff <(echo "$before") <(echo "$after") | grep '^>' | awk '{print $3}' | tr '\n' ' ')"
probe "docs clock not frozen by a refused post" 200 - -H "X-BQX: $token" "$base/docs/api/state"
grep -q '"frozen":false' "$tmp/body" || failed "a refused clock post froze the documents clock"

probe "/api/ping with the token" 200 ok -H "X-BQX: $token" "$base/api/ping"
probe "/api/ping with the token in a link" 403 forbidden "$base/api/ping?t=$token"
for at in "$base/api" "$base/docs/api"; do
  probe "$at/dl by GET" 405 - -H "X-BQX: $token" "$at/dl"
  probe "$at/dl without the token" 403 forbidden -X POST --data '{}' "$at/dl"
  probe "$at/dl gives a ticket" 200 - -X POST -H "X-BQX: $token" -H "Content-Type: application/json" \
    --data '{}' "$at/dl"
  dl=$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["dl"])' "$tmp/body")
  probe "$at/ping with a ticket" 200 ok "$at/ping?dl=$dl"
  probe "$at/ping with the ticket again" 403 forbidden "$at/ping?dl=$dl"
done
probe "/docs/api/ping with the token" 200 ok -H "X-BQX: $token" "$base/docs/api/ping"
probe "no-referrer on every reply" 200 ok -D "$tmp/headers" -H "X-BQX: $token" "$base/api/ping"
grep -qi '^Referrer-Policy: no-referrer' "$tmp/headers" || failed "no Referrer-Policy header"
probe "the module is mounted" 200 - -H "X-BQX: $token" "$base/api/docs"
grep -q "\"on\":true" "$tmp/body" && grep -q "\"root\":\"$data/Docs\"" "$tmp/body" ||
  failed "module summary: $(head -c 200 "$tmp/body")"

# A second process on the same data folder ends at once, leaving the first alone: it neither
# serves nor rotates the first one's log.
head -c 1100000 /dev/zero | tr '\0' 'x' >>"$data/log.txt"
set +e
"$bin" -nobrowser -port "$port" -data "$data" >"$tmp/second.out" 2>"$tmp/second.err"
status=$?
set -e
[[ $status == 1 ]] || failed "second start on the same data folder: status $status"
grep -q "already running with this data folder" "$tmp/second.err" || failed "second start: no message"
probe "first instance still serves" 200 ok -H "X-BQX: $token" "$base/api/ping"
[[ ! -e "$data/log.txt.old" ]] || failed "the refused second start rotated the log"

# A port that is taken ends the start with status 1 and the message on standard error.
set +e
"$bin" -nobrowser -port "$port" -data "$tmp/other" >/dev/null 2>"$tmp/port.err"
status=$?
set -e
[[ $status == 1 ]] || failed "taken port: status $status"
grep -q "^Couldn't start Brinmar: listen tcp 127.0.0.1:$port: bind: address already in use" "$tmp/port.err" ||
  failed "taken port: $(head -c 200 "$tmp/port.err")"

# SIGINT ends a run as cleanly as SIGTERM.
exec {other}< <(exec "$bin" -mock -nobrowser -data "$tmp/other" 2>/dev/null)
otherpid=$!
read -r -t 60 line <&"$other" || true
[[ "$line" == "Brinmar 1.6.3 listening on"* ]] || failed "second folder did not start: '$line'"
kill -INT "$otherpid"
set +e
wait "$otherpid"
status=$?
set -e
[[ $status == 0 && ! -e "$tmp/other/instance.json" ]] || failed "SIGINT: status $status"

# Command-line exits.
set +e
"$bin" -h >"$tmp/h.out" 2>&1; [[ $? == 0 ]] && grep -q "^Usage of brinmar:" "$tmp/h.out" || failed "-h"
"$bin" -nosuch >/dev/null 2>"$tmp/u.err"; [[ $? == 2 ]] && grep -q "not defined: -nosuch" "$tmp/u.err" ||
  failed "unknown option"
mkdir -p "$tmp/now"
"$bin" -now=garbage -mock -nobrowser -data "$tmp/now" >/dev/null 2>&1; s=$?
[[ $s == 1 ]] && grep -q -- '-now: bad time "garbage"' "$tmp/now/log.txt" || failed "-now=garbage: status $s"
set -e

# Clean stop.
kill -TERM "$pid"
set +e
wait "$pid"
status=$?
set -e
pid=""
[[ $status == 0 ]] || { failed "SIGTERM: status $status"; tail -30 "$tmp/stderr"; }
[[ ! -e "$data/instance.json" ]] || failed "instance.json left behind"
for f in "$data"/*.json; do
  python3 -m json.tool "$f" >/dev/null || failed "$f is not whole"
done
grep -q "exit: SIGTERM" "$data/log.txt" || failed "no exit line in the log"

if ((fails)); then
  echo "server_probe: $fails rows failed"
  exit 1
fi
echo "server_probe: every attack row refused, clean stop"
