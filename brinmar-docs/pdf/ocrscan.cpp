#include "pdf/ocrscan.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include "app/ocr.h"
#include "fill/match.h"
#include "fill/table.h"
#include "forms/datefmt.h"
#include "pdf/overlay.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

bool endsColon(std::string_view t) { return trimSpace(t).ends_with(':'); }

bool isText(const ocrItem& it) { return it.Kind == "text"; }

// Whether a text item reaches into the span x1..x2.
bool reaches(const ocrItem& it, double x1, double x2) { return it.X2 > x1 && it.X1 < x2; }

}  // namespace

bool ocrLabelLike(std::string_view s) {
  s = trimSpace(s);
  if (s.empty() || !ocrLetterRe().search(s) || ocrNumOnlyRe().search(s)) return false;
  const size_t n = runeCount(s);
  if (n < 2 || n > 80) return false;
  if (n <= 13) return true;
  if (s.ends_with('.') && s.size() > 30 && !toLower(s).ends_with("no.")) return false;
  return true;
}

std::string cleanOcrLabel(std::string_view s) {
  while (!s.empty() && s.front() == '|') s.remove_prefix(1);
  while (!s.empty() && s.back() == '|') s.remove_suffix(1);
  return cleanLabel(trimSpace(s));
}

std::vector<const ocrItem*> ocrFilledPairs(const std::vector<ocrRow>& rows) {
  struct pair {
    const ocrItem* a;
    const ocrItem* b;
  };
  std::vector<pair> cands;
  for (const ocrRow& r : rows) {
    if (r.Items.size() != 2 || !isText(r.Items[0]) || !isText(r.Items[1])) continue;
    const ocrItem& a = r.Items[0];
    const ocrItem& b = r.Items[1];
    if (ocrStrong(b) || trimSpace(b.T).ends_with('?')) continue;
    if (ocrStrong(a) || b.X1 - a.X2 <= 8 * a.H) cands.push_back({&a, &b});
  }
  std::vector<const ocrItem*> out;
  for (const pair& p : cands) {
    int count = 0;
    bool digit = false;
    for (const pair& q : cands) {
      if (std::abs(q.a->X1 - p.a->X1) > 4 || std::abs(q.b->X1 - p.b->X1) > 4) continue;
      ++count;
      digit = digit || ocrDigitRe().search(q.b->T);
    }
    if ((count >= 3 && digit) || ocrStrong(*p.a)) {
      out.push_back(p.a);
      out.push_back(p.b);
    }
  }
  return out;
}

double overlapFrac(const ocrRect& a, const ocrRect& b) {
  const double w = std::min(a[2], b[2]) - std::max(a[0], b[0]);
  const double h = std::min(a[3], b[3]) - std::max(a[1], b[1]);
  if (w <= 0 || h <= 0) return 0;
  const double small = std::min((a[2] - a[0]) * (a[3] - a[1]), (b[2] - b[0]) * (b[3] - b[1]));
  return small <= 0 ? 0 : w * h / small;
}

std::pair<std::string, int> bestTableKind(const std::vector<std::string>& headers) {
  std::pair<std::string, int> best{"", 0};
  for (const TableDef& def : tableDefs()) {
    std::set<std::string> keys;
    for (const std::string& h : headers) {
      const KeyScore k = matchColumn(h, def.kind);
      if (k.score >= 0.8 && !k.key.empty()) keys.insert(k.key);
    }
    const int n = int(keys.size());
    if (n >= def.min && n > best.second) best = {def.kind, n};
  }
  return best;
}

