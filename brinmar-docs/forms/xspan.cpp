#include "forms/xspan.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/text.h"

namespace brinmar::docs {
namespace {

bool xmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Checks the whole input once: valid UTF-8 made of XML characters only.
std::string checkChars(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    // Printable ASCII runs are skipped in blocks: no byte with its top bit set or below 0x20
    // (as signed bytes, both are below 0x20).
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(0x20);
    while (i + 32 <= s.size()) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i + 16));
      if (_mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi8(a, space), _mm_cmplt_epi8(b, space))))
        break;
      i += 32;
    }
#endif
    constexpr uint64_t kHigh = 0x8080808080808080ull, kSpace = 0x2020202020202020ull;
    while (i + 8 <= s.size()) {
      uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      if (((w | (w - kSpace)) & kHigh) != 0) break;
      i += 8;
    }
    if (i >= s.size()) break;
    const unsigned char b = s[i];
    if (b >= 0x20 && b < 0x80) {
      ++i;
      continue;
    }
    const size_t at = i;
    if (b >= 0x80) {
      // nextRune gives U+FFFD for a bad sequence; a real U+FFFD is three bytes long.
      const char32_t c = nextRune(s, i);
      if (c == 0xFFFD && (i - at != 3 || s.substr(at, 3) != "\xEF\xBF\xBD"))
        return fmt::format("invalid UTF-8 at byte {}", at);
      if (!xmlChar(c)) return fmt::format("illegal character U+{:04X} at byte {}", +c, at);
      continue;
    }
    if (!xmlChar(b)) return fmt::format("illegal character U+{:04X} at byte {}", +b, at);
    ++i;
  }
  return {};
}

// Deeper nesting is refused: the tree's users recurse once per level, and no form comes
// near this.
constexpr int kMaxDepth = 1000;

// Whether raw holds an entity or a CR, the two things decoding changes (find_first_of
// would call memchr once per byte); sixteen bytes at a time.
bool needsDecode(std::string_view raw) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i amp = _mm_set1_epi8('&'), cr = _mm_set1_epi8('\r');
  for (; i + 16 <= raw.size(); i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw.data() + i));
    if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, cr)))) return true;
  }
#endif
  return std::any_of(raw.begin() + i, raw.end(), [](char c) { return c == '&' || c == '\r'; });
}

// An attribute value from its first byte: where its closing quote q stands (npos when none
// does), and whether a '<' or anything to decode comes before it. One pass instead of a
// search for the quote and two more over the value, which are mostly a few bytes long.
struct ValueScan {
  size_t end = std::string_view::npos;
  bool lt = false, decode = false;
};
ValueScan scanValue(std::string_view s, size_t from, char q) {
  ValueScan r;
  size_t i = from;
#if defined(__SSE2__)
  const __m128i vq = _mm_set1_epi8(q), vlt = _mm_set1_epi8('<'), vamp = _mm_set1_epi8('&'),
                vcr = _mm_set1_epi8('\r');
  for (; i + 16 <= s.size(); i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    const unsigned quote = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, vq)));
    const unsigned lt = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, vlt)));
    const unsigned dec =
        unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, vamp), _mm_cmpeq_epi8(v, vcr))));
    // The bytes before the quote, or all sixteen when none is here.
    const unsigned before = quote != 0 ? (quote & -quote) - 1 : 0xFFFFu;
    r.lt = r.lt || (lt & before) != 0;
    r.decode = r.decode || (dec & before) != 0;
    if (quote != 0) {
      r.end = i + size_t(__builtin_ctz(quote));
      return r;
    }
  }
#endif
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == q) {
      r.end = i;
      return r;
    }
    r.lt = r.lt || c == '<';
    r.decode = r.decode || c == '&' || c == '\r';
  }
  return r;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Bit 1: may start a name; bit 2: may stand in one.
constexpr std::array<uint8_t, 256> kNameBytes = [] {
  std::array<uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    const bool start =
        (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_' || b == ':' || b >= 0x80;
    const bool in = start || (b >= '0' && b <= '9') || b == '-' || b == '.';
    t[size_t(b)] = uint8_t((start ? 1 : 0) | (in ? 2 : 0));
  }
  return t;
}();
bool nameByte(char c) { return kNameBytes[static_cast<unsigned char>(c)] & 2; }
bool nameStart(char c) { return kNameBytes[static_cast<unsigned char>(c)] & 1; }

