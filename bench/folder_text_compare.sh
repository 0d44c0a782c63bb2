#!/bin/bash
# The ship folders' text readers beside their peers (optimised build): pdfReadText of the first
# 6 and 400 pages of each PDF given beside `pdftotext -f 1 -l 6` and `-l 400`, then findDates
# over 60 KB of English and Russian certificate and crew-list text beside ripgrep with the four
# date patterns.
#
#   bench/folder_text_compare.sh FILE.pdf... [ROUNDS=5 in the environment]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${ROUNDS:-5}
build=build/bench
[[ -f $build/build.ninja ]] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINMAR_TESTS=ON >/dev/null
cmake --build "$build" -j 6 --target folder_text_bench >/dev/null
bench=$build/folder_text_bench

dir=$(mktemp -d /tmp/brinmar-foldertext-XXXXXX)
trap 'rm -rf "$dir"' EXIT

# peer <name> command…: milliseconds per run over the rounds.
peer() {
  local name=$1 t0 t1
  shift
  t0=$(date +%s%N)
  for ((i = 0; i < rounds; i++)); do "$@" >/dev/null; done
  t1=$(date +%s%N)
  awk -v n="$name" -v ns=$(((t1 - t0) / rounds)) 'BEGIN { printf "%s: %.1f ms per run\n", n, ns / 1e6 }'
}

for pdf in "$@"; do
  echo "== $pdf ($(pdfinfo "$pdf" | awk '/^Pages:/ { print $2 }') pages, $(stat -c %s "$pdf") bytes)"
  for n in 6 400; do
    "$bench" pdf "$pdf" "$n" "$rounds"
    peer "pdftotext -f 1 -l $n" pdftotext -q -f 1 -l "$n" "$pdf" -
  done
done

# 60 KB of certificate and crew-list text in both languages, dates in every form the finder reads.
python3 - "$dir/dates.txt" <<'EOF'
import random, sys
rnd = random.Random(7)
en = ["Date of issue: {d}.{m:02d}.{y}", "valid until {d} {mon} {y}", "the {d}th day of {month} {y}",
      "{month} {d}th, {y}", "expiry {y}-{m:02d}-{d:02d}", "DOB {d:02d}/{m:02d}/{y}",
      "Annual survey within 3 months of the anniversary date", "Port of registry Piraeus",
      "INTERNATIONAL OIL POLLUTION PREVENTION CERTIFICATE", "Seaman's book SB-{n} exp. {d}.{m}.{yy}"]
ru = ["Выдано {d} {rmon} {y} г.", "Действительно до {d:02d}.{m:02d}.{y}", "Дата рождения {d}/{m}/{y}",
      "СВИДЕТЕЛЬСТВО О ПРАВЕ ПЛАВАНИЯ ПОД ГОСУДАРСТВЕННЫМ ФЛАГОМ", "Срок действия {d} {RMON} {y}",
      "Капитан порта подтверждает соответствие требованиям конвенции"]
mons = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
months = ["January", "February", "March", "April", "May", "June", "July", "August", "September",
          "October", "November", "December"]
rmons = ["января", "февраля", "марта", "апреля", "мая", "июня", "июля", "августа", "сентября",
         "октября", "ноября", "декабря"]
out = []
while sum(len(s.encode()) for s in out) < 60_000:
    m = rnd.randint(1, 12)
    v = dict(d=rnd.randint(1, 31), m=m, y=rnd.randint(1960, 2035), yy=rnd.randint(0, 99) % 100,
             mon=mons[m - 1], month=months[m - 1], rmon=rmons[m - 1], RMON=rmons[m - 1].upper(),
             n=rnd.randint(100, 999))
    out.append(rnd.choice(en + ru).format(**v))
open(sys.argv[1], "w").write("\n".join(out))
EOF
echo "== findDates over $(stat -c %s "$dir/dates.txt") bytes of English and Russian text"
"$bench" dates "$dir/dates.txt" "$((rounds * 20))"
mapfile -t pats < <("$bench" patterns)
args=()
for p in "${pats[@]}"; do args+=(-e "$p"); done
echo "ripgrep: $(rg --count-matches "${args[@]}" "$dir/dates.txt") matching lines' matches"
peer "rg --count-matches (the four patterns)" rg --count-matches "${args[@]}" "$dir/dates.txt"
