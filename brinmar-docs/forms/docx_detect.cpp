// Finding a Word form's title, sections, date samples and the places inside its
// paragraphs: filler runs, legacy form fields, content controls, check boxes, yes/no
// tails and trailing colons.

#include <fmt/compile.h>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <unordered_map>

#include "forms/datefmt.h"
#include "forms/docx.h"
#include "forms/docx_table.h"
#include "forms/limits.h"
#include "platform/parallel.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

const Regex& yesNoTailRe() {
  static const Regex re(R"((?i)(yes\s*/\s*no|да\s*/\s*нет|sí\s*/\s*no|si\s*/\s*no)\s*\*?\s*$)");
  return re;
}
const Regex& listItemRe() {
  static const Regex re(R"(^\s*([•·▪◦‣*\-–—]|\(?[0-9a-zA-Z]{1,2}[.)])\s)");
  return re;
}

// Byte offsets of every code point of a paragraph's text, and the end. The offsets live in
// a buffer of the thread's, reused paragraph after paragraph; an ASCII text needs none, as
// each byte's offset is its code point's.
struct RuneText {
  std::string_view utf8;
  std::vector<size_t>& at;
  bool ascii = true;

  RuneText(const DPara& p, std::vector<size_t>& buf) : utf8(p.text()), at(buf) {
    for (char c : utf8) ascii = ascii && !(static_cast<unsigned char>(c) & 0x80);
    if (ascii) return;
    at.clear();
    for (size_t i = 0; i < utf8.size(); ++i) {
      if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) at.push_back(i);
    }
    at.push_back(utf8.size());
  }
  int runeOf(size_t byte) const {
    if (ascii) return int(byte);
    return int(std::lower_bound(at.begin(), at.end(), byte) - at.begin());
  }
  std::string_view sub(int s, int e) const {
    if (ascii) return utf8.substr(size_t(s), size_t(e - s));
    return std::string_view(utf8).substr(at[s], at[e] - at[s]);
  }
};

