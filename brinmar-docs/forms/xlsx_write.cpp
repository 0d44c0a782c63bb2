// Excel form write-back: answers spliced into each worksheet's own bytes as typed cells,
// list tables grown by cloned rows, and every part nothing changed copied as stored.

#include "forms/xlsx_write.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "fill/keys.h"
#include "fill/options.h"
#include "fill/table.h"
#include "forms/datefmt.h"
#include "forms/values.h"
#include "platform/regex.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

// What a plain number looks like: no "+", no leading zero before more digits, commas only
// between thousands groups of three.
const Regex& plainNumRe() {
  static const Regex re(R"(^-?(?:0|[1-9]\d*|[1-9]\d{0,2}(?:,\d{3})+)(?:\.\d+)?$)");
  return re;
}

// Matches row labels such as "7" or "12.". The three-digit limit keeps a four-digit text such as
// "2024" from being counted up in a cloned row.
const Regex& rowNoRe() {
  static const Regex re(R"(^\d{1,3}\.?$)");
  return re;
}
// Fifteen digits at most, so the text fits a long long and adding a row offset to it cannot
// overflow.
const Regex& wholeRe() {
  static const Regex re(R"(^[+-]?\d{1,15}$)");
  return re;
}

// One pending cell value: text, or the decimal text of a number (a date serial when date).
struct XWrite {
  // cellXML puts a number's text into the markup unescaped, so with num set this must be bare
  // decimal text. Other text is escaped there.
  std::string v;
  bool num = false, date = false;
};
// The pending writes of one sheet by (row, column).
using Writes = std::map<std::pair<int, int>, XWrite>;

// The part as the package holds it; empty when it is not there (sheets were moved out).
std::string_view partText(const Ooxml& pkg, std::string_view name) {
  const auto it = pkg.data.find(name);
  return it == pkg.data.end() ? std::string_view() : std::string_view(it->second);
}

// The cell's own style decides, then the column's default, then format 0. The answer steers
// whether a value is stored as a date, a number or text.
int numFmtAt(const XlsxDoc& d, const XSheet& sh, int r, int c) {
  if (const XCell* x = sh.cell(r, c)) return d.style(x->S).NumFmt;
  const auto it = sh.colStyle.find(c);
  return it == sh.colStyle.end() ? 0 : d.style(it->second).NumFmt;
}

// Whether dates written in the style put the month first ("m/d/yyyy").
bool monthFirst(std::string_view style) {
  // The first d or m in the style decides: "dd/mm/yyyy" gives false, "mmm d" gives true, and a
  // style with neither letter gives false.
  const size_t at = style.find_first_of("dDmM");
  return at != std::string_view::npos && (style[at] == 'm' || style[at] == 'M');
}

// The ISO date of a value the fill engine wrote in the document's date style: a numeric
// date in a month-first style is read month first, anything else as parseAnyDate reads it.
std::string valueDate(std::string_view value, std::string_view dateFmt) {
  const std::string_view t = trimSpace(splitDT(value).first);
  if (monthFirst(dateFmt)) {
    // The numeric pattern has to cover the whole trimmed date part. A partial match falls through
    // to parseAnyDate.
    if (const auto m = dateNumRe().find(t); m && m->pos() == 0 && m->end() == t.size()) {
      auto n = [&](size_t g) {
        int v = 0;
        std::from_chars((*m)[g].data(), (*m)[g].data() + (*m)[g].size(), v);
        return v;
      };
      // Groups 1, 3 and 5 are taken as month, day and year, and a year below 100 is put in the
      // 2000s: groups 3, 4 and 24 are passed on as 2024, month 3, day 4.
      const int y = n(5);
      return isoDate(y < 100 ? y + 2000 : y, n(1), n(3));
    }
  }
  // The whole value is tried first, then its date part alone. An empty result tells typed() that
  // the value is no date, and it goes on to the number rule.
  std::string iso = parseAnyDate(value);
  return iso.empty() ? parseAnyDate(t) : iso;
}

// The context of one write call.
struct Typing {
  // Both members borrow from the caller, so a Typing must not outlive the write call that built
  // it.
  const XlsxDoc& d;
  std::string_view dateFmt;
};

