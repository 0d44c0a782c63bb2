#!/bin/bash
# Mail readers' benchmark: generates COUNT mails (mixed plain, HTML, attachments,
# utf-8/windows-1251/KOI8-R, one in ten an Outlook .msg), then, ROUNDS times and the
# readers in turn, reads its .eml files with mailbench (optimised build: the program's
# loop on its threads, and one thread beside it), GMime (bench/mail_gmime.c, where
# libgmime-3.0-dev is installed) and Python's email package, and the whole folder with
# mailbench, printing mails per second and peak memory of each run and the median of
# the rounds. OLD_MAILBENCH names a mailbench built from an earlier commit, run beside
# the new one on the same files. Given a folder of outside mails too, it reads that
# folder with both readers and prints how alike they read it (bench/mail_agree.py).
#
#   [BUILD=tree] [OLD_MAILBENCH=path] bench/mailcompare.sh [COUNT=10000] [OUTSIDE_FOLDER] [ROUNDS=5]
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-10000}
outside=${2:-}
rounds=${3:-5}
old=${OLD_MAILBENCH:-}
build=${BUILD:-build/bench}  # a configured tree of your own: BUILD=build/rel
jobs=$(($(nproc) < 8 ? $(nproc) : 8))
[[ -f $build/build.ninja ]] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINMAR_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target mailgen mailbench >/dev/null
gmime=""
cmake --build "$build" -j "$jobs" --target mail_gmime >/dev/null 2>&1 && gmime=$build/mail_gmime
[[ -n $gmime ]] || echo "GMime not found (libgmime-3.0-dev): its figures are left out"

dir=$(mktemp -d /tmp/brinmar-mails-XXXXXX)
trap 'rm -rf "$dir"' EXIT
"$build/mailgen" "$dir" "$count"
# The .eml files alone, linked, for the readers that read nothing else.
mkdir "$dir/eml"
ln "$dir"/*.eml "$dir/eml/"
echo "folder: $(du -sh "$dir" | cut -f1); $(nproc) cores, load:$(uptime | sed 's/.*load average://')"
# Each run's lines, marked with the files it read.
run() {
  local label=$1
  shift
  "$@" | sed "s/^/$label| /"
}
# Each reader once to warm the page cache, then the rounds, the readers in turn.
"$build/mailbench" "$dir" >/dev/null
[[ -z $gmime ]] || "$gmime" "$dir" >/dev/null
for ((r = 1; r <= rounds; r++)); do
  [[ -z $old ]] || run ".eml, old" "$old" "$dir/eml"
  run ".eml" "$build/mailbench" "$dir/eml"
  [[ -z $gmime ]] || run ".eml" "$gmime" "$dir"
  run ".eml" python3 bench/mail_py.py "$dir"
  [[ -z $old ]] || run "folder, old" "$old" "$dir"
  run "folder" "$build/mailbench" "$dir"
done | tee "$dir/runs.txt"
echo "load at the end:$(uptime | sed 's/.*load average://')"
echo "median of $rounds rounds:"
python3 - "$dir/runs.txt" <<'PY'
import re, statistics, sys
runs = {}
for line in open(sys.argv[1]):
    label, _, rest = line.partition("| ")
    who = rest.split(":")[0].split()[0]
    key = f"{label}: {who}"
    m = re.search(r"in [0-9.]+ s(?: on (\d+) threads)?: ([0-9]+) mails/s, peak memory ([0-9.]+) MiB", rest)
    if m:
        how = f"{m[1]} threads" if m[1] else "one thread"
        runs.setdefault((key, f"all files, {how}"), []).append((float(m[2]), float(m[3])))
        continue
    kind = re.search(r"\b(eml|msg)\b", rest)
    thr = re.search(r"(\d+) threads", rest)
    how = f"{thr[1]} threads" if thr else "one thread"
    for what, rate in re.findall(r"(parse only|whole loop):? ([0-9]+) mails/s", rest):
        runs.setdefault((key, f"{kind[1] if kind else ''} {what}, {how}"), []).append((float(rate), None))
med = {}
for (who, what), vals in runs.items():
    rate = statistics.median(v[0] for v in vals)
    mem = [v[1] for v in vals if v[1] is not None]
    med[(who, what)] = (rate, statistics.median(mem) if mem else None)
    extra = f", peak memory {med[(who, what)][1]:.1f} MiB" if mem else ""
    print(f"  {who} — {what}: {rate:.0f} mails/s{extra}")
g = next((v for (who, what), v in med.items() if who == ".eml: gmime"), None)
if g:
    for (who, what), (rate, mem) in med.items():
        if who.startswith(".eml: mailbench") and what.startswith("all files"):
            print(f"  {who} ({what}) beside GMime: {rate / g[0]:.2f}x the mails a second, "
                  f"{mem / g[1]:.2f}x the memory")
PY
if [[ -n $outside ]]; then
  "$build/mailbench" --json "$outside" >"$dir/ours.jsonl"
  python3 bench/mail_py.py --json "$outside" >"$dir/py.jsonl"
  python3 bench/mail_agree.py "$dir/ours.jsonl" "$dir/py.jsonl"
fi
