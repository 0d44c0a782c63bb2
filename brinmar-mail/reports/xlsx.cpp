#include "reports/xlsx.h"

#include <fmt/format.h>
#include <zip.h>
#include <zlib.h>

#include <array>
#include <charconv>
#include <cstring>
#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "platform/mime_text.h"
#include "platform/parallel.h"
#include "platform/regex.h"
#include "platform/text.h"
#include "reports/deflate_kept.h"

namespace brinmar {
namespace {

constexpr std::string_view kHead = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
constexpr std::string_view kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kPkgRel = "http://schemas.openxmlformats.org/package/2006/relationships";
// Reading one archive entry stops here.
constexpr size_t kMaxEntry = 64u << 20;
// Cells right of this 0-based column are dropped.
constexpr int kMaxCol = 4096;
// A sheet is read up to this size (it is never held whole), into at most this many cells
// (empty cells left of a filled one and rows counted too).
constexpr size_t kMaxSheet = 512u << 20;
constexpr size_t kMaxCells = 8'000'000;

std::string sheetXML(const Sheet& sh) {
  std::string s = fmt::format("{}<worksheet xmlns=\"{}\">", kHead, kMain);
  auto out = std::back_inserter(s);
  if (!sh.Widths.empty()) {
    s += "<cols>";
    for (size_t c = 1; c <= sh.Widths.size(); c++)
      fmt::format_to(out, R"(<col min="{}" max="{}" width="{:.1f}" customWidth="1"/>)", c, c,
                     sh.Widths[c - 1]);
    s += "</cols>";
  }
  s += "<sheetData>";
  for (size_t r = 0; r < sh.Rows.size(); r++) {
    fmt::format_to(out, R"(<row r="{}">)", r + 1);
    const auto bold = sh.Bold.find(int(r));
    const std::string_view st = bold != sh.Bold.end() && bold->second ? R"( s="1")" : "";
    for (size_t ci = 0; ci < sh.Rows[r].size(); ci++) {
      const std::string& v = sh.Rows[r][ci];
      if (v.empty()) continue;
      const std::string ref = colName(int(ci)) + std::to_string(r + 1);
      if (xlsxNumber(v))
        fmt::format_to(out, R"(<c r="{}"{}><v>{}</v></c>)", ref, st, v);
      else
        fmt::format_to(out,
                       R"(<c r="{}" t="inlineStr"{}><is><t xml:space="preserve">{}</t></is></c>)",
                       ref, st, xmlEsc(v));
    }
    s += "</row>";
  }
  return s + "</sheetData></worksheet>";
}

constexpr std::string_view kStyles =
    R"(<fonts count="2"><font><sz val="11"/><name val="Calibri"/></font><font><b/><sz val="11"/><name val="Calibri"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border/></borders>)"
    R"(<cellStyleXfs count="1"><xf/></cellStyleXfs>)"
    R"(<cellXfs count="2"><xf fontId="0"/><xf fontId="1" applyFont="1"/></cellXfs>)";

// Little-endian fields of the ZIP headers.
void put16(std::string& s, uint32_t v) {
  s += char(v & 0xFF);
  s += char(v >> 8 & 0xFF);
}
void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// Whether the archive of the parts is one the own writer writes as libzip does: unique plain
// ASCII names and everything far below the 4 GiB of a header's fields (no ZIP64).
bool plainArchive(const std::vector<std::pair<std::string, std::string>>& parts) {
  constexpr size_t kPlainMax = 1u << 30;
  size_t total = 0;
  std::set<std::string_view> names;
  for (const auto& [name, data] : parts) {
    total += data.size() + name.size();
    if (name.empty() || name.size() > 1024 || !names.insert(name).second) return false;
    if (std::ranges::any_of(name, [](char c) { return c < 0x20 || c > 0x7E; })) return false;
  }
  return total < kPlainMax;
}

// The archive libzip writes for plain parts (plainArchive), with the parts deflated on several
// threads: version 2.0 needed, made by Unix 6.3, the maximum-compression flag, the entry time
// libzip writes for a zero DOS time (1980-11-30 00:00), mode 0666, no extra fields.
std::optional<std::string> zipOwn(const std::vector<std::pair<std::string, std::string>>& parts,
                                  ZipTime at = {0, 0x017E}) {
  std::vector<std::optional<Deflated>> packed(parts.size());
  eachIndex(parts.size(), [&](size_t i) { packed[i] = deflateMember(parts[i].second); }, 1);
  // What the local and the central header of an entry share after their first fields.
  auto common = [&](std::string& s, size_t i) {
    put16(s, 20);      // version needed
    put16(s, 2);       // maximum compression
    put16(s, 8);       // deflated
    put16(s, at.time);
    put16(s, at.date);
    put32(s, packed[i]->crc);
    put32(s, uint32_t(packed[i]->data.size()));
    put32(s, uint32_t(parts[i].second.size()));
    put16(s, uint32_t(parts[i].first.size()));
    put16(s, 0);  // extra field
  };
  size_t size = 22;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (!packed[i]) return std::nullopt;
    size += 30 + 46 + 2 * parts[i].first.size() + packed[i]->data.size();
  }
  std::string out, dir;
  out.reserve(size);
  std::vector<uint32_t> offsets;
  for (size_t i = 0; i < parts.size(); ++i) {
    offsets.push_back(uint32_t(out.size()));
    put32(out, 0x04034B50);
    common(out, i);
    out += parts[i].first;
    out += packed[i]->data;
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    put32(dir, 0x02014B50);
    put16(dir, 0x033F);  // made by
    common(dir, i);
    put16(dir, 0);  // comment
    put16(dir, 0);  // disk
    put16(dir, 0);  // internal attributes
    put32(dir, 0100666u << 16);
    put32(dir, offsets[i]);
    dir += parts[i].first;
  }
  const uint32_t dirAt = uint32_t(out.size());
  out += dir;
  put32(out, 0x06054B50);
  put16(out, 0);
  put16(out, 0);
  put16(out, uint32_t(parts.size()));
  put16(out, uint32_t(parts.size()));
  put32(out, uint32_t(dir.size()));
  put32(out, dirAt);
  put16(out, 0);  // comment
  return out;
}

// The archive libzip writes, every entry dated `at`. A refused part is left out, or with
// `strict` ends the archive with none; none when packing fails.
std::optional<std::string> libzipArchive(
    const std::vector<std::pair<std::string, std::string>>& parts, ZipTime at, bool strict) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
  if (!src) return std::nullopt;
  zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, &err);
  if (!z) {
    zip_source_free(src);
    return std::nullopt;
  }
  zip_source_keep(src);
  bool refused = false;
  for (const auto& [name, data] : parts) {
    zip_source_t* s = zip_source_buffer(z, data.data(), data.size(), 0);
    if (!s) {
      refused = true;
      continue;
    }
    const zip_int64_t i = zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8);
    if (i < 0) {
      zip_source_free(s);
      refused = true;
      continue;
    }
    zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_DEFLATE, 0);
    zip_file_set_dostime(z, zip_uint64_t(i), at.time, at.date, 0);
  }
  if (refused && strict) {
    zip_discard(z);
    zip_source_free(src);
    return std::nullopt;
  }
  std::optional<std::string> out;
  if (zip_close(z) == 0 && zip_source_open(src) == 0) {
    out.emplace();
    char buf[65536];
    zip_int64_t n;
    while ((n = zip_source_read(src, buf, sizeof buf)) > 0) out->append(buf, size_t(n));
    zip_source_close(src);
  } else {
    zip_discard(z);
  }
  zip_source_free(src);
  return out;
}

}  // namespace

