#include "folders/folder_pdftext.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace brinmar {
namespace {

using namespace std::literals;

// The tokens as text: kind and bytes, arrays in brackets.
std::string show(const std::vector<ftok>& toks) {
  std::string out;
  for (const ftok& t : toks) {
    if (!out.empty()) out += ' ';
    if (t.k == '[') {
      out += "[" + show(t.arr) + "]";
    } else if (t.k == 'n') {
      out += "n" + t.s;
    } else {
      out += std::string(1, t.k) + t.s;
    }
  }
  return out;
}

TEST(PdfToks, Table) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {R"((a\)b))", "sa)b"},
      {"(a(b)c)", "sa(b)c"},  // balanced parentheses stay
      {R"((\101\n\
x))",
       "sA\nx"},           // octal, escape, continued line
      {"(open", "sopen"},  // ends at the end of the data
      {"<48656C6C6F>", "hHello"},
      {"<7>", "hp"},  // 0x70
      {"<4 8 6 9>", "hHi"},
      {"/A#42 /A#4 / x", "/AB /A#4 / ox"},
      {"-.5 3. +1 1.2.3 Tj", "n-.5 n3. n+1 o1.2.3 oTj"},
      {"[1 (s) [2]]", "[n1 ss [n2]]"},
      {"] [1 [2", "[n1 [n2]]"},  // a stray ] skipped, open arrays closed
      {"<< /K 1 >> { }", "o<< /K n1 o>> o{ o}"},
      {"% note\nq % more\rQ", "oq oQ"},
      {"BI /W 1 /H 1 ID xEIx EI Q", "oBI /W n1 /H n1 oID oEI oQ"},
      {"BI ID \x01\x02", "oBI oID"},  // no EI: reading ends
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(show(pdfToks(c.in)), c.want);
  }
}

