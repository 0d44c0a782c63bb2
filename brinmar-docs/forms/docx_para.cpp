// Reading one Word paragraph into atoms: text, breaks, tabs, check boxes, legacy form
// fields, content controls and pictures, each tied to its element.

#include "forms/docx.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

// Symbol-font code points that draw an empty or a ticked box.
bool symUnchecked(std::string_view c) {
  for (std::string_view s : {"F0A8", "F06F", "F071", "F0A3", "006F", "00A8", "F070"}) {
    if (c == s) return true;
  }
  return false;
}
bool symChecked(std::string_view c) {
  for (std::string_view s : {"F0FE", "F078", "F0FD", "F0FB", "F0FC", "F052", "F053", "F0FF"}) {
    if (c == s) return true;
  }
  return false;
}

// For values that must state "on": an empty one is off. Elements such as w:b are tested the other
// way round, where the bare element is on.
bool onOff(std::string_view v) { return v == "1" || v == "true"; }

// Where the reader stands in a legacy form field: outside one, between its begin and separate
// marks, or between separate and end. Text is dropped in kCode, and in kResult its runs are
// collected for the field's atom.
enum class FFState { kNone, kCode, kResult };

// A paragraph's atoms, runes, rune owners and text as they are read; kept per thread so their
// room is reused, and copied into the paragraph at its exact size once it is read.
struct ParaScratch {
  std::vector<DAtom> atoms;
  std::u32string runes;
  // One entry per rune: the index in atoms of the atom that the rune belongs to.
  std::vector<int> atomAt;
  std::string utf8;
  std::vector<const XNode*> ffResult;  // the result runs of the field being read
};

// Reads the runs of a paragraph in document order into the scratch arrays. Three things must stay
// in step: runes and atomAt have the same length, each atom's start and len name its range of
// runes, and utf8 encodes those same runes. add and addText are the two places that append, and
// both update all of it.
class ParaReader {
 public:
  ParaReader(const DocxDoc& doc, DPara& p, ParaScratch& out, DMem& mem, bool styleBold)
      : doc_(doc), p_(p), out_(out), mem_(mem), styleBold_(styleBold) {}

  // Wrappers that merely group runs are read through as if absent, to any depth. Other children
  // are passed over, so text inside a w:del does not appear.
  void content(const XNode& n) {
    for (const XNode* k : n.kids) {
      const std::string_view name = k->name;
      if (name == "w:r") {
        run(*k);
      } else if (name == "w:ins" || name == "w:smartTag" || name == "w:customXml" ||
                 name == "w:fldSimple" || name == "w:hyperlink") {
        content(*k);
      } else if (name == "w:sdt") {
        sdt(*k);
      }
    }
  }

  // Runs of visible text are counted per w:t with something other than white space; readPara
  // compares the two counts to decide whether the whole paragraph is bold.
  int textRuns = 0, boldRuns = 0;

 private:
  void add(DAtom a, std::u32string_view cps) {
    a.start = int(out_.runes.size());
    a.len = int(cps.size());
    // The new atom's index is the current size, so this has to come before the push_back. With
    // empty cps, as for a picture, the atom is added but owns no rune.
    out_.atomAt.insert(out_.atomAt.end(), cps.size(), int(out_.atoms.size()));
    out_.atoms.push_back(a);
    out_.runes.append(cps);
    for (char32_t c : cps) appendRune(out_.utf8, c);
  }