std::string zipParts(const std::vector<std::pair<std::string, std::string>>& parts) {
  if (!parts.empty() && parts.size() < 0xFFFF && plainArchive(parts))
    if (std::optional<std::string> own = zipOwn(parts)) return std::move(*own);
  return zipPartsLibzip(parts);
}

std::string zipPartsLibzip(const std::vector<std::pair<std::string, std::string>>& parts) {
  return libzipArchive(parts, {}, false).value_or("");
}

Result<std::string> zipPartsAt(const std::vector<std::pair<std::string, std::string>>& parts,
                               ZipTime at) {
  if (!parts.empty() && parts.size() < 0xFFFF && plainArchive(parts))
    if (std::optional<std::string> own = zipOwn(parts, at)) return std::move(*own);
  std::optional<std::string> out = libzipArchive(parts, at, true);
  if (!out || out->empty()) return fail("write_fail", "archive");
  return std::move(*out);
}

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Delimited text, its separator the one the first line holds most of (";", TAB, else ",").
Rows readDelimited(std::string_view data) {
  const std::string decoded = tableText(data);
  std::string_view text = decoded;
  const std::string_view first = text.substr(0, text.find('\n'));
  const auto count = [&](char c) { return std::count(first.begin(), first.end(), c); };
  return ReadDelimited(text, count(';') > count(',') ? ';' : count('\t') > count(',') ? '\t' : ',');
}

}  // namespace

