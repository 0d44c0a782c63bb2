/*
 * Reads and writes the text found in mail headers: encoded words, address lists and media types
 * with their parameters, all turned into UTF-8. Encoded words and extended parameters are first
 * reduced to raw bytes, by base64, quoted-printable or percent decoding, and charsetReader then
 * turns those into UTF-8 through a byte table or a converter. The address parser and the header
 * decoder share the same encoded-word reader. Malformed addresses give nullopt, while a malformed
 * encoded word in running text stays as written. The encoding list and the byte tables are built
 * on first use and shared by later calls.
 */
#include "platform/mime_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/base64.h"
#include "platform/charset_tables.h"
#include "platform/text.h"

namespace brinmar {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps a byte to its 6-bit value, or to -1 outside the alphabet. The padding sign is outside too,
// so readBase64 has to test for it before looking here.
constexpr std::array<int8_t, 256> decodeTable() {
  std::array<int8_t, 256> t{};
  for (auto& v : t) v = -1;
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = int8_t(i);
  return t;
}
constexpr auto kDecode = decodeTable();

// ICU converter name, then the encoding's labels.
struct Encoding {
  // Also matched by prefix in singleByte, and compared with "replacement" in charsetReader, so a
  // changed name can change how the encoding is read.
  const char* icu;
  std::vector<std::string_view> labels;
};

// Encodings of one byte a character, read through a table of their bytes.
bool singleByte(std::string_view icu) {
  // The prefixes are chosen to miss the multi-byte entries: "windows-8" takes in windows-874,
  // while windows-949 and windows-31j match nothing here.
  return icu == "ibm-866" || icu.starts_with("ISO-8859-") || icu.starts_with("KOI8-") ||
         icu == "macintosh" || icu.starts_with("windows-8") || icu.starts_with("windows-125") ||
         icu == "x-mac-cyrillic";
}

// Labels must be lower case, since findEncoding lowers what it is given before comparing. An
// entry's position is also its slot in byteTable, and callers keep pointers into the vector, so it
// must not change once made.
const std::vector<Encoding>& encodings() {
  static const std::vector<Encoding> kTable = {
      {"UTF-8",
       {"unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "utf-8", "utf8", "x-unicode20utf8"}},
      {"ibm-866", {"866", "cp866", "csibm866", "ibm866"}},
      {"ISO-8859-2",
       {"csisolatin2", "iso-8859-2", "iso-ir-101", "iso8859-2", "iso88592", "iso_8859-2",
        "iso_8859-2:1987", "l2", "latin2"}},
      {"ISO-8859-3",
       {"csisolatin3", "iso-8859-3", "iso-ir-109", "iso8859-3", "iso88593", "iso_8859-3",
        "iso_8859-3:1988", "l3", "latin3"}},
      {"ISO-8859-4",
       {"csisolatin4", "iso-8859-4", "iso-ir-110", "iso8859-4", "iso88594", "iso_8859-4",
        "iso_8859-4:1988", "l4", "latin4"}},
      {"ISO-8859-5",
       {"csisolatincyrillic", "cyrillic", "iso-8859-5", "iso-ir-144", "iso8859-5", "iso88595",
        "iso_8859-5", "iso_8859-5:1988"}},
      {"ISO-8859-6",
       {"arabic", "asmo-708", "csiso88596e", "csiso88596i", "csisolatinarabic", "ecma-114",
        "iso-8859-6", "iso-8859-6-e", "iso-8859-6-i", "iso-ir-127", "iso8859-6", "iso88596",
        "iso_8859-6", "iso_8859-6:1987"}},
      {"ISO-8859-7",
       {"csisolatingreek", "ecma-118", "elot_928", "greek", "greek8", "iso-8859-7", "iso-ir-126",
        "iso8859-7", "iso88597", "iso_8859-7", "iso_8859-7:1987", "sun_eu_greek"}},
      {"ISO-8859-8",
       {"csiso88598e", "csisolatinhebrew", "hebrew", "iso-8859-8", "iso-8859-8-e", "iso-ir-138",
        "iso8859-8", "iso88598", "iso_8859-8", "iso_8859-8:1988", "visual", "csiso88598i",
        "iso-8859-8-i", "logical"}},
      {"ISO-8859-10",
       {"csisolatin6", "iso-8859-10", "iso-ir-157", "iso8859-10", "iso885910", "l6", "latin6"}},
      {"ISO-8859-13", {"iso-8859-13", "iso8859-13", "iso885913"}},
      {"ISO-8859-14", {"iso-8859-14", "iso8859-14", "iso885914"}},
      {"ISO-8859-15",
       {"csisolatin9", "iso-8859-15", "iso8859-15", "iso885915", "iso_8859-15", "l9"}},
      {"KOI8-R", {"cskoi8r", "koi", "koi8", "koi8-r", "koi8_r"}},
      {"KOI8-U", {"koi8-ru", "koi8-u"}},
      {"macintosh", {"csmacintosh", "mac", "macintosh", "x-mac-roman"}},
      {"windows-874",
       {"dos-874", "iso-8859-11", "iso8859-11", "iso885911", "tis-620", "windows-874"}},
      {"windows-1250", {"cp1250", "windows-1250", "x-cp1250"}},
      {"windows-1251", {"cp1251", "windows-1251", "x-cp1251"}},
      {"windows-1252",
       {"ansi_x3.4-1968", "ascii", "cp1252", "cp819", "csisolatin1", "ibm819", "iso-8859-1",
        "iso-ir-100", "iso8859-1", "iso88591", "iso_8859-1", "iso_8859-1:1987", "l1", "latin1",
        "us-ascii", "windows-1252", "x-cp1252"}},
      {"windows-1253", {"cp1253", "windows-1253", "x-cp1253"}},
      {"windows-1254",
       {"cp1254", "csisolatin5", "iso-8859-9", "iso-ir-148", "iso8859-9", "iso88599", "iso_8859-9",
        "iso_8859-9:1989", "l5", "latin5", "windows-1254", "x-cp1254"}},
      {"windows-1255", {"cp1255", "windows-1255", "x-cp1255"}},
      {"windows-1256", {"cp1256", "windows-1256", "x-cp1256"}},
      {"windows-1257", {"cp1257", "windows-1257", "x-cp1257"}},
      {"windows-1258", {"cp1258", "windows-1258", "x-cp1258"}},
      {"x-mac-cyrillic", {"x-mac-cyrillic", "x-mac-ukrainian"}},
      {"GBK",
       {"chinese", "csgb2312", "csiso58gb231280", "gb2312", "gb_2312", "gb_2312-80", "gbk",
        "iso-ir-58", "x-gbk"}},
      {"gb18030", {"gb18030"}},
      {"Big5-HKSCS", {"big5", "big5-hkscs", "cn-big5", "csbig5", "x-x-big5"}},
      {"EUC-JP", {"cseucpkdfmtjapanese", "euc-jp", "x-euc-jp"}},
      {"ISO-2022-JP", {"csiso2022jp", "iso-2022-jp"}},
      {"windows-31j",
       {"csshiftjis", "ms932", "ms_kanji", "shift-jis", "shift_jis", "sjis", "windows-31j",
        "x-sjis"}},
      {"windows-949",
       {"cseuckr", "csksc56011987", "euc-kr", "iso-ir-149", "korean", "ks_c_5601-1987",
        "ks_c_5601-1989", "ksc5601", "ksc_5601", "windows-949"}},
      {"UTF-16BE", {"unicodefffe", "utf-16be"}},
      {"UTF-16LE",
       {"csunicode", "iso-10646-ucs-2", "ucs-2", "unicode", "unicodefeff", "utf-16", "utf-16le"}},
      // Encodings the web refuses to decode: their content is one replacement character.
      {"replacement",
       {"csiso2022kr", "hz-gb-2312", "iso-2022-cn", "iso-2022-cn-ext", "iso-2022-kr",
        "replacement"}},
  };
  return kTable;
}

// The UTF-8 of each byte of a single-byte encoding, and whether the bytes of
// ASCII stand for themselves.
struct ByteTable {
  std::array<std::string, 256> utf8;
  bool ascii = true;
  size_t longest = 0;  // bytes of the longest UTF-8 of one byte
};

// The table of a single-byte encoding, made once, on first use, from the characters of
// platform/charset_tables (or, for an encoding it lacks, each byte read by the encoding's
// converter); null for other encodings.
const ByteTable* byteTable(const Encoding& e) {
  constexpr size_t kMax = 64;
  static std::array<std::once_flag, kMax> once;
  static std::array<std::optional<ByteTable>, kMax> tables;
  // The position in encodings() is the slot, so `e` must be an element of that vector and not a
  // copy. An entry beyond kMax gets no table and is read by its converter.
  const size_t at = size_t(&e - encodings().data());
  if (at >= kMax || !singleByte(e.icu)) return nullptr;
  // One flag for each encoding, so threads that need the same table wait for one build while other
  // encodings go on. A build that gives up also counts as done: the slot stays empty and is not
  // tried again.
  std::call_once(once[at], [&] {
    ByteTable t;
    if (const char16_t* chars = singleByteChars(e.icu)) {
      // From the table of ICU's characters: no converter is opened.
      for (int b = 0; b < 256; ++b) {
        std::string& u = t.utf8[size_t(b)];
        appendRune(u, chars[b]);
        // One byte below 0x80 that maps to something else clears the flag for the whole table, and
        // charsetReader then looks up those bytes as well.
        t.ascii = t.ascii && (b >= 0x80 || u == std::string(1, char(b)));
        t.longest = std::max(t.longest, u.size());
      }
      tables[at] = std::move(t);
      return;
    }
    for (int b = 0; b < 256; ++b) {
      auto u = toUTF8(std::string(1, char(b)), e.icu);
      if (!u) return;  // read whole through the converter instead
      t.ascii = t.ascii && (b >= 0x80 || *u == std::string(1, char(b)));
      t.longest = std::max(t.longest, u->size());
      t.utf8[size_t(b)] = std::move(*u);
    }
    tables[at] = std::move(t);
  });
  return tables[at] ? &*tables[at] : nullptr;
}

// The pointer is into the static table and stays valid. Blanks around the label and its letter
// case do not matter.
const Encoding* findEncoding(std::string_view label) {
  const std::string l = asciiLower(trimSpace(label));
  for (const Encoding& e : encodings())
    for (std::string_view name : e.labels)
      if (name == l) return &e;
  return nullptr;
}

bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The decoded text of one encoded word's payload; nullopt when malformed.
std::optional<std::string> decodeWord(std::string_view charset, char enc, std::string_view text,
                                      bool keepUnknown = false) {
  std::string raw;
  if (enc == 'b' || enc == 'B') {
    // Characters outside the alphabet are skipped, so a "b" payload is never malformed at this
    // step.
    raw = base64Lenient(text);
  } else if (enc == 'q' || enc == 'Q') {
    for (size_t i = 0; i < text.size(); ++i) {
      char c = text[i];
      if (c == '_') {
        raw += ' ';
      } else if (c == '=') {
        // A cut or non-hex escape rejects the whole word, and wordDec then leaves it as written.
        // The two digits must lie inside the text: "=E9" passes and gives 14 * 16 + 9 = 233, but
        // "=E" does not.
        if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return std::nullopt;
        raw += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
        i += 2;
      } else {
        raw += c;
      }
    }
  } else {
    return std::nullopt;
  }
  std::string cs = asciiLower(charset);
  // "utf-8*en" is read as "utf-8".
  if (size_t star = cs.find('*'); star != std::string::npos) cs.resize(star);  // RFC 2231 language
  if (cs == "utf-8" || cs == "utf8") return raw;
  // Each byte is the code point of the same number, so 0xE9 becomes U+00E9. Left to charsetReader,
  // this label would be read as windows-1252, which differs for bytes 0x80 to 0x9F.
  if (cs == "iso-8859-1") {
    std::string out;
    for (unsigned char c : raw) appendRune(out, c);
    return out;
  }
  if (cs == "us-ascii") {
    std::string out;
    for (unsigned char c : raw) {
      if (c < 0x80) {
        out += char(c);
      } else {
        appendRune(out, 0xFFFD);
      }
    }
    return out;
  }
  // Without keepUnknown, charsetReader hands back the raw bytes of an unknown charset. With it,
  // the caller sees a failure and can keep the encoded word itself.
  if (keepUnknown && !encodingForLabel(cs)) return std::nullopt;
  return charsetReader(raw, cs);
}

// The first "?=" and the first blank or tab at or after a position of one
// header, remembered: a left-to-right pass over a header of many unfinished
// encoded words then never scans the same stretch twice.
class WordScan {
 public:
  explicit WordScan(std::string_view s) : s_(s) {}
  size_t end(size_t from) {
    return next(from, endFrom_, endAt_, [&] { return s_.find("?=", from); });
  }
  size_t blank(size_t from) {
    return next(from, blankFrom_, blankAt_, [&] { return s_.find_first_of(" \t", from); });
  }

 private:
  template <typename F>
  static size_t next(size_t from, size_t& lastFrom, size_t& lastAt, F find) {
    // A search from lastFrom that ended at lastAt found nothing in between, so it also answers for
    // every start in that range. After a search from 10 that found 40, a start at 25 gives 40 and
    // a start at 41 searches again. A remembered npos means no more to the end, and holds for
    // every later start.
    if (lastFrom != std::string_view::npos && from >= lastFrom && from <= lastAt) return lastAt;
    lastFrom = from;
    lastAt = find();
    return lastAt;
  }
  std::string_view s_;
  size_t endFrom_ = std::string_view::npos, endAt_ = std::string_view::npos;
  size_t blankFrom_ = std::string_view::npos, blankAt_ = std::string_view::npos;
};

// An encoded word starting at s[i] ("=?cs?e?text?="): its end and decoded text.
std::optional<std::pair<size_t, std::string>> encodedWordAt(std::string_view s, size_t i,
                                                            WordScan& scan,
                                                            bool keepUnknown = false) {
  // For "=?utf-8?b?SGk=?=" q1 is 7, the encoding letter stands at 8, the payload starts at 10 and
  // "?=" is found at 14, so the result is 16 with "Hi".
  if (s.compare(i, 2, "=?") != 0) return std::nullopt;
  size_t q1 = s.find('?', i + 2);
  if (q1 == std::string_view::npos || q1 == i + 2) return std::nullopt;
  if (q1 + 2 >= s.size() || s[q1 + 2] != '?') return std::nullopt;
  const char enc = s[q1 + 1];
  if (enc != 'b' && enc != 'B' && enc != 'q' && enc != 'Q') return std::nullopt;
  // The search starts after the "?" that opens the payload. Starting on it would take the "?=" in
  // "?q?=E9" for the end of the word.
  size_t end = scan.end(q1 + 3);
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view charset = s.substr(i + 2, q1 - i - 2);
  for (char c : charset)
    if (c == ' ' || c == '\t') return std::nullopt;
  // A blank inside the payload means this is no encoded word. With no blank left, the scan gives
  // npos, which is larger than any end.
  if (scan.blank(q1 + 3) < end) return std::nullopt;
  auto dec = decodeWord(charset, enc, s.substr(q1 + 3, end - q1 - 3), keepUnknown);
  if (!dec) return std::nullopt;
  return std::make_pair(end + 2, std::move(*dec));
}
std::optional<std::pair<size_t, std::string>> encodedWordAt(std::string_view s, size_t i) {
  // For a single word. A pass over a whole header should hold one WordScan and use the other
  // overload, or the remembered positions are lost between words.
  WordScan scan(s);
  return encodedWordAt(s, i, scan);
}

bool isSpaceByte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Characters of an atom besides letters and digits (RFC 5322 atext); bytes of
// UTF-8 characters count as atom text too.
bool isAtext(unsigned char c, bool dot) {
  if (c >= 0x80) return true;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // Callers that read or check dotted text pass true, and must check for themselves that dots are
  // not first, last or doubled.
  if (c == '.') return dot;
  return std::string_view("!#$%&'*+-/=?^_`{|}~").find(char(c)) != std::string_view::npos;
}

// A recursive-descent parser with one cursor, i_, moving over a view that must outlive it. Only
// addrSpec puts the cursor back on failure; after any other failed step the position means
// nothing, so each parse starts with a new object.
class AddrParser {
 public:
  AddrParser(std::string_view s, bool decode) : s_(s), decode_(decode) {}

  // One bad item fails the whole list, and so do an empty text and a trailing comma. A group adds
  // its members in place, and an empty group adds none.
  std::optional<std::vector<MailAddr>> list() {
    std::vector<MailAddr> out;
    for (;;) {
      if (!skipCFWS()) return std::nullopt;
      auto got = address(true);
      if (!got) return std::nullopt;
      out.insert(out.end(), got->begin(), got->end());
      if (!skipCFWS()) return std::nullopt;
      if (empty()) break;
      if (!consume(',')) return std::nullopt;
    }
    return out;
  }

  // Text after the first address is not looked at, so a broken remainder does no harm. A group at
  // the front must still parse to its end, and its first member is given.
  std::optional<MailAddr> first() {
    if (!skipCFWS()) return std::nullopt;
    auto got = address(true);
    if (!got || got->empty()) return std::nullopt;
    return (*got)[0];
  }

  // Groups are refused, and only white space and comments may follow the address.
  std::optional<MailAddr> single() {
    if (!skipCFWS()) return std::nullopt;
    auto got = address(false);
    if (!got || got->size() != 1) return std::nullopt;
    if (!skipCFWS() || !empty()) return std::nullopt;
    return (*got)[0];
  }

 private:
  bool empty() const { return i_ >= s_.size(); }
  char peek() const { return s_[i_]; }
  bool consume(char c) {
    if (empty() || s_[i_] != c) return false;
    ++i_;
    return true;
  }
  void skipSpace() {
    while (!empty() && isSpaceByte(peek())) ++i_;
  }

  // Skips white space and comments; false on an unterminated comment.
  bool skipCFWS() {
    skipSpace();
    while (!empty() && peek() == '(') {
      if (!comment()) return false;
      skipSpace();
    }
    return true;
  }

  // Inner brackets are kept and the outer pair is dropped: "(a (b) c)" gives "a (b) c". A
  // backslash makes the next character plain text, so an escaped bracket does not change the
  // depth.
  std::optional<std::string> commentText() {
    if (!consume('(')) return std::nullopt;
    std::string text;
    int depth = 1;
    while (!empty()) {
      char c = s_[i_++];
      if (c == '\\' && !empty()) {
        text += s_[i_++];
        continue;
      }
      if (c == '(') ++depth;
      if (c == ')' && --depth == 0) return text;
      text += c;
    }
    return std::nullopt;
  }
  bool comment() { return commentText().has_value(); }

  std::optional<std::string> quotedString() {
    if (!consume('"')) return std::nullopt;
    std::string out;
    while (!empty()) {
      char c = s_[i_++];
      if (c == '"') return out;
      if (c == '\\') {
        if (empty()) return std::nullopt;
        c = s_[i_++];
      }
      // Only the line break goes; the blank that follows it in a folded header stays in the text.
      if (c == '\r' || c == '\n') continue;  // folding inside the string
      out += c;
    }
    return std::nullopt;
  }

  // Gives an empty string and leaves the cursor alone when the next character is no atom text.
  // Callers must test for that to avoid looping on the spot.
  std::string atom(bool dot) {
    size_t b = i_;
    while (!empty() && isAtext(static_cast<unsigned char>(peek()), dot)) ++i_;
    return std::string(s_.substr(b, i_ - b));
  }

  // local@domain; restores the position when it is not one.
  std::optional<std::string> addrSpec() {
    // address() tries this form first, on text that may turn out to be a display name. Every
    // failure therefore has to return here, so that phrase() can read the same characters again.
    const size_t start = i_;
    std::string local;
    if (!empty() && peek() == '"') {
      auto q = quotedString();
      if (!q) {
        i_ = start;
        return std::nullopt;
      }
      // Kept without its quotes and escapes; formatAddress adds them again where they are needed.
      local = *q;
    } else {
      local = atom(true);
      if (local.empty() || local.front() == '.' || local.back() == '.' ||
          local.find("..") != std::string::npos) {
        i_ = start;
        return std::nullopt;
      }
    }
    skipSpace();
    if (!consume('@')) {
      i_ = start;
      return std::nullopt;
    }
    skipSpace();
    std::string domain;
    if (!empty() && peek() == '[') {
      size_t close = s_.find(']', i_);
      if (close == std::string_view::npos) {
        i_ = start;
        return std::nullopt;
      }
      // A bracketed domain keeps its brackets and is not checked further.
      domain = std::string(s_.substr(i_, close + 1 - i_));
      i_ = close + 1;
    } else {
      domain = atom(true);
      if (domain.empty() || domain.front() == '.' || domain.back() == '.' ||
          domain.find("..") != std::string::npos) {
        i_ = start;
        return std::nullopt;
      }
    }
    return local + "@" + domain;
  }

  // Words of a display name joined by single blanks; adjacent encoded words
  // join without one.
  std::optional<std::string> phrase() {
    std::string out;
    bool any = false, prevEncoded = false;
    for (;;) {
      if (!skipCFWS()) return std::nullopt;
      if (empty()) break;
      std::string word;
      bool encoded = false;
      if (peek() == '"') {
        auto q = quotedString();
        if (!q) return std::nullopt;
        word = *q;
        if (decode_) word = wordDec(word);
      } else {
        word = atom(true);
        // A character such as "<" or ":" ends the phrase and is left for address() to judge.
        if (word.empty()) break;
        if (decode_ && word.starts_with("=?") && word.ends_with("?=")) {
          // Counts only if the encoded word fills the whole atom. One with other text attached
          // stays as written.
          if (auto w = encodedWordAt(word, 0); w && w->first == word.size()) {
            word = w->second;
            encoded = true;
          }
        }
      }
      // White space between two encoded words is not part of the text, so a name split over
      // several words closes up again. Between other words it becomes one blank, however long it
      // was.
      if (any && !(encoded && prevEncoded)) out += ' ';
      out += word;
      any = true;
      prevEncoded = encoded;
    }
    if (!any) return std::nullopt;
    return out;
  }

  std::optional<std::vector<MailAddr>> address(bool allowGroup) {
    // For "Ann <local@domain>" this reads "Ann", finds no "@" and steps back, and the name is then
    // read as a phrase.
    if (auto spec = addrSpec()) {
      MailAddr a{.addr = *spec};
      skipSpace();
      // The older form "local@domain (Ann)" carries the name in a comment after the address.
      if (!empty() && peek() == '(') {
        auto c = commentText();
        if (!c) return std::nullopt;
        a.name = std::string(trimSpace(decode_ ? wordDec(*c) : *c));
      }
      return std::vector<MailAddr>{a};
    }
    std::string name;
    if (!empty() && peek() != '<') {
      auto p = phrase();
      if (!p) return std::nullopt;
      name = *p;
    }
    if (!skipCFWS()) return std::nullopt;
    // Members are read with allowGroup false, so groups do not nest. "Team:;" is a valid group
    // with no members, and the group's own name is not handed on.
    if (allowGroup && consume(':')) {
      std::vector<MailAddr> members;
      for (;;) {
        if (!skipCFWS()) return std::nullopt;
        if (consume(';')) return members;
        if (empty()) return std::nullopt;
        auto got = address(false);
        if (!got) return std::nullopt;
        members.insert(members.end(), got->begin(), got->end());
        if (!skipCFWS()) return std::nullopt;
        if (consume(';')) return members;
        if (!consume(',')) return std::nullopt;
      }
    }
    if (!consume('<')) return std::nullopt;
    if (!skipCFWS()) return std::nullopt;
    auto spec = addrSpec();
    if (!spec) return std::nullopt;
    if (!skipCFWS() || !consume('>')) return std::nullopt;
    return std::vector<MailAddr>{MailAddr{.name = name, .addr = *spec}};
  }

  std::string_view s_;
  bool decode_;
  size_t i_ = 0;
};

// Whether a byte may stand in an unquoted parameter: printable ASCII other than the blank and the
// MIME separators. Bytes from 0x7F up fail, which sends such values to the extended form in
// formatParam.
bool isTokenChar(unsigned char c) {
  if (c <= 0x20 || c >= 0x7F) return false;
  return std::string_view("()<>@,;:\\\"/[]?=").find(char(c)) == std::string_view::npos;
}

// %XX sequences decoded; nullopt when one is malformed.
std::optional<std::string> percentDecode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    if (i + 2 >= s.size() || !isHex(s[i + 1]) || !isHex(s[i + 2])) return std::nullopt;
    out += char(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
    i += 2;
  }
  return out;
}

// An RFC 2231 extended value "charset'lang'%XX…" decoded to UTF-8.
std::optional<std::string> decodeExtended(std::string_view v) {
  // The language between the two quotes is ignored, but both quotes must be there.
  // "utf-8'en'%C3%A9" gives the bytes C3 A9, read as UTF-8.
  size_t a = v.find('\'');
  if (a == std::string_view::npos) return std::nullopt;
  size_t b = v.find('\'', a + 1);
  if (b == std::string_view::npos) return std::nullopt;
  auto bytes = percentDecode(v.substr(b + 1));
  if (!bytes) return std::nullopt;
  return charsetReader(*bytes, v.substr(0, a));
}

}  // namespace

namespace {

// Reads base64 as Python's email does, handing each value of the data to `put`; gives the
// number of data characters read.
template <class Put>
size_t readBase64(std::string_view in, Put put) {
  size_t n = 0;
  // Counts padding signs since the last data character. After 2 characters of a group the second
  // sign ends the data (2 + 2), after 3 the first one does (3 + 1).
  int pads = 0;
  for (char c : in) {
    if (c == '=') {
      // Padding ends the data where it completes a group; elsewhere it is passed over.
      if (n % 4 >= 2 && int(n % 4) + ++pads >= 4) break;
      continue;
    }
    const int8_t v = kDecode[static_cast<unsigned char>(c)];
    // Line ends, blanks and other foreign characters are skipped without touching the padding
    // count.
    if (v < 0) continue;
    pads = 0;
    put(v, n++);
  }
  return n;
}

}  // namespace

std::string base64Lenient(std::string_view in) {
  // Written in place: 4 characters of the input never give more than 3 bytes.
  std::string out;
  out.resize_and_overwrite(in.size() / 4 * 3 + 3, [&](char* o, size_t) {
    char* w = o;
    // Collects 6 bits a character; a full group of 4 holds 24 bits, written as 3 bytes. The casts
    // to char keep just the low 8 bits of each shift.
    uint32_t acc = 0;
    const size_t n = readBase64(in, [&](int8_t v, size_t at) {
      acc = acc << 6 | uint32_t(v);
      if (at % 4 == 3) {
        *w++ = char(acc >> 16);
        *w++ = char(acc >> 8);
        *w++ = char(acc);
        acc = 0;
      }
    });
    // Leftover bits of an unfinished group: 2 characters hold 12 bits and give one byte, 3 hold 18
    // and give two. For "SGk=" acc is 74148, so the shifts by 10 and 2 give 72 and 105, "Hi". A
    // single leftover character has too few bits and is dropped.
    if (n % 4 == 2) {
      *w++ = char(acc >> 4);
    } else if (n % 4 == 3) {
      *w++ = char(acc >> 10);
      *w++ = char(acc >> 2);
    }
    return size_t(w - o);
  });
  return out;
}

size_t base64Chars(std::string_view in) {
  // Uses the same reader as base64Lenient, so both stop at the same padding and the decoded size
  // follows from the count: 7 characters stand for 5 bytes.
  return readBase64(in, [](int8_t, size_t) {});
}

std::optional<std::string_view> encodingForLabel(std::string_view label) {
  const Encoding* e = findEncoding(label);
  if (!e) return std::nullopt;
  return e->icu;
}

std::string charsetReader(std::string_view bytes, std::string_view charset) {
  const std::string name = asciiLower(trimSpace(charset));
  if (name.empty() || name == "utf-8" || name == "utf8" || name == "us-ascii")
    return std::string(bytes);
  const Encoding* e = findEncoding(name);
  // An unknown label gives the bytes back unchanged, so the result need not be valid UTF-8.
  // Callers that must know the difference ask encodingForLabel first.
  if (!e) return std::string(bytes);
  if (std::string_view(e->icu) == "replacement") return bytes.empty() ? "" : "\xEF\xBF\xBD";
  // Single-byte encodings are read here. The others, and a table that could not be built, go
  // through the converter below.
  if (const ByteTable* t = byteTable(*e)) {
    // Written in place into room for the longest character of every byte, then cut.
    std::string out;
    out.resize_and_overwrite(bytes.size() * std::max<size_t>(t->longest, 1), [&](char* o, size_t) {
      char* w = o;
      for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80 && t->ascii) {
          *w++ = c;
          continue;
        }
        const std::string& u = t->utf8[b];
        std::memcpy(w, u.data(), u.size());
        w += u.size();
      }
      return size_t(w - o);
    });
    return out;
  }
  auto out = toUTF8(bytes, e->icu);
  // If the conversion fails, the caller gets the original bytes and no sign of the failure.
  return out ? *out : std::string(bytes);
}

