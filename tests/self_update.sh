#!/bin/bash
# Self-update on the real program: a copy of the test tree's program (1.6.3) and brinmar_next
# (1.6.4, the same objects relinked) against bench's upd_standin serving a manifest signed with
# the tree's test key (openssl pkeyutl -sign -rawin), the 1.6.4 executable and a BSDIFF40 patch
# between the two. A manifest edited after signing is refused; an offline file made by zip is
# staged; then 1.6.3 checks (a patch offered, smaller than the whole), fetches only the patch,
# installs, and the program that answers on the same port is 1.6.4. $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
here="$(dirname "${BASH_SOURCE[0]}")"
source "$here/probe.bash"
needProgram self_update "$build/brinmar"
for p in "$build/brinmar_next" "$build/upd_standin"; do
  [[ -x "$p" ]] || { echo "self_update: $p missing"; exit 1; }
done
key="$build/upd-test-key.pem"
[[ -f "$key" ]] || { echo "self_update: no test key in the tree"; exit 1; }
for tool in openssl zip; do
  command -v "$tool" >/dev/null || { echo "self_update: $tool not found, skipped"; exit 0; }
done
label=$(sed -n 's/^BRINMAR_UPD_LABEL:STRING=//p' "$build/CMakeCache.txt")

scratch
standin=""
newpid=""
scratchEnd() {
  [[ -n "$newpid" ]] && kill -KILL "$newpid" 2>/dev/null || true
  [[ -n "$standin" ]] && kill "$standin" 2>/dev/null || true
}
mkdir -p "$tmp/bin" "$tmp/srv"
cp "$build/brinmar" "$tmp/bin/brinmar"
ln -s "$(cd "$build" && pwd)/brinmar_next" "$tmp/srv/Brinmar-1.6.4.exe"

# The patch: one control triple adding the diff over the common length, the rest as extra.
/usr/bin/python3 - "$tmp/bin/brinmar" "$tmp/srv/Brinmar-1.6.4.exe" "$tmp/srv/from-1.6.3.bsdiff" <<'EOF'
import bz2, struct, sys
import numpy as np
old, new = (np.fromfile(p, dtype=np.uint8) for p in sys.argv[1:3])
n = min(len(old), len(new))
num = lambda v: struct.pack('<Q', abs(v) | (1 << 63 if v < 0 else 0))
ctrl = bz2.compress(num(n) + num(len(new) - n) + num(0))
diff = bz2.compress((new[:n] - old[:n]).tobytes())
extra = bz2.compress(new[n:].tobytes())
with open(sys.argv[3], 'wb') as f:
    f.write(b'BSDIFF40' + num(len(ctrl)) + num(len(diff)) + num(len(new)) + ctrl + diff + extra)
EOF

sha() { sha256sum "$1" | cut -d' ' -f1; }
size() { stat -L -c %s "$1"; }
# manifest <executable> <version> [<notesEn put in after signing>]: a signed manifest, with the
# patch from 1.6.3.
manifest() {
  /usr/bin/python3 - "$label" "$1" "$2" "$(size "$1")" "$(sha "$1")" "$(sha "$tmp/bin/brinmar")" \
    "$(size "$tmp/srv/from-1.6.3.bsdiff")" "$(sha "$tmp/srv/from-1.6.3.bsdiff")" "$key" "${3:-}" <<'EOF'
import base64, json, subprocess, sys, tempfile
label, exe, version, size, digest, fromSha, psize, psha, key, edited = sys.argv[1:]
m = {"product": "Brinmar", "version": version, "url": "Brinmar-1.6.4.exe", "size": int(size),
     "sha256": digest.upper(), "date": "2026-12-27", "notesRu": "Исправления\nи улучшения",
     "notesEn": "Fixes\nand improvements"}
text = "\n".join([label, m["product"], m["version"], m["url"], str(m["size"]), digest,
                  m["date"], m["notesRu"], m["notesEn"]]).encode()
# A file, not a pipe: a one-shot signature needs its input's size.
with tempfile.NamedTemporaryFile() as f:
    f.write(text)
    f.flush()
    sig = subprocess.run(["openssl", "pkeyutl", "-sign", "-rawin", "-inkey", key, "-in", f.name],
                         capture_output=True, check=True).stdout
m["sig"] = base64.b64encode(sig).decode()
m["patches"] = [{"from": "1.6.3", "fromSha256": fromSha, "url": "from-1.6.3.bsdiff",
                 "size": int(psize), "sha256": psha}]
if edited:
    m["notesEn"] = edited
print(json.dumps(m, ensure_ascii=False))
EOF
}

mkfifo "$tmp/standin.out"
"$build/upd_standin" "$tmp/srv" >"$tmp/standin.out" &
standin=$!
read -r _ sport <"$tmp/standin.out"
murl="http://127.0.0.1:$sport/manifest.json"

# start <data folder> <arguments…>: the 1.6.3 copy in sample mode against the stand-in.
start() {
  rm -rf "$tmp/data"
  coproc APP { exec "$tmp/bin/brinmar" -mock -nobrowser -data "$tmp/data" -updateurl "$murl" "$@" 2>"$tmp/stderr"; }
  pid=$APP_PID
  awaitListening self_update
  tk=(-H "X-BQX: $token" -H "Content-Type: application/json")
}
post() { probe "$1" "$2" - "${tk[@]}" -X POST --data '{}' "$base$3"; }
# until_phase <phase>: asks for the state until it has that phase (at most 120 s).
until_phase() {
  for _ in $(seq 600); do
    curl -s -o "$tmp/body" "${tk[@]}" "$base/api/update" || true
    grep -q "\"phase\":\"$1\"" "$tmp/body" && return 0
    sleep 0.2
  done
  failed "no phase $1: $(head -c 300 "$tmp/body")"
}

