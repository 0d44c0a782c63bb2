#!/bin/bash
# The port calls and the dead-reckoned noon position on the real program's demo ship, then a
# -mock start whose phone link is on with BRINMAR_GPS_URL at a loopback relay of our own: the
# first pull runs at once and lands in poslog.json. $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
bin="$build/brinmar"
source "$(dirname "${BASH_SOURCE[0]}")/probe.bash"
needProgram port_demo "$bin"

scratch
relay=""
scratchEnd() { [[ -n "$relay" ]] && kill "$relay" 2>/dev/null || true; }

startProgram port_demo "$bin" -demo -now=2026-03-10T12:00Z
tk=(-H "X-BQX: $token")
probe "port calls" 200 - "${tk[@]}" "$base/api/ports"
check "pc-sin current with four slots, then pc-rbay" \
  '[p["id"] for p in j] == ["pc-sin", "pc-rbay"] and j[0]["current"] and len(j[0]["plan"]) == 4 and not j[1]["current"] and all(isinstance(p[k], list) for p in j for k in ("plan", "tasks", "mails"))'
probe "noon report" 200 - "${tk[@]}" "$base/api/report/new?type=noon"
check "position dead-reckoned from the seeded log" \
  'all(j["auto"]["src"].get(k) == "dr" for k in ("latD", "latM", "latH", "lonD", "lonM", "lonH")) and j["auto"]["dr"]["fixTag"] == "gpslog" and j["auto"]["dr"]["speedSrc"] == "sog"'
stopProgram "$pid"
pid=""
[[ $stopped == 0 ]] || failed "demo exit status $stopped"

# The relay: one fix for any code; its port on the first line.
/usr/bin/python3 -u - >"$tmp/relay.port" <<'PY' &
import http.server, json, time
class H(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = json.dumps({"ok": True, "fixes": [{"t": int(time.time() * 1000) - 60000, "lat": 1.25,
                           "lon": 103.85, "acc": 12.4, "dev": "Bridge phone"}]}).encode()
        self.send_response(200 if self.path.startswith("/api/gps/pull?c=") else 404)
        self.send_header("Content-Type", "application/json")
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *a):
        pass
s = http.server.HTTPServer(("127.0.0.1", 0), H)
print(s.server_address[1], flush=True)
s.serve_forever()
PY
relay=$!
rport=""
for _ in $(seq 100); do
  read -r rport <"$tmp/relay.port" 2>/dev/null || true
  [[ -n "$rport" ]] && break
  sleep 0.1
done
rm -rf "$tmp/data"
mkdir -p "$tmp/data"
echo '{"enabled":true,"code":"ABCDEFGHJKLMNP29","since":0}' >"$tmp/data/phone.json"
BRINMAR_GPS_URL="http://127.0.0.1:$rport/" startProgram port_demo "$bin" -mock
for _ in $(seq 100); do
  grep -q '"src":"phone","note":"Bridge phone ±12 m"' "$tmp/data/poslog.json" 2>/dev/null && break
  sleep 0.1
done
if grep -q '"src":"phone","note":"Bridge phone ±12 m"' "$tmp/data/poslog.json" 2>/dev/null; then
  echo "ok   the phone's fix is logged at start"
else
  failed "no phone record: $(head -c 300 "$tmp/data/poslog.json" 2>/dev/null)"
fi
grep -q ABCDEFGHJKLMNP29 "$tmp/stderr" "$tmp/data"/*.log 2>/dev/null && failed "the pairing code was logged"
stopProgram "$pid"
pid=""
exit $((fails > 0))
