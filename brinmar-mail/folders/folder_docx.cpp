/*
 * Unpacks the main part of a DOCX archive held in memory and walks its XML once, gathering text,
 * tables and a count of blanks. readDocx finds and inflates the entry, then passes the bytes to
 * parseDocxXML, which pulls events from XmlReader until kDone. Text moves upward as elements end:
 * a paragraph goes to the output or to the open cell, a cell to its row, a row to its table.
 * Element names are views into the XML buffer, so that buffer must outlive the reader; the
 * returned content owns its strings.
 */
#include "folders/folder_docx.h"

#include <zip.h>

#include <memory>

#include "core/words.h"
#include "platform/text.h"

namespace brinmar {
namespace {

// Counts unpacked bytes, 33554432 of them, so it bounds memory however small the compressed entry
// is.
constexpr size_t kPartLimit = 32u << 20;

// The repeats are greedy, so a line of eight underscores is one match and not two.
const RuleRegex fdocxBlank("fdocxBlank", "_{4,}|\\.{8,}|…{3,}", kRE2);
const RuleRegex fdocxNumOnly("fdocxNumOnly", R"(^[\d\s.,/-]+$)", kRE2);

// One event of the XML stream.
struct XmlEvent {
  // kDone is the default, so an empty event, as next() returns at the end, stops the caller's
  // loop.
  enum Kind { kStart, kEnd, kText, kDone } kind = kDone;
  // A view into the reader's input, unlike text, which is a decoded copy.
  std::string_view name;  // local name of an element
  std::string text;       // decoded character data
};

// A lenient pull reader: comments, processing instructions, declarations and attributes are
// skipped; unquoted attribute values and unknown entities are taken as they stand. A
// self-closing element gives its start and then its end. Anything it cannot read ends it.
class XmlReader {
 public:
  explicit XmlReader(std::string_view s) : s_(s) {}

  // Skipped markup loops on to the next piece. Any break leads to the end of the function, which
  // parks i_ behind the input, so further calls keep giving kDone.
  XmlEvent next() {
    if (pendingEnd_) {
      pendingEnd_ = false;
      return {XmlEvent::kEnd, pendingName_, {}};
    }
    while (i_ < s_.size()) {
      if (s_[i_] != '<') return text();
      if (s_.compare(i_, 4, "<!--") == 0) {
        if (!skipPast("-->")) break;
        continue;
      }
      // Character data is copied raw: an "&amp;" in here stays five characters. This test and the
      // one for comments must come before the general "<!" test, which would match both.
      if (s_.compare(i_, 9, "<![CDATA[") == 0) {
        const size_t e = s_.find("]]>", i_ + 9);
        if (e == std::string_view::npos) break;
        XmlEvent ev{XmlEvent::kText, {}, std::string(s_.substr(i_ + 9, e - i_ - 9))};
        i_ = e + 3;
        return ev;
      }
      if (s_.compare(i_, 2, "<?") == 0) {
        if (!skipPast("?>")) break;
        continue;
      }
      if (s_.compare(i_, 2, "<!") == 0) {
        if (!skipTag()) break;
        continue;
      }
      const bool end = i_ + 1 < s_.size() && s_[i_ + 1] == '/';
      const size_t at = i_ + (end ? 2 : 1);
      size_t j = at;
      while (j < s_.size() && nameChar(s_[j])) ++j;
      if (j == at) break;  // not an element
      std::string_view name = s_.substr(at, j - at);
      // The namespace prefix is dropped, so "w:t" gives "t" and the parser need not know which
      // prefix the document declares.
      if (const size_t c = name.rfind(':'); c != std::string_view::npos) name = name.substr(c + 1);
      i_ = j;
      const size_t close = tagEnd();
      if (close == std::string_view::npos) break;
      // For "<w:br/>" the name ends at offset 5, the ">" is at 6 and the character before it is
      // "/", so an end event is queued for the next call.
      const bool selfClose = !end && close > j && s_[close - 1] == '/';
      i_ = close + 1;
      if (end) return {XmlEvent::kEnd, name, {}};
      if (selfClose) pendingEnd_ = true, pendingName_ = name;
      return {XmlEvent::kStart, name, {}};
    }
    i_ = s_.size();
    return {};
  }

 private:
  // Bytes from 0x80 up are accepted, which keeps multi-byte UTF-8 names in one piece.
  static bool nameChar(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' ||
           c == '_' || c == '-' || c == '.' || u >= 0x80;
  }

  bool skipPast(std::string_view end) {
    const size_t e = s_.find(end, i_);
    if (e == std::string_view::npos) return false;
    i_ = e + end.size();
    return true;
  }

