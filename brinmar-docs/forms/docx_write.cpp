// Word form write-back: values spliced into the stored "word/document.xml" as byte-range edits
// (blanks, form fields, content controls, boxes, cells, list-table rows); every other part of
// the package is copied as stored.

#include <algorithm>
#include <charconv>

#include "fill/options.h"
#include "fill/table.h"
#include "forms/docx.h"
#include "forms/docx_table.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

// Matches w:b and w:bCs, self-closed or as an empty pair, whatever their attributes. The name must
// be followed by white space or the end of the tag, so longer names such as w:bdr don't match.
const Regex& boldRe() {
  static const Regex re(R"(<w:b(Cs)?(\s[^>]*)?/>|<w:b(Cs)?(\s[^>]*)?>\s*</w:b(Cs)?>)");
  return re;
}
// Self-closed tracked-change marks. In a paragraph mark's properties they record a change to that
// mark, so paraMarkRPr drops them before a run takes the properties over.
const Regex& revMarkRe() {
  static const Regex re(R"(<w:(ins|del|moveFrom|moveTo)\b[^>]*/>)");
  return re;
}
const Regex& symCharRe() {
  static const Regex re(R"(w:char="[0-9A-Fa-f]+")");
  return re;
}

// Empty, crossed and ticked box. The ticked one is only recognized as already on; turning a box on
// writes kBoxOn, unless a content control names its own glyph.
constexpr char32_t kBoxOff = 0x2610, kBoxOn = 0x2612, kBoxChecked = 0x2611;

// Takes raw text and escapes it here, so a caller that escaped first would double the entities.
// The space attribute keeps leading and trailing blanks, which Word may otherwise drop.
std::string textElem(std::string_view text) {
  return "<w:t xml:space=\"preserve\">" + xesc(text) + "</w:t>";
}
// rpr is finished XML and goes in as it stands; only text is escaped.
std::string newRun(std::string_view rpr, std::string_view text) {
  return "<w:r>" + std::string(rpr) + textElem(text) + "</w:r>";
}
// One run holding the lines of a value, a line break between them.
std::string linesRun(std::string_view rpr, std::string_view value) {
  // For "a\nb" the run holds the text "a", a break and the text "b". An empty value still gives
  // one empty text element.
  std::string out = "<w:r>" + std::string(rpr);
  size_t start = 0;
  for (bool first = true;; first = false) {
    const size_t nl = value.find('\n', start);
    if (!first) out += "<w:br/>";
    out += textElem(value.substr(start, nl == std::string_view::npos ? nl : nl - start));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return out + "</w:r>";
}

// The result has at least one entry: "" gives one empty line, and "a\n" gives "a" and an empty
// line. fillCell relies on this when it reads lines[0]. The views point into v.
std::vector<std::string_view> splitLines(std::string_view v) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (true) {
    const size_t nl = v.find('\n', start);
    out.push_back(v.substr(start, nl == std::string_view::npos ? nl : nl - start));
    if (nl == std::string_view::npos) return out;
    start = nl + 1;
  }
}

// True for text that is exactly one box character. paragraphs() uses it to tell a box being
// flipped, which keeps its run's look, from a value, which loses the bold.
bool glyphText(std::string_view text) {
  const std::u32string r = toRunes(text);
  return r.size() == 1 &&
         (r[0] == 0x25A1 || r[0] == kBoxOff || r[0] == kBoxChecked || r[0] == kBoxOn);
}

// A pending change of one paragraph's runes s..e.
struct TEdit {
  // Half-open, so flipping the one glyph at pos is the edit pos, pos + 1.
  int s = 0, e = 0;
  std::string text;
};
// The share of a TEdit inside one text atom; text views the edit's own.
struct Loc {
  // Counted from the atom's own start, not the paragraph's.
  int s = 0, e = 0;
  std::string_view text;
  // False when the edit's text is a lone box glyph.
  bool value = false;
};

