#!/bin/bash
# Starts the real program (`brinmar -demo -nobrowser -data <tmp>`) and sends it ten 200 MB
# POSTs at once without the token, to JSON routes of both parts and to the streamed upload: each
# is refused with 403 before its body is read, so the process's peak memory stays far below
# one body held in memory. Then a JSON body past its route's limit, with the token, answers
# "too_large". The bodies are streams; nothing is written to disk.
# $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
bin="$build/brinmar"
source "$(dirname "${BASH_SOURCE[0]}")/probe.bash"
needProgram body_gate "$bin"

scratch
startDemo body_gate "$bin"

probe "the program answers" 200 - -H "X-BQX: $token" "$base/api/ping"
before=$(hwmKB)

posts=()
paths=(/api/profile/tz /api/templates /api/import /api/inbox/import /docs/api/state)
for i in $(seq 0 9); do
  path=${paths[$((i % ${#paths[@]}))]}
  (head -c 200000000 /dev/zero |
    curl -s -o /dev/null -w '%{http_code}\n' -H "Content-Type: application/json" \
      --data-binary @- "$base$path" >"$tmp/code.$i" || true) &
  posts+=($!)
done
wait "${posts[@]}"
for i in $(seq 0 9); do
  [[ "$(cat "$tmp/code.$i")" == 403 ]] || failed "post $i without a token: status $(cat "$tmp/code.$i")"
done
after=$(hwmKB)
# One body read into memory is 200 MB; the sanitizer build's own growth stays far below that.
grow=$(((after - before) / 1024))
if ((grow >= 80)); then
  failed "ten refused 200 MB posts raised the peak memory by $grow MB ($before → $after kB)"
else
  echo "ok   ten refused 200 MB posts raised the peak memory by $grow MB (to $((after / 1024)) MB)"
fi

got=$(head -c 2000000 /dev/zero | tr '\0' ' ' |
  curl -s -w '\n%{http_code}' -H "X-BQX: $token" -H "Content-Type: application/json" \
    --data-binary @- "$base/api/profile/tz" || true)
[[ "$got" == *'"code":"too_large"'*$'\n'400 ]] ||
  failed "a 2 MB JSON body with the token: $(head -c 200 <<<"$got")"
probe "the program still answers" 200 - -H "X-BQX: $token" "$base/api/ping"

stopProgram "$pid"
pid=""
((fails == 0)) || exit 1
echo "body_gate: all passed"