// Upper bounds of what a parse of s makes: every element starts at a '<' that no '/'
// follows, and every attribute holds a '='. Sixteen bytes at a time.
struct MarkCounts {
  size_t opens = 0, eqs = 0;
};
MarkCounts countMarks(std::string_view s) {
  using V = unsigned char __attribute__((vector_size(16)));
  MarkCounts c;
  size_t closes = 0, lts = 0, i = 0;
  // Each lane counts up to 255 matches before the lanes are added up.
  while (i + 17 <= s.size()) {
    V lt{}, cl{}, eq{};
    for (int round = 0; round < 255 && i + 17 <= s.size(); ++round, i += 16) {
      V a, b;
      std::memcpy(&a, s.data() + i, 16);
      std::memcpy(&b, s.data() + i + 1, 16);
      const V isLt = V(a == '<'), isEq = V(a == '='), isSl = V(b == '/');
      lt -= isLt;
      eq -= isEq;
      cl -= isLt & isSl;
    }
    for (int k = 0; k < 16; ++k) {
      lts += lt[k];
      c.eqs += eq[k];
      closes += cl[k];
    }
  }
  for (; i < s.size(); ++i) {
    lts += s[i] == '<';
    c.eqs += s[i] == '=';
    closes += s[i] == '<' && i + 1 < s.size() && s[i + 1] == '/';
  }
  c.opens = lts - closes;
  return c;
}

class Parser {
 public:
  Parser(std::string_view src, XTree& tree, size_t maxElements,
         std::span<const std::string_view> note)
      : src_(src), tree_(tree), maxElements_(maxElements), note_(note) {}

  bool overLimit = false;  // the parse stopped at maxElements

  std::string run() {
    // Each store is sized from the part once, so a parse takes a few large blocks instead of
    // hundreds of small ones (which glibc gives back and then faults in again on the next).
    const MarkCounts marks = countMarks(src_);
    const size_t nodes = std::min(marks.opens, maxElements_) + 1;
    tree_.nodes.reserve(nodes);
    tree_.kidStore.reserve(nodes - 1);
    tree_.attrStore.reserve(std::min(marks.eqs, src_.size() / 4));
    XNode& root = tree_.nodes.emplace_back();
    root.name = "#doc";
    root.es = root.e = src_.size();
    cur_ = &root;
    open_.push_back(0);
    std::string err = body();
    // Elements left open (tolerated at the end) and the root get their children.
    while (!open_.empty()) {
      closeKids();
      if (cur_->parent) cur_ = cur_->parent;
    }
    return err;
  }

