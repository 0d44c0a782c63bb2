#!/bin/bash
# Times the route planner page and the largest land tile of the demo program: the first
# /navigator.html (the page unpacked), the later ones (best of five) and the largest tile
# (best of five), beside `gzip -dc` of the embedded page and curl of a static file (the floor)
# in the same run, with the program's resident memory before and after the first page.
#
#   bench/navigator.sh BUILD_FOLDER
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin="${1:?build folder}/brinmar"
gz="$root/brinmar-mail/web/navigator/brinmar-navigator.html.gz"
tmp=$(mktemp -d /tmp/brinmar-navbench-XXXXXX)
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
base="http://127.0.0.1:$port"
rss() { awk '/^VmRSS/ {printf "%.1f MB", $2 / 1024}' "/proc/$pid/status"; }
ms() { python3 -c "import sys; print(f'{float(sys.argv[1]) * 1000:8.1f} ms')" "$1"; }
get() { curl -s -o "$tmp/out" -w '%{time_total}' "$base$1"; }
best() {
  local b="" t
  for _ in 1 2 3 4 5; do
    t=$(get "$1")
    b=$(python3 -c "import sys; a=sys.argv[1]; b=float(sys.argv[2]); print(b if not a else min(float(a), b))" "$b" "$t")
  done
  echo "$b"
}
largest=$(python3 - "$gz" <<'PY'
import gzip, json, sys
page = gzip.open(sys.argv[1]).read().decode()
a = page.index("window.BX_LAND10_INDEX=") + len("window.BX_LAND10_INDEX=")
tiles = json.loads(page[a:page.index(";</script>", a)])["tiles"]
print(max(tiles, key=tiles.get), max(tiles.values()))
PY
)
read -r key size <<<"$largest"

echo "resident before the page: $(rss)"
first=$(get /navigator.html)
printf '  first /navigator.html   %s  %10d bytes\n' "$(ms "$first")" "$(stat -c %s "$tmp/out")"
echo "resident after the first page: $(rss)"
printf '  later /navigator.html   %s\n' "$(ms "$(best /navigator.html)")"
printf '  navland/%s.bin %s  %10d bytes (index: %d)\n' "$key" "$(ms "$(best "/navland/$key.bin")")" \
  "$(stat -c %s "$tmp/out")" "$size"
printf '  static navmap-land.json %s  %10d bytes\n' "$(ms "$(best /navmap-land.json)")" "$(stat -c %s "$tmp/out")"
t0=$(date +%s.%N)
gzip -dc "$gz" >/dev/null
t1=$(date +%s.%N)
printf '  gzip -dc of the page    %s\n' "$(ms "$(python3 -c "print($t1 - $t0)")")"
echo "resident at the end: $(rss)"
