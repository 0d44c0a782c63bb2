#!/bin/bash
# Nothing private in the technical details of a support request after a demo session
# (`brinmar -demo`): mail read, settings changed (the ship-LAN key shown, an AI proxy with a
# password), then the details fetched with a screen text that holds those values. Neither the
# instance token, nor the ship-LAN key, nor the proxy's password, nor any address of the demo's
# mail is in them, nor in the log lines they carry. $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
bin="$build/brinmar"
source "$(dirname "${BASH_SOURCE[0]}")/probe.bash"
needProgram support_leak "$bin"

scratch
startDemo support_leak "$bin"
tk=(-H "X-BQX: $token")
: >"$tmp/seen"
get() {
  probe "GET $1" 200 - "${tk[@]}" "$base$1"
  cat "$tmp/body" >>"$tmp/seen"
}
post() {
  probe "POST $1" 200 - "${tk[@]}" -H "Content-Type: application/json" --data "$2" "$base$1"
  cat "$tmp/body" >>"$tmp/seen"
}

get /api/state
post /api/scan '{}'
get /api/today
get /api/tasks
get "/api/search?q=crew"
get /api/reminders
get /api/nav/peer
get /api/ai
post /api/ai/config '{"proxy":"http://bob:s3cr3tpw@10.0.0.5:3128"}'
get /api/health
get /api/support/list

lanKey=$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["config"]["key"])' \
  <(curl -s "${tk[@]}" "$base/api/nav/peer"))
[[ "$lanKey" =~ ^[2-9A-Z]{4}-[2-9A-Z]{4}-[2-9A-Z]{4}$ ]] || failed "no ship-LAN key: '$lanKey'"
mapfile -t addrs < <(grep -oE '[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}' "$tmp/seen" | sort -u)
((${#addrs[@]} >= 5)) || failed "only ${#addrs[@]} addresses in the demo's mail"

# The screen text is redacted like every other text: put the private values in it.
screen="/mail — ${addrs[0]} ${addrs[-1]} key $lanKey via http://bob:s3cr3tpw@10.0.0.5:3128 t $token"
probe "the details" 200 - "${tk[@]}" --get --data-urlencode "page=$screen" "$base/api/support/diag"
cp "$tmp/body" "$tmp/diag.json"
check "the details carry the log" 'len(j["log"]) > 0 and j["ai"]["proxyOn"] is True'
check "the screen text is there, redacted" '"/mail — ***@***" in j["screen"]'

leaks() {
  local what="$1" value="$2"
  if grep -qiF -- "$value" "$tmp/diag.json"; then failed "the details hold $what"; else echo "ok   no $what"; fi
}
leaks "instance token" "$token"
leaks "ship-LAN key" "$lanKey"
leaks "ship-LAN key without dashes" "${lanKey//-/}"
leaks "proxy password" "s3cr3tpw"
for a in "${addrs[@]}"; do leaks "address $a" "$a"; done

stopProgram "$pid"
pid=""
((fails == 0)) || exit 1
echo "support_leak: ok"
