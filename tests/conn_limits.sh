#!/bin/bash
# Starts the real program (`brinmar -demo -nobrowser -data <tmp>`) and holds 2,000 connections
# whose headers never finish while authorised pings go on: the pings answer (their times are
# printed), the program's threads stay within its worker pool and its peak memory stays low.
# Headers past 64 KiB or 100 lines, and four connections sending 34 MiB of header lines, are
# answered 431; the 2,000 unfinished ones get 408 at the header deadline.
# $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
bin="$build/brinmar"
source "$(dirname "${BASH_SOURCE[0]}")/probe.bash"
needProgram conn_limits "$bin"

scratch
startDemo conn_limits "$bin"
probe "the program answers" 200 - -H "X-BQX: $token" "$base/api/ping"

python3 - "$port" "$token" "$prog" <<'PY' || fails=$((fails + 1))
import http.client, os, resource, socket, sys, threading, time

port, token, prog = int(sys.argv[1]), sys.argv[2], sys.argv[3]
workers = 64  # kConnWorkers
_, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
failed = []

def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failed.append(what)

def threads():
    return len(os.listdir(f"/proc/{prog}/task"))

def hwm_mb():
    with open(f"/proc/{prog}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) // 1024

def pings(n):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    ms, codes = [], set()
    for _ in range(n):
        t = time.perf_counter()
        c.request("GET", "/api/ping", headers={"X-BQX": token})
        r = c.getresponse()
        r.read()
        ms.append((time.perf_counter() - t) * 1000)
        codes.add(r.status)
    c.close()
    ms.sort()
    return codes, ms

def reply(s):
    s.settimeout(60)
    out = b""
    try:
        while chunk := s.recv(65536):
            out += chunk
    except OSError:
        pass
    s.close()
    return out

pings(20)
threads0, hwm0 = threads(), hwm_mb()
slow = []
for _ in range(2000):
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall(b"GET /api/ping HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: 1\r\n")
    slow.append(s)
opened = time.monotonic()
codes, ms = pings(200)
threads1 = threads()
check(codes == {200}, f"200 pings beside 2000 unfinished headers answer: {sorted(codes)}")
print(f"     ping ms beside them: p50 {ms[100]:.2f}, p99 {ms[198]:.2f}, max {ms[-1]:.2f}")
check(threads1 <= threads0 + workers,
      f"threads stay within the pool: {threads0} before, {threads1} with 2000 connections")

big = b"GET /api/ping HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " + b"a" * 70000 + b"\r\n\r\n"
lines = b"GET /api/ping HTTP/1.1\r\nHost: 127.0.0.1\r\n" + b"X-A: a\r\n" * 100 + b"\r\n"
for name, req in (("70 KB of header", big), ("101 header lines", lines)):
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall(req)
    got = reply(s)
    check(got.startswith(b"HTTP/1.1 431 "), f"{name}: {got[:40]!r}")

floods = [b""] * 4
def flood(i):
    s = socket.create_connection(("127.0.0.1", port))
    try:
        s.sendall(b"GET /api/ping HTTP/1.1\r\n" + b"X-Flood: aaaaaaaaaaaaaaaaaaaa\r\n" * 1_200_000)
    except OSError:
        pass
    floods[i] = reply(s)
ts = [threading.Thread(target=flood, args=(i,)) for i in range(4)]
for t in ts: t.start()
for t in ts: t.join()
check(all(f.startswith(b"HTTP/1.1 431 ") or f == b"" for f in floods),
      f"four 34 MiB header floods are cut: {[f[:20] for f in floods]}")
check(any(f.startswith(b"HTTP/1.1 431 ") for f in floods), "at least one flood reads its 431")

hwm1 = hwm_mb()
check(hwm1 - hwm0 < 100, f"peak memory {hwm0} MB before, {hwm1} MB after (growth under 100 MB)")

got = [reply(s) for s in slow]
timed_out = sum(g.startswith(b"HTTP/1.1 408 ") for g in got)
check(timed_out == 2000, f"unfinished headers answered 408: {timed_out} of 2000, "
      f"the last {time.monotonic() - opened:.1f} s after they were opened")
codes, _ = pings(5)
check(codes == {200}, "pings answer after")
sys.exit(1 if failed else 0)
PY

stopProgram "$pid"
pid=""
((fails == 0)) || exit 1
echo "conn_limits: all passed"
