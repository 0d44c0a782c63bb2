#include "pdf/places.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>

#include "forms/datefmt.h"
#include "pdf/overlay.h"
#include "pdf/winansi.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

bool upperRune(char32_t c) {
  std::string s;
  appendRune(s, c);
  return isLetter(c) && toLower(s) != s;
}
bool lowerRune(char32_t c) {
  std::string s;
  appendRune(s, c);
  return isLetter(c) && toUpper(s) != s;
}

// Reading order of places on pages: by page; on a page, tops more than 4 points apart put the
// higher first, else the one further left.
bool readsBefore(int pa, const pBox& a, int pb, const pBox& b) {
  if (pa != pb) return pa < pb;
  if (std::abs(a[3] - b[3]) > 4) return a[3] > b[3];
  return a[0] < b[0];
}

const pPageInfo* pageAt(const PdfDoc& doc, int page) {
  return page >= 1 && size_t(page) <= doc.pages.size() ? &doc.pages[size_t(page) - 1] : nullptr;
}

// A page's label-like runs by baseline, each with its place in reading order (line by line,
// left to right), for nearIn.
struct NearIndex {
  struct Run {
    double y;
    size_t seq;
    const pText* t;
    std::string_view s;  // trimmed
  };
  std::vector<Run> runs;  // by y, then seq
  explicit NearIndex(const std::vector<pLine>& lines) {
    size_t seq = 0;
    for (const pLine& line : lines)
      for (const pText& t : line.Items) {
        const std::string_view s = trimSpace(t.S);
        if (labelLike(s)) runs.push_back({t.Y, seq, &t, s});
        ++seq;
      }
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
      return a.y < b.y || (a.y == b.y && a.seq < b.seq);
    });
  }
};

// nearText over a page's text lines: the runs whose baselines can be left of, right of or
// above the rectangle, taken in reading order.
std::string nearIn(const NearIndex& index, bool preferRight, const pBox& r) {
  const auto [x1, y1, x2, y2] = r;
  std::string left, right, above;
  double dl = kInf, dr = kInf, da = kInf;
  const double lo = std::min(y1 - 4, y2 - 1), hi = y2 + std::max({3.0, 24.0, 1.6 * (y2 - y1)});
  std::vector<const NearIndex::Run*> near;
  for (auto it = std::lower_bound(index.runs.begin(), index.runs.end(), lo,
                                  [](const NearIndex::Run&run, double y) { return run.y < y; });
       it != index.runs.end() && it->y <= hi; ++it)
    near.push_back(&*it);
  std::sort(near.begin(), near.end(),
            [](const NearIndex::Run* a, const NearIndex::Run* b) { return a->seq < b->seq; });
  for (const NearIndex::Run* run : near) {
    const pText& t = *run->t;
    const std::string_view s = run->s;
    const double rx = t.X + t.W;
    if (t.Y >= y1 - 3 && t.Y <= y2 + 2 && rx <= x1 + 4 && x1 - rx < 260 && x1 - rx < dl) {
      dl = x1 - rx;
      left = s;
    }
    if (t.Y >= y1 - 4 && t.Y <= y2 + 3 && t.X >= x2 - 2 && t.X - x2 < 120 && t.X - x2 < dr) {
      dr = t.X - x2;
      right = s;
    }
    if (t.Y > y2 - 1 && t.Y < y2 + std::max(24.0, 1.6 * (y2 - y1)) && t.X < x2 && rx > x1 - 30) {
      if (const double score = (t.Y - y2) + 0.05 * std::abs(t.X - x1); score < da) {
        da = score;
        above = s;
      }
    }
  }
  if (preferRight && dr < kInf) return right;
  if (dl < kInf && (dl < 120 || left.ends_with(':') || da == kInf)) return left;
  return da < kInf ? above : std::string();
}

