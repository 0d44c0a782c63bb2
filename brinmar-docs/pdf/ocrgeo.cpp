#include "pdf/ocrgeo.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
#include <optional>

#include "platform/text.h"

namespace brinmar::docs {
namespace {

using brinmar::Regex;

double number(std::string_view s) {
  s = trimSpace(s);
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || !std::isfinite(v)) return 0;
  return v;
}

std::vector<std::string_view> splitAt(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    const size_t at = s.find(sep, start);
    if (at == std::string_view::npos) {
      out.push_back(s.substr(start));
      return out;
    }
    out.push_back(s.substr(start, at - start));
    start = at + 1;
  }
}

int wordCount(std::string_view s) {
  int n = 0;
  bool in = false;
  for (size_t i = 0; i < s.size();) {
    const char32_t c = brinmar::nextRune(s, i);
    const bool blank = brinmar::isUnicodeSpace(c);
    if (!blank && !in) ++n;
    in = !blank;
  }
  return n;
}

bool ruleText(std::string_view t) { return !t.empty() && ocrRuleTextRe().search(t); }
bool hasLetter(std::string_view t) { return ocrLetterRe().search(t); }

double overlapArea(double ax, double ay, double aw, double ah, double bx, double by, double bw,
                   double bh) {
  const double w = std::min(ax + aw, bx + bw) - std::max(ax, bx);
  const double h = std::min(ay + ah, by + bh) - std::max(ay, by);
  return w > 0 && h > 0 ? w * h : 0;
}

// Only the characters a bar drawn on a vertical rule reads as.
bool barText(std::string_view t) {
  if (t.empty()) return false;
  return t.find_first_not_of("|[]!lI") == std::string_view::npos;
}

}  // namespace

const Regex& ocrRuleTextRe() {
  static const Regex re("^[_\\-—–.…=~]{3,}$");
  return re;
}
const Regex& ocrFillInRe() {
  static const Regex re("[_]{3,}|\\.{5,}|…{2,}");
  return re;
}
const Regex& ocrBoxRe() {
  static const Regex re(
      "^([\\[(|]?[\\s_\\-.]?[\\])|]|[C(][\\])|J]|□|☐|❑|❒|▢|\\|_\\||[Oo0D]|\\[[xX✓✔]\\]|[☒☑])$",
      Regex::kDollarEndOnly);
  return re;
}
const Regex& ocrLetterRe() {
  static const Regex re("\\pL");
  return re;
}
const Regex& ocrNumOnlyRe() {
  static const Regex re("^[\\d\\s.,:/\\-()]+$", Regex::kDollarEndOnly);
  return re;
}
const Regex& ocrShortRe() {
  static const Regex re("^[\\pL][\\pL\\d&/().,:'’\\-]{1,14}$", Regex::kDollarEndOnly);
  return re;
}
const Regex& ocrNumberedRe() {
  static const Regex re("^(\\d{1,2}[.)]|[IVX]{1,4}[.)]|[A-H][.)])\\s");
  return re;
}
const Regex& ocrYesNoRe() {
  static const Regex re(
      "^(yes|no|n/a|na|arrival|departure|arr|dep|male|female|m|f|loaded|ballast|in|out|да|нет|si|"
      "sí|não|nao|oui|non|是|否)[.,:;)]*$",
      Regex::kCaseless | Regex::kDollarEndOnly);
  return re;
}
const Regex& ocrSentEndRe() {
  static const Regex re("[.;!?][\"”)]*$", Regex::kDollarEndOnly);
  return re;
}
const Regex& ocrDigitRe() {
  static const Regex re("\\d");
  return re;
}

std::vector<ocrWord> parseTSV(std::string_view tsv, double dpi) {
  const double k = 72 / (dpi > 0 ? dpi : 72);
  std::vector<ocrWord> out;
  for (std::string_view line : splitAt(tsv, '\n')) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.starts_with("5\t")) continue;
    const std::vector<std::string_view> col = splitAt(line, '\t');
    if (col.size() < 12 || col[0] != "5") continue;
    const double left = number(col[6]), top = number(col[7]);
    const double width = number(col[8]), height = number(col[9]);
    const double conf = number(col[10]);
    if (width <= 0 || height <= 0) continue;
    std::string text(col[11]);
    for (size_t i = 12; i < col.size(); ++i) (text += ' ') += col[i];
    ocrWord w{.T = std::string(trimSpace(text)),
              .X = left * k,
              .Y = top * k,
              .W = width * k,
              .H = height * k,
              .Conf = conf};
    if (!w.T.empty()) {
      if (conf < 30 && !ruleText(w.T) && !ocrFillInRe().search(w.T) && !ocrBoxRe().search(w.T) &&
          !ocrShortRe().search(w.T))
        continue;
    } else if (width >= 5 * height && w.H <= 8) {
      w.Rule = 'h';
    } else if (height >= 5 * width && w.W <= 8) {
      w.Rule = 'v';
    } else {
      continue;
    }
    out.push_back(std::move(w));
  }
  return out;
}

