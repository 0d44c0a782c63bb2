#!/bin/bash
# The forms cards and the pre-arrival pack on the real program's demo ship in file mode: the
# automatic pass that the first mail scan runs, the state route with the module, the pack's
# preview and draft (an .eml that Python's email reads with the pack attached in order), the
# closing of only the offered tasks, the duplicate warning, the card routes' errors, and a reply
# to the demo agent's card with the pack and its time-saved events. $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
bin="$build/brinmar"
source "$(dirname "${BASH_SOURCE[0]}")/probe.bash"
needProgram autodocs_demo "$bin"

scratch
startProgram autodocs_demo "$bin" -demo -mock-mode file
tk=(-H "X-BQX: $token" -H "Content-Type: application/json")

# The start's mail scan runs the automatic pass through the after-scan hook: its cards appear
# without any call that runs it.
for _ in $(seq 300); do
  curl -s "${tk[@]}" "$base/api/autodocs" >"$tmp/body"
  python3 -c 'import json,sys; sys.exit(0 if json.load(open(sys.argv[1]))["auto"]["cards"] else 1)' "$tmp/body" && break
  sleep 0.2
done
check "the pass after the first scan made cards" 'not j["auto"]["lastRun"].startswith("0001") and j["auto"]["cards"]'

probe "state with the module" 200 - "${tk[@]}" "$base/api/autodocs"
check "docs, auto, missing, ocr, pack with both crew files and the certificates, port, agent" \
  'j["docs"] is True and isinstance(j["auto"]["cards"], list) and "ask" in j["missing"] and isinstance(j["ocr"], int) and [f["kind"] for f in j["pack"]][:3] == ["crew", "crewx", "certs"] and j["pack"][0]["name"][:-4] == j["pack"][1]["name"][:-5] and isinstance(j["port"], str) and j["agent"] is True'

probe "pack preview" 200 - "${tk[@]}" -d '{"preview":true}' "$base/api/prearrival"
check "preview: pack, to, subject, body with the signature, tasks, port, no dupAt" \
  '[f["kind"] for f in j["pack"]][:3] == ["crew", "crewx", "certs"] and j["to"] and j["subject"].endswith(" — pre-arrival documents") and j["body"].startswith("Dear Sirs,") and "Best regards,\n" in j["body"] and isinstance(j["tasks"], list) and j["port"] and "dupAt" not in j'
cp "$tmp/body" "$tmp/preview.json"
tasks=$(python3 -c 'import json,sys; print(json.dumps([t["key"] for t in json.load(open(sys.argv[1]))["tasks"]] + ["t:not-offered"]))' "$tmp/preview.json")

probe "pack draft" 200 - "${tk[@]}" -d "{\"tasks\":$tasks}" "$base/api/prearrival"
cp "$tmp/body" "$tmp/made.json"
check "result, pack, to, folder, closed only from the offered tasks" \
  'j["result"]["mode"] == "file" and j["result"]["path"].endswith(".eml") and len(j["pack"]) == len(json.load(open(sys.argv[1].rsplit("/", 1)[0] + "/preview.json"))["pack"]) and j["to"] and j["folder"] and (j["closed"] or []) == [t["key"] for t in json.load(open(sys.argv[1].rsplit("/", 1)[0] + "/preview.json"))["tasks"]]'
python3 - "$tmp/made.json" <<'PY' && echo "ok   the draft reads with the pack files attached in order" || failed "the draft"
import email, json, os, sys
made = json.load(open(sys.argv[1]))
for f in made["pack"]:
    assert os.path.isfile(os.path.join(made["folder"], f["name"])), f["name"]
    assert not os.path.exists(os.path.join(made["folder"], f["name"] + ".tmp"))
msg = email.message_from_binary_file(open(made["result"]["path"], "rb"))
names = [p.get_filename() for p in msg.walk() if p.get_filename()]
assert names == [f["name"] for f in made["pack"]], names
assert msg["Subject"].endswith(" — pre-arrival documents") or "pre-arrival" in str(email.header.make_header(email.header.decode_header(msg["Subject"])))
PY
probe "second preview" 200 - "${tk[@]}" -d '{"preview":true}' "$base/api/prearrival"
check "dupAt once the call carries the pack notice" '"dupAt" in j'

probe "dismiss of no card" 400 - "${tk[@]}" -d '{"mail":"no-such-mail"}' "$base/api/autodocs/dismiss"
check "item_gone" 'j["error"]["code"] == "item_gone"'
probe "check of no card" 400 - "${tk[@]}" -d '{"mail":"no-such-mail"}' "$base/api/autodocs/check"
check "item_gone" 'j["error"]["code"] == "item_gone"'
probe "reply without a mail" 400 - "${tk[@]}" -d '{}' "$base/api/autodocs/reply"
check "bad_request" 'j["error"]["code"] == "bad_request"'

