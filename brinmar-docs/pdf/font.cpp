/*
 * Turns a PDF font dictionary into lookup tables and uses them to read the bytes of a text string
 * as UTF-8 with widths. loadFont fills a pFont from the /ToUnicode map, the encoding and the
 * widths; decode then gives codes with their text, and width takes such a pair to find the
 * advance. Text from /ToUnicode comes before the encoding, which for a one-byte font is WinAnsi
 * overlaid first with the embedded program's names and then with /Differences. Reading the tables
 * draws on a counter in pBudget, so a font read when it runs out may be left partly filled.
 */
#include "pdf/font.h"

#include <algorithm>
#include <cmath>

#include "pdf/glyphlist.h"
#include "pdf/std14.h"
#include "pdf/tokens.h"
#include "pdf/winansi.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

// The Unicode replacement character, written where a value is not a valid code point.
constexpr char32_t kBad = 0xFFFD;

// D800 to DFFF are halves of UTF-16 pairs, not characters, so they are refused along with values
// past 10FFFF.
bool validRune(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// <0041> gives 0x41 and an empty string gives 0. The byte count is lost here, so parseCMap checks
// it separately to set twoByte.
uint32_t bigEndian(std::string_view b) {
  uint32_t v = 0;
  for (unsigned char c : b) v = (v << 8) | c;
  return v;
}

// UTF-16 big-endian to code points: an odd length padded with a zero byte, surrogate pairs
// joined, a lone surrogate U+FFFD.
std::u32string utf16be(std::string_view b) {
  std::string padded(b);
  if (padded.size() % 2 != 0) padded += '\0';
  std::u32string out;
  for (size_t i = 0; i < padded.size(); i += 2) {
    const char32_t u = (uint8_t(padded[i]) << 8) | uint8_t(padded[i + 1]);
    // The low half must lie wholly inside the string before it is read. D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600.
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < padded.size()) {
      const char32_t lo = (uint8_t(padded[i + 2]) << 8) | uint8_t(padded[i + 3]);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        out += 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
        i += 2;
        continue;
      }
    }
    out += (u >= 0xD800 && u <= 0xDFFF) ? kBad : u;
  }
  return out;
}

// The check matters for ranges in parseCMap, where counting up from a base such as D7FF can land
// on a surrogate.
std::string utf8(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) appendRune(out, validRune(c) ? c : kBad);
  return out;
}

// A destination that is not a hex string becomes empty text, which decode treats as no mapping for
// a one-byte font.
std::string destText(const ptok& t) { return t.kind == 'h' ? utf8(utf16be(t.s)) : std::string(); }

bool isOp(const ptok& t, std::string_view op) { return t.kind == 'o' && t.s == op; }

struct Glyph {
  std::string_view name;
  char32_t rune;
};
// Searched before the Adobe list, so an entry here wins over one of the same name there; "nbspace"
// thus becomes an ordinary space. Letters are left to the later steps of glyphPart.
constexpr Glyph kGlyphs[] = {
    {"space", 0x20},
    {"exclam", 0x21},
    {"quotedbl", 0x22},
    {"numbersign", 0x23},
    {"dollar", 0x24},
    {"percent", 0x25},
    {"ampersand", 0x26},
    {"quotesingle", 0x27},
    {"quoteright", 0x2019},
    {"parenleft", 0x28},
    {"parenright", 0x29},
    {"asterisk", 0x2A},
    {"plus", 0x2B},
    {"comma", 0x2C},
    {"hyphen", 0x2D},
    {"period", 0x2E},
    {"slash", 0x2F},
    {"zero", 0x30},
    {"one", 0x31},
    {"two", 0x32},
    {"three", 0x33},
    {"four", 0x34},
    {"five", 0x35},
    {"six", 0x36},
    {"seven", 0x37},
    {"eight", 0x38},
    {"nine", 0x39},
    {"colon", 0x3A},
    {"semicolon", 0x3B},
    {"less", 0x3C},
    {"equal", 0x3D},
    {"greater", 0x3E},
    {"question", 0x3F},
    {"at", 0x40},
    {"bracketleft", 0x5B},
    {"backslash", 0x5C},
    {"bracketright", 0x5D},
    {"asciicircum", 0x5E},
    {"underscore", 0x5F},
    {"grave", 0x60},
    {"quoteleft", 0x2018},
    {"braceleft", 0x7B},
    {"bar", 0x7C},
    {"braceright", 0x7D},
    {"asciitilde", 0x7E},
    {"bullet", 0x2022},
    {"endash", 0x2013},
    {"emdash", 0x2014},
    {"degree", 0xB0},
    {"ellipsis", 0x2026},
    {"quotedblleft", 0x201C},
    {"quotedblright", 0x201D},
    {"nbspace", 0x20},
    {"checkbox", 0x2610},
    {"a109", 0x2610},
    {"a110", 0x2610},
    {"a71", 0x2610},
    {"a74", 0x2610},
    {"a19", 0x2713},
    {"a20", 0x2713},
    {"a22", 0x2612},
};