Rows ReadDelimited(std::string_view text, char sep) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // The next line into `buf` with its line feed ("\r\n" read as "\n"); false at the end. One
  // buffer serves every line, so the text is never held twice.
  size_t at = 0;
  std::string buf;
  const auto next = [&] {
    if (at >= text.size()) return false;
    const size_t nl = text.find('\n', at);
    buf.assign(text.substr(at, nl == std::string_view::npos ? nl : nl - at));
    at = nl == std::string_view::npos ? text.size() : nl + 1;
    if (nl != std::string_view::npos && buf.ends_with('\r')) buf.pop_back();
    buf += '\n';
    return true;
  };
  Rows rows;
  while (next()) {
    if (buf == "\n") continue;
    std::vector<std::string> row;
    std::string_view line = buf;
    size_t i = 0;
    for (bool more = true; more;) {
      std::string field;
      if (line[i] != '"') {
        size_t end = line.find(sep, i);
        if (end == std::string_view::npos) {
          field = line.substr(i, line.size() - 1 - i);
          more = false;
        } else {
          field = line.substr(i, end - i);
          i = end + 1;
        }
      } else {
        i++;
        for (;;) {
          const size_t q = line.find('"', i);
          if (q == std::string_view::npos) {
            field += line.substr(i);
            if (!next()) {  // open quote at the end of the text
              if (field.ends_with('\n')) field.pop_back();
              more = false;
              break;
            }
            line = buf;
            i = 0;
            continue;
          }
          field += line.substr(i, q - i);
          i = q + 1;
          const char next = line[i];
          if (next == '"') {
            field += '"';
            i++;
          } else if (next == sep) {
            i++;
            break;
          } else if (next == '\n') {
            more = false;
            break;
          } else {
            field += '"';  // a stray quote stays text
          }
        }
      }
      row.push_back(std::move(field));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

namespace {

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};

// Reading of the workbook's parts is a forward pass over their tags as the archive inflates
// them: nothing holds a part whole, nor a tree of it.
constexpr size_t kChunk = 1u << 20;

// One part's bytes as they come out of the archive, at most `limit` of them.
class PartStream {
 public:
  PartStream(zip_t* z, const char* name, size_t limit) : name_(name), limit_(limit) {
    zip_stat_t st;
    if (zip_stat(z, name, 0, &st) != 0) return;
    if ((st.valid & ZIP_STAT_SIZE) && st.size > limit) {
      err_ = tooLarge();
      return;
    }
    f_ = zip_fopen(z, name, 0);
  }
  ~PartStream() {
    if (f_) zip_fclose(f_);
  }
  PartStream(const PartStream&) = delete;
  PartStream& operator=(const PartStream&) = delete;

  bool found() const { return f_ != nullptr; }
  // Set when the part is larger than the limit.
  const std::string& error() const { return err_; }
  // Appends at least `want` more bytes to buf unless the part ends first; false when none came.
  bool more(std::string& buf, size_t want) {
    if (!f_ || !err_.empty()) return false;
    const size_t before = buf.size();
    while (buf.size() - before < want) {
      const size_t at = buf.size();
      buf.resize(at + kChunk);
      const zip_int64_t n = zip_fread(f_, buf.data() + at, kChunk);
      buf.resize(at + size_t(std::max<zip_int64_t>(n, 0)));
      if (n <= 0) break;
      read_ += size_t(n);
      if (read_ > limit_) {
        err_ = tooLarge();
        return false;
      }
    }
    return buf.size() > before;
  }

 private:
  std::string tooLarge() const {
    return fmt::format("{} is larger than {} MiB", name_, limit_ >> 20);
  }
  zip_file_t* f_ = nullptr;
  const char* name_;
  size_t limit_, read_ = 0;
  std::string err_;
};

// XML's own entities, CR LF and lone CR (as LF) decoded; anything else after a '&' stays as
// written.
void xmlDecode(std::string_view raw, std::string& out) {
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
    if (semi == std::string_view::npos || semi - i > 12) {
      out += c;
      continue;
    }
    const std::string_view e = raw.substr(i + 1, semi - i - 1);
    if (e == "amp") {
      out += '&';
    } else if (e == "lt") {
      out += '<';
    } else if (e == "gt") {
      out += '>';
    } else if (e == "quot") {
      out += '"';
    } else if (e == "apos") {
      out += '\'';
    } else if (e.size() > 1 && e[0] == '#') {
      const bool hex = e[1] == 'x' || e[1] == 'X';
      const std::string_view digits = e.substr(hex ? 2 : 1);
      uint32_t v = 0;
      const auto [end, ec] =
          std::from_chars(digits.data(), digits.data() + digits.size(), v, hex ? 16 : 10);
      if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size() || v == 0 ||
          v > 0x10FFFF || (v >= 0xD800 && v < 0xE000)) {
        out += c;
        continue;
      }
      appendRune(out, char32_t(v));
    } else {
      out += c;
      continue;
    }
    i = semi;
  }
}

// The tags and texts of one part in document order. Element names come with the part's
// prefix for the workbook's namespace resolved once, from the document element's
// declarations: "x:row" under xmlns:x of that namespace reads "row", names of other prefixes
// read empty. A token's views last until the next call.
class TagScan {
 public:
  enum Kind { open, close, text, end };
  struct Token {
    Kind kind = end;
    std::string_view name;   // open and close: the local name
    std::string_view attrs;  // open: the bytes between the name and the tag's end
    std::string_view raw;    // text: undecoded (cdata: as it stands)
    bool self = false, cdata = false;
  };

