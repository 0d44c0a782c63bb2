#!/usr/bin/python3
"""Writes the workbook fixtures of tests/xlsxfiles, each the kind another writer makes:
   prefixed.xlsx   every SpreadsheetML element under the prefix "x" (the relationships prefix
                   declared on each sheet element), rich text runs, styles and dates;
   isodates.xlsx   cells of type "d" (ISO 8601 dates and date-times) with and without a date style;
   relprefix.xlsx  default namespaces, but relationships parts under "pr" and the sheets'
                   relationship ids under "rel".
Run from anywhere; the outputs are committed."""
import os
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"
HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
TYPES = (HEAD + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
         '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
         '<Default Extension="xml" ContentType="application/xml"/>'
         '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
         '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
         '<Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
         '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>'
         '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
         '</Types>')


def rels(p, items):
    t = lambda n: f"{p}:{n}" if p else n
    decl = f' xmlns:{p}="{PKG}"' if p else f' xmlns="{PKG}"'
    body = "".join(f'<{t("Relationship")} Id="{i}" Type="{REL}/{k}" Target="{target}"/>'
                   for i, k, target in items)
    return HEAD + f'<{t("Relationships")}{decl}>{body}</{t("Relationships")}>'


def write(name, parts):
    with zipfile.ZipFile(os.path.join(HERE, name), "w", zipfile.ZIP_DEFLATED) as z:
        for n, data in parts:
            z.writestr(zipfile.ZipInfo(n, (2024, 3, 5, 12, 0, 0)), data, zipfile.ZIP_DEFLATED)


def book(x, rid, pp, sheets, sst, styles):
    """x: element prefix ("" for default); rid: relationship-id prefix; pp: rels parts' prefix."""
    t = lambda n: f"{x}:{n}" if x else n
    decl = f' xmlns:{x}="{MAIN}"' if x else f' xmlns="{MAIN}"'
    sheet_list = "".join(
        f'<{t("sheet")} name="{n}" sheetId="{i + 1}" {rid}:id="rId{i + 1}" xmlns:{rid}="{REL}"/>'
        for i, (n, _) in enumerate(sheets))
    wb = (HEAD + f'<{t("workbook")}{decl}><{t("workbookPr")}/><{t("sheets")}>{sheet_list}'
          f'</{t("sheets")}><{t("calcPr")} calcId="191029"/></{t("workbook")}>')
    strings = sst(t)
    items = [(f"rId{i + 1}", "worksheet", f"worksheets/sheet{i + 1}.xml") for i in range(len(sheets))]
    items += [("rId8", "styles", "styles.xml"), ("rId9", "sharedStrings", "sharedStrings.xml")]
    parts = [("[Content_Types].xml", TYPES),
             ("_rels/.rels", rels(pp, [("rId1", "officeDocument", "xl/workbook.xml")])),
             ("xl/workbook.xml", wb),
             ("xl/_rels/workbook.xml.rels", rels(pp, items)),
             ("xl/styles.xml", HEAD + f'<{t("styleSheet")}{decl}>{styles(t)}</{t("styleSheet")}>'),
             ("xl/sharedStrings.xml", HEAD + f'<{t("sst")}{decl} count="{len(strings)}" uniqueCount="{len(strings)}">'
              + "".join(strings) + f'</{t("sst")}>')]
    for i, (_, data) in enumerate(sheets):
        parts.append((f"xl/worksheets/sheet{i + 1}.xml",
                      HEAD + f'<{t("worksheet")}{decl}><{t("sheetData")}>{data(t)}</{t("sheetData")}></{t("worksheet")}>'))
    return parts


def styles(t):
    return (f'<{t("numFmts")} count="1"><{t("numFmt")} numFmtId="164" formatCode="dd-mmm-yyyy"/></{t("numFmts")}>'
            f'<{t("fonts")} count="2"><{t("font")}><{t("sz")} val="11"/><{t("name")} val="Calibri"/></{t("font")}>'
            f'<{t("font")}><{t("b")}/><{t("sz")} val="11"/><{t("name")} val="Calibri"/></{t("font")}></{t("fonts")}>'
            f'<{t("fills")} count="2"><{t("fill")}><{t("patternFill")} patternType="none"/></{t("fill")}>'
            f'<{t("fill")}><{t("patternFill")} patternType="gray125"/></{t("fill")}></{t("fills")}>'
            f'<{t("borders")} count="1"><{t("border")}/></{t("borders")}>'
            f'<{t("cellStyleXfs")} count="1"><{t("xf")} numFmtId="0"/></{t("cellStyleXfs")}>'
            f'<{t("cellXfs")} count="4"><{t("xf")} numFmtId="0"/><{t("xf")} numFmtId="14" applyNumberFormat="1"/>'
            f'<{t("xf")} numFmtId="164" applyNumberFormat="1"/><{t("xf")} numFmtId="0" fontId="1" applyFont="1"/></{t("cellXfs")}>')


