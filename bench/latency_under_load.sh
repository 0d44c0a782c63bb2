#!/bin/bash
# State routes while slow work runs: on the demo ship, GET /api/state, /api/today,
# /docs/api/state and the Sources card's /api/folders?files=card are each asked every 20 ms on a
# connection of their own, first on the idle
# program, then while each slow job runs: an attachment PDF's pages turned (qpdf), a photo
# turned (libvips), a scan compressed, a plan cut into parts, the demo set and the certificate
# scans copied into the set, a legacy .doc saved back through LibreOffice, a flat PDF saved
# (its overlay), a photo taken in as a PDF, the automatic pass, the reply to one of its cards
# (its forms saved), the 200-page form of bench/formgen.py taken in (its places matched) and
# saved, the hostile forms of bench/heavyforms.py taken in, and ship folders of 500, 2,000 and
# 10,000 files (bench/folder_scan_bench ship) scanned. Prints p50/p99/max per route and job
# beside idle, the job's own time and the process's peak resident memory during it.
#
#   bench/latency_under_load.sh [PAGES=200] [JOBS=all|folders]
#   BRINMAR_BIN: the program (default: the release build); FOLDER_BENCH: the folder_scan_bench that
#   makes the ship folders (default: built in build/bench)
set -euo pipefail
cd "$(dirname "$0")/.."
pages=${1:-200}
jobs=${2:-all}
. bench/program.sh
program_build
maker=${FOLDER_BENCH:-}
if [[ -z $maker ]]; then
  [[ -f build/bench/build.ninja ]] ||
    cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINMAR_TESTS=ON >/dev/null
  cmake --build build/bench -j 5 --target folder_scan_bench >/dev/null
  maker=build/bench/folder_scan_bench
fi
for tool in qpdf img2pdf convert soffice; do
  command -v "$tool" >/dev/null || { echo "latency_under_load: $tool missing (scripts/install-deps)"; exit 1; }
done

tmp=$(mktemp -d /tmp/brinmar-latency-XXXXXX)
cleanup() {
  program_stop
  rm -rf "$tmp"
}
trap cleanup EXIT
export TMPDIR=$tmp

# Inputs: a PAGES-page scan, a large photo, three 80 MB files, a legacy .doc, the 200-page form,
# the hostile forms.
for i in 1 2 3; do
  convert -size 1240x1754 xc:gray90 -seed "$i" -attenuate 0.3 +noise Gaussian -colorspace Gray -quality 70 "$tmp/p$i.jpg"
done
list=()
for ((k = 0; k < pages; k++)); do list+=("$tmp/p$((k % 3 + 1)).jpg"); done
img2pdf "${list[@]}" -o "$tmp/scan.pdf"
convert -size 6000x4000 plasma:fractal -seed 4 -quality 92 "$tmp/photo.jpg"
for i in 1 2 3; do head -c 80M /dev/urandom >"$tmp/big$i.bin"; done
cp brinmar-docs/forms/testdata/arrival_form.docx "$tmp/form.docx"
soffice "-env:UserInstallation=file://$tmp/profile" --headless --norestore --convert-to "doc:MS Word 97" \
  --outdir "$tmp" "$tmp/form.docx" >/dev/null 2>&1
/usr/bin/python3 bench/formgen.py "$tmp" >/dev/null
python3 bench/heavyforms.py "$tmp"
for k in 500 2000 5000a 5000b; do "$maker" ship "$tmp/ship$k" "${k%[ab]}"; done

program_start "$tmp" -demo
python3 - "$base" "$token" "$pid" "$tmp" "$pages" "$jobs" <<'PY'
import http.client, json, os, statistics, sys, threading, time, uuid, urllib.parse

base, token, pid, tmp, pages = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], int(sys.argv[5])
only_folders = sys.argv[6] == "folders"
port = urllib.parse.urlparse(base).port
H = {"X-BQX": token, "X-BKX": token, "Host": "127.0.0.1"}
ROUTES = ["/api/state", "/api/today", "/docs/api/state", "/api/folders?files=card"]