// Tries date, then number, then text, and the cell's number format has to allow each of the first
// two. An empty type means the key is unknown and still permits a date. A value that fails one
// step drops to the next, so unreadable input ends up as text and is not lost.
XWrite typed(const Typing& ty, const XSheet& sh, int r, int c, std::string_view type,
             std::string_view value) {
  const int fmt = numFmtAt(ty.d, sh, r, c);
  if (ty.d.isDateFmt(fmt) && (type == "date" || type == "datetime" || type.empty())) {
    const std::string iso = valueDate(value, ty.dateFmt);
    // Workbooks in the 1904 date system count from a day 1462 days later, so serial 45000 is
    // stored as 43538 there.
    if (const auto serial = iso.empty() ? std::nullopt : excelSerial(iso))
      return {shortestDecimal(*serial - (ty.d.date1904 ? 1462 : 0)), true, true};
  }
  if (ty.d.numFmtIsNumeric(fmt)) {
    if (auto n = plainNumber(value)) return {std::move(*n), true, false};
  }
  return {std::string(value)};
}

XWrite typedWrite(const Typing& ty, const XSheet& sh, int r, int c, std::string_view key,
                  std::string_view value) {
  const auto def = key.empty() ? nullptr : keyDef(key);
  return typed(ty, sh, r, c, def ? std::string_view(def->type) : std::string_view(), value);
}

// Stricter than typedWrite: "-" matches none of the types typed() takes for dates, so a column
// with no key, or with a key of another type, is written as number or text even in a
// date-formatted cell.
XWrite typedTableWrite(const Typing& ty, const XSheet& sh, int r, int c, std::string_view key,
                       std::string_view value) {
  const auto def = key.empty() ? nullptr : keyDef(key);
  return typed(ty, sh, r, c, def && def->type == "date" ? "date" : "-", value);
}

std::string styleAttr(int s) { return s > 0 ? " s=\"" + std::to_string(s) + "\"" : std::string(); }

// A cell element under the sheet's prefix ns ("x:" or empty).
std::string cellXML(std::string_view ns, std::string_view ref, int s, const XWrite& w) {
  // A number needs no t attribute because numeric is the default cell type. Text goes in as an
  // inline string, which leaves the shared string table untouched, and the space attribute keeps
  // leading and trailing blanks.
  const std::string c(ns);
  std::string out = "<" + c + "c r=\"" + std::string(ref) + "\"" + styleAttr(s);
  if (w.num) return out + "><" + c + "v>" + w.v + "</" + c + "v></" + c + "c>";
  return out + " t=\"inlineStr\"><" + c + "is><" + c + "t xml:space=\"preserve\">" + xesc(w.v) +
         "</" + c + "t></" + c + "is></" + c + "c>";
}

bool flagAttr(std::string_view v) { return v == "1" || v == "true"; }

// The style a new cell of row r, column c takes.
int newCellStyle(const XSheet& sh, int r, int c) {
  // A row's style applies to new cells only when customFormat is set on the row. Otherwise the
  // column default applies, and 0 if there is none.
  if (const auto row = sh.rows.find(r); row != sh.rows.end()) {
    if (flagAttr(row->second->attr("customFormat"))) {
      if (const auto s = intOf(row->second->attr("s"))) return *s;
    }
  }
  const auto it = sh.colStyle.find(c);
  return it == sh.colStyle.end() ? 0 : it->second;
}

