#!/bin/bash
# The stand-in tray of the real program (`brinmar -demo` with BRINMAR_STANDIN, a stand-in
# browser under BRINMAR_BROWSER that keeps the window profile's lock as Chromium does, and a
# display named so that a window is tried): the tray is on, a click with the window open only
# brings it forward, a click after the window ended opens a new one, and Quit removes
# instance.json, ends the windows, logs "exit: tray" and exits 0.
# $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
bin="$build/brinmar"
source "$(dirname "${BASH_SOURCE[0]}")/probe.bash"
needProgram tray "$bin"

scratch
# The stand-in windows end with the test.
scratchEnd() {
  if [[ -f "$tmp/windows" ]]; then
    while read -r w; do kill -KILL "$w" 2>/dev/null || true; done <"$tmp/windows"
  fi
}
mkdir -p "$tmp/standin"
data="$tmp/data"
calls="$tmp/browser.log"

cat >"$tmp/browser" <<SH
#!/bin/bash
for a in "\$@"; do
  case "\$a" in --app=*) app="\${a#--app=}" ;; --user-data-dir=*) prof="\${a#--user-data-dir=}" ;; esac
done
lock="\$prof/SingletonLock"
frag=""
[[ "\$app" == *"#"* ]] && frag="\${app#*#}"
if [[ -L "\$lock" ]] && kill -0 "\$(readlink "\$lock" | sed 's/.*-//')" 2>/dev/null; then
  echo "forward \$frag" >>"$calls"
  exit 0
fi
mkdir -p "\$prof"
ln -sfn "host-\$\$" "\$lock"
echo "\$\$" >>"$tmp/windows"
echo "open \$frag" >>"$calls"
exec sleep 600
SH
chmod +x "$tmp/browser"

# until <what> <command…>: waits (at most 30 s) until the command succeeds.
until_ok() {
  local what="$1"
  shift
  for _ in $(seq 1 300); do
    "$@" && return 0
    sleep 0.1
  done
  failed "$what"
  return 1
}
logHas() { grep -q "$1" "$data/log.txt" 2>/dev/null; }
calledTimes() { [[ "$(grep -c "$1" "$calls" 2>/dev/null)" == "$2" ]]; }
# Written aside and renamed in, so the tray never takes the file between its creation and its text.
event() { echo "$1" >"$tmp/standin/tray-events.new" && mv "$tmp/standin/tray-events.new" "$tmp/standin/tray-events"; }

DISPLAY="${DISPLAY:-:0}" BRINMAR_STANDIN="$tmp/standin" BRINMAR_BROWSER="$tmp/browser" "$bin" -demo -data "$data" \
  >"$tmp/stdout" 2>"$tmp/stderr" &
pid=$!

until_ok "the stand-in tray is on" logHas "tray: on"
until_ok "the first window opens" calledTimes "^open /today$" 1
first=$(readlink "$data/window/SingletonLock" | sed 's/.*-//')

event click
until_ok "a click with the window open brings it forward" calledTimes "^forward $" 1
calledTimes "^open " 1 || failed "a click with the window open opened another window"

kill -KILL "$first"
until_ok "the window has ended" bash -c "! kill -0 $first 2>/dev/null"
event click
until_ok "a click with no window opens one" calledTimes "^open $" 1
second=$(readlink "$data/window/SingletonLock" | sed 's/.*-//')

[[ -f "$data/instance.json" ]] || failed "instance.json is there while running"
event "menu 3"
set +e
wait "$pid"
status=$?
set -e
pid=""
[[ "$status" == 0 ]] || failed "Quit: exit status $status"
logHas "exit: tray" || failed "Quit: no \"exit: tray\" in the log"
[[ ! -e "$data/instance.json" ]] || failed "Quit: instance.json is left"
until_ok "Quit ends the tracked window" bash -c "! kill -0 $second 2>/dev/null"

((fails == 0)) && echo "tray: all passed"
exit $((fails > 0))