bool ocrTableUnder(const std::vector<ocrRow>& rows, size_t hi, double lh, double pw,
                   ocrTableGeo& out, const std::vector<ocrWord>& vrules) {
  const ocrRow& head = rows[hi];
  const std::vector<ocrItem>& hs = head.Items;
  if (hs.size() < 3) return false;
  // Column edges: the printed vertical rules that cross the header row, else the headers'
  // left edges (a value starts under its header whether the header is left-aligned or
  // centred; the midpoints between headers put a left-aligned column's values in the next).
  std::vector<double> vx;
  const double cy = (head.Top + head.Bot) / 2;
  for (const ocrWord& w : vrules)
    if (w.Y - 2 <= cy && cy <= w.Y + w.H + 2) vx.push_back(w.X + w.W / 2);
  std::ranges::sort(vx);
  // The rule nearest to the left of `x`, not left of `lo`.
  const auto ruleLeftOf = [&](double x, double lo) -> std::optional<double> {
    std::optional<double> best;
    for (double v : vx)
      if (v <= x && v >= lo) best = v;
    return best;
  };
  std::vector<double> lefts;
  for (size_t i = 0; i < hs.size(); ++i) {
    const double lo = i == 0 ? hs[i].X1 - 150 : hs[i - 1].X2 - 1;
    if (auto v = ruleLeftOf(hs[i].X1 + 2, lo)) {
      lefts.push_back(*v);
    } else {
      const double x = hs[i].X1 - 4;
      lefts.push_back(i == 0 ? x : std::max(x, (hs[i - 1].X2 + hs[i].X1) / 2));
    }
  }
  double last = std::min(pw - 18, hs.back().X2 + 120);
  for (double v : vx)
    if (v >= hs.back().X2 - 2) {
      last = v;
      break;
    }
  out.Cols.clear();
  for (size_t i = 0; i < hs.size(); ++i)
    out.Cols.push_back({lefts[i], i + 1 < hs.size() ? lefts[i + 1] : last});
  const double left = out.Cols.front()[0], right = out.Cols.back()[1];
  out.Top = head.Bot + 1;

  std::vector<double> ys;
  for (size_t r = hi + 1; r < rows.size(); ++r)
    for (const ocrWord& w : rows[r].Words)
      if (w.Rule == 'h' && w.X <= left + 40 && w.X + w.W >= right - 60) ys.push_back(w.Y + w.H / 2);
  std::ranges::sort(ys);
  std::vector<double> lines;
  for (double y : ys)
    if (lines.empty() || y > lines.back() + 3) lines.push_back(y);

  double end = 1e9;
  for (size_t r = hi + 1; r < rows.size(); ++r) {
    const bool stop = std::ranges::any_of(rows[r].Items, [&](const ocrItem& it) {
      return isText(it) && (it.X2 < left || it.X1 > right || endsColon(it.T));
    });
    if (stop) end = std::min(end, rows[r].Top);
  }

  out.RowY.clear();
  if (lines.size() >= 3) {
    std::vector<double> gaps;
    for (size_t i = 1; i < lines.size(); ++i) gaps.push_back(lines[i] - lines[i - 1]);
    const double m = median(gaps);
    std::vector<double> kept;
    for (double y : lines) {
      if (kept.size() == 31 || y > end) break;
      if (!kept.empty()) {
        const double d = y - kept.back();
        if (d < 0.55 * m || d > 1.8 * m) break;
      }
      kept.push_back(y);
    }
    if (kept.size() >= 2) {
      out.Rows = std::min(int(kept.size()) - 1, 30);
      out.Top = kept.front();
      out.Pitch = m;
      out.RowY = std::move(kept);
      return true;
    }
  }
  out.Pitch = 2.1 * lh;
  out.Rows = std::min(30, int((std::min(end, out.Top + 30 * out.Pitch) - out.Top) / out.Pitch));
  return out.Rows > 0;
}

