/*
 * Turns the bytes of a PDF into plain text by running its page content through a small text-only
 * interpreter. pdfReadText opens the data with qpdf, picks the pages and joins each page's
 * streams; fRun::content tokenises them with pdfToks, follows the matrices and text operators, and
 * turns shown strings into positioned fItems through fFont::decode; fLines then orders those items
 * into lines. Fonts are built on first use by loadFFont, with fCMap reading their character maps.
 * One fRun serves the whole document, so the budget, font cache and image count carry over from
 * page to page, while the items must be cleared before each page. Damage inside one page costs
 * that page's remaining text and not the whole result.
 */
#include "folders/folder_pdftext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <set>

#include "platform/text.h"

namespace brinmar {
namespace {

bool isWS(unsigned char c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

bool isDelim(unsigned char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
         c == '}' || c == '/' || c == '%';
}

bool isRegular(unsigned char c) { return !isWS(c) && !isDelim(c); }

// A word as a number: sign, digits, point, exponent; the whole word must read.
std::optional<double> wordNumber(std::string_view w) {
  if (w.empty()) return std::nullopt;
  const char c = w.front();
  // The first character is tested because from_chars in general format also reads words such as
  // inf and nan; here they stay operators.
  if (c != '+' && c != '-' && c != '.' && (c < '0' || c > '9')) return std::nullopt;
  std::string_view s = w;
  // from_chars does not accept a leading plus, so it is cut off first. The second sign test is
  // needed because "+-5" would otherwise read as -5.
  if (s.front() == '+') {
    s.remove_prefix(1);
    if (s.empty() || s.front() == '+' || s.front() == '-') return std::nullopt;
  }
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // A word read in part, such as 12abc, or a value out of range for a double is no number, and
  // pdfToks then keeps it as an operator.
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// Expects i on the opening parenthesis and leaves it just past the matching one, or at the end of
// the data when the string is unclosed, keeping what was read. Balanced inner parentheses belong
// to the text: (a(b)c) gives a(b)c.
void literalString(std::string_view d, size_t& i, std::string& out) {
  ++i;  // the (
  int depth = 1;
  while (i < d.size()) {
    const char c = d[i];
    if (c == '\\') {
      if (i + 1 >= d.size()) {
        out += c;  // a final backslash stays
        ++i;
        break;
      }
      const char e = d[i + 1];
      i += 2;
      switch (e) {
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case '\n':
          break;
        case '\r':
          // A backslash before a line end joins the two lines and adds nothing; CR LF counts as
          // one line end, so both bytes are passed over.
          if (i < d.size() && d[i] == '\n') ++i;
          break;
        default:
          if (e >= '0' && e <= '7') {
            int v = e - '0';
            // At most two more digits follow the first: \101 gives 1*64 + 0*8 + 1 = 65, the letter
            // A. The mask below keeps the low byte of values above 255, so \777 (511) becomes 255.
            for (int k = 0; k < 2 && i < d.size() && d[i] >= '0' && d[i] <= '7'; ++k)
              v = v * 8 + (d[i++] - '0');
            out += char(v & 0xFF);
          } else {
            // Any other escaped character stands for itself. This is how \( and \) enter the text
            // without touching the depth count.
            out += e;
          }
      }
      continue;
    }
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth == 0) {
        ++i;
        return;
      }
    }
    out += c;
    ++i;
  }
}

// Expects i on the opening bracket. Characters that are not hex digits are skipped, and an odd
// last digit is taken as the high half of a byte: <48656> gives 0x48, 0x65, 0x60. Without a
// closing bracket the string runs to the end of the data.
void hexString(std::string_view d, size_t& i, std::string& out) {
  ++i;  // the <
  int hi = -1;
  while (i < d.size() && d[i] != '>') {
    const int v = hexValue(d[i++]);
    if (v < 0) continue;
    if (hi < 0) {
      hi = v;
    } else {
      out += char(hi * 16 + v);
      hi = -1;
    }
  }
  if (i < d.size()) ++i;  // the >
  if (hi >= 0) out += char(hi * 16);
}

// Resolves #xx escapes, so A#20B becomes "A B". A # without two hex digits after it is kept as it
// is.
std::string nameText(std::string_view raw) {
  if (raw.find('#') == std::string_view::npos) return std::string(raw);
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '#' && i + 2 < raw.size() && hexValue(raw[i + 1]) >= 0 &&
        hexValue(raw[i + 2]) >= 0) {
      out += char(hexValue(raw[i + 1]) * 16 + hexValue(raw[i + 2]));
      i += 2;
    } else {
      out += raw[i];
    }
  }
  return out;
}

// UTF-16 big-endian bytes as UTF-8: an odd length is completed with a zero byte, surrogate pairs
// joined, an unpaired surrogate U+FFFD.
std::string utf16be(std::string_view b) {
  std::string out;
  std::vector<uint16_t> u;
  for (size_t i = 0; i < b.size(); i += 2) {
    const unsigned hi = static_cast<unsigned char>(b[i]);
    const unsigned lo = i + 1 < b.size() ? static_cast<unsigned char>(b[i + 1]) : 0;
    u.push_back(uint16_t(hi << 8 | lo));
  }
  for (size_t i = 0; i < u.size(); ++i) {
    const uint16_t c = u[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] < 0xE000) {
      // Each half of the pair carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
      // 0x1F600. The extra step of i keeps the low half from being read again as unpaired.
      appendRune(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (u[i + 1] - 0xDC00));
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      appendRune(out, 0xFFFD);
    } else {
      appendRune(out, c);
    }
  }
  return out;
}