  explicit TagScan(PartStream& in) : in_(in) {}

  // The next token; false with error() set for damaged XML, false with an empty error at the end.
  bool next(Token& t) {
    for (;;) {
      if (pos_ >= buf_.size() && !fill(0)) return finish(t);
      if (buf_[pos_] != '<') {
        const size_t lt = buf_.find('<', pos_);
        if (lt == std::string::npos && fill(buf_.size() - pos_)) continue;
        const size_t stop = lt == std::string::npos ? buf_.size() : lt;
        t = {.kind = text, .raw = std::string_view(buf_).substr(pos_, stop - pos_)};
        pos_ = stop;
        return true;
      }
      const size_t past = tagEnd();
      if (past == std::string::npos) {
        if (fill(buf_.size() - pos_)) continue;
        return fail(pos_, "unterminated tag");
      }
      const std::string_view tag = std::string_view(buf_).substr(pos_, past - pos_);
      const size_t at = pos_;
      pos_ = past;
      if (tag[1] == '?' || tag[1] == '!') {
        if (!tag.starts_with("<![CDATA[")) continue;  // declarations, instructions, comments
        t = {.kind = text, .raw = tag.substr(9, tag.size() - 12), .cdata = true};
        return true;
      }
      const bool isClose = tag[1] == '/';
      size_t n = isClose ? 2 : 1;
      const size_t nameAt = n;
      while (n < tag.size() && !blank(tag[n]) && tag[n] != '/' && tag[n] != '>') ++n;
      if (n == nameAt) return fail(at, "bad tag");
      const std::string_view qname = tag.substr(nameAt, n - nameAt);
      if (isClose) {
        if (depth_ == 0 || open_[depth_ - 1] != qname) return fail(at, "mismatched end tag");
        --depth_;
        t = {.kind = close, .name = local(qname)};
        return true;
      }
      t = {.kind = open};
      t.self = tag.ends_with("/>");
      t.attrs = tag.substr(n, tag.size() - n - (t.self ? 2 : 1));
      if (!seenRoot_) {
        seenRoot_ = true;
        rootPrefix(qname, t.attrs);
      }
      t.name = local(qname);
      if (!t.self) {
        if (depth_ == open_.size()) {
          open_.emplace_back(qname);
        } else {
          open_[depth_].assign(qname);
        }
        ++depth_;
      }
      return true;
    }
  }

  static bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

  // The decoded value of the tag's first attribute of that name; empty when absent.
  static std::string attr(std::string_view attrs, std::string_view name) {
    std::string out;
    find(attrs, name, out);
    return out;
  }
  // Whether the tag has the attribute, its decoded value put in out.
  static bool find(std::string_view attrs, std::string_view name, std::string& out) {
    size_t i = 0;
    while (i < attrs.size()) {
      while (i < attrs.size() && blank(attrs[i])) ++i;
      const size_t eq = attrs.find('=', i);
      if (eq == std::string_view::npos) break;
      size_t ke = eq;
      while (ke > i && blank(attrs[ke - 1])) --ke;
      const std::string_view key = attrs.substr(i, ke - i);
      size_t q = eq + 1;
      while (q < attrs.size() && blank(attrs[q])) ++q;
      if (q >= attrs.size() || (attrs[q] != '"' && attrs[q] != '\'')) break;
      const size_t qe = attrs.find(attrs[q], q + 1);
      if (qe == std::string_view::npos) break;
      if (key == name) {
        out.clear();
        const std::string_view raw = attrs.substr(q + 1, qe - q - 1);
        if (raw.find_first_of("&\r") == std::string_view::npos) {
          out.assign(raw);
        } else {
          xmlDecode(raw, out);
        }
        for (char& c : out) {
          if (c == '\t' || c == '\n') c = ' ';
        }
        return true;
      }
      i = qe + 1;
    }
    return false;
  }

  const std::string& error() const { return err_; }

 private:
  bool finish(Token& t) {
    if (!in_.error().empty()) {
      err_ = in_.error();
    } else if (depth_ > 0) {
      err_ = fmt::format("unclosed element <{}> at the end", open_[depth_ - 1]);
    }
    t = {};
    return false;
  }
  bool fail(size_t at, std::string_view what) {
    err_ = fmt::format("{} at offset {}", what, base_ + at);
    return false;
  }

  // More bytes after the `have` already waiting; what was read is dropped first. The amount
  // grows with what waits, so a long token is scanned a few times, not once per chunk.
  bool fill(size_t have) {
    if (pos_ > 0) {
      buf_.erase(0, pos_);
      base_ += pos_;
      pos_ = 0;
    }
    return in_.more(buf_, std::max(kChunk, have));
  }