// The label-like run just right of a rectangle on its line (a radio button's caption), or
// empty.
std::string rightIn(const NearIndex& index, const pBox& r) {
  const auto [x1, y1, x2, y2] = r;
  std::string right;
  double dr = kInf;
  size_t seq = 0;
  for (auto it = std::lower_bound(index.runs.begin(), index.runs.end(), y1 - 4,
                                  [](const NearIndex::Run& run, double y) { return run.y < y; });
       it != index.runs.end() && it->y <= y2 + 3; ++it) {
    const pText& t = *it->t;
    const double d = t.X - x2;
    if (t.X >= x2 - 2 && d < 120 && (d < dr || (d == dr && it->seq < seq))) {
      dr = d;
      seq = it->seq;
      right = it->s;
    }
  }
  return right;
}

// Whether a radio state is a widget's number ("0", "12"), which says nothing of its option.
bool indexState(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Indices of a page list sorted by a key of each element (runContent keeps only finite
// coordinates; an element whose key is none is left out).
template <class T, class Key>
std::vector<std::pair<double, size_t>> sortedBy(const std::vector<T>& v, Key key,
                                                const auto& keep) {
  std::vector<std::pair<double, size_t>> out;
  for (size_t k = 0; k < v.size(); ++k)
    if (const double at = key(v[k]); keep(v[k]) && std::isfinite(at)) out.emplace_back(at, k);
  std::sort(out.begin(), out.end());
  return out;
}

// The entries of a sorted index with keys in [lo, hi].
std::span<const std::pair<double, size_t>> keysIn(const std::vector<std::pair<double, size_t>>& v,
                                                  double lo, double hi) {
  auto b = std::lower_bound(v.begin(), v.end(), std::pair<double, size_t>(lo, 0));
  auto e = std::upper_bound(b, v.end(), std::pair<double, size_t>(hi, SIZE_MAX));
  return {b, e};
}

// A text's width in thousandths of an em as Helvetica would draw it; a character Helvetica
// lacks (Cyrillic) counts as an average letter.
double helvUnits(std::string_view utf8) {
  double w = 0;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = winAnsiByte(nextRune(utf8, i));
    w += b ? helvWidth(std::string_view(reinterpret_cast<const char*>(&*b), 1), 1000) : 600;
  }
  return w;
}

// Flat-form detection over one page; places go to the document as they are made.
class FlatPage {
 public:
  FlatPage(PdfDoc& doc, int page, int& counter)
      : doc_(doc), page_(page), info_(doc.pages[size_t(page) - 1]), counter_(counter) {
    usedRules_.assign(info_.Lines.size(), false);
    usedRects_.assign(info_.Rects.size(), false);
    rules_ = sortedBy(
        info_.Lines, [](const pSeg& s) { return s.Y1; },
        [](const pSeg& s) { return std::abs(s.Y1 - s.Y2) <= 0.6 && std::abs(s.X2 - s.X1) >= 30; });
    boxes_ = sortedBy(
        info_.Rects, [](const pRect& b) { return b.Y; },
        [](const pRect& b) { return b.W >= 25 && b.H >= 9 && b.H <= 70; });
    captions_ = sortedBy(
        info_.Rects, [](const pRect& b) { return b.Y + b.H; },
        [](const pRect& b) { return b.W >= 60; });
    itemsByY_ = sortedBy(
        info_.Items, [](const pText& t) { return t.Y; }, [](const pText&) { return true; });
  }

  void run() {
    for (const pLine& line : textLines(info_.Items))
      for (size_t i = 0; i < line.Items.size(); ++i) textBlank(line, i);
    checkBoxes();
  }

 private:
  void place(std::string_view label, std::string mode, std::vector<std::string> opts,
             std::string kind, pBox r, std::vector<pBox> boxes = {}) {
    std::string clean = cleanLabel(label);
    if (clean.empty() || !labelLike(clean) || runeCount(clean) > 90) return;
    const std::string id = "q" + std::to_string(++counter_);
    FieldSpec s{.id = id, .label = clean, .kind = std::move(kind), .opts = opts};
    s.hint = detectDateStyle(clean);
    s.where = std::to_string(page_);
    s.page = page_;
    s.rect = {r[0], r[1], r[2], r[3]};
    doc_.fspecs.push_back(std::move(s));
    doc_.anchors[id] = pAnchor{.Page = page_,
                               .Rect = r,
                               .Mode = std::move(mode),
                               .Boxes = std::move(boxes),
                               .Opts = std::move(opts)};
  }

  void textBlank(const pLine& line, size_t i) {
    const pText& t = line.Items[i];
    if (mayHoldFiller(t.S)) {
      if (auto m = fillerRe().find(t.S)) {
        std::string_view label = trimSpace(std::string_view(t.S).substr(0, m->pos()));
        if (label.empty() && i > 0) label = line.Items[i - 1].S;
        // The filler's ends by the characters' own widths: a leader of dots is far narrower
        // than the label before it, which a share by count would write over.
        const std::string_view s = t.S;
        const double all = helvUnits(s);
        const double a = all > 0 ? helvUnits(s.substr(0, m->pos())) / all : 0;
        const double b = all > 0 ? helvUnits(s.substr(0, m->end())) / all : 1;
        place(label, "", {}, "text",
              {t.X + a * t.W, t.Y - 2.5, t.X + b * t.W, t.Y + 0.85 * t.Size});
        return;
      }
    }
    if (!labelLike(trimSpace(t.S))) return;
    const double right = t.X + t.W;
    // What a label found within 70 points or as a caption comes first; a blank further on
    // its line only when there is none.
    for (const bool far : {false, true}) {
      if (auto k = ruleAfter(line, i, right, far)) {
        const pSeg& s = info_.Lines[*k];
        usedRules_[*k] = true;
        // A rule may start under the label's end; the value starts after it.
        const double x2 = std::max(s.X1, s.X2);
        place(t.S, "", {}, "text",
              {std::clamp(right + 1, std::min(s.X1, s.X2), x2), s.Y1 + 0.8, x2, s.Y1 + t.Size + 3});
        return;
      }
      if (auto k = boxAfter(t, right, far)) {
        const pRect& b = info_.Rects[*k];
        usedRects_[*k] = true;
        place(t.S, "", {}, "text", {b.X + 2, b.Y + 1, b.X + b.W - 2, b.Y + b.H - 1});
        return;
      }
      if (auto k = far ? std::optional<size_t>() : captionBox(t)) {
        const pRect& b = info_.Rects[*k];
        usedRects_[*k] = true;
        place(t.S, "", {}, "text", {b.X + 3, b.Y + 2, b.X + b.W - 3, t.Y - 2});
        return;
      }
    }
  }

  // The nearest of two candidates (gap, index), the lower index on equal gaps.
  static void nearer(std::optional<size_t>& best, double& bestGap, size_t k, double gap) {
    if (gap < bestGap || (gap == bestGap && best && k < *best)) {
      bestGap = gap;
      best = k;
    }
  }

  // Whether nothing is drawn or written between a run's end and a blank starting at `left`
  // on the run's line: no other rule, box edge or text crosses the gap there.
  bool clearBetween(const pText& t, double right, double left, std::optional<size_t> rule,
                    std::optional<size_t> rect) const {
    const double x1 = right + 2, x2 = left - 2, y1 = t.Y - 3, y2 = t.Y + 0.7 * t.Size;
    if (x2 <= x1) return true;
    auto crosses = [&](double ax, double bx, double ay, double by) {
      return std::max(ax, bx) > x1 && std::min(ax, bx) < x2 && std::max(ay, by) >= y1 &&
             std::min(ay, by) <= y2;
    };
    for (size_t k = 0; k < info_.Lines.size(); ++k) {
      const pSeg& s = info_.Lines[k];
      if (k != rule && crosses(s.X1, s.X2, s.Y1, s.Y2)) return false;
    }
    for (size_t k = 0; k < info_.Rects.size(); ++k) {
      const pRect& b = info_.Rects[k];
      if (k == rect) continue;
      for (double edge : {b.X, b.X + b.W})
        if (crosses(edge, edge, b.Y, b.Y + b.H)) return false;
    }
    for (const auto& [y, k] : keysIn(itemsByY_, y1 - 0.5 * t.Size, y2)) {
      const pText& o = info_.Items[k];
      if (&o != &t && o.X + o.W > x1 && o.X < x2) return false;
    }
    return true;
  }

  // The nearest unused horizontal rule of 30 points or more that starts after the run, on its
  // baseline, with no later run of the line in between: within 70 points, or (`far`) the
  // nearest further one when nothing at all lies between them.
  std::optional<size_t> ruleAfter(const pLine& line, size_t i, double right, bool far) const {
    const pText& t = line.Items[i];
    const double next = i + 1 < line.Items.size() ? line.Items[i + 1].X : kInf;
    std::optional<size_t> best;
    double gap = kInf;
    for (const auto& [y, k] : keysIn(rules_, t.Y - 7, t.Y + 2.5)) {
      if (usedRules_[k]) continue;
      const pSeg& s = info_.Lines[k];
      const double left = std::min(s.X1, s.X2);
      if (left < right - 4 || next < left - 2 || (left > right + 70) != far) continue;
      nearer(best, gap, k, left - right);
    }
    if (!far || !best) return best;
    const pSeg& s = info_.Lines[*best];
    if (clearBetween(t, right, std::min(s.X1, s.X2), best, std::nullopt)) return best;
    return std::nullopt;
  }

  // The nearest unused box to the right of the run, standing on its baseline: within 70
  // points, or (`far`) the nearest further one when nothing lies between them.
  std::optional<size_t> boxAfter(const pText& t, double right, bool far) const {
    std::optional<size_t> best;
    double gap = kInf;
    for (const auto& [y, k] : keysIn(boxes_, t.Y + 0.4 * t.Size - 70, t.Y + 2)) {
      const pRect& b = info_.Rects[k];
      if (usedRects_[k] || b.Y > t.Y + 2 || b.Y + b.H < t.Y + 0.4 * t.Size) continue;
      if (b.X < right - 3 || (b.X > right + 70) != far) continue;
      nearer(best, gap, k, b.X - right);
    }
    if (!far || !best) return best;
    if (clearBetween(t, right, info_.Rects[*best].X, std::nullopt, best)) return best;
    return std::nullopt;
  }

  // The first unused box whose top left the run captions, with no text inside below the run.
  std::optional<size_t> captionBox(const pText& t) const {
    std::vector<size_t> found;
    for (const auto& [top, k] : keysIn(captions_, t.Y, t.Y + t.Size + 9)) {
      const pRect& b = info_.Rects[k];
      if (usedRects_[k] || b.H < 2.2 * t.Size) continue;
      if (t.X < b.X - 1 || t.X > b.X + 14 || t.Y > top || t.Y < top - t.Size - 9) continue;
      found.push_back(k);
    }
    std::sort(found.begin(), found.end());
    for (size_t k : found) {
      const pRect& b = info_.Rects[k];
      bool filled = false;
      for (const auto& [y, j] : keysIn(itemsByY_, b.Y, t.Y - 2)) {
        const pText& o = info_.Items[j];
        if (o.Y < t.Y - 2 && o.Y > b.Y && o.X > b.X && o.X < b.X + b.W) {
          filled = true;
          break;
        }
      }
      if (!filled) return k;
    }
    return std::nullopt;
  }

  static double lineKey(const pText& t) { return t.Y + 0.3 * t.Size; }
  static bool onLine(const pText& t, double cy) { return std::abs(lineKey(t) - cy) <= 5; }

  void checkBoxes() {
    std::vector<pRect> boxes;
    for (const pRect& r : info_.Rects)
      if (r.W >= 5 && r.W <= 16 && r.H >= 5 && r.H <= 16 && std::abs(r.W - r.H) < 3)
        boxes.push_back(r);
    std::stable_sort(boxes.begin(), boxes.end(), [](const pRect& a, const pRect& b) {
      if (std::abs(a.Y - b.Y) > 3) return a.Y > b.Y;
      return a.X < b.X;
    });
    if (!boxes.empty()) byLine_ = sortedBy(info_.Items, lineKey, [](const pText&) { return true; });
    for (size_t i = 0; i < boxes.size();) {
      size_t end = i + 1;
      while (end < boxes.size() && std::abs(boxes[end].Y - boxes[i].Y) <= 3) ++end;
      checkRow(std::span(boxes).subspan(i, end - i));
      i = end;
    }
  }

  void checkRow(std::span<const pRect> row) {
    const pRect& first = row.front();
    const double cy = first.Y + first.H / 2;
    // The items on the row's line, in the page's order.
    std::vector<size_t> on;
    for (const auto& [key, k] : keysIn(byLine_, cy - 5.5, cy + 5.5))
      if (onLine(info_.Items[k], cy)) on.push_back(k);
    std::sort(on.begin(), on.end());
    std::vector<std::string> opts;
    std::vector<pBox> rects;
    std::vector<std::string> said;
    for (size_t k = 0; k < row.size(); ++k) {
      const pRect& b = row[k];
      std::vector<std::string> words;
      for (size_t j : on) {
        const pText& t = info_.Items[j];
        if (t.X < b.X + b.W - 1) continue;
        if (k + 1 < row.size() && t.X >= row[k + 1].X) continue;
        if (std::string_view w = trimSpace(t.S); !w.empty()) words.emplace_back(w);
      }
      opts.emplace_back(trimSpace(joined(words, " ")));
      if (!opts.back().empty()) said.push_back(opts.back());
      rects.push_back({b.X, b.Y, b.X + b.W, b.Y + b.H});
    }
    const pText* caption = nullptr;
    for (size_t j : on) {
      const pText& t = info_.Items[j];
      if (t.X + t.W <= first.X + 1 && (caption == nullptr || t.X > caption->X)) caption = &t;
    }
    const pBox whole{first.X, first.Y, row.back().X + row.back().W, first.Y + first.H};
    std::string kind = caption != nullptr || row.size() > 1 ? "choice" : "check";
    const std::string label = caption != nullptr ? caption->S : joined(said, " / ");
    place(label, "box", std::move(opts), std::move(kind), whole, std::move(rects));
  }

  PdfDoc& doc_;
  const int page_;
  const pPageInfo& info_;
  int& counter_;
  std::vector<bool> usedRules_, usedRects_;
  // Index lists sorted by a coordinate: horizontal rules by height, boxes by bottom, caption
  // boxes by top, items by baseline and by the middle of their line.
  std::vector<std::pair<double, size_t>> rules_, boxes_, captions_, itemsByY_, byLine_;
};

}  // namespace