def call(method, path, body=None, ctype="application/json"):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=900)
    h = dict(H)
    if body is not None:
        h["Content-Type"] = ctype
    c.request(method, path, body=body, headers=h)
    r = c.getresponse()
    data = r.read()
    c.close()
    if r.status != 200:
        raise SystemExit(f"{path}: {r.status} {data[:300]!r}")
    return json.loads(data) if data[:1] in (b"{", b"[") else data

def post(path, obj):
    return call("POST", path, json.dumps(obj))

def multipart(path, field, name):
    b = uuid.uuid4().hex
    raw = open(name, "rb").read()
    body = (f"--{b}\r\nContent-Disposition: form-data; name=\"{field}\"; filename=\"{os.path.basename(name)}\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n").encode() + raw + f"\r\n--{b}--\r\n".encode()
    return call("POST", path, body, "multipart/form-data; boundary=" + b)

class Sampler:
    """Asks every route every 20 ms, each on its own kept-alive connection."""
    def __init__(self):
        self.stop = threading.Event()
        self.got = {r: [] for r in ROUTES}
        self.threads = [threading.Thread(target=self.loop, args=(r,)) for r in ROUTES]
    def loop(self, route):
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=900)
        nxt = time.perf_counter()
        while not self.stop.is_set():
            t = time.perf_counter()
            c.request("GET", route, headers=H)
            r = c.getresponse()
            r.read()
            if r.getheader("Connection", "").lower() == "close":
                c.close()
                c = http.client.HTTPConnection("127.0.0.1", port, timeout=900)
            self.got[route].append((time.perf_counter() - t) * 1000)
            nxt += 0.02
            time.sleep(max(0, nxt - time.perf_counter()))
        c.close()
    def __enter__(self):
        for t in self.threads: t.start()
        return self
    def __exit__(self, *a):
        self.stop.set()
        for t in self.threads: t.join()

def peak_reset():
    with open(f"/proc/{pid}/clear_refs", "w") as f:
        f.write("5")

def peak_mib():
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmHWM:"):
            return int(line.split()[1]) / 1024
    return 0

def pct(xs, p):
    xs = sorted(xs)
    return xs[min(len(xs) - 1, int(round(p / 100 * (len(xs) - 1))))]

rows = []
def measure(name, job):
    peak_reset()
    with Sampler() as s:
        time.sleep(0.1)  # the samplers are under way before the job starts
        t = time.perf_counter()
        note = job()
        took = time.perf_counter() - t
        time.sleep(0.05)
    rows.append((name, took, peak_mib(), s.got, note or ""))

def fid_of(state, name):
    return next(f["id"] for f in state["files"] if f["name"] == name)

call("GET", "/api/tasks")  # the first call may wait for the start-up scan
measure("idle (2 s)", lambda: time.sleep(2))