  // Past the '>' of the construct at pos_ (quotes honoured in tags), npos when the buffer
  // ends first.
  size_t tagEnd() const {
    const std::string_view b(buf_);
    // Most tags hold no quote before their '>'.
    if (const size_t gt = b.find('>', pos_ + 1); gt != std::string_view::npos) {
      const std::string_view in = b.substr(pos_ + 1, gt - pos_ - 1);
      if (in.find_first_of("\"'[") == std::string_view::npos &&
          (in.empty() || (in[0] != '!' && in[0] != '?')))
        return gt + 1;
    }
    if (b.compare(pos_, 4, "<!--") == 0) {
      const size_t e = b.find("-->", pos_ + 4);
      return e == std::string_view::npos ? e : e + 3;
    }
    if (b.compare(pos_, 9, "<![CDATA[") == 0) {
      const size_t e = b.find("]]>", pos_ + 9);
      return e == std::string_view::npos ? e : e + 3;
    }
    if (b.compare(pos_, 2, "<?") == 0) {
      const size_t e = b.find("?>", pos_ + 2);
      return e == std::string_view::npos ? e : e + 2;
    }
    int brackets = 0;
    for (size_t i = pos_ + 1; i < b.size(); ++i) {
      const char c = b[i];
      if (c == '"' || c == '\'') {
        i = b.find(c, i + 1);
        if (i == std::string_view::npos) return i;
      } else if (c == '[') {
        ++brackets;
      } else if (c == ']') {
        --brackets;
      } else if (c == '>' && brackets <= 0) {
        return i + 1;
      }
    }
    return std::string_view::npos;
  }

  // The document element's prefix for the workbook's namespace, when it binds one.
  void rootPrefix(std::string_view qname, std::string_view attrs) {
    for (size_t at = attrs.find("xmlns:"); at != std::string_view::npos;
         at = attrs.find("xmlns:", at + 6)) {
      const size_t eq = attrs.find('=', at);
      if (eq == std::string_view::npos) break;
      const std::string p(trimSpace(attrs.substr(at + 6, eq - at - 6)));
      if (attr(attrs, "xmlns:" + p) == kMain) prefix_ = p;
    }
    (void)qname;
  }

  std::string_view local(std::string_view qname) const {
    const size_t colon = qname.find(':');
    if (colon == std::string_view::npos) return qname;
    if (!prefix_.empty() && qname.substr(0, colon) == prefix_) return qname.substr(colon + 1);
    return {};
  }

  PartStream& in_;
  std::string buf_;
  size_t pos_ = 0, base_ = 0;
  std::vector<std::string> open_;  // names of the open elements as written
  size_t depth_ = 0;
  bool seenRoot_ = false;
  std::string prefix_;
  std::string err_;
};

// The text a token adds to what is being gathered.
void addText(const TagScan::Token& t, std::string& out) {
  if (t.cdata || t.raw.find_first_of("&\r") == std::string_view::npos) {
    out += t.raw;
  } else {
    xmlDecode(t.raw, out);
  }
}

// Walks a part: `on(token, path)` sees every token with the local names of the open
// elements above it (the token's own included for an open tag). The path is cut at kDeep
// levels: deeper names are never looked at.
constexpr size_t kDeep = 8;
struct Path {
  std::array<std::string, kDeep> names;
  size_t depth = 0;
  std::string_view at(size_t i) const {
    if (i < depth && i < kDeep) return names[i];
    return {};
  }
};

template <class On>
std::string walkPart(PartStream& in, On on) {
  TagScan scan(in);
  TagScan::Token t;
  Path path;
  while (scan.next(t)) {
    if (t.kind == TagScan::open) {
      if (path.depth < kDeep) path.names[path.depth].assign(t.name);
      ++path.depth;
      if (!on(t, path)) return "stopped";
      if (t.self) --path.depth;
    } else if (t.kind == TagScan::close) {
      if (!on(t, path)) return "stopped";
      --path.depth;
    } else if (!on(t, path)) {
      return "stopped";
    }
  }
  return scan.error();
}

Result<std::vector<std::string>> sharedStrings(zip_t* z) {
  std::vector<std::string> out;
  PartStream in(z, "xl/sharedStrings.xml", kMaxEntry);
  if (!in.error().empty()) return fail("table_bad", in.error());
  // sst/si/t and sst/si/r/t hold the text; phonetic runs (rPh) are left out.
  bool inText = false;
  const std::string err = walkPart(in, [&](const TagScan::Token& t, const Path& p) {
    if (p.at(0) != "sst") return true;
    if (t.kind == TagScan::open && p.depth == 2 && t.name == "si") {
      out.emplace_back();
    } else if (t.kind == TagScan::open && !t.self && t.name == "t" && p.at(1) == "si" &&
               (p.depth == 3 || (p.depth == 4 && p.at(2) == "r"))) {
      inText = true;
    } else if (t.kind == TagScan::close && inText) {
      inText = false;
    } else if (t.kind == TagScan::text && inText && !out.empty()) {
      addText(t, out.back());
    }
    return true;
  });
  if (!in.error().empty()) return fail("table_bad", in.error());
  if (!err.empty()) out.clear();
  return out;
}

