#!/bin/bash
# formdump's dictionary keys: the best key and score of every place's label, and the column
# keys of every list table. The small form is made here. $1: the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bin="$1/formdump"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A Word package of one paragraph per argument, nothing else.
python3 - "$tmp/ship.docx" "Name of ship: ____" "IMO No.: ____" "Call sign: ____" \
  "Gross Tonnage: ____" "Master's name: ____" "ETA (LT): ____" "Zqxv wpt: ____" <<'PY'
import sys, zipfile
from xml.sax.saxutils import escape
W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
paras = "".join('<w:p><w:r><w:t xml:space="preserve">%s</w:t></w:r></w:p>' % escape(t)
                for t in sys.argv[2:])
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("[Content_Types].xml",
               '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats'
               '.org/package/2006/content-types"><Default Extension="rels" ContentType="applicati'
               'on/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" Conten'
               'tType="application/xml"/><Override PartName="/word/document.xml" ContentType="ap'
               'plication/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
               '</Types>')
    z.writestr("_rels/.rels",
               '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openx'
               'mlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://s'
               'chemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Targ'
               'et="word/document.xml"/></Relationships>')
    z.writestr("word/document.xml",
               '<?xml version="1.0" encoding="UTF-8"?><w:document %s><w:body>%s</w:body>'
               '</w:document>' % (W, paras))
PY
"$bin" "$tmp/ship.docx" >"$tmp/ship.json"
"$bin" brinmar-docs/forms/testdata/crew_declaration.docx >"$tmp/crew.json"

python3 - "$tmp" <<'PY'
import json, sys
d = sys.argv[1]
got = [(p["label"], p["key"], p["score"]) for p in json.load(open(d + "/ship.json"))["places"]]
want = [("Name of ship", "vessel.name", 1), ("IMO No.", "vessel.imo", 1),
        ("Call sign", "vessel.callsign", 1), ("Gross Tonnage", "vessel.gt", 1),
        ("Master's name", "master.name", 1), ("ETA (LT)", "voyage.eta", 1),
        ("Zqxv wpt", "", 0)]
assert got == want, got
t = json.load(open(d + "/crew.json"))["tables"]
assert [x["keys"] for x in t] == [["crew.no", "crew.family", "crew.given", "crew.rank"]], t
print("formdump keys: ok")
PY
