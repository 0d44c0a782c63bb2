#include "pdf/content.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "pdf/open.h"
#include "pdf/testpdf.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/regex.h"
#include "platform/test_dir.h"

namespace brinmar::docs {
namespace {

std::string n3(double v) { return fmt::format("{:g}", std::round(v * 1000) / 1000); }

// The page's findings in content order: T x,y,w,size,text  L x1,y1,x2,y2  R/I x,y,w,h.
std::string dump(const pPageInfo& p) {
  std::string out;
  auto add = [&](std::string s) { out += (out.empty() ? "" : " ") + s; };
  for (const pText& t : p.Items)
    add(fmt::format("T{},{},{},{},{}", n3(t.X), n3(t.Y), n3(t.W), n3(t.Size), t.S));
  for (const pSeg& s : p.Lines)
    add(fmt::format("L{},{},{},{}", n3(s.X1), n3(s.Y1), n3(s.X2), n3(s.Y2)));
  for (const pRect& r : p.Rects)
    add(fmt::format("R{},{},{},{}", n3(r.X), n3(r.Y), n3(r.W), n3(r.H)));
  for (const pRect& r : p.Images)
    add(fmt::format("I{},{},{},{}", n3(r.X), n3(r.Y), n3(r.W), n3(r.H)));
  return out;
}

// Resources with the Helvetica font F1 (no Widths), the form objects Fx (text at 1 1 in the
// page's resources), Fm (its own matrix and a Courier F2), Fself (draws itself, then text)
// and the image Im.
struct Fixture {
  QPDF q;
  QPDFObjectHandle res;
  Fixture() {
    q.emptyPDF();
    res = QPDFObjectHandle::parse(
        &q, "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>");
    QPDFObjectHandle xo = QPDFObjectHandle::newDictionary();
    xo.replaceKey("/Fx", form("BT /F1 10 Tf 1 1 Td (A) Tj ET", "<< /Subtype /Form >>"));
    xo.replaceKey("/Fm", form("BT /F2 10 Tf (i) Tj ET",
                              "<< /Subtype /Form /Matrix [1 0 0 1 10 0] /Resources << /Font << "
                              "/F2 << /Subtype /Type1 /BaseFont /Courier >> >> >> >>"));
    xo.replaceKey("/Fself", form("/Fself Do BT /F1 10 Tf (z) Tj ET", "<< /Subtype /Form >>"));
    xo.replaceKey("/Im", form("\xFF", "<< /Subtype /Image /Width 1 /Height 1 >>"));
    res.replaceKey("/XObject", xo);
  }
  QPDFObjectHandle form(const std::string& content, const std::string& dict) {
    QPDFObjectHandle s = QPDFObjectHandle::newStream(&q, content);
    for (auto& [k, v] : QPDFObjectHandle::parse(&q, dict).getDictAsMap())
      s.getDict().replaceKey(k, v);
    return s;
  }
  std::string run(std::string_view content, pBudget b = {}) {
    pPageInfo p;
    runContent(content, res, p, 0, identMat, b);
    return dump(p);
  }
};

TEST(PdfContent, RunContent) {
  Fixture fx;
  struct Case {
    std::string content, want;
  };
  const Case cases[] = {
      {"BT /F1 12 Tf 100 700 Td (Hello) Tj ET", "T100,700,27.336,12,Hello"},
      {"BT /F1 10 Tf (A) Tj (B) Tj ET", "T0,0,6.67,10,A T6.67,0,6.67,10,B"},
      {"BT /F1 10 Tf [(Hel) -250 (lo)] TJ ET", "T0,0,15,10,Hel T17.5,0,7.78,10,lo"},
      {"0 0 100 0.5 re f", "L0,0.25,100,0.25"},
      {"0 0 0.5 100 re f", "R0,0,0.5,100"},
      {"0 0 100 2.2 re f", "R0,0,100,2.2"},
      {"100 50 -20 -10 re S", "R80,40,20,10"},
      {"10 10 m 100 10 l S", "L10,10,100,10"},
      {"10 10 m 100 10 l W n", ""},
      {"10 10 m 20 30 40 50 60 70 c 100 10 l S", "L10,10,100,10"},
      {"10 10 m 20 10 l 20 20 l h f", "L10,10,20,10 L20,10,20,20 L20,20,10,10"},
      {"q 2 0 0 2 0 0 cm /Fx Do Q BT /F1 10 Tf 5 5 Td (B) Tj ET", "T2,2,13.34,20,A T5,5,6.67,10,B"},
      {"/Fm Do", "T10,0,6,10,i"},
      {"/Fself Do", "T0,0,5,10,z T0,0,5,10,z T0,0,5,10,z T0,0,5,10,z T0,0,5,10,z T0,0,5,10,z"},
      {"q 200 0 0 100 50 60 cm /Im Do Q /Nope Do", "I50,60,200,100"},
      {"BT /F1 10 Tf ( ) Tj (\t) Tj (x) Tj ET", "T0,0,2.78,10,  T12.78,0,5,10,x"},
      {"BT /Zz 10 Tf (A) Tj ET", "T0,0,6.67,10,A"},
      {"BT (A) Tj ET", "T0,0,0,0,A"},
      {"BT /F1 10 Tf 2 Tc 3 Tw 50 Tz (A B) Tj ET", "T0,0,12.56,10,A B"},
      {"BT /F1 10 Tf 0 100 Td 0 -12 TD (a) Tj T* (b) Tj (c) ' 1 2 (d) \" ET",
       "T0,88,5.56,10,a T0,76,5.56,10,b T0,64,5,10,c T0,52,7.56,10,d"},
      {"BT /F1 10 Tf 5 Ts 1 0 0 1 50 60 Tm (x) Tj ET", "T50,65,5,10,x"},
      {"BT /F1 10 Tf 0 1 -1 0 300 400 Tm (x) Tj ET", "T300,400,0,10,x"},
      {"Q Q 1 2 3 4 5 cm 1 0 0 1 5 5 cm 0 0 m 1 1 l S", "L5,5,6,6"},
      {"BT /F1 10 Tf Td /x Tj 7 Tj ET", "T0,0,5,10,x"},
      {"q 1 0 0 1 100 0 cm BT /F1 10 Tf (a) Tj ET Q BT (b) Tj ET",
       "T100,0,5.56,10,a T0,0,5.56,10,b"},
      {"BT /F1 10 Tf (A) Tj] ET }{ (B) Tj", "T0,0,6.67,10,A T6.67,0,6.67,10,B"},
  };
  for (const Case& c : cases) EXPECT_EQ(fx.run(c.content), c.want) << c.content;
}

TEST(PdfContent, WorkBudget) {
  Fixture fx;
  // Five form levels, each drawing the next ten times, over a text leaf: 10^5 runs.
  QPDFObjectHandle xo = fx.res.getKey("/XObject");
  std::string draws;
  for (int i = 0; i < 10; ++i) draws += "/N Do ";
  QPDFObjectHandle leaf = fx.form("BT /F1 10 Tf (z) Tj ET", "<< /Subtype /Form >>");
  for (int level = 0; level < 5; ++level) {
    QPDFObjectHandle res = QPDFObjectHandle::parse(&fx.q, "<< /Font << >> >>");
    res.replaceKey("/Font", fx.res.getKey("/Font"));
    QPDFObjectHandle x = QPDFObjectHandle::newDictionary();
    x.replaceKey("/N", leaf);
    res.replaceKey("/XObject", x);
    leaf = fx.form(draws, "<< /Subtype /Form >>");
    leaf.getDict().replaceKey("/Resources", res);
  }
  xo.replaceKey("/Deep", leaf);
  for (pBudget b : {pBudget{.ops = 5000}, pBudget{.bytes = 4000}}) {
    pPageInfo p;
    runContent("/Deep Do BT /F1 10 Tf (after) Tj ET", fx.res, p, 0, identMat, b);
    EXPECT_TRUE(b.spent());
    EXPECT_GT(p.Items.size(), 0u);
    EXPECT_LT(p.Items.size(), 5000u);
    EXPECT_NE(p.Items.back().S, "after");  // beyond the budget: skipped
  }
}

TEST(PdfContent, TextLines) {
  struct Case {
    std::string name;
    std::vector<pText> items;
    std::string want;  // lines by '|', runs by ';' as y:text
  };
  const Case cases[] = {
      {"tolerance 3 at size 10",
       {{50, 698.6, 20, 10, "b"}, {10, 700, 20, 10, "a"}, {10, 696, 20, 10, "c"}},
       "700:a;698.6:b|696:c"},
      {"colon joins without a blank, 'of' with one",
       {{50, 700, 30, 10, "Name"},
        {80.5, 700, 3, 10, ":"},
        {50, 680, 20, 10, "Port"},
        {73, 680, 10, 10, "of"}},
       "700:Name:|680:Port of"},
      {"gap of 10 at size 10 starts a run",
       {{50, 700, 20, 10, "A"}, {80, 700, 5, 10, "B"}},
       "700:A;700:B"},
      {"overlap past the size starts a run",
       {{50, 700, 20, 10, "A"}, {58, 700, 5, 10, "B"}},
       "700:A;700:B"},
      {"no doubled blank",
       {{0, 700, 20, 10, "A "}, {25, 700, 5, 10, "B"}, {32, 700, 5, 10, " C"}},
       "700:A B C"},
      {"small sizes: 1.5 floor",
       {{0, 100, 5, 2, "a"}, {10, 101.4, 5, 2, "b"}, {0, 98, 5, 2, "c"}},
       "100:a;101.4:b|98:c"},
      {"empty", {}, ""},
  };
  for (const Case& c : cases) {
    const std::vector<pText> before = c.items;
    std::string got;
    for (const pLine& l : textLines(c.items)) {
      got += got.empty() ? "" : "|";
      std::string runs;
      for (const pText& t : l.Items) runs += (runs.empty() ? "" : ";") + n3(t.Y) + ":" + t.S;
      got += runs;
    }
    EXPECT_EQ(got, c.want) << c.name;
    ASSERT_EQ(c.items.size(), before.size());
  }
  // A run's width grows to the end of the last item joined.
  auto lines = textLines({{50, 700, 20, 10, "Port"}, {73, 700, 10, 10, "of"}});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Items[0].W, 33);
  EXPECT_EQ(lines[0].Size, 10);
}

// The grouping as it was first written: each item tried against every line made before it.
std::vector<pLine> linesByScan(const std::vector<pText>& items) {
  std::vector<pText> sorted = items;
  std::stable_sort(sorted.begin(), sorted.end(), [](const pText& a, const pText& b) {
    if (std::abs(a.Y - b.Y) > 1.5) return a.Y > b.Y;
    return a.X < b.X;
  });
  std::vector<pLine> lines;
  for (pText& t : sorted) {
    pLine* home = nullptr;
    for (pLine& l : lines) {
      if (std::abs(l.Y - t.Y) <= std::max(1.5, 0.3 * std::min(l.Size, t.Size))) {
        home = &l;
        break;
      }
    }
    if (home == nullptr) home = &lines.emplace_back(pLine{t.Y, t.Size, {}});
    home->Items.push_back(std::move(t));
  }
  for (pLine& l : lines) {
    std::sort(l.Items.begin(), l.Items.end(),
              [](const pText& a, const pText& b) { return a.X < b.X; });
    std::vector<pText> runs;
    for (pText& t : l.Items) {
      if (!runs.empty()) {
        pText& r = runs.back();
        const double gap = t.X - (r.X + r.W);
        if (gap < 0.9 * t.Size && gap > -t.Size) {
          if (gap > 0.15 * t.Size && !r.S.ends_with(' ') && !t.S.starts_with(' ')) r.S += ' ';
          r.S += t.S;
          r.W = t.X + t.W - r.X;
          continue;
        }
      }
      runs.push_back(std::move(t));
    }
    l.Items = std::move(runs);
  }
  std::stable_sort(lines.begin(), lines.end(),
                   [](const pLine& a, const pLine& b) { return a.Y > b.Y; });
  return lines;
}

std::string shown(const std::vector<pLine>& lines) {
  std::string out;
  for (const pLine& l : lines) {
    out += fmt::format("{}/{}:", l.Y, l.Size);
    for (const pText& t : l.Items)
      out += fmt::format("[{},{},{},{},{}]", t.X, t.Y, t.W, t.Size, t.S);
    out += '\n';
  }
  return out;
}

// The indexed grouping gives what the scan over all lines gave: on every page of the demo
// forms and on generated pages of crowded, jittered, mixed-size and odd items.
TEST(PdfContent, TextLinesAsByScan) {
  for (const auto& entry : std::filesystem::directory_iterator(std::string(BRINMAR_SOURCE_DIR) +
                                                               "/brinmar-docs/demo/demoforms")) {
    if (entry.path().extension() != ".pdf") continue;
    auto doc = openPDF(*readFile(entry.path().string()));
    if (!doc) continue;
    for (const pPageInfo& p : doc->pages)
      EXPECT_EQ(shown(textLines(p.Items)), shown(linesByScan(p.Items))) << entry.path();
  }
  uint64_t seed = 42;
  auto next = [&seed](int n) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return int((seed >> 33) % uint64_t(n));
  };
  const double odd[] = {0, -3, std::nan(""), INFINITY, -INFINITY, 1e300};
  for (int page = 0; page < 300; ++page) {
    std::vector<pText> items;
    const int n = 1 + next(page < 10 ? 3000 : 120);
    const int rows = 1 + next(40);
    for (int i = 0; i < n; ++i) {
      const double y = 800 - 14.0 * next(rows) + 0.1 * next(40) - 2;
      const double size = page % 3 == 0 ? 1 + next(30) : 10;
      pText t{double(next(500)), y, double(5 + next(60)), size,
              std::string(1, char('a' + next(26)))};
      if (page % 7 == 0 && next(50) == 0) (next(2) ? t.Y : t.Size) = odd[next(6)];
      items.push_back(t);
    }
    ASSERT_EQ(shown(textLines(items)), shown(linesByScan(items))) << "page " << page;
  }
}