  // A text atom: its UTF-8 (valid, as the parser checked, so it encodes its runes exactly)
  // goes on the text as it stands and is decoded straight into the runes, ASCII inline.
  void addText(DAtom a, std::string_view utf8) {
    out_.utf8 += utf8;
    const size_t from = out_.runes.size();
    // The byte count is an upper bound, as each rune takes at least one byte; the callback returns
    // the length really used. For "é1" three bytes are reserved and two runes kept, so len below
    // becomes 2.
    out_.runes.resize_and_overwrite(from + utf8.size(), [&](char32_t* r, size_t) {
      char32_t* w = r + from;
      for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
          *w++ = b;
          ++i;
        } else {
          *w++ = nextRune(utf8, i);
        }
      }
      return size_t(w - r);
    });
    a.start = int(from);
    a.len = int(out_.runes.size() - from);
    out_.atomAt.insert(out_.atomAt.end(), out_.runes.size() - from, int(out_.atoms.size()));
    out_.atoms.push_back(a);
  }

  // A text of the document's own for an atom to point into.
  std::string_view own(std::string_view s) { return mem_.copy(s); }

  // A box takes exactly one rune, whatever its source, so a place can refer to it by a single
  // position.
  void box(DAtom a) {
    const char32_t c = a.checked ? U'\u2612' : U'\u2610';
    a.kind = "box";
    add(std::move(a), std::u32string_view(&c, 1));
  }

  // A content control becomes one atom: a check box, or a single private-use rune that stands for
  // the whole control. The text inside goes to a.text, and its runs are not read as atoms of their
  // own.
  void sdt(const XNode& n) {
    const XNode* pr = n.child("w:sdtPr");
    if (pr && pr->child("w14:checkbox")) {
      DAtom a{.node = &n, .boxSrc = "sdt"};
      const XNode* ck = pr->find("w14:checked");
      a.checked = ck && onOff(ck->attr("w14:val"));
      box(std::move(a));
      return;
    }
    DAtom a{.kind = "sdt", .node = &n};
    if (const XNode* c = n.child("w:sdtContent")) a.text = own(c->allText());
    add(std::move(a), U"\uE001");
  }

  void run(const XNode& r) {
    bool bold = styleBold_;
    const XNode* rpr = r.child("w:rPr");
    if (rpr) {
      // The run's own w:b overrides the paragraph style in both directions; a bare w:b without a
      // value means bold.
      if (const XNode* b = rpr->child("w:b")) {
        const std::string_view v = b->attr("w:val");
        bold = v != "0" && v != "false";
      }
      if (const XNode* sz = rpr->child("w:sz")) {
        // w:sz is in half-points, so 24 means 12 points. The size is only ever raised, which
        // leaves p_.size as the largest of the style's size and those of the runs.
        if (auto v = number(sz->attr("w:val")); v && *v * 0.5 > p_.size) p_.size = *v * 0.5;
      }
    }
    for (const XNode* k : r.kids) {
      const std::string_view name = k->name;
      if (name == "w:t") {
        if (state_ == FFState::kCode) continue;
        if (state_ == FFState::kResult) {
          // A run with several w:t children is listed once, because the end of the field collects
          // all texts of each listed run and would otherwise repeat them. The consecutive check is
          // enough, as a run's children are read together.
          if (cur_ && (out_.ffResult.empty() || out_.ffResult.back() != &r))
            out_.ffResult.push_back(&r);
          continue;
        }
        if (k->text.empty()) continue;
        addText({.kind = "t", .node = k, .run = &r, .text = k->text}, k->text);
        if (!trimSpace(k->text).empty()) {
          ++textRuns;
          if (bold) ++boldRuns;
        }
      } else if (name == "w:br" || name == "w:cr") {
        // Breaks and tabs inside a form field belong to its code or result and must not become
        // runes of the paragraph.
        if (state_ == FFState::kNone) add({.kind = "br", .node = k, .run = &r}, U"\n");
      } else if (name == "w:tab") {
        if (state_ == FFState::kNone) add({.kind = "tab", .node = k, .run = &r}, U"\t");
      } else if (name == "w:noBreakHyphen") {
        add({.kind = "tab", .node = k, .run = &r}, U"-");
      } else if (name == "w:sym") {
        // The tables above hold upper-case hexadecimal, while the attribute may be written in
        // lower case. A symbol found in neither table leaves no atom.
        std::string up(k->attr("w:char"));
        for (char& ch : up) {
          if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
        }
        if (symUnchecked(up) || symChecked(up))
          box({.node = k, .run = &r, .checked = symChecked(up), .boxSrc = "sym"});
      } else if (name == "w:drawing" || name == "w:pict") {
        DAtom a{.kind = "img", .node = k, .run = &r};
        if (const XNode* blip = k->find("a:blip")) {
          if (auto it = doc_.rels.find(std::string(blip->attr("r:embed"))); it != doc_.rels.end())
            a.img = own(it->second);
        }
        if (const XNode* ext = k->find("wp:extent")) {
          // The extent is in EMU, 914400 to the inch, so dividing by 9525 gives pixels at 96 per
          // inch: 1905000 becomes 200.
          if (auto v = number(ext->attr("cx"))) a.imgW = *v / 9525;
          if (auto v = number(ext->attr("cy"))) a.imgH = *v / 9525;
        }
        // No rune is added for a picture, so it does not shift the positions of the text; it can
        // be found through the atoms only.
        add(std::move(a), U"");
      } else if (name == "w:fldChar") {
        fldChar(*k, r);
      }
    }
  }

  // Follows a legacy form field from begin through separate to end, where its single atom is
  // added. cur_ is set only by a begin that carries w:ffData, so the separate and end marks of an
  // ordinary field return early.
  void fldChar(const XNode& k, const XNode& r) {
    const std::string_view type = k.attr("w:fldCharType");
    if (type == "begin") {
      const XNode* ffd = k.child("w:ffData");
      if (!ffd) return;       // an ordinary field: its result reads as text
      out_.ffResult.clear();  // a field left open has no atom to read it
      // Made in the document's memory, not in the reader, because the atom keeps a pointer to it
      // after the reader is gone.
      DFF& f = mem_.make<DFF>();
      f.begin = &r;
      if (const XNode* nm = ffd->child("w:name")) f.name = nm->attr("w:val");
      if (const XNode* cb = ffd->child("w:checkBox")) {
        f.type = "checkbox";
        f.checkBox = cb;
      } else if (ffd->child("w:ddList")) {
        f.type = "ddlist";
      } else {
        f.type = "text";
      }
      cur_ = &f;
      state_ = FFState::kCode;
    } else if (type == "separate") {
      if (!cur_) return;
      cur_->sepRun = &r;
      state_ = FFState::kResult;
    } else if (type == "end") {
      if (!cur_) return;
      // The scratch list is reused for the next field, so the field needs its own copy.
      cur_->result = mem_.copy(std::span<const XNode* const>(out_.ffResult));
      if (cur_->type == "checkbox") {
        bool checked = false;
        // w:checked, the current state, wins over w:default. A bare w:checked counts as ticked,
        // while w:default has to say "1" or "true".
        if (const XNode* c = cur_->checkBox->child("w:checked")) {
          const std::string_view v = c->attr("w:val");
          checked = v != "0" && v != "false";
        } else if (const XNode* d = cur_->checkBox->child("w:default")) {
          checked = onOff(d->attr("w:val"));
        }
        box({.node = cur_->checkBox,
             .run = cur_->begin,
             .checked = checked,
             .boxSrc = "ff",
             .ff = cur_});
      } else {
        // A text or list field stands as one private-use rune, with the texts of its result runs
        // joined in a.text.
        DAtom a{.kind = "ff", .node = cur_->begin, .run = cur_->begin, .ff = cur_};
        std::string text;
        for (const XNode* res : cur_->result) {
          for (const XNode* t : res->findAll("w:t")) text += t->text;
        }
        a.text = own(std::move(text));
        add(std::move(a), U"\uE000");
      }
      cur_ = nullptr;
      state_ = FFState::kNone;
    }
  }

  const DocxDoc& doc_;
  DPara& p_;
  ParaScratch& out_;
  DMem& mem_;
  bool styleBold_;
  FFState state_ = FFState::kNone;
  DFF* cur_ = nullptr;
};

}  // namespace