std::vector<ocrWord> withBoxes(const std::vector<ocrWord>& words,
                               const std::vector<std::vector<double>>& boxes, double dpi) {
  if (boxes.empty()) return words;
  const double k = 72 / std::max(dpi, 1.0);
  std::vector<ocrWord> out;
  for (const std::vector<double>& b : boxes) {
    if (b.size() < 4) continue;
    ocrWord box{
        .X = b[0] * k, .Y = b[1] * k, .W = b[2] * k, .H = b[3] * k, .Conf = 100, .Box = true};
    const double area = box.W * box.H;
    // A square inside a long word, or inside a short word of letters that is no reading of
    // a box (the "o" of "of" looks square at 100 dpi), is part of the word.
    const bool inWord = std::ranges::any_of(words, [&](const ocrWord& w) {
      if (w.Box) return false;
      const bool word = brinmar::runeCount(w.T) >= 4 || (hasLetter(w.T) && !ocrBoxRe().search(w.T));
      return word && overlapArea(w.X, w.Y, w.W, w.H, box.X, box.Y, box.W, box.H) > 0.3 * area;
    });
    if (!inWord) out.push_back(box);
  }
  const size_t nBoxes = out.size();
  for (const ocrWord& w : words) {
    const bool reading =
        !w.Box && brinmar::runeCount(w.T) < 4 &&
        std::any_of(out.begin(), out.begin() + nBoxes, [&](const ocrWord& b) {
          return overlapArea(w.X, w.Y, w.W, w.H, b.X, b.Y, b.W, b.H) > 0.4 * w.W * w.H;
        });
    if (!reading) out.push_back(w);
  }
  return out;
}

std::vector<ocrWord> withRules(const std::vector<ocrWord>& words,
                               const std::vector<std::vector<double>>& rules, double dpi) {
  if (rules.empty()) return words;
  const double k = 72 / std::max(dpi, 1.0);
  std::vector<ocrWord> lines;
  for (const std::vector<double>& r : rules) {
    if (r.size() < 4 || r[2] <= 0 || r[3] <= 0) continue;
    lines.push_back({.X = r[0] * k,
                     .Y = r[1] * k,
                     .W = r[2] * k,
                     .H = r[3] * k,
                     .Conf = 100,
                     .Rule = r[2] >= r[3] ? 'h' : 'v'});
  }
  std::vector<ocrWord> out;
  for (const ocrWord& w : words) {
    const bool loose =
        w.Rule && std::ranges::any_of(lines, [&](const ocrWord& l) {
          return l.Rule == w.Rule && overlapArea(w.X, w.Y, w.W, w.H, l.X, l.Y, l.W, l.H) > 0;
        });
    if (!loose) out.push_back(w);
  }
  out.insert(out.end(), lines.begin(), lines.end());
  return out;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::ranges::sort(v);
  return v[v.size() / 2];
}

std::vector<ocrRow> ocrRows(const std::vector<ocrWord>& words) {
  std::vector<ocrWord> sorted = words;
  std::ranges::stable_sort(sorted, {}, [](const ocrWord& w) { return w.Y + w.H / 2; });
  std::vector<ocrRow> rows;
  for (ocrWord& w : sorted) {
    const bool loose = w.Box || ruleText(w.T);
    const double cy = w.Y + w.H / 2;
    ocrRow* into = nullptr;
    for (size_t back = 0; back < 3 && back < rows.size(); ++back) {
      ocrRow& r = rows[rows.size() - 1 - back];
      const double tol = loose ? r.H * 0.5 + w.H * 0.6 + 1.5 : std::min(w.H, r.H) * 0.5 + 1.2;
      if (std::abs((r.Top + r.Bot) / 2 - cy) <= tol) {
        into = &r;
        break;
      }
    }
    if (!into) {
      rows.push_back({.Top = w.Y, .Bot = w.Y + w.H, .H = w.H});
      into = &rows.back();
    }
    if (!loose) {
      into->Top = std::min(into->Top, w.Y);
      into->Bot = std::max(into->Bot, w.Y + w.H);
    }
    into->Words.push_back(std::move(w));
  }
  for (ocrRow& r : rows) {
    std::vector<double> hs;
    for (const ocrWord& w : r.Words)
      if (!w.Box && hasLetter(w.T) && !ruleText(w.T)) hs.push_back(w.H);
    if (!hs.empty()) {
      r.H = median(std::move(hs));
      if (r.H < 4) r.H = 8;
    }
    std::ranges::stable_sort(r.Words, {}, &ocrWord::X);
  }
  return rows;
}