// A number truncated to an integer, clamped so that the conversion is defined.
int64_t truncated(double v) { return std::isfinite(v) ? int64_t(std::clamp(v, -1e15, 1e15)) : 0; }

// Reads the two forms of a /W array: [10 [500 600]] gives code 10 width 500 and code 11 width 600,
// while [20 22 700] gives 700 to codes 20, 21 and 22. Malformed input ends the reading and keeps
// the widths found so far.
void readWidthsW(QPDFObjectHandle w, pFont& f, pBudget& budget) {
  if (!w.isArray()) return;
  const int n = w.getArrayNItems();
  for (int i = 0; i < n && budget.ops > 0;) {
    auto first = pdfNumber(w.getArrayItem(i));
    if (!first || i + 1 >= n) return;
    const int64_t c = truncated(*first);
    QPDFObjectHandle next = w.getArrayItem(i + 1);
    if (next.isArray()) {
      const int m = next.getArrayNItems();
      for (int k = 0; k < m && budget.ops > 0; ++k, --budget.ops)
        f.widths[uint32_t(c + k)] = pdfNum0(next.getArrayItem(k));
      i += 2;
      continue;
    }
    if (i + 2 >= n) return;
    const int64_t last = truncated(pdfNum0(next));
    const double wv = pdfNum0(w.getArrayItem(i + 2));
    // The limit of 65536 codes keeps a huge last code from turning three numbers into an endless
    // fill.
    for (int64_t k = c; k <= last && k - c < 65536 && budget.ops > 0; ++k, --budget.ops)
      f.widths[uint32_t(k)] = wv;
    i += 3;
  }
}

// The character(s) of a code set from a glyph name; an unknown name keeps what was there.
void setGlyph(pFont& f, size_t code, std::string_view name) {
  // The caller must keep code within 0 to 255, because it indexes enc directly.
  const std::u32string t = glyphText(name);
  if (t.empty()) return;
  if (t.size() == 1) {
    f.enc[code] = t[0];
    // decode looks in encText before enc, so longer text left by an earlier name would hide this
    // character.
    f.encText.erase(uint32_t(code));
  } else {
    f.encText[uint32_t(code)] = utf8(t);
  }
}

int hexDigit(char c) {
  return (c >= '0' && c <= '9')   ? c - '0'
         : (c >= 'a' && c <= 'f') ? c - 'a' + 10
         : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                  : -1;
}

// The value of a run of hex digits; none when one is not a digit.
std::optional<char32_t> hexValue(std::string_view s) {
  // Callers pass four to six digits, which fit in 32 bits without overflow.
  char32_t v = 0;
  for (char c : s) {
    const int d = hexDigit(c);
    if (d < 0) return std::nullopt;
    v = v * 16 + char32_t(d);
  }
  return v;
}

// Splits a presentation-form ligature into letters so that extracted words hold plain text; other
// characters come back unchanged.
std::u32string ligatureLetters(char32_t c) {
  switch (c) {
    case 0xFB00:
      return U"ff";
    case 0xFB01:
      return U"fi";
    case 0xFB02:
      return U"fl";
    case 0xFB03:
      return U"ffi";
    case 0xFB04:
      return U"ffl";
    case 0xFB05:
    case 0xFB06:
      return U"st";
    default:
      return std::u32string(1, c);
  }
}

// One part of a glyph name (no "." suffix, no "_").
std::u32string glyphPart(std::string_view name) {
  for (const Glyph& g : kGlyphs)
    if (g.name == name) return std::u32string(1, g.rune);
  // The binary search relies on the list being sorted by name in the same order that string_view
  // compares.
  const auto agl = adobeGlyphList();
  const auto it =
      std::lower_bound(agl.begin(), agl.end(), name,
                       [](const GlyphName& g, std::string_view n) { return g.name < n; });
  if (it != agl.end() && it->name == name) return std::u32string(it->text);
  // Groups of four digits follow "uni": "uni00410042" gives "AB". One bad group rejects the whole
  // name.
  if (name.size() >= 7 && (name.size() - 3) % 4 == 0 && name.starts_with("uni")) {
    std::u32string out;
    for (size_t i = 3; i < name.size(); i += 4) {
      auto v = hexValue(name.substr(i, 4));
      if (!v || !validRune(*v)) return {};
      out += *v;
    }
    return out;
  }
  // Takes "u" and four to six digits, so "u1F600" gives U+1F600.
  if (name.size() >= 5 && name.size() <= 7 && name[0] == 'u') {
    auto v = hexValue(name.substr(1));
    if (v && validRune(*v)) return std::u32string(1, *v);
    return {};
  }
  if (name.size() == 1) return std::u32string(1, char32_t(uint8_t(name[0])));
  return {};
}

