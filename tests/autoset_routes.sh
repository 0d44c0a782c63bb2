#!/bin/bash
# Starts the real program on sample mail (`brinmar -mock -nobrowser -fresh -data <tmp>`) and asks
# the set-up routes with curl: the checklist after the scan the request waits for, a reset of a
# typed company, a reset without a record, the confirmation's refusals and its success, and the
# engine suggestions. $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
bin="$build/brinmar"
source "$(dirname "${BASH_SOURCE[0]}")/probe.bash"
needProgram autoset_routes "$bin"
scratch
data="$tmp/data"

coproc APP { exec "$bin" -mock -nobrowser -fresh -data "$data" 2>"$tmp/stderr"; }
pid=$APP_PID
line=""
read -r -t 60 line <&"${APP[0]}" || true
[[ "$line" == "Brinmar "*" listening on 127.0.0.1:"* ]] ||
  { echo "autoset_routes: no listening line: '$line'"; cat "$tmp/stderr"; exit 1; }
read -r port token < <(/usr/bin/python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(d["port"], d["token"])' "$data/instance.json")
api="http://127.0.0.1:$port/api"
tk=(-H "X-BQX: $token")
post=(-H "X-BQX: $token" -H "Content-Type: application/json")

probe "the checklist after a scan" 200 - "${tk[@]}" "$api/autoset?scan=1"
check "32 lines, the mail read" \
  'j["health"]["total"] == 32 and len(j["health"]["items"]) == 32 and j["health"]["scanned"]'
check "the counts add up" \
  'j["health"]["auto"] == j["health"]["found"] + sum(1 for i in j["health"]["items"] if i["state"] == "default")'
check "not set up yet" 'j["profile"]["setupDone"] is False'
found=$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["profile"]["company"])' "$tmp/body")
[[ -n "$found" ]] || failed "no company found in the sample mail"

/usr/bin/python3 - "$tmp/body" >"$tmp/typed.json" <<'PY'
import json, sys
p = json.load(open(sys.argv[1]))["profile"]
p["company"] = "Typed Shipping Co"
print(json.dumps(p))
PY
probe "the user types a company" 200 - "${post[@]}" --data-binary "@$tmp/typed.json" "$api/profile"
check "it is kept" 'j["company"] == "Typed Shipping Co"'
probe "the found company asked back" 200 - "${post[@]}" -d '{"reset":"company"}' "$api/autoset"
check "the found company, automatic again" \
  "j['profile']['company'] == '$found' and [i['state'] for i in j['health']['items'] if i['key'] == 'company'] == ['auto']"
probe "a reset of a key without a record" 200 - "${post[@]}" -d '{"reset":"shipSystem"}' "$api/autoset"
check "changes nothing" "j['profile']['company'] == '$found'"
grep -q '"company"' "$data/autoset.json" || failed "autoset.json holds no company record"

probe "confirm by GET" 400 - "${tk[@]}" "$api/autoset/confirm"
check "POST" 'j["error"]["code"] == "bad_request" and j["error"]["detail"] == "POST"'
probe "confirm" 200 - "${post[@]}" -d '{}' "$api/autoset/confirm"
check "set up, a role, no seen marks" \
  'j["profile"]["setupDone"] and j["ui"]["role"] in ("master","co","2o","3o","ce") and "seen" not in j["ui"]'

probe "engine suggestions" 200 - "${tk[@]}" "$api/eng/suggest"
check "tanks and ten machines" \
  'len(j["tanks"]) >= 7 and len(j["machines"]) == 10 and j["tanksFrom"] in ("reports","mail","default")'
probe "another what" 400 - "${post[@]}" -d '{"what":"pumps"}' "$api/eng/suggest"
check "what" 'j["error"]["detail"] == "what"'

stopProgram "$pid"
pid=""
((fails == 0)) || { echo "autoset_routes: $fails failed"; exit 1; }
echo "autoset_routes: all passed"
