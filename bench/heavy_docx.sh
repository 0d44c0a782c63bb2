#!/bin/bash
# The hostile Word forms of bench/heavyforms.py (heavy.docx: 320,000 label/blank cell pairs;
# heavy_cells.docx: 320,000 blanks in cells) taken in through /docs/api/upload on the demo ship,
# each RUNS times by a program started afresh for each file, while GET /api/state and
# /docs/api/state are each asked every 10 ms on a connection of their own. Prints per file the
# answer, the time taken, the peak resident memory above the resident memory before it (VmHWM
# after clear_refs), the resident memory one second after, and each route's p50/max wait; the
# idle program's waits first. Given several programs (a build before a change and one after),
# measures each in turn in the one run.
#
#   bench/heavy_docx.sh [RUNS=3] [PROGRAM…]    default: BRINMAR_BIN, else the release build
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
shift || true
bins=("$@")
. bench/program.sh
if ((${#bins[@]} == 0)); then
  program_build
  bins=("$bin")
fi

tmp=$(mktemp -d /tmp/brinmar-heavydocx-XXXXXX)
cleanup() {
  program_stop
  rm -rf "$tmp"
}
trap cleanup EXIT
export TMPDIR=$tmp
python3 bench/heavyforms.py "$tmp"

cat >"$tmp/measure.py" <<'PY'
import http.client, json, os, sys, threading, time, uuid

port, token, pid, tmp, runs, name = (int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), sys.argv[4],
                                      int(sys.argv[5]), sys.argv[6])
H = {"X-BQX": token, "X-BKX": token, "Host": "127.0.0.1"}
ROUTES = ["/api/state", "/docs/api/state"]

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
    return json.loads(data)

def upload(name):
    b = uuid.uuid4().hex
    raw = open(name, "rb").read()
    body = (f"--{b}\r\nContent-Disposition: form-data; name=\"files\"; filename=\"{os.path.basename(name)}\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n").encode() + raw + f"\r\n--{b}--\r\n".encode()
    r = call("POST", "/docs/api/upload", body, "multipart/form-data; boundary=" + b)
    return ", ".join(e["code"] for e in r["errors"]) or f"{len(r['docs'])} docs"

class Sampler:
    """Asks every route every 10 ms, each on its own kept-alive connection."""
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
            nxt += 0.01
            time.sleep(max(0, nxt - time.perf_counter()))
        c.close()
    def __enter__(self):
        for t in self.threads: t.start()
        return self
    def __exit__(self, *a):
        self.stop.set()
        for t in self.threads: t.join()

def status(field):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith(field + ":"):
            return int(line.split()[1]) / 1024
    return 0

def pct(xs, p):
    xs = sorted(xs)
    return xs[min(len(xs) - 1, int(round(p / 100 * (len(xs) - 1))))]

def waits(got):
    return "  ".join(f"{r} {pct(got[r] or [0], 50):5.1f}/{max(got[r] or [0]):6.1f} ms" for r in ROUTES)

call("GET", "/api/tasks")  # the first call may wait for the start-up scan
with Sampler() as s:
    time.sleep(2)
print(f"{'idle (2 s)':18} {'':>24} {'':>34}  {waits(s.got)}")
size = os.path.getsize(f"{tmp}/{name}") // 1024
for run in range(runs):
    with open(f"/proc/{pid}/clear_refs", "w") as f:
        f.write("5")
    before = status("VmRSS")
    with Sampler() as s:
        time.sleep(0.05)  # the samplers are under way before the upload
        t = time.perf_counter()
        note = upload(f"{tmp}/{name}")
        took = time.perf_counter() - t
        peak = status("VmHWM")
        time.sleep(1)
    after = status("VmRSS")
    print(f"{name:18} {size:4d} KB {note:>14} {took * 1000:7.0f} ms  peak +{peak - before:5.0f} MB, "
          f"+1 s {after:5.0f} MB  {waits(s.got)}")
PY

for b in "${bins[@]}"; do
  bin=$b
  echo "== $bin"
  for name in heavy.docx heavy_cells.docx; do
    mkdir -p "$tmp/$name.run"
    program_start "$tmp/$name.run" -demo
    python3 "$tmp/measure.py" "$port" "$token" "$pid" "$tmp" "$runs" "$name"
    program_stop
    rm -rf "$tmp/$name.run"
  done
done
