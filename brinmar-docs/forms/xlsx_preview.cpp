// The Excel form preview: each visible sheet as an HTML grid with the current values marked.

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fill/options.h"
#include "fill/table.h"
#include "forms/xlsx.h"
#include "platform/text.h"

namespace brinmar::docs {

namespace {

// What a table puts into one cell of the form's own rows. The value is empty when the table has no
// data, the data row is short or the printed text is no placeholder; content() then goes on as if
// no table covered the cell.
struct TabCell {
  std::string tid, value;
};

// A filled table row beyond the form's own empty rows.
struct ExtraRow {
  std::string tid;
  // Both pointers lead into the document's table anchor and the caller's table data, which must
  // stay unchanged while the sheet is drawn.
  const std::vector<int>* cols = nullptr;
  const std::vector<std::string>* cells = nullptr;
};

// Character widths to pixels, 7 a character plus 5: a width of 10 gives 75. A hidden column takes
// 0 whatever width is listed for it.
double colPx(const XSheet& sh, int c) {
  if (auto h = sh.hidC.find(c); h != sh.hidC.end() && h->second) return 0;
  auto w = sh.colW.find(c);
  return (w == sh.colW.end() ? sh.defColW : w->second) * 7 + 5;
}

// Points to pixels: a height of 30 gives 40. A hidden row takes 0.
double rowPx(const XSheet& sh, int r) {
  if (auto h = sh.hidR.find(r); h != sh.hidR.end() && h->second) return 0;
  auto it = sh.rowH.find(r);
  return (it == sh.rowH.end() ? sh.defRowH : it->second) * 4 / 3;
}

// The sum of px over 1..n, from the sheet's default and its listed exceptions only.
template <class Px>
double sizeSum(int n, const std::map<int, double>& sizes, const std::map<int, bool>& hidden,
               double defPx, Px px) {
  if (n <= 0) return 0;
  // Starts from n default sizes and corrects for the listed ones, so the cost does not grow with
  // n. With a default of 64, column 1 at 75 and column 3 hidden, four columns give 256 + 11 - 64 =
  // 203.
  double sum = n * defPx;
  for (const auto& [i, v] : sizes)
    if (i >= 1 && i <= n) sum += px(i) - defPx;
  // An entry that also lists a size is passed over: px gave 0 for it in the loop above, which
  // already took its default off.
  for (const auto& [i, h] : hidden)
    if (h && i >= 1 && i <= n && !sizes.contains(i)) sum -= defPx;
  return sum;
}

double colsBefore(const XSheet& sh, int c) {
  return sizeSum(c - 1, sh.colW, sh.hidC, sh.defColW * 7 + 5, [&](int i) { return colPx(sh, i); });
}

double rowsBefore(const XSheet& sh, int r) {
  return sizeSum(r - 1, sh.rowH, sh.hidR, sh.defRowH * 4 / 3, [&](int i) { return rowPx(sh, i); });
}

// A name not listed here, "thin" among them, becomes the thin solid line. An empty name would too,
// so cellStyle() tests for that first.
const char* borderCSS(std::string_view s) {
  if (s == "hair" || s == "dotted") return "1px dotted #666";
  if (s == "dashed" || s == "dashDot" || s == "dashDotDot" || s == "mediumDashed" ||
      s == "mediumDashDot" || s == "slantDashDot")
    return "1px dashed #666";
  if (s == "medium") return "2px solid #333";
  if (s == "thick" || s == "double") return "3px solid #222";
  return "1px solid #555";
}

// Joins the declarations in a fixed order with ';' between them and none at the end; the result is
// empty when none applies. It is not escaped here: row() does that when it writes the attribute.
std::string cellStyle(const XStyle& st, bool num) {
  std::vector<std::string> d;
  const std::pair<const char*, const std::string*> sides[] = {{"border-left:", &st.BL},
                                                              {"border-right:", &st.BR},
                                                              {"border-top:", &st.BT},
                                                              {"border-bottom:", &st.BB}};
  for (const auto& [name, side] : sides)
    if (!side->empty()) d.push_back(std::string(name) + borderCSS(*side));
  if (auto c = cssColor(st.Fill); !c.empty()) d.push_back("background:" + c);
  if (st.Bold) d.emplace_back("font-weight:700");
  if (st.Ital) d.emplace_back("font-style:italic");
  if (st.Under) d.emplace_back("text-decoration:underline");
  // 10 points become 10 * 4/3 * 0.92 = 12.3 px. Sizes 11 and 0 add no declaration.
  if (st.Size > 0 && st.Size != 11)
    d.push_back(fmt::format("font-size:{:.1f}px", st.Size * 4 / 3 * 0.92));
  if (st.Color != "000000")
    if (auto c = cssColor(st.Color); !c.empty()) d.push_back("color:" + c);
  // An alignment given by the file wins; a number without one goes to the right, as in Excel.
  if (st.HAlign == "right" || (st.HAlign.empty() && num)) {
    d.emplace_back("text-align:right");
  } else if (st.HAlign == "center" || st.HAlign == "centerContinuous") {
    d.emplace_back("text-align:center");
  }
  if (st.VAlign == "top") d.emplace_back("vertical-align:top");
  if (st.VAlign == "center") d.emplace_back("vertical-align:middle");
  if (st.Wrap) d.emplace_back("white-space:pre-wrap");
  std::string out;
  for (const std::string& x : d) {
    if (!out.empty()) out += ';';
    out += x;
  }
  return out;
}

// attr is written as it stands, so it must be a plain attribute name. The other parts are escaped
// here and must come in raw, or they would be escaped twice.
void span(std::string& out, std::string_view cls, std::string_view attr, std::string_view id,
          std::string_view text) {
  out += "<span class=\"";
  out += htmlEscape(cls);
  out += "\" ";
  out += attr;
  out += "=\"";
  out += htmlEscape(id);
  out += "\">";
  out += htmlEscape(text);
  out += "</span>";
}

// Draws one sheet. The constructor sorts the fields, labels and table values of the sheet by cell,
// so that draw() can go through the grid once and look each cell up. It keeps references and
// pointers to its arguments and must not outlive them.
class SheetDraw {
 public:
  SheetDraw(const XlsxDoc& doc, const XSheet& sh, int si,
            const std::map<std::string, Field>& fields, const std::map<std::string, Table>& tables)
      : doc_(doc), sh_(sh), fields_(fields) {
    for (const auto& [id, a] : doc.anchors) {
      if (a.Sheet != si) continue;
      // emplace keeps the first id when two fields name the same cell.
      target_.emplace(cellKey(a.R, a.C), &id);
      // LR is 0 when there is no label. A label in the target cell itself gets no entry, as that
      // cell is marked for the field.
      if (a.LR > 0 && (a.LR != a.R || a.LC != a.C)) label_.emplace(cellKey(a.LR, a.LC), &id);
    }
    for (const auto& [tid, ta] : doc.tanch) {
      if (ta.Sheet != si) continue;
      auto t = tables.find(tid);
      const std::vector<std::vector<std::string>>* data =
          t == tables.end() ? nullptr : &t->second.data;
      for (int r = ta.First; r <= ta.Last; ++r)
        for (size_t j = 0; j < ta.Cols.size(); ++j) {
          const size_t i = size_t(r - ta.First);
          std::string v;
          // Data row i belongs to form row First + i. Its value shows only where the form prints a
          // placeholder, so a printed row number stays.
          if (data && i < data->size() && j < (*data)[i].size() &&
              isPlaceholder(sh.text(r, ta.Cols[j])))
            v = (*data)[i][j];
          tcell_[cellKey(r, ta.Cols[j])] = {tid, std::move(v)};
        }
      if (!data) continue;
      // Data rows beyond the form's own: with First 4 and Last 5 they start at index 2. Without
      // max(), a Last far enough before First would wrap to a huge index and lose the rows; with
      // it they all count as extra.
      for (size_t i = size_t(std::max(0, ta.Last - ta.First + 1)); i < data->size(); ++i)
        extra_[ta.Last].push_back({tid, &ta.Cols, &(*data)[i]});
    }
  }

