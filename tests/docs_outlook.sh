#!/bin/bash
# The documents module on classic Outlook in the real program (`brinmar -nobrowser`, no demo),
# with the registry and Outlook stand-ins of BRINMAR_STANDIN: a mailbox whose Inbox is also
# reached through a second store, a mail with a form and a picture, and one past the three
# weeks. The state reports Outlook connected, the list shows the one mail once, taking it
# gives a docx, and the draft of the filled form is a reply-all in Outlook. $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
bin="$build/brinmar"
source "$(dirname "${BASH_SOURCE[0]}")/probe.bash"
needProgram docs_outlook "$bin"

scratch
data="$tmp/data"
standin="$tmp/standin"
forms="$(cd "$(dirname "$0")/.." && pwd)/brinmar-docs/forms/testdata"
mkdir -p "$standin/outlook"
cp "$forms/arrival_form.docx" "$standin/outlook/arrival.docx"

cat >"$standin/registry.json" <<'JSON'
{"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\OUTLOOK.EXE": {"": "\"C:\\Office\\OUTLOOK.EXE\""},
 "HKEY_CLASSES_ROOT\\Outlook.Application\\CLSID": {"": "{0006F03A-0000-0000-C000-000000000046}"},
 "HKEY_CLASSES_ROOT\\Outlook.Application\\CurVer": {"": "Outlook.Application.16"}}
JSON
# Outlook's times are the PC's local wall clock.
/usr/bin/python3 - "$standin/outlook/mailbox.json" <<'PY'
import datetime, json, sys
def ago(**kw):
    return (datetime.datetime.now() - datetime.timedelta(**kw)).strftime("%Y-%m-%d %H:%M:%S")
mail = {"entryId": "m-arrival", "subject": "Arrival documents", "senderName": "Port Agent",
        "senderAddr": "agent@port.example", "received": ago(hours=2), "unread": True,
        "body": "Please fill in.",
        "attachments": [{"fileName": "Arrival form.docx", "file": "arrival.docx"},
                        {"fileName": "logo.png", "text": "PNG"}]}
old = dict(mail, entryId="m-old", received=ago(days=30))
box = {"stores": [
    {"storeId": "S1", "displayName": "Ship", "folders": {"inbox": {"items": [old, mail]}}},
    {"storeId": "S2", "displayName": "Ship (shared)", "sharedFrom": "S1"}]}
json.dump(box, open(sys.argv[1], "w"))
PY

BRINMAR_STANDIN="$standin" startProgram docs_outlook "$bin"
api="$base/docs/api"
tk=(-H "X-BKX: $token")
json=(-H "Content-Type: application/json")

probe "state" 200 - "${tk[@]}" "$api/state"
check "the state shows classic Outlook connected" \
  'j["status"]["mode"] == "outlook" and j["status"]["connected"] and j["status"]["version"] != ""'

probe "list" 200 - "${tk[@]}" "$api/outlook/list"
check "the mail is listed once, with its form, the old one not at all" \
  '([m["id"] for m in j["items"]] == ["m-arrival"] and j["items"][0]["store"] == "S1" and
    j["items"][0]["forms"] == ["Arrival form.docx"] and
    j["items"][0]["attach"] == ["Arrival form.docx", "logo.png"] and j["items"][0]["unread"])'

probe "take" 200 - "${tk[@]}" "${json[@]}" --data \
  '{"id":"m-arrival","store":"S1","names":["Arrival form.docx"],"subject":"Arrival documents","from":"agent@port.example","fromName":"Port Agent"}' \
  "$api/outlook/take"
check "taking the mail gives the docx" 'len(j["docs"]) == 1 and j["docs"][0]["format"] == "docx"'
id=$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["docs"][0]["id"])' "$tmp/body")

probe "draft" 200 - "${tk[@]}" "${json[@]}" --data "{\"ids\":[\"$id\"]}" "$api/draft"
check "the filled form goes out as a reply-all in Outlook" \
  'j["reply"] and j["result"]["mode"] == "outlook" and j["result"]["reply"] and j["result"]["inserted"]'

stopProgram "$pid"
pid=""
((fails == 0)) || { echo "docs_outlook: $fails failed"; exit 1; }