// An empty view gives 0. The result holds four bytes, so the callers pass codes of one or two.
uint32_t bigEndian(std::string_view b) {
  uint32_t v = 0;
  for (unsigned char c : b) v = v << 8 | c;
  return v;
}

// The text with its last character raised by n.
std::string raiseLast(const std::string& text, uint32_t n) {
  std::u32string r = toRunes(text);
  if (r.empty()) return text;
  char32_t c = r.back() + n;
  // The sum can land among the surrogates or beyond the last code point, neither of which can be
  // written as UTF-8, so U+FFFD takes its place.
  if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) c = 0xFFFD;
  r.back() = c;
  return fromRunes(r);
}

}  // namespace

// One pass with i as the cursor, where each branch moves i forward, so the loop ends on any input.
// No dictionaries are built: << and >> come out as operator tokens, and what lies between them as
// ordinary tokens.
std::vector<ftok> pdfToks(std::string_view d, size_t limit, size_t* counted) {
  limit = std::min(limit, kPdfTokMax);
  std::vector<ftok> top;
  std::vector<std::vector<ftok>> open;  // the open arrays, innermost last
  int excess = 0;                       // brackets opened beyond kPdfNestMax
  size_t n = 0, i = 0;
  // A finished token goes into the innermost open array, or to the top level when none is open,
  // and is counted either way.
  auto push = [&](ftok t) {
    (open.empty() ? top : open.back()).push_back(std::move(t));
    ++n;
  };
  while (i < d.size() && n < limit) {
    const unsigned char c = static_cast<unsigned char>(d[i]);
    if (isWS(c)) {
      ++i;
    } else if (c == '%') {
      while (i < d.size() && d[i] != '\r' && d[i] != '\n') ++i;
    } else if (c == '(') {
      ftok t{.k = 's'};
      literalString(d, i, t.s);
      push(std::move(t));
    } else if ((c == '<' || c == '>') && i + 1 < d.size() && d[i + 1] == char(c)) {
      push(ftok{.k = 'o', .s = std::string(2, char(c))});
      i += 2;
    } else if (c == ')' || c == '>' || c == '{' || c == '}') {
      push(ftok{.k = 'o', .s = std::string(1, char(c))});
      ++i;
    } else if (c == '/') {
      // Steps over the slash before scanning, so a lone slash gives a name with empty text.
      size_t j = ++i;
      while (j < d.size() && isRegular(static_cast<unsigned char>(d[j]))) ++j;
      push(ftok{.k = '/', .s = nameText(d.substr(i, j - i))});
      i = j;
    } else if (c == '<') {
      ftok t{.k = 'h'};
      hexString(d, i, t.s);
      push(std::move(t));
    } else if (c == '[') {
      // A bracket beyond the nesting limit opens no array and is only tallied, so that its closing
      // bracket can be matched to it below.
      if (open.size() < size_t(kPdfNestMax)) {
        open.emplace_back();
      } else {
        ++excess;
      }
      ++i;
    } else if (c == ']') {
      ++i;
      // Surplus brackets are the innermost ones, so they are paid off first; closing a real array
      // here would end it too early. With nothing open, a stray closing bracket is dropped.
      if (excess > 0) {
        --excess;
      } else if (!open.empty()) {
        ftok a{.k = '['};
        a.arr = std::move(open.back());
        open.pop_back();
        push(std::move(a));
      }
    } else {
      // Every delimiter and white space byte was handled above, so the word has at least one
      // character and i must advance.
      size_t j = i;
      while (j < d.size() && isRegular(static_cast<unsigned char>(d[j]))) ++j;
      const std::string_view w = d.substr(i, j - i);
      i = j;
      if (auto v = wordNumber(w)) {
        push(ftok{.k = 'n', .s = std::string(w), .f = *v});
        continue;
      }
      push(ftok{.k = 'o', .s = std::string(w)});
      if (w != "ID") continue;
      // Inline image data: up to an EI with white space before it and white space, a
      // delimiter or the end after it.
      size_t k = i + 1, found = std::string_view::npos;
      for (; k + 1 < d.size(); ++k) {
        if (d[k] != 'E' || d[k + 1] != 'I' || !isWS(static_cast<unsigned char>(d[k - 1]))) continue;
        if (k + 2 == d.size() || isWS(static_cast<unsigned char>(d[k + 2])) ||
            isDelim(static_cast<unsigned char>(d[k + 2]))) {
          found = k;
          break;
        }
      }
      // Resuming on the EI itself lets it come out as an ordinary operator token. Without one, the
      // rest of the stream counts as image data and is passed over.
      i = found == std::string_view::npos ? d.size() : found;
    }
  }
  // Arrays still open, because the data ended or the limit was reached inside them, are closed
  // from the inside out, so their strings are kept. These closings are not counted.
  while (!open.empty()) {
    ftok a{.k = '['};
    a.arr = std::move(open.back());
    open.pop_back();
    (open.empty() ? top : open.back()).push_back(std::move(a));
  }
  if (counted) *counted = n;
  return top;
}