ocrPageFind ocrDetect(const std::vector<ocrWord>& words, const ocrKeepFn& keep, double pw,
                      double ph) {
  // Vertical rules split rows and tables but belong to no row: one spanning a table would
  // stretch the row it joined over the whole table.
  std::vector<ocrWord> vrules, rest;
  for (const ocrWord& w : words) (w.Rule == 'v' ? vrules : rest).push_back(w);
  std::vector<ocrRow> rows = ocrRows(rest);
  for (ocrRow& r : rows) r.Items = ocrItems(r, vrules);
  ocrLink(rows);
  std::vector<double> hs;
  for (const ocrRow& r : rows) hs.push_back(r.H);
  const double lh = std::max(median(std::move(hs)), 9.0);

  ocrPageFind out;
  double titleH = 0;
  for (const ocrRow& r : rows) {
    if (r.Top > ph / 3 || r.Items.empty()) continue;
    const ocrItem& first = r.Items.front();
    if (!isText(first) || !ocrLabelLike(first.T) || runeCount(first.T) <= 4) continue;
    if (r.H > 1.35 * titleH && r.H > 1.35 * lh) {
      titleH = r.H;
      out.title = std::string(trimSpace(first.T));
    }
  }

  std::set<const ocrItem*> used;
  for (const ocrItem* it : ocrFilledPairs(rows)) used.insert(it);
  std::set<const ocrItem*> headings;  // set the section, get no place
  std::vector<ocrWord> hrules;
  for (const ocrWord& w : rest)
    if (w.Rule == 'h') hrules.push_back(w);

  for (size_t i = 0; i < rows.size(); ++i) {
    ocrRow& r = rows[i];
    std::vector<std::string> labels;
    for (const ocrItem& it : r.Items)
      if (isText(it) && ocrLabelLike(it.T) && !endsColon(it.T))
        labels.push_back(cleanOcrLabel(it.T));
    if (labels.size() <= 2 || labels.size() != r.Items.size()) continue;
    const auto [kind, count] = bestTableKind(labels);
    if (kind.empty() || count < 2) continue;
    ocrTableGeo t;
    if (!ocrTableUnder(rows, i, lh, pw, t, vrules)) continue;
    t.Kind = kind;
    t.Headers = std::move(labels);
    out.tables.push_back(std::move(t));
    r.isHead = true;
    for (const ocrItem& it : r.Items) used.insert(&it);
    // The heading just above the header row ("CREW LIST") names the table: no label. Rows of
    // rules only (the table's top line) lie between them.
    for (size_t j = i; j-- > 0;) {
      const ocrRow& above = rows[j];
      if (std::ranges::none_of(above.Items, isText)) continue;
      const bool heading =
          r.Top - above.Bot < 3 * lh && std::ranges::all_of(above.Items, [](const ocrItem& it) {
            return isText(it) && !ocrStrong(it);
          });
      if (heading)
        for (const ocrItem& it : above.Items) headings.insert(&it);
      break;
    }
  }

  std::string section;
  std::vector<ocrArea> found;
  for (size_t ri = 0; ri < rows.size(); ++ri) {
    const ocrRow& r = rows[ri];
    if (r.isHead) continue;
    for (size_t k = 0; k < r.Items.size(); ++k) {
      const ocrItem& it = r.Items[k];
      if (!isText(it) || used.contains(&it)) continue;
      const std::string t(trimSpace(it.T));
      if (auto m = ocrNumberedRe().find(t + " ");
          m && t == toUpper(t) && runeCount(t) > 4 && !t.ends_with(':'))
        section = std::string(trimSpace((t + " ").substr(m->end())));
      if (headings.contains(&it) || !ocrLabelLike(t) || ocrInProse(it)) continue;
      const ocrItem* next = k + 1 < r.Items.size() ? &r.Items[k + 1] : nullptr;
      std::optional<ocrArea> a;
      if (next && next->Kind == "box") {
        ocrArea box{.Kind = "check", .How = "box", .Strong = true};
        for (size_t j = k + 1; j < r.Items.size() && r.Items[j].Kind == "box"; j += 2) {
          const ocrItem& b = r.Items[j];
          std::string opt;
          if (j + 1 < r.Items.size() && isText(r.Items[j + 1])) {
            opt = std::string(trimSpace(r.Items[j + 1].T));
            used.insert(&r.Items[j + 1]);
          }
          box.Opts.push_back(std::move(opt));
          box.Boxes.push_back({b.X1, b.Y1, b.X2, b.Y2});
        }
        if (box.Boxes.size() > 1) box.Kind = "choice";
        box.R = {box.Boxes.front()[0], box.Boxes.front()[1], box.Boxes.back()[2],
                 box.Boxes.back()[3]};
        a = std::move(box);
      } else if (next && next->Kind == "fill") {
        a = ocrArea{.Kind = "text",
                    .R = {next->X1, r.Top - 0.2 * r.H, next->X2, r.Bot},
                    .How = "fill",
                    .Strong = true};
        used.insert(next);
      } else if (ocrStrong(it) || keep(t)) {
        double x2 = next ? next->X1 - 3 : pw - 18;
        for (const ocrWord& v : vrules)
          if (v.X > it.X2 + 1 && x2 > v.X && v.Y <= r.Bot && v.Y + v.H >= r.Top) x2 = v.X - 2;
        // A printed line on the label's baseline, right of it: the value sits on the line.
        const ocrWord* line = nullptr;
        for (const ocrWord& h : hrules) {
          const double y = h.Y + h.H / 2;
          const double x1 = std::max(h.X, it.X2 + 1), x3 = std::min(h.X + h.W, x2);
          if (h.X < it.X2 - 2 || x3 - x1 < 30 || y < (r.Top + r.Bot) / 2 ||
              y > r.Bot + 0.6 * r.H + 1)
            continue;
          if (!line || h.X < line->X) line = &h;
        }
        if (line) {
          const double y = line->Y + line->H / 2;
          a = ocrArea{.Kind = "text",
                      .R = {std::max(line->X, it.X2 + 1), std::min(r.Top, y - 1.2 * r.H),
                            std::min(line->X + line->W, x2), y - 0.5},
                      .How = "fill",
                      .Strong = true};
        } else if (x2 - it.X2 >= std::max(4.5 * r.H, 30.0)) {
          a = ocrArea{.Kind = "text",
                      .R = {it.X2 + 0.6 * r.H, r.Top - 0.25 * r.H, x2, r.Bot + 0.25 * r.H},
                      .How = "text",
                      .Strong = ocrStrong(it)};
        } else if (ri + 1 < rows.size()) {
          const ocrRow& below = rows[ri + 1];
          const double gap = below.Top - r.Bot;
          const bool clear = std::ranges::none_of(below.Items, [&](const ocrItem& b) {
            return isText(b) && reaches(b, it.X1 - 2, it.X2 + 40);
          });
          if (clear && gap > 1.4 * r.H)
            a = ocrArea{
                .Kind = "text",
                .R = {it.X1, r.Bot + 1, std::min(x2, it.X1 + std::max(it.X2 - it.X1, 120.0)),
                      r.Bot + std::min(gap - 1, 2.5 * r.H)},
                .How = "cell",
                .Strong = ocrStrong(it)};
        }
      }
      if (!a) continue;
      a->Label = cleanOcrLabel(it.T);
      if (a->Label.empty() || !labelLike(a->Label)) continue;
      if (a->Section.empty()) a->Section = section;
      found.push_back(std::move(*a));
    }
  }

  double score = 0;
  for (const ocrArea& a : found)
    score += a.How == "box" || a.How == "fill" ? 2 : a.How == "cell" ? 1.5 : a.Strong ? 1 : 0.75;
  for (const ocrRow& r : rows)
    for (const ocrItem& it : r.Items) {
      if (!isText(it) || !ocrLetterRe().search(it.T)) continue;
      if (const int w = ocrProseWords(it); w > 0) {
        ++out.proseLines;
        out.proseWords += w;
      }
    }
  out.prose = (score <= 0 && out.proseLines >= 12) ||
              (score > 0 && out.proseWords >= 40 && out.proseWords > 30 * score);
  for (ocrArea& a : found) {
    const bool dup = std::ranges::any_of(
        out.areas, [&](const ocrArea& k) { return overlapFrac(a.R, k.R) > 0.35; });
    if (!dup) out.areas.push_back(std::move(a));
  }
  return out;
}

