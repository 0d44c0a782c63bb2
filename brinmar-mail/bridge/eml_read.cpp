#include "bridge/eml_read.h"

#include <libxml/HTMLparser.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <tuple>

#include "platform/text.h"

namespace brinmar {
namespace {

constexpr size_t kPartCap = 4 << 20;  // decoded text of one part
constexpr size_t kBodyRunes = 20000;  // characters of the body kept
constexpr int kMaxDepth = 8;          // multipart entities at this depth are passed over
// Bytes of plain text read for the body: 8 a character gives its characters in
// any charset, a CR LF pair being one.
constexpr size_t kPlainCap = kBodyRunes * 8;

bool isAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Text cut to at most `n` bytes on a character boundary.
std::string_view capBytes(std::string_view s, size_t n) {
  if (s.size() <= n) return s;
  size_t end = n;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  return s.substr(0, end);
}

// One named character reference without its '&' and ';', or 0.
uint32_t namedEntity(std::string_view name) {
  if (name.empty() || name.size() > 32) return 0;
  const std::string z(name);
  const htmlEntityDesc* e = htmlEntityLookup(reinterpret_cast<const xmlChar*>(z.c_str()));
  if (e) return e->value;
  if (z == "apos") return '\'';
  return 0;
}

// Code points 0x80-0x9F of numeric references read as windows-1252, as browsers do.
constexpr char16_t kC1[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                              0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                              0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                              0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

bool isAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string unescapeEntities(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      const size_t next = std::min(s.find('&', i), s.size());  // the run up to it at once
      out.append(s.substr(i, next - i));
      i = next - 1;
      continue;
    }
    size_t j = i + 1;
    if (j < s.size() && s[j] == '#') {
      ++j;
      const bool hex = j < s.size() && (s[j] == 'x' || s[j] == 'X');
      if (hex) ++j;
      const size_t digits = j;
      uint32_t v = 0;
      while (j < s.size() && (hex ? hexValue(s[j]) >= 0 : s[j] >= '0' && s[j] <= '9')) {
        if (v <= 0x10FFFF) v = v * (hex ? 16 : 10) + uint32_t(hexValue(s[j]));
        ++j;
      }
      if (j == digits) {
        out += '&';
        continue;
      }
      if (j < s.size() && s[j] == ';') ++j;
      if (v >= 0x80 && v <= 0x9F) v = kC1[v - 0x80];
      if (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) v = 0xFFFD;
      appendRune(out, char32_t(v));
      i = j - 1;
      continue;
    }
    while (j < s.size() && j - i <= 33 && isAlnum(s[j])) ++j;
    const std::string_view name = s.substr(i + 1, j - i - 1);
    const bool semi = j < s.size() && s[j] == ';';
    const bool legacy =
        name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "nbsp";
    const uint32_t v = (semi || legacy) ? namedEntity(name) : 0;
    if (!v) {
      out += '&';
      continue;
    }
    appendRune(out, char32_t(v));
    i = semi ? j : j - 1;
  }
  return out;
}

// The first occurrence of `needle` at or after `from`, remembered so that a
// left-to-right scan never searches the same stretch twice.
class NextFinder {
 public:
  NextFinder(std::string_view s, std::vector<std::string_view> needles)
      : s_(s), needles_(std::move(needles)) {}
  // Position and length of the earliest needle at or after `from`; npos when none.
  std::pair<size_t, size_t> find(size_t from) {
    if (searched_ && from >= from_ && (at_ == std::string_view::npos || from <= at_))
      return {at_, len_};
    at_ = std::string_view::npos;
    len_ = 0;
    for (std::string_view n : needles_) {
      const size_t p = s_.find(n, from);
      if (p < at_) {
        at_ = p;
        len_ = n.size();
      }
    }
    from_ = from;
    searched_ = true;
    return {at_, len_};
  }