# The start's mail scan runs a pass of its own: the forced run answers "busy" until it ends.
for _ in $(seq 300); do
  curl -s "${tk[@]}" -d '{}' "$base/api/autodocs/run" >"$tmp/body"
  python3 -c 'import json,sys; sys.exit(1 if json.load(open(sys.argv[1]))["result"].get("busy") else 0)' "$tmp/body" && break
  sleep 0.2
done
check "a forced run with the demo agent's card" \
  '"checked" in j["result"] and any(c["mailId"] == "mock-sg-revised" and c["agent"] for c in j["auto"]["cards"])'
mail=mock-sg-revised
covers=$(python3 -c 'import json,sys; c=[c for c in json.load(open(sys.argv[1]))["auto"]["cards"] if c["mailId"] == "mock-sg-revised"][0]; print(",".join(sorted({k for d in c["docList"] for k in (d.get("kinds") or "").split(",") if k})))' "$tmp/body")

# A value typed by hand over a live figure (the ETA, a quantity on board): stale until the officer
# confirms.
python3 - "$tmp/body" "$base" "$token" <<'PY' && echo "ok   a hand edit on the card's form" || failed "the hand edit"
import json, sys, urllib.request
cards, base, token = json.load(open(sys.argv[1]))["auto"]["cards"], sys.argv[2], sys.argv[3]
card = next(c for c in cards if c["mailId"] == "mock-sg-revised")
def call(path, body=None):
    req = urllib.request.Request(base + path, data=None if body is None else json.dumps(body).encode(),
                                 headers={"X-BKX": token, "Content-Type": "application/json"})
    return json.load(urllib.request.urlopen(req))
for d in card["docList"]:
    doc = call("/docs/api/doc/" + d["id"])["doc"]
    f = next((f for f in doc["fields"] if (f.get("key") or "").startswith(("voyage.eta", "rob.")) and f.get("value")), None)
    if f:
        call("/docs/api/doc/%s/field" % d["id"], {"id": f["id"], "value": "TYPED BY HAND 2030", "ship": False})
        break
else:
    sys.exit(1)
PY
probe "reply over the stale value" 200 - "${tk[@]}" -d "{\"mail\":\"$mail\",\"pack\":true}" "$base/api/autodocs/reply"
check "blocked with the stale value, nothing drafted" \
  'j["blocked"] is True and any(c["old"] == "TYPED BY HAND 2030" for c in j["stale"]) and "reply" not in j'

# A pack that cannot be written is the reply's error, named by its step; nothing is drafted.
# (a folder in the place of each file's temporary name: the tests may run as root)
python3 -c 'import json,os,sys; m=json.load(open(sys.argv[1])); [os.makedirs(os.path.join(m["folder"], f["name"] + ".tmp", "x")) for f in m["pack"]]' "$tmp/made.json"
probe "reply with an unwritable pack" 400 - "${tk[@]}" -d "{\"mail\":\"$mail\",\"pack\":true,\"confirm\":true}" "$base/api/autodocs/reply"
python3 -c 'import json,os,shutil,sys; m=json.load(open(sys.argv[1])); [shutil.rmtree(os.path.join(m["folder"], f["name"] + ".tmp")) for f in m["pack"]]' "$tmp/made.json"
check "write_fail of the pack" 'j["error"]["code"] == "write_fail" and j["error"]["detail"].startswith("pre-arrival pack: ")'

probe "reply with the pack" 200 - "${tk[@]}" -d "{\"mail\":\"$mail\",\"pack\":true,\"confirm\":true}" "$base/api/autodocs/reply"
cp "$tmp/body" "$tmp/reply.json"
check "reply, pack without what the card covers ($covers), task" \
  '"reply" in j and len(j["pack"]) > 0 and "task" in j and ("crew" not in "'"$covers"'".split(",") or not {"crew", "crewx"} & {f["kind"] for f in j["pack"]})'
python3 - "$tmp/reply.json" "$tmp/data/stats.json" <<'PY' && echo "ok   one autoForm event per agent form, one prearrival per pack" || failed "time-saved events"
import json, sys
r = json.load(open(sys.argv[1]))
stats = json.load(open(sys.argv[2]))
kinds = [e["kind"] for e in stats]
forms = len(r["reply"]["files"]) - len(r["pack"])
assert kinds.count("autoForm") == forms, (kinds.count("autoForm"), forms)
assert kinds.count("prearrival") == 2, kinds.count("prearrival")  # the pack draft and this reply
PY

stopProgram "$pid"
pid=""
[[ $stopped == 0 ]] || failed "demo exit status $stopped"
exit $((fails > 0))