bool ocrKeep(std::string_view label) {
  const std::vector<Cand> c = matchLabel(label);
  return !c.empty() && c.front().score >= 0.72;
}

std::array<double, 2> viewToPDF(const std::vector<double>& tf, const pPageInfo& pg, double x,
                                double y) {
  if (tf.size() == 6) {
    const double a = tf[0], b = tf[1], c = tf[2], d = tf[3], e = tf[4], f = tf[5];
    const double det = a * d - b * c;
    if (std::abs(det) > 1e-9) {
      const double xs = x - e, ys = y - f;
      return {(d * xs - c * ys) / det, (a * ys - b * xs) / det};
    }
  }
  return {x + pg.X0, pg.Y0 + pg.H - y};
}

std::vector<double> rectToPDF(const std::vector<double>& tf, const pPageInfo& pg, double x1,
                              double y1, double x2, double y2) {
  const auto p = viewToPDF(tf, pg, x1, y1);
  const auto q = viewToPDF(tf, pg, x2, y2);
  return {std::min(p[0], q[0]), std::min(p[1], q[1]), std::max(p[0], q[0]), std::max(p[1], q[1])};
}

namespace {

pBox boxOf(const std::vector<double>& r) { return {r[0], r[1], r[2], r[3]}; }

}  // namespace