 private:
  std::string_view s_;
  std::vector<std::string_view> needles_;
  bool searched_ = false;
  size_t from_ = 0, at_ = std::string_view::npos, len_ = 0;
};

bool startsWithNoCase(std::string_view s, size_t at, std::string_view prefix) {
  if (s.size() - at < prefix.size()) return false;
  for (size_t k = 0; k < prefix.size(); ++k) {
    char c = s[at + k];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != prefix[k]) return false;
  }
  return true;
}

// Line breaks and the ends of paragraphs, divisions, rows, items, headings
// and tables become line feeds.
std::string breaksToLines(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  NextFinder gt(s, {">"});
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '<') {
      const size_t next = std::min(s.find('<', i), s.size());
      out.append(s.substr(i, next - i));
      i = next - 1;
      continue;
    }
    size_t j = i + 1;
    while (j < s.size() && isAsciiSpace(s[j])) ++j;
    size_t name = 0;
    for (std::string_view tag : {"br", "/p", "/div", "/tr", "/li", "/table"})
      if (startsWithNoCase(s, j, tag)) name = tag.size();
    if (!name && startsWithNoCase(s, j, "/h") && j + 2 < s.size() && s[j + 2] >= '0' &&
        s[j + 2] <= '9')
      name = 3;
    const size_t close = name ? gt.find(j + name).first : std::string_view::npos;
    if (close == std::string_view::npos) {
      out += s[i];
      continue;
    }
    out += '\n';
    i = close;
  }
  return out;
}

// Scripts, styles and the head with their content, then every other tag, removed.
std::string stripTags(std::string_view s) {
  const std::string lower = asciiLower(s);
  std::string out;
  out.reserve(s.size());
  NextFinder gt(lower, {">"});
  NextFinder closer(lower, {"</script>", "</style>", "</head>"});
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '<') {
      const size_t next = std::min(s.find('<', i), s.size());
      out.append(s.substr(i, next - i));
      i = next - 1;
      continue;
    }
    size_t openLen = 0;
    for (std::string_view tag : {"script", "style", "head"})
      if (lower.compare(i + 1, tag.size(), tag) == 0) openLen = 1 + tag.size();
    if (openLen) {
      const size_t openEnd = gt.find(i + openLen).first;
      if (openEnd != std::string_view::npos) {
        auto [c, len] = closer.find(openEnd + 1);
        if (c != std::string_view::npos) {
          i = c + len - 1;
          continue;
        }
      }
    }
    const size_t end =
        i + 1 < s.size() && s[i + 1] != '>' ? gt.find(i + 1).first : std::string_view::npos;
    if (end == std::string_view::npos) {
      out += s[i];
      continue;
    }
    i = end;
  }
  return out;
}

// The first characters of `text` that the body keeps, as valid UTF-8: counted
// and checked in one pass (an invalid byte is one character before and after
// it is replaced).
std::string bodyPrefix(std::string_view s) {
  size_t i = 0;
  bool valid = true;
  for (size_t k = 0; k < kBodyRunes && i < s.size(); ++k) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    // Two-byte characters (Cyrillic, accented Latin) checked here, the rest by nextRune.
    if (c >= 0xC2 && c <= 0xDF && i + 1 < s.size() &&
        (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
      i += 2;
      continue;
    }
    const size_t at = i;
    if (nextRune(s, i) == 0xFFFD && i - at == 1) valid = false;
  }
  return valid ? std::string(s.substr(0, i)) : fixUTF8(s.substr(0, i));
}

struct Walk {
  std::string text, html;
  bool bodySeen = false;  // a part of a body type was read as the body
  std::string rest;       // the plain text without its uuencoded files
  std::vector<std::string>* attach;
  std::vector<int64_t>* sizes = nullptr;  // attachment sizes, when asked for
};

bool isBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// Bytes of `s` without its line ends: what Python's email keeps of a part whose
// transfer encoding cannot be undone.
int64_t withoutLineEnds(std::string_view s) {
  return int64_t(s.size()) - std::count(s.begin(), s.end(), '\n') -
         std::count(s.begin(), s.end(), '\r');
}