// Collects changes in two forms. Changes to whole nodes become byte edits at once; changes inside
// a paragraph's text wait in text_, because several may fall into one text element, which can be
// replaced only once. So paragraphs() has to run after the last field() and listTable() call and
// before edits() is taken, or the waiting changes are lost.
class Writer {
 public:
  // Keeps a reference to the document and a view of its source, so the document has to outlive the
  // writer.
  explicit Writer(const DocxDoc& d) : d_(d), src_(d.src) {}

  void field(const FieldSpec& spec, const DAnchor& a, const std::string& v);
  void listTable(const DTabAnchor& ta, const Table& t);
  void paragraphs();
  std::vector<XEdit>& edits() { return edits_; }

 private:
  // Replaces the node with its tags, so text has to be a complete element, or empty to remove it.
  void rep(const XNode& n, std::string text) {
    edits_.push_back({n.s, n.e, std::move(text), ord_++});
  }
  // An insertion is an edit of an empty range, a kind dedupeEdits never drops.
  void ins(size_t at, std::string text) { edits_.push_back({at, at, std::move(text), ord_++}); }
  const DPara* para(int i) const {
    return i >= 0 && i < int(d_.paras.size()) ? d_.paras[i] : nullptr;
  }
  void setBox(const DPara& p, int pos, bool on);
  void fillCell(const DCell& c, std::string_view v);
  std::string filledRow(const std::vector<std::string>& values, int n, const DTabAnchor& ta) const;

  const DocxDoc& d_;
  std::string_view src_;
  std::vector<XEdit> edits_;
  int ord_ = 0;
  std::vector<std::pair<int, TEdit>> text_;  // paragraph index and text edit, as made
};