std::string wordDec(std::string_view h, bool keepUnknown) {
  std::string out, held;  // held: blanks after an encoded word, dropped before the next one
  out.reserve(h.size());
  bool afterWord = false;
  WordScan scan(h);
  size_t i = 0;
  while (i < h.size()) {
    if (h[i] == '=' && i + 1 < h.size() && h[i + 1] == '?') {
      if (auto w = encodedWordAt(h, i, scan, keepUnknown)) {
        // Blanks between two encoded words are dropped, line ends included, so "=?utf-8?q?A?=
        // =?utf-8?q?B?=" gives "AB". Before plain text or at the end of the header the held blanks
        // are written out.
        held.clear();
        out += w->second;
        i = w->first;
        afterWord = true;
        continue;
      }
    }
    if (afterWord && isSpaceByte(h[i])) {
      held += h[i++];
      continue;
    }
    out += held;
    held.clear();
    afterWord = false;
    out += h[i++];
  }
  return out + held;
}

std::string encodeWords(std::string_view text) {
  const std::string s = fixUTF8(text);
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    size_t end = i;
    while (end < s.size()) {
      size_t next = end;
      nextRune(s, next);
      // 45 bytes make 60 base64 characters, and with the 12 around them a word has 72, within the
      // 75 that RFC 2047 allows. The cut falls between characters, so each word decodes by itself.
      // A character has at most 4 bytes, so every round moves on.
      if (next - i > 45) break;
      end = next;
    }
    // Readers drop the blank between adjacent encoded words, so it does not become part of the
    // text.
    if (!out.empty()) out += ' ';
    out += "=?utf-8?b?" + base64Encode(s.substr(i, end - i)) + "?=";
    i = end;
  }
  return out;
}

