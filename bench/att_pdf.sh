#!/bin/bash
# Page turns of a scanned PDF: a PAGES-page scan (img2pdf of grey A4 pages at 150 dpi) joins the
# demo ship's attachments and every page is turned a quarter through POST /api/att/pdf, ROUNDS
# times, beside `qpdf --rotate=+90:1-z` on the same file. Meanwhile GET /api/tasks is asked
# again and again; its latencies while an edit runs are printed beside those of an idle program
# (the edit must not hold the application lock while qpdf works). Every result passes qpdf --check.
#
#   bench/att_pdf.sh [PAGES=200] [ROUNDS=5]    BRINMAR_BIN: the program (default: the release build)
set -euo pipefail
cd "$(dirname "$0")/.."
pages=${1:-200}
rounds=${2:-5}
. bench/program.sh
program_build
for tool in qpdf img2pdf convert curl; do
  command -v "$tool" >/dev/null || { echo "att_pdf: $tool missing (scripts/install-deps)"; exit 1; }
done

tmp=$(mktemp -d /tmp/brinmar-attpdf-XXXXXX)
cleanup() {
  program_stop
  rm -rf "$tmp"
}
trap cleanup EXIT

# Three different grey noise pages, repeated: a scan's size without a scan's time to make.
for i in 1 2 3; do
  convert -size 1240x1754 xc:gray90 -seed "$i" -attenuate 0.3 +noise Gaussian -colorspace Gray -quality 70 \
    "$tmp/p$i.jpg"
done
list=()
for ((k = 0; k < pages; k++)); do list+=("$tmp/p$((k % 3 + 1)).jpg"); done
img2pdf "${list[@]}" -o "$tmp/scan.pdf"

program_start "$tmp" -demo
id=$(curl -sf -H "X-BQX: $token" -F "file=@$tmp/scan.pdf;filename=scan.pdf" "$base/api/att/add" |
  python3 -c 'import json,sys; print(json.load(sys.stdin)["files"][-1]["id"])')

python3 - "$base" "$token" "$id" "$pages" "$rounds" "$tmp" <<'PY'
import glob, json, os, statistics, subprocess, sys, threading, time, urllib.request
base, token, fid, pages, rounds, tmp = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]), sys.argv[6]

def call(path, body=None):
    req = urllib.request.Request(base + path, method="POST" if body is not None else "GET",
                                 data=None if body is None else json.dumps(body).encode(),
                                 headers={"X-BQX": token, "Content-Type": "application/json"})
    with urllib.request.urlopen(req, timeout=600) as r:
        return json.load(r)

def tasks_ms():
    t = time.perf_counter()
    call("/api/tasks")
    return (time.perf_counter() - t) * 1000

def pct(xs, p):
    xs = sorted(xs)
    return xs[min(len(xs) - 1, int(round(p / 100 * (len(xs) - 1))))]

call("/api/tasks")  # the first call may wait for the start-up scan
idle = [tasks_ms() for _ in range(40)]

body = {"id": fid, "order": list(range(1, pages + 1)), "rotate": {str(k): 90 for k in range(1, pages + 1)}}
route, busy, checks = [], [], []
for _ in range(rounds):
    stop = threading.Event()
    seen = []
    def poll():
        while not stop.is_set():
            seen.append(tasks_ms())
    th = threading.Thread(target=poll)
    th.start()
    t = time.perf_counter()
    st = call("/api/att/pdf", body)
    route.append(time.perf_counter() - t)
    stop.set()
    th.join()
    busy += seen
    f = next(x for x in st["files"] if x["id"] == fid)
    path = glob.glob(os.path.join(tmp, "data", "work", "att", fid, "orig", "*.pdf"))[0]
    checks.append(f.get("pages") == pages and subprocess.run(["qpdf", "--check", path], capture_output=True).returncode == 0)

src = os.path.join(tmp, "scan.pdf")
qpdf = []
for _ in range(rounds):
    t = time.perf_counter()
    subprocess.run(["qpdf", "--rotate=+90:1-z", src, os.path.join(tmp, "q.pdf")], check=True)
    qpdf.append(time.perf_counter() - t)

mb = os.path.getsize(src) / 1048576
print(f"scan: {pages} pages, {mb:.1f} MiB; {rounds} rounds")
print(f"/api/att/pdf, every page turned: median {statistics.median(route)*1000:.0f} ms, best {min(route)*1000:.0f} ms")
print(f"qpdf --rotate=+90:1-z:          median {statistics.median(qpdf)*1000:.0f} ms, best {min(qpdf)*1000:.0f} ms")
print(f"/api/tasks idle:        p50 {pct(idle, 50):.1f} ms, p95 {pct(idle, 95):.1f} ms, max {max(idle):.1f} ms ({len(idle)} calls)")
if busy:
    print(f"/api/tasks during edits: p50 {pct(busy, 50):.1f} ms, p95 {pct(busy, 95):.1f} ms, max {max(busy):.1f} ms ({len(busy)} calls)")
print("every result passes qpdf --check with all pages:", "yes" if all(checks) else "NO")
sys.exit(0 if all(checks) else 1)
PY
