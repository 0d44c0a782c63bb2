#include "pdf/open.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "pdf/testpdf.h"
#include "platform/files.h"

namespace brinmar::docs {
namespace {

TEST(OpenPDF, BadFiles) {
  const std::string good = makePDF({.contents = {words(3)}});
  const std::pair<std::string, std::string> cases[] = {
      {"not a PDF", "hello, this is no PDF at all"},
      {"empty", ""},
      {"truncated", good.substr(0, good.size() / 3)},
      {"locked", makePDF({.contents = {words(3)}, .user = "secret"})},
  };
  for (auto& [name, data] : cases) {
    auto doc = openPDF(data);
    ASSERT_FALSE(doc) << name;
    EXPECT_EQ(doc.error().code, "bad_file") << name;
    EXPECT_FALSE(doc.error().detail.empty()) << name;
  }
}

// The reader's reason for a file that asks for a password names the file by its own name.
TEST(OpenPDF, LockedFileNamedInTheError) {
  const std::string locked = makePDF({.contents = {words(3)}, .user = "secret"});
  auto doc = openPDF(locked, "Crew list 12.pdf");
  ASSERT_FALSE(doc);
  EXPECT_EQ(doc.error().code, "bad_file");
  EXPECT_NE(doc.error().detail.find("Crew list 12.pdf"), std::string::npos) << doc.error().detail;
  EXPECT_NE(doc.error().detail.find("password"), std::string::npos) << doc.error().detail;
  EXPECT_EQ(doc.error().detail.find("form.pdf"), std::string::npos) << doc.error().detail;
}

// What outside writers' fonts draw (testdata/make_texts.sh): pdfLaTeX's Type 1 fonts without
// ToUnicode maps read through their programs' own encodings, LibreOffice's right-to-left lines
// in reading order, as pdftotext gives them.
TEST(OpenPDF, OutsideWritersTexts) {
  struct Case {
    std::string file;
    std::vector<std::string> lines;  // lines of page 1 holding these texts, in order
  };
  const Case cases[] = {
      {"texts_tex.pdf",
       {"Official number of the ship: the first office staff filled the flow sheet.",
        "Efficient affluent offices fly fifty flags; the skiff baffles waffles.",
        "Große Straße, Fußweg und Maße.", "Angles α, β, γ and \u2126 ≤ π × 2 ± 1.",
        "Ballast water discharged: 1,250 cubic metres — see the officer’s log."}},
      {"texts_lo.pdf",
       {"Official number of the ship: the first office staff filled the flow sheet.",
        "Große Straße, Fußweg und Maße; Ωmega αβγ δ and λ.",
        "Signs: 2 × 3 ≤ 7 ± 1, ∑ ∞ ≠ √ and 25 °C.", "שלום עולם, נמל חיפה", "مرحبا بكم في الميناء",
        "Port of call: חיפה today."}},
  };
  for (const Case& c : cases) {
    auto bytes = readFile(std::string(BRINMAR_SOURCE_DIR) + "/brinmar-docs/pdf/testdata/" + c.file);
    ASSERT_TRUE(bytes) << c.file;
    auto doc = openPDF(*bytes);
    ASSERT_TRUE(doc) << doc.error().detail;
    std::vector<std::string> got;
    for (const pLine& l : textLines(doc->pages.at(0).Items)) {
      std::string line;
      for (const pText& t : l.Items) line += (line.empty() ? "" : " ") + t.S;
      got.push_back(line);
    }
    EXPECT_EQ(got, c.lines) << c.file;
  }
}

TEST(OpenPDF, PagesAndKinds) {
  struct Case {
    std::string name;
    TestPDF spec;
    size_t pages;
    std::string kind;  // "form", "flat" or "scan"
    bool enc = false;
  };
  const Case cases[] = {
      {"scan: one image over 90 %, 2 text items", {.contents = {kCover90 + words(2)}}, 1, "scan"},
      {"5 text items make it flat", {.contents = {kCover90 + words(5)}}, 1, "flat"},
      {"nothing on the page", {.contents = {""}}, 1, "flat"},
      {"readable encrypted file", {.contents = {words(1)}, .user = ""}, 1, "flat", true},
      {"75 pages keep 60", {.contents = std::vector<std::string>(75, words(1))}, 60, "flat"},
  };
  for (const Case& c : cases) {
    auto doc = openPDF(makePDF(c.spec));
    ASSERT_TRUE(doc) << c.name << ": " << doc.error().detail;
    EXPECT_EQ(doc->pages.size(), c.pages) << c.name;
    const std::string kind = doc->scan ? "scan" : doc->flat ? "flat" : "form";
    EXPECT_EQ(kind, c.kind) << c.name;
    EXPECT_EQ(doc->enc, c.enc) << c.name;
    EXPECT_TRUE(doc->fspecs.empty()) << c.name;
  }
}

TEST(OpenPDF, PageBoxes) {
  struct Case {
    std::string page;
    double x0, y0, w, h;
    int rot;
  };
  const Case cases[] = {
      {"<< /Type /Page >>", 0, 0, 595, 842, 0},
      {"<< /Type /Page /MediaBox [10 20 610 820] /Rotate 90 >>", 10, 20, 600, 800, 90},
      {"<< /Type /Page /MediaBox [0 0 612 792] /CropBox [36 36 576 756] >>", 36, 36, 540, 720, 0},
      {"<< /Type /Page /MediaBox [612 792 0 0] >>", 0, 0, 612, 792, 0},
      {"<< /Type /Page /MediaBox [0 0 0 0] >>", 0, 0, 595, 842, 0},
  };
  for (const Case& c : cases) {
    auto doc = openPDF(makePDF({.contents = {words(1)}, .page = c.page}));
    ASSERT_TRUE(doc) << c.page;
    ASSERT_EQ(doc->pages.size(), 1u);
    const pPageInfo& p = doc->pages[0];
    EXPECT_EQ(p.X0, c.x0) << c.page;
    EXPECT_EQ(p.Y0, c.y0) << c.page;
    EXPECT_EQ(p.W, c.w) << c.page;
    EXPECT_EQ(p.H, c.h) << c.page;
    EXPECT_EQ(p.Rot, c.rot) << c.page;
  }
  // The box inherited from the page tree.
  auto doc = openPDF(makePDF({.contents = {words(1)},
                              .page = "<< /Type /Page >>",
                              .more = [](QPDF& q, const std::vector<QPDFObjectHandle>&) {
                                q.getRoot().getKey("/Pages").replaceKey(
                                    "/MediaBox", QPDFObjectHandle::parse("[0 0 300 400]"));
                              }}));
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->pages[0].W, 300);
  EXPECT_EQ(doc->pages[0].H, 400);
}

TEST(OpenPDF, Title) {
  auto doc =
      openPDF(makePDF({.contents = {"BT /F1 24 Tf 50 800 Td (Form) Tj ET "
                                    "BT /F1 16 Tf 50 760 Td (Crew) Tj ( List) Tj ET "
                                    "BT /F1 16 Tf 50 740 Td (Arrival) Tj ( Declaration) Tj ET "
                                    "BT /F1 10 Tf 50 700 Td (Name of ship) Tj ET"}}));
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->titleText, "Arrival Declaration");
  doc = openPDF(makePDF({.contents = {"BT /F1 16 Tf 50 760 Td (Crew) Tj ( List) Tj ET"}}));
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->titleText, "");  // no item of more than 4 characters
  // A label with its blank is never the title, however large: the heading is, else nothing.
  const struct {
    std::string content, title;
  } labels[] = {
      {"BT /F1 16 Tf 50 800 Td (Last port of call: ______) Tj ET "
       "BT /F1 14 Tf 50 760 Td (Crew declaration) Tj ET "
       "BT /F1 10 Tf 50 700 Td (Name of ship ______) Tj ET",
       "Crew declaration"},
      {"BT /F1 12 Tf 50 800 Td (Last port of call: ______) Tj ET "
       "BT /F1 12 Tf 50 760 Td (Vessel name:) Tj ET "
       "BT /F1 10 Tf 50 700 Td (Name of ship) Tj ET 120 699 m 300 699 l S",
       ""},
  };
  for (const auto& c : labels) {
    doc = openPDF(makePDF({.contents = {c.content}}));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->titleText, c.title) << c.content;
  }
}

