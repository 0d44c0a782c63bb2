#!/bin/bash
# The local engine on the real program: its status route on an installed engine (the parts of a
# stand-in list placed in the engine folder, tests/lai_core.py as the runtime), the index pass
# at start that brings up the embeddings server, and no server left once the program is ended
# by SIGKILL. $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
bin="$build/brinmar"
source "$(dirname "${BASH_SOURCE[0]}")/probe.bash"
needProgram lai_kill "$bin"
core="$(cd "$(dirname "$0")" && pwd)/lai_core.py"

scratch
data="$tmp/data"
standin="$tmp/standin"
mkdir -p "$data/engine" "$standin" "$tmp/core" "$tmp/ship"
printf 'Fire pumps\nThe emergency fire pump is tested weekly by the engineer on watch.\n' >"$tmp/ship/Manual.txt"
/usr/bin/python3 - "$data" "$standin" "$tmp/ship" <<'PY'
import hashlib, json, sys
data, standin, ship = sys.argv[1:]
parts = []
for pid, name, size, fill in [("core", "bxx-core.exe", 64, b"C"), ("core-c", "bxx-core-c.exe", 64, b"c"),
                              ("a", "bxx-a.bin", 300, b"A"), ("b", "bxx-b.bin", 200, b"B")]:
    body = fill * size
    open("%s/engine/%s" % (data, name), "wb").write(body)
    parts.append({"id": pid, "file": name, "size": size, "sha": hashlib.sha256(body).hexdigest(),
                  "urls": ["http://127.0.0.1:9/" + name]})
json.dump(parts, open(standin + "/lai_parts.json", "w"))
json.dump([{"id": "f1", "path": ship, "name": "Ship"}], open(data + "/folders.json", "w"))
PY

coproc APP {
  BRINMAR_STANDIN="$standin" BRINMAR_ENGINE_CORE="$core" LAI_CORE_DIR="$tmp/core" \
    exec "$bin" -demo -nobrowser -data "$data" 2>>"$tmp/stderr"
}
pid=$APP_PID
line=""
read -r -t 60 line <&"${APP[0]}" || true
[[ "$line" == *"listening on 127.0.0.1:"* ]] ||
  { echo "lai_kill: no listening line: '$line'"; cat "$tmp/stderr"; exit 1; }
read -r port token < <(/usr/bin/python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(d["port"], d["token"])' "$data/instance.json")

# The embeddings server comes up for the pass at start (over this folder and, when the demo
# seeding registers it, the demo folder).
for _ in $(seq 600); do
  [[ -s "$tmp/core/b.json" ]] && break
  sleep 0.1
done
[[ -s "$tmp/core/b.json" ]] || failed "no embeddings server started for the first pass"
for _ in $(seq 600); do
  curl -s -o "$tmp/body" -H "X-BQX: $token" "http://127.0.0.1:$port/api/lai"
  /usr/bin/python3 -c 'import json,sys; i=json.load(open(sys.argv[1]))["index"]; sys.exit(0 if "at" in i and not i["busy"] and i["chunks"] > 0 else 1)' "$tmp/body" && break
  sleep 0.1
done
check "the status of an installed engine" \
  'j["installed"] and [p["id"] for p in j["parts"]][1:] == ["a", "b"] and all(p["have"] for p in j["parts"]) and j["size"] == 564'
check "the index after the first pass" \
  'j["index"]["docs"] >= 1 and j["index"]["vec"] == j["index"]["chunks"] > 0 and j["index"]["folders"] >= 1 and "at" in j["index"] and j["run"].get("b") is True'
check "the thread count leaves the computer some cores" \
  '(lambda n, t: t == (n - 2 if n >= 8 else n - 1 if n >= 5 else n))(j["cpu"]["cores"], j["cpu"]["threads"])'
probe "a POST does only its first flag" 200 - -X POST -H "X-BQX: $token" -H "Content-Type: application/json" \
  -d '{"remove":true,"cancel":true}' "http://127.0.0.1:$port/api/lai"
check "the engine is still installed" 'j["installed"]'

server=$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["pid"])' "$tmp/core/b.json")
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
pid=""
for _ in $(seq 100); do
  [[ -e "/proc/$server" ]] && ! grep -q ') Z' "/proc/$server/stat" 2>/dev/null || break
  sleep 0.1
done
if [[ -e "/proc/$server" ]] && ! grep -q ') Z' "/proc/$server/stat" 2>/dev/null; then
  failed "the embeddings server $server outlived the program"
  kill -KILL "$server" 2>/dev/null || true
else
  echo "ok   no server outlives a kill -9 of the program"
fi
exit $((fails > 0))
