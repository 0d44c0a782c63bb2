// Field detection on Excel sheets: the title, label cells paired with their blanks, blanks
// inside labels, check-box options, yes/no prompts and section headings.

#include <algorithm>
#include <cstdint>
#include <span>
#include <tuple>
#include <unordered_map>

#include "forms/datefmt.h"
#include "forms/docx_table.h"
#include "forms/limits.h"
#include "forms/xlsx.h"
#include "platform/regex.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

constexpr std::u32string_view kBoxChars = U"☐☒☑□■▢✓✔✗✘";

bool hasLetter(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    if (isLetter(nextRune(s, i))) return true;
  }
  return false;
}

const Regex& boxOptRe() {
  static const Regex re(R"([☐☒☑□■▢]\s*([^☐☒☑□■▢]+))");
  return re;
}

// Byte offset of the first check-box character, npos for none. Every box character is
// written with the lead byte 0xE2, so a text without one is passed over in a single search.
size_t firstBox(std::string_view s) {
  if (s.find('\xE2') == std::string_view::npos) return std::string_view::npos;
  for (size_t i = 0; i < s.size();) {
    const size_t at = i;
    if (kBoxChars.find(nextRune(s, i)) != std::u32string_view::npos) return at;
  }
  return std::string_view::npos;
}

// Whether yesNoRe can match: each of its prompts holds a "/" or the word yes.
bool mayBeYesNo(std::string_view s) {
  return s.find('/') != std::string_view::npos || asciiLower(s).find("yes") != std::string::npos;
}

// A shown number ("12,345.6", "-3"): digits with commas, points and minus signs only. No
// placeholder or yes/no prompt reads so (they hold no digit or a letter), so the text tests
// can pass it by.
bool numberText(std::string_view s) {
  bool digit = false;
  for (const char ch : s) {
    if (ch >= '0' && ch <= '9') {
      digit = true;
    } else if (ch != ',' && ch != '.' && ch != '-') {
      return false;
    }
  }
  return digit;
}

