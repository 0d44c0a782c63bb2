#!/usr/bin/env python3
"""The ship folders' PDF text reader (folder_text_bench json) beside the poppler and qpdf tools.

For each PDF: `pages` and `encrypted` against pdfinfo, `formFields` against the AcroForm's
/Fields in `qpdf --json`, and the words of the first PAGES pages against `pdftotext -l PAGES`
(both NFKC-normalised, split at blanks, punctuation at a word's ends dropped; agreement is the
words both give, as a multiset, over the larger count). With --damage, truncated and
byte-flipped copies of each file are read too: each must answer (text or "pdf_bad") without a
sanitizer report.

  folder_pdf_check.py BENCH FILE_OR_DIR... [--pages 6] [--damage] [--show]
"""
import collections, json, os, random, re, subprocess, sys, tempfile, unicodedata


def bare(word):
    punct = lambda c: unicodedata.category(c).startswith("P")
    b, e = 0, len(word)
    while b < e and punct(word[b]):
        b += 1
    while e > b and punct(word[e - 1]):
        e -= 1
    return word[b:e]


def words(text):
    text = unicodedata.normalize("NFKC", text)
    return collections.Counter(w for w in map(bare, text.split()) if w)


def run(cmd, timeout=300):
    p = subprocess.run(cmd, capture_output=True, timeout=timeout)
    return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")


def files(args):
    for a in args:
        if os.path.isdir(a):
            for root, _, names in os.walk(a):
                for n in sorted(names):
                    if n.lower().endswith(".pdf"):
                        yield os.path.join(root, n)
        else:
            yield a


def info(path):
    rc, out, _ = run(["pdfinfo", path])
    if rc != 0:
        return None
    d = dict(l.split(":", 1) for l in out.splitlines() if ":" in l)
    return int(d.get("Pages", "0").strip() or 0), d.get("Encrypted", "no").strip().startswith("yes")


def qpdf_fields(path):
    rc, out, _ = run(["qpdf", "--json", "--json-key=qpdf", path])
    if rc not in (0, 3):
        return None
    objs = json.loads(out)["qpdf"][1]

    def get(v):
        for _ in range(32):
            if isinstance(v, str) and re.fullmatch(r"\d+ \d+ R", v):
                o = objs.get("obj:" + v, {})
                v = o.get("value", o.get("stream", {}).get("dict"))
            else:
                return v
        return None

    root = get(objs["trailer"]["value"].get("/Root"))
    form = get(root.get("/AcroForm")) if isinstance(root, dict) else None
    fields = get(form.get("/Fields")) if isinstance(form, dict) else None
    return len(fields) if isinstance(fields, list) else 0


def ours(bench, path, pages):
    rc, out, err = run([bench, "json", path, str(pages)])
    faults = "AddressSanitizer" in err or "runtime error" in err or rc not in (0,)
    try:
        return json.loads(out), faults, err
    except ValueError:
        return None, True, err


def main():
    argv = sys.argv[1:]
    pages, damage, show = 6, False, False
    if "--pages" in argv:
        i = argv.index("--pages")
        pages = int(argv[i + 1])
        del argv[i : i + 2]
    if "--damage" in argv:
        damage = True
        argv.remove("--damage")
    if "--show" in argv:
        show = True
        argv.remove("--show")
    bench, paths = argv[0], argv[1:]
    tot = collections.Counter()
    for path in files(paths):
        got, faults, err = ours(bench, path, pages)
        inf, flds = info(path), qpdf_fields(path)
        rc, ref, _ = run(["pdftotext", "-q", "-l", str(pages), path, "-"])
        line = os.path.relpath(path)
        tot["files"] += 1
        if faults or got is None:
            tot["faults"] += 1
            print(f"{line}: FAULT {err[-300:]}")
            continue
        if "err" in got:
            tot["bad"] += 1
            print(f"{line}: {got['err'][:80]} (pdfinfo {'reads' if inf else 'fails'})")
            continue
        marks = []
        if inf:
            tot["pages_ok"] += got["pages"] == inf[0]
            tot["enc_ok"] += got["encrypted"] == inf[1]
            if got["pages"] != inf[0]:
                marks.append(f"pages {got['pages']}/{inf[0]}")
            if got["encrypted"] != inf[1]:
                marks.append(f"encrypted {got['encrypted']}/{inf[1]}")
        if flds is not None:
            tot["fields_ok"] += got["formFields"] == flds
            if got["formFields"] != flds:
                marks.append(f"fields {got['formFields']}/{flds}")
        a, b = words(got["text"]), words(ref if rc == 0 else "")
        common, most = sum((a & b).values()), max(sum(a.values()), sum(b.values()))
        agree = common / most if most else 1.0
        tot["words_common"] += common
        tot["words_most"] += most
        tot["agree99"] += agree >= 0.99
        tot["agree90"] += agree >= 0.90
        print(f"{line}: pages {got['pages']}, words {sum(a.values())}/{sum(b.values())}, "
              f"agreement {agree:.1%}{' ' + ', '.join(marks) if marks else ''}")
        if show and agree < 0.99:
            print("   ours only:", list((a - b).elements())[:15])
            print("   pdftotext only:", list((b - a).elements())[:15])
        if damage:
            data = open(path, "rb").read()
            rnd = random.Random(len(data))
            with tempfile.TemporaryDirectory() as d:
                cut = os.path.join(d, "cut.pdf")
                copies = [data[: len(data) // 2], data[: len(data) * 9 // 10]]
                for _ in range(2):
                    flipped = bytearray(data)
                    for i in rnd.sample(range(len(data)), min(8, len(data))):
                        flipped[i] ^= 0xFF
                    copies.append(bytes(flipped))
                for n, copy in enumerate(copies):
                    open(cut, "wb").write(copy)
                    g, f, e = ours(bench, cut, pages)
                    tot["damaged"] += 1
                    if f or g is None:
                        tot["damage_faults"] += 1
                        print(f"   damaged copy {n}: FAULT {e[-300:]}")
                    elif "err" in g:
                        tot["damaged_bad"] += 1
    n = tot["files"] - tot["faults"] - tot["bad"]
    print(f"total: {tot['files']} files, {tot['bad']} pdf_bad, {tot['faults']} faults; of {n} read: "
          f"pages equal {tot['pages_ok']}, encrypted equal {tot['enc_ok']}, formFields equal "
          f"{tot['fields_ok']}, words {tot['words_common']}/{tot['words_most']} "
          f"({tot['words_common'] / max(1, tot['words_most']):.1%}), files at 99 % {tot['agree99']}, "
          f"at 90 % {tot['agree90']}")
    if damage:
        print(f"damaged copies: {tot['damaged']}, pdf_bad {tot['damaged_bad']}, "
              f"faults {tot['damage_faults']}")
    return 1 if tot["faults"] or tot["damage_faults"] else 0


if __name__ == "__main__":
    sys.exit(main())