// Only registers the paragraph; its content is read later by readPara. Just "doc" paragraphs enter
// w.paras, and index is taken before the push, so it equals their position there. A header
// paragraph is not listed, and its index is the number of body paragraphs seen so far.
DPara* DocxDoc::parsePara(Walker& w, const XNode& n, std::string_view part, DCell* cell) const {
  DPara& p = w.paraStore.emplace_back();
  p.node = &n;
  p.cell = cell;
  p.part = part == "hdr" ? "hdr" : "doc";
  p.index = int(w.paras.size());
  if (part == "doc") w.paras.push_back(&p);
  return &p;
}

// Fills a registered paragraph from its node. The style has to be applied first, since the reader
// starts from the style's bold and raises the style's size but never lowers it.
void DocxDoc::readPara(DPara& p) const {
  if (const XNode* pr = p.node->child("w:pPr")) {
    if (const XNode* ps = pr->child("w:pStyle")) p.style = ps->attr("w:val");
    if (const XNode* jc = pr->child("w:jc")) p.align = jc->attr("w:val");
  }
  bool styleBold = false;
  if (auto it = p.style.empty() ? styles.end() : styles.find(p.style); it != styles.end()) {
    p.head = it->second.head;
    p.size = it->second.size;
    styleBold = it->second.bold;
  }
  thread_local ParaScratch scratch;
  // Clearing drops what the last paragraph on this thread left behind; any remainder would shift
  // the positions of this one.
  scratch.atoms.clear();
  scratch.runes.clear();
  scratch.atomAt.clear();
  scratch.utf8.clear();
  scratch.ffResult.clear();
  ParaReader rd(*this, p, scratch, mem_, styleBold);
  rd.content(*p.node);
  // Bold only if each non-blank text is bold; a paragraph without visible text is not bold.
  p.bold = rd.textRuns > 0 && rd.boldRuns == rd.textRuns;
  // The three arrays and the text side by side; atoms need no destructor.
  static_assert(std::is_trivially_copyable_v<DAtom> && std::is_trivially_destructible_v<DAtom>);
  const size_t na = scratch.atoms.size(), nr = scratch.runes.size(), nb = scratch.utf8.size();
  // A paragraph with neither atoms nor runes takes no memory and keeps its spans as they were. One
  // with just a picture has an atom but no rune, hence both tests.
  if (na > 0 || nr > 0) {
    // One block laid out by falling alignment: atoms, then the two four-byte arrays, then the
    // text, so no padding is needed between them. Two atoms, five runes and seven bytes of text
    // take 2 * sizeof(DAtom) + 40 + 7 bytes. The pointers below must follow this same order.
    auto* atoms = reinterpret_cast<DAtom*>(
        mem_.take(na * sizeof(DAtom) + nr * (sizeof(char32_t) + sizeof(int)) + nb));
    auto* runes = reinterpret_cast<char32_t*>(atoms + na);
    auto* at = reinterpret_cast<int*>(runes + nr);
    auto* text = reinterpret_cast<char*>(at + nr);
    std::uninitialized_copy_n(scratch.atoms.data(), na, atoms);
    std::uninitialized_copy_n(scratch.runes.data(), nr, runes);
    std::uninitialized_copy_n(scratch.atomAt.data(), nr, at);
    std::copy_n(scratch.utf8.data(), nb, text);
    p.atoms = {atoms, na};
    p.runes = {runes, nr};
    p.atomAt = {at, nr};
    p.utf8 = {text, nb};
  }
}

}  // namespace brinmar::docs
