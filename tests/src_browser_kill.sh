#!/bin/bash
# The driven browser of the web sources on the real program: Debian's chromium (headless) opens
# a page, its DevTools port listens on 127.0.0.1 only, its profile folder is the owner's alone,
# and no browser process outlives a kill -9 of the program. Skipped without chromium.
# $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
bin="$build/brinmar"
source "$(dirname "${BASH_SOURCE[0]}")/probe.bash"
needProgram src_browser_kill "$bin"
chromium=$(command -v chromium || true)
[[ -n "$chromium" ]] || { echo "src_browser_kill: chromium not installed, skipped"; exit 0; }

scratch
data="$tmp/data"
coproc APP {
  BRINMAR_BROWSER="$chromium" BRINMAR_BROWSER_ARGS="--headless=new --disable-gpu" \
    exec "$bin" -mock -nobrowser -data "$data" 2>>"$tmp/stderr"
}
pid=$APP_PID
line=""
read -r -t 60 line <&"${APP[0]}" || true
[[ "$line" == *"listening on 127.0.0.1:"* ]] ||
  { echo "src_browser_kill: no listening line: '$line'"; cat "$tmp/stderr"; exit 1; }
read -r port token < <(/usr/bin/python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(d["port"], d["token"])' "$data/instance.json")

probe "the program opens a page in its browser" 200 - -X POST -H "X-BQX: $token" \
  -H "Content-Type: application/json" -d "{\"url\":\"http://127.0.0.1:$port/\"}" \
  "http://127.0.0.1:$port/api/sources/open"
check "the answer names the tab" 'len(j["tab"]) > 0'

profile="$data/sources-browser"
[[ "$(stat -c %a "$profile")" == 700 ]] || failed "the profile folder is $(stat -c %a "$profile"), not 700"
devport=$(head -n1 "$profile/DevToolsActivePort")
listen=$(ss -ltnH | awk -v p=":$devport" '$4 ~ p"$" {print $4}')
[[ -n "$listen" && "$(echo "$listen" | grep -vc '^127\.0\.0\.1:')" == 0 ]] ||
  failed "the DevTools port $devport listens on: ${listen:-nothing}"

browsers=$(pgrep -f -- "--user-data-dir=$profile" || true)
[[ -n "$browsers" ]] || failed "no browser process found for $profile"
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
pid=""
left=""
for _ in $(seq 100); do
  left=""
  for b in $browsers; do
    [[ -e "/proc/$b" ]] && ! grep -q ') Z' "/proc/$b/stat" 2>/dev/null && left+=" $b"
  done
  [[ -z "$left" ]] && break
  sleep 0.1
done
if [[ -n "$left" ]]; then
  failed "browser processes outlived the program:$left"
  for b in $left; do kill -KILL "$b" 2>/dev/null || true; done
else
  echo "ok   no browser outlives a kill -9 of the program"
fi
exit $((fails > 0))