std::string readableName(std::string_view full) {
  std::string_view s = full;
  if (size_t dot = s.rfind('.'); dot != std::string_view::npos) s.remove_prefix(dot + 1);
  if (s.ends_with(']')) {
    const size_t open = s.rfind('[');
    if (open != std::string_view::npos && open + 2 < s.size() &&
        std::all_of(s.begin() + open + 1, s.end() - 1, [](char c) { return c >= '0' && c <= '9'; }))
      s = s.substr(0, open);
  }
  if (genericNameRe().search(s)) return {};
  std::string out;
  char32_t prev = 0;
  for (size_t i = 0; i < s.size();) {
    const char32_t c = nextRune(s, i);
    if (c == '_' || c == '-' || c == '.') {
      out += ' ';
    } else {
      if (upperRune(c) && (lowerRune(prev) || isDecimalDigit(prev))) out += ' ';
      appendRune(out, c);
    }
    prev = c;
  }
  while (!out.empty() && out.back() >= '0' && out.back() <= '9') out.pop_back();
  std::string r(trimSpace(out));
  return r.size() <= 2 ? std::string() : r;
}

std::string nearText(const PdfDoc& doc, int page, bool preferRight, const pBox& r) {
  const pPageInfo* p = pageAt(doc, page);
  if (p == nullptr) return {};
  const std::vector<pLine> lines = textLines(p->Items);
  return nearIn(NearIndex(lines), preferRight, r);
}