std::string headerSafe(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // Without CR and LF the value cannot break out of its header line. Tabs stay.
    if ((c < 0x20 && c != '\t') || c == 0x7F) continue;
    // U+0080 to U+009F are the byte pairs C2 80 to C2 9F, and both bytes must go or a broken
    // character remains. C2 A9 is above that range and stays.
    if (c == 0xC2 && i + 1 < s.size()) {
      const unsigned char d = static_cast<unsigned char>(s[i + 1]);
      if (d >= 0x80 && d <= 0x9F) {  // C1 control
        ++i;
        continue;
      }
    }
    out += char(c);
  }
  return out;
}

std::optional<MailAddr> parseAddress(std::string_view s, bool decode) {
  return AddrParser(s, decode).single();
}

std::optional<std::vector<MailAddr>> parseAddressList(std::string_view s, bool decode) {
  return AddrParser(s, decode).list();
}

std::optional<MailAddr> parseFirstAddress(std::string_view s, bool decode) {
  return AddrParser(s, decode).first();
}

std::string formatAddress(const MailAddr& a) {
  std::string addr = a.addr;
  // The last "@" is the divider, because a local part that was quoted may contain one itself.
  if (size_t at = addr.rfind('@'); at != std::string::npos) {
    std::string_view local = std::string_view(addr).substr(0, at);
    bool dotAtom = !local.empty() && local.front() != '.' && local.back() != '.' &&
                   local.find("..") == std::string_view::npos;
    for (char c : local) dotAtom = dotAtom && isAtext(static_cast<unsigned char>(c), true);
    // A local part with a blank, a bracket or a misplaced dot is valid only in quotes, so they are
    // put back here with their escapes.
    if (!dotAtom) {
      std::string q = "\"";
      for (char c : local) {
        if (c == '"' || c == '\\') q += '\\';
        q += c;
      }
      addr = q + "\"" + addr.substr(at);
    }
  }
  if (a.name.empty()) return addr;
  bool printable = true;
  for (unsigned char c : a.name) printable = printable && (c == '\t' || (c >= 0x20 && c < 0x7F));
  std::string name;
  if (printable) {
    name = "\"";
    for (char c : a.name) {
      if (c == '"' || c == '\\') name += '\\';
      name += c;
    }
    name += '"';
  } else {
    // Left without quotes, since an encoded word inside a quoted string is not one by the
    // standard.
    name = encodeWords(a.name);
  }
  return name + " <" + addr + ">";
}

