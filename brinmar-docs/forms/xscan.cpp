/*
 * Walks the input with one position, pos_, and leaves the details of each tag or text in members
 * that later calls overwrite. next() picks a branch from the byte at pos_ and the one after it.
 * The helpers move pos_ past what they read and return true, or keep a message through bad() and
 * return false, which next() turns into an error token with fail(). The first next() also checks
 * the whole input, so it must come before the shortcuts plainStart, plainLeaf and plainEnd, which
 * share its position, depth and element count.
 */
#include "forms/xscan.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "forms/xmlbytes.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

using namespace xml;

// Bytes that end a run of plain bytes in an attribute value: either quote, '<', '&', CR.
constexpr std::array<bool, 256> kValueStop = [] {
  std::array<bool, 256> t{};
  for (char c : {'"', '\'', '<', '&', '\r'}) t[static_cast<unsigned char>(c)] = true;
  return t;
}();

// scanValue, with the first bytes looked at one by one: most values are a few bytes long.
ValueScan scanShortValue(std::string_view s, size_t from, char q) {
  ValueScan r;
  // A 20-byte value has its first 16 bytes read here and the rest by scanValue, which still looks
  // for the same quote q. The flags of both stretches are joined at the end.
  const size_t stop = std::min(s.size(), from + 16);
  for (size_t i = from; i < stop; ++i) {
    const char c = s[i];
    // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
    if (!kValueStop[static_cast<unsigned char>(c)]) continue;
    // The other kind of quote also stops here but sets no flag, so in 'x"y' the scan runs on to
    // the closing apostrophe.
    if (c == q) {
      r.end = i;
      return r;
    }
    r.lt = r.lt || c == '<';
    r.decode = r.decode || c == '&' || c == '\r';
  }
  if (stop == s.size()) return r;
  const ValueScan rest = scanValue(s, stop, q);
  return {rest.end, r.lt || rest.lt, r.decode || rest.decode};
}

}  // namespace

bool XScan::bad(size_t at, std::string_view what) {
  detail_ = fmt::format("xml syntax error at byte {}: {}", at, what);
  return false;
}

// Takes over the message in detail_, so bad() or a direct assignment must come first. Setting
// failed_ makes next() and the shortcuts refuse from then on.
XScan::Tok XScan::fail(std::string code) {
  failed_ = true;
  err_ = BErr{std::move(code), std::move(detail_)};
  return Tok::error;
}

// Strings are reused from tag to tag once used_ is back at 0. Within a tag attrs_ holds views of
// earlier ones, and a deque can grow at its end without moving them, where a vector could leave
// those views dangling.
std::string& XScan::value() {
  if (used_ == values_.size()) values_.emplace_back();
  std::string& v = values_[used_++];
  v.clear();
  return v;
}