void readDifferences(QPDFObjectHandle enc, pFont& f) {
  if (!enc.isDictionary()) return;
  QPDFObjectHandle d = enc.getKey("/Differences");
  if (d.isIndirect() || !d.isArray()) return;
  // A number sets the current code and the names after it take consecutive codes: [39 /quotesingle
  // 96 /grave /a] sets 39, 96 and 97.
  int64_t code = 0;
  for (int i = 0, n = d.getArrayNItems(); i < n; ++i) {
    QPDFObjectHandle e = d.getArrayItem(i);
    if (e.isInteger()) {
      code = e.getIntValue();
    } else if (e.isReal()) {
      code = truncated(e.getNumericValue());
    } else if (e.isName()) {
      if (code >= 0 && code <= 255) setGlyph(f, size_t(code), pdfName(e));
      // Counts even when the name is unknown or the code out of range, so that later names keep
      // their places.
      ++code;
    }
  }
}

// A simple Type 1 font's embedded program's own encoding under the font's Differences.
void readBuiltinEncoding(QPDFObjectHandle font, pFont& f, pBudget& budget) {
  const std::string sub = pdfName(font.getKey("/Subtype"));
  if (sub != "Type1" && sub != "MMType1") return;
  QPDFObjectHandle file = pdfKey(pdfKey(font, "FontDescriptor"), "FontFile");
  if (!file.isStream()) return;
  // Fonts that share a font file parse it once. The entry is made before the stream is read, so a
  // failed read leaves an empty list and is not tried again.
  auto [it, fresh] = budget.builtinEncodings.try_emplace(file.getObjGen());
  if (fresh) {
    if (auto data = pdfStreamData(file, budget)) it->second = type1Encoding(*data);
  }
  for (const auto& [code, name] : it->second) setGlyph(f, code, name);
}

}  // namespace

pFont defaultFont() {
  pFont f;
  for (int c = 0; c < 256; ++c) f.enc[size_t(c)] = winAnsi(uint8_t(c));
  return f;
}

// For callers without a work limit; the counter starts at the largest value.
pCMap parseCMap(std::string_view data) {
  int64_t budget = INT64_MAX;
  return parseCMap(data, budget);
}

pCMap parseCMap(std::string_view data, int64_t& budget) {
  pCMap out;
  int64_t scanBudget = budget;
  // The tokens are gathered first because the entries below are read two or three at a time.
  const std::vector<ptok> ts = [&] {
    std::vector<ptok> v;
    pdfTokensEach(data, scanBudget, [&](ptok&& t) { v.push_back(std::move(t)); });
    return v;
  }();
  budget = scanBudget;
  const size_t n = ts.size();
  for (size_t i = 0; i < n && budget > 0; ++i) {
    if (isOp(ts[i], "beginbfchar")) {
      size_t j = i + 1;
      for (; j + 1 < n && !isOp(ts[j], "endbfchar"); j += 2) {
        const ptok &src = ts[j], &dst = ts[j + 1];
        if (src.kind != 'h') continue;
        // One two-byte source code is enough to make decode read the font's strings in pairs of
        // bytes.
        if (src.s.size() == 2) out.twoByte = true;
        out.map[bigEndian(src.s)] = destText(dst);
        --budget;
      }
      i = j;
    } else if (isOp(ts[i], "beginbfrange")) {
      size_t j = i + 1;
      for (; j + 2 < n && !isOp(ts[j], "endbfrange") && budget > 0; j += 3) {
        const ptok &lo = ts[j], &hi = ts[j + 1], &dst = ts[j + 2];
        if (lo.kind != 'h' || hi.kind != 'h') continue;
        const uint32_t l = bigEndian(lo.s), h = bigEndian(hi.s);
        // Drops reversed ranges and those spanning more than 65536 codes.
        if (h < l || h - l > 0xFFFF) continue;
        if (lo.s.size() == 2) out.twoByte = true;
        if (dst.kind == '[') {
          // The counter is 64-bit so that l + k can pass a high end of FFFFFFFF and end the loop.
          for (uint64_t k = 0; l + k <= h && k < dst.arr.size() && budget > 0; ++k, --budget)
            out.map[uint32_t(l + k)] = destText(dst.arr[k]);
        } else if (dst.kind == 'h') {
          std::u32string base = utf16be(dst.s);
          if (base.empty()) continue;
          for (uint64_t c = l; c <= h && budget > 0; ++c, --budget) {
            std::u32string t = base;
            // Counts up the last character and keeps those before it: <0041> <0043> <0061> maps
            // 0x41 to "a", 0x42 to "b" and 0x43 to "c".
            t.back() += char32_t(c - l);
            out.map[uint32_t(c)] = utf8(t);
          }
        }
      }
      i = j;
    } else if (isOp(ts[i], "begincodespacerange")) {
      if (i + 1 < n && ts[i + 1].kind == 'h' && ts[i + 1].s.size() == 2) out.twoByte = true;
    }
  }
  return out;
}