std::unique_ptr<scanLayout> buildScanLayout(PdfDoc pd, const std::vector<OCRPage>& pages,
                                            const ocrKeepFn& keep, bool force) {
  auto out = std::make_unique<scanLayout>();
  int n = 0;
  for (const OCRPage& rec : pages) {
    if (rec.page < 1 || size_t(rec.page) > pd.pages.size()) continue;
    const pPageInfo& pg = pd.pages[size_t(rec.page) - 1];
    const bool own = rec.w > 0 && rec.h > 0;
    const double pw = own ? rec.w : pg.W, ph = own ? rec.h : pg.H;
    const ocrPageFind f = ocrDetect(
        withRules(withBoxes(parseTSV(rec.tsv, rec.dpi), rec.boxes, rec.dpi), rec.rules, rec.dpi),
        keep, pw, ph);
    if (out->titleText.empty()) out->titleText = f.title;
    out->words += f.proseWords;
    if (f.prose) {
      ++out->docPages;
      if (!force) continue;
    }
    const std::string where = std::to_string(rec.page);
    int k = 0;
    for (const ocrArea& a : f.areas) {
      FieldSpec s{.id = fmt::format("o{}_{}", rec.page, ++k),
                  .label = a.Label,
                  .section = a.Section,
                  .kind = a.Kind,
                  .opts = a.Opts,
                  .hint = detectDateStyle(a.Label),
                  .existing = a.Existing,
                  .where = where,
                  .page = rec.page,
                  .rect = rectToPDF(rec.tf, pg, a.R[0], a.R[1], a.R[2], a.R[3]),
                  .near = a.How,
                  .order = n++};
      pAnchor an{.Page = rec.page, .Rect = boxOf(s.rect), .Mode = "text"};
      if (!a.Boxes.empty()) {
        an.Mode = "box";
        for (const ocrRect& b : a.Boxes)
          an.Boxes.push_back(boxOf(rectToPDF(rec.tf, pg, b[0], b[1], b[2], b[3])));
        an.Opts = a.Opts;
      }
      out->anchors[s.id] = std::move(an);
      out->fspecs.push_back(std::move(s));
    }
    k = 0;
    for (const ocrTableGeo& t : f.tables) {
      const std::string id = fmt::format("ot{}_{}", rec.page, ++k);
      scanTable g{.Page = rec.page};
      const bool ruled = t.RowY.size() == size_t(t.Rows) + 1;
      for (int r = 0; r < t.Rows; ++r) {
        const double y1 = ruled ? t.RowY[size_t(r)] : t.Top + r * t.Pitch;
        const double y2 = ruled ? t.RowY[size_t(r) + 1] : y1 + t.Pitch;
        std::vector<ocrRect> cells;
        for (const auto& c : t.Cols)
          cells.push_back(boxOf(rectToPDF(rec.tf, pg, c[0] + 2.5, y1 + 1.5, c[1] - 2.5, y2 - 1.5)));
        g.Cells.push_back(std::move(cells));
      }
      out->tgeo[id] = std::move(g);
      out->tspecs.push_back(TableSpec{.id = id,
                                      .kind = t.Kind,
                                      .title = t.Section,
                                      .headers = t.Headers,
                                      .rows = t.Rows,
                                      .where = where,
                                      .order = n++});
    }
  }
  for (const FieldSpec& s : pd.fspecs) {
    if (out->anchors.contains(s.id)) continue;
    out->fspecs.push_back(s);
    if (auto it = pd.anchors.find(s.id); it != pd.anchors.end()) out->anchors[s.id] = it->second;
  }
  out->pd = std::move(pd);
  return out;
}

