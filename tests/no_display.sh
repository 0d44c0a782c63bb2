#!/bin/bash
# The real program (`brinmar -demo`) started with no display and no -nobrowser: it starts no
# browser, prints the window address and how to open it, and keeps serving.
# $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
bin="$build/brinmar"
source "$(dirname "${BASH_SOURCE[0]}")/probe.bash"
needProgram no_display "$bin"
scratch

printf '#!/bin/sh\necho called >>"%s/browser.log"\n' "$tmp" >"$tmp/browser"
chmod +x "$tmp/browser"
env -u DISPLAY -u WAYLAND_DISPLAY LANG=C BRINMAR_BROWSER="$tmp/browser" \
  "$bin" -demo -data "$tmp/data" >"$tmp/stdout" 2>"$tmp/stderr" &
pid=$!

for _ in $(seq 300); do
  grep -q "ends by itself" "$tmp/stdout" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if grep -qE '^window: http://127\.0\.0\.1:[0-9]+/\?k=' "$tmp/stdout"; then
  echo "ok   the window address is printed"
else
  failed "no window address: $(head -c 400 "$tmp/stdout")"
fi
if grep -q "Open the address above in a browser" "$tmp/stdout" && grep -q -- "-nobrowser" "$tmp/stdout"; then
  echo "ok   it says how to open it"
else
  failed "no hint: $(head -c 400 "$tmp/stdout")"
fi
[[ ! -e "$tmp/browser.log" ]] && echo "ok   no browser is started" || failed "a browser was started"
port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$tmp/stdout")
code=$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/api/ping" || true)
[[ "$code" != 000 && -n "$port" ]] && echo "ok   it keeps serving" || failed "no answer on port '$port'"
stopProgram "$pid"
pid=""
[[ "$stopped" == 0 ]] || failed "exit status $stopped"
exit $((fails > 0))