char32_t glyphOf(std::string_view name) {
  static const std::map<std::string_view, char32_t> kGlyphs = {
      {"space", 32},       {"hyphen", 45},     {"period", 46},     {"comma", 44},
      {"colon", 58},       {"semicolon", 59},  {"slash", 47},      {"parenleft", 40},
      {"parenright", 41},  {"zero", 48},       {"one", 49},        {"two", 50},
      {"three", 51},       {"four", 52},       {"five", 53},       {"six", 54},
      {"seven", 55},       {"eight", 56},      {"nine", 57},       {"quoteright", 0x2019},
      {"quotesingle", 39}, {"ampersand", 38},  {"numbersign", 35}, {"endash", 0x2013},
      {"emdash", 0x2014},  {"underscore", 95}, {"at", 64},         {"plus", 43},
      {"equal", 61},       {"bullet", 0x2022}, {"degree", 176},    {"nbspace", 32},
  };
  if (auto it = kGlyphs.find(name); it != kGlyphs.end()) return it->second;
  // A name of one character stands for that character, so /A is 65.
  if (name.size() == 1) return static_cast<unsigned char>(name[0]);
  // The form uni plus four hex digits gives the code point directly: uni20AC is 0x20AC. One bad
  // digit makes the whole name unknown.
  if (name.size() == 7 && name.starts_with("uni")) {
    char32_t v = 0;
    for (char c : name.substr(3)) {
      const int h = hexValue(c);
      if (h < 0) return 0;
      v = v * 16 + char32_t(h);
    }
    return v;
  }
  return 0;
}

// Works on the flat token list: each begin operator is followed by its entries, which are read
// until a token of another kind turns up. The counts written before the operators are ignored.
FCMap fCMap(std::string_view data) {
  FCMap m;
  const std::vector<ftok> t = pdfToks(data);
  auto put = [&m](uint32_t code, std::string text) {
    // A full map still lets a known code be replaced, but takes no new one. For a repeated code
    // the later entry wins.
    if (m.toU.size() >= kPdfMapMax && !m.toU.contains(code)) return;
    m.toU[code] = std::move(text);
  };
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i].k != 'o') continue;
    const std::string& op = t[i].s;
    if (op == "begincodespacerange") {
      // One two-byte bound among the ranges is enough to make the whole font read its strings two
      // bytes at a time.
      for (size_t j = i + 1; j < t.size() && t[j].k == 'h'; ++j)
        if (t[j].s.size() == 2) m.two = true;
    } else if (op == "beginbfchar") {
      size_t j = i + 1;
      for (; j + 1 < t.size() && t[j].k == 'h'; j += 2) {
        const ftok& dst = t[j + 1];
        if (t[j].s.size() > 2 || (dst.k != 'h' && dst.k != 's')) continue;
        put(bigEndian(t[j].s), utf16be(dst.s));
      }
      // Steps back by one because the outer loop adds one, so the token that ended the pairs is
      // itself looked at as an operator.
      i = j - 1;
    } else if (op == "beginbfrange") {
      size_t j = i + 1;
      for (; j + 2 < t.size() && t[j].k == 'h' && t[j + 1].k == 'h'; j += 3) {
        if (t[j].s.size() > 2 || t[j + 1].s.size() > 2) continue;  // codes beyond two bytes
        const uint32_t lo = bigEndian(t[j].s), hi = bigEndian(t[j + 1].s);
        // Tested before the subtraction is used: the codes are unsigned, and a reversed range
        // would wrap to a huge length.
        if (hi < lo || hi - lo > 65535) continue;
        const ftok& dst = t[j + 2];
        if (dst.k == '[') {
          // An array gives one text per code from lo upward, and codes past its end stay unmapped.
          // An element that is not a string maps to empty text, which in decode silences the code
          // and does not fall back to the encoding.
          for (uint32_t k = 0; k <= hi - lo && k < dst.arr.size(); ++k) {
            const ftok& e = dst.arr[k];
            put(lo + k, e.k == 'h' || e.k == 's' ? utf16be(e.s) : std::string());
          }
          continue;
        }
        const std::string base = utf16be(dst.s);
        if (base.empty()) continue;
        // With a single string the last character counts up: codes 0x41 to 0x43 with target "a"
        // give a, b and c. The size test stops the loop on a full map, so a wide range costs no
        // further work.
        for (uint32_t k = 0; k <= hi - lo && m.toU.size() < kPdfMapMax; ++k)
          put(lo + k, raiseLast(base, k));
      }
      i = j - 1;
    }
  }
  return m;
}

const std::vector<int32_t>& fWinAnsi() {
  static const std::vector<int32_t> t = [] {
    std::vector<int32_t> v(256);
    // Each code starts as its own value, so 65 is A, and the pairs below override single entries;
    // 128 becomes the euro sign.
    for (int i = 0; i < 256; ++i) v[size_t(i)] = i;
    const std::pair<int, int32_t> kOwn[] = {
        {128, 0x20AC}, {130, 0x201A}, {132, 0x201E}, {133, 0x2026}, {145, 0x2018}, {146, 0x2019},
        {147, 0x201C}, {148, 0x201D}, {149, 0x2022}, {150, 0x2013}, {151, 0x2014}, {153, 0x2122}};
    for (auto [code, cp] : kOwn) v[size_t(code)] = cp;
    return v;
  }();
  return t;
}