// Chooses the way of writing by the anchor's mode. "fill" and "yesno" only queue a text edit; the
// other modes make byte edits, except that a box or cell may queue a glyph through setBox. An
// anchor whose target is missing, or whose mode isn't listed, changes nothing.
void Writer::field(const FieldSpec& spec, const DAnchor& a, const std::string& v) {
  if (a.mode == "fill" || a.mode == "yesno") {
    if (para(a.para)) text_.push_back({a.para, {a.s, a.e, v}});
  } else if (a.mode == "append") {
    const DPara* p = para(a.para);
    if (!p) return;
    // The last atom that has a run lends its properties, so the added text looks like the text it
    // follows.
    const XNode* run = nullptr;
    for (const DAtom& at : p->atoms) {
      if (at.run) run = at.run;
    }
    const bool space = !p->runes.empty() && p->runes.back() != ' ' && p->runes.back() != '\t';
    const std::string text = (space ? " " : "") + v;
    // A self-closed paragraph has no end tag to insert before, so the whole element is replaced.
    if (p->node->self) {
      rep(*p->node, "<w:p>" + newRun("", text) + "</w:p>");
    } else {
      ins(p->node->es, newRun(runRPr(src_, run), text));
    }
  } else if (a.mode == "cell") {
    if (a.cell) fillCell(*a.cell, v);
  } else if (a.mode == "ff") {
    if (!a.ff) return;
    // Word may split a field's result over several runs. The first text element takes the whole
    // value and the rest are emptied, so no part of the old result stays behind it.
    std::vector<const XNode*> ts;
    for (const XNode* r : a.ff->result) {
      for (const XNode* t : r->findAll("w:t")) ts.push_back(t);
    }
    if (!ts.empty()) {
      rep(*ts[0], textElem(v));
      for (size_t i = 1; i < ts.size(); ++i) rep(*ts[i], "<w:t></w:t>");
    } else if (a.ff->sepRun) {
      ins(a.ff->sepRun->e, newRun(runRPr(src_, a.ff->sepRun), v));
    }
  } else if (a.mode == "sdt") {
    if (!a.sdt || a.sdt->name != "w:sdt") return;
    // This flag marks the content as prompt text; left in place, it would have Word go on treating
    // the value as a placeholder.
    if (const XNode* pr = a.sdt->child("w:sdtPr")) {
      if (const XNode* ph = pr->child("w:showingPlcHdr")) rep(*ph, "");
    }
    const XNode* content = a.sdt->child("w:sdtContent");
    if (!content) return;
    // The prompt's character style goes too, or the value would keep the placeholder's look.
    for (const XNode* st : content->findAll("w:rStyle")) {
      if (asciiLower(st->attr("w:val")).find("placeholder") != std::string::npos) rep(*st, "");
    }
    const std::vector<const XNode*> ts = content->findAll("w:t");
    if (!ts.empty()) {
      rep(*ts[0], textElem(v));
      for (size_t i = 1; i < ts.size(); ++i) rep(*ts[i], "<w:t></w:t>");
    } else if (!content->self) {
      ins(content->es, newRun("", v));
    }
  } else if (a.mode == "box") {
    const DPara* p = para(a.para);
    if (!p) return;
    // A lone check box is set by yes or no; a value matching neither leaves it as it was.
    if (spec.kind == "check" && a.boxes.size() == 1) {
      if (optMatches("yes", v)) {
        setBox(*p, a.boxes[0], true);
      } else if (optMatches("no", v)) {
        setBox(*p, a.boxes[0], false);
      }
      return;
    }
    int pick = -1;
    for (size_t i = 0; i < a.opts.size() && pick < 0; ++i) {
      if (optMatches(a.opts[i], v)) pick = int(i);
    }
    // Only when no option passed optMatches is a plain comparison without regard to case tried. In
    // both rounds the first matching option wins.
    for (size_t i = 0; i < a.opts.size() && pick < 0; ++i) {
      if (equalFold(trimSpace(a.opts[i]), v)) pick = int(i);
    }
    // Without a match the form's own ticks stay; going on would clear them all.
    if (pick < 0) return;
    // boxes and opts run in parallel, and each box is written, not only the picked one. With
    // Arrival, Departure and Shifting and the value "Departure", pick is 1, so boxes 0 and 2 are
    // turned off and box 1 on.
    for (size_t i = 0; i < a.boxes.size(); ++i) setBox(*p, a.boxes[i], int(i) == pick);
  } else if (a.mode == "yncell") {
    // In this mode boxes holds no text positions but three indexes: the row, the column for yes
    // and the column for no.
    if (!a.cell || !a.cell->table || a.boxes.size() != 3) return;
    int col = -1;
    if (optMatches("yes", v)) {
      col = a.boxes[1];
    } else if (optMatches("no", v)) {
      col = a.boxes[2];
    }
    const auto& rows = a.cell->table->rows;
    const int row = a.boxes[0];
    // The column is checked against this row's own length, since rows may differ in their number
    // of cells.
    if (col < 0 || row < 0 || row >= int(rows.size()) || col >= int(rows[row].size())) return;
    const DCell& target = *rows[row][col];
    // A cell without an empty box gets an X as text; otherwise each empty box in it is turned on.
    if (target.text.find("\u2610") == std::string::npos) {
      fillCell(target, "X");
      return;
    }
    for (const DPara* p : target.paras) {
      for (int i = 0; i < int(p->runes.size()); ++i) {
        if (p->runes[i] == kBoxOff) setBox(*p, i, true);
      }
    }
  }
}