XScan::Tok XScan::next() {
  if (failed_) return Tok::error;
  if (!begun_) {
    begun_ = true;
    // Offsets are handed out as uint32_t; this bound keeps the casts further down from losing
    // bits.
    if (src_.size() > UINT32_MAX) {
      detail_ = "part larger than 4 GiB";
      return fail("bad_xml");
    }
    // All bytes are checked before the first token, so a forbidden character late in the input is
    // reported ahead of a syntax error that stands before it.
    if (detail_ = checkChars(src_); !detail_.empty()) return fail("bad_xml");
    // One byte order mark is skipped but still counted in offsets: the tag after it has s() of 3.
    // A second mark is read as text.
    if (src_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
  }
  while (pos_ < src_.size()) {
    if (src_[pos_] != '<') {
      const size_t start = pos_;
      const void* lt = std::memchr(src_.data() + pos_, '<', src_.size() - pos_);
      const size_t end = lt ? size_t(static_cast<const char*>(lt) - src_.data()) : src_.size();
      pos_ = end;
      const std::string_view raw(src_.data() + start, end - start);
      if (!needsDecode(raw)) {
        text_ = raw;
        return Tok::text;
      }
      textBuf_.clear();
      if (!decode(raw, start, textBuf_)) return fail("bad_xml");
      text_ = textBuf_;
      return Tok::text;
    }
    // A '<' that is the last byte gives '\0' here and goes on to startTag, which refuses it for
    // want of a name.
    const char next = pos_ + 1 < src_.size() ? src_[pos_ + 1] : '\0';
    if (next == '/') {
      bool closed = false;
      if (!endTag(closed)) return fail("bad_xml");
      if (closed) return Tok::end;
      continue;
    }
    if (next != '?' && next != '!') {
      if (startTag()) return Tok::start;
      // startTag counts the element before anything else can fail and stops as soon as the count
      // passes the limit, so a count above it means that failure and no other. Too deep a nesting
      // is "bad_xml".
      return fail(elements_ > maxElements_ ? "too_big" : "bad_xml");
    }
    bool ok = true;
    if (next == '?') {
      ok = procInst();
    } else if (src_.compare(pos_, 4, "<!--") == 0) {
      ok = skipPast(pos_ + 4, "-->", "unterminated comment");
    } else if (src_.compare(pos_, 9, "<![CDATA[") == 0) {
      const size_t from = pos_ + 9;
      const size_t at = src_.find("]]>", from);
      if (at == std::string_view::npos) {
        bad(pos_, "unterminated CDATA section");
        return fail("bad_xml");
      }
      const std::string_view raw = src_.substr(from, at - from);
      pos_ = at + 3;
      if (raw.empty()) continue;
      // Entities are not decoded in a CDATA section, so "&amp;" stays five bytes; a CR is the one
      // thing that forces a copy.
      if (raw.find('\r') == std::string_view::npos) {
        text_ = raw;
        return Tok::text;
      }
      textBuf_.clear();
      for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\r') {
          textBuf_ += raw[i];
        } else {
          textBuf_ += '\n';
          // CR LF becomes one LF, so the LF is stepped over; a lone CR becomes an LF by itself.
          if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
        }
      }
      text_ = textBuf_;
      return Tok::text;
    } else {
      ok = doctype();
    }
    if (!ok) return fail("bad_xml");
  }
  return Tok::done;
}

bool XScan::decode(std::string_view raw, size_t base, std::string& out) {
  size_t at = 0;
  std::string what;
  return decodeText(raw, out, at, what) || bad(base + at, what);
}

// Callers pass a from beyond the opening mark, so "<!-->" does not end itself with its own dashes.
// On failure pos_ has not moved, and the error names the construct's '<'.
bool XScan::skipPast(size_t from, std::string_view term, std::string_view what) {
  const size_t at = src_.find(term, from);
  if (at == std::string_view::npos) return bad(pos_, what);
  pos_ = at + term.size();
  return true;
}

bool XScan::procInst() {
  const size_t start = pos_;
  const size_t at = src_.find("?>", pos_ + 2);
  if (at == std::string_view::npos) return bad(start, "unterminated processing instruction");
  pos_ = at + 2;
  // The text between the marks: for "<?pi x?>" at byte 0, at is 6 and the four bytes "pi x" are
  // checked.
  const std::string why = procInstError(src_.substr(start + 2, at - start - 2));
  return why.empty() || bad(start, why);
}

bool XScan::doctype() {
  const size_t end = doctypeEnd(src_, pos_);
  if (end == std::string_view::npos) return bad(pos_, "unterminated declaration");
  pos_ = end;
  return true;
}

bool XScan::endTag(bool& closed) {
  // The bytes as locals: stores into the reader's members could otherwise alias them.
  const char* s = src_.data();
  const size_t n = src_.size(), start = pos_;
  const size_t ne = nameEnd(s, n, start + 2);
  if (ne == start + 2) return bad(start, "expected element name after </");
  size_t i = ne;
  while (i < n && isSpace(s[i])) ++i;
  if (i >= n || s[i] != '>') return bad(start, "invalid characters between </ and >");
  pos_ = i + 1;
  // An end tag with nothing open is passed over; any other closes the innermost element,
  // whatever its name.
  if (depth_ > 0) {
    s_ = uint32_t(start);
    e_ = uint32_t(i + 1);
    --depth_;
    closed = true;
  }
  return true;
}

// Takes the same shape as endTag but changes nothing, so a shortcut can still back out. The two
// must stay in step, or the shortcuts would differ from next(). 0 can mean none because a real end
// tag ends at offset 4 or later.
size_t XScan::endTagAt(size_t at) const {
  const char* s = src_.data();
  const size_t n = src_.size();
  if (at + 1 >= n || s[at] != '<' || s[at + 1] != '/') return 0;
  const size_t ne = nameEnd(s, n, at + 2);
  if (ne == at + 2) return 0;
  size_t i = ne;
  while (i < n && isSpace(s[i])) ++i;
  return i < n && s[i] == '>' ? i + 1 : 0;
}

