/*
 * Reads and writes the pieces of a mail message: header fields, dates, addresses, multipart
 * bodies, and the quoted-printable, base64 and uuencode transfer forms. readHeader gives the
 * fields and the position where the body begins; multipartParts cuts such a body at its boundary
 * lines, and the decoders work on the text of a part. Writing goes through rfc5322Date, writeQP
 * and fold76, the latter two appending to a string the caller owns. The functions share no
 * changing state, and the line-based readers rest on small helpers such as lineAt and trimUUEnd.
 */
#include "platform/mail_file.h"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <set>

#include "platform/base64.h"
#include "platform/regex.h"
#include "platform/sha1.h"
#include "platform/text.h"

namespace brinmar {
namespace {

// Indexed by Civil's weekday, so 0 stands for Sunday.
constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

bool isAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string offsetText(int offsetMin) {
  // The sign is taken off first, since division and remainder of a negative number would both
  // carry it: -330 gives "-0530".
  const int a = offsetMin < 0 ? -offsetMin : offsetMin;
  return fmt::format("{}{:02}{:02}", offsetMin < 0 ? '-' : '+', a / 60, a % 60);
}

bool isLWSP(char c) { return c == ' ' || c == '\t'; }

std::string_view trimLWSP(std::string_view s) {
  while (!s.empty() && (isLWSP(s.front()) || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (isLWSP(s.back()) || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// Printable ASCII without the blank and the colon; the unsigned parameter keeps bytes from 0x80 up
// from passing as negative values.
bool isFieldNameChar(unsigned char c) { return c > 0x20 && c < 0x7F && c != ':'; }

// One line of `data` from `pos`: its text without the line end, and the next position.
std::pair<std::string_view, size_t> lineAt(std::string_view data, size_t pos) {
  const size_t nl = data.find('\n', pos);
  size_t end = nl == std::string_view::npos ? data.size() : nl;
  const size_t next = nl == std::string_view::npos ? data.size() : nl + 1;
  // The test against pos keeps an empty line from losing a CR that belongs to the text before it.
  if (end > pos && data[end - 1] == '\r') --end;
  return {data.substr(pos, end - pos), next};
}

// Where a delimiter line "--boundary" begins, where the next part begins after
// it, and whether it closes the body.
struct Delim {
  size_t lineStart = std::string_view::npos;
  size_t after = 0;
  bool close = false;
};

// Only line starts are compared with the delimiter, each at most for the
// length of its line, so a long boundary over a long body stays linear.
Delim nextDelimiter(std::string_view body, std::string_view dash, size_t from) {
  size_t p = from;
  // When from lies inside a line, the search moves on to the next line start, because a delimiter
  // counts only there.
  if (p > 0 && p <= body.size() && body[p - 1] != '\n') {
    p = body.find('\n', p);
    if (p == std::string_view::npos) return {};
    ++p;
  }
  while (p < body.size()) {
    // compare clips the length at the end of the body, and a match proves that q below is still a
    // valid position.
    if (body.compare(p, dash.size(), dash) == 0) {
      size_t q = p + dash.size();
      bool close = false;
      if (body.compare(q, 2, "--") == 0) {
        close = true;
        q += 2;
      }
      while (q < body.size() && isLWSP(body[q])) ++q;
      if (q < body.size() && body[q] == '\r') ++q;
      // After the boundary and optional blanks the line must end, so with the boundary "abc" a
      // line "--abcd" is no delimiter. A closing "--" is accepted whatever follows it.
      if (q >= body.size() || body[q] == '\n' || close) {
        if (q < body.size() && body[q] == '\n') ++q;
        return {p, q, close};
      }
    }
    p = body.find('\n', p);
    if (p == std::string_view::npos) break;
    ++p;
  }
  return {};
}

int monthOf(std::string_view w) {
  if (w.size() < 3) return 0;
  // Three letters decide, so "January" and "JAN" both give 1; 0 means no month.
  const std::string l = asciiLower(w.substr(0, 3));
  for (int m = 1; m <= 12; ++m)
    if (l == asciiLower(monthAbbr(m))) return m;
  return 0;
}

bool allDigits(std::string_view s) {
  // An empty text is no number, which makes callers refuse empty fields such as the minutes in
  // "12:".
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Expects digits only and does not check for overflow; callers test both the characters and the
// length first, passing at most four digits.
int number(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

}  // namespace

const Regex addrRe(R"((?i)[a-z0-9._%+\-']+@[a-z0-9.\-]+\.[a-z]{2,})");

std::vector<std::string> splitAddrs(std::string_view text) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const Match& m : addrRe.findAll(text)) {
    std::string a(m[0]);
    // Duplicates are found by the lower-cased address, but the first spelling is kept, in order of
    // appearance.
    if (seen.insert(toLower(a)).second) out.push_back(std::move(a));
  }
  return out;
}

// The first field of that name wins. A missing field and an empty one both give an empty text; has
// tells them apart.
std::string MailHeader::get(std::string_view name) const {
  for (const auto& [k, v] : fields)
    if (equalFoldASCII(k, name)) return v;
  return {};
}

bool MailHeader::has(std::string_view name) const {
  for (const auto& [k, v] : fields)
    if (equalFoldASCII(k, name)) return true;
  return false;
}

// Fields keep their order and repeats, and the number returned is where the body starts. "Subject:
// a\r\n b\r\n\r\nbody" gives the value "a b" and position 18. Without a blank line or other body
// text, the position is the end of the data.
Result<std::pair<MailHeader, size_t>> readHeader(std::string_view data) {
  if (data.empty()) return fail("eml_bad", "EOF");
  MailHeader h;
  size_t pos = 0;
  while (pos < data.size()) {
    auto [line, next] = lineAt(data, pos);
    // The blank line belongs to neither header nor body, so the position after it is returned.
    if (line.empty()) return std::make_pair(std::move(h), next);
    if (isLWSP(line[0])) {
      // A continuation before any field continues nothing and is passed over.
      std::string_view cont = trimLWSP(line);
      if (!h.fields.empty() && !cont.empty()) {
        std::string& v = h.fields.back().second;
        // The folded line joins with one blank, whatever indentation it had; an empty value gets
        // no leading blank.
        if (!v.empty()) v += ' ';
        v += cont;
      }
      pos = next;
      continue;
    }
    const size_t colon = line.find(':');
    std::string_view key = colon == std::string_view::npos ? line : line.substr(0, colon);
    while (!key.empty() && isLWSP(key.back())) key.remove_suffix(1);
    bool ok = colon != std::string_view::npos && !key.empty();
    for (char c : key) ok = ok && isFieldNameChar(static_cast<unsigned char>(c));
    if (!ok) {
      // An mbox envelope line ("From addr date") and a line without a field
      // name are passed over; any other line begins the body.
      if (!line.starts_with("From ") && line[0] != ':') return std::make_pair(std::move(h), pos);
      pos = next;
      continue;
    }
    h.fields.emplace_back(std::string(key), std::string(trimLWSP(line.substr(colon + 1))));
    pos = next;
  }
  return std::make_pair(std::move(h), data.size());
}

std::optional<Time> parseMailDate(std::string_view s) {
  // Comments such as "(UTC)" are dropped; the rest is read as words.
  std::string clean;
  int depth = 0;
  for (char c : s) {
    if (c == '(') {
      ++depth;
    } else if (c == ')' && depth > 0) {
      // Counting the depth lets a comment contain another pair of parentheses.
      --depth;
    } else if (depth == 0) {
      // A comma becomes a blank, so "Tue,3 Feb" still splits into separate words.
      clean += c == ',' ? ' ' : c;
    }
  }
  std::vector<std::string_view> w;
  std::string_view rest = clean;
  while (!rest.empty()) {
    size_t b = 0;
    while (b < rest.size() && isAsciiSpace(rest[b])) ++b;
    size_t e = b;
    while (e < rest.size() && !isAsciiSpace(rest[e])) ++e;
    if (e > b) w.push_back(rest.substr(b, e - b));
    rest = rest.substr(e);
  }
  size_t i = 0;
  // The weekday is optional and is not compared with the date.
  if (i < w.size() && !allDigits(w[i])) ++i;  // weekday
  // Day, month, year and time must all be there; the indexing below relies on these four words.
  if (i + 4 > w.size()) return std::nullopt;
  if (!allDigits(w[i]) || w[i].size() > 2) return std::nullopt;
  const int day = number(w[i++]);
  const int month = monthOf(w[i++]);
  if (!month || !allDigits(w[i]) || w[i].size() > 4) return std::nullopt;
  int year = number(w[i]);
  // Short years are widened: 49 becomes 2049, 50 becomes 1950, and the three digits 126 become
  // 2026.
  if (w[i].size() == 2) year += year >= 50 ? 1900 : 2000;
  if (w[i].size() == 3) year += 1900;
  ++i;
  // hh:mm[:ss]
  std::string_view t = w[i++];
  int hms[3] = {0, 0, 0};
  int parts = 0;
  while (parts < 3) {
    const size_t colon = t.find(':');
    std::string_view f = t.substr(0, colon);
    if (!allDigits(f) || f.size() > 2) return std::nullopt;
    hms[parts++] = number(f);
    if (colon == std::string_view::npos) break;
    t = t.substr(colon + 1);
  }
  // Hours and minutes are required; seconds stay 0 when left out. The ranges are checked here
  // because the comparison at the end covers only day, month and year.
  if (parts < 2 || hms[0] > 23 || hms[1] > 59 || hms[2] > 59) return std::nullopt;
  // Stays 0 when no zone is given or its name is not in the table, so "GMT" and unknown names read
  // as UTC.
  int offset = 0;
  if (i < w.size()) {
    std::string_view z = w[i];
    if ((z[0] == '+' || z[0] == '-') && (z.size() == 4 || z.size() == 5) &&
        allDigits(z.substr(1))) {
      // "+0400", and the obsolete three digits of "-600" (-06:00).
      const int v = number(z.substr(1)), hh = v / 100, mm = v % 100;
      if (hh > 23 || mm > 59) return std::nullopt;
      // "+0530" is read as 530, split into 5 and 30, and gives 330 minutes.
      offset = (z[0] == '-' ? -1 : 1) * (hh * 60 + mm);
    } else {
      static const std::pair<std::string_view, int> kZones[] = {
          {"edt", -4}, {"est", -5}, {"cdt", -5}, {"cst", -6},
          {"mdt", -6}, {"mst", -7}, {"pdt", -7}, {"pst", -8}};
      const std::string l = asciiLower(z);
      for (const auto& [name, h] : kZones)
        if (l == name) offset = h * 60;
    }
  }
  const Time out = Time::fromCivil(year, month, day, hms[0], hms[1], hms[2], 0, offset);
  const Civil c = out.civil();
  // A day past the month's end rolls over, so 31 Apr would come back as 1 May and is refused.
  if (c.day != day || c.month != month || c.year != year) return std::nullopt;
  return out;
}

std::string crlfToLF(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t from = 0;
  for (size_t cr = s.find('\r'); cr != std::string_view::npos; cr = s.find('\r', cr + 1)) {
    if (cr + 1 < s.size() && s[cr + 1] == '\n') {
      out.append(s.substr(from, cr - from));
      // The next span starts at the LF, which drops just the CR before it. A lone CR stays:
      // "a\r\r\nb" becomes "a\r\nb".
      from = cr + 1;
    }
  }
  out.append(s.substr(from));
  return out;
}

std::string qpDecode(std::string_view in) {
  // Written in place: the decoded text is never longer than the encoded.
  constexpr auto kHexVal = [] {
    std::array<int8_t, 256> t{};
    // -1 marks a byte that is no hex digit; both letter cases are accepted.
    t.fill(-1);
    for (int c = 0; c < 10; ++c) t['0' + c] = int8_t(c);
    for (int c = 0; c < 6; ++c) t['a' + c] = t['A' + c] = int8_t(10 + c);
    return t;
  }();
  auto hex = [&](char c) { return kHexVal[static_cast<unsigned char>(c)]; };
  std::string out;
  out.resize_and_overwrite(in.size(), [&](char* o, size_t) {
    char* w = o;
    const char* p = in.data();
    const char* const end = p + in.size();
    while (p < end) {
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
      const char* le = nl ? nl : end;
      const char* const next = nl ? nl + 1 : end;
      // The CR is set aside before trailing blanks are trimmed, since it would hide them, and is
      // put back with the line end.
      const bool cr = le > p && le[-1] == '\r';
      if (cr) --le;
      while (le > p && isLWSP(le[-1])) --le;
      bool soft = false;
      for (const char* i = p; i < le;) {
        if (*i != '=') {
          *w++ = *i++;
          continue;
        }
        // An "=" at the end of the trimmed line joins it to the next: "a=3D=\r\nb" decodes to
        // "a=b".
        if (i + 1 == le) {
          soft = true;
          break;
        }
        const int h = hex(i[1]);
        // The second digit is read only if it lies inside the line. An "=" without two hex digits
        // is kept as it stands, and the characters after it are read as ordinary text.
        const int l = i + 2 < le ? hex(i[2]) : -1;
        if (h >= 0 && l >= 0) {
          *w++ = char(h * 16 + l);
          i += 3;
        } else {
          *w++ = '=';
          ++i;
        }
      }
      // A last line without a line end gains none.
      if (nl && !soft) {
        if (cr) *w++ = '\r';
        *w++ = '\n';
      }
      p = next;
    }
    return size_t(w - o);
  });
  return out;
}

std::string rfc5322Date(const Time& t) {
  const Civil c = t.civil();
  return fmt::format("{}, {:02} {} {:04} {:02}:{:02}:{:02} {}", kWeekdays[c.weekday], c.day,
                     monthAbbr(c.month), c.year, c.hour, c.minute, c.second,
                     offsetText(t.offsetMin));
}

void writeQP(std::string& w, std::string_view text) {
  // Line ends become CR LF; a lone CR is content and is encoded.
  std::string t;
  t.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    t += text[i];
  }
  // Counting starts at 0, so the output must be at the start of a line for the 76-character limit
  // to hold.
  size_t lineLen = 0;
  auto put = [&](std::string_view piece) {
    // Stopping at 75 leaves room for the "=" of a soft break. An escape arrives as one piece, so
    // it is never split across lines.
    if (lineLen + piece.size() > 75) {
      w += "=\r\n";
      lineLen = 0;
    }
    w += piece;
    lineLen += piece.size();
  };
  for (size_t i = 0; i < t.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    if (c == '\n') {
      w += "\r\n";
      lineLen = 0;
      continue;
    }
    // Blanks at a line end must be escaped, because a decoder drops them as padding, as qpDecode
    // does.
    const bool lineEnd = i + 1 == t.size() || t[i + 1] == '\n';
    if ((c >= 0x21 && c <= 0x7E && c != '=') || ((c == ' ' || c == '\t') && !lineEnd)) {
      // The last character of a line may take the place of the soft break.
      if (lineEnd && lineLen + 1 == 76) {
        w += char(c);
        lineLen++;
        continue;
      }
      const char s[1] = {char(c)};
      put(std::string_view(s, 1));
    } else {
      const char s[3] = {'=', hexDigit(c >> 4, true), hexDigit(c, true)};
      // No soft break follows here, so an escape may fill columns 74 to 76, where put would have
      // broken the line.
      if (lineEnd && lineLen + 3 <= 76) {
        w.append(s, 3);
        lineLen += 3;
        continue;
      }
      put(std::string_view(s, 3));
    }
  }
}

void fold76(std::string& w, std::string_view bytes) {
  const std::string b = base64Encode(bytes);
  // Empty input still writes one line end.
  if (b.empty()) {
    w += "\r\n";
    return;
  }
  // 57 bytes encode to exactly 76 characters and fill one line; 58 give 80 characters, split into
  // 76 and 4. append clips the last piece.
  for (size_t i = 0; i < b.size(); i += 76) {
    w.append(b, i, 76);
    w += "\r\n";
  }
}

namespace {

// One line of uuencode as Python's binascii reads it, its bytes appended to `out`;
// false on a character outside the encoding's among those read.
bool uuLine(std::string_view line, std::string& out) {
  if (line.empty()) return true;
  // The first character gives the number of decoded bytes: "#" is 35 - 32 = 3, and a backquote
  // wraps to 0.
  size_t want = size_t((static_cast<unsigned char>(line[0]) - 32) & 63);
  uint32_t acc = 0;
  int bits = 0;
  // The loop runs until the wanted bytes are out, not to the line's end, so characters lost at the
  // end count as zero bits. "#0V%T" yields the three bytes "Cat".
  for (size_t i = 1; want > 0; ++i) {
    uint32_t v = 0;
    if (i < line.size() && line[i] != '\n' && line[i] != '\r') {
      const unsigned char c = static_cast<unsigned char>(line[i]);
      if (c < ' ' || c > '`') return false;
      v = (c - 32) & 63;
    }
    acc = acc << 6 | v;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += char(acc >> bits & 0xFF);
      // Keeps just the bits not yet written, so acc cannot overflow on a long line.
      acc &= (1u << bits) - 1;
      --want;
    }
  }
  return true;
}

// Whether a line is a begin line as Python's email reads one: "begin", one blank, an
// octal number (a sign allowed), then a blank and the name or nothing.
bool uuBegin(std::string_view line) {
  if (!line.starts_with("begin ")) return false;
  std::string_view mode = line.substr(6);
  // The mode runs to the next blank or the line's end, so a begin line without a name passes here,
  // unlike in uuTextBegin.
  mode = mode.substr(0, mode.find(' '));
  if (!mode.empty() && (mode[0] == '+' || mode[0] == '-')) mode.remove_prefix(1);
  if (mode.empty()) return false;
  for (char c : mode)
    if (c < '0' || c > '7') return false;
  return true;
}

// A begin line written into a text: "begin", a mode of 3 or 4 octal digits, a name.
bool uuTextBegin(std::string_view line, std::string_view& name) {
  if (!line.starts_with("begin ")) return false;
  line.remove_prefix(6);
  const size_t blank = line.find(' ');
  // A missing blank gives npos and is refused too. In "begin with us" the word has four letters
  // but no octal digits, so prose like this is no begin line.
  if (blank != 3 && blank != 4) return false;
  for (char c : line.substr(0, blank))
    if (c < '0' || c > '7') return false;
  name = line.substr(blank + 1);
  return true;
}

std::string_view trimUUEnd(std::string_view s) {
  // Both ends are trimmed, so an "end" line followed by blanks or a CR is still recognised.
  while (!s.empty() && std::string_view(" \t\r\n\f").find(s.back()) != std::string_view::npos)
    s.remove_suffix(1);
  while (!s.empty() && std::string_view(" \t\r\n\f").find(s.front()) != std::string_view::npos)
    s.remove_prefix(1);
  return s;
}

// Whether a line inside a block written into a text is one of uuencode: the encoding's
// characters only, as many as its length character asks (two blanks at the end may be lost,
// padding may follow).
bool uuDataLine(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (line.empty()) return false;
  for (char c : line)
    if (c < ' ' || c > '`') return false;
  const size_t n = size_t((static_cast<unsigned char>(line[0]) - 32) & 63);
  // Four characters carry three bytes, rounded up: "M" asks for 45 bytes, so 60 characters are
  // needed and 57 would be too few, while 58 to 63 pass.
  const size_t need = (n * 4 + 2) / 3, have = line.size() - 1;
  return have + 2 >= need && have <= need + 3;
}

}  // namespace

std::optional<std::string> uuDecode(std::string_view text) {
  // Lines end at LF, CR or CR LF, as Python splits them.
  size_t pos = 0;
  auto nextLine = [&]() -> std::optional<std::string_view> {
    if (pos >= text.size()) return std::nullopt;
    size_t e = pos;
    while (e < text.size() && text[e] != '\n' && text[e] != '\r') ++e;
    const std::string_view line = text.substr(pos, e - pos);
    // CR LF counts as one line end; stepping over its LF separately would produce an empty line,
    // which the decoding loop refuses.
    pos = e + (e + 1 < text.size() && text[e] == '\r' && text[e + 1] == '\n' ? 2 : 1);
    return line;
  };
  bool begun = false;
  while (!begun) {
    auto line = nextLine();
    // Lines before the begin line are skipped; a text without one gives no result.
    if (!line) return std::nullopt;
    begun = uuBegin(*line);
  }
  std::string out;
  while (auto line = nextLine()) {
    if (line->empty()) return std::nullopt;  // a broken file
    // Tested before decoding, since the letters of "end" lie outside the encoding and would fail
    // the whole text. Running out of lines also ends the loop and returns what was decoded.
    if (trimUUEnd(*line) == "end") break;
    if (!uuLine(*line, out)) return std::nullopt;
  }
  return out;
}

bool isUUEncoding(std::string_view encoding) {
  // Case and surrounding blanks do not matter when the name is compared.
  const std::string e = asciiLower(trimSpace(encoding));
  return e == "x-uuencode" || e == "uuencode" || e == "uue" || e == "x-uue";
}

std::vector<UUBlock> uuBlocks(std::string_view text) {
  std::vector<UUBlock> out;
  size_t pos = 0;
  while (pos < text.size()) {
    // `pos` is a line start: a begin line there or after a later line end.
    size_t from = 0;
    if (pos > 0 || !text.starts_with("begin ")) {
      // The search starts one character before pos, so the LF that ends the previous line can
      // match and a begin line right at pos is found.
      const size_t at = text.find("\nbegin ", pos > 0 ? pos - 1 : 0);
      if (at == std::string_view::npos) break;
      from = at + 1;
    }
    auto [first, next] = lineAt(text, from);
    // Moving past the begin line before the checks makes the loop advance even when the candidate
    // is refused.
    pos = next;
    std::string_view name;
    if (!uuTextBegin(first, name) || trimUUEnd(name).empty()) continue;
    size_t p = next;
    bool ended = false;
    while (p < text.size()) {
      auto [line, after] = lineAt(text, p);
      if (trimUUEnd(line) == "end") {
        ended = true;
        p = after;
        break;
      }
      if (!uuDataLine(line)) break;
      p = after;
    }
    // A block that is broken off or has no "end" is left as text, and the search resumes on the
    // line after its begin line.
    if (!ended) continue;
    // The span covers the begin line through the line end after "end". In "hi\nbegin 644
    // a\n#0V%T\nend\n" it runs from 3 to 25, with the name "a".
    out.push_back({.from = from, .to = p, .name = std::string(trimUUEnd(name))});
    pos = p;
  }
  return out;
}

// The parts are views into body, which must outlive them. Text before the first delimiter and
// after the closing one is left out; if the closing one is absent, the last part runs to the end
// of the body.
std::vector<std::string_view> multipartParts(std::string_view body, std::string_view boundary) {
  std::vector<std::string_view> parts;
  // With an empty boundary, a bare "--" line would act as a delimiter.
  if (boundary.empty()) return parts;
  const std::string dash = "--" + std::string(boundary);
  Delim d = nextDelimiter(body, dash, 0);
  while (d.lineStart != std::string_view::npos && !d.close) {
    const Delim next = nextDelimiter(body, dash, d.after);
    size_t end = body.size();
    if (next.lineStart != std::string_view::npos) {
      end = next.lineStart;
      // The line end before a delimiter belongs to the delimiter: "--b\nx\n--b--" gives the part
      // "x". The bounds keep an empty part from reaching back into the delimiter line before it.
      if (end > d.after && body[end - 1] == '\n') --end;
      if (end > d.after && body[end - 1] == '\r') --end;
    }
    parts.push_back(body.substr(d.after, end > d.after ? end - d.after : 0));
    d = next;
  }
  return parts;
}

std::string insertHTMLBody(std::string_view htmlBody, std::string_view text) {
  // Matches a body tag or a WordSection1 div with the class name quoted or bare; the new
  // paragraphs go right behind the tag found.
  static const Regex kAnchor(
      R"(<body(?:[\s/][^>]*)?>|<div\s(?:[^>]*\s)?class\s*=\s*(?:"WordSection1"|'WordSection1'|WordSection1(?=[\s/>]))[^>]*>)",
      Regex::kCaseless);
  std::string t;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    t += text[i];
  }
  std::string paras;
  size_t start = 0;
  for (;;) {
    const size_t nl = t.find('\n', start);
    const std::string_view line =
        std::string_view(t).substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    // A blank line becomes a paragraph holding &nbsp;, so it is not an empty element.
    if (trimSpace(line).empty()) {
      paras += "<p class=MsoNormal>&nbsp;</p>";
    } else {
      paras += "<p class=MsoNormal>" + htmlEscape(line) + "</p>";
    }
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  // One blank paragraph separates the new text from the old body: "a\nb" gives three paragraphs.
  paras += "<p class=MsoNormal>&nbsp;</p>";
  auto m = kAnchor.find(htmlBody);
  // Without such a tag the paragraphs go in front of the whole HTML.
  if (!m) return paras + std::string(htmlBody);
  std::string out(htmlBody.substr(0, m->end()));
  out += paras;
  out += htmlBody.substr(m->end());
  return out;
}

std::string shortHash(std::string_view s) {
  const Sha1Digest md = sha1(s);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(16, '0');
  // Takes the first 8 of the digest's 20 bytes, high half first, so a byte 0x0A is written "0a"
  // and the result has 16 characters whatever the input.
  for (int i = 0; i < 8; ++i) {
    out[2 * i] = kHex[md[i] >> 4];
    out[2 * i + 1] = kHex[md[i] & 15];
  }
  return out;
}

}  // namespace brinmar
