#include "ship/particulars.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "fill/keys.h"
#include "forms/docx.h"
#include "forms/testzip.h"
#include "forms/xlsx.h"
#include "pdf/open.h"
#include "pdf/testpdf.h"
#include "platform/image.h"

namespace brinmar::docs {
namespace {

// Every cell of the rows as "page:x:text" (confidence when not 100), rows apart by " / ".
std::string dump(const std::vector<pRowT>& rows) {
  std::string out;
  for (const pRowT& r : rows) {
    if (!out.empty()) out += " / ";
    for (size_t i = 0; i < r.Cells.size(); ++i) {
      const pCellT& c = r.Cells[i];
      out += fmt::format("{}{}:{}:{}", i ? " " : "", r.Page, c.X, c.T);
      if (c.Conf != 100) out += fmt::format("@{}", c.Conf);
      if (c.Bold) out += "!";
    }
  }
  return out;
}

std::string sheet(std::string_view rows, std::string_view after = "") {
  return "<worksheet "
         "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
         std::string(rows) + "</sheetData>" + std::string(after) + "</worksheet>";
}

std::string cell(std::string_view ref, std::string_view text) {
  return fmt::format(R"(<c r="{}" t="inlineStr"><is><t>{}</t></is></c>)", ref, text);
}

// A workbook of sheets, a name starting with "!" hidden.
std::string workbook(const std::vector<std::pair<std::string, std::string>>& sheets) {
  auto rels = [](const std::vector<std::pair<std::string, std::string>>& t) {
    std::string out =
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    for (const auto& [id, target] : t)
      out += "<Relationship Id=\"" + id + "\" Type=\"t\" Target=\"" + target + "\"/>";
    return out + "</Relationships>";
  };
  std::string wb =
      R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)";
  std::vector<std::pair<std::string, std::string>> targets;
  std::vector<TestPart> parts = {{"_rels/.rels", rels({{"rId1", "xl/workbook.xml"}})}};
  for (size_t i = 0; i < sheets.size(); ++i) {
    const std::string id = fmt::format("rId{}", i + 1);
    const bool hidden = sheets[i].first.starts_with('!');
    wb += fmt::format(R"(<sheet name="S{}" sheetId="{}" r:id="{}"{}/>)", i + 1, i + 1, id,
                      hidden ? R"( state="hidden")" : "");
    targets.emplace_back(id, fmt::format("worksheets/sheet{}.xml", i + 1));
    parts.push_back({fmt::format("xl/worksheets/sheet{}.xml", i + 1), sheets[i].second});
  }
  parts.push_back({"xl/workbook.xml", wb + "</sheets></workbook>"});
  parts.push_back({"xl/_rels/workbook.xml.rels", rels(targets)});
  return makeZip(parts);
}

std::string docxBody(std::string_view body) {
  return makeDocx(
      R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)" +
      std::string(body) + "</w:body></w:document>");
}

std::string tc(std::string_view text, std::string_view pr = "") {
  return fmt::format("<w:tc><w:tcPr>{}</w:tcPr><w:p><w:r><w:t>{}</w:t></w:r></w:p></w:tc>", pr,
                     text);
}

// One TSV word record: block/paragraph/line, left, width, height, confidence, text.
std::string word(int line, double left, double width, double height, std::string_view conf,
                 std::string_view text) {
  return fmt::format("5\t1\t1\t1\t{}\t1\t{}\t10\t{}\t{}\t{}\t{}\n", line, left, width, height, conf,
                     text);
}

// A light grey PNG of the size; empty when it could not be made.
std::string pngOf(int w, int h) {
  auto img = brinmar::imageFromPixels(std::string(size_t(w) * h, '\xe0'), w, h, 1);
  if (!img) return "";
  auto png = brinmar::writePNG(*img);
  return png ? *png : "";
}

