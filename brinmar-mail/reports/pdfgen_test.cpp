#include "reports/pdfgen.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
#include "platform/jpeg.h"
#include "platform/process.h"
#include "platform/test_dir.h"

namespace brinmar {
namespace {

std::string jpeg(int w, int h) {
  auto j = encodeJPEG(std::string(size_t(w) * h * 3, '\x80'), w, h, 80);
  return j ? *j : std::string();
}

// Every cross-reference entry points at its own "N 0 obj".
void expectXref(const std::string& pdf, size_t objects) {
  const size_t at = pdf.rfind("startxref\n");
  ASSERT_NE(at, std::string::npos);
  const size_t xref = std::stoul(pdf.substr(at + 10));
  ASSERT_EQ(pdf.substr(xref, 5), "xref\n");
  const std::string head = fmt::format("xref\n0 {}\n0000000000 65535 f \n", objects + 1);
  ASSERT_EQ(pdf.substr(xref, head.size()), head);
  for (size_t n = 1; n <= objects; n++) {
    const std::string entry = pdf.substr(xref + head.size() + 20 * (n - 1), 20);
    ASSERT_EQ(entry.substr(10), " 00000 n \n");
    const std::string obj = fmt::format("{} 0 obj\n", n);
    EXPECT_EQ(pdf.substr(std::stoul(entry.substr(0, 10)), obj.size()), obj) << n;
  }
  EXPECT_NE(pdf.find(fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\n", objects + 1)),
            std::string::npos);
  EXPECT_TRUE(pdf.ends_with("%%EOF\n"));
}

TEST(PdfWriter, EmptyDocumentHasOneEmptyPage) {
  const std::string pdf = NewPDF(595, 842).Bytes();
  EXPECT_TRUE(pdf.starts_with("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"));
  EXPECT_NE(pdf.find("2 0 obj\n<< /Type /Pages /Kids [5 0 R] /Count 1 >>\n"), std::string::npos);
  EXPECT_NE(pdf.find("5 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources "
                     "<< /Font << /F1 3 0 R /F2 4 0 R >> >> /Contents 6 0 R >>\nendobj\n"),
            std::string::npos);
  EXPECT_NE(pdf.find("6 0 obj\n<< /Length 0 >>\nstream\n\nendstream\nendobj\n"), std::string::npos);
  expectXref(pdf, 6);

  // Data that is not a JPEG changes nothing.
  PDFDoc d = NewPDF(595, 842);
  d.Image("not a jpeg", 10, 10, 100, 100);
  d.Image("\xFF\xD8\xFF\xD9", 10, 10, 100, 100);
  EXPECT_TRUE(d.pages.empty());
  EXPECT_EQ(d.Bytes(), pdf);
}

TEST(PdfWriter, ImagesComeBeforePagesAndEveryPageListsThemAll) {
  const std::string a = jpeg(40, 30), b = jpeg(16, 64);
  PDFDoc d = NewPDF(842, 595);
  d.Image(a, 50, 60, 200, 150);
  d.Page();
  d.Image(b, 0, 0, 10, 40);
  d.Page();
  d.Rect(10, 20, 30, 40, 0.85);
  d.Line(1, 2, 3, 4, 0.5);
  d.Text(50, 70, 18, "Title", true);
  const std::string pdf = d.Bytes();
  expectXref(pdf, 12);
  EXPECT_NE(pdf.find("/Kids [7 0 R 9 0 R 11 0 R] /Count 3"), std::string::npos);
  EXPECT_NE(pdf.find(fmt::format("5 0 obj\n<< /Type /XObject /Subtype /Image /Width 40 /Height "
                                 "30 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter "
                                 "/DCTDecode /Length {} >>\nstream\n",
                                 a.size()) +
                     a + "\nendstream\nendobj\n"),
            std::string::npos);
  for (int page : {7, 9, 11})
    EXPECT_NE(pdf.find(fmt::format("{} 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 842 "
                                   "595] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> /XObject "
                                   "<< /Im1 5 0 R /Im2 6 0 R >> >> /Contents {} 0 R >>",
                                   page, page + 1)),
              std::string::npos);
  EXPECT_EQ(d.pages[0], "q 200.00 0 0 150.00 50.00 385.00 cm /Im1 Do Q\n");
  EXPECT_EQ(d.pages[1], "q 10.00 0 0 40.00 0.00 555.00 cm /Im2 Do Q\n");
  EXPECT_EQ(d.pages[2],
            "0.850 g 10.00 535.00 30.00 40.00 re f 0 g\n"
            "0.50 w 1.00 593.00 m 3.00 591.00 l S\n"
            "BT /F2 18.0 Tf 50.00 525.00 Td (Title) Tj ET\n");
}

TEST(PdfWriter, TextIsBroughtIntoWinAnsi) {
  const struct {
    std::string in, str;
  } cases[] = {
      {"Жук Щ", "(Zhuk Shch)"},
      {"Объём", "(Obem)"},
      {"ЖУК", "(ZhUK)"},
      {"Їжак є", "(Yizhak ye)"},
      {"a\xE2\x80\x93"
       "b\xE2\x80\x94"
       "c",
       "(a\\226b\\227c)"},  // the dashes of WinAnsi, as the screens show them
      {"\xE2\x80\x98x\xE2\x80\x99 \xE2\x80\x9Cy\xE2\x80\x9D", "(\\221x\\222 \\223y\\224)"},
      {"\xE2\x80\xA2 a\xE2\x80\xA6", "(\\225 a\\205)"},
      {"a\tb\nc\rd", "(a b c?d)"},
      {"\xF0\x9F\x98\x80 \xCE\xB1 \x7F \xC2\x85 \xFF", "(? ? ? ? ?)"},
      {"caf\xC3\xA9 \xC2\xA0\xC2\xAB", "(caf\\351 \\240\\253)"},
      {"f(x) \\ y", "(f\\(x\\) \\\\ y)"},
  };
  for (const auto& c : cases) EXPECT_EQ(pdfStr(c.in), c.str) << c.in;

  EXPECT_DOUBLE_EQ(textW("W", 10, false), 9.44);
  EXPECT_DOUBLE_EQ(textW("a\xE2\x80\x94", 10, false), 15.56);  // the em dash is 1000 wide
  EXPECT_DOUBLE_EQ(textW("", 10, true), 0);
  EXPECT_DOUBLE_EQ(textW("\xC3\xA9", 1000, false), 556);
  EXPECT_DOUBLE_EQ(textW("@'i`", 1000, false), 1015 + 191 + 222 + 333);
  EXPECT_DOUBLE_EQ(textW("@'i`", 1000, true), 975 + 238 + 278 + 333);
  EXPECT_DOUBLE_EQ(textW("Щ", 1000, false), textW("Shch", 1000, false));
}

TEST(PdfWriter, FitTextCutsWithDots) {
  const double w = textW("Hello", 10, false);
  EXPECT_EQ(fitText("Hello", 10, false, w), "Hello");
  EXPECT_EQ(fitText("Hello world", 10, false, textW("Hello...", 10, false)), "Hello...");
  EXPECT_EQ(fitText("Жук", 10, false, textW("Zh...", 10, false)), "Ж...");
  EXPECT_EQ(fitText("W", 10, false, 1), "...");
  EXPECT_EQ(fitText("Hello", 10, false, 1), "...");
}

TEST(PdfWriter, SimplePdfPlacesPicturesDownThePage) {
  const std::string j = jpeg(32, 24);
  const std::string pdf = SimplePDF("Survey", {"one", "two"}, {j, j, j, j});
  expectXref(pdf, 4 + 4 + 4);
  EXPECT_NE(pdf.find("/Kids [9 0 R 11 0 R] /Count 2"), std::string::npos);
  EXPECT_NE(pdf.find("stream\n"
                     "BT /F2 18.0 Tf 50.00 772.00 Td (Survey) Tj ET\n"
                     "BT /F1 11.0 Tf 50.00 742.00 Td (one) Tj ET\n"
                     "BT /F1 11.0 Tf 50.00 724.00 Td (two) Tj ET\n"
                     "q 300.00 0 0 214.00 50.00 492.00 cm /Im1 Do Q\n"
                     "q 300.00 0 0 214.00 50.00 262.00 cm /Im2 Do Q\n"
                     "q 300.00 0 0 214.00 50.00 32.00 cm /Im3 Do Q\n"
                     "\nendstream"),
            std::string::npos);
  EXPECT_NE(pdf.find("stream\nq 300.00 0 0 214.00 50.00 568.00 cm /Im4 Do Q\n\nendstream"),
            std::string::npos);
}

// The written files through the PDF tools of the system.
TEST(PdfWriter, FilesPassThePdfTools) {
  for (const char* tool : {"qpdf", "pdfinfo", "pdfimages", "pdftotext"})
    if (!runOutput({"which", tool}, 1024)) GTEST_SKIP() << tool << " is not installed";
  TestDir dir("pdfgen");
  const std::string j = jpeg(64, 48);
  struct {
    std::string name, pdf, pages;
    int images;
  } files[] = {
      {"empty.pdf", NewPDF(595, 842).Bytes(), "1", 0},
      {"simple.pdf", SimplePDF("Жук Щ — «Объём», café", {"(line) one", "Line two"}, {j, j, j, j}),
       "2", 4},
  };
  for (const auto& f : files) {
    const std::string path = (dir / f.name).string();
    ASSERT_TRUE(writeSync(path, f.pdf));
    auto check = runOutput({"qpdf", "--check", path}, 1 << 16);
    EXPECT_TRUE(check) << f.name;
    auto info = runOutput({"pdfinfo", path}, 1 << 16);
    ASSERT_TRUE(info) << f.name;
    EXPECT_NE(info->find("Pages:           " + f.pages + "\n"), std::string::npos) << *info;
    auto list = runOutput({"pdfimages", "-list", path}, 1 << 16);
    ASSERT_TRUE(list) << f.name;
    EXPECT_EQ(std::count(list->begin(), list->end(), '\n'), 2 + f.images) << *list;
    if (f.images) {
      EXPECT_NE(list->find("   64    48  rgb     3   8  jpeg"), std::string::npos) << *list;
    }
  }
  auto text =
      runOutput({"pdftotext", "-enc", "UTF-8", (dir / "simple.pdf").string(), "-"}, 1 << 16);
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->starts_with("Zhuk Shch — «Obem», café\n")) << *text;
  EXPECT_NE(text->find("(line) one"), std::string::npos);
}

}  // namespace
}  // namespace brinmar