// Bytes of a part's content with its transfer encoding undone, counted
// without keeping them where the encoding allows, as Python's email counts them:
// base64 whose data are one character past a group, and uuencode that does not
// decode, are kept as they stand.
int64_t contentSize(std::string_view body, std::string_view encoding) {
  const std::string enc = asciiLower(trimSpace(encoding));
  if (enc == "quoted-printable") return int64_t(qpDecode(body).size());
  if (isUUEncoding(enc)) {
    auto file = uuDecode(body);
    return file ? int64_t(file->size()) : int64_t(body.size());
  }
  if (enc != "base64") return int64_t(body.size());
  const size_t n = base64Chars(body);
  if (n % 4 == 1) return withoutLineEnds(body);
  return int64_t(n / 4 * 3 + (n % 4 == 2 ? 1 : n % 4 == 3 ? 2 : 0));
}

// Whether a text part declared base64 is base64 at all: up to its padding it
// holds the alphabet and line ends, with at most one stray character (a sign,
// a blank between two characters of a line) in 16 of the alphabet's, where
// written text has a blank between every few words.
bool looksBase64(std::string_view body) {
  bool alpha = false, gap = false;  // on this line: a character seen, a blank after one
  size_t chars = 0, strays = 0;
  for (char c : body) {
    if (c == '=') break;
    if (c == '\n' || c == '\r') {
      alpha = gap = false;
    } else if (c == ' ' || c == '\t') {
      gap = alpha;
    } else if (isBase64Char(c)) {
      if (gap) ++strays;
      gap = false;
      alpha = true;
      ++chars;
    } else {
      ++strays;
    }
  }
  return strays * 16 <= chars;
}

// decodePart with at most `cap` bytes of text; the input read and the bytes
// decoded are bounded by it too (4 bytes of input never give less than one
// character).
std::string decodeText(std::string_view body, std::string_view encoding, const MediaType& type,
                       size_t cap) {
  const std::string enc = asciiLower(trimSpace(encoding));
  const std::string_view in = body.substr(0, std::min(body.size(), 4 * cap * 4 / 3));
  std::string raw;
  std::string_view bytes = in;
  // Base64 whose data, read whole, are one character past a group is kept, as
  // Python's email keeps it.
  if (enc == "base64" && looksBase64(in) &&
      !(in.size() == body.size() && base64Chars(in) % 4 == 1)) {
    raw = base64Lenient(in);
    bytes = raw;
  } else if (isUUEncoding(enc)) {
    if (auto file = uuDecode(body)) {
      raw = std::move(*file);
      bytes = raw;
    }
  } else if (enc == "quoted-printable") {
    raw = qpDecode(in);
    bytes = raw;
  }
  if (bytes.size() > 4 * cap) bytes = bytes.substr(0, 4 * cap);
  auto cs = type.params.find("charset");
  const std::string_view label = cs == type.params.end() ? "" : std::string_view(cs->second);
  // Text that needs no conversion is copied once.
  const std::string name = asciiLower(trimSpace(label));
  if (name.empty() || name == "utf-8" || name == "utf8" || name == "us-ascii")
    return crlfToLF(capBytes(bytes, cap));
  return crlfToLF(capBytes(charsetReader(bytes, label), cap));
}

// A plain text without the uuencoded files written into it, each listed as an
// attachment of its name; only text whose transfer encoding is none is looked into.
// What the body cannot reach is not kept.
std::string_view withoutUUFiles(std::string_view body, std::string_view encoding, Walk& w) {
  const std::string enc = asciiLower(trimSpace(encoding));
  if (!enc.empty() && enc != "7bit" && enc != "8bit" && enc != "binary") return body;
  const std::vector<UUBlock> files = uuBlocks(body);
  if (files.empty()) return body;
  w.rest.clear();
  auto keep = [&](std::string_view piece) {
    const size_t room = 4 * kPlainCap - std::min(w.rest.size(), 4 * kPlainCap);
    w.rest.append(piece.substr(0, std::min(piece.size(), room)));
  };
  size_t at = 0;
  for (const UUBlock& f : files) {
    keep(body.substr(at, f.from - at));
    at = f.to;
    w.attach->push_back(f.name);
    if (w.sizes) {
      auto file = uuDecode(body.substr(f.from, f.to - f.from));
      w.sizes->push_back(file ? int64_t(file->size()) : 0);
    }
  }
  keep(body.substr(at));
  return w.rest;
}

