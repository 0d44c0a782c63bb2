#!/usr/bin/env python3
"""Words of our PDF reader (pdfread_bench --lines) beside pdftotext -layout's.

Both texts are NFKC-normalised and split at blanks and bidirectional marks, each word without
the punctuation at its ends (pdftotext places a comma between right-to-left runs outside
them); a file's agreement is the words both give (as a multiset) over the larger of the two
counts.

  pdf_agree.py BENCH FILE_OR_DIR... [--min 0.99] [--show]

Prints one line per file and the total; exits 1 when a file that pdftotext reads is below
--min (with --min given), 0 otherwise.
"""
import collections, os, subprocess, sys, unicodedata

BIDI = dict.fromkeys(map(ord, "\u200e\u200f\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069"), " ")


def bare(word):
    punct = lambda c: unicodedata.category(c).startswith("P")
    b, e = 0, len(word)
    while b < e and punct(word[b]):
        b += 1
    while e > b and punct(word[e - 1]):
        e -= 1
    return word[b:e]


def words(text):
    text = unicodedata.normalize("NFKC", text).translate(BIDI)
    return collections.Counter(w for w in map(bare, text.split()) if w)


def run(cmd):
    p = subprocess.run(cmd, capture_output=True, timeout=120)
    return p.stdout.decode("utf-8", "replace") if p.returncode == 0 else None


def files(args):
    for a in args:
        if os.path.isdir(a):
            for root, _, names in os.walk(a):
                for n in sorted(names):
                    if n.lower().endswith(".pdf"):
                        yield os.path.join(root, n)
        else:
            yield a


def main():
    argv = sys.argv[1:]
    least = None
    show = "--show" in argv
    if show:
        argv.remove("--show")
    if "--min" in argv:
        i = argv.index("--min")
        least = float(argv[i + 1])
        del argv[i : i + 2]
    bench, paths = argv[0], argv[1:]
    both = total = 0
    low = []
    for path in files(paths):
        theirs = run(["pdftotext", "-layout", "-l", "60", path, "-"])
        if theirs is None:
            continue
        ours = run([bench, "--lines", path])
        t = words(theirs)
        o = words(ours or "")
        n = max(sum(t.values()), sum(o.values()))
        same = sum((t & o).values())
        both += same
        total += n
        share = same / n if n else 1.0
        print(f"{share:7.2%} {same:6d}/{n:<6d} {path}")
        if show and share < 1:
            print("   only pdftotext:", " ".join(list((t - o).elements())[:30]))
            print("   only ours:     ", " ".join(list((o - t).elements())[:30]))
        if least is not None and share < least:
            low.append(path)
    print(f"total: {both / total if total else 1:.2%} of {total} words")
    if low:
        print("below the minimum:", " ".join(low))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