void formSpecs(PdfDoc& doc) {
  std::vector<size_t> order(doc.fields.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const pField &fa = doc.fields[a], &fb = doc.fields[b];
    return readsBefore(fa.Page, fa.Rect, fb.Page, fb.Rect);
  });
  // By page, made when a field first asks.
  std::map<int, std::pair<std::vector<pLine>, std::unique_ptr<NearIndex>>> lines;
  for (size_t i = 0; i < order.size(); ++i) {
    const pField& f = doc.fields[order[i]];
    const bool button = f.FT == "Btn";
    std::string near;
    if (const pPageInfo* p = pageAt(doc, f.Page)) {
      auto it = lines.find(f.Page);
      if (it == lines.end()) {
        it = lines.emplace(f.Page, std::make_pair(textLines(p->Items), nullptr)).first;
        it->second.second = std::make_unique<NearIndex>(it->second.first);
      }
      near = nearIn(*it->second.second, button && f.Opts.empty(), f.Rect);
      // A state that only numbers its widget takes the caption printed beside the widget.
      pField& g = doc.fields[order[i]];
      for (size_t k = 0; k < g.States.size() && k < g.Opts.size() && k < g.WRects.size(); ++k)
        if (g.Opts[k] == g.States[k] && indexState(g.States[k]))
          if (std::string c = cleanLabel(rightIn(*it->second.second, g.WRects[k])); !c.empty())
            g.Opts[k] = std::move(c);
    }
    std::string label;
    if (const std::string_view tu = trimSpace(f.TU);
        (labelLike(tu) && !readableName(tu).empty()) ||
        (runeCount(tu) > 3 && !genericNameRe().search(tu))) {
      label = tu;
    } else {
      label = near.empty() ? readableName(f.Full) : near;
    }
    FieldSpec s{.id = "p" + std::to_string(i + 1), .label = cleanLabel(label)};
    if (s.label.empty()) s.label = f.Full;
    // Widgets showing one state (in unison) offer one option.
    std::vector<std::string> opts;
    for (const std::string& o : f.Opts)
      if (f.FT == "Ch" || std::find(opts.begin(), opts.end(), o) == opts.end()) opts.push_back(o);
    if (f.FT == "Ch" || (button && opts.size() > 1)) {
      s.kind = "choice";
      s.opts = std::move(opts);
    } else if (button) {
      // A radio group of one widget keeps its one state in Opts.
      s.kind = "check";
      const std::string& on = f.OnState.empty() && !f.Opts.empty() ? f.Opts[0] : f.OnState;
      if (!on.empty()) s.opts = {on};
    }
    s.hint = detectDateStyle(std::string(label) + " " + near);
    if (!(button && f.V == "Off")) s.existing = f.V;
    for (size_t k = 0; k < f.States.size() && k < f.Opts.size(); ++k)
      if (f.States[k] == f.V) s.existing = f.Opts[k];  // the option, not the state's name
    s.where = std::to_string(f.Page);
    s.page = f.Page;
    s.rect = {f.Rect[0], f.Rect[1], f.Rect[2], f.Rect[3]};
    s.near = near;
    s.order = int(i);
    s.max = f.MaxLen;
    doc.anchors[s.id] =
        pAnchor{.field = int(order[i]), .Page = f.Page, .Rect = f.Rect, .Opts = s.opts};
    doc.fspecs.push_back(std::move(s));
  }
}

void flatSpecs(PdfDoc& doc) {
  int counter = 0;
  for (size_t p = 0; p < doc.pages.size(); ++p) FlatPage(doc, int(p) + 1, counter).run();
  auto boxOf = [](const FieldSpec& s) { return pBox{s.rect[0], s.rect[1], s.rect[2], s.rect[3]}; };
  std::stable_sort(doc.fspecs.begin(), doc.fspecs.end(),
                   [&](const FieldSpec& a, const FieldSpec& b) {
                     return readsBefore(a.page, boxOf(a), b.page, boxOf(b));
                   });
  for (size_t i = 0; i < doc.fspecs.size(); ++i) doc.fspecs[i].order = int(i);
}

}  // namespace brinmar::docs