TEST(PdfToks, HostileInputIsBounded) {
  std::string many;
  for (int i = 0; i < 500'000; ++i) many += "1 ";
  size_t n = 0;
  EXPECT_EQ(pdfToks(many, kPdfTokMax, &n).size(), kPdfTokMax);
  EXPECT_EQ(n, kPdfTokMax);
  EXPECT_EQ(pdfToks(many, 10).size(), 10u);

  // Millions of brackets nest no deeper than the cap, so freeing them cannot exhaust the stack.
  const std::string deep = std::string(2'000'000, '[') + "(x)" + std::string(2'000'000, ']');
  std::vector<ftok> t = pdfToks(deep);
  ASSERT_EQ(t.size(), 1u);
  int depth = 0;
  const ftok* p = &t[0];
  while (p->k == '[' && !p->arr.empty()) {
    ++depth;
    p = &p->arr.back();
  }
  EXPECT_EQ(depth, kPdfNestMax);
  EXPECT_EQ(p->s, "x");
}

TEST(PdfFonts, CharacterMaps) {
  FCMap m = fCMap(
      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
      "2 beginbfchar <0003> <00410042> <0004> (\x00\x43) endbfchar\n"
      "2 beginbfrange <0010> <0012> <0041> <0020> <0021> [<D83DDE00> <DC00>] "
      "<000000> <000002> <0041> endbfrange"sv);
  EXPECT_TRUE(m.two);
  std::map<uint32_t, std::string> want = {
      {3, "AB"},
      {0x10, "A"},
      {0x11, "B"},
      {0x12, "C"},
      {0x20, "\xF0\x9F\x98\x80"},
      {0x21, "\xEF\xBF\xBD"},  // an unpaired surrogate
  };
  want[4] = std::string("C");
  EXPECT_EQ(m.toU, want);  // the three-byte codes are skipped

  // Ranges that ask for more codes than a map holds stop at its cap.
  std::string big = "3 beginbfrange ";
  for (const char* lo : {"<0000> <FFFF> <0041> ", "<0000> <FFFF> <0042> "}) big += lo;
  big += "<0000> <FFFF> <0043> endbfrange 1 beginbfrange <00> <FF> <0041> endbfrange";
  EXPECT_LE(fCMap(big).toU.size(), kPdfMapMax);
}

TEST(PdfFonts, LoadAndDecode) {
  QPDF q;
  q.emptyPDF();
  PdfBudget budget;
  auto font = [&](const std::string& dict) {
    return loadFFont(QPDFObjectHandle::parse(&q, dict), budget);
  };
  const fFont diff = font(
      "<< /Type /Font /Subtype /Type1 /Encoding << /Differences "
      "[32 /space /Adieresis 40.7 /bullet /uni0416] >> >>");
  EXPECT_EQ(diff.enc[32], 32);
  EXPECT_EQ(diff.enc[33], 33);  // Adieresis is not a known name
  EXPECT_EQ(diff.enc[40], 0x2022);
  EXPECT_EQ(diff.enc[41], 0x416);
  EXPECT_EQ(diff.decode("(").text, "\xE2\x80\xA2");
  EXPECT_EQ(diff.decode("ab").width, 1040);  // no Widths: 520 each

  const fFont w = font("<< /Subtype /TrueType /FirstChar 65 /Widths [600 0 700] >>");
  EXPECT_EQ(w.decode("ABCD").width, 600 + 520 + 700 + 520);

  const fFont t0 = font("<< /Subtype /Type0 /DescendantFonts [<< /Subtype /CIDFontType2 >>] >>");
  EXPECT_TRUE(t0.two);
  EXPECT_EQ(t0.decode(std::string("\x00\x41\x00\x42\x00", 5)).width, 2000);  // last byte dropped
  EXPECT_EQ(t0.decode(std::string("\x00\x41", 2)).text, "");  // no ToUnicode: no text

  QPDFObjectHandle tu =
      QPDFObjectHandle::newStream(&q,
                                  "begincodespacerange <0000> <FFFF> endcodespacerange "
                                  "1 beginbfchar <0102> <0416> endbfchar");
  QPDFObjectHandle simple = QPDFObjectHandle::parse(&q, "<< /Subtype /TrueType >>");
  simple.replaceKey("/ToUnicode", tu);
  const fFont mapped = loadFFont(simple, budget);
  EXPECT_TRUE(mapped.two);  // a two-byte code space on a simple font
  EXPECT_EQ(mapped.decode("\x01\x02").text, "\xD0\x96");

  const fFont& fb = fallbackFont();
  EXPECT_EQ(fb.decode("\x96").text, "\xE2\x80\x93");  // WinAnsi 150: en dash
  EXPECT_EQ(fb.decode("\x83").text, "\xC2\x83");      // 131 keeps its number
  EXPECT_EQ(fb.decode(std::string("\x00\x1f\x09", 3)).text, "");
  EXPECT_EQ(glyphOf("nbspace"), 32u);
  EXPECT_EQ(glyphOf("uniZZZZ"), 0u);
}

TEST(PdfLines, GapsAndBaselines) {
  auto item = [](double x, double y, std::string s) {
    return fItem{.x = x, .y = y, .x2 = x + 10, .size = 10, .s = std::move(s)};
  };
  struct Case {
    const char* why;
    std::vector<fItem> items;
    std::string want;
  };
  const Case cases[] = {
      {"gap of 30", {item(0, 100, "A"), item(40, 100, "B")}, "A   B"},
      {"gap of 5", {item(0, 100, "A"), item(15, 100, "B")}, "A B"},
      {"gap of 1", {item(0, 100, "A"), item(11, 100, "B")}, "AB"},
      {"raised 2 keeps its place",
       {item(0, 100, "A"), item(20, 102, "B"), item(40, 100, "C")},
       "A B C"},
      {"raised 3 goes ahead and joins",
       {item(0, 100, "A"), item(20, 103, "B"), item(40, 100, "C")},
       "BA   C"},
      {"12 lower starts a line", {item(0, 100, "A"), item(0, 88, "D")}, "A\nD"},
      {"top to bottom, left to right",
       {item(40, 50, "d"), item(0, 50, "c"), item(40, 90, "b"), item(0, 90, "a")},
       "a   b\nc   d"},
      {"no space doubled", {item(0, 100, "A "), item(20, 100, "B")}, "A B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(fLines(c.items), c.want);
  }
}

// A PDF made with qpdf: one page per content (an empty one has no Contents), the fallback
// font unless `resources` says otherwise; `edit` may change the document before it is written.
std::string makePDF(const std::vector<std::string>& contents, const std::string& resources = "",
                    const std::function<void(QPDF&)>& edit = nullptr) {
  QPDF q;
  q.emptyPDF();
  QPDFPageDocumentHelper pages(q);
  for (const std::string& c : contents) {
    QPDFObjectHandle page =
        q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>"));
    if (!c.empty()) page.replaceKey("/Contents", QPDFObjectHandle::newStream(&q, c));
    if (!resources.empty()) page.replaceKey("/Resources", QPDFObjectHandle::parse(&q, resources));
    pages.addPage(QPDFPageObjectHelper(page), false);
  }
  if (edit) edit(q);
  QPDFWriter w(q);
  w.setOutputMemory();
  w.setStaticID(true);
  w.setDecodeLevel(qpdf_dl_none);  // streams as they are made
  w.write();
  std::shared_ptr<Buffer> b = w.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
}

std::string line(const std::string& text, int y = 700) {
  return "BT /F1 10 Tf 72 " + std::to_string(y) + " Td (" + text + ") Tj ET";
}

TEST(PdfReadText, PagesSeparatorsAndCounts) {
  std::vector<std::string> ten;
  for (int i = 1; i <= 10; ++i) ten.push_back(line("Page " + std::to_string(i)));
  auto r = pdfReadText(makePDF(ten), 6);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->text, "Page 1\n\f\nPage 2\n\f\nPage 3\n\f\nPage 4\n\f\nPage 5\n\f\nPage 6");
  EXPECT_EQ(r->pages, 10);

  auto scan = pdfReadText(makePDF({"q 612 0 0 792 0 0 cm /Im1 Do Q", "/Im1 Do", "/Im1 Do"}, "",
                                  [&](QPDF& q) {
                                    for (auto& p : QPDFPageDocumentHelper(q).getAllPages()) {
                                      QPDFObjectHandle im = QPDFObjectHandle::newStream(&q, "x");
                                      im.replaceDict(QPDFObjectHandle::parse(
                                          "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 "
                                          "/ColorSpace /DeviceGray /BitsPerComponent 8 >>"));
                                      QPDFObjectHandle res = QPDFObjectHandle::parse("<< >>");
                                      res.replaceKey("/XObject", QPDFObjectHandle::parse("<< >>"));
                                      res.getKey("/XObject").replaceKey("/Im1", im);
                                      p.getObjectHandle().replaceKey("/Resources", res);
                                    }
                                  }),
                          6);
  ASSERT_TRUE(scan);
  EXPECT_EQ(scan->text, "\n\f\n\n\f\n");
  EXPECT_EQ(scan->images, 3);
  EXPECT_EQ(scan->formFields, 0);

  // A page without content adds nothing, not even a separator; BI counts an inline image.
  auto gap = pdfReadText(makePDF({line("A"), "", line("B") + " BI /W 1 /H 1 ID x EI"}), 6);
  ASSERT_TRUE(gap);
  EXPECT_EQ(gap->text, "A\n\f\nB");
  EXPECT_EQ(gap->images, 1);

  auto form = makePDF({line("x")}, "", [](QPDF& q) {
    QPDFObjectHandle fields = QPDFObjectHandle::newArray();
    for (int i = 0; i < 12; ++i) fields.appendItem(QPDFObjectHandle::parse("<< /FT /Tx >>"));
    QPDFObjectHandle acro = QPDFObjectHandle::parse("<< >>");
    acro.replaceKey("/Fields", fields);
    q.getRoot().replaceKey("/AcroForm", acro);
  });
  auto none = pdfReadText(form, 0);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->text, "");
  EXPECT_EQ(none->pages, 1);
  EXPECT_EQ(none->formFields, 12);
  EXPECT_FALSE(none->encrypted);

  auto bad = pdfReadText("%PDF-1.4\nnot a document", 6);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().code, "pdf_bad");
  EXPECT_FALSE(bad.error().detail.empty());
}

