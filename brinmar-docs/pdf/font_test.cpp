/*
 * Exercises the font reader from the bottom up: ToUnicode maps, glyph names and Type 1 encodings
 * are checked on their own, then whole font dictionaries go through loadFont, decode and width in
 * that order. The dictionaries are written as PDF text and parsed in an empty in-memory document,
 * so no PDF file is needed. Since width stores what it looks up in the font it is given, each case
 * loads a font of its own.
 */
#include "pdf/font.h"

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>

#include "pdf/std14.h"

namespace brinmar::docs {
namespace {

// A font dictionary parsed in a scratch document; `cmap`, when given, becomes its ToUnicode.
struct FontFixture {
  // Owns the parsed objects and the streams made in load, so it has to live as long as their
  // handles are in use.
  QPDF q;
  FontFixture() { q.emptyPDF(); }
  // `program`, when given, becomes the font descriptor's FontFile.
  pFont load(const std::string& dict, const std::string& cmap = "",
             const std::string& program = "") {
    // The document is passed as context because a dictionary may hold an indirect reference, such
    // as 5 0 R in one case below, which qpdf cannot parse without an owner.
    QPDFObjectHandle f = QPDFObjectHandle::parse(&q, dict);
    // Keys are added only when there is something to add, so the case whose font is the bare
    // number 42 reaches loadFont untouched.
    if (!cmap.empty()) f.replaceKey("/ToUnicode", QPDFObjectHandle::newStream(&q, cmap));
    if (!program.empty()) {
      QPDFObjectHandle d = QPDFObjectHandle::parse(&q, "<< /Type /FontDescriptor >>");
      d.replaceKey("/FontFile", QPDFObjectHandle::newStream(&q, program));
      f.replaceKey("/FontDescriptor", d);
    }
    // A fresh budget for each font, so no case draws on what an earlier one used up.
    pBudget b;
    return loadFont(f, b);
  }
};

// The decoded texts of `bytes` joined by '|'.
std::string texts(const pFont& f, std::string_view bytes) {
  std::string out;
  auto pairs = decode(f, bytes);
  // The bar goes before every code but the first, so codes without text still count: six empty
  // texts give five bars.
  for (size_t i = 0; i < pairs.size(); ++i) out += (i == 0 ? "" : "|") + pairs[i].second;
  return out;
}

TEST(PdfFont, CMaps) {
  struct Case {
    std::string name, cmap;
    std::vector<std::pair<uint32_t, std::string>> want;  // code → text; "-" for absent
    bool twoByte;
  };
  // In the surrogate case D83D DE00 is one character, the lone D800 becomes U+FFFD, and the odd
  // <004> is padded with a zero to 0040, "@". A range whose end lies below its start (45 to 44)
  // stores nothing. In the array case, code 2 meets a name instead of a string and is stored with
  // an empty text, while code 3 has no element and is not stored.
  const Case cases[] = {
      {"bfchar",
       "2 beginbfchar <41> <0041> <42> <00410042> endbfchar",
       {{0x41, "A"}, {0x42, "AB"}},
       false},
      {"surrogates and odd bytes",
       "3 beginbfchar <0001> <D83DDE00> <0002> <D800> <0003> <004> endbfchar",
       {{1, "😀"}, {2, "\xEF\xBF\xBD"}, {3, "@"}},
       true},
      {"non-hex source skipped, other destination empty",
       "2 beginbfchar (A) <0041> <05> /x endbfchar",
       {{0x41, "-"}, {5, ""}},
       false},
      {"bfrange with a base",
       "1 beginbfrange <0041> <0043> <0061> <0045> <0044> <0062> endbfrange",
       {{0x41, "a"}, {0x42, "b"}, {0x43, "c"}, {0x44, "-"}, {0x45, "-"}},
       true},
      {"bfrange with an array",
       "1 beginbfrange <01> <03> [<0058> /n] endbfrange",
       {{1, "X"}, {2, ""}, {3, "-"}},
       false},
      {"codespace", "1 begincodespacerange <0000> <FFFF> endcodespacerange", {}, true},
      {"later entries win",
       "1 beginbfchar <20> <0041> endbfchar 1 beginbfrange <20> <21> <0061> endbfrange",
       {{0x20, "a"}, {0x21, "b"}},
       false},
  };
  for (const Case& c : cases) {
    pCMap m = parseCMap(c.cmap);
    EXPECT_EQ(m.twoByte, c.twoByte) << c.name;
    for (auto& [code, text] : c.want) {
      auto it = m.map.find(code);
      // A missing code reads as "-", which keeps it apart from a code stored with an empty text.
      EXPECT_EQ(it == m.map.end() ? "-" : it->second, text) << c.name << " code " << code;
    }
  }
  // The range asks for 65,536 codes but the budget is 10; the exact number kept is left open, as
  // long as it is neither zero nor the full ten.
  int64_t budget = 10;
  const size_t kept =
      parseCMap("1 beginbfrange <0000> <FFFF> <0041> endbfrange", budget).map.size();
  EXPECT_GT(kept, 0u);
  EXPECT_LT(kept, 10u);
}

TEST(PdfFont, GlyphNames) {
  // "fi" has a text but two characters, so it has no single rune; "uni04x6" is not hexadecimal and
  // "uni04160" is not made of groups of four.
  const std::pair<std::string_view, char32_t> runes[] = {
      {"checkbox", 0x2610},   {"a20", 0x2713},   {"a22", 0x2612},
      {"quoteright", 0x2019}, {"nbspace", 0x20}, {"A", 65},
      {"uni0416", 0x416},     {"uni04x6", 0},    {"uni04160", 0},
      {"Aring", 0xC5},        {"", 0},           {"fi", 0},
  };
  for (auto& [name, rune] : runes) EXPECT_EQ(glyphRune(name), rune) << name;
  // "Omega" is the ohm sign U+2126, as the Adobe list has it, not the Greek letter. A surrogate
  // (D800) and a value past U+10FFFF (110000) give no text.
  const std::pair<std::string_view, std::u32string_view> texts[] = {
      {"fi", U"fi"},          {"ffl", U"ffl"},      {"germandbls", U"ß"},
      {"alpha", U"α"},        {"Omega", U"\u2126"}, {"lessequal", U"≤"},
      {"multiply", U"×"},     {"summation", U"∑"},  {"dalethatafpatah", U"\u05D3\u05B2"},
      {"uni00410042", U"AB"}, {"uniD800", U""},     {"u1F600", U"\U0001F600"},
      {"u110000", U""},       {"uFB01", U"fi"},     {"a.sc", U"a"},
      {"f_f_i", U"ffi"},      {"T_h.alt", U"Th"},   {".notdef", U""},
      {"g123", U""},
  };
  for (auto& [name, text] : texts) EXPECT_EQ(glyphText(name), text) << name;
}

TEST(PdfFont, Type1Encodings) {
  using Enc = std::vector<std::pair<uint8_t, std::string>>;
  // The loop filling the array with /.notdef adds no pair, and pairs keep the program's order. In
  // the fourth case 300 does not fit a byte, "dup 7" is dropped when another dup follows, and the
  // def after /z ends the array, which leaves only code 8. An entry cut off before its put does
  // not count, nor does anything after eexec.
  const std::pair<std::string, Enc> cases[] = {
      {"%!PS-AdobeFont-1.0: CMR10\n/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} "
       "for\ndup 12 /fi put\ndup 65 /A put\r\ndup\t25 /germandbls put\nreadonly def\n"
       "currentdict end\ncurrentfile eexec\ndup 66 /B put",
       {{12, "fi"}, {65, "A"}, {25, "germandbls"}}},
      {"/Encoding StandardEncoding def dup 66 /B put", {}},
      {"no encoding at all", {}},
      {"/Encoding 256 array dup 300 /x put dup 7 dup 8 /y put dup 9 /z def dup 10 /w put",
       {{8, "y"}}},
      {"/Encoding 256 array dup 12 /fi", {}},
      {"/FontName /X def currentfile eexec /Encoding 256 array dup 1 /a put def", {}},
  };
  for (auto& [program, want] : cases) EXPECT_EQ(type1Encoding(program), want) << program;
  EXPECT_EQ(plainLigatures("O\uFB03cial \uFB00 \uFB06ar"), "Official ff star");
  EXPECT_EQ(plainLigatures("Ж and é"), "Ж and é");
}

TEST(PdfFont, LoadDecodeAndMeasure) {
  FontFixture fx;
  // Strings holding zero bytes are built with an explicit length, since a bare literal would end
  // at the first one. "\x8A" stands apart from "A" because a hex escape takes in every hex digit
  // that follows.
  struct Case {
    std::string name, dict, cmap, bytes, texts;
    std::vector<double> widths;  // width of each code in order
    std::string program = "";    // the embedded font program
  };
  // Shared by several cases. Code 66 has an unknown glyph name, so it is expected to read as
  // WinAnsi "B".
  const std::string cmr =
      "/FontName /CMR10 def /Encoding 256 array 0 1 255 {1 index exch /.notdef put} for "
      "dup 12 /fi put dup 13 /fl put dup 25 /germandbls put dup 10 /Omega put dup 65 /A put "
      "dup 66 /bogusname put readonly def currentfile eexec";
  // Widths start at FirstChar: with 65 and [600 0 700], A is 600 and C 700, while B's zero and D
  // past the end fall back to Helvetica's 667 and 722. In W, "10 [500 600]" sets codes 10 and 11,
  // "20 30 250" sets 20 to 30 inclusive, and codes 12 and 31 take DW. The two-byte simple font
  // gets five bytes: two codes, the odd last byte dropped.
  const Case cases[] = {
      {"Differences",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [24 "
       "/checkbox /a20 /Aring 65 /uni0416] >> >>",
       "",
       "\x18\x19\x1A\x41",
       "☐|✓|Å|Ж",
       {1000, 1000, 333, 1000}},  // the standard metrics take Å's code point as a code
      {"MacRoman named, WinAnsi read",
       "<< /Subtype /TrueType /BaseFont /Times-Roman /Encoding /MacRomanEncoding >>",
       "",
       "\x8A"
       "A",
       "Š|A",
       {1000, 722}},
      {"Widths from FirstChar",
       "<< /Subtype /TrueType /BaseFont /Arial /FirstChar 65 /Widths [600 0 700] >>",
       "",
       "ABCD",
       "A|B|C|D",
       {600, 667, 700, 722}},
      {"subset prefix, standard metrics",
       "<< /Subtype /Type1 /BaseFont /ABCDEF+Helvetica-Bold >>",
       "",
       "r",
       "r",
       {389}},
      {"unknown base measures as Helvetica",
       "<< /Subtype /Type1 /BaseFont /Arial >>",
       "",
       "r",
       "r",
       {333}},
      {"code 0 without ToUnicode",
       "<< /Subtype /Type1 >>",
       "",
       std::string("\0", 1),
       std::string("\0", 1),
       {1000}},
      {"ToUnicode over the encoding, empty entry falls back",
       "<< /Subtype /Type1 /BaseFont /Helvetica >>",
       "2 beginbfchar <41> <0416> <42> <> endbfchar",
       "ABC",
       "Ж|B|C",
       {1000, 667, 722}},
      {"two-byte ToUnicode in a simple font",
       "<< /Subtype /TrueType /FirstChar 65 /Widths [250] >>",
       "1 begincodespacerange <0000> <FFFF> endcodespacerange 1 beginbfchar <0041> <0078> "
       "endbfchar",
       std::string("\0A\0B\0", 5),
       "x|",
       {250, 1000}},
      {"Type0 without ToUnicode",
       "<< /Subtype /Type0 /BaseFont /Foo /DescendantFonts [<< /DW 800 /W [10 [500 600] 20 30 "
       "250] >>] >>",
       "",
       std::string("\0\x0A\0\x0B\0\x14\0\x1E\0\x1F\0\x0C", 12),
       "|||||",
       {500, 600, 250, 250, 800, 800}},
      {"Type0 with an indirect descendant array keeps DW 1000",
       "<< /Subtype /Type0 /DescendantFonts 5 0 R >>",
       "",
       std::string("\0\x0A", 2),
       "",
       {1000}},
      {"not a dictionary", "42", "", "A", "A", {667}},
      {"Differences with a huge and a real code",
       "<< /Subtype /Type1 /Encoding << /Differences [99999999999999999999.0 /A 66.9 /C] >> >>",
       "",
       "B",
       "C",
       {722}},
      {"Type 1 program's own encoding, ligatures as letters",
       "<< /Subtype /Type1 /BaseFont /ABCDEF+CMR10 /FirstChar 10 /Widths [722 0 556 556] >>",
       "",
       "\x0C\x0D\x19\x0A\x41\x42",
       "fi|fl|ß|\u2126|A|B",
       {556, 556, 1000, 722, 667, 667},
       cmr},
      {"Differences over the program's encoding",
       "<< /Subtype /Type1 /BaseFont /CMR10 /Encoding << /Differences [12 /ffi] >> >>",
       "",
       "\x0C\x0D",
       "ffi|fl",
       {278, 278},
       cmr},
      {"a named encoding keeps WinAnsi over the program's",
       "<< /Subtype /Type1 /BaseFont /CMR10 /Encoding /WinAnsiEncoding >>",
       "",
       "\x0C",
       "\x0C",
       {1000},
       cmr},
      {"TrueType ignores a Type 1 program",
       "<< /Subtype /TrueType /BaseFont /CMR10 >>",
       "",
       "\x0C",
       "\x0C",
       {1000},
       cmr},
      {"ToUnicode ligatures as letters",
       "<< /Subtype /Type1 /BaseFont /Helvetica >>",
       "2 beginbfchar <01> <FB01> <02> <0066FB02> endbfchar",
       "\x01\x02",
       "fi|ffl",
       {278, 278}},
      {"W with a huge range and a huge first code",
       "<< /Subtype /Type0 /DescendantFonts [<< /W [1 99999999999999999999.0 7 "
       "99999999999999999999.0 [5]] >>] >>",
       "",
       std::string("\0\x01\xFF\xFF", 4),
       "|",
       {7, 7}},
  };
  for (const Case& c : cases) {
    pFont f = fx.load(c.dict, c.cmap, c.program);
    EXPECT_EQ(texts(f, c.bytes), c.texts) << c.name;
    auto pairs = decode(f, c.bytes);
    // Stops the case here on a wrong count, because the loop below indexes c.widths by code
    // position.
    ASSERT_EQ(pairs.size(), c.widths.size()) << c.name;
    // The decoded text goes along because a code without a width of its own is measured by it. For
    // "fi" the expected 278 is Helvetica's f alone, not f and i together (500).
    for (size_t i = 0; i < pairs.size(); ++i)
      EXPECT_EQ(width(f, pairs[i].first, pairs[i].second), c.widths[i]) << c.name << " #" << i;
  }
}

TEST(PdfFont, DefaultFontAndStandardMetrics) {
  pFont f = defaultFont();
  EXPECT_FALSE(f.twoByte);
  EXPECT_EQ(texts(f, "\x80\x92"), "€|’");
  double sum = 0;
  // H 722, e 556, l 222 twice and o 556 add up to 2278.
  for (auto& [code, text] : decode(f, "Hello")) sum += width(f, code, text);
  EXPECT_EQ(sum, 2278);
  EXPECT_EQ(f.widths.at('H'), 722);  // kept once measured
  // "Hello" has no A, so no kept width can answer here; with an empty text this one-byte font
  // gives 500.
  EXPECT_EQ(width(f, 0x41, ""), 500);

  // The character is looked up as a code in the font's built-in encoding, not as Unicode: 0xE9 in
  // Helvetica is Oslash, 778 wide. A code without a glyph gives 1000, a font name that is not
  // standard gives 0, and case matters in names.
  const std::tuple<std::string_view, char32_t, int> metrics[] = {
      {"Courier", 'i', 600},      {"Times-Roman", 'W', 944},  {"Times-BoldItalic", 'a', 500},
      {"Symbol", 'a', 631},       {"ZapfDingbats", '4', 846}, {"Helvetica", 0xE9, 778},
      {"Helvetica", 0x416, 1000}, {"Helvetica", 0x7F, 1000},  {"Arial", 'a', 0},
      {"helvetica", 'a', 0},
  };
  for (auto& [name, c, w] : metrics) EXPECT_EQ(std14Width(name, c), w) << name << " " << int(c);
  EXPECT_TRUE(isStd14("Courier-BoldOblique"));
  EXPECT_FALSE(isStd14("Helvetica-Narrow"));
}

}  // namespace
}  // namespace brinmar::docs