TEST(PartRows, EachReaderGivesRowsOfCells) {
  struct Case {
    std::string name;
    std::function<std::vector<pRowT>()> read;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"pdf page of blanks, then a page of text",
       [] {
         auto pdf = openPDF(makePDF({{"BT /F1 12 Tf 72 700 Td (   ) Tj ET",
                                      "BT /F1 12 Tf 72 700 Td (Flag) Tj 200 0 Td (Malta) Tj ET"}}));
         return pdf ? partRowsPDF(*pdf) : std::vector<pRowT>{};
       },
       "2:72:Flag 2:272:Malta"},
      {"word row of name, merged continuation, value; an empty paragraph",
       [] {
         auto doc = openDOCX(
             docxBody("<w:p/><w:p><w:pPr><w:rPr><w:b/></w:rPr></w:pPr><w:r><w:rPr><w:b/></w:rPr>"
                      "<w:t>DIMENSIONS</w:t></w:r></w:p><w:tbl><w:tr>" +
                      tc("Length") + tc("", "<w:vMerge w:val=\"restart\"/>") + tc("199.9") +
                      "</w:tr><w:tr>" + tc("Breadth") + tc("", "<w:vMerge/>") + tc("32.2") +
                      "</w:tr><w:tr>" + tc("") + tc("") + "</w:tr></w:tbl>"));
         return doc ? partRowsDOCX(**doc) : std::vector<pRowT>{};
       },
       "1:0:DIMENSIONS! / 1:0:Length 1:200:199.9 / 1:0:Breadth 1:200:32.2"},
      {"sheets visible, hidden, visible; merged A1:C1",
       [] {
         auto book = openXLSX(workbook(
             {{"S1", sheet("<row r=\"1\">" + cell("A1", "Ship particulars") +
                               cell("B1", "hidden by merge") + "</row><row r=\"2\">" +
                               cell("A2", "Flag") + cell("B2", " Malta ") + "</row>",
                           "<mergeCells><mergeCell ref=\"A1:C1\"/></mergeCells>")},
              {"!S2", sheet("<row r=\"1\">" + cell("A1", "Secret") + "</row>")},
              {"S3",
               sheet("<row r=\"4\">" + cell("B4", "GT") + cell("D4", "23,456") + "</row>")}}));
         if (!book) ADD_FAILURE() << book.error().text();
         return book ? partRowsXLSX(**book) : std::vector<pRowT>{};
       },
       "1:100:Ship particulars / 1:100:Flag 1:200:Malta / 3:200:GT 3:400:23,456"},
      {"ocr words: gap 10 under the limit 44 joins, 100 splits; -1 dropped, text conf 0",
       [] {
         return partRowsOCR(
             "level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop"
             "\twidth\theight\tconf\ttext\n" +
                 word(1, 100, 80, 20, "90", "Gross") + word(1, 190, 110, 20, "80", "tonnage") +
                 word(1, 400, 50, 20, "70", "23,456") + word(1, 500, 20, 20, "-1", "junk") +
                 word(2, 100, 50, 20, "x", "Flag\tstate\r"),
             3);
       },
       "3:100:Gross tonnage@85 3:400:23,456@70 / 3:100:Flag state@0"},
      {"ocr blocks: a value block's lines join the label lines they stand beside",
       [] {
         auto w = [](int block, double left, double top, std::string_view text) {
           return fmt::format("5\t1\t{}\t1\t1\t1\t{}\t{}\t60\t20\t90\t{}\n", block, left, top,
                              text);
         };
         return partRowsOCR(w(1, 100, 10, "Flag") + w(2, 100, 40, "GT") + w(3, 400, 12, "Malta") +
                                w(4, 400, 41, "23,456") + w(5, 100, 45, "Below"),
                            1);
       },
       "1:100:Flag@90 1:400:Malta@90 / 1:100:GT@90 1:400:23,456@90 / 1:100:Below@90"},
      {"text: separators, '|' between blanks only, form feeds split pages",
       [] {
         return partRowsText(
             "   Gross tonnage   12 345\nFlag | Malta\nFlag |Malta\n\nPage one\fPage two\f\fEnd");
       },
       "1:100:Gross tonnage 1:200:12 345 / 1:0:Flag 1:100:Malta / 1:0:Flag |Malta / "
       "1:0:Page one / 2:0:Page two / 4:0:End"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dump(c.read()), c.want);
  }
  EXPECT_EQ(rowsText({{1, {{.T = "A"}, {.T = "B"}}}, {1, {{.T = "C"}}}}), "A B\nC\n");
  EXPECT_EQ(rowsText({}), "");
}

