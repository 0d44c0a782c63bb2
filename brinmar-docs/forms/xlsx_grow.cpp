// Excel table growth over raw part text: rows, cells, reference attributes, formulas,
// drawing anchors and defined names moved down below a row, new rows and merges inserted.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <memory>
#include <mutex>

#include "forms/xlsx_write.h"
#include "platform/regex.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

// Only the value in group 2 is rewritten; groups 1 and 3 put the attribute name and quotes back
// unchanged. The element is not checked, so dimension, mergeCell, selection, table and shared
// formula ranges are all caught.
const Regex& shRefRe() {
  static const Regex re(R"((\b(?:ref|sqref|activeCell|topLeftCell)=")([^"]*)("))");
  return re;
}
// Takes one corner at a time: "$AB$12" gives "$AB", "$" and "12", so the two ends of a range are
// judged separately.
const Regex& shA1Re() {
  static const Regex re(R"((\$?[A-Z]{1,3})(\$?)(\d{1,7})\b)");
  return re;
}
const Regex& shXdrRe() {
  static const Regex re(R"((<xdr:row>)(\d+)(</xdr:row>))");
  return re;
}

// The patterns over a part's own elements, under its prefix ("x:" or empty).
struct GrowRes {
  // \Q and \E make the prefix match literally, even when it holds a dot.
  explicit GrowRes(std::string_view ns)
      : p(ns.empty() ? std::string() : "\\Q" + std::string(ns) + "\\E"),
        row("(<" + p + R"(row\b[^>]*?\br=")(\d+)("))"),
        cell("(<" + p + R"(c\b[^>]*?\br=")([A-Z]{1,3})(\d+)("))"),
        f("(<" + p + R"(f\b[^>]*>)([^<]*)(</)" + p + "f>)"),
        rowTag("<" + p + R"re(row\b[^>]*?\br="(\d+)"[^>]*?(?:/>|>))re"),
        defName("(<" + p + R"(definedName\b[^>]*>)([^<]*)(</)" + p + "definedName>)"),
        mergeN("<" + p + R"re(mergeCells count="(\d+)")re"),
        rowCell("<" + p + R"re(c r="([A-Z]+)\d+"[^>]*?(?:/>|>.*?</)re" + p + "c>)") {}
  // Must stay declared before the patterns: members are initialised in declaration order, and the
  // patterns are built from p.
  std::string p;
  Regex row, cell, f, rowTag, defName, mergeN, rowCell;
};

// Compiles the patterns once per prefix. Entries are never removed, so the returned reference
// stays valid after the lock is released.
const GrowRes& growRes(std::string_view ns) {
  static const GrowRes plain{""};
  if (ns.empty()) return plain;
  static std::mutex mu;
  static std::map<std::string, std::unique_ptr<GrowRes>, std::less<>> byPrefix;
  const std::lock_guard lock(mu);
  auto it = byPrefix.find(ns);
  if (it == byPrefix.end()) it = byPrefix.emplace(ns, std::make_unique<GrowRes>(ns)).first;
  return *it->second;
}