 private:
  std::string body() {
    if (std::string err = checkChars(src_); !err.empty()) return err;
    if (src_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    while (pos_ < src_.size()) {
      std::string err;
      const char next = pos_ + 1 < src_.size() ? src_[pos_ + 1] : '\0';
      if (src_[pos_] != '<') {
        err = charData();
      } else if (next == '/') {
        err = endTag();
      } else if (next == '?') {
        err = procInst();
      } else if (next != '!') {
        err = startTag();
      } else if (src_.compare(pos_, 4, "<!--") == 0) {
        err = skipPast(pos_ + 4, "-->", "unterminated comment");
      } else if (src_.compare(pos_, 9, "<![CDATA[") == 0) {
        err = cdata();
      } else {
        err = doctype();
      }
      if (!err.empty()) return err;
    }
    return {};
  }

  // The children gathered for the current (innermost open) element become its kids.
  void closeKids() {
    const size_t from = open_.back();
    open_.pop_back();
    cur_->kids = tree_.kidStore.copy(std::span<XNode* const>(pending_).subspan(from));
    pending_.resize(from);
  }

  // The current element's text as a string of the tree's own, to append to; the text view
  // is set again after each append.
  std::string& ownText() {
    if (owner_ != cur_) {
      owned_ = &tree_.values.emplace_back(cur_->text);
      owner_ = cur_;
    }
    return *owned_;
  }

  // Character data of the current element: a view of the bytes when they need no decoding
  // and nothing came before, else decoded into the tree's store.
  std::string addText(std::string_view raw, size_t base) {
    if (raw.empty()) return {};
    if (cur_->text.empty() && owner_ != cur_ && !needsDecode(raw)) {
      cur_->text = raw;
      return {};
    }
    std::string& t = ownText();
    std::string err = decode(raw, base, t);
    cur_->text = t;
    return err;
  }

  std::string errAt(size_t at, std::string_view what) const {
    return fmt::format("xml syntax error at byte {}: {}", at, what);
  }

  // Appends decoded text (entities, CR LF and lone CR as LF) of raw to out.
  std::string decode(std::string_view raw, size_t base, std::string& out) const {
    out.reserve(out.size() + raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
      const char c = raw[i];
      if (c == '\r') {
        out += '\n';
        if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
        continue;
      }
      if (c != '&') {
        out += c;
        continue;
      }
      const size_t semi = raw.find(';', i + 1);
      if (semi == std::string_view::npos || semi - i > 12)
        return errAt(base + i, "invalid character entity (no semicolon)");
      const std::string_view ent = raw.substr(i + 1, semi - i - 1);
      if (ent == "amp") {
        out += '&';
      } else if (ent == "lt") {
        out += '<';
      } else if (ent == "gt") {
        out += '>';
      } else if (ent == "quot") {
        out += '"';
      } else if (ent == "apos") {
        out += '\'';
      } else if (ent.size() > 1 && ent[0] == '#') {
        const bool hex = ent[1] == 'x';
        const std::string_view digits = ent.substr(hex ? 2 : 1);
        if (digits.empty()) return errAt(base + i, "invalid character entity");
        uint32_t v = 0;
        for (char d : digits) {
          int dv;
          if (d >= '0' && d <= '9') {
            dv = d - '0';
          } else if (hex && d >= 'a' && d <= 'f') {
            dv = d - 'a' + 10;
          } else if (hex && d >= 'A' && d <= 'F') {
            dv = d - 'A' + 10;
          } else {
            return errAt(base + i, "invalid character entity");
          }
          v = v * (hex ? 16 : 10) + dv;
          if (v > 0x10FFFF) return errAt(base + i, "invalid character entity");
        }
        if (!xmlChar(v)) return errAt(base + i, "invalid character entity");
        appendRune(out, v);
      } else {
        return errAt(base + i, fmt::format("invalid character entity &{};", ent));
      }
      i = semi;
    }
    return {};
  }

  std::string charData() {
    const size_t start = pos_;
    size_t end = src_.find('<', pos_);
    if (end == std::string_view::npos) end = src_.size();
    pos_ = end;
    return addText(src_.substr(start, end - start), start);
  }

  std::string skipPast(size_t from, std::string_view term, std::string_view what) {
    const size_t at = src_.find(term, from);
    if (at == std::string_view::npos) return errAt(pos_, what);
    pos_ = at + term.size();
    return {};
  }

  std::string cdata() {
    const size_t from = pos_ + 9;
    const size_t at = src_.find("]]>", from);
    if (at == std::string_view::npos) return errAt(pos_, "unterminated CDATA section");
    const std::string_view raw = src_.substr(from, at - from);
    pos_ = at + 3;
    if (raw.empty()) return {};
    if (cur_->text.empty() && owner_ != cur_ && raw.find('\r') == std::string_view::npos) {
      cur_->text = raw;
      return {};
    }
    std::string& t = ownText();
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '\r') {
        t += raw[i];
      } else {
        t += '\n';
        if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
      }
    }
    cur_->text = t;
    return {};
  }

  // The XML declaration is checked for its version and encoding; other
  // processing instructions are skipped.
  std::string procInst() {
    const size_t start = pos_;
    const size_t at = src_.find("?>", pos_ + 2);
    if (at == std::string_view::npos) return errAt(start, "unterminated processing instruction");
    std::string_view body = src_.substr(start + 2, at - start - 2);
    pos_ = at + 2;
    size_t n = 0;
    while (n < body.size() && !isSpace(body[n])) ++n;
    if (n == 0) return errAt(start, "expected target name after <?");
    if (body.substr(0, n) != "xml") return {};
    auto pseudo = [&](std::string_view key) -> std::string_view {
      const size_t k = body.find(key);
      if (k == std::string_view::npos) return {};
      size_t i = k + key.size();
      while (i < body.size() && isSpace(body[i])) ++i;
      if (i >= body.size() || body[i] != '=') return {};
      ++i;
      while (i < body.size() && isSpace(body[i])) ++i;
      if (i >= body.size() || (body[i] != '"' && body[i] != '\'')) return {};
      const size_t q = body.find(body[i], i + 1);
      if (q == std::string_view::npos) return {};
      return body.substr(i + 1, q - i - 1);
    };
    const std::string_view ver = pseudo("version");
    if (!ver.empty() && ver != "1.0")
      return errAt(start,
                   fmt::format("unsupported version \"{}\"; only version 1.0 is supported", ver));
    const std::string enc = asciiLower(pseudo("encoding"));
    if (!enc.empty() && enc != "utf-8" && enc != "utf8")
      return errAt(start, fmt::format("encoding \"{}\" declared; only UTF-8 is read", enc));
    return {};
  }

  // Skipped whole, internal subset included; nothing declared in it is used.
  std::string doctype() {
    const size_t start = pos_;
    size_t i = pos_ + 2;
    int depth = 0;
    while (i < src_.size()) {
      const char c = src_[i];
      if (c == '"' || c == '\'') {
        const size_t q = src_.find(c, i + 1);
        if (q == std::string_view::npos) break;
        i = q + 1;
        continue;
      }
      if (src_.compare(i, 4, "<!--") == 0) {
        const size_t q = src_.find("-->", i + 4);
        if (q == std::string_view::npos) break;
        i = q + 3;
        continue;
      }
      if (c == '[' || c == '<') {
        ++depth;
      } else if (c == ']') {
        --depth;
      } else if (c == '>') {
        if (depth <= 0) {
          pos_ = i + 1;
          return {};
        }
        --depth;
      }
      ++i;
    }
    return errAt(start, "unterminated declaration");
  }

  // The end of the name starting at i (i itself when none starts there).
  size_t name(size_t i) const {
    if (i >= src_.size() || !nameStart(src_[i])) return i;
    ++i;
#if defined(__SSE2__)
    // Sixteen bytes at a time, each tested against the name ranges: letters (folded to lower
    // case), '-' '.', digits and ':', '_', and every byte from 0x80 (negative when signed).
    for (; i + 16 <= src_.size(); i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src_.data() + i));
      const __m128i low = _mm_or_si128(v, _mm_set1_epi8(0x20));
      const auto in = [](__m128i x, char lo, char hi) {
        return _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(char(lo - 1))),
                             _mm_cmplt_epi8(x, _mm_set1_epi8(char(hi + 1))));
      };
      const __m128i ok = _mm_or_si128(
          _mm_or_si128(in(low, 'a', 'z'), in(v, '0', ':')),
          _mm_or_si128(_mm_or_si128(in(v, '-', '.'), _mm_cmpeq_epi8(v, _mm_set1_epi8('_'))),
                       _mm_cmplt_epi8(v, _mm_setzero_si128())));
      const unsigned stop = ~unsigned(_mm_movemask_epi8(ok)) & 0xFFFFu;
      if (stop != 0) return i + size_t(__builtin_ctz(stop));
    }
