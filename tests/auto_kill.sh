#!/bin/bash
# The automatic pass keeps its marks in memory and writes auto.json once, when the pass ends:
# the real program in demo mode over a BRINMAR_MOCK_MAIL folder takes two mails with forms in a
# first pass; three more arrive, and a second pass is stopped by SIGKILL while it saves the
# first one's attachments (the stand-in FIFO "auto-hold" holds it there). After the restart
# auto.json is byte for byte what the first pass wrote, and a third pass takes the three new
# mails, not the first two again. $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
bin="$build/brinmar"
source "$(dirname "${BASH_SOURCE[0]}")/probe.bash"
needProgram auto_kill "$bin"

scratch
data="$tmp/data"
standin="$tmp/standin"
mail="$tmp/mail"
mkdir -p "$standin" "$mail"
form="$(cd "$(dirname "$0")/.." && pwd)/brinmar-docs/forms/testdata/arrival_form.docx"

# mails <name>…: one mail file per name from the agent, with the arrival form attached.
mails() {
  /usr/bin/python3 - "$mail" "$form" "$@" <<'PY'
import sys
from email.message import EmailMessage
folder, form, names = sys.argv[1], sys.argv[2], sys.argv[3:]
data = open(form, "rb").read()
for i, name in enumerate(names):
    m = EmailMessage()
    m["From"] = "Port Agent <agent@port.example>"
    m["To"] = "master@ship.example"
    m["Subject"] = "Arrival documents " + name
    m["Date"] = "Tue, 10 Mar 2026 0%d:%02d:00 +0000" % (3 + i // 60, i % 60)
    m["Message-ID"] = "<%s@port.example>" % name
    m.set_content("Please fill in the attached form.")
    m.add_attachment(data, maintype="application",
                     subtype="vnd.openxmlformats-officedocument.wordprocessingml.document",
                     filename="Arrival form %s.docx" % name)
    open("%s/%s.eml" % (folder, name), "wb").write(bytes(m))
PY
}

# start: the program on $data with the mail folder; sets port, token, pid.
start() {
  coproc APP {
    BRINMAR_STANDIN="$standin" BRINMAR_MOCK_MAIL="$mail" exec "$bin" -demo -nobrowser \
      -now 2026-03-10T06:30:00Z -data "$data" 2>>"$tmp/stderr"
  }
  pid=$APP_PID
  local line=""
  read -r -t 60 line <&"${APP[0]}" || true
  [[ "$line" == *"listening on 127.0.0.1:"* ]] ||
    { echo "auto_kill: no listening line: '$line'"; cat "$tmp/stderr"; exit 1; }
  read -r port token < <(/usr/bin/python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(d["port"], d["token"])' "$data/instance.json")
}
pass() {
  curl -s -o "$tmp/body" -X POST -H "X-BKX: $token" -H "Content-Type: application/json" \
    -d '{"force":true}' "http://127.0.0.1:$port/docs/api/auto/run"
}
# The module's auto.json under the data folder.
autoFile() { find "$data" -name auto.json -not -path '*/backups/*' | head -n 1; }

mails a1 a2
start
pass
check "the first pass takes both mails" 'j["result"]["new"] == 2'
stored=$(autoFile)
[[ -n "$stored" ]] || { echo "auto_kill: no auto.json"; exit 1; }
cp "$stored" "$tmp/after-first"
/usr/bin/python3 -c 'import json,sys; s=json.load(open(sys.argv[1])); sys.exit(0 if len(s["cards"]) == 2 and len(s["seen"]) == 2 else 1)' \
  "$stored" && echo "ok   auto.json holds the first pass's cards and marks" ||
  failed "auto.json after the first pass: $(head -c 300 "$stored")"

mails b1 b2 b3
mkfifo "$standin/auto-hold"
pass >/dev/null 2>&1 &
passPid=$!
read -r held <"$standin/auto-hold"
[[ "$held" == save* ]] && echo "ok   the second pass reached a save" || failed "hold line: '$held'"
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
pid=""
wait "$passPid" 2>/dev/null || true
rm "$standin/auto-hold"
cmp -s "$tmp/after-first" "$stored" && echo "ok   the killed pass wrote nothing, the first pass's file stands" ||
  failed "auto.json changed during the killed pass"

start
pass
check "the pass after the restart takes the three new mails only" 'j["result"]["new"] == 3'
/usr/bin/python3 -c 'import json,sys; s=json.load(open(sys.argv[1])); sys.exit(0 if len(s["cards"]) == 5 and len(s["seen"]) == 5 else 1)' \
  "$(autoFile)" && echo "ok   auto.json holds five cards and marks" ||
  failed "auto.json after the restart: $(head -c 300 "$(autoFile)")"
stopProgram "$pid"
pid=""
[[ "$fails" == 0 ]] || exit 1
echo "auto_kill: all passed"