  void draw(std::string& out, bool named) {
    double total = 0;
    for (int c = 1; c <= sh_.maxC; ++c) total += colPx(sh_, c);
    const std::string name = htmlEscape(sh_.Name);
    out += "<div class=\"xsheet\" data-sheet=\"" + name + "\">";
    if (named) out += "<div class=\"xs-name\">" + name + "</div>";
    out += fmt::format(
        "<div class=\"xs-wrap\" style=\"width:{0:.0f}px\"><table class=\"xs\" "
        "style=\"width:{0:.0f}px\"><colgroup>",
        total);
    // row() skips the same columns; a col for a hidden one would shift the widths after it.
    for (int c = 1; c <= sh_.maxC; ++c)
      if (!hiddenCol(c)) out += fmt::format("<col style=\"width:{:.0f}px\">", colPx(sh_, c));
    out += "</colgroup>";
    for (int r = 1; r <= sh_.maxR; ++r) {
      if (auto h = sh_.hidR.find(r); h != sh_.hidR.end() && h->second) continue;
      row(out, r, nullptr);
      // Extra rows follow the last form row of their table at once, before the next sheet row.
      if (auto e = extra_.find(r); e != extra_.end())
        for (const ExtraRow& x : e->second) row(out, r, &x);
    }
    out += "</table>";
    for (const XImg& im : sh_.images) picture(out, im);
    out += "</div></div>";
  }