// Turns the box at rune pos on or off in whichever way it is stored: a character in the text, a
// symbol, a content control or a legacy form field. A position outside the paragraph is ignored.
void Writer::setBox(const DPara& p, int pos, bool on) {
  if (pos < 0 || pos >= int(p.runes.size())) return;
  const DAtom& atom = p.atoms[p.atomAt[pos]];
  std::u32string glyph(1, on ? kBoxOn : kBoxOff);
  if (atom.kind == "t") {
    const char32_t r = p.runes[pos];
    // A box already in the wanted state is left alone, and a ticked one counts as on, so the
    // form's own mark isn't changed into a cross.
    if (r == glyph[0] || (on && r == kBoxChecked)) return;
    // Queued rather than written directly, because other boxes or values may share this text
    // element.
    text_.push_back({p.index, {pos, pos + 1, fromRunes(glyph)}});
    return;
  }
  if (atom.kind != "box" || !atom.node) return;
  const XNode& n = *atom.node;
  // Only the character code is swapped; the symbol's font stays as stored.
  if (atom.boxSrc == "sym") {
    rep(n, symCharRe().replaceAll(n.raw(src_), on ? R"(w:char="F0FE")" : R"(w:char="F0A8")"));
  } else if (atom.boxSrc == "sdt") {
    // A content control keeps its state and the glyph it shows apart, so both have to change or
    // they would disagree.
    if (const XNode* pr = n.child("w:sdtPr")) {
      if (const XNode* c = pr->find("w14:checked"))
        rep(*c, on ? R"(<w14:checked w14:val="1"/>)" : R"(<w14:checked w14:val="0"/>)");
      if (const XNode* st = pr->find(on ? "w14:checkedState" : "w14:uncheckedState")) {
        const std::string_view hex = st->attr("w14:val");
        uint32_t code = 0;
        auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), code, 16);
        // The control's own glyph is used only if the whole attribute reads as a hex code point
        // from 1 to 0x10FFFF: "2612" gives 0x2612, while "26zz" stops early and the default glyph
        // stays.
        if (!hex.empty() && hex.size() <= 8 && ec == std::errc{} &&
            end == hex.data() + hex.size() && code != 0 && code <= 0x10FFFF)
          glyph.assign(1, char32_t(code));
      }
    }
    if (const XNode* content = n.child("w:sdtContent")) {
      if (const XNode* t = content->find("w:t"))
        rep(*t, "<w:t>" + xesc(fromRunes(glyph)) + "</w:t>");
    }
  } else if (atom.boxSrc == "ff") {
    if (const XNode* c = n.child("w:checked")) {
      // An existing state element is replaced for on and off alike. Where there is none, only
      // turning on adds one.
      rep(*c, on ? "<w:checked/>" : R"(<w:checked w:val="0"/>)");
    } else if (on) {
      if (n.self) {
        rep(n, "<w:checkBox><w:checked/></w:checkBox>");
      } else {
        ins(n.es, "<w:checked/>");
      }
    }
  }
}

// Puts a value into a cell, its first line into one chosen paragraph and each further line into a
// paragraph of its own after it. A cell without paragraphs gets one new paragraph per line.
void Writer::fillCell(const DCell& c, std::string_view v) {
  const std::vector<std::string_view> lines = splitLines(v);
  if (c.paras.empty()) {
    if (c.node->self) return;
    std::string out;
    for (std::string_view l : lines) out += "<w:p>" + newRun("", l) + "</w:p>";
    ins(c.node->es, std::move(out));
    return;
  }
  const DPara* target = nullptr;
  for (const DPara* p : c.paras) {
    const std::string text(trimSpace(p->text()));
    const bool blank =
        !text.empty() && (fillerRe().search(text) || yesNoRe().search(text) || isPlaceholder(text));
    const bool hasText =
        std::any_of(p->atoms.begin(), p->atoms.end(), [](const DAtom& a) { return a.kind == "t"; });
    // Only a paragraph with a text atom can be overwritten, since the line goes into an existing
    // text element.
    if (blank && hasText) {
      target = p;
      break;
    }
  }
  if (target) {
    bool first = true;
    // The line takes the place of all the paragraph's text, not just its blank; atoms of other
    // kinds, such as tabs, stay.
    for (const DAtom& a : target->atoms) {
      if (a.kind != "t") continue;
      rep(*a.node, first ? textElem(lines[0]) : "<w:t></w:t>");
      first = false;
    }
  } else {
    target = c.paras.front();
    // With no blank to overwrite, the line is added to the end of the first paragraph. Its look
    // comes from the paragraph mark, else from the first atom that has a run, else from the
    // paragraph's first direct run.
    std::string rpr = paraMarkRPr(src_, target->node);
    if (rpr.empty()) {
      for (const DAtom& a : target->atoms) {
        if (a.run) {
          rpr = runRPr(src_, a.run);
          break;
        }
      }
    }
    if (rpr.empty()) rpr = runRPr(src_, target->node->child("w:r"));
    if (target->node->self) {
      rep(*target->node, "<w:p>" + newRun(rpr, lines[0]) + "</w:p>");
    } else {
      const bool space = !target->runes.empty() && target->runes.back() != ' ';
      ins(target->node->es, newRun(rpr, (space ? " " : "") + std::string(lines[0])));
    }
  }
  if (lines.size() > 1) {
    const XNode* pPr = target->node->child("w:pPr");
    const std::string ppr = pPr ? std::string(pPr->raw(src_)) : std::string();
    const std::string rpr = paraMarkRPr(src_, target->node);
    std::string out;
    // For "Given\nSecond" the target holds "Given" and one new paragraph, with the same paragraph
    // properties, holds "Second".
    for (size_t i = 1; i < lines.size(); ++i)
      out += "<w:p>" + ppr + newRun(rpr, lines[i]) + "</w:p>";
    ins(target->node->e, std::move(out));
  }
}