def sst(t):
    return [f'<{t("si")}><{t("t")}>Name of vessel</{t("t")}></{t("si")}>',
            f'<{t("si")}><{t("r")}><{t("rPr")}><{t("b")}/></{t("rPr")}><{t("t")} xml:space="preserve">Port of </{t("t")}></{t("r")}>'
            f'<{t("r")}><{t("t")}>arrival</{t("t")}></{t("r")}></{t("si")}>',
            f'<{t("si")}><{t("t")}>Northern Tern</{t("t")}></{t("si")}>',
            f'<{t("si")}><{t("t")}>Жук &amp; Щ</{t("t")}></{t("si")}>']


def particulars(t):
    c = lambda ref, body, extra="": f'<{t("c")} r="{ref}"{extra}>{body}</{t("c")}>'
    v = lambda s: f'<{t("v")}>{s}</{t("v")}>'
    return (f'<{t("row")} r="1">' + c("A1", v(0), ' t="s" s="3"') + c("B1", v(2), ' t="s"') + f'</{t("row")}>'
            f'<{t("row")} r="2">' + c("A2", v(1), ' t="s"') + c("B2", v(3), ' t="s"') + f'</{t("row")}>'
            f'<{t("row")} r="3">' + c("A3", f'<{t("is")}><{t("t")}>Gross tonnage</{t("t")}></{t("is")}>', ' t="inlineStr"')
            + c("B3", v(23450)) + c("C3", v("12.75")) + f'</{t("row")}>'
            f'<{t("row")} r="4">' + c("A4", f'<{t("is")}><{t("r")}><{t("t")}>Date of </{t("t")}></{t("r")}>'
                                        f'<{t("r")}><{t("rPr")}><{t("i")}/></{t("rPr")}><{t("t")}>arrival</{t("t")}></{t("r")}></{t("is")}>', ' t="inlineStr"')
            + c("B4", v(45356), ' s="1"') + c("C4", v(45357), ' s="2"') + f'</{t("row")}>'
            f'<{t("row")} r="6">' + c("A6", v(1), ' t="b"') + c("B6", f'<{t("f")}>B3*2</{t("f")}>' + v(46900)) + f'</{t("row")}>')


def crew(t):
    c = lambda ref, body, extra="": f'<{t("c")} r="{ref}"{extra}>{body}</{t("c")}>'
    return (f'<{t("row")} r="1">' + c("A1", f'<{t("v")}>1</{t("v")}>') + c("B1", f'<{t("v")}>2</{t("v")}>', ' t="s"') + f'</{t("row")}>')


def isodates(t):
    c = lambda ref, val, extra="": f'<{t("c")} r="{ref}" t="d"{extra}><{t("v")}>{val}</{t("v")}></{t("c")}>'
    s = lambda ref, text: f'<{t("c")} r="{ref}" t="inlineStr"><{t("is")}><{t("t")}>{text}</{t("t")}></{t("is")}></{t("c")}>'
    return (f'<{t("row")} r="1">' + s("A1", "Date of arrival") + c("B1", "2024-03-05T00:00:00", ' s="2"') + f'</{t("row")}>'
            f'<{t("row")} r="2">' + s("A2", "Date of departure") + c("B2", "2024-03-07T18:30:00", ' s="1"') + f'</{t("row")}>'
            f'<{t("row")} r="3">' + s("A3", "Date of issue") + c("B3", "2019-11-30") + f'</{t("row")}>'
            f'<{t("row")} r="4">' + s("A4", "Expiry") + c("B4", "2029-11-29T00:00:00Z", ' s="2"') + f'</{t("row")}>')


write("prefixed.xlsx", book("x", "r", "", [("Particulars", particulars), ("Crew", crew)], sst, styles))
write("isodates.xlsx", book("", "r", "", [("Dates", isodates)], sst, styles))
write("relprefix.xlsx", book("", "rel", "pr", [("Particulars", particulars)], sst, styles))