 private:
  bool hiddenCol(int c) const {
    auto h = sh_.hidC.find(c);
    return h != sh_.hidC.end() && h->second;
  }

  // Writes sheet row r, or, with added set, an extra table row that borrows the height, styles and
  // column merges of row r but none of its text.
  void row(std::string& out, int r, const ExtraRow* added) {
    out += added ? "<tr class=\"added\" " : "<tr ";
    out += fmt::format("style=\"height:{:.0f}px\">", rowPx(sh_, r));
    for (int c = 1; c <= sh_.maxC; ++c) {
      if (hiddenCol(c)) continue;
      const XRange a = sh_.rangeOf(r, c);
      // A merged range is drawn once, at its top left cell. An added row compares the column
      // alone, because row r may lie in the lower part of a vertical merge; for the same reason it
      // gets no rowspan.
      if (added ? c != a.C1 : (r != a.R1 || c != a.C1)) continue;
      out += "<td";
      if (a.C2 > a.C1) out += fmt::format(" colspan=\"{}\"", a.C2 - a.C1 + 1);
      if (!added && a.R2 > a.R1) out += fmt::format(" rowspan=\"{}\"", a.R2 - a.R1 + 1);
      const XCell* x = sh_.cell(r, c);
      XStyle st = x ? doc_.style(x->S) : XStyle{};
      // The right and bottom lines of a merged range may be set on its last cell, so they are
      // taken from there when the first cell has none. st is a copy, which leaves the document's
      // style as it was.
      if (a.R2 > a.R1 || a.C2 > a.C1)
        if (const XCell* br = sh_.cell(a.R2, a.C2)) {
          const XStyle& bs = doc_.style(br->S);
          if (st.BR.empty()) st.BR = bs.BR;
          if (st.BB.empty()) st.BB = bs.BB;
        }
      if (auto css = cellStyle(st, x && x->Num); !css.empty())
        out += " style=\"" + htmlEscape(css) + "\"";
      out += '>';
      if (added) {
        for (size_t j = 0; j < added->cols->size(); ++j)
          if ((*added->cols)[j] == c && j < added->cells->size() && !(*added->cells)[j].empty())
            span(out, "tv", "data-tid", added->tid, (*added->cells)[j]);
      } else {
        content(out, r, c, x ? std::string_view(x->Text) : std::string_view{});
      }
      out += "</td>";
    }
    out += "</tr>";
  }

  // The first match decides: a field, then a filled table cell, then a label, then the printed
  // text. A target whose id is not in fields falls through to the later cases.
  void content(std::string& out, int r, int c, std::string_view text) {
    const uint64_t k = cellKey(r, c);
    if (auto t = target_.find(k); t != target_.end())
      if (auto f = fields_.find(*t->second); f != fields_.end()) {
        out += doc_.fieldMarkup(*t->second, f->second, text);
        return;
      }
    if (auto t = tcell_.find(k); t != tcell_.end() && !t->second.value.empty()) {
      span(out, "tv", "data-tid", t->second.tid, t->second.value);
      return;
    }
    if (auto l = label_.find(k); l != label_.end()) {
      span(out, "fl", "data-fid", *l->second, text);
      return;
    }
    out += htmlEscape(text);
  }