bool boxLikeToken(std::string_view t, std::string_view prev, std::string_view next) {
  if (t.empty()) return false;
  if (t == "0" || t == "D" || t == "O" || t == "o")
    return ocrYesNoRe().search(next) || ocrYesNoRe().search(prev);
  return true;
}

std::vector<ocrItem> ocrItems(const ocrRow& row, const std::vector<ocrWord>& vrules) {
  const double gap = std::max(1.25 * row.H, 6.0);
  const double cy = (row.Top + row.Bot) / 2;
  std::vector<double> splits;
  for (const ocrWord& v : vrules)
    if (v.Y - 2 <= cy && cy <= v.Y + v.H + 2) splits.push_back(v.X + v.W / 2);
  const auto splitIn = [&](double lo, double hi) {
    return std::ranges::any_of(splits, [&](double s) { return lo < s && s < hi; });
  };

  std::vector<ocrItem> items;
  std::optional<ocrItem> cur;
  const auto close = [&] {
    if (cur) items.push_back(std::move(*cur));
    cur.reset();
  };
  // Whether the next text of the row joins the current item.
  const auto joins = [&](double x1) {
    return cur && x1 - cur->X2 < gap && !trimSpace(cur->T).ends_with(':');
  };

  const std::vector<ocrWord>& ws = row.Words;
  for (size_t i = 0; i < ws.size(); ++i) {
    const ocrWord& w = ws[i];
    const double x1 = w.X, x2 = w.X + w.W, y1 = w.Y, y2 = w.Y + w.H;
    if (!w.Box && barText(w.T) && splitIn(x1 - 3, x2 + 3)) {
      close();
      continue;
    }
    if (cur && splitIn(cur->X2 - 1, x1 + 1)) close();
    bool box = w.Box;
    if (!box && ocrBoxRe().search(w.T)) {
      const std::string_view prev = i > 0 ? std::string_view(ws[i - 1].T) : "";
      const std::string_view next = i + 1 < ws.size() ? std::string_view(ws[i + 1].T) : "";
      box = w.H < 1.8 * row.H && 0.55 * row.H <= w.W && w.W <= 1.8 * row.H && 0.55 < w.W / w.H &&
            w.W / w.H < 1.8 && boxLikeToken(w.T, prev, next);
    }
    if (box) {
      close();
      items.push_back({.Kind = "box", .T = "☐", .X1 = x1, .Y1 = y1, .X2 = x2, .Y2 = y2});
      continue;
    }
    if (w.Rule == 'h' || ruleText(w.T)) {
      close();
      items.push_back({.Kind = "fill", .X1 = x1, .Y1 = y1, .X2 = x2, .Y2 = y2});
      continue;
    }
    if (w.Rule == 'v' || w.T.empty()) continue;
    if (auto m = ocrFillInRe().find(w.T)) {
      const std::string_view t = w.T;
      const size_t s = m->pos(), e = m->end();
      const double cw = w.W / double(std::max<size_t>(brinmar::runeCount(t), 1));
      const double v = x1 + double(brinmar::runeCount(t.substr(0, s))) * cw;
      const double u = x1 + double(brinmar::runeCount(t.substr(0, e))) * cw;
      if (const std::string_view before = trimSpace(t.substr(0, s)); !before.empty()) {
        if (joins(x1)) {
          (cur->T += ' ') += before;
          cur->X2 = v;
          ++cur->N;
        } else {
          close();
          cur = ocrItem{.Kind = "text",
                        .T = std::string(before),
                        .X1 = x1,
                        .Y1 = y1,
                        .X2 = v,
                        .Y2 = y2,
                        .N = 1};
        }
      }
      close();
      items.push_back({.Kind = "fill", .X1 = v, .Y1 = y1, .X2 = u, .Y2 = y2});
      if (const std::string_view after = trimSpace(t.substr(e)); !after.empty())
        cur = ocrItem{.Kind = "text",
                      .T = std::string(after),
                      .X1 = u,
                      .Y1 = y1,
                      .X2 = x2,
                      .Y2 = y2,
                      .N = std::max(1, wordCount(after))};
      continue;
    }
    const int n = std::max(1, wordCount(w.T));
    if (joins(x1)) {
      (cur->T += ' ') += w.T;
      cur->X2 = x2;
      cur->Y1 = std::min(cur->Y1, y1);
      cur->Y2 = std::max(cur->Y2, y2);
      cur->N += n;
    } else {
      close();
      cur = ocrItem{.Kind = "text", .T = w.T, .X1 = x1, .Y1 = y1, .X2 = x2, .Y2 = y2, .N = n};
    }
  }
  close();
  for (ocrItem& it : items) it.H = row.H;
  return items;
}

