#!/bin/bash
# /api/state of the documents module while a legacy form is saved back through LibreOffice
# (the save converts without the module lock, so a state request made meanwhile answers). Runs the program outside sample mode, takes a .doc and an .xls made by soffice, and for
# each times GET /api/state idle (100 in a row) and polled back to back during 3 saves.
#
#   bench/legacy_state.sh [build folder, default build/test]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
bin="$(cd "$build" && pwd)/brinmar"
[[ -x "$bin" ]] || { echo "no program at $bin" >&2; exit 1; }
soffice=$(command -v soffice) || { echo "soffice is not installed" >&2; exit 1; }

. bench/program.sh
dir=$(mktemp -d /tmp/brinmar-legacy-XXXXXX)
cleanup() {
  program_stop
  rm -rf "$dir"
}
trap cleanup EXIT
export TMPDIR=$dir
for ext in docx xlsx; do cp "brinmar-docs/forms/testdata/arrival_form.$ext" "$dir/form.$ext"; done
lo() { "$soffice" "-env:UserInstallation=file://$dir/profile" --headless --norestore --convert-to "$1" --outdir "$dir" "$2" >/dev/null 2>&1; }
lo "doc:MS Word 97" "$dir/form.docx"
lo "xls:MS Excel 97" "$dir/form.xlsx"

program_start "$dir"

python3 - "$dir" <<'PY'
import http.client, json, statistics, sys, threading, time, uuid

d = sys.argv[1]
inst = json.load(open(d + "/data/instance.json"))
port, token = inst["port"], inst["token"]
H = {"X-BKX": token, "Host": "127.0.0.1"}

def call(method, path, body=None, ctype="application/json"):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=300)
    h = dict(H)
    if body is not None:
        h["Content-Type"] = ctype
    c.request(method, "/docs/api" + path, body=body, headers=h)
    r = c.getresponse()
    data = r.read()
    c.close()
    if r.status != 200:
        raise SystemExit(f"{path}: {r.status} {data[:200]!r}")
    return json.loads(data)

def upload(path, name):
    b = uuid.uuid4().hex
    raw = open(path, "rb").read()
    body = (f"--{b}\r\nContent-Disposition: form-data; name=\"files\"; filename=\"{name}\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n").encode() + raw + f"\r\n--{b}--\r\n".encode()
    return call("POST", "/upload", body, "multipart/form-data; boundary=" + b)

def ms(xs):
    xs = sorted(xs)
    p = lambda q: xs[min(len(xs) - 1, int(q * len(xs)))]
    return f"n={len(xs)} median {statistics.median(xs):.1f} ms, p90 {p(0.9):.1f}, max {xs[-1]:.1f}"

call("POST", "/settings", json.dumps({"legacyMode": "same"}))
for ext in ("doc", "xls"):
    doc = upload(f"{d}/form.{ext}", f"form.{ext}")["docs"][0]
    assert doc.get("legacy") == ext, doc
    fid = call("GET", f"/doc/{doc['id']}")["doc"]["fields"][0]["id"]
    call("POST", f"/doc/{doc['id']}/field", json.dumps({"id": fid, "value": "BENCH", "ship": False}))
    idle = []
    c = http.client.HTTPConnection("127.0.0.1", port)
    for _ in range(100):
        t0 = time.perf_counter()
        c.request("GET", "/docs/api/state", headers=H)
        c.getresponse().read()
        idle.append((time.perf_counter() - t0) * 1000)
    during, saves = [], []
    for _ in range(3):
        done = threading.Event()
        res = {}
        def save():
            t0 = time.perf_counter()
            res["r"] = call("POST", "/save", json.dumps({"ids": [doc["id"]]}))
            saves.append((time.perf_counter() - t0) * 1000)
            done.set()
        th = threading.Thread(target=save)
        th.start()
        time.sleep(0.05)  # let the save take the lock first
        while not done.is_set():
            t0 = time.perf_counter()
            c.request("GET", "/docs/api/state", headers=H)
            c.getresponse().read()
            during.append((time.perf_counter() - t0) * 1000)
        th.join()
        path = res["r"]["results"][0].get("path", "")
        assert path.endswith("." + ext), res["r"]
    c.close()
    print(f".{ext} save back through LibreOffice: {ms(saves)}")
    print(f"  /api/state idle:        {ms(idle)}")
    print(f"  /api/state during save: {ms(during)}")
PY