TEST(OpenPDF, FieldWalk) {
  auto fields = [](QPDF& q, const std::vector<QPDFObjectHandle>& pages) {
    QPDFObjectHandle list = QPDFObjectHandle::newArray();
    // crew with the kids name and rank, each with one widget
    QPDFObjectHandle crew =
        q.makeIndirectObject(QPDFObjectHandle::parse(&q, "<< /T (crew) /FT /Tx /Kids [] >>"));
    for (const char* n : {"name", "rank"}) {
      QPDFObjectHandle kid = q.makeIndirectObject(
          QPDFObjectHandle::parse(&q, std::string("<< /T (") + n + ") /Kids [] >>"));
      kid.getKey("/Kids").appendItem(
          widget(q, pages[0], "<< /Subtype /Widget /Rect [200 700 100 680] >>"));
      crew.getKey("/Kids").appendItem(kid);
    }
    list.appendItem(crew);
    // a radio group, a check box, a push button
    QPDFObjectHandle radio = q.makeIndirectObject(
        QPDFObjectHandle::parse(&q, "<< /T (clean) /FT /Btn /Ff 32768 /V /Off /Kids [] >>"));
    for (const char* on : {"Yes1", "No1"})
      radio.getKey("/Kids").appendItem(
          widget(q, pages[1],
                 std::string("<< /Subtype /Widget /Rect [0 0 10 10] /AP << /N << /Off 1 0 R /") +
                     on + " 1 0 R >> >> >>"));
    list.appendItem(radio);
    list.appendItem(widget(q, pages[0],
                           "<< /T (ok) /FT /Btn /TU <FEFF04140430> /AP << /N << /On 1 0 R /Off "
                           "1 0 R >> >> /Subtype /Widget >>"));
    list.appendItem(widget(q, pages[0], "<< /T (Print) /FT /Btn /Ff 65536 /Subtype /Widget >>"));
    // a text field on page 70 listed in no Annots; a choice with options
    list.appendItem(widget(q, pages[69], "<< /T (far) /FT /Tx /MaxLen 8 /V (abc) >>", false));
    list.appendItem(
        widget(q, pages[0], "<< /T (port) /FT /Ch /Opt [(A) [(b) (Bee)] [(c)]] /V <E9> >>"));
    // 9 generations below an element: not read; 8 below: read
    for (int depth : {8, 9}) {
      QPDFObjectHandle node = widget(
          q, pages[0], "<< /T (leaf" + std::to_string(depth) + ") /FT /Tx /Subtype /Widget >>");
      for (int i = 0; i < depth; ++i) {
        QPDFObjectHandle parent = QPDFObjectHandle::parse(&q, "<< /T (g) /Kids [] >>");
        parent.getKey("/Kids").appendItem(node);
        node = parent;
      }
      list.appendItem(node);
    }
    return list;
  };
  auto doc =
      openPDF(makePDF({.contents = std::vector<std::string>(75, ""), .more = acroForm(fields)}));
  ASSERT_TRUE(doc) << doc.error().detail;
  EXPECT_FALSE(doc->flat);
  EXPECT_FALSE(doc->scan);
  std::vector<std::string> got;
  for (const pField& f : doc->fields) {
    std::string opts;
    for (const std::string& o : f.Opts) opts += (opts.empty() ? "" : ",") + o;
    got.push_back(fmt::format("{}|{}|{}|p{}|{} {} {} {}|{}|{}|{}|{}|{}", f.Full, f.FT, f.Ff, f.Page,
                              f.Rect[0], f.Rect[1], f.Rect[2], f.Rect[3], opts, f.OnState, f.V,
                              f.Kids, f.MaxLen) +
                  (f.TU.empty() ? "" : "|" + f.TU));
  }
  const std::vector<std::string> want = {
      "crew.name|Tx|0|p1|100 680 200 700||||1|0",
      "crew.rank|Tx|0|p1|100 680 200 700||||1|0",
      "clean|Btn|32768|p2|0 0 10 10|Yes1,No1||Off|2|0",
      "ok|Btn|0|p1|0 0 0 0||On||1|0|Да",
      "far|Tx|0|p70|0 0 0 0|||abc|1|8",
      "port|Ch|0|p1|0 0 0 0|A,Bee,||é|1|0",
      "g.g.g.g.g.g.g.g.leaf8|Tx|0|p1|0 0 0 0||||1|0",
  };
  EXPECT_EQ(got, want);
}