// `alternative`: the entity is a part of a multipart/alternative, whose named
// text parts are forms of the body rather than files.
void walkMIME(const MailHeader& h, std::string_view body, Walk& w, int depth, bool alternative) {
  MediaType ct = parseMediaType(h.get("Content-Type"));
  // No type, or one without a subtype ("text", "<html>"), reads as plain text.
  if (std::count(ct.type.begin(), ct.type.end(), '/') != 1) ct.type = "text/plain";
  const MediaType cd = parseMediaType(h.get("Content-Disposition"));

  if (ct.type.starts_with("multipart/")) {
    if (depth >= kMaxDepth) return;
    auto b = ct.params.find("boundary");
    if (b == ct.params.end() || b->second.empty()) return;
    const bool alt = ct.type == "multipart/alternative";
    for (const std::string_view part : multipartParts(body, b->second)) {
      // A part's header fails only when the part is empty: no header, no body.
      MailHeader ph;
      size_t at = part.size();
      if (auto r = readHeader(part)) std::tie(ph, at) = std::move(*r);
      walkMIME(ph, part.substr(std::min(at, part.size())), w, depth + 1, alt);
    }
    return;
  }

  std::string name;
  if (auto f = cd.params.find("filename"); f != cd.params.end()) name = f->second;
  if (name.empty())
    if (auto n = ct.params.find("name"); n != ct.params.end()) name = n->second;

  const bool text = ct.type.starts_with("text/");
  const bool bodyType = ct.type == "text/plain" || ct.type == "text/html";
  // A named text part is a file once the body is found, or when it is of no
  // body type; outside an alternative, which holds forms of one body.
  const bool namedFile = !name.empty() && (!text || (!alternative && (!bodyType || w.bodySeen)));
  const std::string cte = h.get("Content-Transfer-Encoding");
  if (cd.type == "attachment" || namedFile) {
    w.attach->push_back(name.empty() ? "attachment" : wordDec(name));
    if (w.sizes) w.sizes->push_back(contentSize(body, cte));
    return;
  }
  if (bodyType) w.bodySeen = true;
  if (ct.type == "text/html" && w.html.empty()) {
    w.html = decodePart(body, cte, ct);
  } else if (ct.type == "text/plain" && w.text.empty()) {
    // Plain text is cut to the body's characters: what gives them is read.
    w.text = decodeText(withoutUUFiles(body, cte, w), cte, ct, kPlainCap);
  }
}

// One word of address characters without an at sign ("root"), not an encoded
// word: a mailbox given without its domain.
bool isLocalPart(std::string_view s) {
  s = trimSpace(s);
  if (s.empty() || s.starts_with("=?")) return false;
  for (char c : s)
    if (!isAlnum(c) && std::string_view("!#$%&'*+-/=?^_`{|}~.").find(c) == std::string_view::npos)
      return false;
  return true;
}

// The display name of a sender whose address is empty ("Name" <>, a null return
// path): the text before the brackets read as an address's name; nullopt for any
// other text.
std::optional<std::string> nullPathName(std::string_view from) {
  std::string_view s = trimSpace(from);
  if (!s.ends_with('>')) return std::nullopt;
  s = trimSpace(s.substr(0, s.size() - 1));
  if (!s.ends_with('<')) return std::nullopt;
  s = trimSpace(s.substr(0, s.size() - 1));
  if (s.empty()) return std::string();
  // The name's words, quoted strings and encoded words as the address reader reads them.
  auto a = parseAddress(std::string(s) + " <null@null>", true);
  if (!a) return std::nullopt;
  return a->name;
}

}  // namespace

std::string decodePart(std::string_view body, std::string_view encoding, const MediaType& type) {
  return decodeText(body, encoding, type, kPartCap);
}