bool XScan::takeStart(size_t len) {
  // The limits are left to startTag, which gives their errors.
  if (failed_ || !begun_ || elements_ + 1 > maxElements_ || depth_ + 1 > kMaxDepth) return false;
  ++elements_;
  attrs_.clear();
  used_ = 0;
  self_ = false;
  // A view of the input, not of the caller's argument, which may not live as long.
  name_ = src_.substr(pos_ + 1, len);
  s_ = uint32_t(pos_);
  pos_ += len + 2;
  se_ = uint32_t(pos_);
  ++depth_;
  return true;
}

bool XScan::plainLeaf(std::string_view& text) {
  if (failed_ || depth_ == 0 || pos_ >= src_.size()) return false;
  const void* lt = std::memchr(src_.data() + pos_, '<', src_.size() - pos_);
  if (!lt) return false;
  const size_t at = size_t(static_cast<const char*>(lt) - src_.data());
  const std::string_view raw = src_.substr(pos_, at - pos_);
  const size_t end = endTagAt(at);
  // Nothing has been changed up to here, so after a false next() reads the same bytes from the
  // same place.
  if (end == 0 || needsDecode(raw)) return false;
  text = text_ = raw;
  return closeAt(at, end);
}

bool XScan::plainEnd() {
  if (failed_ || depth_ == 0 || pos_ >= src_.size()) return false;
  const size_t end = endTagAt(pos_);
  return end != 0 && closeAt(pos_, end);
}

// Takes one from depth_ unchecked; both callers have made sure that an element is open.
bool XScan::closeAt(size_t at, size_t end) {
  s_ = uint32_t(at);
  e_ = uint32_t(end);
  pos_ = end;
  --depth_;
  return true;
}

bool XScan::startTag() {
  const char* s = src_.data();
  const size_t n = src_.size(), start = pos_;
  const size_t ne = nameEnd(s, n, start + 1);
  if (ne == start + 1) return bad(start, "expected element name after <");
  if (++elements_ > maxElements_)
    return bad(start, fmt::format("more than {} elements", maxElements_));
  attrs_.clear();
  used_ = 0;
  bool self = false;
  name_ = std::string_view(s + start + 1, ne - start - 1);
  s_ = uint32_t(start);
  size_t i = ne;
  for (;;) {
    // Where this round began. If no space was passed by the time an attribute name is due, i still
    // equals ws, which is how b="1"c="2" is refused.
    const size_t ws = i;
    while (i < n && isSpace(s[i])) ++i;
    if (i >= n) return bad(start, "unexpected end of input in tag");
    if (s[i] == '>') {
      ++i;
      break;
    }
    if (s[i] == '/') {
      if (i + 1 >= n || s[i + 1] != '>') return bad(i, "expected /> in element");
      i += 2;
      self = true;
      break;
    }
    if (i == ws) return bad(i, "expected space before attribute");
    const size_t an = nameEnd(s, n, i);
    if (an == i) return bad(i, "expected attribute name in element");
    const std::string_view name(s + i, an - i);
    i = an;
    while (i < n && isSpace(s[i])) ++i;
    if (i >= n || s[i] != '=') return bad(i, "attribute name without = in element");
    ++i;
    while (i < n && isSpace(s[i])) ++i;
    if (i >= n || (s[i] != '"' && s[i] != '\''))
      return bad(i, "unquoted or missing attribute value in element");
    const ValueScan vs = scanShortValue(src_, i + 1, s[i]);
    const size_t ve = vs.end;
    if (ve == std::string_view::npos) return bad(i, "unexpected end of input in attribute");
    const std::string_view raw(s + i + 1, ve - i - 1);
    // Tested before decoding, so a value with both a bad entity and a '<' is refused for the '<',
    // at its opening quote.
    if (vs.lt) return bad(i, "unescaped < inside quoted string");
    if (!vs.decode) {
      attrs_.push_back({name, raw});
    } else {
      std::string& v = value();
      if (!decode(raw, i + 1, v)) return false;
      attrs_.push_back({name, v});
    }
    i = ve + 1;
  }
  self_ = self;
  pos_ = i;
  se_ = uint32_t(i);
  // A self-closed element adds no depth, so one is still accepted inside an element at depth
  // kMaxDepth.
  if (!self && ++depth_ > kMaxDepth)
    return bad(start, fmt::format("elements nested deeper than {}", kMaxDepth));
  return true;
}

}  // namespace brinmar::docs