// Check boxes offering numbers only ("☐ 1 ☐ 2 ☐ 3"): a choice cell without a letter.
bool boxNumbers(std::string_view t) {
  if (firstBox(t) == std::string_view::npos || runeCount(t) > 40) return false;
  for (const char ch : t) {
    if (asciiAlpha(static_cast<unsigned char>(ch))) return false;
  }
  return std::any_of(t.begin(), t.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

bool hasBreak(std::string_view s) { return s.find('\n') != std::string_view::npos; }

// A unit or format cell beside a label: a short unit ("mt", "m", "kW", "кВт"), a date or time
// skeleton ("dd.mm.yyyy", "hh:mm") or a yes/no prompt. A column's header ("Unit") is `head`.
bool unitText(std::string_view t, bool* head = nullptr) {
  t = trimCell(t);
  if (t.empty() || runeCount(t) > 12) return false;
  if (t.size() > 2 &&
      ((t.front() == '(' && t.back() == ')') || (t.front() == '[' && t.back() == ']')))
    t = trimCell(t.substr(1, t.size() - 2));
  const std::string low = toLower(t);
  static constexpr std::string_view kUnits[] = {
      "t",  "mt",  "mts", "tons",  "tonnes", "m",    "m3",  "m³",   "cbm", "kg",  "kw",
      "hp", "kn",  "kts", "knots", "nm",     "l",    "ltr", "%",    "°c",  "cm",  "mm",
      "ft", "teu", "pcs", "days",  "hrs",    "h",    "utc", "lt",   "usd", "т",   "мт",
      "м",  "м3",  "м³",  "кг",    "квт",    "л.с.", "уз",  "узлы", "шт",  "сут", "ч",
      "bottles", "btl", "cans", "packs", "pkts", "cartons", "sets", "бут", "бут."};
  static constexpr std::string_view kHeads[] = {"unit",     "units",   "format", "ед.",
                                                "ед. изм.", "единица", "единицы"};
  if (std::find(std::begin(kHeads), std::end(kHeads), low) != std::end(kHeads)) {
    if (head) *head = true;
    return true;
  }
  if (std::find(std::begin(kUnits), std::end(kUnits), low) != std::end(kUnits)) return true;
  if (low == "hh:mm" || low == "hhmm" || low == "y/n") return true;
  if (!detectDateStyle(low).empty() && isPlaceholder(t)) return true;
  return mayBeYesNo(t) && yesNoRe().search(t);
}

// A header's words: lower case, a parenthesised tail ("Answer (Yes/No)") and a closing ":"
// or "*" dropped, split at "/" ("Ответ / Answer"); empty when a part is empty.
std::vector<std::string> headWords(std::string_view t) {
  std::string low = toLower(trimCell(t));
  if (const size_t open = low.find('('); open != std::string::npos && open > 0 && low.back() == ')')
    low.resize(open);
  while (!low.empty() && (low.back() == ':' || low.back() == '*' || low.back() == ' '))
    low.pop_back();
  std::vector<std::string> out;
  for (size_t from = 0; from <= low.size();) {
    size_t to = low.find('/', from);
    if (to == std::string::npos) to = low.size();
    const std::string_view part = trimCell(std::string_view(low).substr(from, to - from));
    if (part.empty()) return {};
    out.emplace_back(part);
    from = to + 1;
  }
  return out;
}

bool allIn(const std::vector<std::string>& words, std::span<const std::string_view> set) {
  return !words.empty() && std::all_of(words.begin(), words.end(), [&](const std::string& w) {
    return std::find(set.begin(), set.end(), w) != set.end();
  });
}

// A header naming the column the answers go in ("Answer", "Your reply", "Ответ / Answer").
bool replyHead(std::string_view t) {
  static constexpr std::string_view kReply[] = {"reply",      "replies",     "answer",   "answers",
                                                "your reply", "your answer", "response", "ответ",
                                                "ответы",     "ваш ответ"};
  return runeCount(t) <= 40 && allIn(headWords(t), kReply);
}

// A header over units, formats or hints ("Unit / format", "Ед. изм."): its cells are no blanks.
bool hintHead(std::string_view t) {
  static constexpr std::string_view kHint[] = {
      "unit",     "units",   "format",  "formats", "unit of measure",   "hint",   "hints",    "ед.",
      "ед. изм.", "ед.изм.", "единица", "единицы", "единица измерения", "формат", "подсказка"};
  return runeCount(t) <= 40 && allIn(headWords(t), kHint);
}

std::string oneLine(std::string_view s) {
  std::string out(s);
  std::replace(out.begin(), out.end(), '\n', ' ');
  return out;
}

// Whether more than 70% of the letters are capitals (letters: runes with two cases).
bool mostlyCapitals(std::string_view t) {
  int letters = 0, caps = 0;
  for (size_t i = 0; i < t.size();) {
    if (const auto b = static_cast<unsigned char>(t[i]); b < 0x80) {
      letters += asciiAlpha(b) ? 1 : 0;
      caps += asciiUpper(b) ? 1 : 0;
      ++i;
      continue;
    }
    const size_t at = i;
    nextRune(t, i);
    const std::string_view r = t.substr(at, i - at);
    const std::string up = toUpper(r);
    if (up == toLower(r)) continue;
    ++letters;
    if (up == r) ++caps;
  }
  return letters > 0 && caps > 0.7 * letters;
}

// The field pass over one sheet.
struct FieldPass {
  XlsxDoc& d;
  int si;
  XSheet& sh;
  const XCellSet& used;
  XCellSet taken;
  int nRight = 0, nBelow = 0;
  bool lastMaster = false;           // the last label paired names the master
  std::vector<const XCell*> labels;  // label cells free of tables, in sweep order
  struct Free {
    bool free = false, yn = false;
  };
  // The text tests of each cell of the extent, made once: 0 not yet, else 1 + verdict bits.
  std::vector<uint8_t> labelMemo, inputMemo;
  int stride = 0;
  // and once per text, which repeats down a sheet.
  std::unordered_map<std::string_view, bool> labelText;
  std::unordered_map<std::string_view, Free> freeText;

  // Columns of units or formats (unitText in every cell they hold, at least two of them):
  // a label's answer lies past its unit.
  std::vector<uint8_t> unitCol;
  std::vector<std::pair<int, int>> headRows;  // column, row of each unit header

  void init() {
    stride = sh.maxC + 2;
    labelMemo.assign(size_t(sh.maxR + 2) * size_t(stride), 0);
    inputMemo.assign(labelMemo.size(), 0);
  }

  void units() {
    std::vector<int> count(size_t(sh.maxC + 2), 0);  // -1 once a column holds other text
    for (const auto& [r, row] : sh.cells) {
      if (r > sh.maxR) continue;
      for (const XCell& x : row) {
        const int c = x.C;
        if (c > sh.maxC) break;
        if (count[size_t(c)] < 0) continue;
        const std::string_view t = trimCell(x.Text);
        if (t.empty() || (!used.empty() && used.contains(cellKey(r, c)))) continue;
        const XRange g = sh.rangeOf(r, c);
        if (g.C1 != g.C2 || g.R1 != r) continue;
        bool head = false;
        if (x.Num || x.Date || x.F || !unitText(t, &head)) {
          count[size_t(c)] = -1;
        } else if (!head) {
          ++count[size_t(c)];
        } else {
          headRows.emplace_back(c, r);
        }
      }
    }
    unitCol.assign(count.size(), 0);
    for (size_t c = 0; c < count.size(); ++c) unitCol[c] = count[c] >= 2;
    std::erase_if(headRows, [&](const auto& h) { return !unitCol[size_t(h.first)]; });
  }
  // The header row of a unit column ("Item | Unit | Answer"): its texts name columns, they
  // take no blank below.
  bool unitHeadRow(int r) const {
    return std::any_of(headRows.begin(), headRows.end(),
                       [&](const auto& h) { return h.second == r; });
  }
  bool isUnitCol(int c) const { return c >= 1 && c < int(unitCol.size()) && unitCol[size_t(c)]; }
  // Header rows naming the reply column ("Question | Unit | Answer"): below one, down to a row
  // without text or answer box, or to the next such header, each question left of the reply
  // column is answered in it, past any unit or hint between.
  struct ReplyHead {
    int r = 0, c = 0;           // the header row and the reply column's first column
    std::vector<int> hintCols;  // columns headed as units, formats or hints
  };
  std::vector<ReplyHead> replyHeads;
  std::vector<int> replyOf;  // per row: index into replyHeads, -1 outside a block

  void replies() {
    replyOf.assign(size_t(sh.maxR + 2), -1);
    std::unordered_map<std::string_view, bool> replyText;  // once per text, which repeats
    for (const auto& [r, row] : sh.cells) {
      if (r > sh.maxR) continue;
      bool textLeft = false;
      for (const XCell& x : row) {
        if (x.C > sh.maxC) break;
        const std::string_view t = trimCell(x.Text);
        if (t.empty() || x.Num || x.Date || x.F) continue;
        if (!textLeft) {
          textLeft = true;
          continue;
        }
        auto known = replyText.find(t);
        if (known == replyText.end()) known = replyText.emplace(t, replyHead(t)).first;
        if (known->second) {
          ReplyHead h{.r = r, .c = sh.rangeOf(r, x.C).C1};
          for (const XCell& y : row)
            if (y.C < h.c && hintHead(y.Text)) h.hintCols.push_back(y.C);
          replyHeads.push_back(std::move(h));
          break;
        }
      }
    }
    for (size_t i = 0; i < replyHeads.size(); ++i) {
      const ReplyHead& h = replyHeads[i];
      const int next = i + 1 < replyHeads.size() ? replyHeads[i + 1].r : sh.maxR + 1;
      for (int r = h.r + 1; r < next && r <= sh.maxR; ++r) {
        const auto row = sh.cells.find(r);
        const bool text = row != sh.cells.end() &&
                          std::any_of(row->second.begin(), row->second.end(), [&](const XCell& x) {
                            return x.C <= h.c && !trimCell(x.Text).empty();
                          });
        if (!text && !d.inputLike(sh, r, h.c)) break;
        replyOf[size_t(r)] = int(i);
      }
    }
  }
  const ReplyHead* replyAt(int r) const {
    if (r < 1 || size_t(r) >= replyOf.size() || replyOf[size_t(r)] < 0) return nullptr;
    return &replyHeads[size_t(replyOf[size_t(r)])];
  }
  bool replyHeadRow(int r) const {
    return std::any_of(replyHeads.begin(), replyHeads.end(),
                       [&](const ReplyHead& h) { return h.r == r; });
  }
  // A cell under a units, formats or hints header of a reply block.
  bool hintCell(int r, int c) const {
    const ReplyHead* h = replyAt(r);
    return h && std::find(h->hintCols.begin(), h->hintCols.end(), c) != h->hintCols.end();
  }

  uint8_t* memo(std::vector<uint8_t>& m, int r, int c) {
    if (r < 1 || c < 1 || r > sh.maxR + 1 || c > sh.maxC + 1) return nullptr;
    return &m[size_t(r) * size_t(stride) + size_t(c)];
  }

  // Free as far as the text at (r, c) tells: a yes/no prompt or a placeholder.
  Free byText(int r, int c, std::string_view t) {
    uint8_t* m = memo(inputMemo, r, c);
    if (m && *m) return {(*m & 2) != 0, (*m & 4) != 0};
    if (numberText(t)) {
      if (m) *m = 1;
      return {};
    }
    auto it = freeText.find(t);
    if (it == freeText.end()) {
      const bool yn = mayBeYesNo(t) && yesNoRe().search(t);
      it = freeText.emplace(t, Free{yn || isPlaceholder(t), yn}).first;
    }
    const Free f = it->second;
    if (m) *m = uint8_t(1 | (f.free ? 2 : 0) | (f.yn ? 4 : 0));
    return f;
  }

  bool isTaken(int r, int c) const { return !taken.empty() && taken.contains(cellKey(r, c)); }

  const XCell* label(int r, int c) {
    const XCell* x = sh.cell(r, c);
    if (!x || x->Num || x->Date || x->F) return nullptr;
    uint8_t* m = memo(labelMemo, r, c);
    if (m && *m) return *m == 3 ? x : nullptr;
    const std::string_view t = trimCell(x->Text);
    auto it = labelText.find(t);
    if (it == labelText.end())
      it = labelText
               .emplace(t, (labelLike(t) || boxNumbers(t)) && !isPlaceholder(t) && !xNotLabel(t))
               .first;
    const bool ok = it->second;
    if (m) *m = ok ? 3 : 1;
    return ok ? x : nullptr;
  }

  Free freeAt(int r, int c) {
    if (r < 1 || c < 1 || (!used.empty() && used.contains(cellKey(r, c)))) return {};
    const auto [ar, ac] = sh.anchorOf(r, c);
    if (isTaken(ar, ac) || hintCell(ar, ac)) return {};
    const XCell* a = sh.cell(ar, ac);
    if (a && a->F) return {};
    return byText(ar, ac, a ? trimCell(a->Text) : std::string_view());
  }

  // A label cell that is the top-left of its area and free of tables, or null.
  const XCell* labelAt(int r, int c) {
    if ((!used.empty() && used.contains(cellKey(r, c))) || sh.anchorOf(r, c) != std::pair{r, c})
      return nullptr;
    return label(r, c);
  }

  void vote() {
    for (int r = 1; r <= sh.maxR; ++r) {
      const auto row = sh.cells.find(r);
      if (row == sh.cells.end()) continue;
      for (const XCell& x : row->second) {
        const int c = x.C;
        if (c > sh.maxC) break;
        if (!labelAt(r, c)) continue;
        labels.push_back(&x);
        const XRange g = sh.rangeOf(r, c);
        if (freeAt(r, g.C2 + 1).free && d.inputLike(sh, r, g.C2 + 1)) {
          ++nRight;
        } else if (freeAt(g.R2 + 1, c).free && d.inputLike(sh, g.R2 + 1, c)) {
          ++nBelow;
        }
      }
    }
  }

  void add(FieldSpec f, XAnchor a) {
    f.id = "x" + std::to_string(si) + ":" + cellRef(a.R, a.C);
    if (d.anchors.contains(f.id)) return;
    f.where = sh.Name + "!" + cellRef(a.R, a.C);
    f.section = d.sectionAt(sh, a.LR);
    a.Sheet = si;
    taken.insert(cellKey(a.R, a.C));
    d.anchors.emplace(f.id, std::move(a));
    d.fspecs.push_back(std::move(f));
  }

  void inlineBlank(int r, int c, std::string_view t) {
    const auto run = fillerRe().find(t);
    const std::string label = cleanLabel(t.substr(0, run->pos()));
    if (!labelLike(label)) return;
    add({.id = {}, .label = label, .hint = detectDateStyle(label)},
        {.R = r, .C = c, .Mode = "inline", .LR = r, .LC = c});
  }

  void boxes(int r, int c, std::string_view t) {
    std::vector<std::string> opts;
    for (const Match& m : boxOptRe().findAll(t)) {
      const std::string_view o = trimCell(m[1]);
      if (!o.empty()) opts.emplace_back(o);
    }
    if (opts.empty()) return;
    std::string lbl;
    const auto [m, lc] = c > 1 ? sh.anchorOf(r, c - 1) : std::pair{0, 0};
    const XCell* left = c > 1 ? label(m, lc) : nullptr;
    if (left && !isTaken(m, lc) && firstBox(left->Text) == std::string_view::npos) {
      lbl = cleanLabel(left->Text);
    } else if (const size_t at = firstBox(t); at > 0) {
      lbl = cleanLabel(t.substr(0, at));
    }
    FieldSpec f{.id = {}, .label = lbl};
    if (opts.size() == 1) {
      f.kind = "check";
      if (!labelLike(f.label)) f.label = cleanLabel(opts[0]);
    } else {
      f.kind = "choice";
      f.opts = opts;
      if (!labelLike(f.label)) f.label = joined(opts, " / ");
    }
    add(std::move(f), {.R = r, .C = c, .Mode = "box", .LR = r, .LC = c, .Opts = opts});
  }

  // unit: the text of the unit cell between the label and its input, or empty.
  void paired(int r, int c, std::string_view t, std::pair<int, int> in, bool yn,
              std::string_view unit = {}) {
    FieldSpec f{.id = {}, .label = cleanLabel(oneLine(t))};
    if (!labelLike(f.label)) return;
    XAnchor a{.R = in.first, .C = in.second, .Mode = yn ? "yesno" : "cell", .LR = r, .LC = c};
    if (yn) {
      f.kind = "choice";
      f.opts = a.Opts = {"Yes", "No"};
    }
    f.hint = detectDateStyle(f.label);
    if (lastMaster && bareNationality(f.label)) {
      f.keyHint = "master.nationality";
      f.hintSc = kAfterMaster;
    }
    lastMaster = askedOfMaster(f.label);
    if (!unit.empty()) {
      f.near = unit;  // the value leaves out a unit this cell names
      if (f.hint.empty()) f.hint = detectDateStyle(toLower(unit));
      if (mayBeYesNo(unit) && yesNoRe().search(unit)) {
        f.kind = "choice";
        f.opts = {"Yes", "No"};
      }
    }
    if (const XCell* x = sh.cell(in.first, in.second)) {
      const int fmt = d.style(x->S).NumFmt;
      if (d.isDateFmt(fmt)) {
        if (const std::string s = d.dateStyleOfFmt(fmt); !s.empty()) f.hint = "xls:" + s;
      }
    }
    add(std::move(f), std::move(a));
  }

  void heading(int r, const XRange& g, std::string_view t, const XStyle& st) {
    if (r <= 1 || t.ends_with(':') || hasBreak(t) || runeCount(t) > 90) return;
    if (!st.Bold && st.Fill.empty() && !mostlyCapitals(t)) return;
    std::string text = cleanLabel(t);
    if (text == d.titleText) return;
    sh.heads.push_back({.R = r, .C1 = g.C1, .C2 = g.C2, .Text = std::move(text)});
  }

  void decide(int r, int c, const XCell& x) {
    const std::string_view t = trimCell(x.Text);
    const XStyle& st = d.style(x.S);
    const XRange g = sh.rangeOf(r, c);
    if (mayHoldFiller(t)) {
      if (const auto run = fillerRe().find(t)) {
        if (hasLetter(fillerRe().replaceAll(t, ""))) return inlineBlank(r, c, t);
      }
    }
    if (firstBox(t) != std::string_view::npos) return boxes(r, c, t);
    if (replyHeadRow(r) || hintCell(r, c)) return;  // it names columns, or helps a question
    if (const ReplyHead* h = replyAt(r); h && g.C2 < h->c) {
      if (const Free in = freeAt(r, h->c); in.free) {
        // What stands between is the question's unit or hint, never a label of its own.
        std::string_view unit;
        for (int k = g.C2 + 1; k < h->c; ++k) {
          const auto [ur, uc] = sh.anchorOf(r, k);
          const XCell* u = sh.cell(ur, uc);
          const std::string_view ut = u ? trimCell(u->Text) : std::string_view();
          if (unit.empty() && !ut.empty() && (unitText(ut) || hintCell(ur, uc))) unit = ut;
          taken.insert(cellKey(ur, uc));
        }
        return paired(r, c, t, sh.anchorOf(r, h->c), in.yn, unit);
      }
    }
    // When the cell past a unit or format cell, or past a lone ":", is a free input, it is the
    // answer, never the unit; else the rules below as for any cell.
    if (const auto [cr, cc] = sh.anchorOf(r, g.C2 + 1); const XCell* colon = sh.cell(cr, cc)) {
      if (trimCell(colon->Text) == ":" && !isTaken(cr, cc)) {
        const int past = sh.rangeOf(cr, cc).C2 + 1;
        if (const Free in = freeAt(r, past); in.free) {
          taken.insert(cellKey(cr, cc));
          return paired(r, c, t, sh.anchorOf(r, past), in.yn);
        }
      }
    }
    if (isUnitCol(g.C2 + 1)) {
      const auto [ur, uc] = sh.anchorOf(r, g.C2 + 1);
      const XCell* u = sh.cell(ur, uc);
      // A row without a unit leaves the unit cell empty; a bordered empty cell is an input.
      if (const std::string_view ut = u ? trimCell(u->Text) : std::string_view();
          ut.empty() ? !d.inputLike(sh, ur, uc) && !isTaken(ur, uc) : unitText(ut)) {
        const int past = sh.rangeOf(ur, uc).C2 + 1;
        if (const Free in = freeAt(r, past);
            in.free && !in.yn && (t.ends_with(':') || d.inputLike(sh, r, past))) {
          taken.insert(cellKey(ur, uc));
          return paired(r, c, t, sh.anchorOf(r, past), false, ut);
        }
      }
    }
    if (const Free right = freeAt(r, g.C2 + 1);
        right.free && (right.yn || t.ends_with(':') || d.inputLike(sh, r, g.C2 + 1)))
      return paired(r, c, t, sh.anchorOf(r, g.C2 + 1), right.yn);
    if (const Free below = freeAt(g.R2 + 1, c);
        below.free && (below.yn || d.inputLike(sh, g.R2 + 1, c)) && !t.ends_with('?') &&
        !unitHeadRow(r) && (below.yn || nBelow > nRight || (!st.Bold && st.Fill.empty())))
      return paired(r, c, t, sh.anchorOf(g.R2 + 1, c), below.yn);
    heading(r, g, t, st);
  }

  void run() {
    init();
    units();
    replies();
    vote();
    for (const XCell* x : labels) {
      if (d.fspecs.size() + d.tspecs.size() > kMaxPlaces) return;  // detect fails it
      if (!isTaken(x->R, x->C)) decide(x->R, x->C, *x);
    }
  }
};

}  // namespace

bool xNotLabel(std::string_view s) {
  if (runeCount(s) > 120) return true;
  int words = 0;
  bool in = false;
  for (size_t i = 0; i < s.size();) {
    const bool space = isUnicodeSpace(nextRune(s, i));
    if (!space && !in) ++words;
    in = !space;
  }
  return words > 12 && trimCell(s).ends_with('.');
}

std::string XlsxDoc::sectionAt(const XSheet& sh, int row) const {
  for (auto it = sh.heads.rbegin(); it != sh.heads.rend(); ++it) {
    if (it->R < row) return it->Text;
  }
  return {};
}

void XlsxDoc::detectFields(int si, XSheet& sh, XCellSet& used) {
  FieldPass pass{.d = *this, .si = si, .sh = sh, .used = used, .taken = {}};
  pass.run();
  // Sorted through their keys: one move of each spec instead of one per comparison.
  std::vector<std::pair<std::tuple<int, int, int>, size_t>> keys;
  keys.reserve(fspecs.size());
  for (size_t i = 0; i < fspecs.size(); ++i) {
    const XAnchor& a = anchors.at(fspecs[i].id);
    keys.push_back({{a.Sheet, a.LR, a.LC}, i});
  }
  std::stable_sort(keys.begin(), keys.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<FieldSpec> sorted;
  sorted.reserve(fspecs.size());
  for (const auto& k : keys) sorted.push_back(std::move(fspecs[k.second]));
  fspecs = std::move(sorted);
}

Status XlsxDoc::detect() {
  for (size_t si = 0; si < sheets.size(); ++si) {
    XSheet& sh = *sheets[si];
    if (sh.Hidden) continue;
    if (titleText.empty()) {
      std::string fallback;
      for (int r = 1; r <= std::min(sh.maxR, 8) && titleText.empty(); ++r) {
        const auto row = sh.cells.find(r);
        if (row == sh.cells.end()) continue;
        for (const XCell& x : row->second) {
          if (x.C > sh.maxC) break;
          const std::string_view t = trimCell(x.Text);
          if (!labelLike(t) || (mayHoldFiller(t) && fillerRe().search(t)) || hasBreak(t)) continue;
          if (fallback.empty()) fallback = t;
          const XStyle& st = style(x.S);
          if ((st.Bold || st.Size >= 13) && runeCount(t) >= 6) {
            titleText = cleanLabel(t);
            break;
          }
        }
      }
      if (titleText.empty()) titleText = cleanLabel(fallback);
    }
    XCellSet used;
    const size_t firstTable = tspecs.size();
    detectTables(int(si), sh, used);
    if (fspecs.size() + tspecs.size() > kMaxPlaces) return std::unexpected(tooManyPlaces());
    detectFields(int(si), sh, used);
    if (fspecs.size() + tspecs.size() > kMaxPlaces) return std::unexpected(tooManyPlaces());
    for (size_t i = firstTable; i < tspecs.size(); ++i)
      tspecs[i].title = sectionAt(sh, tanch.at(tspecs[i].id).Head);
  }
  for (size_t i = 0; i < fspecs.size(); ++i) fspecs[i].order = int(i);
  for (size_t i = 0; i < tspecs.size(); ++i) tspecs[i].order = int(fspecs.size() + i);
  return {};
}

}  // namespace brinmar::docs