fFont::fFont() : enc(fWinAnsi()) {}

// Text and width are looked up separately for each code. The ToUnicode map goes first, even when
// its text is empty; the encoding table serves one-byte fonts alone, as it has 256 entries. A code
// with no text still adds its width, so later pieces keep their place.
fFont::Decoded fFont::decode(std::string_view bytes) const {
  Decoded out;
  const size_t step = two ? 2 : 1;
  // A single byte left over at the end of a two-byte string is ignored.
  for (size_t i = 0; i + step <= bytes.size(); i += step) {
    const uint32_t code = bigEndian(bytes.substr(i, step));
    const auto mapped = toU ? toU->find(code) : std::map<uint32_t, std::string>::const_iterator{};
    if (toU && mapped != toU->end()) {
      out.text += mapped->second;
    } else if (!two && enc[code] >= 32) {
      appendRune(out.text, char32_t(enc[code]));
    }
    // A listed width of zero or less is treated as missing and takes the default.
    if (auto it = widths.find(code); it != widths.end() && it->second > 0) {
      out.width += it->second;
    } else {
      out.width += two ? dw : 520;
    }
  }
  return out;
}

const fFont& fallbackFont() {
  static const fFont f = [] {
    fFont x;
    x.dw = 1000;
    return x;
  }();
  return f;
}

namespace {

// Collects decoded bytes up to a cap; past it the decoding is abandoned.
struct BudgetOut {};
// The last pipeline of the chain, hence the null successor. The output string must start empty:
// write never lets it grow beyond cap_, which keeps cap_ - out_.size() from wrapping. BudgetOut is
// not a std::exception, so the two handlers in pdfStreamData can tell an exhausted budget from a
// decoding error.
class Collect : public Pipeline {
 public:
  Collect(std::string& out, size_t cap) : Pipeline("collect", nullptr), out_(out), cap_(cap) {}
  void write(unsigned char const* data, size_t len) override {
    if (len > cap_ - out_.size()) throw BudgetOut{};
    out_.append(reinterpret_cast<const char*>(data), len);
  }
  void finish() override {}

 private:
  std::string& out_;
  size_t cap_;
};

}  // namespace

std::optional<std::string> pdfStreamData(QPDFObjectHandle stream, PdfBudget& budget) {
  std::string out;
  try {
    if (!stream.isStream()) return std::nullopt;
    Collect sink(out, budget.bytes);
    bool attempted = false;
    // This level undoes the general and specialised filters but leaves lossy image compression
    // alone, and the last argument suppresses warnings.
    const bool ok = stream.pipeStreamData(&sink, &attempted, 0, qpdf_dl_specialized, true);
    // Charged before the result is checked, so a stream that fails still pays for the bytes it
    // produced. The sink was capped at the same figure, so this cannot go below zero.
    budget.bytes -= out.size();
    if (!ok) return std::nullopt;
  } catch (const BudgetOut&) {
    // Set to zero although fewer bytes were kept: pdfReadText takes zero as the sign to read no
    // further page.
    budget.bytes = 0;
    return std::nullopt;
  } catch (const std::exception&) {
    budget.bytes -= std::min(budget.bytes, out.size());
    return std::nullopt;
  }
  return out;
}

// Fields are filled in order of use, so an exception midway leaves a usable font with the earlier
// parts read and the rest at their defaults.
fFont loadFFont(QPDFObjectHandle font, PdfBudget& budget) {
  fFont f;
  try {
    if (!font.isDictionary()) return f;
    if (QPDFObjectHandle tu = font.getKey("/ToUnicode"); tu.isStream()) {
      if (auto bytes = pdfStreamData(tu, budget)) {
        FCMap m = fCMap(*bytes);
        f.toU = std::move(m.toU);
        f.two = m.two;
      }
    }
    if (font.getKey("/Subtype").isNameAndEquals("/Type0")) {
      // Set after the map was read, so a composite font has two-byte codes whatever its map
      // declares.
      f.two = true;
      QPDFObjectHandle df = font.getKey("/DescendantFonts");
      if (df.isArray() && df.getArrayNItems() > 0) {
        QPDFObjectHandle d = df.getArrayItem(0);
        if (d.isDictionary() && d.getKey("/DW").isNumber())
          f.dw = d.getKey("/DW").getNumericValue();
      }
      // Covers a missing DW as well as one of zero. The return below leaves out Encoding and
      // Widths, so a composite font gets its text from ToUnicode alone and one width for every
      // code.
      if (f.dw == 0) f.dw = 1000;
      return f;
    }
    if (QPDFObjectHandle e = font.getKey("/Encoding"); e.isDictionary()) {
      QPDFObjectHandle diff = e.getKey("/Differences");
      if (diff.isArray()) {
        // In Differences a number sets the code and each name takes the current code, then moves
        // it on by one: [65 /one /two] makes 65 the digit 1 and 66 the digit 2.
        long long code = 0;
        for (int i = 0, n = diff.getArrayNItems(); i < n; ++i) {
          QPDFObjectHandle x = diff.getArrayItem(i);
          if (x.isInteger()) {
            code = x.getIntValue();
          } else if (x.isReal()) {
            const double v = x.getNumericValue();
            // Converting a double that does not fit an integer is undefined, so such values become
            // -1, which the range test rejects for the next name.
            code = std::isfinite(v) && std::fabs(v) < 1e9 ? (long long)(v) : -1;
          } else if (x.isName()) {
            // The view drops the slash that qpdf keeps in names. It looks into a temporary string,
            // so it may be used within this statement alone.
            const char32_t cp = glyphOf(std::string_view(x.getName()).substr(1));
            // An unknown glyph leaves the encoding entry as it was, but the code still moves on,
            // so the names after it stay aligned.
            if (code >= 0 && code <= 255 && cp != 0) f.enc[size_t(code)] = int32_t(cp);
            ++code;
          }
        }
      }
    }
    QPDFObjectHandle fc = font.getKey("/FirstChar");
    const long long first = fc.isInteger() ? fc.getIntValue() : 0;
    // Entry i of Widths belongs to code first + i: with FirstChar 32 the first entry is the width
    // of code 32. The bound on first keeps the sum within 32 bits.
    if (QPDFObjectHandle w = font.getKey("/Widths"); w.isArray() && first >= 0 && first < 65536) {
      for (int i = 0, n = std::min(w.getArrayNItems(), 65536); i < n; ++i)
        if (QPDFObjectHandle x = w.getArrayItem(i); x.isNumber())
          f.widths[uint32_t(first + i)] = x.getNumericValue();
    }
  } catch (const std::exception&) {
    // A damaged font keeps what was read of it.
  }
  return f;
}