// Builds a new row shaped like the table's last list row: its start tag, row properties, cell
// properties and first paragraph's properties are copied, but not its text. It reads the unedited
// source, so values already queued for that row don't show up here. n is the new row's distance
// from the last one.
std::string Writer::filledRow(const std::vector<std::string>& values, int n,
                              const DTabAnchor& ta) const {
  const XNode* tr = ta.table->rowNs[ta.last];
  if (tr->self) return {};
  const std::span<DCell* const> cells = ta.table->rows[ta.last];
  std::string out(src_.substr(tr->s, tr->se - tr->s));
  int ci = -1;
  for (const XNode* k : tr->kids) {
    if (k->name == "w:tblPrEx" || k->name == "w:trPr") {
      out += k->raw(src_);
      continue;
    }
    if (k->name != "w:tc") continue;
    ++ci;
    std::string value;
    // ta.cols[j] is the cell that column j of the data fills. Cells no column points to stay
    // without a value.
    for (size_t j = 0; j < ta.cols.size() && j < values.size(); ++j) {
      if (ta.cols[j] == ci) value = values[j];
    }
    // A cell without a value continues the numbering if the last row's cell holds a row number:
    // "3." with n = 1 becomes "4.", keeping the dot.
    if (value.empty() && ci < int(cells.size())) {
      const std::string num(trimSpace(cells[ci]->text));
      if (rowNoRe().full(num)) {
        const bool dot = num.ends_with('.');
        value = std::to_string(std::stoi(num) + n) + (dot ? "." : "");
      }
    }
    out += "<w:tc>";
    if (const XNode* pr = k->child("w:tcPr")) out += pr->raw(src_);
    out += "<w:p>";
    const XNode* p = k->child("w:p");
    if (p) {
      if (const XNode* ppr = p->child("w:pPr")) out += ppr->raw(src_);
    }
    if (!value.empty()) {
      std::string rpr;
      if (p) {
        rpr = paraMarkRPr(src_, p);
        if (rpr.empty()) rpr = runRPr(src_, p->find("w:r"));
      }
      out += linesRun(rpr, value);
    }
    out += "</w:p></w:tc>";
  }
  return out + "</w:tr>";
}

// Writes the first rows of data into the form's own rows first..last and appends the rest as
// copies of the last.
void Writer::listTable(const DTabAnchor& ta, const Table& t) {
  if (t.data.empty() || !ta.table || ta.last >= int(ta.table->rowNs.size()) || ta.first > ta.last)
    return;
  const int k = ta.last - ta.first + 1;
  std::string added;
  for (size_t i = 0; i < t.data.size(); ++i) {
    const std::vector<std::string>& row = t.data[i];
    if (int(i) < k) {
      const std::span<DCell* const> cells = ta.table->rows[ta.first + i];
      for (size_t j = 0; j < ta.cols.size() && j < row.size(); ++j) {
        const int ci = ta.cols[j];
        // Cells that already hold text, such as a printed row number, are kept.
        if (ci < 0 || ci >= int(cells.size()) || row[j].empty() || !cellEmpty(*cells[ci])) continue;
        fillCell(*cells[ci], row[j]);
      }
    } else {
      // With form rows 1 to 3, k is 3, and the data row at i = 3 gets n = 3 - 2 = 1, the first row
      // after the last.
      added += filledRow(row, int(i) - (ta.last - ta.first), ta);
    }
  }
  // All new rows go in as one insertion, which keeps them in order.
  if (!added.empty()) ins(ta.table->rowNs[ta.last]->e, std::move(added));
}

