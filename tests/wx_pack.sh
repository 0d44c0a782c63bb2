#!/bin/bash
# The forecast pack on the real program's demo ship against a loopback weather service of our
# own (tests/wx_fake.py, taken through BRINMAR_WX_URL): one run query, two field queries per
# step, the grids in the weather folder; a field reply with a bad header or one byte short
# fails the download and leaves every file as it was. $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
bin="$build/brinmar"
here="$(dirname "${BASH_SOURCE[0]}")"
source "$here/probe.bash"
needProgram wx_pack "$bin"

scratch
fake=""
scratchEnd() { [[ -n "$fake" ]] && kill "$fake" 2>/dev/null || true; }

/usr/bin/python3 -u "$here/wx_fake.py" "$tmp/queries" >"$tmp/fake.port" &
fake=$!
fport=""
for _ in $(seq 100); do
  read -r fport <"$tmp/fake.port" 2>/dev/null || true
  [[ -n "$fport" ]] && break
  sleep 0.1
done
[[ -n "$fport" ]] || { echo "wx_pack: the weather service did not start"; exit 1; }
ctl() { curl -s -o /dev/null "http://127.0.0.1:$fport/ctl?$1"; }

BRINMAR_WX_URL="http://127.0.0.1:$fport" startProgram wx_pack "$bin" -demo -now=2026-03-10T12:00Z
tk=(-H "X-BQX: $token")
probe "pack download" 200 - "${tk[@]}" -X POST -d '{}' "$base/api/wx/pack"
check "the status shows the pack" \
  'j["packRun"] == "fake-run" and j["packAt"] == "2026-03-10T12:00:00Z" and len(j["steps"]) == 15 and j["box"] == [10, -32, 29, 107]'
steps=15
/usr/bin/python3 - "$tmp/queries" "$steps" <<'PY' && echo "ok   one run query, two field queries per step" || failed "queries: $(head -c 400 "$tmp/queries")"
import sys, urllib.parse
lines = [l.split(" ", 1) for l in open(sys.argv[1]).read().splitlines()]
runs = [q for p, q in lines if p == "/api/wx/run"]
fields = [q for p, q in lines if p == "/api/wx/field"]
steps = int(sys.argv[2])
keys = [[kv.split("=")[0] for kv in q.split("&")] for q in fields]
sets = sorted(urllib.parse.parse_qs(q)["n"][0] for q in fields)
assert len(runs) == 1 and len(fields) == 2 * steps, (len(runs), len(fields))
assert all(k == ["e0", "k", "n", "n0", "s", "s0", "w0"] for k in keys), keys[0]
assert all("n=u%2Cv%2Cgust%2Chs" in q or "n=cu%2Ccv%2Cswh%2Cswd" in q for q in fields)
assert sets.count("u,v,gust,hs") == steps and sets.count("cu,cv,swh,swd") == steps
PY
bins=$(ls "$tmp/data/wx" | grep -c '^pack-.*\.bin$' || true)
[[ "$bins" == 30 && -f "$tmp/data/wx/pack.json" && $(ls "$tmp/data/wx" | wc -l) == 31 ]] &&
  echo "ok   pack.json and 2 × 15 grid files" || failed "weather folder: $(ls "$tmp/data/wx" | head -5)"

sums=$(cd "$tmp/data/wx" && sha256sum *)
for mode in "nj=0:bad field header" "short=1:bad field size"; do
  ctl "${mode%%:*}"
  probe "a failing download (${mode%%:*})" 400 - "${tk[@]}" -X POST -d '{}' "$base/api/wx/pack"
  check "wx_net ${mode#*:}" "j['error']['code'] == 'wx_net' and j['error']['detail'] == '${mode#*:}'"
  [[ "$(cd "$tmp/data/wx" && sha256sum *)" == "$sums" ]] && echo "ok   every file as it was" ||
    failed "the weather folder changed after ${mode%%:*}"
  probe "the old pack answers" 200 - "${tk[@]}" "$base/api/wx/at?lat=-10&lon=60"
  check "from the pack" 'j["ok"] and j["wx"]["src"] == "pack" and j["wx"]["windFrom"] == 270'
done
ctl ""
probe "weather off" 200 - "${tk[@]}" -X POST -d '{"off":true}' "$base/api/wx/config"
probe "no download when off" 400 - "${tk[@]}" -X POST -d '{}' "$base/api/wx/pack"
check "wx_off" 'j["error"]["code"] == "wx_off"'
stopProgram "$pid"
pid=""
[[ $stopped == 0 ]] || failed "exit status $stopped"
exit $((fails > 0))