// Tries the whole name first, then drops the suffix from the first dot and joins the parts between
// underscores: "f_i.alt" gives "fi". Unknown parts add nothing, and ".notdef" leaves an empty base
// and so no text.
std::u32string glyphText(std::string_view name) {
  std::u32string out = glyphPart(name);
  if (out.empty()) {
    std::string_view base = name.substr(0, name.find('.'));
    while (!base.empty()) {
      const size_t cut = base.find('_');
      // A part equal to the whole name has already failed above.
      if (const std::string_view part = base.substr(0, cut); part != name) out += glyphPart(part);
      if (cut == std::string_view::npos) break;
      base.remove_prefix(cut + 1);
    }
  }
  std::u32string plain;
  for (char32_t c : out) plain += ligatureLetters(c);
  return plain;
}

// Returns 0 both for an unknown name and for one that stands for several characters.
char32_t glyphRune(std::string_view name) {
  const std::u32string t = glyphText(name);
  return t.size() == 1 ? t[0] : 0;
}

std::vector<std::pair<uint8_t, std::string>> type1Encoding(std::string_view program) {
  std::vector<std::pair<uint8_t, std::string>> out;
  // What follows "eexec" is the encrypted portion of a Type 1 program, with no readable encoding.
  if (size_t e = program.find("eexec"); e != std::string_view::npos) program = program.substr(0, e);
  const size_t at = program.find("/Encoding");
  if (at == std::string_view::npos) return out;
  // Whitespace-separated words up to "def"; "dup 12 /fi put" sets one code.
  std::vector<std::string_view> w;
  const std::string_view rest = program.substr(at + 9);
  for (size_t i = 0; i < rest.size() && w.size() < 4096;) {
    const size_t b = rest.find_first_not_of(" \t\r\n\f", i);
    if (b == std::string_view::npos) break;
    const size_t e = std::min(rest.find_first_of(" \t\r\n\f", b), rest.size());
    w.push_back(rest.substr(b, e - b));
    // StandardEncoding lists no codes of its own, so the result is empty and the caller's table
    // stays as it was.
    if (w.back() == "def" || (w.size() == 1 && w[0] == "StandardEncoding")) break;
    i = e;
  }
  auto code = [](std::string_view s) {
    // At most three digits reach stoi, so it cannot overflow; a value such as 300 is turned down
    // by the range check below.
    if (s.empty() || s.size() > 3 ||
        !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return -1;
    return std::stoi(std::string(s));
  };
  for (size_t i = 0; i + 3 < w.size(); ++i) {
    const int c = w[i] == "dup" ? code(w[i + 1]) : -1;
    if (c < 0 || c > 255 || w[i + 2].size() < 2 || w[i + 2][0] != '/' || w[i + 3] != "put")
      continue;
    out.emplace_back(uint8_t(c), std::string(w[i + 2].substr(1)));
    i += 3;
  }
  return out;
}

std::string plainLigatures(std::string_view s) {
  // Those two bytes begin the UTF-8 form of U+FB00 to U+FB3F, so text without them holds no
  // ligature to split.
  if (s.find("\xEF\xAC") == std::string_view::npos) return std::string(s);
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const char32_t c = nextRune(s, i);
    for (char32_t r : ligatureLetters(c)) appendRune(out, r);
  }
  return out;
}