std::string htmlToText(std::string_view html) {
  std::string s = unescapeEntities(stripTags(breaksToLines(html)));
  // Runs of blanks, tabs and no-break spaces become one blank.
  std::string b;
  b.reserve(s.size());
  bool blank = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const bool nbsp = s[i] == '\xC2' && i + 1 < s.size() && s[i + 1] == '\xA0';
    if (s[i] == ' ' || s[i] == '\t' || nbsp) {
      if (nbsp) ++i;
      if (!blank) b += ' ';
      blank = true;
      continue;
    }
    blank = false;
    b += s[i];
  }
  // Each line trimmed; runs of three or more line feeds become two.
  std::string out;
  out.reserve(b.size());
  size_t pos = 0, newlines = 0;
  while (pos <= b.size()) {
    const size_t nl = std::min(b.find('\n', pos), b.size());
    const std::string_view line = trimSpace(std::string_view(b).substr(pos, nl - pos));
    if (!line.empty()) {
      if (!out.empty()) out.append(std::min<size_t>(newlines, 2), '\n');
      out += line;
      newlines = 0;
    }
    if (nl == b.size()) break;
    ++newlines;
    pos = nl + 1;
  }
  return out;
}

Result<MailItem> ParseEMLSized(std::string_view bytes, std::vector<int64_t>* attachSizes) {
  MailItem m{.folder = "file", .importance = 1, .source = "file"};
  auto hb = readHeader(bytes);
  if (!hb) return std::unexpected(hb.error());
  const MailHeader& h = hb->first;
  const std::string_view body = bytes.substr(hb->second);

  m.subject = wordDec(h.get("Subject"));
  const std::string from = h.get("From");
  auto addrs = parseAddressList(from, true);
  std::optional<MailAddr> first;
  if (addrs && !addrs->empty()) {
    first = (*addrs)[0];
  } else if (!addrs) {
    // Mailboxes without commas between them: the first one.
    first = parseFirstAddress(from, true);
  }
  if (first) {
    m.senderName = first->name;
    m.senderAddr = first->addr;
  } else if (auto name = nullPathName(from)) {
    m.senderName = std::move(*name);
  } else if (isLocalPart(from)) {
    m.senderAddr = std::string(trimSpace(from));  // a mailbox without its domain
  } else {
    m.senderName = wordDec(from);
  }
  m.to = wordDec(h.get("To"));
  m.cc = wordDec(h.get("Cc"));
  if (auto d = parseMailDate(h.get("Date"))) m.received = *d;
  m.messageId = std::string(trimSpace(h.get("Message-Id")));

  const std::string prio = h.get("X-Priority"), imp = asciiLower(h.get("Importance"));
  const std::string both = asciiLower(prio + imp);
  if (both == "1" || both == "2" || both == "high" || both == "urgent" || both == "2 (high)" ||
      both == "1 (highest)" || imp.starts_with("high") || prio.starts_with("1"))
    m.importance = 2;

  const std::string prec = asciiLower(h.get("Precedence"));
  m.bulk = !h.get("List-Unsubscribe").empty() || !h.get("List-Id").empty() || prec == "bulk" ||
           prec == "junk" || prec == "list" ||
           (h.has("Auto-Submitted") && asciiLower(h.get("Auto-Submitted")) != "no");

  Walk w{.attach = &m.attach, .sizes = attachSizes};
  if (attachSizes) attachSizes->clear();
  walkMIME(h, body, w, 0, false);
  const std::string text =
      w.text.empty() && !w.html.empty() ? htmlToText(w.html) : std::move(w.text);
  m.body = bodyPrefix(text);
  m.size = int64_t(bytes.size());

  for (std::string* s : {&m.subject, &m.senderName, &m.senderAddr, &m.to, &m.cc, &m.messageId})
    if (!validUTF8(*s)) *s = fixUTF8(*s);
  for (std::string& a : m.attach)
    if (!validUTF8(a)) a = fixUTF8(a);
  return m;
}

Result<MailItem> ParseEML(std::string_view bytes) { return ParseEMLSized(bytes, nullptr); }

}  // namespace brinmar