void ocrLink(std::vector<ocrRow>& rows) {
  // Text items by top (ties in page order): an item links only to those starting below it
  // within the link distance, so each item looks at its own band of the page.
  std::vector<ocrItem*> text;
  for (ocrRow& r : rows)
    for (ocrItem& it : r.Items)
      if (it.Kind == "text") text.push_back(&it);
  std::ranges::stable_sort(text, {}, &ocrItem::Y1);
  for (size_t i = 0; i < text.size(); ++i) {
    ocrItem& a = *text[i];
    const double reach = a.Y2 + 0.8 * std::max(a.H, 4.0) + 1;
    auto from = std::ranges::upper_bound(text, a.Y1, {}, &ocrItem::Y1);
    for (auto it = from; it != text.end() && (*it)->Y1 <= reach; ++it) {
      ocrItem& b = **it;
      const double h = std::max(std::min(a.H, b.H), 4.0);
      const double d = b.Y1 - a.Y2;
      if (d < -0.5 * h || d > 0.8 * h + 1) continue;
      const bool apart = std::min(a.X2, b.X2) - std::max(a.X1, b.X1) <= 0;
      if (apart && std::abs(b.X1 - a.X1) > 2 * h) continue;
      if (!a.down || b.Y1 < a.down->Y1) a.down = &b;
      if (!b.up || a.Y1 > b.up->Y1) b.up = &a;
    }
  }
}

bool ocrStrong(const ocrItem& it) { return trimSpace(it.T).ends_with(':'); }

bool ocrInProse(const ocrItem& it) {
  if (it.up && it.up->N >= 3 && !ocrStrong(*it.up) && !ocrSentEndRe().search(trimSpace(it.up->T)))
    return true;
  if (ocrStrong(it)) return false;
  int n = 1;
  for (const ocrItem* p = it.up; p && n < 12 && !ocrStrong(*p); p = p->up) ++n;
  for (const ocrItem* p = it.down; p && n < 12 && !ocrStrong(*p); p = p->down) ++n;
  return n >= 3;
}

int ocrProseWords(const ocrItem& it) {
  if (it.N >= 6) return it.N;
  if (it.N < 2 || (!it.up && !it.down) || ocrStrong(it)) return 0;
  if ((it.up && !ocrStrong(*it.up)) || (it.down && !ocrStrong(*it.down))) return it.N;
  return 0;
}

ProseCount textProse(const std::vector<ProseWord>& words) {
  std::vector<ocrWord> ws;
  ws.reserve(words.size());
  for (const ProseWord& w : words)
    ws.push_back({.T = w.text, .X = w.x, .Y = w.y, .W = w.w, .H = w.h, .Conf = double(w.conf)});
  std::vector<ocrRow> rows = ocrRows(ws);
  for (ocrRow& r : rows) r.Items = ocrItems(r, {});
  ocrLink(rows);
  ProseCount out;
  for (const ocrRow& r : rows)
    for (const ocrItem& it : r.Items) {
      if (it.Kind != "text" || !hasLetter(it.T)) continue;
      if (const int w = ocrProseWords(it); w > 0) {
        ++out.lines;
        out.words += w;
      }
    }
  return out;
}

}  // namespace brinmar::docs
