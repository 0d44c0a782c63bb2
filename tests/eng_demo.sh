#!/bin/bash
# The engine routes on the real program (`brinmar -demo -nobrowser`): the demo's engine files,
# the calibration template downloaded in both languages (read by Python's csv), imported as it
# is and as a workbook that LibreOffice made of it, a tank saved with the imported table, and a
# round worked out on a tank of 0 cm → 0 m³ and 100 cm → 50 m³. $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
bin="$build/brinmar"
source "$(dirname "${BASH_SOURCE[0]}")/probe.bash"
needProgram eng_demo "$bin"

scratch
startDemo eng_demo "$bin"
tk=(-H "X-BQX: $token")
json=(-H "Content-Type: application/json")

# The demo's engine files as the seeding wrote them.
/usr/bin/python3 - "$tmp/data" <<'PY' || failed "the demo's engine files"
import json, os, sys
d = sys.argv[1]
load = lambda n: json.load(open(os.path.join(d, n), encoding="utf-8"))
tanks = load("tanks.json")
assert [t["id"] for t in tanks][:1] == ["tk-fo2p"] and tanks[-1]["id"] == "tk-losys", tanks
assert [len(t["cal"]["rows"]) for t in tanks] == [73, 73, 61, 61, 61, 46, 41, 36]
assert [r["id"] for r in load("soundings.json")] == ["snd-today", "snd-rb-after", "snd-rb-before"]
assert [c["id"] for c in load("bunkercheck.json")] == ["bc-rb"]
orb = load("orb.json")
assert len(orb["tanks"]) == 4 and [e["id"] for e in orb["entries"]] == ["orb-%02d" % i for i in range(1, 13)]
m = load("machinery.json")
assert len(m["machines"]) == 10 and [j["id"] for j in m["jobs"]] == ["j-%02d" % i for i in range(1, 18)]
bunker = [r for r in load("reports.json") if r["type"] == "bunker"]
assert len(bunker) == 1 and bunker[0]["fields"]["qty"] == "630" and bunker[0]["fields"]["port"] == "Richards Bay"
days = load("fuellog.json")["days"]
# One entry for each noon report: 13 days since the departure, 14 while the ship's date is a
# day ahead of the port's (18:00 to 22:00 UTC).
noons = [r for r in load("reports.json") if r["type"] == "noon"]
assert len(noons) in (13, 14) and [x["id"] for x in days] == ["fd-%02d" % i for i in range(len(noons), 0, -1)], [x["id"] for x in days]
print("ok   the demo's tanks, rounds, check, book, machinery and fuel log")
PY

for lang in en ru; do
  probe "template $lang" 200 - "${tk[@]}" -D "$tmp/head" "$base/api/eng/tanks/template.csv?lang=$lang"
  cp "$tmp/body" "$tmp/template_$lang.csv"
  grep -qi "^content-type: text/csv; charset=utf-8" "$tmp/head" || failed "template $lang: $(grep -i content-type "$tmp/head")"
  grep -qi "filename\*=UTF-8''Tank_calibration_template.csv" "$tmp/head" || failed "template $lang: no download name"
  sep=","
  [[ $lang == ru ]] && sep=";"
  /usr/bin/python3 - "$tmp/template_$lang.csv" "$sep" <<'PY' || failed "template $lang: Python's csv"
import csv, sys
raw = open(sys.argv[1], "rb").read()
assert raw.startswith(b"\xef\xbb\xbf") and raw.count(b"\r\n") == 17, raw[:40]
rows = list(csv.reader(open(sys.argv[1], encoding="utf-8-sig", newline=""), delimiter=sys.argv[2]))
assert len(rows) == 17 and all(len(r) == 5 for r in rows), rows
print("ok   Python's csv reads 17 rows of 5 cells")
PY
  probe "import $lang" 200 - "${tk[@]}" -F "file=@$tmp/template_$lang.csv;filename=Tank_calibration_template.csv" \
    "$base/api/eng/tanks/cal"
  check "import $lang: info" 'j["info"] == {"rows":16,"kind":"sounding","unit":"cm","trims":[-1,0,1,2],"skipped":0}'
done
cp "$tmp/body" "$tmp/cal.json"

if command -v soffice >/dev/null; then
  HOME="$tmp" soffice --headless --infilter="Text - txt - csv (StarCalc)":44,34,76 \
    --convert-to xlsx --outdir "$tmp/xlsx" "$tmp/template_en.csv" >/dev/null 2>&1 || true
  if [[ -s "$tmp/xlsx/template_en.xlsx" ]]; then
    probe "import the workbook" 200 - "${tk[@]}" -F "file=@$tmp/xlsx/template_en.xlsx" "$base/api/eng/tanks/cal"
    check "workbook: info as the CSV's" 'j["info"] == {"rows":16,"kind":"sounding","unit":"cm","trims":[-1,0,1,2],"skipped":0}'
    check "workbook: the table as the CSV's" "j['cal'] == json.load(open('$tmp/cal.json'))['cal']"
  else
    failed "LibreOffice made no workbook of the template"
  fi
else
  echo "eng_demo: soffice not found, the workbook import is not checked"
fi

tank=$(/usr/bin/python3 -c 'import json,sys; print(json.dumps({"tank": {"name": "HFO 1P", "grade": "hfo", "capacity": 60, "cal": json.load(open(sys.argv[1]))["cal"]}}))' "$tmp/cal.json")
probe "a tank with the imported table" 200 - "${tk[@]}" "${json[@]}" -X POST --data "$tank" "$base/api/eng/tanks"
check "the tank is stored" 'j["tanks"][-1]["name"] == "HFO 1P" and len(j["tanks"][-1]["cal"]["rows"]) == 16'

probe "a second tank" 200 - "${tk[@]}" "${json[@]}" -X POST \
  --data '{"tank":{"name":"HFO 2S","grade":"hfo","capacity":60,"cal":{"rows":[{"h":0,"v":[0]},{"h":100,"v":[50]}]}}}' \
  "$base/api/eng/tanks"
id=$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["tanks"][-1]["id"])' "$tmp/body")
probe "a round worked out" 200 - "${tk[@]}" "${json[@]}" -X POST \
  --data "{\"date\":\"2026-03-10\",\"time\":\"08:00\",\"lines\":[{\"tank\":\"$id\",\"reading\":50,\"temp\":40,\"dens\":0.9910}]}" \
  "$base/api/eng/round/calc"
check "the round's figures" 'all(j["lines"][0][k] == v for k, v in {"level": 50, "vObs": 25, "pct": 41.7, "band": "fuel", "vcf": 0.9829, "v15": 24.573, "mass": 24.325, "massVac": 24.352, "ok": True}.items())'
probe "the token is needed" 403 - -X POST --data '{}' "$base/api/eng/round/calc"

stopProgram "$pid"
pid=""
[[ $stopped == 0 ]] || failed "SIGTERM: status $stopped"
if ((fails)); then
  echo "eng_demo: $fails rows failed"
  exit 1
fi
echo "eng_demo: the engine routes import, store and work out tanks and rounds"