std::string_view trimChars(std::string_view s, std::string_view set, bool left, bool right) {
  while (left && !s.empty() && set.find(s.front()) != std::string_view::npos) s.remove_prefix(1);
  while (right && !s.empty() && set.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
  return s;
}

// The label source for the text before a blank.
std::string labelOf(std::string_view text) {
  if (size_t nl = text.rfind('\n'); nl != std::string_view::npos) text = text.substr(nl + 1);
  text = trimChars(text, " \t", true, true);
  if (text.find('\t') != std::string_view::npos) {
    std::string_view last;
    size_t i = 0;
    while (i <= text.size()) {
      size_t j = text.find('\t', i);
      if (j == std::string_view::npos) j = text.size();
      const std::string_view piece = text.substr(i, j - i);
      if (!trimSpace(piece).empty()) last = piece;
      i = j + 1;
    }
    text = last;
  }
  return cleanLabel(text);
}

// The text after a box that names its option.
std::string optionText(std::string_view s) {
  if (size_t nl = s.find('\n'); nl != std::string_view::npos) s = s.substr(0, nl);
  for (;;) {
    if (s.starts_with(' ')) {
      s.remove_prefix(1);
    } else if (s.starts_with("\xC2\xA0")) {
      s.remove_prefix(2);
    } else {
      break;
    }
  }
  if (size_t tab = s.find('\t'); tab != std::string_view::npos) s = s.substr(0, tab);
  if (!mayHoldFiller(s)) return std::string(trimSpace(s));
  return std::string(trimSpace(fillerRe().replaceAll(s, " ")));
}

int words(std::string_view s) {
  int n = 0;
  bool in = false;
  size_t i = 0;
  while (i < s.size()) {
    const bool space = isUnicodeSpace(nextRune(s, i));
    if (!space && !in) ++n;
    in = !space;
  }
  return n;
}

// Whether yesNoTailRe can match: the text, less trailing blanks and asterisks, ends in
// "no" or a non-ASCII letter, and holds a slash.
bool mayEndInYesNo(std::string_view s) {
  if (s.find('/') == std::string_view::npos) return false;
  while (!s.empty() &&
         (s.back() == ' ' || (s.back() >= '\t' && s.back() <= '\r') || s.back() == '*'))
    s.remove_suffix(1);
  if (s.size() < 2) return false;
  if (s.back() & 0x80) return true;
  return (s[s.size() - 2] | 0x20) == 'n' && (s.back() | 0x20) == 'o';
}

struct Slot {
  int s = 0, e = 0;
  std::string_view mode;  // "fill", "box", "ff" or "sdt"
};

struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// A label read from the text before a place: the cleaned label, whether it reads as one and
// its date style (only when it does).
struct LabelRead {
  std::string label;
  bool like = false;
  std::string hint;
};

// What detection works out from a text alone, kept per thread for the texts a form repeats (a
// long form writes the same label lines page after page): each text's fillers as byte ranges and
// date samples, and the labels read from texts by labelOf and by cleanLabel. Only short texts are kept, and a
// table that grows past its cap starts again, so a thread holds little.
class TextMemo {
 public:
  static constexpr size_t kMaxText = 256, kMaxEntries = 2048;
  using Ranges = std::vector<std::pair<size_t, size_t>>;

  // The fillers of text, left to right, as fillerRe().find finds them one after another.
  const Ranges& fillers(std::string_view text) {
    if (text.size() > kMaxText) {
      scratch_ = findFillers(text);
      return scratch_;
    }
    if (auto it = fillers_.find(text); it != fillers_.end()) return it->second;
    if (fillers_.size() >= kMaxEntries) fillers_.clear();
    return fillers_.emplace(std::string(text), findFillers(text)).first->second;
  }
  // The dates addDateSamples finds in text.
  const std::vector<std::string>& dates(std::string_view text) {
    if (text.size() > kMaxText) {
      scratchDates_.clear();
      addDateSamples(text, scratchDates_);
      return scratchDates_;
    }
    if (auto it = dates_.find(text); it != dates_.end()) return it->second;
    if (dates_.size() >= kMaxEntries) dates_.clear();
    std::vector<std::string> found;
    addDateSamples(text, found);
    return dates_.emplace(std::string(text), std::move(found)).first->second;
  }
  // The label of the text before a blank (labelOf), or of a whole text (cleanLabel).
  const LabelRead& label(std::string_view raw, bool blank) {
    auto& map = labels_[blank ? 0 : 1];
    if (raw.size() > kMaxText) {
      scratchLabel_ = readLabel(raw, blank);
      return scratchLabel_;
    }
    if (auto it = map.find(raw); it != map.end()) return it->second;
    if (map.size() >= kMaxEntries) map.clear();
    return map.emplace(std::string(raw), readLabel(raw, blank)).first->second;
  }

 private:
  static Ranges findFillers(std::string_view text);
  static LabelRead readLabel(std::string_view raw, bool blank);

  std::unordered_map<std::string, Ranges, TextHash, std::equal_to<>> fillers_;
  std::unordered_map<std::string, LabelRead, TextHash, std::equal_to<>> labels_[2];
  std::unordered_map<std::string, std::vector<std::string>, TextHash, std::equal_to<>> dates_;
  std::vector<std::string> scratchDates_;
  Ranges scratch_;
  LabelRead scratchLabel_;
};

TextMemo::Ranges TextMemo::findFillers(std::string_view text) {
  Ranges out;
  if (!mayHoldFiller(text)) return out;
  // findAll's steps, without its vector of matches.
  size_t start = 0;
  while (start <= text.size()) {
    const auto m = fillerRe().find(text, start);
    if (!m) break;
    out.emplace_back(m->pos(), m->end());
    start = m->end();
    if (m->groups[0].len == 0) {
      start = m->pos() + 1;
      while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        ++start;
    }
  }
  return out;
}

LabelRead TextMemo::readLabel(std::string_view raw, bool blank) {
  LabelRead r;
  r.label = blank ? labelOf(raw) : cleanLabel(raw);
  r.like = labelLike(r.label);
  if (r.like) r.hint = detectDateStyle(r.label);
  return r;
}

thread_local TextMemo textMemo;

// What paraFound reuses on its thread: rune offsets and slots.
struct ParaScratch {
  std::vector<size_t> at;
  std::vector<Slot> slots;
};

}  // namespace