// Turns the queued text edits into byte edits. Each paragraph's edits are shared out over the text
// atoms they overlap, then each touched atom is rebuilt once with all its shares.
void Writer::paragraphs() {
  // By paragraph, then by start; edits of one start stay in the order they were made.
  std::stable_sort(text_.begin(), text_.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second.s < b.second.s;
  });
  std::vector<int> order;              // the touched atoms, first touched first
  std::vector<std::vector<Loc>> locs;  // each touched atom's shares, by its place in order
  std::vector<int> slot;               // an atom's place in order, -1 when untouched
  for (size_t from = 0, to = 0; from < text_.size(); from = to) {
    const int index = text_[from].first;
    for (to = from; to < text_.size() && text_[to].first == index;) ++to;
    const DPara& p = *d_.paras[index];
    order.clear();
    // The inner lists are emptied but kept, so their memory serves the next paragraph.
    for (std::vector<Loc>& l : locs) l.clear();
    slot.assign(p.atoms.size(), -1);
    for (size_t k = from; k < to; ++k) {
      const TEdit& te = text_[k].second;
      const bool value = !glyphText(te.text);
      bool first = true;
      for (int ai = 0; ai < int(p.atoms.size()); ++ai) {
        const DAtom& at = p.atoms[ai];
        // Both ranges are half-open, so an atom that only touches the edit's edge is left out.
        if (at.kind != "t" || at.start >= te.e || at.start + at.len <= te.s) continue;
        if (slot[ai] < 0) {
          slot[ai] = int(order.size());
          order.push_back(ai);
          if (locs.size() < order.size()) locs.emplace_back();
        }
        // The first atom takes the whole new text, the others only lose their part. An edit 16..26
        // over atoms of 19, 4 and 3 runes gives the shares 16..19 with the text, then 0..4 and
        // 0..3 without.
        locs[slot[ai]].push_back({std::max(te.s - at.start, 0), std::min(at.len, te.e - at.start),
                                  first ? std::string_view(te.text) : std::string_view(), value});
        first = false;
      }
    }
    for (int ai : order) {
      const DAtom& at = p.atoms[ai];
      const std::vector<Loc>& ls = locs[slot[ai]];
      // A text atom's runes are the paragraph's from its start.
      const std::u32string_view r = p.runes.substr(at.start, at.len);
      // Splitting replaces the whole run, so it is allowed only if the text is the run's one child
      // besides its properties; a tab or break beside it would be lost.
      int others = 0;
      if (at.run) {
        for (const XNode* k : at.run->kids) others += k->name != "w:rPr";
      }
      // The run's properties, with and without bold, are read only where a split may need them.
      std::string rp0, rp1;
      bool split = at.run && others == 1 && std::any_of(ls.begin(), ls.end(), [](const Loc& l) {
                     return l.value && !l.text.empty();
                   });
      if (split) {
        const XNode* rprN = at.run->child("w:rPr");
        rp0 = rprN ? std::string(rprN->raw(src_)) : std::string();
        rp1 = runRPr(src_, at.run);
        // If dropping the bold changes nothing, the run needn't be split.
        split = rp1 != rp0;
      }
      // Clamping makes a range that runs backwards empty, as happens when a share starts before
      // cur.
      auto piece = [&](int s, int e) {
        s = std::clamp(s, 0, int(r.size()));
        e = std::clamp(e, s, int(r.size()));
        return fromRunes(r.substr(s, e - s));
      };
      std::string out;
      int cur = 0;
      // cur marks how much of the old text is used up. In a bold "Name of master: ______" with the
      // share 16..22, the label goes out as a bold run and the value as one without bold; cur is
      // then 22, so no tail follows.
      for (const Loc& l : ls) {
        if (split) {
          if (l.s > cur) out += newRun(rp0, piece(cur, l.s));
          if (!l.text.empty()) out += newRun(l.value ? rp1 : rp0, l.text);
        } else {
          out += piece(cur, l.s);
          out += l.text;
        }
        // The maximum keeps an overlapping edit from bringing back text already replaced.
        cur = std::max(cur, l.e);
      }
      if (split) {
        if (cur < int(r.size())) out += newRun(rp0, piece(cur, int(r.size())));
        rep(*at.run, std::move(out));
      } else {
        rep(*at.node, textElem(out + piece(cur, int(r.size()))));
      }
    }
  }
}

}  // namespace

