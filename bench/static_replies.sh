#!/bin/bash
# Times every static reply of both pages of the demo program as the browser asks for them
# (Accept-Encoding "gzip, deflate, br, zstd"): the start pages (/, /docs/), the planner page,
# every file of the mail application's web folder, of the web kit (kit/…) and of the documents
# module's web folder (docs/…, pdf.js too). Each is fetched once (the first may compress it), then three
# times more on one kept-alive connection; the table gives the first, the best later time, the
# coding and the bytes, the slowest first, and the files whose later time is 5 ms or more.
#
#   bench/static_replies.sh BUILD_FOLDER [TOP]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin="${1:?build folder}/brinmar"
top="${2:-15}"
tmp=$(mktemp -d /tmp/brinmar-staticbench-XXXXXX)
pid=""
cleanup() {
  if [[ -n "$pid" ]]; then
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT

coproc APP { exec "$bin" -demo -nobrowser -data "$tmp/data" 2>"$tmp/stderr"; }
pid=$APP_PID
read -r -t 120 line <&"${APP[0]}" || { echo "no listening line"; cat "$tmp/stderr"; exit 1; }
port=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["port"])' "$tmp/data/instance.json")

python3 - "$root" "$port" "$top" <<'PY'
import http.client, os, sys, time

root, port, top = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
paths = ["/", "/navigator.html", "/docs/", "/docs/pdfjs/pdf.min.js", "/docs/pdfjs/pdf.worker.min.js"]
for folder, prefix in (("brinmar-mail/web", "/"), ("platform/web", "/kit/"),
                       ("brinmar-docs/web", "/docs/")):
    base = os.path.join(root, folder)
    for d, _, files in os.walk(base):
        for f in files:
            rel = os.path.relpath(os.path.join(d, f), base)
            if rel == "index.html":
                continue  # the start pages are in the list already
            paths.append(prefix + rel.replace(os.sep, "/"))

headers = {"Accept-Encoding": "gzip, deflate, br, zstd", "Host": f"127.0.0.1:{port}"}
conn = http.client.HTTPConnection("127.0.0.1", port)

def fetch(path):
    t0 = time.perf_counter()
    conn.request("GET", path, headers=headers)
    r = conn.getresponse()
    body = r.read()
    return time.perf_counter() - t0, r.status, r.getheader("Content-Encoding") or "-", len(body)

rows = []
for p in paths:
    first, status, enc, size = fetch(p)
    later = min(fetch(p)[0] for _ in range(3))
    rows.append((later, first, status, enc, size, p))
rows.sort(reverse=True)
print(f"{len(rows)} static replies; slowest {top} by later time:")
print(f"{'later ms':>9} {'first ms':>9} {'status':>6} {'coding':>6} {'bytes':>10}  path")
for later, first, status, enc, size, p in rows[:top]:
    print(f"{later * 1000:9.2f} {first * 1000:9.2f} {status:6d} {enc:>6} {size:10d}  {p}")
slow = [r for r in rows if r[0] >= 0.005]
print(f"later time 5 ms or more: {len(slow)} of {len(rows)}")
print(f"sum of later times: {sum(r[0] for r in rows) * 1000:.1f} ms, "
      f"of first times: {sum(r[1] for r in rows) * 1000:.1f} ms")
PY
