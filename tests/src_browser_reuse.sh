#!/bin/bash
# The driven browser of the web sources on the real program with Debian's chromium (headless): a
# loopback page with a two-level "Passport" table, a password field and a grid that draws 20 of
# its 300 rows is opened and taken through the routes, the password's value in no reply or log
# line; the DevTools port listens on 127.0.0.1 only. The browser ends with the program (stopped,
# or killed) and takes its port along; the sign-in (a cookie) stays in its profile for the next
# run. Skipped without chromium.
# $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
bin="$build/brinmar"
source "$(dirname "${BASH_SOURCE[0]}")/probe.bash"
needProgram src_browser_reuse "$bin"
chromium=$(command -v chromium || true)
[[ -n "$chromium" ]] || { echo "src_browser_reuse: chromium not installed, skipped"; exit 0; }

scratch
data="$tmp/data"
profile="$data/sources-browser"
scratchEnd() {
  [[ -n "${site:-}" ]] && kill "$site" 2>/dev/null || true
  for leader in $(leaders); do kill -KILL -- "-$leader" 2>/dev/null || true; done
}
# The browser's own process: the group leaders among the processes on the profile.
leaders() {
  for p in $(pgrep -f -- "--user-data-dir=$profile" || true); do
    [[ "$(ps -o pgid= -p "$p" 2>/dev/null | tr -d ' ')" == "$p" ]] && echo "$p"
  done
  return 0
}

mkdir -p "$tmp/site"
cat >"$tmp/site/lists.html" <<'HTML'
<!doctype html><html><head><title>Crew documents</title></head><body>
<table id="docs"><thead><tr><th rowspan="2">Name</th><th colspan="2">Passport</th></tr>
<tr><th>No</th><th>Expiry</th></tr></thead>
<tbody><tr><td>Nord Karl</td><td>P1</td><td>2030-01-01</td></tr>
<tr><td>Berg Anna</td><td>P2</td><td>2031-02-02</td></tr></tbody></table>
<form><input type="password" name="pw" value="pw-Zeta-77"></form>
<div id="vg" role="grid" aria-rowcount="301">
 <div role="row" aria-rowindex="1"><div role="columnheader">Code</div><div role="columnheader">Title</div></div>
 <div id="vs" style="height:200px;overflow-y:auto;position:relative"><div style="height:6000px"></div></div></div>
<script>
const vs = document.getElementById('vs');
function draw() {
  vs.querySelectorAll('[role=row]').forEach((r) => r.remove());
  const first = Math.floor(vs.scrollTop / 20);
  for (let i = first; i < Math.min(300, first + 20); i++) {
    const r = document.createElement('div');
    r.setAttribute('role', 'row');
    r.setAttribute('aria-rowindex', String(i + 2));
    r.style.cssText = 'position:absolute;height:20px;top:' + (i * 20) + 'px';
    r.innerHTML = '<div role="gridcell">J' + i + '</div><div role="gridcell">Job ' + i + '</div>';
    vs.appendChild(r);
  }
}
vs.addEventListener('scroll', draw);
draw();
</script></body></html>
HTML
# sign.html signs in (a cookie for a day); seen.html shows the cookies it is sent.
cat >"$tmp/site/sign.html" <<'HTML'
<!doctype html><title>Sign in</title><script>document.cookie = 'sid=zeta42; max-age=86400; path=/';</script>
HTML
cat >"$tmp/site/seen.html" <<'HTML'
<!doctype html><title>Session</title><table><thead><tr><th>Item</th><th>Value</th></tr></thead>
<tbody><tr><td>cookie</td><td id="c"></td></tr><tr><td>page</td><td>seen</td></tr></tbody></table>
<script>document.getElementById('c').textContent = document.cookie || 'none';</script>
HTML
sitePort=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
/usr/bin/python3 -m http.server "$sitePort" --bind 127.0.0.1 --directory "$tmp/site" >/dev/null 2>&1 &
site=$!
for _ in $(seq 100); do curl -sf "http://127.0.0.1:$sitePort/lists.html" >/dev/null && break; sleep 0.1; done

