#!/bin/bash
# Legacy Word and Excel forms on the real program outside sample mode (`brinmar -nobrowser`)
# with the real LibreOffice: a .doc and an .xls written by `soffice --convert-to` are taken as
# docx/xlsx with `legacy` doc/xls, saved back in their own format ("Composite Document File V2"
# to `file`) holding the typed value, which LibreOffice reads back; without soffice on PATH the
# upload is "legacy" with `legacyErr` "no_office". $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
bin="$(cd "$build" && pwd)/brinmar"
source "$(dirname "${BASH_SOURCE[0]}")/probe.bash"
needProgram docs_legacy "$bin"
soffice=$(command -v soffice || true)
[[ -n "$soffice" ]] || { echo "docs_legacy: LibreOffice not installed, skipped"; exit 0; }
command -v file >/dev/null || { echo "docs_legacy: file not found, skipped"; exit 0; }
forms="$(cd "$(dirname "$0")/.." && pwd)/brinmar-docs/forms/testdata"
scratch
export TMPDIR="$tmp"

# lo <target> <outdir> <file>: one LibreOffice run with a profile of its own.
lo() {
  "$soffice" "-env:UserInstallation=file://$tmp/profile" --headless --norestore \
    --convert-to "$1" --outdir "$2" "$3" >/dev/null 2>&1
}
mkdir -p "$tmp/in" "$tmp/back"
cp "$forms/arrival_form.docx" "$tmp/in/Arrival form.docx"
cp "$forms/arrival_form.xlsx" "$tmp/in/Arrival form.xlsx"
lo "doc:MS Word 97" "$tmp/in" "$tmp/in/Arrival form.docx"
lo "xls:MS Excel 97" "$tmp/in" "$tmp/in/Arrival form.xlsx"
for f in "$tmp/in/Arrival form.doc" "$tmp/in/Arrival form.xls"; do
  [[ "$(file -b "$f")" == "Composite Document File V2"* ]] || { echo "docs_legacy: no legacy fixture $f"; exit 1; }
done

# start <PATH>: the program outside sample mode on its own data folder.
start() {
  rm -rf "$tmp/data"
  coproc APP { exec env PATH="$1" "$bin" -nobrowser -data "$tmp/data" 2>"$tmp/stderr"; }
  pid=$APP_PID
  awaitListening docs_legacy
  api="$base/docs/api"
  tk=(-H "X-BKX: $token")
}
# py <expression over j, the JSON in $tmp/body>: prints its value.
py() { python3 -c 'import json,sys; j=json.load(open(sys.argv[1])); print(eval(sys.argv[2]))' "$tmp/body" "$1"; }
upload() { curl -s -o "$tmp/body" "${tk[@]}" -F "files=@$1" "$api/upload"; }

start "$PATH"
probe "legacy forms saved in their own format" 200 - "${tk[@]}" -H "Content-Type: application/json" \
  --data '{"legacyMode":"same"}' "$api/settings"
for kind in doc xls; do
  modern=${kind}x
  upload "$tmp/in/Arrival form.$kind"
  got=$(py 'j["docs"][0]["format"] + " " + j["docs"][0].get("legacy", "") + " " + j["docs"][0].get("legacyErr", "")')
  [[ "$got" == "$modern $kind " ]] && echo "ok   .$kind taken as $modern" || failed ".$kind taken as '$got'"
  id=$(py 'j["docs"][0]["id"]')
  curl -s -o "$tmp/body" "${tk[@]}" "$api/doc/$id"
  fid=$(py '[f["id"] for f in j["doc"]["fields"]][0]')
  value="LEGACY ROUND TRIP $kind"
  probe ".$kind value typed" 200 - "${tk[@]}" -H "Content-Type: application/json" \
    --data "{\"id\":\"$fid\",\"value\":\"$value\",\"ship\":false}" "$api/doc/$id/field"
  curl -s -o "$tmp/body" "${tk[@]}" -H "Content-Type: application/json" --data "{\"ids\":[\"$id\"]}" "$api/save"
  saved=$(py 'j["results"][0].get("path", "")')
  [[ "$saved" == *".$kind" && -f "$saved" ]] && echo "ok   .$kind saved as .$kind" || failed ".$kind saved as '$saved': $(head -c 300 "$tmp/body")"
  [[ -f "$saved" && "$(file -b "$saved")" == "Composite Document File V2"* ]] &&
    echo "ok   .$kind file type" || failed ".$kind file type: $(file -b "$saved" 2>&1)"
  rm -rf "$tmp/back"/*
  cp "$saved" "$tmp/back/filled.$kind"
  if [[ $kind == doc ]]; then
    lo "txt:Text" "$tmp/back" "$tmp/back/filled.doc"
    text="$tmp/back/filled.txt"
  else
    lo "csv:Text - txt - csv (StarCalc):44,34,76" "$tmp/back" "$tmp/back/filled.xls"
    text="$tmp/back/filled.csv"
  fi
  grep -qF "$value" "$text" && echo "ok   LibreOffice reads the filled .$kind" || failed "the value is not in the .$kind read back"
done
stopProgram "$pid"

# Without LibreOffice on PATH (and no Office) the form stays legacy, and says why.
start "$tmp/nobin"
upload "$tmp/in/Arrival form.doc"
got=$(py 'j["docs"][0]["format"] + " " + ",".join(j["docs"][0].get("warn", []))')
id=$(py 'j["docs"][0]["id"]')
curl -s -o "$tmp/body" "${tk[@]}" "$api/doc/$id"
got="$got $(py 'j["doc"].get("legacy", "") + " " + j["doc"].get("legacyErr", "")')"
[[ "$got" == "legacy legacy_no_office doc no_office" ]] && echo "ok   without soffice: legacy, no_office" || failed "without soffice: '$got'"
stopProgram "$pid"
pid=""
((fails == 0)) || { echo "docs_legacy: $fails failed"; exit 1; }