TEST(PdfContent, ReadingOrder) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain text", "plain text"},
      {"\u05DD\u05D5\u05DC\u05E9", "\u05E9\u05DC\u05D5\u05DD"},  // שלום drawn left to right
      {"\u05D4\u05E4\u05D9\u05D7 \u05DC\u05DE\u05E0",
       "\u05E0\u05DE\u05DC \u05D7\u05D9\u05E4\u05D4"},
      {"Port: \u05D4\u05E4\u05D9\u05D7 today", "Port: \u05D7\u05D9\u05E4\u05D4 today"},
      {"2026 \u05D4\u05E4\u05D9\u05D7", "\u05D7\u05D9\u05E4\u05D4 2026"},
      {"(\u05D1\u05D0)", "(\u05D0\u05D1)"},  // drawn mirrored, read back
      {"\u0627\u0628\u062D\u0631\u0645", "\u0645\u0631\u062D\u0628\u0627"},  // مرحبا
      {"\u05D1\u05B8\u05D0", "\u05D0\u05D1\u05B8"},    // a point stays after its letter
      {"\u0661\u0662 \u0628", "\u0628 \u0661\u0662"},  // Arabic-Indic digits read left to right
  };
  for (auto& [visual, want] : cases) EXPECT_EQ(readingOrder(visual), want) << visual;
}

