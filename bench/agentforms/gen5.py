#!/usr/bin/python3
"""Agent forms for measuring the fill, set 5: scanned forms (A4 pages drawn at 290 dpi, as the
browser runner renders them) with crew tables whose headers are left-aligned, centred over
row rules, or ruled all round, labels with their printed lines and a heading over the table.
Besides OUTDIR/<form>.pdf it writes OUTDIR/<form>.pages.json, the page records the runner
posts: the words Debian's tesseract reads (the English data the program packs, --psm 3
--oem 1) and the boxes and rules the runner finds (scanpage.js).

want.json as in gen1.py; a scan's locators are in points from the page's top left:
"r:X1,Y1,X2,Y2" the words starting in that rectangle; "c:X1,X2,Y0,I" the I-th line (from 0)
of the words starting between X1 and X2 below Y0, one column of a table."""
import gzip, json, os, shutil, subprocess, sys, tempfile
from PIL import Image, ImageDraw, ImageFont

OUT = sys.argv[1]; os.makedirs(OUT, exist_ok=True)
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
DPI = 290
K = DPI / 72
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
WANT = {}
TMP = tempfile.mkdtemp()
with gzip.open(f"{ROOT}/node_modules/@tesseract.js-data/eng/4.0.0_best_int/eng.traineddata.gz") as z:
    open(f"{TMP}/eng.traineddata", "wb").write(z.read())


class Page:
    def __init__(self):
        self.im = Image.new("L", (round(595 * K), round(842 * K)), 255)
        self.d = ImageDraw.Draw(self.im)

    def text(self, x, y, s, size=11, bold=False, centre=None):
        """Text with its baseline at y; `centre` = (x1, x2) centres it between them."""
        f = ImageFont.truetype(BOLD if bold else FONT, round(size * K))
        if centre:
            w = self.d.textlength(s, font=f) / K
            x = (centre[0] + centre[1]) / 2 - w / 2
        self.d.text((x * K, y * K), s, font=f, fill=0, anchor="ls")

    def hline(self, x1, x2, y):
        self.d.line([(x1 * K, y * K), (x2 * K, y * K)], fill=0, width=3)

    def vline(self, x, y1, y2):
        self.d.line([(x * K, y1 * K), (x * K, y2 * K)], fill=0, width=3)

    def save(self, name):
        png = f"{TMP}/{name}.png"
        self.im.save(png, dpi=(DPI, DPI))
        subprocess.run(["img2pdf", "--imgsize", f"{DPI}dpi", "-o", f"{OUT}/{name}.pdf", png], check=True)
        subprocess.run(["tesseract", png, f"{TMP}/{name}", "--tessdata-dir", TMP, "-l", "eng",
                        "--psm", "3", "--oem", "1", "-c", "tessedit_create_tsv=1"],
                       check=True, capture_output=True)
        self.im.convert("RGBA").save(f"{TMP}/{name}.rgba.png")
        raw = self.im.convert("RGBA").tobytes()
        open(f"{TMP}/{name}.rgba", "wb").write(raw)
        w, h = self.im.size
        found = json.loads(subprocess.run(
            ["node", f"{HERE}/scanpage.js", f"{TMP}/{name}.rgba", str(w), str(h), str(DPI)],
            check=True, capture_output=True, text=True).stdout)
        pw, ph = w / K, h / K
        rec = {"page": 1, "w": pw, "h": ph, "dpi": DPI, "tf": [1, 0, 0, -1, 0, ph],
               "tsv": open(f"{TMP}/{name}.tsv").read(), "lang": "eng", "conf": 90}
        rec.update(found)
        json.dump([rec], open(f"{OUT}/{name}.pages.json", "w"))


CREW = [("Name", "family"), ("Rank", "rank"), ("Nationality", "nationality"),
        ("Date of birth", "dob")]


def crew_form(name, cols, head, ruled_rows, ruled_cols):
    """A header block with printed lines, a heading, and a crew list: `cols` the column edges
    from No. to the right end, `head` "left" or "centre"."""
    p = Page()
    p.text(72, 70, "VESSEL ARRIVAL PARTICULARS", size=16, bold=True)
    want = []
    for y, label, w in ((120, "Name of ship:", "k:vessel.name"),
                        (150, "Port of arrival:", "k:voyage.port"),
                        (180, "Last port of call:", "k:voyage.last_port")):
        p.text(72, y, label)
        p.hline(200, 430, y + 2)
        want.append([f"r:199,{y - 14},431,{y + 3}", w])
    p.text(72, 225, "CREW LIST", size=12, bold=True)
    want.append(["r:150,210,523,232", ""])  # nothing belongs beside the heading
    top, pitch = 240, 20
    heads = ["No."] + [h for h, _ in CREW]
    for i, h in enumerate(heads):
        x1, x2 = cols[i], cols[i + 1]
        if head == "left":
            p.text(x1 + 3, top + 14, h)
        else:
            p.text(0, top + 14, h, centre=(x1, x2))
    rows = 8
    if ruled_rows:
        for r in range(rows + 2):
            p.hline(cols[0], cols[-1], top + r * pitch)
    if ruled_cols:
        for x in cols:
            p.vline(x, top, top + (rows + 1) * pitch)
    for i in range(3):
        for c, (_, f) in enumerate(CREW):
            want.append([f"c:{cols[c + 1]},{cols[c + 2]},{top + pitch},{i}", f"crew:{i}:{f}"])
    p.save(name)
    WANT[f"{name}.pdf"] = want


COLS = [72, 100, 250, 370, 460, 540]
crew_form("s5_crew_left", COLS, "left", False, False)
crew_form("s5_crew_centred", COLS, "centre", True, False)
crew_form("s5_crew_ruled", COLS, "centre", True, True)
json.dump(WANT, open(f"{OUT}/want.json", "w"), indent=1, ensure_ascii=False)
shutil.rmtree(TMP)
print(len(WANT), "forms,", sum(len(v) for v in WANT.values()), "blanks")