std::string fLines(std::vector<fItem> items) {
  std::stable_sort(items.begin(), items.end(), [](const fItem& a, const fItem& b) {
    if (std::fabs(a.y - b.y) > 2.5) return a.y > b.y;
    return a.x < b.x;
  });
  std::string out;
  double lineY = std::numeric_limits<double>::infinity(), prevEnd = 0;
  bool first = true;
  for (const fItem& it : items) {
    // The distance is taken from the first piece of the line, so small shifts do not add up along
    // it. At size 12 the limit is max(2.5, 5.4) = 5.4, so a piece 4 units off stays on the line;
    // small print keeps the floor of 2.5.
    if (first || std::fabs(it.y - lineY) > std::max(2.5, 0.45 * it.size)) {
      if (!first) out += '\n';
      out += it.s;
      lineY = it.y;
      first = false;
    } else {
      // The gap runs from the end of the previous piece. At size 10 more than 1.8 units gives one
      // space and more than 22 gives three; nothing is added where either side already has a
      // space.
      if (it.x - prevEnd > 0.18 * it.size && !out.ends_with(' ') && !it.s.starts_with(' '))
        out += it.x - prevEnd > 2.2 * it.size ? "   " : " ";
      out += it.s;
    }
    prevEnd = it.x2;
  }
  return out;
}

namespace {

struct fMat {
  // Row-vector form, as in PDF: x' = a*x + c*y + e and y' = b*x + d*y + f. The defaults are the
  // identity.
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};
// p then q.
fMat mul(const fMat& p, const fMat& q) {
  // Order matters: a move by 5 followed by a scale of 2 gives e = 5 * 2 = 10, while the reverse
  // order gives 5.
  return {p.a * q.a + p.b * q.c, p.a * q.b + p.b * q.d,       p.c * q.a + p.d * q.c,
          p.c * q.b + p.d * q.d, p.e * q.a + p.f * q.c + q.e, p.e * q.b + p.f * q.d + q.f};
}

// One document's reading: its budget, items of the current page, images and fonts.
struct fRun {
  PdfBudget budget;
  std::vector<fItem> items;
  // Counts drawings, so an image drawn twice counts twice; inline images are included.
  int imgs = 0;
  // Loaded fonts: an indirect font by its object, a direct one by the Font dictionary (or the
  // object holding it) and its name; none for a name the dictionary lacks.
  std::map<std::tuple<QPDFObjGen, int, std::string>, std::optional<fFont>> fonts;
  int anonymous = 0;  // content calls whose resources belong to no object

  // Looks up a font by resource name and loads it on first use. A null result makes the caller
  // show text with the fallback font.
  const fFont* font(QPDFObjectHandle dict, QPDFObjectHandle res, QPDFObjGen owner, int call,
                    const std::string& name) {
    if (!dict.isDictionary()) return nullptr;
    const std::string key = "/" + name;
    QPDFObjectHandle f = dict.getKey(key);
    // The middle number tells the kinds of key apart, so object 7 as a font cannot be confused
    // with object 7 as a Font dictionary holding that name.
    std::tuple<QPDFObjGen, int, std::string> id;
    if (f.isIndirect()) {
      id = {f.getObjGen(), 0, ""};
    } else if (dict.isIndirect()) {
      id = {dict.getObjGen(), 1, name};
    } else if (res.isIndirect()) {
      id = {res.getObjGen(), 2, name};
    } else if (owner.isIndirect()) {
      id = {owner, 3, name};
    } else {
      // No object identifies these resources, so the number of the content call does. Two calls
      // then never share an entry, even when both say F1 for different fonts.
      id = {QPDFObjGen(), 4, std::to_string(call) + key};
    }
    auto it = fonts.find(id);
    if (it == fonts.end()) {
      if (fonts.size() >= 16384) return nullptr;  // a hostile file of endless fonts
      std::optional<fFont> loaded;
      // A name without a font is stored as empty, so using it again costs no second lookup in the
      // file.
      if (!f.isNull()) loaded = loadFFont(f, budget);
      it = fonts.emplace(std::move(id), std::move(loaded)).first;
    }
    // The pointer stays valid while nested forms load more fonts, because inserting into a
    // std::map does not move its elements.
    return it->second ? &*it->second : nullptr;
  }

