#!/bin/bash
# The real program against tests/ai_stub.py as the maker's relay and the providers: a first run
# registers once and sends the five relay headers; a 401 "BRINMAR_REGISTER" registers again; the
# relay's daily limit is "ai_daily" and not resent; passport data never reaches the free relay;
# the settings view and its changes; an insecure relay address connects nothing; in demo mode an
# own key reaches the provider's stand-in. $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
bin="$build/brinmar"
here="$(dirname "${BASH_SOURCE[0]}")"
source "$here/probe.bash"
needProgram ai_relay "$bin"
scratch
stubpid=""
cleanup() {
  [[ -n "$stubpid" ]] && kill "$stubpid" 2>/dev/null || true
  scratchCleanup
}
trap cleanup EXIT

mkfifo "$tmp/stubport"
python3 "$here/ai_stub.py" "$tmp/stubport" &
stubpid=$!
read -r -t 20 sport <"$tmp/stubport" || { echo "ai_relay: the stand-in did not start"; exit 1; }
stub="http://127.0.0.1:$sport"

# start <args…>: the program on a fresh data folder.
start() {
  rm -rf "$tmp/data"
  coproc APP { exec "$bin" -nobrowser -fresh -data "$tmp/data" "$@" 2>"$tmp/stderr"; }
  pid=$APP_PID
  awaitListening ai_relay
  tk=(-H "X-BQX: $token" -H "Content-Type: application/json")
}
stop() {
  stopProgram "$pid"
  pid=""
}
run() { probe "$1" "$2" - "${tk[@]}" -X POST --data "$3" "$base/api/ai/run"; }
stubLog() { curl -s "$stub/log" >"$tmp/body"; }
queue() { curl -s -X POST --data "$1" "$stub/ctl" >/dev/null; }

start -aiserver "$stub/brinmar-ai.php"
probe "the settings view" 200 - "${tk[@]}" "$base/api/ai"
check "17 members, the relay chosen, no status fetched yet" \
  'len(j) == 17 and j["provider"] == "brinmar" and j["enabled"] and j["server"] is None and j["builtin"]'
run "a first task through the relay" 200 '{"task":"en_text","text":"wind SW 6"}'
check "the relay's model answered, one call counted" \
  'j["res"]["model"] == "gemini-3.8-flash" and j["res"]["text"] == "Wind SW force 6." and j["usage"]["calls"] == 1'
id=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["installId"])' "$tmp/data/ai.json")
stubLog
check "registered once, then one model call" \
  '[(r["method"], r["query"]) for r in j] == [("POST", "register=1"), ("POST", "model=gemini-3.8-flash")]'
check "the five relay headers, the install id of ai.json" \
  "all(h in j[1]['headers'] for h in ['X-Brinmar-Token','X-Brinmar-Install','X-Brinmar-Sig','X-Brinmar-Version','User-Agent']) and j[1]['headers']['X-Brinmar-Install'] == '$id' and len('$id') == 32 and j[1]['headers']['X-Brinmar-Sig'] == '5'*40"
python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); sys.exit(0 if d["installSig"].startswith("dpapi:") else 1)' \
  "$tmp/data/ai.json" || failed "the signature is not stored protected"

queue '{"clear":true,"queue":[{"status":401,"body":"{\"error\":{\"code\":401,\"status\":\"BRINMAR_REGISTER\"}}"}]}'
run "a 401 asking to register again" 200 '{"task":"en_text","text":"wind SW 6"}'
stubLog
check "registered once more and sent again" \
  '[r["query"] for r in j] == ["model=gemini-3.8-flash", "register=1", "model=gemini-3.8-flash"]'

queue '{"clear":true,"queue":[{"status":429,"body":"{\"error\":{\"code\":429,\"message\":\"limit\",\"status\":\"BRINMAR_DAILY\"}}"}]}'
run "the ship's daily limit" 400 '{"task":"en_text","text":"wind SW 6"}'
check "ai_daily" 'j["error"]["code"] == "ai_daily"'
stubLog
check "not resent" 'len(j) == 1'

queue '{"clear":true}'
run "passport data on the free relay" 400 '{"task":"crew_parse","text":"IVANOV Ivan, Master, passport 1234"}'
check "ai_private" 'j["error"]["code"] == "ai_private"'
stubLog
check "only the status was asked, no model= sent" '[r["query"] for r in j] == ["status=1"]'
probe "the view after the status fetch" 200 - "${tk[@]}" "$base/api/ai"
check "the cached status is shown" 'j["server"]["ok"] and j["server"]["left"] == 42 and j["server"]["perShip"] == 50'
grep -q "ai crew_parse: ai_private" "$tmp/data/log.txt" || failed "the failed run is not logged"
stop

queue '{"clear":true}'
start -aiserver "http://LOCALHOST:1/brinmar-ai.php"
run "an insecure relay address" 400 '{"task":"en_text","text":"wind SW 6"}'
check "ai_net with the refusal" \
  'j["error"]["code"] == "ai_net" and "refusing insecure url http://LOCALHOST:1 (HTTPS only)" in j["error"]["detail"]'
stop

rm -rf "$tmp/data"
coproc APP { BRINMAR_ANTHROPIC_URL="$stub/v1/messages" exec "$bin" -demo -nobrowser -data "$tmp/data" 2>"$tmp/stderr"; }
pid=$APP_PID
awaitListening ai_relay
tk=(-H "X-BQX: $token" -H "Content-Type: application/json")
probe "an own key on the demo ship" 200 - "${tk[@]}" -X POST \
  --data '{"provider":"anthropic","key":"sk-ant-demo-0000-1111","enabled":true}' "$base/api/ai/config"
check "no longer demo, the key's tail shown" 'j["demo"] is False and j["keys"]["anthropic"] == "…1111"'
run "the call reaches the provider's stand-in" 200 '{"task":"en_text","text":"wind SW 6"}'
check "the provider answered" 'j["res"]["model"] == "claude-sonnet-5-5" and "demo" not in j["res"]'
stubLog
check "one Messages request with the key" \
  '[r["path"] for r in j] == ["/v1/messages"] and j[0]["headers"]["x-api-key"] == "sk-ant-demo-0000-1111"'
grep -q "sk-ant-demo" "$tmp/data/ai.json" && failed "ai.json holds the key in the clear"
stop

[[ $fails == 0 ]] || { echo "ai_relay: $fails failed"; exit 1; }
echo "ai_relay: all passed"