pFont loadFont(QPDFObjectHandle font, pBudget& budget) {
  pFont f;
  try {
    if (!font.isDictionary()) return f;
    f.base = pdfName(font.getKey("/BaseFont"));
    QPDFObjectHandle tu = font.getKey("/ToUnicode");
    if (tu.isStream()) {
      if (auto data = pdfStreamData(tu, budget)) {
        // Parsing charges the same counter that the width loops below use.
        pCMap cm = parseCMap(*data, budget.ops);
        f.toU = std::move(cm.map);
        f.twoByte = cm.twoByte;
      }
    }
    if (pdfName(font.getKey("/Subtype")) == "Type0") {
      // A composite font takes its widths from the descendant and returns before the one-byte
      // encoding is built.
      f.twoByte = true;
      QPDFObjectHandle desc = font.getKey("/DescendantFonts");
      if (desc.isIndirect() || !desc.isArray() || desc.getArrayNItems() == 0) return f;
      QPDFObjectHandle d = desc.getArrayItem(0);
      if (!d.isDictionary()) return f;
      if (auto dw = pdfNumber(d.getKey("/DW"))) f.dw = *dw;
      readWidthsW(d.getKey("/W"), f, budget);
      return f;
    }
    // This base must come before the overlays, since setGlyph leaves an entry alone when it does
    // not know the name.
    for (int c = 0; c < 256; ++c) f.enc[size_t(c)] = winAnsi(uint8_t(c));
    QPDFObjectHandle enc = font.getKey("/Encoding");
    if (!enc.isName() && !(enc.isDictionary() && enc.hasKey("/BaseEncoding")))
      readBuiltinEncoding(font, f, budget);
    // Runs after the built-in encoding so that /Differences wins where both set a code.
    readDifferences(enc, f);
    QPDFObjectHandle fc = font.getKey("/FirstChar");
    const int64_t first = (!fc.isIndirect() && fc.isInteger()) ? fc.getIntValue() : 0;
    QPDFObjectHandle ws = font.getKey("/Widths");
    if (ws.isArray()) {
      // With /FirstChar 32, the first width belongs to code 32 and the second to 33.
      for (int k = 0, n = ws.getArrayNItems(); k < n && budget.ops > 0; ++k, --budget.ops)
        f.widths[uint32_t(first + k)] = pdfNum0(ws.getArrayItem(k));
    }
  } catch (const std::exception&) {
    // what was read stays
  }
  return f;
}

std::vector<std::pair<uint32_t, std::string>> decode(const pFont& f, std::string_view b) {
  std::vector<std::pair<uint32_t, std::string>> out;
  if (f.twoByte) {
    out.reserve(b.size() / 2);
    // A last odd byte forms no code and gives no entry.
    for (size_t i = 0; i + 1 < b.size(); i += 2) {
      const uint32_t code = (uint8_t(b[i]) << 8) | uint8_t(b[i + 1]);
      std::string text;
      if (f.toU) {
        if (auto it = f.toU->find(code); it != f.toU->end()) text = plainLigatures(it->second);
      }
      // An unmapped code is kept with empty text, so the caller can still ask for its width.
      out.emplace_back(code, std::move(text));
    }
    return out;
  }
  out.reserve(b.size());
  for (unsigned char c : b) {
    if (f.toU) {
      // Empty mapped text falls through to the encoding.
      if (auto it = f.toU->find(c); it != f.toU->end() && !it->second.empty()) {
        out.emplace_back(c, plainLigatures(it->second));
        continue;
      }
    }
    if (!f.encText.empty()) {
      if (auto it = f.encText.find(c); it != f.encText.end()) {
        out.emplace_back(c, it->second);
        continue;
      }
    }
    // Zero counts as unset, and WinAnsi stands in.
    char32_t r = f.enc[c] != 0 ? f.enc[c] : winAnsi(c);
    std::string text;
    appendRune(text, validRune(r) ? r : kBad);
    out.emplace_back(c, std::move(text));
  }
  return out;
}

// Not const on the font: a width found in the standard metrics is stored under its code, and later
// calls return it at once.
double width(pFont& f, uint32_t code, std::string_view text) {
  // A stored width of zero or less is passed over here in favour of the defaults below.
  if (auto it = f.widths.find(code); it != f.widths.end() && it->second > 0) return it->second;
  if (f.twoByte) return f.dw;
  if (text.empty()) return 500;
  size_t at = 0;
  const char32_t first = nextRune(text, at);
  std::string_view base = f.base;
  // Removes a subset tag, so "ABCDEF+Helvetica" is looked up as "Helvetica".
  if (auto plus = base.find('+'); plus != std::string_view::npos) base = base.substr(plus + 1);
  // Helvetica's metrics serve when the font's own name is not a standard one or gives no width.
  for (std::string_view name : {base, std::string_view("Helvetica")}) {
    if (!isStd14(name)) continue;
    if (const int w = std14Width(name, first); w > 0) f.widths[code] = w;
    if (auto it = f.widths.find(code); it != f.widths.end()) return it->second;
  }
  return 500;
}

}  // namespace brinmar::docs