// Per cellXfs position, whether it shows a date.
Result<std::vector<bool>> dateStyles(zip_t* z) {
  std::vector<bool> out;
  PartStream in(z, "xl/styles.xml", kMaxEntry);
  if (!in.error().empty()) return fail("table_bad", in.error());
  auto uintOf = [](std::string_view v) {
    unsigned n = 0;
    v = trimSpace(v);
    std::from_chars(v.data(), v.data() + v.size(), n);
    return n;
  };
  std::vector<unsigned> dateFmts, xfs;
  const std::string err = walkPart(in, [&](const TagScan::Token& t, const Path& p) {
    if (t.kind != TagScan::open || p.depth != 3 || p.at(0) != "styleSheet") return true;
    if (p.at(1) == "numFmts" && t.name == "numFmt") {
      const std::string code = toLower(TagScan::attr(t.attrs, "formatCode"));
      const bool dy = code.find('d') != std::string::npos && code.find('y') != std::string::npos;
      if (dy || code.find("mmm") != std::string::npos)
        dateFmts.push_back(uintOf(TagScan::attr(t.attrs, "numFmtId")));
    } else if (p.at(1) == "cellXfs" && t.name == "xf") {
      xfs.push_back(uintOf(TagScan::attr(t.attrs, "numFmtId")));
    }
    return true;
  });
  if (!in.error().empty()) return fail("table_bad", in.error());
  if (!err.empty()) return out;
  for (const unsigned id : xfs)
    out.push_back((id >= 14 && id <= 22) || std::ranges::find(dateFmts, id) != dateFmts.end());
  return out;
}

Result<bool> date1904(zip_t* z) {
  PartStream in(z, "xl/workbook.xml", kMaxEntry);
  if (!in.error().empty()) return fail("table_bad", in.error());
  std::string v;
  const std::string err = walkPart(in, [&](const TagScan::Token& t, const Path& p) {
    if (t.kind == TagScan::open && p.depth == 2 && p.at(0) == "workbook" &&
        t.name == "workbookPr") {
      v = TagScan::attr(t.attrs, "date1904");
      return false;
    }
    return true;
  });
  if (!in.error().empty()) return fail("table_bad", in.error());
  if (!err.empty() && err != "stopped") return false;
  return v == "1" || v == "true";
}

bool wholeNumber(std::string_view s, long& n) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  return ec == std::errc{} && end == s.data() + s.size();
}

// The day of an ISO 8601 date or date-time ("2024-03-05", "2024-03-05T10:30:00Z") as
// yyyy-mm-dd, or empty.
std::string isoDay(std::string_view v) {
  v = trimSpace(v);
  if (v.size() < 10 || v[4] != '-' || v[7] != '-' || (v.size() > 10 && v[10] != 'T' && v[10] != ' '))
    return {};
  for (const size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (v[i] < '0' || v[i] > '9') return {};
  }
  using namespace std::chrono;
  const year_month_day d{year((v[0] - '0') * 1000 + (v[1] - '0') * 100 + (v[2] - '0') * 10 + (v[3] - '0')),
                         month(unsigned((v[5] - '0') * 10 + (v[6] - '0'))),
                         day(unsigned((v[8] - '0') * 10 + (v[9] - '0')))};
  return d.ok() ? std::string(v.substr(0, 10)) : std::string();
}

// The serial day count `days` as year-month-day.
std::string serialDate(double v, bool from1904) {
  using namespace std::chrono;
  const sys_days base =
      from1904 ? sys_days(year{1904} / January / 1) : sys_days(year{1899} / December / 30);
  const year_month_day d(base + days(long(v)));
  return fmt::format("{:04d}-{:02d}-{:02d}", int(d.year()), unsigned(d.month()), unsigned(d.day()));
}