#endif
    while (i < src_.size() && nameByte(src_[i])) ++i;
    return i;
  }

  std::string endTag() {
    const size_t start = pos_;
    const size_t ne = name(pos_ + 2);
    if (ne == pos_ + 2) return errAt(start, "expected element name after </");
    size_t i = ne;
    while (i < src_.size() && isSpace(src_[i])) ++i;
    if (i >= src_.size() || src_[i] != '>')
      return errAt(start, "invalid characters between </ and >");
    pos_ = i + 1;
    if (cur_->parent) {
      cur_->es = start;
      cur_->e = pos_;
      closeKids();
      cur_ = cur_->parent;
      --depth_;
    }
    return {};
  }

  std::string startTag() {
    const size_t start = pos_;
    const size_t ne = name(pos_ + 1);
    if (ne == pos_ + 1) return errAt(start, "expected element name after <");
    if (tree_.nodes.size() > maxElements_) {
      overLimit = true;
      return errAt(start, fmt::format("more than {} elements", maxElements_));
    }
    XNode& n = tree_.nodes.emplace_back();
    attrs_.clear();
    n.name = src_.substr(pos_ + 1, ne - pos_ - 1);
    n.s = start;
    n.parent = cur_;
    for (std::string_view want : note_) {
      if (n.name == want) {
        tree_.noted.push_back(&n);
        break;
      }
    }
    size_t i = ne;
    for (;;) {
      const size_t ws = i;
      while (i < src_.size() && isSpace(src_[i])) ++i;
      if (i >= src_.size()) return errAt(start, "unexpected end of input in tag");
      if (src_[i] == '>') {
        ++i;
        break;
      }
      if (src_[i] == '/') {
        if (i + 1 >= src_.size() || src_[i + 1] != '>') return errAt(i, "expected /> in element");
        i += 2;
        n.self = true;
        break;
      }
      if (i == ws) return errAt(i, "expected space before attribute");
      const size_t an = name(i);
      if (an == i) return errAt(i, "expected attribute name in element");
      XAttr& a = attrs_.emplace_back();
      a.name = src_.substr(i, an - i);
      i = an;
      while (i < src_.size() && isSpace(src_[i])) ++i;
      if (i >= src_.size() || src_[i] != '=')
        return errAt(i, "attribute name without = in element");
      ++i;
      while (i < src_.size() && isSpace(src_[i])) ++i;
      if (i >= src_.size() || (src_[i] != '"' && src_[i] != '\''))
        return errAt(i, "unquoted or missing attribute value in element");
      const ValueScan vs = scanValue(src_, i + 1, src_[i]);
      const size_t ve = vs.end;
      if (ve == std::string_view::npos) return errAt(i, "unexpected end of input in attribute");
      const std::string_view raw = src_.substr(i + 1, ve - i - 1);
      if (vs.lt) return errAt(i, "unescaped < inside quoted string");
      if (!vs.decode) {
        a.value = raw;
      } else {
        std::string& v = tree_.values.emplace_back();
        if (std::string err = decode(raw, i + 1, v); !err.empty()) return err;
        a.value = v;
      }
      i = ve + 1;
    }
    pos_ = i;
    n.se = i;
    n.attrs = tree_.attrStore.copy(attrs_);
    pending_.push_back(&n);
    if (n.self) {
      n.es = n.e = i;
    } else {
      if (++depth_ > kMaxDepth)
        return errAt(start, fmt::format("elements nested deeper than {}", kMaxDepth));
      cur_ = &n;
      open_.push_back(pending_.size());
    }
    return {};
  }

  std::string_view src_;
  XTree& tree_;
  XNode* cur_ = nullptr;
  size_t pos_ = 0;
  int depth_ = 0;  // open elements below the root
  size_t maxElements_;
  std::span<const std::string_view> note_;
  std::vector<XAttr> attrs_;      // the tag being read
  std::vector<XNode*> pending_;   // children of the open elements, outermost first
  std::vector<size_t> open_;      // where each open element's children begin in pending_
  const XNode* owner_ = nullptr;  // whose text owned_ holds
  std::string* owned_ = nullptr;
};