# A run for the refusals and the offline file.
start
manifest "$tmp/srv/Brinmar-1.6.4.exe" 1.6.4 "Changed after signing" >"$tmp/srv/manifest.json"
post "a manifest edited after signing" 400 /api/update/check
check "upd_sig: signature mismatch" 'j["error"]["code"] == "upd_sig" and j["error"]["detail"] == "signature mismatch"'
# A finished download leaves a task behind that the end of the process must not trip over.
manifest "$tmp/srv/Brinmar-1.6.4.exe" 1.6.4 >"$tmp/srv/manifest.json"
post "a check" 200 /api/update/check
post "a download" 200 /api/update/download
until_phase ready
# A small executable of its own: the listener takes bodies of 256 MiB at most, this tree's
# program is larger.
mkdir "$tmp/pack"
head -c 3000000 "$build/brinmar_next" >"$tmp/pack/Brinmar.exe"
manifest "$tmp/pack/Brinmar.exe" 1.6.5 >"$tmp/pack/brinmar.json"
(cd "$tmp/pack" && zip -q pack.bxupdate Brinmar.exe brinmar.json)
probe "the offline file posted raw" 200 - -H "X-BQX: $token" -H "Content-Type: application/octet-stream" \
  --data-binary "@$tmp/pack/pack.bxupdate" "$base/api/update/file"
check "ready with 1.6.5" 'j["phase"] == "ready" and j["update"]["version"] == "1.6.5"'
cmp -s "$tmp/data/update/Brinmar-1.6.5.exe" "$tmp/pack/Brinmar.exe" || failed "the staged file is not the executable"
[[ ! -e "$tmp/data/update/incoming.bxupdate" ]] || failed "incoming.bxupdate left behind"
rm -rf "$tmp/pack"
stopProgram "$pid"
pid=""
[[ $stopped -eq 0 ]] || failed "the program ended with $stopped after a download"

# The update by patch, install and hand-over.
manifest "$tmp/srv/Brinmar-1.6.4.exe" 1.6.4 >"$tmp/srv/manifest.json"
: >"$tmp/srv/requests.log"
start
post "the check" 200 /api/update/check
check "1.6.4 offered as a patch smaller than the whole" \
  'j["update"]["version"] == "1.6.4" and j["update"]["patch"] and j["update"]["size"] < j["update"]["full"]'
post "the download" 200 /api/update/download
until_phase ready
cmp -s "$tmp/data/update/Brinmar-1.6.4.exe" "$build/brinmar_next" || failed "the patched file differs"
grep -v '^/manifest.json' "$tmp/srv/requests.log" >"$tmp/fetched" || true
[[ "$(cut -d' ' -f1 "$tmp/fetched")" == "/from-1.6.3.bsdiff" ]] ||
  failed "fetched besides the manifest: $(tr '\n' ' ' <"$tmp/fetched")"
oldpid=$pid
oldport=$port
post "the install" 200 /api/update/install
check "ok and the version" 'j["ok"] and j["version"] == "1.6.4"'
set +e
wait "$oldpid"
status=$?
set -e
pid=""
[[ $status -eq 0 ]] || failed "the old process ended with $status"
grep -q "update: 1.6.3 → 1.6.4 installed at $tmp/bin/brinmar" "$tmp/data/log.txt" || failed "no install line"
grep -q "exit: updating to 1.6.4" "$tmp/data/log.txt" || failed "no exit line"
cmp -s "$tmp/bin/brinmar" "$build/brinmar_next" || failed "the executable is not 1.6.4"
[[ -x "$tmp/bin/brinmar" ]] || failed "the new executable is not executable"
for p in /proc/[0-9]*; do
  [[ "$(readlink "$p/exe" 2>/dev/null)" == "$tmp/bin/brinmar" ]] && newpid=${p#/proc/}
done
[[ -n "$newpid" ]] || failed "no new process runs"
args=$(tr '\0' ' ' <"/proc/$newpid/cmdline")
[[ "$args" == "$tmp/bin/brinmar -mock -nobrowser -data $tmp/data -updateurl $murl -port $oldport -updated " ]] ||
  failed "the new process's arguments: $args"
tr '\0' '\n' <"/proc/$newpid/environ" | grep -q '^BRINMAR_LAUNCH_KEY=.' || failed "no launch key handed over"
[[ "$(ps -o pgid= -p "$newpid" | tr -d ' ')" == "$newpid" ]] || failed "the new process shares a process group"
# The new process writes instance.json once it serves the same port.
for _ in $(seq 75); do
  [[ -s "$tmp/data/instance.json" ]] && break
  sleep 0.2
done
read -r port token < <(/usr/bin/python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(d["port"], d["token"])' "$tmp/data/instance.json")
[[ "$port" == "$oldport" ]] || failed "the new process serves $port, not $oldport"
probe "the state from the new process" 200 - -H "X-BQX: $token" "$base/api/update"
check "1.6.4 runs" 'j["current"] == "1.6.4" and "update" not in j'
kill -TERM "$newpid"
for _ in $(seq 50); do kill -0 "$newpid" 2>/dev/null || break; sleep 0.2; done
newpid=""

((fails == 0)) || { echo "self_update: $fails failed"; exit 1; }
echo "self_update: all ok"