Result<Rows> readWorkbook(std::string_view data) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(data.data(), data.size(), 0, &err);
  if (!src) return fail("table_bad", zip_error_strerror(&err));
  std::unique_ptr<zip_t, ZipCloser> z(zip_open_from_source(src, ZIP_RDONLY, &err));
  if (!z) {
    std::string msg = zip_error_strerror(&err);
    zip_error_fini(&err);
    zip_source_free(src);
    return fail("table_bad", msg);
  }
  const auto sharedR = sharedStrings(z.get());
  if (!sharedR) return std::unexpected(sharedR.error());
  const auto datesR = dateStyles(z.get());
  if (!datesR) return std::unexpected(datesR.error());
  const auto from1904R = date1904(z.get());
  if (!from1904R) return std::unexpected(from1904R.error());
  const std::vector<std::string>& shared = *sharedR;
  const std::vector<bool>& dates = *datesR;
  const bool from1904 = *from1904R;

  std::string sheet;
  if (zip_name_locate(z.get(), "xl/worksheets/sheet1.xml", 0) >= 0)
    sheet = "xl/worksheets/sheet1.xml";
  for (zip_int64_t i = 0; sheet.empty() && i < zip_get_num_entries(z.get(), 0); i++) {
    const char* n = zip_get_name(z.get(), zip_uint64_t(i), 0);
    if (n && std::string_view(n).starts_with("xl/worksheets/sheet")) sheet = n;
  }
  if (sheet.empty()) return fail("table_bad", "no sheet");
  PartStream in(z.get(), sheet.c_str(), kMaxSheet);
  if (!in.error().empty()) return fail("table_bad", in.error());
  if (!in.found()) return fail("table_bad", fmt::format("{} cannot be read", sheet));

  // worksheet/sheetData/row/c, its first v or is (whose t and r/t texts join); the cell's
  // text is gathered while inside that child.
  Rows rows;
  size_t slots = 0;
  std::string failure;
  std::vector<std::string>* out = nullptr;
  int p = 0;                  // cells of the row so far
  bool inData = false, dataDone = false;
  struct Cell {
    std::string ref, t, v, s;
    long style = -1;
    bool gotV = false, gotIs = false;
    enum Into { none, value, inl } into = none;
  } c;
  bool inCell = false, inT = false, root = false;
  auto endCell = [&]() -> bool {
    int col = 0;
    size_t k = 0;
    for (; k < c.ref.size() && c.ref[k] >= 'A' && c.ref[k] <= 'Z' && col <= kMaxCol + 1; k++)
      col = col * 26 + (c.ref[k] - 'A' + 1);
    col = k ? col - 1 : p;
    p++;
    if (col > kMaxCol) return true;
    std::string& v = c.v;
    long idx;
    if (c.t == "s") {
      if (wholeNumber(trimSpace(v), idx) && idx >= 0 && size_t(idx) < shared.size())
        v = shared[size_t(idx)];
    } else if (c.t == "d") {
      if (std::string day = isoDay(v); !day.empty()) v = std::move(day);
    } else if (c.style >= 0 && size_t(c.style) < dates.size() && dates[size_t(c.style)]) {
      double d = 0;
      const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
      if (ec == std::errc{} && end == v.data() + v.size() && d > 1000 && d < 80000)
        v = serialDate(d, from1904);
    }
    if (out->size() <= size_t(col)) {
      slots += size_t(col) + 1 - out->size();
      if (slots > kMaxCells) {
        failure = fmt::format("the sheet has more than {} cells", kMaxCells);
        return false;
      }
      out->resize(size_t(col) + 1);
    }
    (*out)[size_t(col)] = std::move(v);
    return true;
  };
  const std::string walked = walkPart(in, [&](const TagScan::Token& t, const Path& path) {
    const size_t d = path.depth;
    if (t.kind == TagScan::text) {
      if (inCell && (c.into == Cell::value || (c.into == Cell::inl && inT))) addText(t, c.v);
      return true;
    }
    if (t.kind == TagScan::close) {
      if (d == 2 && inData) {
        inData = false;
        dataDone = true;
      } else if (d == 4 && inCell) {
        inCell = false;
        return endCell();
      } else if (d == 5 && inCell) {
        c.into = Cell::none;
      } else if (inT && (d == 6 || d == 7)) {
        inT = false;
      }
      return true;
    }
    // An open tag.
    if (d == 1) {
      root = true;
      return t.name == "worksheet";
    }
    if (d == 2) {
      if (!dataDone && t.name == "sheetData") {
        inData = !t.self;
        dataDone = t.self;
      }
      return true;
    }
    if (!inData) return true;
    if (d == 3) {
      if (t.name == "row") {
        if (++slots > kMaxCells) {
          failure = fmt::format("the sheet has more than {} cells", kMaxCells);
          return false;
        }
        out = &rows.emplace_back();
        p = 0;
      }
      return true;
    }
    if (d == 4 && path.at(2) == "row" && t.name == "c") {
      c.ref = TagScan::attr(t.attrs, "r");
      c.t = TagScan::attr(t.attrs, "t");
      c.v.clear();
      c.style = -1;
      c.gotV = c.gotIs = false;
      c.into = Cell::none;
      if (TagScan::find(t.attrs, "s", c.s) && !wholeNumber(c.s, c.style)) {
        failure = fmt::format("cell {}: bad style index \"{}\"", c.ref, c.s);
        return false;
      }
      inCell = !t.self;
      return t.self ? endCell() : true;
    }
    if (d == 5 && inCell) {
      // The first v, and the first is of an inline string.
      const bool inl = c.t == "inlineStr";
      if (!inl && t.name == "v" && !c.gotV) {
        c.gotV = true;
        c.into = t.self ? Cell::none : Cell::value;
      } else if (inl && t.name == "is" && !c.gotIs) {
        c.gotIs = true;
        c.into = t.self ? Cell::none : Cell::inl;
      }
      return true;
    }
    if (inCell && c.into == Cell::inl && !t.self && t.name == "t" &&
        (d == 6 || (d == 7 && path.at(5) == "r")))
      inT = true;
    return true;
  });
  if (!in.error().empty()) return fail("table_bad", in.error());
  if (!failure.empty()) return fail("table_bad", failure);
  if (!walked.empty() && walked != "stopped") return fail("table_bad", walked);
  if (!root) return fail("table_bad", fmt::format("{} holds no element", sheet));
  return rows;
}

}  // namespace