void DocxDoc::addSpec(FieldSpec& spec, DAnchor& anchor, const std::string& section, Walk& w) {
  w.added.push_back({&spec, &anchor, &section, order++});
}

void DocxDoc::fileWalk(Walk& w) {
  brinmar::eachIndex(
      3,
      [&](size_t job) {
        if (job == 0) {
          for (const Added& a : w.added) anchors.insert_or_assign(a.spec->id, std::move(*a.anchor));
        } else if (job == 1) {
          for (auto& [p, found] : w.marked) {
            auto [it, fresh] = marks.try_emplace(p, std::move(*found));
            if (!fresh) {
              for (DMark& m : *found) it->second.push_back(std::move(m));
            }
          }
        } else {
          for (const TableFound* f : w.tables) {
            if (f->list) {
              for (const DCell* c : f->listCells) tcells[c] = f->list->id;
            }
            for (const TableFound::Place& pl : f->places) {
              for (const DCell* c : pl.values) cellFid[c] = pl.spec.id;
              if (pl.label) lblFid[pl.label] = pl.spec.id;
            }
          }
        }
      },
      1);
}

bool DocxDoc::isHeading(const DPara& p, std::string_view t) const {
  // Most paragraphs are neither headings nor bold: that test first, the filler search last.
  if (t.empty() || p.cell || (!p.head && !(p.bold && runeCount(t) <= 90))) return false;
  for (std::string_view bad : {"☐", "☒", "\uE000", "\uE001"}) {
    if (t.find(bad) != std::string_view::npos) return false;
  }
  return !t.ends_with(":") && !t.ends_with("?") && !(mayHoldFiller(t) && fillerRe().search(t));
}

bool DocxDoc::sdtPlaceholder(const XNode& sdt) const {
  for (const XNode* rs : sdt.findAll("w:rStyle")) {
    if (toLower(rs->attr("w:val")).find("placeholder") != std::string::npos) return true;
  }
  return false;
}

bool DocxDoc::introducesList(const DPara& p, const DBlock* next) const {
  if (!next) return false;
  if (next->table) return true;
  const DPara& np = *next->para;
  if (const XNode* pr = np.node->child("w:pPr"); pr && pr->child("w:numPr")) return true;
  const std::string_view nt = np.text();
  if (!trimSpace(nt).empty() && listItemRe().search(nt)) {
    const std::string_view own = p.text();
    return words(own) >= 4 || toLower(own).find("list") != std::string::npos;
  }
  return false;
}