# start: the program on $data; its port and token in $port and $token.
start() {
  coproc APP {
    BRINMAR_BROWSER="$chromium" BRINMAR_BROWSER_ARGS="--headless=new --no-sandbox --disable-gpu" \
      exec "$bin" -mock -nobrowser -data "$data" 2>>"$tmp/stderr"
  }
  pid=$APP_PID
  local line=""
  read -r -t 60 line <&"${APP[0]}" || true
  [[ "$line" == *"listening on 127.0.0.1:"* ]] ||
    { echo "src_browser_reuse: no listening line: '$line'"; cat "$tmp/stderr"; exit 1; }
  read -r port token < <(/usr/bin/python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(d["port"], d["token"])' "$data/instance.json")
}
api() {
  local why="$1" want="$2" route="$3" body="$4"
  probe "$why" "$want" - -X POST -H "X-BQX: $token" -H "Content-Type: application/json" \
    -d "$body" "http://127.0.0.1:$port$route"
}

start
api "the program opens the page in its browser" 200 /api/sources/open \
  "{\"url\":\"http://127.0.0.1:$sitePort/lists.html\"}"
check "the answer names the tab" 'len(j["tab"]) > 0'
api "an ftp address is refused" 400 /api/sources/open '{"url":"ftp://x"}'
check "as src_url" 'j["error"]["code"] == "src_url"'
[[ "$(stat -c %a "$profile")" == 700 ]] || failed "the profile folder is $(stat -c %a "$profile"), not 700"
devport=$(head -n1 "$profile/DevToolsActivePort")
listen=$(ss -ltnH | awk -v p=":$devport" '$4 ~ p"$" {print $4}')
[[ -n "$listen" && "$(echo "$listen" | grep -vc '^127\.0\.0\.1:')" == 0 ]] ||
  failed "the DevTools port $devport listens on: ${listen:-nothing}"

api "the tables are taken" 200 /api/sources/take '{"kind":"crewdocs","sig":""}'
cp "$tmp/body" "$tmp/take.json"
check "the two-level heading" 'any(t["headers"] == ["Name", "Passport No", "Passport Expiry"] for t in j["tables"])'
check "the grid's 300 rows" 'any(t["headers"] == ["Code", "Title"] and len(t["rows"]) == 300 and t["total"] == 300 for t in j["tables"])'
if grep -q "pw-Zeta-77" "$tmp/take.json" "$tmp/stderr" "$data/log.txt" 2>/dev/null; then
  failed "the password's value reached a reply or the log"
else
  echo "ok   the password's value is in no reply or log line"
fi

api "the portal signs in" 200 /api/sources/open "{\"url\":\"http://127.0.0.1:$sitePort/sign.html\"}"
first=$(leaders)
[[ -n "$first" ]] || failed "no browser runs on $profile"
stopProgram "$pid"
pid=""
# gone: no process on the profile and nothing on the DevTools port, within 5 s of $1's end.
gone() {
  local why="$1"
  for _ in $(seq 50); do
    [[ -z "$(pgrep -f -- "--user-data-dir=$profile" || true)" ]] &&
      [[ -z "$(ss -ltnH | awk -v p=":$devport" '$4 ~ p"$"')" ]] && { echo "ok   $why"; return 0; }
    sleep 0.1
  done
  failed "$why: left running: $(pgrep -af -- "--user-data-dir=$profile" | head -c 300 || true)"
}
gone "the browser and its port end with the program"
[[ ! -e "$profile/DevToolsActivePort" ]] || failed "a port file is left in the profile"

start
api "the next run opens the portal in a new browser" 200 /api/sources/open \
  "{\"url\":\"http://127.0.0.1:$sitePort/seen.html\"}"
again=$(leaders)
[[ -n "$again" && "$again" != "$first" ]] || failed "browsers on the profile: '$again' (first run: '$first')"
api "its page is read" 200 /api/sources/take '{"kind":"crewdocs","sig":""}'
check "still signed in: the cookie came from the profile" \
  'any(["cookie", "sid=zeta42"] in t["rows"] for t in j["tables"])'
devport=$(head -n1 "$profile/DevToolsActivePort")
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
pid=""
gone "a killed program takes its browser along"
exit $((fails > 0))
