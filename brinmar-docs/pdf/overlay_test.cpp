#include "pdf/overlay.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/test_dir.h"

namespace brinmar::docs {
namespace {

// A PDF of the given objects (numbered from 1, object 1 the catalog) with its table.
std::string pdfOf(const std::vector<std::string>& objects) {
  std::string out = "%PDF-1.4\n";
  std::vector<size_t> at;
  for (size_t i = 0; i < objects.size(); ++i) {
    at.push_back(out.size());
    out += fmt::format("{} 0 obj\n{}\nendobj\n", i + 1, objects[i]);
  }
  const size_t xref = out.size();
  out += fmt::format("xref\n0 {}\n0000000000 65535 f \n", objects.size() + 1);
  for (size_t a : at) out += fmt::format("{:010d} 00000 n \n", a);
  out += fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n",
                     objects.size() + 1, xref);
  return out;
}

std::string streamObj(std::string_view data) {
  return fmt::format("<< /Length {} >>\nstream\n{}\nendstream", data.size(), data);
}

// Page 1 takes its resources from the page tree and has one content stream; page 2 has its
// own resources and an array of two.
std::string twoPages() {
  return pdfOf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 595 842] /Resources << /Font "
      "<< /F0 5 0 R >> >> >>",
      "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>",
      "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 5 0 R >> >> /Contents [7 0 R 8 0 "
      "R] >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>",
      streamObj("BT /F0 12 Tf 50 800 Td (Crew list) Tj ET"),
      streamObj("BT /F1 12 Tf 50 800 Td (Waste) Tj ET"),
      streamObj("BT /F1 12 Tf 50 780 Td (Record) Tj ET"),
  });
}

pAnchor text(int page, pBox rect) { return {.Page = page, .Rect = rect}; }
pAnchor boxes(int page, std::vector<pBox> b, std::vector<std::string> opts) {
  return {.Page = page, .Mode = "box", .Boxes = std::move(b), .Opts = std::move(opts)};
}

Field value(std::string v, std::string conf = "green") {
  Field f;
  f.value = std::move(v);
  f.conf = std::move(conf);
  return f;
}

TEST(Overlay, TextAsDrawn) {
  struct Case {
    std::string in, drawn;
  } cases[] = {
      {"Москва", "Moskva"},
      {"Подъезд", "Podezd"},
      {"ЩЁЖ щёж", "ShchEZh shchezh"},
      {"Київ", "Ki?v"},
      {"≈ 5 t", "~ 5 t"},
      {"a\nb\r\nc\td", "a b c d"},
      {"café €5",
       "caf\xE9 \x80"
       "5"},
      {"\x01", "?"},
  };
  for (const Case& c : cases) EXPECT_EQ(overlayText(c.in), c.drawn) << c.in;
  EXPECT_DOUBLE_EQ(helvWidth("Hello", 12), 27.336);
  EXPECT_DOUBLE_EQ(helvWidth("\x81", 10), 5.56);  // no glyph counts 556
  EXPECT_EQ(pdfStrLit("a(b)c\\d"), "(a\\(b\\)c\\\\d)");
  EXPECT_EQ(pdfStrLit("\xE9\x7F\n"), "(\\351\\177\\012)");
}