// The run's properties without bold, so a value stands out from a bold label. Empty if there is no
// run or it has no properties.
std::string runRPr(std::string_view src, const XNode* run) {
  if (!run) return {};
  const XNode* rpr = run->child("w:rPr");
  if (!rpr || rpr->self) return {};
  return boldRe().replaceAll(rpr->raw(src), "");
}

std::string paraMarkRPr(std::string_view src, const XNode* p) {
  if (!p) return {};
  const XNode* ppr = p->child("w:pPr");
  const XNode* rpr = ppr ? ppr->child("w:rPr") : nullptr;
  if (!rpr || rpr->self) return {};
  const std::string inner = boldRe().replaceAll(revMarkRe().replaceAll(rpr->inner(src), ""), "");
  // Returns nothing rather than an empty element, so that callers can test for empty and fall back
  // to a run's properties.
  if (trimSpace(inner).empty()) return {};
  return "<w:rPr>" + inner + "</w:rPr>";
}

// Sorts the edits by start and drops a replacement of the same range as the one kept just before
// it. The sort is stable, so the edit made first wins. Insertions at one point all stay, in the
// order made.
std::vector<XEdit> dedupeEdits(std::vector<XEdit> edits) {
  std::stable_sort(edits.begin(), edits.end(),
                   [](const XEdit& a, const XEdit& b) { return a.s < b.s; });
  std::vector<XEdit> out;
  out.reserve(edits.size());
  const XEdit* kept = nullptr;
  for (XEdit& e : edits) {
    if (e.s != e.e && kept && kept->s == e.s && kept->e == e.e) continue;
    out.push_back(std::move(e));
    kept = &out.back();
  }
  return out;
}

// Writes the fields, then the list tables, then the queued text edits, and stores the result as
// the new document part. The document itself isn't changed, so it can be written again with other
// values.
Result<std::string> DocxDoc::write(const std::map<std::string, Field>& fields,
                                   const std::map<std::string, Table>& tables,
                                   std::string_view) const {
  Writer w(*this);
  // The fields by id in one array, their ids copied beside them: thousands of lookups then
  // search memory that stays in cache instead of walking the tree's scattered nodes.
  std::vector<std::pair<std::string, const Field*>> byId;
  byId.reserve(fields.size());
  for (const auto& [id, f] : fields) byId.emplace_back(id, &f);
  for (const FieldSpec& spec : fspecs) {
    // The binary search works because the map hands out its ids in ascending order.
    auto it = std::lower_bound(byId.begin(), byId.end(), spec.id,
                               [](const auto& e, const std::string& id) { return e.first < id; });
    if (it == byId.end() || it->first != spec.id) continue;
    const Field& f = *it->second;
    // Skipped fields and values of only white space make no edit, so the form's blank stays as
    // printed.
    if (f.conf == "skip") continue;
    const std::string v(trimSpace(f.value));
    if (v.empty()) continue;
    auto a = anchors.find(spec.id);
    if (a != anchors.end()) w.field(spec, a->second, v);
  }
  for (const auto& [id, ta] : tanch) {
    if (auto t = tables.find(id); t != tables.end()) w.listTable(ta, t->second);
  }
  // Has to come before edits() below is moved out.
  w.paragraphs();
  std::map<std::string, std::string> repl;  // the new part moved in, not copied
  repl.emplace("word/document.xml", applyEdits(src, dedupeEdits(std::move(w.edits()))));
  return pkg.write(repl);
}

}  // namespace brinmar::docs