TEST(PartMatch, LabelsSectionsAndSkips) {
  const KeyOK all = partKeyOK;
  struct Case {
    std::string label, section;
    std::string key;
    double score;
  };
  const Case cases[] = {
      {"Vessel's name", "", "vessel.name", 1},
      {"1.1  Name of ship:", "", "vessel.name", 1},
      {"Name", "", "vessel.name", 1},
      {"Length overall (LOA)", "", "vessel.loa", 1},
      {"Length overall (m)", "", "vessel.loa", 1},  // the unit goes with the tail
      {"Tonnage (GRT)", "", "vessel.gt", 0.97},     // the inside of the parentheses
      {"Nationality", "", "vessel.flag", 1},
      {"Gross tonnage / Валовая вместимость", "", "vessel.gt", 0.97},  // two languages
      {"Winter draft", "", "", 0},
      {"Ex-names", "", "", 0},
      {"Keel to mast", "", "", 0},
      {"Suez canal net tonnage", "", "", 0},
      {std::string(91, 'a'), "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label + " under " + c.section);
    const PartKey k = partMatch(c.label, c.section, all);
    EXPECT_EQ(k.key, c.key);
    EXPECT_DOUBLE_EQ(k.score, c.score);
  }
  // Under a crew heading "Nationality" is not the flag through the import's own synonyms.
  EXPECT_LT(partMatch("Nationality", "Crew and officers", all).score, 0.9);
  // Under an owner's heading a bare "Name" is never the ship's.
  for (std::string_view section : {"Registered owner", "OWNERSHIP AND OPERATION"}) {
    const PartKey k = partMatch("Name", section, all);
    EXPECT_NE(k.key, "vessel.name") << section;
    if (!k.key.empty()) EXPECT_LE(k.score, 0.95);
  }
  EXPECT_EQ(partMatch("Flag", "", [](std::string_view k) { return k != "vessel.flag"; }).key, "");
  EXPECT_EQ(partLabel("Deadweight, MT"), (std::pair<std::string, std::string>{"Deadweight", "mt"}));
  EXPECT_EQ(partLabel("2.3.1 P & l Club:"), (std::pair<std::string, std::string>{"P&I Club", ""}));
  EXPECT_TRUE(partKeyOK("isps.issc_no"));
  EXPECT_FALSE(partKeyOK("agent.name"));
  EXPECT_FALSE(partKeyOK("bw.exchange_method"));
  EXPECT_FALSE(partKeyOK("master.name"));
  EXPECT_LT(keyOrder("vessel.name"), keyOrder("vessel.gt"));
  EXPECT_EQ(keyOrder("custom.x"), keyOrder("custom.y"));
}

TEST(PartValue, ChecksAndConvertsByKey) {
  struct Case {
    std::string key, raw, hint;
    std::string v, unit, note;
    double conf;
  };
  const Case cases[] = {
      {"vessel.imo", "9876543", "", "9876543", "", "", 1},
      {"vessel.imo", "9098821", "", "9098821", "", "imo_check", 0.6},
      {"vessel.imo", "9 876 543", "", "9876543", "", "", 1},
      {"vessel.imo", "9.876.543", "", "9876543", "", "", 1},
      {"vessel.imo", "IMO 9876543", "", "9876543", "", "", 1},  // the usual writing
      {"vessel.imo", "98765432", "", "", "", "", 0},            // eight digits
      {"vessel.mmsi", "MMSI 538 001 234", "", "538001234", "", "", 1},
      {"vessel.mmsi", "MMSI 123456789", "", "123456789", "", "", 1},
      {"vessel.name", "M/V  Sea   Breeze", "", "SEA BREEZE", "", "", 1},
      {"vessel.loa", "656 ft", "", "199.949", "ft", "conv", 1},
      {"vessel.loa", "199.90 m", "", "199.9", "", "", 1},
      {"vessel.loa", "199,90", "", "199.9", "", "", 1},
      {"vessel.loa", "600", "", "", "", "", 0},
      {"vessel.freeboard", "3245", "", "3.245", "mm", "mm", 1},
      {"vessel.freeboard", "3245 m", "", "", "", "", 0},
      {"vessel.dwt", "50,000 long tons", "", "50,802", "long t", "conv", 1},
      {"vessel.dwt", "50,000 MT", "", "50,000", "", "", 1},
      {"vessel.power", "9,960 kW", "", "9,960", "", "", 1},
      {"vessel.power", "13,540 bhp", "", "10,097", "bhp", "conv", 1},
      {"vessel.power", "13,540 PS", "", "9,959", "ps", "conv", 1},
      {"vessel.power", "13,540 HP", "", "13,540 HP", "hp", "unit_kept", 0.9},
      {"vessel.speed", "14.5 knots", "", "14.5", "", "", 1},
      {"vessel.speed", "45", "", "", "", "", 0},
      {"vessel.gt", "23,456", "", "23,456", "", "", 1},
      {"vessel.gt", "23,456.7", "", "", "", "", 0},
      {"vessel.cargo_capacity", "25,000 bbls", "", "3,975", "bbls", "conv", 1},
      {"vessel.cargo_capacity", "50,000 cu ft", "", "1,416", "ft3", "conv", 1},
      {"vessel.cargo_capacity", "7 holds / 7 hatches", "", "", "", "", 0},  // a count
      {"vessel.cargo_capacity", "2,500 t", "", "", "", "", 0},              // a mass
      {"vessel.cargo_capacity", "52,000 m³ (100%)", "", "52,000", "", "", 1},
      {"vessel.cargo_capacity", "52 000 cubic metres", "", "52,000", "", "", 1},
      {"vessel.cargo_capacity", "52 000 м3", "", "52,000", "", "", 1},
      {"bw.capacity", "12,500 (100%)", "m3", "12,500", "", "", 1},
      {"vessel.loa", "199.9", "ft", "60.93", "ft", "conv", 1},  // the label's unit
      {"vessel.callsign", "9 V 2 AB", "", "9V2AB", "", "", 1},
      {"vessel.callsign", "ABCDEFG", "", "", "", "", 0},
      {"vessel.callsign", "A1", "", "", "", "", 0},
      {"vessel.flag", "Country", "", "", "", "", 0},
      {"vessel.flag", "Malta", "", "Malta", "", "", 1},
      {"vessel.year", "Delivered 12 March 2009", "", "2009", "", "", 1},
      {"vessel.email", "Mail: Master@Ship.Example.com", "", "master@ship.example.com", "", "", 1},
      {"isps.issc_no", "12 March 2024", "", "", "", "", 0},
      {"isps.issc_expiry", "1 Mar 2025", "", "2025-03-01", "", "", 1},
      {"vessel.builder", std::string(161, 'b'), "", "", "", "", 0},
      {"no.such_key", "x", "", "", "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " = " + c.raw);
    const PartValue v = partValue(c.key, c.raw, c.hint);
    EXPECT_EQ(v.v, c.v);
    EXPECT_EQ(v.unit, c.unit);
    EXPECT_EQ(v.note, c.note);
    EXPECT_DOUBLE_EQ(v.conf, c.conf);
  }
  EXPECT_EQ(fmtNum(3, 199.9), "199.9");
  EXPECT_EQ(fmtNum(0, 50802.35), "50,802");
  EXPECT_EQ(fmtNum(3, 12345), "12,345");
}

// The candidates as "key=v@conf[note]" in order.
std::string cands(const std::vector<PartField>& fs) {
  std::string out;
  for (const PartField& f : fs) {
    if (!out.empty()) out += " ";
    out += fmt::format("{}={}@{}", f.Key, f.V, f.Conf);
    if (!f.Note.empty()) out += "[" + f.Note + "]";
  }
  return out;
}

TEST(PartExtract, RowWalkLayouts) {
  struct Case {
    std::string name, text;
    std::string want;
  };
  const Case cases[] = {
      {"ship particulars.txt", "Gross tonnage | 23,456", "vessel.gt=23,456@1"},
      {"notes.txt", "Gross tonnage | 23,456", "vessel.gt=23,456@0.95"},  // "other"
      {"ship particulars.txt", "1.2 | Length overall (m) | 199.90", "vessel.loa=199.9@1"},
      {"ship particulars.txt", "Call sign: 9V2AB", "vessel.callsign=9V2AB@1"},
      {"ship particulars.txt", "Deadweight ........ 50,000 MT", "vessel.dwt=50,000@1"},
      {"ship particulars.txt", "Call sign\n12:30 hrs", ""},  // a time is no pair, nor a sign
      {"ship particulars.txt", "Main engine | 1 | 6-cylinder two-stroke diesel",
       "vessel.engine=1 x 6-cylinder two-stroke diesel@1"},
      {"ship particulars.txt", "OWNERSHIP AND OPERATION\nName | Ocean Holdings Ltd", ""},
      {"ship particulars.txt", "Gross tonnage\n23,456", "vessel.gt=23,456@0.9"},
      {"ship particulars.txt", "Gross tonnage\nNet tonnage\n12,000", "vessel.nt=12,000@0.9"},
      {"ship particulars.txt",
       "LOADLINE INFORMATION\n | Freeboard | Draft | Deadweight\n"
       "Summer | 3,245 mm | 12.50 | 50,000\nWinter | 3,400 mm | 12.20 | 48,000",
       "vessel.freeboard=3.245@0.95[conv] vessel.draft_summer=12.5@0.95 vessel.dwt=50,000@0.95"},
      {"ship particulars.txt", "Flag / Port of registry | PANAMA / PANAMA CITY",
       "vessel.flag=PANAMA@0.97 vessel.port_reg=PANAMA CITY@0.97"},
      {"ship particulars.txt", "Vessel's name | M/V SEA BREEZE",
       "vessel.name=SEA BREEZE@1 vessel.prefix=MV@0.9"},
      {"load line certificate.txt",
       "INTERNATIONAL LOAD LINE CERTIFICATE\nGross tonnage | 23,456\nFreeboard | 3245 mm",
       "vessel.freeboard=3.245@1[conv]"},
      {"issc.txt",
       "INTERNATIONAL SHIP SECURITY CERTIFICATE\nCertificate Number | 12345/ISSC\n"
       "Certificate Number | 999/X\nDate of issue | 5 March 2022",
       "isps.issc_issued=2022-03-05@0.95 isps.issc_no=12345/ISSC@0.9[cert]"},
      {"ship particulars.txt", "Lifeboats | 2 x 30 persons\nLifeboats | 1 x 6 persons, rescue",
       "vessel.lifeboats=2 x 30 persons; 1 x 6 persons, rescue@1"},
      {"ship particulars.txt", "Gross tonnage | 23,456\nGRT | 23,460", "vessel.gt=23,456@1"},
      {"ship particulars.txt", "IMO number | N/A\nIMO number | 9876543", "vessel.imo=9876543@1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + ": " + c.text);
    const PartRead r = partExtract(c.name, c.text);
    EXPECT_EQ(cands(r.cands), c.want);
    EXPECT_EQ(r.file.Kind, "text");
    EXPECT_EQ(r.file.Via, "text");
    EXPECT_EQ(r.file.Fields, int(r.cands.size()));
  }
}

TEST(PartExtract, DedupeKeepsCloseDifferentValues) {
  auto rows = [](double second) {
    return std::vector<pRowT>{{1, {{.T = "Gross tonnage"}, {.T = "23,456", .X = 100}}},
                              {1, {{.T = "GT"}, {.T = "32,456", .X = 100, .Conf = second}}}};
  };
  // From OCR the confidences follow the cells': 100 gives 0.9, 80 gives 0.9 × 0.89.
  EXPECT_EQ(cands(partFromRows(rows(100), "ship particulars", true).first),
            "vessel.gt=23,456@0.9 vessel.gt=32,456@0.9");
  EXPECT_EQ(cands(partFromRows(rows(40), "ship particulars", true).first), "vessel.gt=23,456@0.9");
}

TEST(PartExtract, FilesByExtension) {
  std::string png;
  {
    // A 1000 × 1500 grey picture.
    png = pngOf(1000, 1500);
    ASSERT_FALSE(png.empty());
  }
  struct Case {
    std::string name, data;
    std::string kind, via, err;
    bool ocr;
    int pages;
  };
  const Case cases[] = {
      {"scan.pdf", makePDF({{"BT /F1 12 Tf 72 700 Td (Ship No 1) Tj ET"}}), "pdf", "scan", "", true,
       1},
      {"photo.PNG", png, "pdf", "scan", "", true, 1},
      {"broken.pdf", "%PDF-1.4 nothing", "pdf", "", "bad_file", false, 0},
      {"old.doc", "x", "legacy", "", "legacy", false, 0},
      {"a.zip", "x", "unknown", "", "unsupported", false, 0},
      {"dir.v2/noext", "x", "unknown", "", "unsupported", false, 0},
      {"sheet.xlsx", "not a zip", "xlsx", "", "bad_file", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PartRead r = partExtract(c.name, c.data);
    EXPECT_EQ(r.file.Kind, c.kind);
    EXPECT_EQ(r.file.Via, c.via);
    EXPECT_EQ(r.file.Err, c.err);
    EXPECT_EQ(r.file.NeedOCR, c.ocr);
    EXPECT_EQ(r.file.NeedOCR, !r.file.scan.empty());
    EXPECT_EQ(r.file.Pages, c.pages);
    EXPECT_TRUE(r.cands.empty());
  }
  EXPECT_EQ(partExtract("dir/scan.pdf", cases[0].data).file.Name, "scan.pdf");
  EXPECT_EQ(partExtract("tiny.png", pngOf(49, 60)).file.Err, "bad_file");
}

}  // namespace
}  // namespace brinmar::docs
