#!/bin/bash
# formdump --ship --out on the committed crew declaration with a ship file of three crew:
# the crew table is filled from the ship file's rows and python-docx reads the three family
# names in the written table. $1: the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bin="$1/formdump"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cat >"$tmp/ship.json" <<'JSON'
{"vals": {"vessel.name": {"v": "NORDIC STAR", "src": "manual", "at": "2025-03-14T09:30:00Z"}},
 "crew": [
  {"id": "1", "family": "Petrov", "given": "Ivan", "rank": "Master", "nationality": "Russian"},
  {"id": "2", "family": "van Berg", "given": "Anna Maria", "rank": "Chief Officer"},
  {"id": "3", "family": "Kowalski", "given": "Jan", "rank": "AB", "nationality": "Polish"}],
 "crewSrc": "manual", "crewAt": "2025-03-14T09:30:00Z", "updated": "2025-03-14T09:30:00Z"}
JSON
"$bin" --ship "$tmp/ship.json" --out "$tmp/crew.docx" \
  brinmar-docs/forms/testdata/crew_declaration.docx >"$tmp/crew.json"

/usr/bin/python3 - "$tmp" <<'PY'
import json, sys
import docx
tmp = sys.argv[1]
tables = json.load(open(f"{tmp}/crew.json"))["tables"]
crew = [t for t in tables if t["kind"] == "crew"]
assert len(crew) == 1, tables
assert [r[1] for r in crew[0]["data"]] == ["Petrov", "van Berg", "Kowalski"], crew[0]
assert crew[0]["data"][1][0] == "2", crew[0]
rows = [[c.text for c in r.cells] for t in docx.Document(f"{tmp}/crew.docx").tables for r in t.rows]
for family in ("Petrov", "van Berg", "Kowalski"):
    assert any(family in row for row in rows), (family, rows)
PY
echo "formdump_ship: ok"