  bool skipTag() {
    const size_t e = tagEnd();
    if (e == std::string_view::npos) return false;
    i_ = e + 1;
    return true;
  }

  // The position of the ">" closing the tag at i_, past quoted attribute values.
  size_t tagEnd() const {
    // Holds the open quote character, so a ">" inside an attribute value does not close the tag. A
    // quote that is never closed gives npos, which ends the reading.
    char quote = 0;
    for (size_t k = i_; k < s_.size(); ++k) {
      const char c = s_[k];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        return k;
      }
    }
    return std::string_view::npos;
  }

  XmlEvent text() {
    XmlEvent ev{XmlEvent::kText, {}, {}};
    const size_t e = std::min(s_.find('<', i_), s_.size());
    std::string_view raw = s_.substr(i_, e - i_);
    i_ = e;
    for (size_t k = 0; k < raw.size(); ++k) {
      if (raw[k] != '&') {
        const size_t amp = std::min(raw.find('&', k), raw.size());
        ev.text.append(raw, k, amp - k);
        // The loop's ++k then lands on the ampersand itself, or on the end of the text.
        k = amp - 1;
        continue;
      }
      // An entity is short: look no further, so a run of bare "&" stays linear.
      const size_t semi = raw.substr(0, std::min(raw.size(), k + 13)).find(';', k);
      if (semi == std::string_view::npos) {
        ev.text += '&';
        continue;
      }
      const std::string_view ent = raw.substr(k + 1, semi - k - 1);
      char32_t cp = 0;
      if (ent == "lt")
        cp = '<';
      else if (ent == "gt")
        cp = '>';
      else if (ent == "amp")
        cp = '&';
      else if (ent == "quot")
        cp = '"';
      else if (ent == "apos")
        cp = '\'';
      else if (ent.size() > 1 && ent[0] == '#') {
        const bool hex = ent[1] == 'x' || ent[1] == 'X';
        uint32_t v = 0;
        bool ok = ent.size() > (hex ? 2u : 1u);
        for (size_t q = hex ? 2 : 1; q < ent.size() && ok; ++q) {
          const int d =
              hex ? hexValue(ent[q]) : (ent[q] >= '0' && ent[q] <= '9' ? ent[q] - '0' : -1);
          // Testing v before it is multiplied keeps the sum within 32 bits. "#x416" runs 4, 65,
          // 1046, which is "Ж".
          if (d < 0 || v > 0x10FFFF)
            ok = false;
          else
            v = v * (hex ? 16 : 10) + uint32_t(d);
        }
        // Zero, surrogates and values above the Unicode range leave cp at 0 and are treated like
        // an unknown entity.
        if (ok && v > 0 && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF)) cp = v;
      }
      if (cp == 0) {
        // k stays on the ampersand, so the name and its semicolon follow as plain text on the next
        // rounds.
        ev.text += '&';  // unknown entity: kept as written
        continue;
      }
      appendRune(ev.text, cp);
      k = semi;
    }
    return ev;
  }

  std::string_view s_;
  size_t i_ = 0;
  bool pendingEnd_ = false;
  std::string_view pendingName_;
};

// Removes spaces only; a trailing tab or line break stays.
void trimTrailingBlanks(std::string& s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
}

}  // namespace

int docxBlankRuns(std::string_view text) {
  return text.empty() ? 0 : int(fdocxBlank.findAll(text).size());
}

// Looks at overlapping pairs: in {"Port", "", "ETA"} the first pair counts and the second does
// not, as its left cell is empty. The length is in characters, not bytes, and the bound i + 1 also
// covers an empty row without wrapping below zero.
int docxEmptyAnswers(const docxTable& rows) {
  int n = 0;
  for (const auto& row : rows)
    for (size_t i = 0; i + 1 < row.size(); ++i) {
      const std::string_view left = trimSpace(row[i]);
      const size_t len = runeCount(left);
      if (len >= 1 && len <= 60 && trimSpace(row[i + 1]).empty() && !fdocxNumOnly.search(left)) ++n;
    }
  return n;
}