DocxDoc::Found DocxDoc::paraFound(const DPara& p, const DBlock* next,
                                  std::pmr::memory_resource* mem, PlaceBudget* budget) const {
  Found out(mem);
  const std::string_view text = p.text();
  if (trimSpace(text).empty()) return out;
  thread_local ParaScratch scratch;
  const RuneText rt(p, scratch.at);
  std::vector<Slot>& slots = scratch.slots;
  slots.clear();
  for (const auto& [from, to] : textMemo.fillers(text))
    slots.push_back({rt.runeOf(from), rt.runeOf(to), "fill"});
  // Boxes (U+25A1, U+2610 to U+2612) and the field and control marks (U+E000, U+E001) lie
  // above U+25A0: an ASCII text holds none.
  for (int i = 0; !rt.ascii && i < int(p.runes.size()); ++i) {
    const char32_t c = p.runes[i];
    if (c <= 0x25A0) continue;
    if (boxIdx(c)) {
      slots.push_back({i, i + 1, "box"});
    } else if (c == 0xE000 || c == 0xE001) {
      // Only the atom of a form field or control stands for one; typed text never does.
      const std::string_view kind = p.atoms[p.atomAt[i]].kind;
      if (c == 0xE000 ? kind == "ff" : kind == "sdt")
        slots.push_back({i, i + 1, c == 0xE000 ? "ff" : "sdt"});
    }
  }
  std::sort(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) { return a.s < b.s; });
  out.specs.reserve(slots.size());
  out.marks.reserve(slots.size());

  const int len = int(p.runes.size());
  int prev = 0, n = 0;
  size_t noted = 0;  // of out.specs, in the budget
  auto nextId = [&] { return fmt::format(FMT_COMPILE("d{}:{}"), p.index, n++); };
  for (size_t i = 0; i < slots.size();) {
    // One paragraph may hold hundreds of thousands of blanks.
    if (budget) {
      budget->add(out.specs.size() - noted);
      noted = out.specs.size();
      if (budget->spent()) break;
    }
    const Slot& sl = slots[i];
    if (sl.mode == "box") {
      size_t j = i;
      while (j < slots.size() && slots[j].mode == "box") ++j;
      std::vector<std::string> opts;
      thread_local std::vector<int> boxes;
      boxes.clear();
      int lastTicked = -1;
      for (size_t k = i; k < j; ++k) {
        const int end = k + 1 < slots.size() ? slots[k + 1].s : len;
        opts.push_back(optionText(rt.sub(slots[k].e, end)));
        boxes.push_back(slots[k].s);
        if (boxIdx(p.runes[slots[k].s]) == 2) lastTicked = int(k - i);
      }
      std::string src = labelOf(rt.sub(prev, sl.s));
      // Boxes after their options ("Yes ☐  No ☐"): each option is the text before its box, the
      // first one the last word before the first box; what comes before that is the label.
      if (boxes.size() > 1 && opts.back().empty() &&
          std::none_of(opts.begin(), opts.end() - 1, [](const std::string& o) { return o.empty(); })) {
        const std::string_view head = trimSpace(rt.sub(prev, sl.s));
        const size_t cut = head.find_last_of(" \t");
        const std::string first = optionText(cut == std::string_view::npos ? head : head.substr(cut + 1));
        if (!first.empty() && runeCount(first) <= 20) {
          opts.pop_back();
          opts.insert(opts.begin(), first);
          src = cut == std::string_view::npos ? std::string() : labelOf(head.substr(0, cut));
        }
      }
      // Made in place and dropped again when its label does not read as one.
      auto& [f, a] = out.specs.emplace_back();
      if (boxes.size() == 1) {
        f.label = labelLike(src) ? src : cleanLabel(opts[0]);
        f.kind = "check";
        if (lastTicked == 0) f.existing = "Yes";
      } else {
        if (labelLike(src)) {
          f.label = src;
        } else {
          for (size_t k = 0; k < opts.size(); ++k) f.label += (k ? " / " : "") + opts[k];
        }
        f.kind = "choice";
        if (lastTicked >= 0) f.existing = opts[lastTicked];
      }
      // A cell's boxes of numbers alone ("☐ 1 ☐ 2 ☐ 3") stay for the table step, which
      // names them from the label cell beside them or drops them.
      if (labelLike(f.label) || (p.cell && i == 0 && j == slots.size() && boxes.size() > 1)) {
        f.id = nextId();
        for (size_t k = 0; k < boxes.size(); ++k)
          out.marks.push_back({boxes[k], boxes[k] + 1, f.id, "box", int(k)});
        thread_local std::vector<std::string_view> views;
        views.clear();
        for (const std::string& o : opts) views.push_back(mem_.copy(std::string_view(o)));
        if (boxes.size() > 1) f.opts = std::move(opts);
        a = DAnchor{.mode = "box",
                    .para = p.index,
                    .s = boxes.front(),
                    .e = boxes.back() + 1,
                    .boxes = mem_.copy(std::span<const int>(boxes)),
                    .opts = mem_.copy(std::span<const std::string_view>(views))};
      } else {
        out.specs.pop_back();
      }
      prev = slots[j - 1].e;
      i = j;
      continue;
    }

    const LabelRead* read = &textMemo.label(rt.sub(prev, sl.s), true);
    const DAtom& atom = p.atoms[p.atomAt[sl.s]];
    const XNode* sdtPr = sl.mode == "sdt" ? atom.node->child("w:sdtPr") : nullptr;
    if (sl.mode == "sdt" && !read->like && sdtPr) {
      if (const XNode* alias = sdtPr->child("w:alias"))
        read = &textMemo.label(alias->attr("w:val"), false);
      if (!read->like) {
        if (const XNode* tag = sdtPr->child("w:tag"))
          read = &textMemo.label(tag->attr("w:val"), false);
      }
    }
    if (read->like) {
      auto& [f, a] = out.specs.emplace_back();
      f.label = read->label;
      f.hint = read->hint;
      a = DAnchor{.mode = sl.mode, .para = p.index, .s = sl.s, .e = sl.e};
      if (sl.mode == "ff") {
        const std::string_view cur = trimSpace(atom.text);
        if (!isPlaceholder(cur)) f.existing = cur;
        a.ff = atom.ff;
        a.atomI = p.atomAt[sl.s];
      } else if (sl.mode == "sdt") {
        const std::string_view cur = trimSpace(atom.text);
        const bool shows = sdtPr && sdtPr->child("w:showingPlcHdr");
        if (!shows && !isPlaceholder(cur) && !sdtPlaceholder(*atom.node)) f.existing = cur;
        a.sdt = atom.node;
        a.atomI = p.atomAt[sl.s];
      }
      f.id = nextId();
      out.marks.push_back({sl.s, sl.e, f.id, sl.mode, 0});
    }
    prev = sl.e;
    ++i;
  }
  if (budget) budget->add(out.specs.size() - noted);
  if (!slots.empty()) return out;

  if (auto m = mayEndInYesNo(text) ? yesNoTailRe().find(text) : std::nullopt) {
    if (p.cell) return out;
    const LabelRead& read =
        textMemo.label(trimChars(text.substr(0, m->groups[1].pos), " *(", false, true), false);
    if (read.like) {
      const int s = rt.runeOf(m->groups[1].pos), e = rt.runeOf(m->groups[1].pos + m->groups[1].len);
      auto& [f, a] = out.specs.emplace_back();
      f.id = nextId();
      f.label = read.label;
      f.kind = "choice";
      f.opts = {"Yes", "No"};
      a = DAnchor{.mode = "yesno", .para = p.index, .s = s, .e = e, .opts = yesNoOpts};
      out.marks.push_back({s, e, f.id, "yesno", 0});
      if (budget) budget->add(1);
    }
    return out;
  }

  std::string_view u = text;
  for (;;) {
    if (u.ends_with(' ') || u.ends_with('\t')) {
      u.remove_suffix(1);
    } else if (u.ends_with("\xC2\xA0")) {
      u.remove_suffix(2);
    } else {
      break;
    }
  }
  if (!u.ends_with(':') || p.cell || runeCount(trimSpace(u)) > 90 || introducesList(p, next))
    return out;
  std::string_view src = u;
  const size_t cut = u.substr(0, u.size() - 1).find_last_of("\n\t");
  if (cut != std::string_view::npos) src = u.substr(cut + 1);
  const LabelRead& read = textMemo.label(src, false);
  if (!read.like) return out;
  auto& [f, a] = out.specs.emplace_back();
  f.id = nextId();
  f.label = read.label;
  f.hint = read.hint;
  a = DAnchor{.mode = "append", .para = p.index, .s = len, .e = len};
  out.marks.push_back({len, len, f.id, "append", 0});
  if (budget) budget->add(1);
  return out;
}