  void picture(std::string& out, const XImg& im) const {
    const double left = im.FromCO + colsBefore(sh_, im.FromC);
    const double top = im.FromRO + rowsBefore(sh_, im.FromR);
    double w = im.W, h = im.H;
    // Without a size of its own, the picture reaches to its second corner. Rows count from 1, so a
    // ToR of 0 means there is no such corner.
    if ((w == 0 || h == 0) && im.ToR > 0) {
      w = im.ToCO + colsBefore(sh_, im.ToC) - left;
      h = im.ToRO + rowsBefore(sh_, im.ToR) - top;
    }
    // Written as a negation so that a NaN size is dropped too, along with zero and negative ones.
    if (!(w > 0 && h > 0)) return;
    out += "<img class=\"xs-img\" src=\"";
    out += htmlEscape(im.Data);
    out += fmt::format(
        "\" style=\"left:{:.0f}px;top:{:.0f}px;width:{:.0f}px;height:{:.0f}px\" alt=\"\">", left,
        top, w, h);
  }

  const XlsxDoc& doc_;
  const XSheet& sh_;
  const std::map<std::string, Field>& fields_;
  // The ids are pointers to the keys of the document's anchors.
  std::unordered_map<uint64_t, const std::string*> target_, label_;
  std::unordered_map<uint64_t, TabCell> tcell_;
  std::map<int, std::vector<ExtraRow>> extra_;
};

}  // namespace

std::string cssColor(std::string_view hex) {
  if (hex.size() != 6) return {};
  // The cast matters: isxdigit is undefined for a negative char.
  for (char ch : hex)
    if (!std::isxdigit(static_cast<unsigned char>(ch))) return {};
  return "#" + std::string(hex);
}

void fvSpan(std::string& out, std::string_view id, std::string_view conf, std::string_view value) {
  out += "<span class=\"fv c-";
  out += htmlEscape(conf.empty() ? "red" : conf);
  if (value.empty()) out += " fv-empty";
  out += "\" data-fid=\"";
  out += htmlEscape(id);
  out += "\">";
  out += htmlEscape(value);
  out += "</span>";
}

std::string fvSpan(std::string_view id, std::string_view conf, std::string_view value) {
  std::string out;
  fvSpan(out, id, conf, value);
  return out;
}

// Markup for a field's cell, by the anchor's mode: "box" ticks the printed boxes, "inline"
// replaces the filler run, and otherwise the value takes the place of the whole text.
std::string XlsxDoc::fieldMarkup(const std::string& id, const Field& f,
                                 std::string_view cellText) const {
  const std::string conf = f.conf.empty() ? "red" : f.conf;
  auto a = anchors.find(id);
  const std::string_view mode = a == anchors.end() ? std::string_view{} : a->second.Mode;
  if (mode == "box") {
    const std::string text = f.value.empty() ? std::string(cellText) : tickBoxes(cellText, f.value);
    return "<span class=\"" + htmlEscape("fv c-" + conf) + "\" data-fid=\"" + htmlEscape(id) +
           "\" data-box=\"1\">" + htmlEscape(text) + "</span>";
  }
  // "Name ________ (caps)" with the value "Smith" keeps "Name " and " (caps)" outside the span. A
  // text without a filler run is treated as a whole cell.
  if (mode == "inline")
    if (auto run = fillerRe().find(cellText))
      return htmlEscape(cellText.substr(0, run->pos())) + fvSpan(id, conf, f.value) +
             htmlEscape(cellText.substr(run->end()));
  // A skipped field without a value leaves the form's own text in view instead of an empty mark.
  if (f.conf == "skip" && f.value.empty()) return htmlEscape(cellText);
  return fvSpan(id, conf, f.value);
}

std::string XlsxDoc::preview(const std::map<std::string, Field>& fields,
                             const std::map<std::string, Table>& tables, std::string_view) const {
  // Counts sheets without rows as well, though the loop below draws nothing for them: one filled
  // and one empty visible sheet still give the filled one its name line.
  int visible = 0;
  for (const auto& sh : sheets)
    if (!sh->Hidden) ++visible;
  std::string out;
  for (size_t si = 0; si < sheets.size(); ++si) {
    const XSheet& sh = *sheets[si];
    if (sh.Hidden || sh.maxR < 1) continue;
    SheetDraw(*this, sh, int(si), fields, tables).draw(out, visible > 1);
  }
  return out;
}

}  // namespace brinmar::docs