// Positions agree with poppler's: each shown word's left and right ends and its baseline
// inside the box pdftotext -bbox gives it.
TEST(PdfContent, AgreesWithPdftotext) {
  const std::string content =
      "BT /F1 12 Tf 72 700 Td (Hello) Tj ET "
      "BT /F1 9 Tf 300 500 Td (Port) Tj ET "
      "BT /F1 20 Tf 1 0 0 1 100 300 Tm (Vessel) Tj ET "
      "q 1.5 0 0 1.5 50 50 cm BT /F1 10 Tf 10 20 Td [(Cargo) -3000 (Hold)] TJ ET Q";
  QPDF q;
  q.emptyPDF();
  QPDFObjectHandle res = QPDFObjectHandle::parse(
      &q,
      "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding "
      "/WinAnsiEncoding >> >> >>");
  QPDFObjectHandle page = q.makeIndirectObject(
      QPDFObjectHandle::parse(&q, "<< /Type /Page /MediaBox [0 0 595 842] >>"));
  page.replaceKey("/Resources", res);
  page.replaceKey("/Contents", QPDFObjectHandle::newStream(&q, content));
  QPDFPageDocumentHelper(q).addPage(QPDFPageObjectHelper(page), false);
  TestDir dir("pdfcontent");
  const std::string path = (dir / "f.pdf").string();
  std::ofstream(path, std::ios::binary) << pdfBytes(q);
  auto html = runOutput({"pdftotext", "-bbox", path, "-"}, 1 << 16);
  ASSERT_TRUE(html) << html.error().detail;

  pPageInfo p;
  pBudget b;
  runContent(content, res, p, 0, identMat, b);
  ASSERT_EQ(p.Items.size(), 5u);
  const Regex word(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  size_t at = 0, k = 0;
  double ratio = 0;
  for (auto m = word.find(*html); m; m = word.find(*html, at), ++k) {
    at = m->end();
    ASSERT_LT(k, p.Items.size());
    const pText& t = p.Items[k];
    const double x1 = std::stod(std::string((*m)[1])), top = 842 - std::stod(std::string((*m)[2]));
    const double x2 = std::stod(std::string((*m)[3])), bot = 842 - std::stod(std::string((*m)[4]));
    EXPECT_EQ((*m)[5], t.S);
    EXPECT_NEAR(t.X, x1, 0.01) << t.S;
    EXPECT_NEAR(t.X + t.W, x2, 0.01) << t.S;
    EXPECT_GT(t.Y, bot) << t.S;
    EXPECT_LT(t.Y, top) << t.S;
    if (k == 0) ratio = (top - bot) / t.Size;
    EXPECT_NEAR((top - bot) / t.Size, ratio, 0.01) << t.S;
  }
  EXPECT_EQ(k, p.Items.size());
}

// On the demo forms (made by another PDF writer), every word pdftotext -bbox finds lies inside
// one of our items: its ends within the item's, its baseline within the word's box.
TEST(PdfContent, DemoFormsAgreeWithPdftotext) {
  const Regex word(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">)re");
  for (const char* name : {"04_fal1_general_declaration.pdf", "10_ballast_water_report.pdf"}) {
    const std::string path =
        std::string(BRINMAR_SOURCE_DIR) + "/brinmar-docs/demo/demoforms/" + name;
    auto doc = openPDF(*readFile(path));
    ASSERT_TRUE(doc) << name;
    const pPageInfo& p = doc->pages.at(0);
    auto html = runOutput({"pdftotext", "-bbox", "-l", "1", path, "-"}, 1 << 20);
    ASSERT_TRUE(html) << html.error().detail;
    const double top0 = p.Y0 + p.H;
    size_t words = 0;
    for (auto m = word.find(*html); m; m = word.find(*html, m->end()), ++words) {
      auto num = [&](int i) { return std::stod(std::string((*m)[i])); };
      const double x1 = num(1), x2 = num(3), top = top0 - num(2), bot = top0 - num(4);
      const bool found = std::any_of(p.Items.begin(), p.Items.end(), [&](const pText& t) {
        return t.X <= x1 + 0.05 && t.X + t.W >= x2 - 0.05 && t.Y > bot && t.Y < top;
      });
      EXPECT_TRUE(found) << name << ": word at " << x1 << "," << top;
    }
    EXPECT_GT(words, 10u) << name;
  }
}

}  // namespace
}  // namespace brinmar::docs