TEST(PdfReadText, PageTreeWalkAndItsCount) {
  // Pages 1 and 2 under an inner node; `count` on the root.
  auto tree = [](int count) {
    return makePDF({line("one"), line("two"), line("three")}, "", [count](QPDF& q) {
      QPDFObjectHandle root = q.getRoot().getKey("/Pages");
      QPDFObjectHandle kids = root.getKey("/Kids");
      QPDFObjectHandle p1 = kids.getArrayItem(0), p2 = kids.getArrayItem(1),
                       p3 = kids.getArrayItem(2);
      QPDFObjectHandle mid =
          q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Pages /Count 2 >>"));
      mid.replaceKey("/Kids", QPDFObjectHandle::parse("[]"));
      mid.getKey("/Kids").appendItem(p1);
      mid.getKey("/Kids").appendItem(p2);
      mid.replaceKey("/Parent", root);
      p1.replaceKey("/Parent", mid);
      p2.replaceKey("/Parent", mid);
      QPDFObjectHandle top = QPDFObjectHandle::parse("[]");
      top.appendItem(mid);
      top.appendItem(p3);
      root.replaceKey("/Kids", top);
      root.replaceKey("/Count", QPDFObjectHandle::newInteger(count));
    });
  };
  auto r = pdfReadText(tree(3), 2);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->text, "one\n\f\ntwo");
  EXPECT_EQ(r->pages, 3);
  // A count the tree does not hold is not trusted: every page is counted.
  auto lie = pdfReadText(tree(5), 6);
  ASSERT_TRUE(lie) << lie.error().text();
  EXPECT_EQ(lie->text, "one\n\f\ntwo\n\f\nthree");
  EXPECT_EQ(lie->pages, 3);
}

