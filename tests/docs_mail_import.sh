#!/bin/bash
# The documents module's import of the mail application's data on the real program
# (`brinmar -demo -nobrowser`): the state route shows the host's folder found, its 18 crew and
# 10 certificates, and as agent addresses those of the demo's Singapore agent group.
# $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
bin="$build/brinmar"
source "$(dirname "${BASH_SOURCE[0]}")/probe.bash"
needProgram docs_mail_import "$bin"

scratch
startDemo docs_mail_import "$bin"
curl -s -H "X-BKX: $token" "$base/docs/api/state" >"$tmp/state.json"
stopProgram "$pid"
pid=""

python3 - "$tmp/state.json" "$tmp/data/profile.json" <<'PY'
import json, sys

state = json.load(open(sys.argv[1]))
profile = json.load(open(sys.argv[2]))
mail = state.get("mail") or {}
agent = [g for g in profile["groups"] if g["id"] == "g-agt-sin"]
rows = [
    (mail.get("found") is True, "the host's data folder is found"),
    (mail.get("crew") == 18, "18 crew (%s)" % mail.get("crew")),
    (mail.get("certs") == 10, "10 certificates (%s)" % mail.get("certs")),
    (mail.get("vessel") == profile["vessel"].strip().upper(), "the vessel from the profile"),
    (bool(agent) and state.get("agentTo") == agent[0]["emails"],
     "agentTo is the Singapore agent group (%s)" % state.get("agentTo")),
]
fails = 0
for ok, why in rows:
    print(("ok   " if ok else "FAIL ") + why)
    fails += not ok
sys.exit(1 if fails else 0)
PY