  // owner: the object that holds `res` when res is direct (a page, a page tree node, a form).
  void content(QPDFObjectHandle res, QPDFObjGen owner, std::string_view data, int depth,
               const fMat& ctm);
};

// An operand of the wrong kind counts as 0, so bad input does not stop the interpreter.
double num(const ftok& t) { return t.k == 'n' ? t.f : 0; }

// An operator of one or two characters as one number (0 for longer ones, which do nothing).
constexpr uint16_t opKey(std::string_view s) {
  if (s.size() == 1) return uint16_t(static_cast<unsigned char>(s[0]));
  if (s.size() == 2)
    return uint16_t(static_cast<unsigned char>(s[0]) << 8 | static_cast<unsigned char>(s[1]));
  return 0;
}

// Runs one stream: operands gather in ops until an operator arrives and uses them. Results go to
// the shared items and imgs, so the text of a form drawn inside a page lands among the page's own.
// The font, spacing and matrices are local to the call; a form receives just the combined matrix.
void fRun::content(QPDFObjectHandle res, QPDFObjGen owner, std::string_view data, int depth,
                   const fMat& ctm0) {
  // Taken at the start of every call and kept in a local, because nested forms raise the counter
  // while this call is still running.
  const int call = ++anonymous;
  QPDFObjectHandle fontDict, xobjs;
  if (res.isDictionary()) {
    fontDict = res.getKey("/Font");
    xobjs = res.getKey("/XObject");
  }
  size_t counted = 0;
  // The remaining budget is the limit here, and pdfToks lowers it to its own cap, so one stream
  // can use up only part of a full budget.
  const std::vector<ftok> toks = pdfToks(data, budget.toks, &counted);
  budget.toks -= std::min(budget.toks, counted);

  const fFont* cur = nullptr;
  double tfs = 0, tc = 0, tw = 0, th = 1, tl = 0;
  fMat tm, tlm, ctm = ctm0;
  std::vector<fMat> saved;
  // Points into toks, which is not changed after this, so the pointers hold for the whole loop.
  std::vector<const ftok*> ops;

  auto show = [&](const std::string& bytes) {
    if (!cur) cur = &fallbackFont();
    const fFont::Decoded d = cur->decode(bytes);
    // Size and horizontal scaling apply first, then the text matrix, then the page matrix; e and f
    // of the product are the start point on the page.
    const fMat trm = mul(mul(fMat{tfs * th, 0, 0, tfs, 0, 0}, tm), ctm);
    // The length of the transformed upright unit, which also holds for rotated text: size 12 under
    // a page scale of 0.5 gives 6. A collapsed or unusable matrix falls back to the plain size.
    double size = std::hypot(trm.c, trm.d);
    if (!(size > 0)) size = tfs;
    const size_t n = cur->two ? bytes.size() / 2 : bytes.size();
    const size_t k = size_t(std::count(bytes.begin(), bytes.end(), ' '));
    // Widths are thousandths of the font size, and the character and word spacing come on top. Two
    // codes with widths summing to 1000, at size 12 with tc 0.5 and no spaces, advance (12 + 1) *
    // th = 13 units at full scale.
    const double tx = (d.width / 1000 * tfs + double(n) * tc + double(k) * tw) * th;
    const fMat adv{1, 0, 0, 1, tx, 0};
    const double x2 = mul(mul(adv, tm), ctm).e;
    // Blank text makes no item, but the advance below still happens, so fLines sees the gap and
    // writes its own space.
    if (!trimSpace(d.text).empty())
      items.push_back(fItem{.x = trm.e, .y = trm.f, .x2 = x2, .size = size, .s = d.text});
    tm = mul(adv, tm);
  };
  auto nextLine = [&] {
    // Moves from the start of the current line, not from where the last string ended. A positive
    // tl goes down the page.
    tlm = mul(fMat{1, 0, 0, 1, 0, -tl}, tlm);
    tm = tlm;
  };
  // Counts from the end, 1 being the nearest operand. The callers must check n first, as there is
  // no test here.
  auto last = [&](size_t back) -> const ftok& { return *ops[ops.size() - back]; };
  auto isStr = [](const ftok& t) { return t.k == 's' || t.k == 'h'; };

  for (const ftok& t : toks) {
    if (t.k != 'o') {
      ops.push_back(&t);
      continue;
    }
    const size_t n = ops.size();
    const uint16_t op = opKey(t.s);
    if (op == opKey("q")) {
      if (saved.size() < 4096) saved.push_back(ctm);
    } else if (op == opKey("Q")) {
      // A Q without a matching q is ignored.
      if (!saved.empty()) {
        ctm = saved.back();
        saved.pop_back();
      }
    } else if (op == opKey("cm")) {
      if (n >= 6)
        ctm = mul(fMat{num(last(6)), num(last(5)), num(last(4)), num(last(3)), num(last(2)),
                       num(last(1))},
                  ctm);
    } else if (op == opKey("BT")) {
      tm = tlm = fMat{};
    } else if (op == opKey("Tf")) {
      if (n >= 2) {
        // A first operand that is not a name keeps the current font and changes the size alone. A
        // name not found clears cur, and show then picks the fallback.
        if (last(2).k == '/') cur = font(fontDict, res, owner, call, last(2).s);
        tfs = num(last(1));
      }
    } else if (op == opKey("Tc")) {
      tc = n ? num(last(1)) : 0;
    } else if (op == opKey("Tw")) {
      tw = n ? num(last(1)) : 0;
    } else if (op == opKey("Tz")) {
      th = n ? num(last(1)) / 100 : 0;
    } else if (op == opKey("TL")) {
      tl = n ? num(last(1)) : 0;
    } else if (op == opKey("Td") || op == opKey("TD")) {
      if (n >= 2) {
        const double tx = num(last(2)), ty = num(last(1));
        // TD also sets the line step: a move of -14 makes tl 14, so a later T* goes down by the
        // same amount.
        if (op == opKey("TD")) tl = -ty;
        tlm = mul(fMat{1, 0, 0, 1, tx, ty}, tlm);
        tm = tlm;
      }
    } else if (op == opKey("Tm")) {
      if (n >= 6)
        tm = tlm = fMat{num(last(6)), num(last(5)), num(last(4)),
                        num(last(3)), num(last(2)), num(last(1))};
    } else if (op == opKey("T*")) {
      nextLine();
    } else if (op == opKey("Tj")) {
      if (n && isStr(last(1))) show(last(1).s);
    } else if (op == opKey("'")) {
      nextLine();
      if (n && isStr(last(1))) show(last(1).s);
    } else if (op == opKey("\"")) {
      // The operands are word spacing, character spacing and string, so the spacings sit third and
      // second from the end. They must be set before the string is shown.
      if (n >= 3) {
        tw = num(last(3));
        tc = num(last(2));
      }
      nextLine();
      if (n && isStr(last(1))) show(last(1).s);
    } else if (op == opKey("TJ")) {
      if (n && last(1).k == '[') {
        for (const ftok& e : last(1).arr) {
          if (isStr(e)) {
            show(e.s);
          } else if (e.k == 'n') {
            // Numbers in the array move back by thousandths of the size: -250 at size 12 moves 3
            // units right. fLines turns that into a space, since it exceeds 0.18 * 12 = 2.16.
            tm = mul(fMat{1, 0, 0, 1, -e.f / 1000 * tfs * th, 0}, tm);
          }
        }
      }
    } else if (op == opKey("Do")) {
      if (n && last(1).k == '/' && xobjs.isDictionary() && xobjs.hasKey("/" + last(1).s)) {
        QPDFObjectHandle x = xobjs.getKey("/" + last(1).s);
        if (x.isStream()) {
          QPDFObjectHandle dict = x.getDict();
          QPDFObjectHandle sub = dict.getKey("/Subtype");
          if (sub.isNameAndEquals("/Image")) {
            // The depth limit ends forms that draw themselves, directly or through others; at most
            // eight levels run below the page.
            ++imgs;
          } else if (sub.isNameAndEquals("/Form") && depth < 8 && budget.toks > 0) {
            fMat fm;
            if (QPDFObjectHandle m = dict.getKey("/Matrix");
                m.isArray() && m.getArrayNItems() == 6) {
              // Starts as the identity, so an element that is not a number keeps its neutral
              // value.
              double v[6] = {1, 0, 0, 1, 0, 0};
              for (int i = 0; i < 6; ++i)
                if (QPDFObjectHandle e = m.getArrayItem(i); e.isNumber())
                  v[i] = e.getNumericValue();
              fm = fMat{v[0], v[1], v[2], v[3], v[4], v[5]};
            }
            QPDFObjectHandle fr = dict.getKey("/Resources");
            QPDFObjGen frOwner = x.getObjGen();
            // A form without its own resources uses the caller's, and the owner must change with
            // them, or the font cache would file the caller's fonts under the form.
            if (!fr.isDictionary()) {
              fr = res;
              frOwner = owner;
            }
            if (auto bytes = pdfStreamData(x, budget))
              content(fr, frOwner, *bytes, depth + 1, mul(fm, ctm));
          }
        }
      }
    } else if (op == opKey("BI")) {
      // Counted at BI; the pixel data itself was already passed over by pdfToks.
      ++imgs;
    }
    // Operands serve one operator. Unknown operators clear them too, so leftovers cannot reach the
    // next one.
    ops.clear();
  }
}

// The page's resources: its own, else the nearest ancestor's (Resources is inherited), with the
// object that holds them.
std::pair<QPDFObjectHandle, QPDFObjGen> pageResources(QPDFObjectHandle page) {
  std::set<QPDFObjGen> seen;
  // Both the level limit and the seen set end a chain of Parent links that runs in a circle.
  for (int level = 0; level < 64 && page.isDictionary(); ++level) {
    if (QPDFObjectHandle r = page.getKey("/Resources"); r.isDictionary())
      return {r, page.getObjGen()};
    if (page.isIndirect() && !seen.insert(page.getObjGen()).second) break;
    page = page.getKey("/Parent");
  }
  return {QPDFObjectHandle::newNull(), QPDFObjGen()};
}

// The decoded bytes of all the page's content streams, joined in order; none when it has none
// or one cannot be decoded.
std::optional<std::string> pageContent(QPDFObjectHandle page, PdfBudget& budget) {
  QPDFObjectHandle c = page.getKey("/Contents");
  if (c.isStream()) return pdfStreamData(c, budget);
  if (!c.isArray() || c.getArrayNItems() == 0) return std::nullopt;
  std::string all;
  for (int i = 0, n = c.getArrayNItems(); i < n; ++i) {
    auto part = pdfStreamData(c.getArrayItem(i), budget);
    if (!part) return std::nullopt;
    // The line break keeps the end of one stream from fusing with the start of the next; 12 and 5
    // would otherwise read as 125.
    if (i) all += '\n';
    all += *part;
  }
  return all;
}

// The first `want` pages of the page tree, in order (qpdf's getAllPages would resolve every
// page of a long document first).
void firstPages(QPDFObjectHandle node, size_t want, int depth, std::set<QPDFObjGen>& seen,
                std::vector<QPDFObjectHandle>& out) {
  if (out.size() >= want || depth > 64 || !node.isDictionary()) return;
  // A node met twice is skipped, which ends loops in the tree. The walk may then come out short,
  // and pdfReadText notices that by the count.
  if (node.isIndirect() && !seen.insert(node.getObjGen()).second) return;
  QPDFObjectHandle kids = node.getKey("/Kids");
  // A dictionary without a Kids array is taken as a page.
  if (!kids.isArray()) {
    out.push_back(node);
    return;
  }
  for (int i = 0, n = kids.getArrayNItems(); i < n && out.size() < want; ++i)
    firstPages(kids.getArrayItem(i), want, depth + 1, seen, out);
}

}  // namespace