// The sheet's bytes with the writes spliced in.
std::string applyWrites(const XSheet& sh, const Writes& writes) {
  if (writes.empty()) return sh.src;
  // The offsets all refer to the original sh.src, so the edits are collected first and applied
  // together at the end. ord records the order in which they were made, which matters when several
  // insertions share one offset.
  std::vector<XEdit> edits;
  int ord = 0;
  std::string newRows;  // for a self-closing sheetData
  for (auto it = writes.begin(); it != writes.end();) {
    const int r = it->first.first;
    // The map is sorted by row, then column, so one row's writes are adjacent and [it, end) covers
    // them in ascending column order.
    auto end = it;
    while (end != writes.end() && end->first.first == r) ++end;
    const auto row = sh.rows.find(r);
    if (row == sh.rows.end()) {
      std::string text = "<" + sh.ns + "row r=\"" + std::to_string(r) + "\">";
      for (auto w = it; w != end; ++w)
        text += cellXML(sh.ns, cellRef(r, w->first.second), newCellStyle(sh, r, w->first.second),
                        w->second);
      text += "</" + sh.ns + "row>";
      // A self-closing sheetData has no inside to insert into. Its rows are gathered here and
      // replace the whole element after the loop.
      if (sh.sheetData->self) {
        newRows += text;
      } else {
        // A new row goes in front of the next higher existing row, or at the end of sheetData,
        // because rows must stay in ascending order.
        const auto next = sh.rows.upper_bound(r);
        const size_t at = next == sh.rows.end() ? sh.sheetData->es : next->second->s;
        edits.push_back({at, at, std::move(text), ord++});
      }
      it = end;
      continue;
    }
    const XNode& rn = *row->second;
    std::string gathered;  // new cells of a self-closing row
    for (; it != end; ++it) {
      const int c = it->first.second;
      const std::string ref = cellRef(r, c);
      // An existing element is replaced whole and keeps its style index. A cell without an element
      // of its own is inserted like a new one.
      if (const XCell* x = sh.cell(r, c); x && x->Node) {
        edits.push_back({x->Node->s, x->Node->e, cellXML(sh.ns, ref, x->S, it->second), ord++});
        continue;
      }
      std::string text = cellXML(sh.ns, ref, newCellStyle(sh, r, c), it->second);
      if (rn.self) {
        gathered += text;
        continue;
      }
      // Starts at the end of the row and moves to the first cell in a higher column. With cells in
      // A, C and F, a write to D lands before F. Cells without an r attribute are passed over
      // since they name no column.
      size_t at = rn.es;
      for (const XNode* k : rn.kids) {
        if (k->name != "c" || !k->hasAttr("r")) continue;
        if (parseRef(k->attr("r")).second > c) {
          at = k->s;
          break;
        }
      }
      edits.push_back({at, at, std::move(text), ord++});
    }
    if (rn.self && !gathered.empty()) {
      // Reopens the self-closing row: its tag keeps its attributes, loses the closing slash and is
      // followed by the gathered cells and an end tag.
      std::string_view tag = trimSpace(rn.raw(sh.src));
      if (tag.ends_with("/>")) tag.remove_suffix(2);
      edits.push_back({rn.s, rn.e, std::string(tag) + ">" + gathered + "</" + sh.ns + "row>", ord++});
    }
  }
  if (!newRows.empty())
    edits.push_back({sh.sheetData->s, sh.sheetData->e,
                     "<" + sh.ns + "sheetData>" + newRows + "</" + sh.ns + "sheetData>", ord++});
  return applyEdits(sh.src, edits);
}

// The text of new row dst modelled on row src (k = dst - src) with the typed values by
// column, and its single-row merges.
std::pair<std::string, std::vector<XRange>> cloneRow(const XSheet& sh, int src, int dst, int k,
                                                     const std::map<int, XWrite>& vals) {
  std::string out = "<" + sh.ns + "row r=\"" + std::to_string(dst) + "\"";
  if (const auto row = sh.rows.find(src); row != sh.rows.end()) {
    for (const XAttr& a : row->second->attrs) {
      // The row number is written anew above. The spans hint is optional and is dropped because
      // the added values may reach columns outside it.
      if (a.name == "r" || a.name == "spans") continue;
      out += " " + std::string(a.name) + "=\"" + xesc(a.value) + "\"";
    }
  }
  out += ">";
  std::map<int, const XCell*> cols;
  if (const auto cells = sh.cells.find(src); cells != sh.cells.end()) {
    for (const XCell& x : cells->second) cols[x.C] = &x;
  }
  // try_emplace adds only columns the source row lacks. Their null pointer marks that there is no
  // cell to copy from, and existing entries stay as they are.
  for (const auto& [c, v] : vals) cols.try_emplace(c, nullptr);
  for (const auto& [c, x] : cols) {
    const std::string ref = cellRef(dst, c);
    int style = 0;
    if (x) {
      style = x->S;
    } else if (const auto it = sh.colStyle.find(c); it != sh.colStyle.end()) {
      style = it->second;
    }
    // A supplied value takes precedence over anything derived from the source row's cell.
    if (const auto v = vals.find(c); v != vals.end()) {
      out += cellXML(sh.ns, ref, style, v->second);
      continue;
    }
    const std::string_view stored = x ? trimSpace(x->V) : std::string_view();
    const std::string_view shown = x ? trimSpace(x->Text) : std::string_view();
    // A whole number without a formula is treated as a running number: 12 in the source row
    // becomes 15 in the row three below. A numeric formula cell fails this test and the next, and
    // becomes an empty styled cell.
    if (x && x->Num && !x->F && wholeRe().full(stored)) {
      long long n = 0;
      // from_chars does not accept a leading "+", so it is stepped over. The pattern guarantees at
      // least one character.
      std::from_chars(stored.data() + (stored[0] == '+'), stored.data() + stored.size(), n);
      out += cellXML(sh.ns, ref, style, {std::to_string(n + k), true, false});
    } else if (x && !x->Num && rowNoRe().full(shown)) {
      // Parsing stops at the dot, which is put back afterwards: "7." with k = 2 becomes "9.",
      // still stored as text.
      long long n = 0;
      std::from_chars(shown.data(), shown.data() + shown.size(), n);
      out += cellXML(sh.ns, ref, style,
                     {std::to_string(n + k) + (shown.ends_with('.') ? "." : "")});
    } else {
      // Other content is not copied. The empty cell only carries the style on, so borders and
      // formats continue into the new row.
      out += "<" + sh.ns + "c r=\"" + ref + "\"" + styleAttr(style) + "/>";
    }
  }
  out += "</" + sh.ns + "row>";
  std::vector<XRange> merges;
  // A merge that spans several rows is not copied, since it cannot be repeated within one row.
  for (const XRange& g : sh.merges) {
    if (g.R1 == src && g.R2 == src) merges.push_back({dst, g.C1, dst, g.C2});
  }
  return {sortRowCells(out, sh.ns), std::move(merges)};
}

