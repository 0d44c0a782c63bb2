#!/bin/bash
# Starts the real program (`brinmar -nobrowser -fresh -data <tmp>`) and imports ship particulars
# with curl: a text sheet reviewed and one value applied twice, an unknown import, a file over
# 50 MiB, a photo wrapped as a scan (checked with qpdf and pdfimages) and one too small, and a
# change asked for by GET. $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
bin="$build/brinmar"
source "$(dirname "${BASH_SOURCE[0]}")/probe.bash"
needProgram part_routes "$bin"
scratch
data="$tmp/data"

coproc APP { exec "$bin" -nobrowser -fresh -data "$data" 2>"$tmp/stderr"; }
pid=$APP_PID
line=""
read -r -t 60 line <&"${APP[0]}" || true
[[ "$line" == "Brinmar "*" listening on 127.0.0.1:"* ]] ||
  { echo "part_routes: no listening line: '$line'"; cat "$tmp/stderr"; exit 1; }
read -r port token < <(/usr/bin/python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(d["port"], d["token"])' "$data/instance.json")
api="http://127.0.0.1:$port/docs/api"
tk=(-H "X-BKX: $token")

# upload <file>: the status; the reply in $tmp/body.
upload() {
  curl -s -o "$tmp/body" -w '%{http_code}' "${tk[@]}" -F "files=@$1" "$api/ship/particulars/upload"
}
# field <python expression over j>: its value from the reply.
field() {
  /usr/bin/python3 -c 'import json,sys; j=json.load(open(sys.argv[1])); print(eval(sys.argv[2]))' "$tmp/body" "$1"
}

printf 'Gross tonnage   23,456\nIMO number   9876543\nCall sign: 9V2AB\nLength overall (m)   199.90\n' \
  >"$tmp/ship-particulars.txt"
[[ "$(upload "$tmp/ship-particulars.txt")" == 200 ]] || failed "sheet upload: $(cat "$tmp/body")"
check "the sheet is read as text with four fields" \
  'j["files"][0]["kind"] == "text" and j["files"][0]["via"] == "text" and j["files"][0]["fields"] == 4'
check "its values are new, ticked and sure" \
  'len(j["items"]) == 4 and all(i["state"] == "new" and i["check"] and i["conf"] == 1 for i in j["items"])'
id=$(field 'j["id"]')
apply='{"id":"'"$id"'","items":[{"key":"vessel.gt","v":"23,456","file":"ship-particulars.txt"}]}'
probe "apply writes one value" 200 - "${tk[@]}" -d "$apply" "$api/ship/particulars/apply"
check "one applied" 'j["applied"] == 1'
probe "the ship file" 200 - "${tk[@]}" "$api/ship"
check "the value is the document's" \
  '[(k["src"], k["from"]) for k in j["keys"] if k["key"] == "vessel.gt"] == [("doc", "ship-particulars.txt")]'
before=$(stat -c %Y.%s "$data/Docs/Data/shipfile.json")
probe "apply again" 200 - "${tk[@]}" -d "$apply" "$api/ship/particulars/apply"
check "nothing applied" 'j["applied"] == 0'
[[ "$(stat -c %Y.%s "$data/Docs/Data/shipfile.json")" == "$before" ]] || failed "the ship file was saved again"
probe "no folder import yet" 400 - "${tk[@]}" "$api/ship/particulars?id=folder"
check "part_gone" 'j["error"]["code"] == "part_gone"'
probe "a change by GET" 405 - -H "X-BKX: $token" "$api/ship/particulars/apply?id=$id"

head -c 60000000 /dev/zero >"$tmp/huge.pdf"
[[ "$(upload "$tmp/huge.pdf")" == 400 ]] || failed "a 60 MB file: $(head -c 200 "$tmp/body")"
check "a 60 MB file alone" 'j["error"]["code"] == "bad_request" and j["error"]["detail"] == "files"'
rm "$tmp/huge.pdf"

/usr/bin/python3 - "$tmp" <<'PY'
import struct, sys, zlib
def png(path, w, h):
    raw = b"".join(b"\0" + bytes([200]) * w for _ in range(h))
    chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 0, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
png(sys.argv[1] + "/photo.png", 1000, 1500)
png(sys.argv[1] + "/tiny.png", 49, 60)
PY
[[ "$(upload "$tmp/photo.png")" == 200 ]] || failed "photo upload: $(cat "$tmp/body")"
check "a photo waits as a one-page scan" \
  'j["files"][0]["kind"] == "pdf" and j["files"][0]["via"] == "scan" and j["files"][0]["pages"] == 1'
sid=$(field 'j["id"]')
probe "its scan" 200 - -H "X-BKX: $token" "$api/ship/particulars/scan?id=$sid&n=1"
cp "$tmp/body" "$tmp/scan.pdf"
if command -v qpdf >/dev/null && command -v pdfimages >/dev/null; then
  qpdf --check "$tmp/scan.pdf" >/dev/null || failed "qpdf --check of the scan"
  images=$(pdfimages -list "$tmp/scan.pdf" | awk 'NR > 2 { print $4 "x" $5 " " $9 }')
  [[ "$images" == "1000x1500 jpeg" ]] && echo "ok   one 1000 x 1500 jpeg" || failed "scan images: $images"
fi
probe "no second file" 404 "404 page not found" -H "X-BKX: $token" "$api/ship/particulars/scan?id=$sid&n=2"
[[ "$(upload "$tmp/tiny.png")" == 200 ]] || failed "tiny upload: $(cat "$tmp/body")"
check "a picture too small to read" 'j["files"][0]["err"] == "bad_file"'

stopProgram "$pid"
pid=""
((fails == 0)) || { echo "part_routes: $fails failed"; exit 1; }
echo "part_routes: all passed"
