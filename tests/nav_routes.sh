#!/bin/bash
# The navigation and statement-of-facts routes on the real program (`brinmar -demo -mock
# -now=2026-03-10T12:00Z`): receiver settings, a manual position, the position log, an RTZ
# upload, the overview, and the demo statement "sof-rbay" exported and read by qpdf, pdftotext,
# unzip, LibreOffice and python3-docx. $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
bin="$build/brinmar"
source "$(dirname "${BASH_SOURCE[0]}")/probe.bash"
needProgram nav_routes "$bin"

scratch
startProgram nav_routes "$bin" -demo -mock -now=2026-03-10T12:00Z
tk=(-H "X-BQX: $token")
js=(-H "Content-Type: application/json")
post() { probe "$1" "$2" "$3" "${tk[@]}" "${js[@]}" -d "$4" "$base$5"; }

post "gps_tcp" 400 - '{"enabled":true,"mode":"tcp","tcpAddr":"10.0.0.5"}' /api/nav/gps/config
check "gps_tcp code" 'j["error"]["code"] == "gps_tcp"'
probe "manual 0,0 by GET" 400 - "${tk[@]}" "$base/api/nav/gps/manual"
check "manual by GET: pos" 'j["error"]["detail"] == "pos"'
post "manual 0,0 by POST" 200 - '{"lat":0,"lon":0,"when":"2026-02-20T00:00:00Z","force":true}' \
  /api/nav/gps/manual
check "manual 0,0 added" 'j["ok"] is True and j["res"]["rec"]["src"] == "manual"'
probe "poslog 1439 h" 200 - "${tk[@]}" "$base/api/nav/poslog?hours=1439"
check "poslog 1439 h holds the manual record" 'any(r.get("src") == "manual" for r in j["log"])'
probe "poslog 1440 h" 200 - "${tk[@]}" "$base/api/nav/poslog?hours=1440"
check "poslog 1440 h is 24 h" 'not any(r.get("src") == "manual" for r in j["log"])'
post "poslog neither member" 400 - '{}' /api/nav/poslog
check "poslog error" 'j["error"]["code"] == "bad_request" and j["error"]["detail"] == "poslog"'

cat >"$tmp/r.rtz" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<route version="1.1"><routeInfo routeName="Test"/><waypoints>
<waypoint id="1" name="Rondo"><position lat="6.1" lon="94.9"/></waypoint>
<waypoint id="2" name="Singapore"><position lat="1.25" lon="103.85"/></waypoint>
</waypoints></route>
EOF
probe "RTZ upload" 200 - "${tk[@]}" -F "file=@$tmp/r.rtz;filename=r.rtz" "$base/api/nav/route"
check "RTZ loaded" 'j["route"]["name"] == "Test" and len(j["route"]["wps"]) == 2'
post "speed 40" 200 - '{"speed":40}' /api/nav/route
check "speed 40 applied" 'j["route"]["speed"] == 40'
post "speed 41" 200 - '{"speed":41}' /api/nav/route
check "speed 41 ignored" 'j["route"]["speed"] == 40'

probe "overview" 200 - "${tk[@]}" "$base/api/nav/overview"
check "overview members" 'list(j) == ["gps","route","passages","fuelLast","fuelToday","cf","euTarget"]'
check "overview euTarget" 'j["euTarget"] == 89.34 and j["route"]["route"]["speed"] == 40'
probe "sources" 200 - "${tk[@]}" "$base/api/nav/sources"
check "sources members" 'list(j) == ["sources","mail","jumps","staleH","mailOff"]'

probe "sof view" 200 - "${tk[@]}" "$base/api/sof?id=sof-rbay"
check "sof view" 'j["sof"]["id"] == "sof-rbay" and j["portCall"]["id"] == "pc-rbay" and len(j["catalog"]) == 37 and all(list(c) == ["code","en","grp"] for c in j["catalog"])'
probe "sofs" 200 - "${tk[@]}" "$base/api/sofs"
check "sofs" '[s["id"] for s in j] == ["sof-rbay"] and j[0]["events"] == 19'
probe "sof 404" 404 "not found" "${tk[@]}" "$base/api/sof/export?id=nope"

probe "sof PDF" 200 - "${tk[@]}" -D "$tmp/head" "$base/api/sof/export?id=sof-rbay"
cp "$tmp/body" "$tmp/sof.pdf"
grep -qi "^content-disposition: inline; filename\*=UTF-8''SOF-" "$tmp/head" ||
  failed "PDF disposition: $(grep -i content-disposition "$tmp/head")"
qpdf --check "$tmp/sof.pdf" >/dev/null && echo "ok   qpdf --check" || failed "qpdf --check refuses the PDF"
pdftotext -layout "$tmp/sof.pdf" "$tmp/sof.txt"
for want in "STATEMENT OF FACTS" "64,500 MT" "TIME SUMMARY"; do
  grep -qF -- "$want" "$tmp/sof.txt" && echo "ok   PDF shows $want" || failed "the PDF lacks \"$want\""
done
probe "sof DOCX upper case" 200 - "${tk[@]}" -D "$tmp/head" "$base/api/sof/export?id=sof-rbay&format=DOCX"
grep -qi "^content-type: application/pdf" "$tmp/head" && grep -qi "^content-disposition: inline" "$tmp/head" ||
  failed "DOCX: $(grep -i content- "$tmp/head" | tr '\r\n' '  ')"

probe "sof docx" 200 - "${tk[@]}" -D "$tmp/head" "$base/api/sof/export?id=sof-rbay&format=docx"
name=$(sed -n "s/^[Cc]ontent-[Dd]isposition: attachment;.*filename\*=UTF-8''\([^[:space:]]*\).*/\1/p" "$tmp/head")
[[ "$name" =~ ^SOF-[^-]+-Richards%20Bay-2026-02-2[0-9]\.docx$ ]] && echo "ok   docx name $name" ||
  failed "docx name: '$name'"
cp "$tmp/body" "$tmp/sof.docx"
[[ "$(unzip -Z1 "$tmp/sof.docx")" == $'[Content_Types].xml\n_rels/.rels\nword/document.xml' ]] &&
  echo "ok   docx entries" || failed "docx entries: $(unzip -Z1 "$tmp/sof.docx" | tr '\n' ' ')"
if HOME="$tmp/home" soffice --headless --convert-to pdf --outdir "$tmp/lo" "$tmp/sof.docx" >/dev/null 2>&1 &&
  [[ -s "$tmp/lo/sof.pdf" ]]; then
  echo "ok   soffice converts the docx"
else
  failed "soffice cannot convert the docx"
fi
/usr/bin/python3 - "$tmp/sof.docx" <<'EOF' && echo "ok   python3-docx: 4 tables, 20 event rows" || failed "python3-docx disagrees"
import sys
from docx import Document
d = Document(sys.argv[1])
assert len(d.tables) == 4, len(d.tables)
assert len(d.tables[1].rows) == 20, len(d.tables[1].rows)
EOF

stopProgram "$pid"
pid=""
[[ $stopped == 0 ]] || failed "exit status $stopped"
((fails == 0)) || exit 1
echo "nav_routes: every check passed"