// Package paths of the relationships of a part whose type ends with one of the names.
std::vector<std::string> relsOfType(std::string_view rels, std::string_view dir,
                                    std::initializer_list<std::string_view> types) {
  // Text that is empty or does not parse gives an empty list, so callers simply find nothing to
  // update. Types are compared by their ending, which leaves the namespace part of the URI out of
  // the test.
  std::vector<std::string> out;
  if (rels.empty()) return out;
  auto tree = parseXSpan(rels);
  if (!tree) return out;
  localNames(*tree, kNsPkgRel);
  const auto targets = relMap(rels, dir);
  for (const XNode* r : tree->root().findAll("Relationship")) {
    const std::string_view type = r->attr("Type");
    if (std::ranges::none_of(types, [&](std::string_view t) { return type.ends_with(t); }))
      continue;
    if (const auto it = targets.find(std::string(r->attr("Id"))); it != targets.end())
      out.push_back(it->second);
  }
  return out;
}

}  // namespace

std::string shortestDecimal(double v) {
  // 400 bytes are enough for any finite double: the largest has 309 digits before the point, and
  // the smallest need roughly 330 characters in fixed notation.
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (ec != std::errc{}) return std::to_string(v);
  return std::string(buf, end);
}

std::optional<std::string> plainNumber(std::string_view value) {
  const std::string_view t = trimSpace(value);
  if (!plainNumRe().full(t)) return std::nullopt;
  const auto n = parseNum(t);
  if (!n || !std::isfinite(*n)) return std::nullopt;
  // Negative zero is turned into plain zero, so "-0.00" yields "0". Trailing zeros go as well:
  // "2.50" yields "2.5".
  return shortestDecimal(*n == 0 ? 0.0 : *n);
}

std::string setFullCalc(std::string_view wb, std::string_view ns) {
  const std::string tag = "<" + std::string(ns) + "calcPr";
  const size_t at = wb.find(tag);
  if (wb.find("fullCalcOnLoad") != std::string_view::npos || at == std::string_view::npos)
    return std::string(wb);
  // Inserting right after the tag name works whether the element is self-closing or not, and
  // whatever attributes follow.
  std::string out(wb.substr(0, at + tag.size()));
  out += " fullCalcOnLoad=\"1\"";
  out += wb.substr(at + tag.size());
  return out;
}

