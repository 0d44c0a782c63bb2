#!/usr/bin/python3
"""Builds the hostile forms of the intake benchmark:

  python3 bench/heavyforms.py OUTDIR

heavy.docx: 800 tables of 50 rows, each row eight labels each with a blank cell after it
(320,000 label/blank pairs, about 116 KB); heavy_cells.docx: 800 tables of 50 rows of eight
cells, each a label with its blank run in the cell ("Name 3: ____", 320,000 places found in
the cells' paragraphs, about 85 KB); heavy.pdf: a form of 60,000 text-field widgets over 60
pages.
"""
import io
import os
import sys
import zipfile

out = sys.argv[1]
W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'


def heavy_docx(path, tables=800, rows=50, labels=8):
    row = "<w:tr>" + "".join(
        f"<w:tc><w:p><w:r><w:t>Name of person {k}:</w:t></w:r></w:p></w:tc><w:tc><w:p/></w:tc>"
        for k in range(1, labels + 1)) + "</w:tr>"
    write_docx(path, row, tables, rows)


def heavy_cells_docx(path, tables=800, rows=50, labels=8):
    row = "<w:tr>" + "".join(
        f"<w:tc><w:p><w:r><w:t>Name {k}: ____</w:t></w:r></w:p></w:tc>"
        for k in range(1, labels + 1)) + "</w:tr>"
    write_docx(path, row, tables, rows)


def write_docx(path, row, tables, rows):
    table = "<w:tbl>" + row * rows + "</w:tbl><w:p/>"
    body = f'<w:document {W}><w:body>' + table * tables + "</w:body></w:document>"
    parts = {
        "[Content_Types].xml":
            '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>',
        "_rels/.rels":
            '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
        "word/document.xml": body,
    }
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for name, data in parts.items():
            z.writestr(name, data)


def heavy_pdf(path, widgets=60000, pages=60):
    objs = {}  # number → bytes
    per = widgets // pages
    page_nums = [3 + p for p in range(pages)]
    first_w = 3 + pages + 1
    font = 3 + pages
    objs[1] = b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + b" ".join(
        b"%d 0 R" % (first_w + i) for i in range(widgets)) + b"] >> >>"
    objs[2] = b"<< /Type /Pages /Count %d /Kids [" % pages + b" ".join(
        b"%d 0 R" % n for n in page_nums) + b"] >>"
    objs[font] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
    for p, n in enumerate(page_nums):
        annots = b" ".join(b"%d 0 R" % (first_w + p * per + i) for i in range(per))
        objs[n] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 %d 0 R >> >> /Annots [" % font
                   + annots + b"] >>")
    for i in range(widgets):
        p = i // per
        x, y = 30 + (i % 20) * 28, 30 + (i // 20 % 50) * 16
        objs[first_w + i] = (b"<< /Type /Annot /Subtype /Widget /FT /Tx /T (f%d) /TU (Name of person %d) "
                             b"/Rect [%d %d %d %d] /P %d 0 R >>" % (i, i, x, y, x + 25, y + 12, page_nums[p]))
    buf = io.BytesIO()
    buf.write(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    top = max(objs)
    offsets = [0] * (top + 1)
    for n in range(1, top + 1):
        offsets[n] = buf.tell()
        buf.write(b"%d 0 obj\n" % n + objs[n] + b"\nendobj\n")
    xref = buf.tell()
    buf.write(b"xref\n0 %d\n0000000000 65535 f \n" % (top + 1))
    for n in range(1, top + 1):
        buf.write(b"%010d 00000 n \n" % offsets[n])
    buf.write(b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (top + 1, xref))
    with open(path, "wb") as f:
        f.write(buf.getvalue())


os.makedirs(out, exist_ok=True)
heavy_docx(os.path.join(out, "heavy.docx"))
heavy_cells_docx(os.path.join(out, "heavy_cells.docx"))
heavy_pdf(os.path.join(out, "heavy.pdf"))