TEST(OpenPDF, DemoForms) {
  struct Case {
    std::string file, kind, title;
  };
  const Case cases[] = {
      {"04_fal1_general_declaration.pdf", "form", "IMO FAL FORM 1 - GENERAL DECLARATION"},
      {"10_ballast_water_report.pdf", "flat", "BALLAST WATER REPORTING FORM"},
      {"13_scanned_pre_arrival_questionnaire.pdf", "scan", ""},
  };
  for (const Case& c : cases) {
    auto bytes =
        readFile(std::string(BRINMAR_SOURCE_DIR) + "/brinmar-docs/demo/demoforms/" + c.file);
    ASSERT_TRUE(bytes) << c.file;
    auto doc = openPDF(*bytes);
    ASSERT_TRUE(doc) << c.file << ": " << doc.error().detail;
    EXPECT_EQ(doc->scan ? "scan" : doc->flat ? "flat" : "form", c.kind) << c.file;
    EXPECT_EQ(doc->titleText, c.title) << c.file;
    EXPECT_EQ(doc->raw, *bytes);
  }
}

TEST(OpenPDF, FieldFanOutIsBounded) {
  // Eight levels, each naming the next level's node 20 times: 20^8 terminal fields unbounded.
  auto fields = [](QPDF& q, const std::vector<QPDFObjectHandle>& pages) {
    QPDFObjectHandle node = widget(q, pages[0], "<< /T (x) /FT /Tx /Subtype /Widget >>");
    for (int level = 0; level < 8; ++level) {
      QPDFObjectHandle parent =
          q.makeIndirectObject(QPDFObjectHandle::parse(&q, "<< /T (n) /Kids [] >>"));
      for (int k = 0; k < 20; ++k) parent.getKey("/Kids").appendItem(node);
      node = parent;
    }
    QPDFObjectHandle list = QPDFObjectHandle::newArray();
    list.appendItem(node);
    return list;
  };
  // The walk stops past the most places a form may have, and the file is refused.
  auto doc = openPDF(makePDF({.contents = {words(1)}, .more = acroForm(fields)}));
  ASSERT_FALSE(doc);
  EXPECT_EQ(doc.error().text(), "too_big: more than 10000 places");
}

}  // namespace
}  // namespace brinmar::docs