TEST(PdfReadText, EncryptedWithAnEmptyUserPassword) {
  QPDF q;
  q.emptyPDF();
  QPDFObjectHandle page =
      q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>"));
  page.replaceKey("/Contents", QPDFObjectHandle::newStream(&q, line("Secret")));
  QPDFPageDocumentHelper(q).addPage(QPDFPageObjectHelper(page), false);
  QPDFWriter w(q);
  w.setOutputMemory();
  w.setR6EncryptionParameters("", "owner", true, true, true, true, true, true, qpdf_r3p_full, true);
  w.write();
  auto b = w.getBufferSharedPointer();
  auto r = pdfReadText(std::string(reinterpret_cast<const char*>(b->getBuffer()), b->getSize()), 6);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_TRUE(r->encrypted);
  EXPECT_EQ(r->text, "Secret");
}

TEST(PdfReadText, TextStateAndFonts) {
  struct Case {
    const char* why;
    std::string content;
    std::string want;
  };
  const Case cases[] = {
      {"TJ -250 at size 10 moves 2.5 units", "BT /F1 10 Tf [(A) -250 (B)] TJ ET", "A B"},
      {"TJ -100 moves 1 unit", "BT /F1 10 Tf [(A) -100 (B)] TJ ET", "AB"},
      {"Tz 50 halves the advance", "BT /F1 10 Tf 50 Tz (AAAA) Tj ET BT /F1 10 Tf 15 0 Td (C) Tj ET",
       "AAAA C"},
      {"T* and TL", "BT /F1 10 Tf 20 TL 0 700 Td (one) Tj T* (two) Tj ET", "one\ntwo"},
      {"quote operators", "BT /F1 10 Tf 12 TL 0 700 Td (a) ' 1 0 (b) \" ET", "a\nb"},
      {"cm moves the text",
       "q 1 0 0 1 0 -100 cm BT /F1 10 Tf 0 700 Td (low) Tj ET Q "
       "BT /F1 10 Tf 0 650 Td (high) Tj ET",
       "high\nlow"},
      {"a font of the page", "BT /F2 10 Tf (A) Tj ET", "\xE2\x80\xA2"},
      {"an unknown font name", "BT /F9 10 Tf (A) Tj ET", "A"},
  };
  const std::string res =
      "<< /Font << /F2 << /Type /Font /Subtype /Type1 /Encoding << /Differences [65 /bullet] >> "
      ">> >> >>";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto r = pdfReadText(makePDF({c.content}, res), 1);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->text, c.want);
  }
}

// Resources and an image XObject on the page tree's root, none on the page.
std::string inheritedPDF() {
  return makePDF({"BT /F2 10 Tf (A) Tj ET /Im1 Do"}, "", [](QPDF& q) {
    QPDFObjectHandle im = QPDFObjectHandle::newStream(&q, "x");
    im.replaceDict(QPDFObjectHandle::parse(
        "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
        "/BitsPerComponent 8 >>"));
    QPDFObjectHandle res = QPDFObjectHandle::parse(
        "<< /Font << /F2 << /Type /Font /Subtype /Type1 /Encoding << /Differences [65 /bullet] "
        ">> >> >> /XObject << >> >>");
    res.getKey("/XObject").replaceKey("/Im1", im);
    q.getRoot().getKey("/Pages").replaceKey("/Resources", res);
  });
}