MediaType parseMediaType(std::string_view v) {
  MediaType mt;
  size_t semi = v.find(';');
  mt.type = asciiLower(trimSpace(v.substr(0, semi)));
  // Plain values, extended values, and numbered sections of continued values.
  std::map<std::string, std::string> plain, extended;
  // Keyed by section number, so sections join in order even when the header lists them out of
  // order. The flag tells whether the section is percent-encoded.
  std::map<std::string, std::map<int, std::pair<bool, std::string>>> sections;
  size_t i = semi == std::string_view::npos ? v.size() : semi + 1;
  while (i < v.size()) {
    while (i < v.size() && (isSpaceByte(v[i]) || v[i] == ';')) ++i;
    size_t kb = i;
    while (i < v.size() && v[i] != '=' && v[i] != ';') ++i;
    if (i >= v.size() || v[i] != '=') continue;  // a parameter without value is passed over
    std::string key = asciiLower(trimSpace(v.substr(kb, i - kb)));
    ++i;
    while (i < v.size() && (v[i] == ' ' || v[i] == '\t')) ++i;
    std::string value;
    if (i < v.size() && v[i] == '"') {
      ++i;
      // Inside quotes a ";" is part of the value. Whatever stands between the closing quote and
      // the next ";" is passed over, and a missing closing quote takes the rest of the text.
      while (i < v.size() && v[i] != '"') {
        if (v[i] == '\\' && i + 1 < v.size()) ++i;
        value += v[i++];
      }
      if (i < v.size()) ++i;
      while (i < v.size() && v[i] != ';') ++i;
    } else {
      size_t vb = i;
      while (i < v.size() && v[i] != ';') ++i;
      value = std::string(trimSpace(v.substr(vb, i - vb)));
    }
    if (key.empty()) continue;
    // A trailing "*" marks percent-encoding and an inner one a section number: "filename*0*" is
    // encoded section 0 of "filename".
    bool ext = key.back() == '*';
    std::string base = ext ? key.substr(0, key.size() - 1) : key;
    size_t star = base.find('*');
    if (star != std::string::npos) {
      std::string_view num = std::string_view(base).substr(star + 1);
      int n = 0;
      // Three digits at most keep n below 1000, so it cannot overflow. A section with another
      // number form is dropped.
      bool ok = !num.empty() && num.size() <= 3;
      for (char c : num) ok = ok && c >= '0' && c <= '9';
      if (ok)
        for (char c : num) n = n * 10 + (c - '0');
      // A repeated section number replaces the earlier one, unlike repeated whole parameters,
      // where the first stays.
      if (ok) sections[base.substr(0, star)][n] = {ext, value};
      continue;
    }
    for (char c : base)
      if (!isTokenChar(static_cast<unsigned char>(c))) base.clear();
    if (base.empty()) continue;
    if (ext) {
      if (auto d = decodeExtended(value)) extended.emplace(base, *d);
    } else {
      plain.emplace(base, value);
    }
  }
  for (auto& [key, parts] : sections) {
    // Sections count from 0 without gaps; the first may carry the charset.
    std::string bytes, charset;
    bool encoded = false;
    int want = 0;
    for (auto& [n, part] : parts) {
      // Joining stops at the first gap in the numbers, and what was joined before it is kept.
      if (n != want++) break;
      std::string_view text = part.second;
      if (part.first) {
        // Only section 0 carries the charset and language.
        if (n == 0) {
          size_t a = text.find('\''), b = a == std::string_view::npos ? a : text.find('\'', a + 1);
          if (b == std::string_view::npos) break;
          charset = std::string(text.substr(0, a));
          text = text.substr(b + 1);
          encoded = true;
        }
        auto d = percentDecode(text);
        if (!d) break;
        // Bytes are joined before the charset is applied, because a character may be split: "%C3"
        // in section 0 and "%A9" in section 1 make one.
        bytes += *d;
      } else {
        bytes += text;
      }
    }
    if (want > 0 && !extended.contains(key))
      extended.emplace(key, encoded ? charsetReader(bytes, charset) : bytes);
  }
  for (auto& [k, val] : plain) mt.params.emplace(k, val);
  // Written after the plain values and over them, so "filename*" wins when a plain "filename" is
  // there as a fallback.
  for (auto& [k, val] : extended) mt.params[k] = val;
  return mt;
}

std::string formatParam(std::string_view key, std::string_view value) {
  // Picks the simplest form that can hold the value: bare, quoted, or extended with UTF-8
  // percent-encoding. An empty value is no token and is written as "". A tab counts as unprintable
  // here and leads to the extended form.
  bool token = !value.empty(), printable = true;
  for (unsigned char c : value) {
    token = token && isTokenChar(c);
    printable = printable && c >= 0x20 && c < 0x7F;
  }
  std::string out = "; ";
  out += key;
  if (token) return out + "=" + std::string(value);
  if (printable) {
    out += "=\"";
    for (char c : value) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    return out + "\"";
  }
  out += "*=utf-8''";
  for (unsigned char c : value) {
    // These three are token characters, but they have a meaning of their own in the extended
    // syntax, so they are escaped too.
    if (isTokenChar(c) && c != '*' && c != '\'' && c != '%') {
      out += char(c);
    } else {
      appendPercent(out, c);
    }
  }
  return out;
}

}  // namespace brinmar