if not only_folders:
    att = multipart("/api/att/add", "file", f"{tmp}/scan.pdf")
    scan = fid_of(att, "scan.pdf")
    measure(f"att: turn {pages} scan pages (qpdf)", lambda: post(
        "/api/att/pdf", {"id": scan, "order": list(range(1, pages + 1)), "rotate": {str(k): 90 for k in range(1, pages + 1)}}) and None)
    photo = fid_of(multipart("/api/att/add", "file", f"{tmp}/photo.jpg"), "photo.jpg")
    measure("att: turn a 6000x4000 photo (libvips)", lambda: post("/api/att/image", {"id": photo, "rotate": 90}) and None)
    measure("att: compress the scan (qpdf)", lambda: post("/api/att/compress", {"id": scan}) and None)
    for i in (1, 2, 3):
        multipart("/api/att/add", "file", f"{tmp}/big{i}.bin")
    measure("att: plan 3 x 80 MB into parts (zlib)", lambda: post("/api/att/plan", {"limitKB": 10240}) and None)
    call("POST", "/api/att/demo", b"")  # the samples are made once; the measured call copies them
    measure("att: take the demo set (copies)", lambda: str(len(call("POST", "/api/att/demo", b"")["files"])) + " files")
    certs = [f"cert-{i:02d}" for i in range(1, 11)]
    measure("att: take the ten certificate scans", lambda: str(len(post("/api/att/certs", {"ids": certs, "clear": True})["files"])) + " files")

    post("/docs/api/settings", {"legacyMode": "same"})
    doc = multipart("/docs/api/upload", "files", f"{tmp}/form.doc")["docs"][0]
    fid = call("GET", f"/docs/api/doc/{doc['id']}")["doc"]["fields"][0]["id"]
    post(f"/docs/api/doc/{doc['id']}/field", {"id": fid, "value": "BENCH", "ship": False})
    def legacy():
        r = post("/docs/api/save", {"ids": [doc["id"]]})["results"][0]
        return "saved as " + os.path.splitext(r.get("path", ""))[1]
    measure("docs: save a .doc back (LibreOffice)", legacy)
    flat = multipart("/docs/api/upload", "files", "brinmar-docs/demo/demoforms/10_ballast_water_report.pdf")["docs"][0]
    measure("docs: save a flat PDF (overlay)", lambda: post("/docs/api/save", {"ids": [flat["id"]]}) and None)
    measure("docs: take a photo in as a PDF", lambda: multipart("/docs/api/upload", "files", f"{tmp}/photo.jpg") and None)
    measure("docs: automatic pass", lambda: str(post("/docs/api/auto/run", {"force": True})["result"].get("forms", "")))
    cards = call("GET", "/docs/api/auto")["auto"].get("cards", [])
    if cards:
        card = max(cards, key=lambda c: len(c.get("docList", [])))
        measure("docs: reply to an automatic card (saves)",
                lambda: f"{len(post('/docs/api/auto/reply', {'mail': card['mailId'], 'confirm': True}).get('files', []))} files")
    big = {}
    def take_big():
        r = multipart("/docs/api/upload", "files", f"{tmp}/form200.docx")
        big["id"] = r["docs"][0]["id"]
        return f"{r['docs'][0].get('counts', {}).get('total', '?')} places"
    measure("docs: take form200.docx (its places matched)", take_big)
    measure("docs: save form200.docx", lambda: post("/docs/api/save", {"ids": [big["id"]]}) and None)
    def heavy(name):
        def run():
            r = multipart("/docs/api/upload", "files", f"{tmp}/{name}")
            return ", ".join(e["code"] for e in r["errors"]) or f"{len(r['docs'])} docs"
        return run
    measure("docs: take heavy.docx (320,000 pairs)", heavy("heavy.docx"))
    measure("docs: take heavy.pdf (60,000 widgets)", heavy("heavy.pdf"))

# Ship folders added and scanned whole, as the Sources screen's first scan of each; a folder
# holds at most 5,000 files, so 10,000 are two folders scanned one after the other.
def folder_scan(*names):
    def run():
        n = 0
        for k in names:
            f = post("/api/folders", {"folder": {"path": f"{tmp}/ship{k}", "subdirs": True}})
            fid = [x for x in f["folders"] if x["path"].endswith(f"ship{k}")][0]["id"]
            r = post("/api/folders/scan", {"id": fid, "wait": True})
            n += [x for x in r["folders"] if x["id"] == fid][0].get("files") or 0
        return f"{n} files indexed"
    return run
measure("folders: scan a ship folder of 500 files", folder_scan("500"))
measure("folders: scan a ship folder of 2,000 files", folder_scan("2000"))
measure("folders: scan two folders of 5,000 files", folder_scan("5000a", "5000b"))


print(f"{'job':42} {'took':>8} {'peak':>8}  " + "  ".join(f"{r + ' p50/p99/max ms':>32}" for r in ROUTES))
worst = 0
for name, took, peak, got, note in rows:
    cells = []
    for r in ROUTES:
        xs = got[r] or [0]
        cells.append(f"{pct(xs, 50):8.1f} {pct(xs, 99):8.1f} {max(xs):8.1f} ({len(xs):3d})")
        if not name.startswith("idle"):
            worst = max(worst, pct(xs, 99))
    print(f"{name:42} {took * 1000:6.0f}ms {peak:6.0f}MB  " + "  ".join(f"{c:>32}" for c in cells) + (f"  [{note}]" if note else ""))
print(f"worst p99 during a job: {worst:.1f} ms (goal under 50 ms)")
PY