TEST(PdfReadText, ResourcesInheritedFromThePageTree) {
  auto r = pdfReadText(inheritedPDF(), 1);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->text, "\xE2\x80\xA2");  // the inherited font, not the fallback's "A"
  EXPECT_EQ(r->images, 1);
}

// A form XObject whose content is `body`, named /X in its own resources.
std::string formPDF(const std::string& body) {
  return makePDF({"/X Do"}, "", [&](QPDF& q) {
    QPDFObjectHandle x = QPDFObjectHandle::newStream(&q, body);
    x.replaceDict(QPDFObjectHandle::parse("<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] >>"));
    QPDFObjectHandle res = QPDFObjectHandle::parse("<< /XObject << >> >>");
    res.getKey("/XObject").replaceKey("/X", x);
    x.getDict().replaceKey("/Resources", res);
    for (auto& p : QPDFPageDocumentHelper(q).getAllPages())
      p.getObjectHandle().replaceKey("/Resources", res);
  });
}

TEST(PdfReadText, FormsNestAtMostEightLevels) {
  auto r = pdfReadText(formPDF("BT /F1 10 Tf (x) Tj ET /X Do"), 1);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->text, "xxxxxxxx");
}

TEST(PdfReadText, FormsDrawingEachOtherEndWithTheBudget) {
  // A form drawing itself 200 times on each of 8 levels would cost 200^8 calls.
  std::string body = "BT /F1 10 Tf (x) Tj ET";
  for (int i = 0; i < 200; ++i) body += " /X Do";
  const std::string pdf = formPDF(body);
  auto r = pdfReadText(pdf, 1, PdfBudget{.toks = 200'000});
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_TRUE(r->text.starts_with("xxxxxxxx"));  // the text so far is kept
  // So does a budget of decoded bytes.
  auto b = pdfReadText(pdf, 1, PdfBudget{.bytes = 100'000});
  ASSERT_TRUE(b) << b.error().text();
  EXPECT_TRUE(b->text.starts_with("xxxxxxxx"));
}

TEST(PdfReadText, AStreamInflatingPastTheBudgetIsNotRead) {
  // A small stream that inflates past the byte budget is not read; the page before it is.
  std::string bomb;
  {
    z_stream z{};
    ASSERT_EQ(deflateInit(&z, 9), Z_OK);
    const std::string zeros(1 << 20, ' ');
    std::string buf(1 << 16, '\0');
    for (int i = 0; i < 80; ++i) {
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
      z.avail_in = uInt(zeros.size());
      const int flush = i == 79 ? Z_FINISH : Z_NO_FLUSH;
      do {
        z.next_out = reinterpret_cast<Bytef*>(buf.data());
        z.avail_out = uInt(buf.size());
        deflate(&z, flush);
        bomb.append(buf.data(), buf.size() - z.avail_out);
      } while (z.avail_out == 0);
    }
    deflateEnd(&z);
  }
  ASSERT_LT(bomb.size(), size_t(1) << 20);
  auto b =
      pdfReadText(makePDF({line("first"), "x"}, "",
                          [&](QPDF& q) {
                            auto pages = QPDFPageDocumentHelper(q).getAllPages();
                            QPDFObjectHandle s = QPDFObjectHandle::newStream(&q);
                            s.replaceStreamData(bomb, QPDFObjectHandle::newName("/FlateDecode"),
                                                QPDFObjectHandle::newNull());
                            pages[1].getObjectHandle().replaceKey("/Contents", s);
                          }),
                  6);
  ASSERT_TRUE(b) << b.error().text();
  EXPECT_EQ(b->text, "first");
  EXPECT_EQ(b->pages, 2);
}

TEST(PdfReadText, DamagedCopiesReadOrFail) {
  const std::string good = makePDF({line("Certificate of Registry"), line("Page two")});
  for (size_t cut = 0; cut < good.size(); cut += good.size() / 40 + 1) {
    auto r = pdfReadText(good.substr(0, cut), 6);
    if (!r) {
      EXPECT_EQ(r.error().code, "pdf_bad");
    }
  }
  for (size_t at = 0; at < good.size(); at += good.size() / 60 + 1) {
    std::string flipped = good;
    flipped[at] = char(~flipped[at]);
    auto r = pdfReadText(flipped, 6);
    if (!r) {
      EXPECT_EQ(r.error().code, "pdf_bad");
    }
  }
}

}  // namespace
}  // namespace brinmar