void DocxDoc::addFound(const DPara& p, Found& f, Walk& w) {
  if (!f.marks.empty()) w.marked.emplace_back(&p, &f.marks);
  for (auto& [spec, anchor] : f.specs) addSpec(spec, anchor, w.sections.back(), w);
}

Status DocxDoc::detect(PlaceBudget& budget) {
  // The body is read on several threads first: the places of its paragraphs and tables and
  // whether a paragraph could be the title or a heading do not depend on what comes before
  // them; the section is set as they are added in order. The threads count the places as they
  // go and stop once they pass the cap, so a file of too many costs no more than the cap.
  struct ParaRead {
    std::optional<Found> found;  // made in place, keeping its arena
    std::string_view t;          // the text without its outer white space
    std::vector<std::string> samples;
    bool titleLike = false, heading = false;
  };
  DMem arenas;  // what the threads find; outlives read and tread, whose records it holds
  std::vector<ParaRead> read(blocks.size());
  std::vector<size_t> tableSlot(blocks.size());
  size_t nTables = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (blocks[i].table) tableSlot[i] = nTables++;
  }
  std::vector<TableFound> tread(nTables);
  CellAnswers memo;
  auto next = [&](size_t i) { return i + 1 < blocks.size() ? &blocks[i + 1] : nullptr; };
  brinmar::eachIndex(
      blocks.size(),
      [&](size_t i) {
        if (budget.spent()) return;
        if (blocks[i].table) {
          tread[tableSlot[i]] = tableFound(*blocks[i].table, memo, &arenas, &budget);
          return;
        }
        const DPara& p = *blocks[i].para;
        ParaRead& r = read[i];
        const std::string_view t = r.t = trimSpace(p.text());
        if (t.empty()) return;
        r.samples = textMemo.dates(t);
        r.titleLike = (p.head || p.bold || p.size >= 14) && runeCount(t) >= 6 &&
                      !(mayHoldFiller(t) && fillerRe().search(t));
        r.heading = isHeading(p, t);
        r.found.emplace(paraFound(p, next(i), &arenas, &budget));
      },
      256);
  size_t places = 0;
  for (const ParaRead& r : read) places += r.found ? r.found->specs.size() : 0;
  for (const TableFound& f : tread) {
    places += f.places.size() + (f.list ? 1 : 0);
    for (const TableFound::Para& tp : f.paras) places += tp.found.specs.size();
  }
  if (budget.isSpent() || places > budget.cap())
    return std::unexpected(tooManyPlaces(budget.cap()));
  anchors.reserve(places);
  marks.reserve(places);
  size_t cells = 0;
  for (const DBlock& b : blocks) {
    if (!b.table) continue;
    for (const auto& row : b.table->rows) cells += row.size();
  }
  cellFid.reserve(cells);
  lblFid.reserve(cells);
  tcells.reserve(cells);

  Walk w;
  w.added.reserve(places);
  w.done.resize(paras.size());
  std::vector<size_t> firstAdded(blocks.size() + 1);  // each block's places in w.added
  // fspecs' records are made beside the walk, which never touches them: as many as were
  // found, at least as many as are added.
  brinmar::eachIndex(
      2,
      [&](size_t job) {
        if (job == 1) {
          fspecs.resize(places);
          return;
        }
        for (size_t i = 0, k = 0; i < blocks.size(); ++i) {
          firstAdded[i] = w.added.size();
          const DBlock& b = blocks[i];
          if (b.table) {
            addTable(tread[k++], w);
            continue;
          }
          const DPara& p = *b.para;
          w.done[size_t(p.index)] = 1;
          ParaRead& r = read[i];
          const std::string_view t = r.t;
          if (t.empty()) continue;
          for (std::string& d : r.samples) samples.push_back(std::move(d));
          if (titleText.empty() && r.titleLike) {
            titleText = cleanLabel(t);
            continue;
          }
          if (r.heading) {
            w.sections.push_back(cleanLabel(t));
            continue;
          }
          addFound(p, *r.found, w);
        }
        firstAdded[blocks.size()] = w.added.size();
      },
      1);

  fileWalk(w);
  // Each block's places move into fspecs, and what the threads found is freed, on the threads.
  fspecs.resize(w.added.size());
  brinmar::eachIndex(
      blocks.size(),
      [&](size_t i) {
        for (size_t j = firstAdded[i]; j < firstAdded[i + 1]; ++j) {
          FieldSpec& f = fspecs[j];
          f = std::move(*w.added[j].spec);
          f.section = *w.added[j].section;
          f.order = w.added[j].order;
        }
        if (blocks[i].table) {
          tread[tableSlot[i]] = TableFound();
        } else {
          read[i] = ParaRead();
        }
      },
      256);
  return {};
}

}  // namespace brinmar::docs
