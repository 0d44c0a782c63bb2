#!/bin/bash
# The real program in demo mode scans its sample mailbox at start: the cache holds the
# sample mails, and the health and check routes answer from the sample bridge. Then the
# same with a BRINMAR_MOCK_MAIL folder of mail files. $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
bin="$build/brinmar"
source "$(dirname "${BASH_SOURCE[0]}")/probe.bash"
needProgram demo_scan "$bin"

tmp=$(mktemp -d)
pid=""
cleanup() {
  [[ -n "$pid" ]] && kill -KILL "$pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# run <name>: starts the program on its own data folder and waits for the start-up scan;
# sets base, token and pid.
run() {
  local data="$tmp/$1"
  coproc APP { exec "$bin" -demo -nobrowser -now 2026-03-10T06:30:00Z -data "$data" 2>"$tmp/$1.err"; }
  pid=$APP_PID
  local line=""
  read -r -t 60 line <&"${APP[0]}" || true
  [[ "$line" == *"listening on 127.0.0.1:"* ]] ||
    { echo "demo_scan: no listening line: '$line'"; cat "$tmp/$1.err"; exit 1; }
  read -r port token < <(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(d["port"], d["token"])' "$data/instance.json")
  base="http://127.0.0.1:$port"
  for _ in $(seq 1 300); do
    if get /api/state | python3 -c 'import json,sys; sys.exit(0 if json.load(sys.stdin)["scan"]["scanned"] else 1)'; then
      return
    fi
    sleep 0.2
  done
  echo "demo_scan: the start-up scan did not end"
  exit 1
}
get() { curl -sf -H "X-BQX: $token" "$base$1"; }
post() { curl -sf -H "X-BQX: $token" -H "Content-Type: application/json" --data "$2" "$base$1"; }
stop() {
  kill -TERM "$pid"
  local status=0
  wait "$pid" || status=$?
  pid=""
  [[ $status == 0 ]] || { echo "demo_scan: exit status $status"; exit 1; }
}

# check <python expression over j> <json>
check() {
  python3 -c '
import json, sys
j = json.loads(sys.argv[2])
if not eval(sys.argv[1]):
    sys.exit("FAIL %s: %s" % (sys.argv[1], sys.argv[2][:400]))
print("ok  ", sys.argv[1])
' "$1" "$2"
}

# The built-in sample mailbox.
unset BRINMAR_MOCK_MAIL
run builtin
state=$(get /api/state)
check 'j["scan"]["err"] is None and j["scan"]["at"] == "2026-03-10T06:30:00Z"' "$state"
tasks=$(get /api/tasks)
check 'j["digest"]["scanned"] == 27 and j["at"] == "2026-03-10T06:30:00Z"' "$tasks"
# Tasks read by rules: no newsletter, the charterer's ASAP, the Russian agent's 12:00 at UTC+6.
check '"m:inbox:news" not in [t["itemId"] for t in j["tasks"]]' "$tasks"
check '[t["kind"] for t in j["tasks"] if t["itemId"] == "m:inbox:chr-eta"] == ["asap"]' "$tasks"
check '[(t["kind"], t["due"]) for t in j["tasks"] if t["itemId"] == "m:inbox:ru-agent"] == [("due", "2026-03-12T06:00:00Z")]' "$tasks"
check 'all(len(t["hl"]) == 2 for t in j["tasks"]) and j["digest"]["needAction"] == len(j["tasks"]) > 0' "$tasks"
check 'j["digest"]["needAction"] > 0' "$(get /api/today)"
# Greeting names and smart replies from the demo ship's reports and port call.
check '[t["greet"] for t in j["tasks"] if t["itemId"] == "m:inbox:ops-docs"] == ["Marta"]' "$tasks"
check '"fwd 12.45 m / aft 12.85 m" in j["text"] and j["text"].startswith("Dear Marta,")' "$(get '/api/reply/smart?id=m:inbox:ops-docs')"
check '[i["label"].startswith("ETA Singapore: ") and i["label"].endswith(" UTC), WP/AGW.") for i in j["items"]] == [True]' "$(get '/api/reply/smart?id=m:inbox:chr-eta')"
printf 'From: Agent <agent@port.example>\r\nSubject: Crew list\r\nDate: Mon, 09 Mar 2026 08:00:00 +0000\r\nMessage-ID: <imp1@port.example>\r\n\r\nDear Master,\r\nPlease send the crew list no later than 12 March 1400 LT.\r\n' >"$tmp/imp.eml"
check 'j["added"] == 1' "$(curl -sf -H "X-BQX: $token" -F "f=@$tmp/imp.eml;filename=imp.eml" "$base/api/inbox/import")"
check '[(t["kind"], t["phrase"], t["due"], t["snippet"][t["hl"][0]:t["hl"][1]]) for t in j["tasks"] if t["source"] == "file"] == [("due", "no later than 12 March 1400 LT", "2026-03-12T08:00:00Z", "no later than 12 March 1400 LT")]' "$(get /api/tasks)"
check '[b["id"] for b in j["largest"]][:2] == ["m:inbox:big1", "m:inbox:big2"]' "$(get /api/health)"
steps=$(get /api/diag/steps)
check 'j["bridge"] == "mock" and len(j["steps"]) == 13' "$steps"
check 'j["code"] == "d.inbox" and j["args"][0] == "27"' "$(post /api/diag/run '{"step":"inbox"}')"
check 'len(j["accounts"]) == 2 and j["mock"] and j["connected"]' "$(get /api/status)"
stop

# A folder of mail files.
box="$tmp/box"
mkdir -p "$box/sent"
printf 'From: Agent <agent@port.example>\r\nSubject: ETA please\r\nDate: Mon, 09 Mar 2026 08:00:00 +0000\r\n\r\nbody\r\n' >"$box/a.eml"
printf 'From: Ops <ops@line.example>\r\nSubject: Docs\r\nDate: Tue, 10 Mar 2026 01:00:00 +0000\r\n\r\nbody\r\n' >"$box/B.EML"
printf 'Subject: not a mail file\r\n\r\n' >"$box/notes.txt"
printf 'From: Master <me@ship.example>\r\nSubject: ETA\r\nDate: Mon, 09 Mar 2026 09:00:00 +0000\r\n\r\nbody\r\n' >"$box/sent/1.eml"
export BRINMAR_MOCK_MAIL="$box"
run folder
check 'j["digest"]["scanned"] == 2' "$(get /api/tasks)"
check '[a["smtp"] for a in j["accounts"]] == ["me@ship.example"]' "$(get /api/status)"
check '[s["kind"] for s in j["stores"]] == ["ost"]' "$(get /api/health)"
stop
echo "demo_scan: ok"