Result<PdfText> pdfReadText(std::string_view data, int maxPages, PdfBudget budget) {
  PdfText out;
  try {
    QPDF q;
    q.setSuppressWarnings(true);
    q.setAttemptRecovery(true);
    try {
      // qpdf reads from the caller's buffer, so data must stay alive as long as q, which ends with
      // this function.
      q.processMemoryFile("pdf", data.data(), data.size(), nullptr);
    } catch (const std::exception& e) {
      return fail("pdf_bad", e.what());
    }
    out.encrypted = q.getTrailer().hasKey("/Encrypt");
    std::vector<QPDFObjectHandle> pages;
    try {
      // The tree's own count when the walk to the pages read agrees with it, else every page
      // resolved.
      QPDFObjectHandle root = q.getRoot().getKey("/Pages");
      QPDFObjectHandle count = root.getKey("/Count");
      bool counted = false;
      // A count larger than the file has bytes cannot be real; 5000 pages in a file of 2000 bytes
      // goes to the full listing below.
      if (count.isInteger() && count.getIntValue() > 0 &&
          count.getIntValue() <= (long long)(data.size())) {
        out.pages = int(count.getIntValue());
        // A negative maxPages becomes 0: no page is read, but the page count is still reported.
        const size_t want = size_t(std::max(0, std::min(maxPages, out.pages)));
        std::set<QPDFObjGen> seen;
        firstPages(root, want, 0, seen, pages);
        // A damaged tree may yield fewer pages than its count promises: 2 found where 3 were
        // wanted makes the code below list every page and replace both the list and the count.
        counted = pages.size() == want;
      }
      if (!counted) {
        pages = q.getAllPages();
        out.pages = int(pages.size());
      }
    } catch (const std::exception& e) {
      return fail("pdf_bad", e.what());
    }
    fRun run{.budget = budget};
    std::vector<std::string> texts;
    // The second test is needed after getAllPages, which returns the whole document and not just
    // the wanted pages.
    for (size_t p = 0; p < pages.size() && int(p) < maxPages; ++p) {
      if (run.budget.toks == 0 || run.budget.bytes == 0) break;  // the text so far is kept
      QPDFObjectHandle page = pages[p];
      std::optional<std::string> content;
      std::pair<QPDFObjectHandle, QPDFObjGen> res;
      try {
        if (!page.isDictionary()) continue;
        content = pageContent(page, run.budget);
        // A page without readable content adds no entry and so no separator. A page that was read
        // but shows no text adds an empty one, and its separator appears.
        if (!content) continue;
        res = pageResources(page);
      } catch (const std::exception&) {
        continue;
      }
      // The list was moved from after the previous page, so it must be cleared before it is filled
      // again.
      run.items.clear();
      try {
        run.content(res.first, res.second, *content, 0, fMat{});
      } catch (const std::exception&) {
        // The page keeps the items gathered so far.
      }
      texts.push_back(fLines(std::move(run.items)));
    }
    for (size_t i = 0; i < texts.size(); ++i) {
      if (i) out.text += "\n\f\n";
      out.text += texts[i];
    }
    // Has its own handler so that a broken form does not cost the text already gathered. Only the
    // top entries are counted: a field with children is one.
    try {
      QPDFObjectHandle form = q.getRoot().getKey("/AcroForm");
      if (form.isDictionary()) {
        QPDFObjectHandle fields = form.getKey("/Fields");
        if (fields.isArray()) out.formFields = fields.getArrayNItems();
      }
    } catch (const std::exception&) {
      out.formFields = 0;
    }
    out.images = run.imgs;
  } catch (const std::exception& e) {
    return fail("pdf_bad", e.what());
  }
  return out;
}

}  // namespace brinmar