docxContent parseDocxXML(std::string_view xml) {
  docxContent out;
  XmlReader r(xml);
  std::string para, cell;
  std::vector<std::string> row;
  docxTable table;
  bool inText = false;
  // depth is the number of open tables; rows and cells are collected at depth 1 only, so those of
  // a nested table are passed over. runs is the number of open "r" elements.
  int depth = 0, runs = 0;
  for (XmlEvent ev = r.next(); ev.kind != XmlEvent::kDone; ev = r.next()) {
    const std::string_view n = ev.name;
    if (ev.kind == XmlEvent::kText) {
      if (inText) para += ev.text;
    } else if (ev.kind == XmlEvent::kStart) {
      if (n == "t")
        inText = true;
      else if (n == "r")
        ++runs;
      else if (n == "br" || n == "cr")
        para += '\n';
      else if (n == "tab") {
        if (runs > 0) para += '\t';  // a tab inside "tabs" of the paragraph properties is layout
      } else if (n == "tbl") {
        if (depth == 0) table.clear();
        ++depth;
      } else if (n == "tr") {
        if (depth == 1) row.clear();
      } else if (n == "tc") {
        if (depth == 1) cell.clear();
      } else if (n == "sdt" || n == "ffData" || n == "checkBox") {
        ++out.Blanks;
      }
    } else {
      if (n == "t")
        inText = false;
      else if (n == "r")
        runs = runs > 0 ? runs - 1 : 0;
      else if (n == "p") {
        trimTrailingBlanks(para);
        if (depth == 0) {
          out.Text += para;
          out.Text += '\n';
        } else {
          // Also taken by paragraphs of nested tables, whose text so ends up in the outer cell. An
          // empty paragraph adds no blank.
          if (!cell.empty() && !para.empty()) cell += ' ';
          cell += para;
        }
        out.Blanks += docxBlankRuns(para);
        para.clear();
      } else if (n == "tc") {
        if (depth == 1) row.emplace_back(trimSpace(cell));
      } else if (n == "tr") {
        if (depth == 1) {
          out.Text += joined(row, "\t");
          out.Text += '\n';
          table.push_back(std::move(row));
          // A moved-from vector has an unspecified content; clearing it makes it empty again for
          // certain.
          row.clear();
        }
      } else if (n == "tbl") {
        if (depth == 1) {
          // Must come before the move in the next line, which takes the rows away.
          out.Blanks += docxEmptyAnswers(table);
          out.Tables.push_back(std::move(table));
          table.clear();
        }
        // Lowered last, since the test above needs the depth of the table being closed. A stray
        // end tag cannot take it below zero.
        if (depth > 0) --depth;
      }
    }
  }
  return out;
}

Result<docxContent> readDocx(std::string_view data) {
  const auto bad = [](std::string detail) {
    return std::unexpected(BErr{.code = "docx_bad", .detail = std::move(detail)});
  };
  zip_error_t err;
  zip_error_init(&err);
  // The 0 leaves the bytes with the caller: libzip neither copies nor frees them, so data must
  // stay valid until the archive is discarded.
  zip_source_t* src = zip_source_buffer_create(data.data(), data.size(), 0, &err);
  if (!src) {
    // The message is copied first, because its text belongs to the error object released next.
    std::string msg = zip_error_strerror(&err);
    zip_error_fini(&err);
    return bad(msg);
  }
  zip_t* z = zip_open_from_source(src, ZIP_RDONLY, &err);
  if (!z) {
    std::string msg = zip_error_strerror(&err);
    zip_error_fini(&err);
    // A failed open leaves the source with the caller. After a successful one the archive owns it,
    // and freeing it here would release it twice.
    zip_source_free(src);
    return bad(msg);
  }
  zip_error_fini(&err);
  // Closes the archive on each return below without writing anything.
  std::unique_ptr<zip_t, void (*)(zip_t*)> zip(z, [](zip_t* p) { zip_discard(p); });
  zip_int64_t idx = -1;
  const zip_int64_t n = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < n && idx < 0; ++i) {
    // Gives the name as stored, with no character set conversion, so the comparison is byte for
    // byte.
    const char* name = zip_get_name(z, zip_uint64_t(i), ZIP_FL_ENC_RAW);
    if (name && std::string_view(name) == "word/document.xml") idx = i;
  }
  if (idx < 0) return bad("no word/document.xml");
  zip_file_t* f = zip_fopen_index(z, zip_uint64_t(idx), 0);
  if (!f) return bad(zip_strerror(z));
  std::string part;
  char buf[1 << 16];
  while (part.size() < kPartLimit) {
    // The request never exceeds the room left, so part ends at exactly kPartLimit at most and the
    // subtraction cannot wrap.
    const zip_int64_t got = zip_fread(f, buf, std::min(sizeof buf, kPartLimit - part.size()));
    if (got < 0) {
      std::string msg = zip_file_strerror(f);
      zip_fclose(f);
      return bad(msg);
    }
    if (got == 0) break;
    part.append(buf, size_t(got));
  }
  zip_fclose(f);
  return parseDocxXML(part);
}

}  // namespace brinmar