// Text without leading digits, or a number too large for long long, gives 0, because from_chars
// leaves v alone on failure.
long long num(std::string_view s) {
  long long v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

// Base 26 with A as 1, so "B" is 2 and "AA" is 27. Expects capital letters only.
int colNum(std::string_view letters) {
  int c = 0;
  for (const char ch : letters) c = c * 26 + (ch - 'A' + 1);
  return c;
}

// Every match of re replaced by what `fn` gives for it; the same bytes when none changes.
template <class Fn>
std::string replaceEach(std::string_view s, const Regex& re, Fn fn) {
  std::string out;
  size_t copied = 0, at = 0;
  while (at <= s.size()) {
    const auto m = re.find(s, at);
    if (!m) break;
    out.append(s.substr(copied, m->pos() - copied));
    out += fn(*m);
    copied = m->end();
    // After an empty match the search steps one byte on, or it would find the same place forever;
    // `copied` stays behind, so that byte still reaches the output.
    at = m->end() > m->pos() ? m->end() : m->end() + 1;
  }
  if (copied == 0) return std::string(s);
  out.append(s.substr(copied));
  return out;
}

// Row n moved down by k when it lies below `after`.
std::string shiftRow(std::string_view n, int after, int k) {
  // An unmoved row returns its own digits, not a reprinted number, so leading zeros survive.
  const long long v = num(n);
  return v > after ? std::to_string(v + k) : std::string(n);
}

// Bytes that belong to one word of a formula. "$A$20" and "1.5E" must each stay whole, and bytes
// from 0x80 up keep UTF-8 sheet names in one piece.
bool wordByte(unsigned char c) {
  return std::isalnum(c) || c == '_' || c == '.' || c == '$' || c == '\\' || c == '?' || c >= 0x80;
}

// The quote character at i, raw or as an entity: its length, or 0.
size_t quoteAt(std::string_view f, size_t i, char q) {
  // Reads f[i] directly, so i must be below f.size().
  if (f[i] == q) return 1;
  const std::string_view ent = q == '"' ? "&quot;" : "&apos;";
  return f.substr(i).starts_with(ent) ? ent.size() : 0;
}

// Past a quoted run that starts at i (a doubled quote stays inside); the text inside with
// the part's entities for quotes, ampersands and brackets decoded.
size_t skipQuoted(std::string_view f, size_t i, char q, std::string* inside) {
  // Expects a quote at i. An unclosed run ends at f.size(), so the caller treats the rest of the
  // formula as quoted.
  i += quoteAt(f, i, q);
  while (i < f.size()) {
    if (const size_t n = quoteAt(f, i, q)) {
      i += n;
      const size_t again = i < f.size() ? quoteAt(f, i, q) : 0;
      if (!again) return i;
      if (inside) *inside += q;
      i += again;
      continue;
    }
    if (inside) {
      static constexpr std::pair<std::string_view, char> kEnt[] = {
          {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
      bool done = false;
      for (const auto& [e, ch] : kEnt) {
        if (f.substr(i).starts_with(e)) {
          *inside += ch;
          // Stepping over the whole entity decodes it just once: "&amp;lt;" becomes "&lt;", not a
          // bracket.
          i += e.size();
          done = true;
          break;
        }
      }
      if (done) continue;
      *inside += f[i];
    }
    ++i;
  }
  return i;
}

// Where the row digits of a formula word that is a cell reference ("$AB$12") start, or 0.
size_t a1Word(std::string_view w) {
  // For "$AB$12" the column is 28 and the result 4, the index of "1". Zero can mean "no reference"
  // because at least one letter comes before the digits.
  size_t i = w.starts_with('$') ? 1 : 0;
  const size_t letters = i;
  int col = 0;
  while (i < w.size() && i - letters < 4 && w[i] >= 'A' && w[i] <= 'Z')
    col = col * 26 + (w[i++] - 'A' + 1);
  // XFD, column 16384, is the last one: "XYZ20" computes to 16900 and is taken for a name.
  if (i == letters || i - letters > 3 || col > 16384) return 0;
  if (i < w.size() && w[i] == '$') ++i;
  const size_t digits = i;
  while (i < w.size() && std::isdigit(uint8_t(w[i]))) ++i;
  return i == w.size() && i > digits && i - digits <= 7 ? digits : 0;
}

}  // namespace

// For plain reference lists such as "A20 B12:B30". It knows no sheet names or quoted text, so
// formulas go through shiftFormula instead.
std::string shiftA1(std::string_view text, int after, int k) {
  return replaceEach(text, shA1Re(), [&](const Match& m) {
    return std::string(m[1]) + std::string(m[2]) + shiftRow(m[3], after, k);
  });
}

// Moves references to `sheet` in one pass over the formula, raw or with XML entities. `local` says
// whether a reference without a sheet prefix means that sheet. Unchanged stretches are copied only
// when a row number is replaced: `copied` marks the end of what is already in `out`. With after 14
// and k 2, "SUM(A12:A14)+$A$20" becomes "SUM(A12:A14)+$A$22"; row 14 itself stays.
std::string shiftFormula(std::string_view f, std::string_view sheet, bool local, int after, int k) {
  std::string out;
  size_t copied = 0, i = 0;
  // The sheet prefix of the next reference: none, this sheet's or another's.
  enum class Pre { none, ours, other } pre = Pre::none;
  // `external` marks a sheet name that follows a workbook index, as in "[1]Crew!A20"; `threeD` one
  // that ends a span of sheets, as in "Start:Crew!A20". Either makes the prefix count as another
  // sheet's, even when the name matches.
  bool external = false, threeD = false;
  while (i < f.size()) {
    const unsigned char c = uint8_t(f[i]);
    // Quotes are tested before the ampersand branch, since &quot; and &apos; also begin with "&".
    if (quoteAt(f, i, '"')) {
      i = skipQuoted(f, i, '"', nullptr);
      pre = Pre::none;
    } else if (quoteAt(f, i, '\'')) {
      std::string name;
      i = skipQuoted(f, i, '\'', &name);
      if (i < f.size() && f[i] == '!') {
        ++i;
        pre = !external && !threeD && equalFold(name, sheet) ? Pre::ours : Pre::other;
      } else {
        pre = Pre::none;
      }
      external = threeD = false;
    } else if (c == '[') {
      // Structured references and external workbooks: skipped whole, brackets nested.
      int depth = 0;
      // In "Table1[[#This Row],[A20]]" the depth returns to 0 only at the last bracket, so the
      // inner "A20" is never read as a cell.
      for (; i < f.size(); ++i) {
        if (f[i] == '[') ++depth;
        if (f[i] == ']' && --depth == 0) break;
      }
      ++i;
      external = i < f.size() && (wordByte(uint8_t(f[i])) || quoteAt(f, i, '\''));
      pre = Pre::none;
    } else if (c == '&') {
      // An entity ("&amp;" is the join operator) or a bare ampersand.
      size_t j = i + 1;
      while (j < f.size() && j - i < 10 && (std::isalnum(uint8_t(f[j])) || f[j] == '#')) ++j;
      // Without a closing semicolon only the ampersand is passed: in "&A20" the word after it must
      // still be read as a reference.
      i = j < f.size() && f[j] == ';' ? j + 1 : i + 1;
      pre = Pre::none;
    } else if (wordByte(c)) {
      size_t j = i;
      while (j < f.size() && wordByte(uint8_t(f[j]))) ++j;
      const std::string_view word = f.substr(i, j - i);
      const char next = j < f.size() ? f[j] : '\0';
      if (next == '!') {
        pre = !external && !threeD && equalFold(word, sheet) ? Pre::ours : Pre::other;
        external = threeD = false;
        i = j + 1;
        continue;
      }
      // A name before "(" is a function: "LOG10(" would otherwise pass for column LOG, row 10.
      const size_t digits = next == '(' ? 0 : a1Word(word);
      if (digits) {
        const bool ours = pre == Pre::ours || (pre == Pre::none && local);
        if (ours && num(word.substr(digits)) > after) {
          // Copies up to the row digits, so the column and its "$" marks stay as written.
          out.append(f.substr(copied, i + digits - copied));
          out += shiftRow(word.substr(digits), after, k);
          copied = j;
        }
        // A range's far corner keeps the prefix: "Crew!A1:B5".
        if (next != ':') pre = Pre::none;
      } else {
        threeD = next == ':';
        pre = Pre::none;
      }
      external = false;
      i = j;
    } else {
      // A colon keeps the prefix for the second corner of a range; any other operator ends it.
      if (c != ':') pre = Pre::none;
      ++i;
    }
  }
  if (copied == 0) return std::string(f);
  out.append(f.substr(copied));
  return out;
}

// The passes touch separate text: row numbers, cell addresses, reference attributes, formula
// bodies. Each number is therefore moved at most once. With after 14 and k 2, row 15 becomes 17,
// which leaves 15 and 16 free for insertRowsAfter.
std::string shiftSheetRows(std::string_view xml, std::string_view sheet, int after, int k,
                           std::string_view ns) {
  const GrowRes& re = growRes(ns);
  std::string s = replaceEach(xml, re.row, [&](const Match& m) {
    return std::string(m[1]) + shiftRow(m[2], after, k) + std::string(m[3]);
  });
  s = replaceEach(s, re.cell, [&](const Match& m) {
    return std::string(m[1]) + std::string(m[2]) + shiftRow(m[3], after, k) + std::string(m[4]);
  });
  s = shiftRefAttrs(s, after, k);
  return replaceEach(s, re.f, [&](const Match& m) {
    return std::string(m[1]) + shiftFormula(m[2], sheet, true, after, k) + std::string(m[3]);
  });
}

// For the formulas of other sheets: a bare "C20" there means their own cell and stays, while
// "Crew!C20" moves with the sheet Crew.
std::string shiftForeignFormulas(std::string_view xml, std::string_view sheet, int after, int k,
                                 std::string_view ns) {
  return replaceEach(xml, growRes(ns).f, [&](const Match& m) {
    return std::string(m[1]) + shiftFormula(m[2], sheet, false, after, k) + std::string(m[3]);
  });
}

// Corners move independently: past row 14 by 2, "B12:B30" grows to "B12:B32" while "B14:D14"
// stays.
std::string shiftRefAttrs(std::string_view xml, int after, int k) {
  return replaceEach(xml, shRefRe(), [&](const Match& m) {
    return std::string(m[1]) + shiftA1(m[2], after, k) + std::string(m[3]);
  });
}

// Expects the rows of xml in ascending order and the new rows already numbered; nothing is
// renumbered here, so shiftSheetRows has to make the gap first.
std::string insertRowsAfter(std::string_view xml, int after, const std::vector<std::string>& rows,
                            std::string_view ns) {
  const std::string rowEnd = "</" + std::string(ns) + "row>",
                    dataEnd = "</" + std::string(ns) + "sheetData>";
  std::string block;
  for (const std::string& r : rows) block += r;
  std::optional<size_t> at;
  for (size_t from = 0;;) {
    const auto m = growRes(ns).rowTag.find(xml, from);
    if (!m) break;
    const long long n = num((*m)[1]);
    if (n == after) {
      // A self-closed row has no end tag; searching for one would find that of a later row.
      if (xml.substr(m->pos(), m->end() - m->pos()).ends_with("/>")) {
        at = m->end();
      } else if (const size_t close = xml.find(rowEnd, m->end());
                 close != std::string_view::npos) {
        at = close + rowEnd.size();
      }
      break;
    }
    // Row `after` is absent from the part, so the block goes before the first row beyond it.
    if (n > after) {
      at = m->pos();
      break;
    }
    from = m->end();
  }
  // No row at or below the place: the block goes last in the sheet data. A self-closed sheetData
  // has no end tag and the part comes back unchanged.
  if (!at) {
    const size_t end = xml.find(dataEnd);
    if (end == std::string_view::npos) return std::string(xml);
    at = end;
  }
  std::string out(xml.substr(0, *at));
  out += block;
  out += xml.substr(*at);
  return out;
}

std::string addMerges(std::string_view xml, const std::vector<XRange>& merges,
                      std::string_view ns) {
  // The merges join an existing mergeCells element; without its end tag the part is returned as it
  // was.
  const size_t end = xml.find("</" + std::string(ns) + "mergeCells>");
  if (merges.empty() || end == std::string_view::npos) return std::string(xml);
  std::string add;
  for (const XRange& g : merges)
    add += "<" + std::string(ns) + "mergeCell ref=\"" + cellRef(g.R1, g.C1) + ":" + cellRef(g.R2, g.C2) + "\"/>";
  std::string s(xml.substr(0, end));
  s += add;
  s += xml.substr(end);
  // The count has to match the list: 2 merges plus 2 new ones give 4.
  return replaceEach(s, growRes(ns).mergeN, [&](const Match& m) {
    return "<" + std::string(ns) + "mergeCells count=\"" + std::to_string(num(m[1]) + long(merges.size())) + "\"";
  });
}

// With after 14, anchor 14 means sheet row 15 and moves, while 13 means row 14 and stays.
std::string shiftDrawing(std::string_view xml, int after, int k) {
  return replaceEach(xml, shXdrRe(), [&](const Match& m) {
    // 0-based rows: row `after` is the first sheet row below the region.
    return std::string(m[1]) + shiftRow(m[2], after - 1, k) + std::string(m[3]);
  });
}

// Bare references in a name are left alone, since `local` is false; whole rows such as "$12:$12"
// have no column letters and stay too.
std::string shiftDefinedNames(std::string_view wb, std::string_view sheet, int after, int k,
                              std::string_view ns) {
  return replaceEach(wb, growRes(ns).defName, [&](const Match& m) {
    return std::string(m[1]) + shiftFormula(m[2], sheet, false, after, k) + std::string(m[3]);
  });
}

// Puts the cells of one row element in column order. A self-closed row, or text that does not end
// in the row's end tag, is returned unchanged.
std::string sortRowCells(std::string_view row, std::string_view ns) {
  const std::string rowEnd = "</" + std::string(ns) + "row>";
  const size_t head = row.find('>');
  if (head == std::string_view::npos || !row.ends_with(rowEnd)) return std::string(row);
  const std::string_view body = row.substr(head + 1, row.size() - head - 1 - rowEnd.size());
  std::vector<std::pair<int, std::string_view>> cells;
  // Only the matched cells are kept; whatever stands between them is dropped.
  for (const Match& m : growRes(ns).rowCell.findAll(body))
    cells.emplace_back(colNum(m[1]), body.substr(m.pos(), m.end() - m.pos()));
  // Compares column numbers, as "AA" would sort before "B" by letters; cells of the same column
  // keep their order.
  std::ranges::stable_sort(cells, {}, &std::pair<int, std::string_view>::first);
  std::string out(row.substr(0, head + 1));
  for (const auto& [c, text] : cells) out += text;
  return out + rowEnd;
}

// Removes the self-closed `tag` elements whose text contains `needle` anywhere, attribute names
// included. Elements with content are kept.
std::string dropElements(std::string_view xml, std::string_view tag, std::string_view needle) {
  const std::string open = "<" + std::string(tag);
  std::string out;
  size_t copied = 0;
  for (size_t at = xml.find(open); at != std::string_view::npos; at = xml.find(open, at + 1)) {
    const size_t after = at + open.size();
    // Skips longer names that begin with the tag, as "Relationships" does with "Relationship".
    if (after >= xml.size() || wordByte(uint8_t(xml[after]))) continue;
    const size_t end = xml.find('>', at);
    if (end == std::string_view::npos) break;
    const std::string_view el = xml.substr(at, end + 1 - at);
    if (!el.ends_with("/>") || el.find(needle) == std::string_view::npos) continue;
    out.append(xml.substr(copied, at - copied));
    copied = end + 1;
  }
  if (copied == 0) return std::string(xml);
  out.append(xml.substr(copied));
  return out;
}

}  // namespace brinmar::docs
