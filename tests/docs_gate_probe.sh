#!/bin/bash
# Fires the loopback attack table at the documents module behind the access gate (the small
# test host) with curl: rebinding Hosts, foreign and null Origins, cross-site fetch metadata,
# missing and wrong tokens, a state-changing POST with the token only in the query, stray
# paths. Every row must be refused, and none may leave a trace. $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
host="$build/docs_testhost"
source "$(dirname "${BASH_SOURCE[0]}")/probe.bash"
needProgram docs_gate_probe "$host"

tmp=$(mktemp -d)
key="probe-launch-key-$RANDOM$RANDOM"
token=$(printf '%048d' "$RANDOM")
coproc HOST { exec "$host" "$tmp/data" "$key" "$token"; }
hostpid=$HOST_PID
cleanup() {
  kill "$hostpid" 2>/dev/null || true
  wait "$hostpid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
read -r port <&"${HOST[0]}"
[[ "$port" =~ ^[0-9]+$ ]] || { echo "docs_gate_probe: host did not start"; exit 1; }
base="http://127.0.0.1:$port"
st="$base/docs/api/state"
bk=(-H "X-BKX: $token")
# Refused rows: the gate's plain "forbidden", the launch-key text, or the wrapper's refusal.
probe "rebinding Host evil.example" 403 forbidden "${bk[@]}" -H "Host: evil.example" "$st"
probe "rebinding Host 127.0.0.1.evil" 403 forbidden "${bk[@]}" -H "Host: 127.0.0.1.evil:$port" "$st"
probe "IPv6 loopback Host" 403 forbidden "${bk[@]}" -H "Host: [::1]:$port" "$st"
probe "upper-case LOCALHOST" 403 forbidden "${bk[@]}" -H "Host: LOCALHOST:$port" "$st"
probe "Host 127.0.0.2" 403 forbidden "${bk[@]}" -H "Host: 127.0.0.2:$port" "$st"
probe "Host on another port" 403 forbidden "${bk[@]}" -H "Host: localhost:1" "$st"
probe "text after our port" 403 forbidden "${bk[@]}" -H "Host: 127.0.0.1:$port@evil.com" "$st"
probe "foreign Origin" 403 forbidden "${bk[@]}" -H "Origin: http://evil.example" "$st"
probe "Origin null" 403 forbidden "${bk[@]}" -H "Origin: null" "$st"
probe "Origin on another port" 403 forbidden "${bk[@]}" -H "Origin: http://127.0.0.1:1" "$st"
probe "https Origin" 403 forbidden "${bk[@]}" -H "Origin: https://127.0.0.1:$port" "$st"
probe "Origin without port" 403 forbidden "${bk[@]}" -H "Origin: http://localhost" "$st"
probe "cross-site fetch" 403 forbidden "${bk[@]}" -H "Sec-Fetch-Site: cross-site" "$st"
probe "same-site fetch from own origin" 403 forbidden "${bk[@]}" \
  -H "Origin: http://127.0.0.1:$port" -H "Sec-Fetch-Site: same-site" "$st"
probe "no token" 403 forbidden "$st"
probe "wrong token" 403 forbidden -H "X-BKX: ${token%?}x" "$st"
probe "wrong X-BKX hides a right X-BQX" 403 forbidden -H "X-BKX: nope" -H "X-BQX: $token" "$st"
probe "token in the query of a POST" 403 forbidden -X POST \
  -H "Content-Type: application/json" --data '{"now":"2030-01-01T00:00Z"}' \
  "$base/docs/api/clock?t=$token"
probe "form post from another site" 403 forbidden -X POST -H "Origin: http://evil.example" \
  -H "Content-Type: text/plain" --data '{"now":"2030-01-01T00:00Z"}' \
  "$base/docs/api/clock?t=$token"
probe "host route from another site" 403 forbidden -X POST --data "" -H "Sec-Fetch-Site: cross-site" \
  "$base/api/touch"
probe "host route, rebinding Host" 403 forbidden -H "Host: attacker.test:$port" "$base/api/touch"
denied=$'Brinmar: откройте программу ярлыком на рабочем столе или командой brinmar.\r\nBrinmar: open the program from its desktop entry or with the brinmar command.\r'
probe "page without cookie" 403 "$denied" "$base/docs/"
probe "page with a wrong key" 403 "$denied" "$base/docs/?k=wrong"
probe "page with a wrong cookie" 403 "$denied" -H "Cookie: bxk$port=wrong" "$base/"
probe "cookie of another port" 403 "$denied" -H "Cookie: bxk1=$key" "$base/docs/index.html"
probe "dot-dot out of the web folder" 404 - "$base/docs/../../../etc/passwd"
probe "encoded dot-dot" 404 - "$base/docs/%2e%2e/%2e%2e/CMakeLists.txt"
probe "unknown api path" 404 - "${bk[@]}" "$base/docs/api/nothing"

# Controls: the same server answers proper requests, and no refused row left a trace.
probe "ping with the token" 200 ok "${bk[@]}" "$base/docs/api/ping"
probe "launch key becomes the cookie" 303 - "$base/docs/?k=$key"
cookie=$(curl -s -o /dev/null -D - "$base/docs/?k=$key" | sed -n 's/^Set-Cookie: \([^;]*\);.*/\1/p')
[[ "$cookie" =~ ^bxk$port=[0-9a-f]{64}$ ]] || failed "cookie '$cookie'"
probe "page with the cookie" 200 - -H "Cookie: $cookie" "$base/docs/"
probe "the launch key as the cookie" 403 "$denied" -H "Cookie: bxk$port=$key" "$base/docs/"
probe "host route reached once" 200 1 -X POST --data "" "$base/api/touch"
probe "clock still running" 200 - "${bk[@]}" "$st"
grep -q '"frozen":false' "$tmp/body" || failed "a refused clock post froze the clock"

if ((fails)); then
  echo "docs_gate_probe: $fails rows failed"
  exit 1
fi
echo "docs_gate_probe: every attack row refused"