// Works in stages whose order matters. Fields and tables are first turned into pending cell writes
// and row blocks per sheet, without touching any text. Then the cell writes are spliced in, then
// the blocks are inserted and references elsewhere are moved, and last come the workbook's
// calculation flag and the calculation chain. The document itself stays unchanged; changed texts
// collect in repl and go to pkg.write.
Result<std::string> XlsxDoc::write(const std::map<std::string, Field>& fields,
                                   const std::map<std::string, Table>& tables,
                                   std::string_view dateFmt) const {
  const Typing ty{*this, dateFmt};
  // Indexed like sheets, as is blocks, so anchors must be range-checked before they are used as an
  // index.
  std::vector<Writes> writes(sheets.size());
  std::vector<std::vector<XIns>> blocks(sheets.size());

  for (const FieldSpec& spec : fspecs) {
    const auto f = fields.find(spec.id);
    const auto a = anchors.find(spec.id);
    if (f == fields.end() || a == anchors.end() || f->second.conf == "skip") continue;
    const std::string_view value = trimSpace(f->second.value);
    const XAnchor& an = a->second;
    if (value.empty() || an.Sheet < 0 || size_t(an.Sheet) >= sheets.size()) continue;
    const XSheet& sh = *sheets[size_t(an.Sheet)];
    const XCell* x = sh.cell(an.R, an.C);
    const std::string_view shown = x ? std::string_view(x->Text) : std::string_view();
    XWrite w;
    // Box and inline answers are written as text whatever the cell's number format, since num
    // stays false. Only the other modes go through the typing rules.
    if (an.Mode == "box") {
      w.v = tickBoxes(shown, value);
    } else if (an.Mode == "inline") {
      // Only the first filler is replaced and the text on both sides is kept. Without a filler the
      // cell is left alone.
      const auto m = fillerRe().find(shown);
      if (!m) continue;
      w.v = std::string(shown.substr(0, m->pos())) + std::string(value) +
            std::string(shown.substr(m->end()));
    } else {
      w = typedWrite(ty, sh, an.R, an.C, f->second.key, value);
    }
    // A later write to the same cell replaces an earlier one. Tables are handled after fields, so
    // a table value wins.
    writes[size_t(an.Sheet)][{an.R, an.C}] = std::move(w);
  }

  for (const auto& [id, ta] : tanch) {
    const auto t = tables.find(id);
    if (t == tables.end() || t->second.data.empty() || ta.Sheet < 0 ||
        size_t(ta.Sheet) >= sheets.size())
      continue;
    const XSheet& sh = *sheets[size_t(ta.Sheet)];
    const Table& tb = t->second;
    auto keyOf = [&](size_t j) {
      return j < tb.cols.size() ? std::string_view(tb.cols[j].key) : "";
    };
    XIns ins{.after = ta.Last};
    for (size_t i = 0; i < tb.data.size(); ++i) {
      const auto& row = tb.data[i];
      // Rows that fit the existing region fill it in place. With First 5 and Last 8, data rows 0
      // to 3 go to sheet rows 5 to 8, and row 4 is the first to be cloned, as row 9.
      if (int(i) <= ta.Last - ta.First) {
        const int r = ta.First + int(i);
        for (size_t j = 0; j < ta.Cols.size() && j < row.size(); ++j) {
          // Only placeholder cells are filled, so text already printed in the form stays.
          if (row[j].empty() || !isPlaceholder(sh.text(r, ta.Cols[j]))) continue;
          const auto [ar, ac] = sh.anchorOf(r, ta.Cols[j]);
          if (const XCell* x = sh.cell(ar, ac); x && x->F) continue;  // never over a formula
          writes[size_t(ta.Sheet)][{ar, ac}] = typedTableWrite(ty, sh, ar, ac, keyOf(j), row[j]);
        }
        continue;
      }
      std::map<int, XWrite> vals;
      // Values are typed against the region's last row, because the cloned rows take their styles
      // from it.
      for (size_t j = 0; j < ta.Cols.size() && j < row.size(); ++j) {
        if (!row[j].empty())
          vals[ta.Cols[j]] = typedTableWrite(ty, sh, ta.Last, ta.Cols[j], keyOf(j), row[j]);
      }
      // Counted in the sheet's original numbering, as if no other block had been inserted. The
      // bottom-up order of insertion further down keeps this number correct.
      const int dst = ta.First + int(i);
      auto [text, merges] = cloneRow(sh, ta.Last, dst, dst - ta.Last, vals);
      ins.rows.push_back(std::move(text));
      ins.merges.insert(ins.merges.end(), merges.begin(), merges.end());
    }
    ins.k = int(ins.rows.size());
    if (ins.k > 0) blocks[size_t(ta.Sheet)].push_back(std::move(ins));
  }

  // Searched across all sheets, because a formula on one sheet may depend on a cell written on
  // another.
  bool formulas = false;
  for (const auto& sh : sheets) {
    for (const auto& [r, row] : sh->cells) {
      for (const XCell& x : row) formulas = formulas || x.F;
    }
  }

  // Every part this call changes, by package path.
  std::map<std::string, std::string> repl;
  // Returns the working copy of a part, created from the stored text on first use, so successive
  // changes build on each other. The reference stays valid while other parts are added because
  // std::map does not move its elements.
  auto current = [&](const std::string& part, std::string_view stored) -> std::string& {
    auto it = repl.find(part);
    if (it == repl.end()) it = repl.emplace(part, std::string(stored)).first;
    return it->second;
  };
  // Has to run before any rows are inserted: applyWrites uses offsets into the original sheet
  // text, which growth would make wrong.
  for (size_t si = 0; si < sheets.size(); ++si) {
    if (!writes[si].empty()) repl[sheets[si]->Part] = applyWrites(*sheets[si], writes[si]);
  }
  std::string wb(wbSrc);
  bool grew = false;
  for (size_t si = 0; si < sheets.size(); ++si) {
    if (blocks[si].empty()) continue;
    const XSheet& sh = *sheets[si];
    // The lowest block goes first, so the row numbers of blocks above it still hold. With tables
    // ending at rows 8 and 20, growing the first by 3 beforehand would have moved the second to
    // 23.
    std::ranges::stable_sort(blocks[si], std::greater<>{}, &XIns::after);
    std::string& xml = current(sh.Part, sh.src);
    const std::string dir = dirOf(sh.Part);
    const auto owned = relsOfType(partText(pkg, sh.Rels), dir, {"/table", "/comments"});
    for (const XIns& b : blocks[si]) {
      grew = true;
      // The rows below are moved first to open the gap. Rows inserted earlier would be shifted
      // too, and the new merges already carry their final row numbers, so they are added last.
      xml = addMerges(insertRowsAfter(shiftSheetRows(xml, sh.Name, b.after, b.k, sh.ns), b.after,
                                      b.rows, sh.ns),
                      b.merges, sh.ns);
      if (!sh.drawing.empty()) {
        if (const std::string_view d = partText(pkg, sh.drawing);
            !d.empty() || repl.contains(sh.drawing)) {
          std::string& dx = current(sh.drawing, d);
          dx = shiftDrawing(dx, b.after, b.k);
        }
      }
      for (const std::string& part : owned) {
        if (const std::string_view p = partText(pkg, part); !p.empty()) {
          std::string& px = current(part, p);
          px = shiftRefAttrs(px, b.after, b.k);
        }
      }
      wb = shiftDefinedNames(wb, sh.Name, b.after, b.k, wbNs);
      for (size_t o = 0; o < sheets.size(); ++o) {
        // The grown sheet's own formulas were already moved by shiftSheetRows; a second pass would
        // move them twice.
        if (o == si) continue;
        const XSheet& other = *sheets[o];
        const auto it = repl.find(other.Part);
        // Starts from the changed text if there is one, so cell writes and earlier shifts in that
        // sheet are kept.
        const std::string_view text = it == repl.end() ? std::string_view(other.src) : it->second;
        std::string moved = shiftForeignFormulas(text, sh.Name, b.after, b.k, other.ns);
        // Stored only when something moved, so a sheet without such references is still copied as
        // it was.
        if (moved != text) repl[other.Part] = std::move(moved);
      }
    }
  }
  if (repl.empty()) return pkg.write({});

  // The stored results of formulas may no longer fit the written values, so the application is
  // told to recalculate when it opens the file.
  if (formulas && !wbSrc.empty()) wb = setFullCalc(wb, wbNs);
  if (wb != wbSrc) repl[wbPart] = std::move(wb);

  // Shifted rows make the calculation chain stale; full calculation on load rebuilds it.
  std::set<std::string, std::less<>> omit;
  if (grew) {
    const std::string wbRels = relsOf(wbPart);
    const std::string_view relsText = partText(pkg, wbRels);
    for (const std::string& chain : relsOfType(relsText, dirOf(wbPart), {"/calcChain"})) {
      omit.insert(chain);
      const std::string_view ct = partText(pkg, "[Content_Types].xml");
      // The leading slash and closing quote tie the match to the full end of the part name, so a
      // longer name that merely begins the same way is not dropped.
      const std::string dropped = dropElements(ct, "Override", "/" + chain + "\"");
      if (dropped != ct) repl["[Content_Types].xml"] = dropped;
    }
    // The relationship goes together with the part and its content type entry, since a
    // relationship to an absent part would leave the package inconsistent.
    if (!omit.empty()) repl[wbRels] = dropElements(relsText, "Relationship", "calcChain");
  }
  return pkg.write(repl, omit);
}

}  // namespace brinmar::docs