void findAllInto(const XNode& n, std::string_view name, std::vector<const XNode*>& out) {
  for (const XNode* k : n.kids) {
    if (k->name == name) out.push_back(k);
    findAllInto(*k, name, out);
  }
}

}  // namespace

std::string qname(std::string_view prefix, std::string_view local) {
  if (prefix.empty()) return std::string(local);
  return std::string(prefix) + ":" + std::string(local);
}

Result<XTree> parseXSpan(std::string_view src, size_t maxElements,
                         std::span<const std::string_view> note) {
  if (src.size() > UINT32_MAX) return fail("bad_xml", "part larger than 4 GiB");
  XTree tree;
  Parser p(src, tree, maxElements, note);
  if (std::string err = p.run(); !err.empty())
    return fail(p.overLimit ? "too_big" : "bad_xml", err);
  return tree;
}

const XNode* XNode::find(std::string_view n) const {
  for (const XNode* k : kids) {
    if (k->name == n) return k;
    if (const XNode* f = k->find(n)) return f;
  }
  return nullptr;
}

std::vector<const XNode*> XNode::findAll(std::string_view n) const {
  std::vector<const XNode*> out;
  findAllInto(*this, n, out);
  return out;
}

std::string XNode::allText() const {
  std::string out(text);
  for (const XNode* k : kids) out += k->allText();
  return out;
}

std::vector<const XNode*> XNode::childrenNamed(std::string_view n) const {
  std::vector<const XNode*> out;
  for (const XNode* k : kids) {
    if (k->name == n) out.push_back(k);
  }
  return out;
}

std::string_view XNode::raw(std::string_view src) const {
  if (s > src.size() || e < s || e > src.size()) return {};
  return src.substr(s, e - s);
}

std::string_view XNode::inner(std::string_view src) const {
  if (self || se > src.size() || es < se || es > src.size()) return {};
  return src.substr(se, es - se);
}

std::string applyEdits(std::string_view src, const std::vector<XEdit>& edits) {
  if (edits.empty()) return std::string(src);
  std::vector<const XEdit*> order;
  order.reserve(edits.size());
  for (const XEdit& e : edits) order.push_back(&e);
  std::stable_sort(order.begin(), order.end(), [](const XEdit* a, const XEdit* b) {
    if (a->s != b->s) return a->s < b->s;
    const bool ai = a->s == a->e, bi = b->s == b->e;
    if (ai != bi) return ai;
    return a->ord < b->ord;
  });
  std::string out;
  out.reserve(src.size());
  size_t cur = 0;
  for (const XEdit* e : order) {
    if (e->s < cur || e->e < e->s || e->e > src.size()) continue;
    out.append(src.substr(cur, e->s - cur));
    out += e->text;
    cur = e->e;
  }
  out.append(src.substr(cur));
  return out;
}

std::string xesc(std::string_view s) { return xmlEscape(s); }

}  // namespace brinmar::docs