const Regex& xlsxNumRe() {
  static const Regex re("^-?(0|[1-9]\\d*)(\\.\\d+)?$", Regex::kDollarEndOnly);
  return re;
}

bool xlsxNumber(std::string_view v) { return v.size() < 16 && xlsxNumRe().search(v); }

std::string colName(int i) {
  std::string name;
  for (int n = i; n >= 0; n = n / 26 - 1) name.insert(name.begin(), char('A' + n % 26));
  return name;
}

std::string xmlEsc(std::string_view s) { return xmlEscape(s); }

std::string WriteXLSX(const std::vector<Sheet>& sheets) {
  std::vector<std::pair<std::string, std::string>> parts(sheets.size());
  eachIndex(
      sheets.size(),
      [&](size_t i) {
        parts[i] = {fmt::format("xl/worksheets/sheet{}.xml", i + 1), sheetXML(sheets[i])};
      },
      1);

  std::string types = fmt::format(
      R"({}<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
      R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
      R"(<Default Extension="xml" ContentType="application/xml"/>)"
      R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
      R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)",
      kHead);
  std::string list, rels = fmt::format(R"({}<Relationships xmlns="{}">)", kHead, kPkgRel);
  for (size_t i = 1; i <= sheets.size(); i++) {
    types += fmt::format(
        R"(<Override PartName="/xl/worksheets/sheet{}.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)",
        i);
    list += fmt::format(R"(<sheet name="{}" sheetId="{}" r:id="rId{}"/>)",
                        xmlEsc(firstRunes(sheets[i - 1].Name, 31)), i, i);
    rels += fmt::format(
        R"(<Relationship Id="rId{}" Type="{}/worksheet" Target="worksheets/sheet{}.xml"/>)", i,
        kRel, i);
  }
  rels += fmt::format(R"(<Relationship Id="rId{}" Type="{}/styles" Target="styles.xml"/>)",
                      sheets.size() + 1, kRel);
  parts.emplace_back("[Content_Types].xml", types + "</Types>");
  parts.emplace_back(
      "_rels/.rels",
      fmt::format(
          R"({}<Relationships xmlns="{}"><Relationship Id="rId1" Type="{}/officeDocument" Target="xl/workbook.xml"/></Relationships>)",
          kHead, kPkgRel, kRel));
  parts.emplace_back(
      "xl/workbook.xml",
      fmt::format(R"({}<workbook xmlns="{}" xmlns:r="{}"><sheets>{}</sheets></workbook>)", kHead,
                  kMain, kRel, list));
  parts.emplace_back("xl/_rels/workbook.xml.rels", rels + "</Relationships>");
  parts.emplace_back("xl/styles.xml", fmt::format(R"({}<styleSheet xmlns="{}">{}</styleSheet>)",
                                                  kHead, kMain, kStyles));
  return zipParts(parts);
}

std::string_view tableTextEncoding(std::string_view data) {
  if (data.starts_with("\xFF\xFE")) return "utf-16le";
  if (data.starts_with("\xFE\xFF")) return "utf-16be";
  return validUTF8(data) ? "utf-8" : "windows-1251";
}

std::string tableText(std::string_view data) {
  const std::string_view enc = tableTextEncoding(data);
  if (enc == "utf-8") {
    if (data.starts_with("\xEF\xBB\xBF")) data.remove_prefix(3);
    return std::string(data);
  }
  if (enc.starts_with("utf-16")) data.remove_prefix(2);
  return charsetReader(data, enc);
}

Result<std::vector<std::vector<std::string>>> ReadTable(std::string_view name,
                                                        std::string_view data) {
  const std::string low = toLower(name);
  if (low.ends_with(".csv") || low.ends_with(".txt")) return readDelimited(data);
  return readWorkbook(data);
}

}  // namespace brinmar