std::vector<std::string> scanLayout::dateSamples() const { return {}; }

SpecLists scanLayout::specs() const { return {fspecs, tspecs}; }

std::string scanLayout::title() const { return titleText; }

bool scanLayout::notForm() const {
  return fspecs.empty() && tspecs.empty() && (docPages > 0 || words >= 12);
}

scanLayout::Cells scanLayout::cellFields(const std::map<std::string, Table>& tables) const {
  Cells out;
  for (const auto& [id, geo] : tgeo) {
    auto t = tables.find(id);
    if (t == tables.end()) continue;
    const Table& tb = t->second;
    const std::string conf = tb.conf == "green" ? "yellow" : tb.conf;
    for (size_t r = 0; r < geo.Cells.size() && r < tb.data.size(); ++r)
      for (size_t c = 0; c < geo.Cells[r].size() && c < tb.data[r].size(); ++c) {
        const std::string& v = tb.data[r][c];
        if (trimSpace(v).empty()) continue;
        const ocrRect& cell = geo.Cells[r][c];
        Field f;
        f.id = fmt::format("{}_r{}c{}", id, r + 1, c + 1);
        f.kind = "text";
        f.page = geo.Page;
        f.rect = {cell[0], cell[1], cell[2], cell[3]};
        f.value = v;
        f.conf = conf;
        out.anchors[f.id] = pAnchor{.Page = geo.Page, .Rect = cell, .Mode = "text"};
        out.specs.push_back(f);
        out.fields.emplace(f.id, std::move(f));
      }
  }
  return out;
}

std::map<std::string, Field> scanLayout::overlayFields(const std::map<std::string, Field>& fields,
                                                       const Cells& cells) const {
  std::map<std::string, Field> all = fields;
  for (const auto& [id, f] : cells.fields) all.insert_or_assign(id, f);
  return all;
}

std::string scanLayout::preview(const std::map<std::string, Field>& fields,
                                const std::map<std::string, Table>& tables,
                                std::string_view lang) const {
  const Cells cells = cellFields(tables);
  // The page boxes, the places and the anchors are all the preview reads of a PDF.
  PdfDoc view;
  view.flat = true;
  for (const pPageInfo& p : pd.pages)
    view.pages.push_back({.W = p.W, .H = p.H, .X0 = p.X0, .Y0 = p.Y0, .Rot = p.Rot});
  view.fspecs = fspecs;
  view.fspecs.insert(view.fspecs.end(), cells.specs.begin(), cells.specs.end());
  view.anchors = anchors;
  view.anchors.insert(cells.anchors.begin(), cells.anchors.end());
  return view.preview(overlayFields(fields, cells), tables, lang);
}

Result<std::string> scanLayout::write(const std::map<std::string, Field>& fields,
                                      const std::map<std::string, Table>& tables,
                                      std::string_view) const {
  const Cells cells = cellFields(tables);
  std::map<std::string, pAnchor> all = anchors;
  all.insert(cells.anchors.begin(), cells.anchors.end());
  return writeOverlay(pd.raw, all, overlayFields(fields, cells));
}

}  // namespace brinmar::docs