// The decoded content streams of each page.
std::vector<std::vector<std::string>> contentsOf(QPDF& q) {
  std::vector<std::vector<std::string>> out;
  for (auto& p : QPDFPageDocumentHelper(q).getAllPages()) {
    auto& page = out.emplace_back();
    QPDFObjectHandle c = p.getObjectHandle().getKey("/Contents");
    for (int i = 0; i < c.getArrayNItems(); ++i) {
      QPDFObjectHandle s = c.getArrayItem(i);
      auto data = s.getStreamData(qpdf_dl_generalized);
      page.emplace_back(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
      if (i == 0 || i == c.getArrayNItems() - 1) {
        EXPECT_EQ(s.getDict().getKey("/Filter").getName(), "/FlateDecode");
      }
    }
  }
  return out;
}

TEST(Overlay, DrawsPlacesOverThePages) {
  const std::string raw = twoPages();
  const std::map<std::string, pAnchor> places = {
      {"q1", text(1, {100, 700, 300, 712})},
      {"q2", text(1, {100, 600, 400, 640})},
      {"q3", text(1, {100, 500, 130, 510})},
      {"q4", boxes(2, {{100, 400, 110, 410}, {200, 400, 210, 410}}, {"Yes", "No"})},
      {"q5", boxes(2, {{300, 400, 312, 412}}, {"Garbage landed"})},
      {"q6", text(2, {100, 300, 160, 312})},
      {"q7", text(2, {100, 200, 300, 212})},
      {"q8", text(2, {100, 100, 300, 112})},
      {"q9", text(9, {100, 100, 300, 112})},
  };
  const std::map<std::string, Field> values = {
      {"q1", value("Hello")},
      {"q2", value("é(1)")},
      {"q3", value("MV Northern Star of the Seas")},
      {"q4", value("no")},
      {"q5", value("yes", "yellow")},
      {"q6", value("ЩЩ Щукин Щёткин")},
      {"q7", value("skipped", "skip")},
      {"q8", value(" \t")},
      {"q9", value("past the last page")},
  };
  auto out = writeOverlay(raw, places, values);
  ASSERT_TRUE(out) << out.error().text();

  QPDF q;
  q.processMemoryFile("out.pdf", out->data(), out->size());
  auto pages = contentsOf(q);
  ASSERT_EQ(pages.size(), 2u);
  ASSERT_EQ(pages[0].size(), 3u);
  EXPECT_EQ(pages[0][0], "q\n");
  EXPECT_EQ(pages[0][1], "BT /F0 12 Tf 50 800 Td (Crew list) Tj ET");
  // 12 pt high: 8.64 centred; 40 pt high: 10 with the baseline 12.5 under the top; 30 pt wide:
  // size 5, then cut to what fits in 27 pt.
  EXPECT_EQ(pages[0][2],
            "BT /BKXH 8.6 Tf 0.08 0.14 0.3 rg 102.00 702.89 Td (Hello) Tj ET\n"
            "BT /BKXH 10.0 Tf 0.08 0.14 0.3 rg 102.00 627.50 Td (\\351\\(1\\)) Tj ET\n"
            "BT /BKXH 5.0 Tf 0.08 0.14 0.3 rg 102.00 503.20 Td (MV Norther) Tj ET\n"
            "Q\n");
  ASSERT_EQ(pages[1].size(), 4u);
  EXPECT_EQ(pages[1][1], "BT /F1 12 Tf 50 800 Td (Waste) Tj ET");
  EXPECT_EQ(pages[1][2], "BT /F1 12 Tf 50 780 Td (Record) Tj ET");
  const std::string& p2 = pages[1][3];
  EXPECT_NE(p2.find("q 0.08 0.14 0.3 RG 1.2 w 201.50 401.50 m 208.50 408.50 l S 201.50 408.50 m "
                    "208.50 401.50 l S Q\n"),
            std::string::npos);
  EXPECT_EQ(p2.find("101.50 401.50 m"), std::string::npos);
  EXPECT_NE(p2.find("301.50 401.50 m 310.50 410.50 l S"), std::string::npos);
  // Cyrillic is measured as drawn: the transliterated text fits the 57 pt it has.
  const size_t t = p2.find("BT /BKXH ");
  ASSERT_NE(t, std::string::npos);
  const std::string line = p2.substr(t, p2.find('\n', t) - t);
  const double size = std::stod(line.substr(9));
  const size_t open = line.find("Td (") + 4;
  const std::string drawn = line.substr(open, line.find(") Tj") - open);
  EXPECT_TRUE(drawn.starts_with("ShchShch")) << line;
  EXPECT_LE(helvWidth(drawn, size), 57.0) << line;
  EXPECT_EQ(p2.find("skipped"), std::string::npos);
  EXPECT_TRUE(p2.ends_with("Q\n"));

  // Inherited resources become the page's own, beside the overlay font.
  auto all = QPDFPageDocumentHelper(q).getAllPages();
  for (auto& p : all) {
    QPDFObjectHandle fonts = p.getObjectHandle().getKey("/Resources").getKey("/Font");
    EXPECT_EQ(fonts.getKey("/BKXH").getKey("/BaseFont").getName(), "/Helvetica");
    EXPECT_EQ(fonts.getKey("/BKXH").getKey("/Encoding").getName(), "/WinAnsiEncoding");
  }
  EXPECT_TRUE(all[0].getObjectHandle().getKey("/Resources").getKey("/Font").hasKey("/F0"));

  TestDir dir("overlay");
  const std::string path = (dir / "out.pdf").string();
  ASSERT_TRUE(writeSync(path, *out));
  EXPECT_TRUE(runOutput({"qpdf", "--check", path}, 1 << 16));
  auto text = runOutput({"pdftotext", path, "-"}, 1 << 16);
  ASSERT_TRUE(text);
  for (const char* s : {"Crew list", "Hello", "é(1)", "MV Norther", "Waste", "ShchShch"})
    EXPECT_NE(text->find(s), std::string::npos) << s;
}

TEST(Overlay, NothingToDrawOrUnreadable) {
  const std::string raw = twoPages();
  const std::map<std::string, pAnchor> places = {{"q1", text(1, {100, 700, 300, 712})},
                                                 {"q2", boxes(1, {{1, 1, 9, 9}}, {"A"})}};
  for (const auto& values : std::vector<std::map<std::string, Field>>{
           {}, {{"q1", value("x", "skip")}}, {{"q1", value("  ")}}, {{"q2", value("B")}}}) {
    auto out = writeOverlay(raw, places, values);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, raw);
  }
  auto bad = writeOverlay("not a pdf", places, {{"q1", value("x")}});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().code, "bad_file");
}

}  // namespace
}  // namespace brinmar::docs
