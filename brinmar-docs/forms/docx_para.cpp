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

bool onOff(std::string_view v) { return v == "1" || v == "true"; }

enum class FFState { kNone, kCode, kResult };

class ParaReader {
 public:
  ParaReader(DocxDoc& doc, DPara& p, std::deque<DFF>& ffs, bool styleBold)
      : doc_(doc), p_(p), ffs_(ffs), styleBold_(styleBold) {}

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

  int textRuns = 0, boldRuns = 0;

 private:
  void add(DAtom a, std::u32string_view cps) {
    a.start = int(p_.runes.size());
    a.len = int(cps.size());
    const int idx = int(p_.atoms.size());
    p_.atoms.push_back(std::move(a));
    for (size_t i = 0; i < cps.size(); ++i) p_.atomAt.push_back(idx);
    p_.runes.append(cps);
  }

  void box(DAtom a) {
    const char32_t c = a.checked ? U'\u2612' : U'\u2610';
    a.kind = "box";
    add(std::move(a), std::u32string_view(&c, 1));
  }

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
    if (const XNode* c = n.child("w:sdtContent")) a.text = c->allText();
    add(std::move(a), U"\uE001");
  }

  void run(const XNode& r) {
    bool bold = styleBold_;
    const XNode* rpr = r.child("w:rPr");
    if (rpr) {
      if (const XNode* b = rpr->child("w:b")) {
        const std::string_view v = b->attr("w:val");
        bold = v != "0" && v != "false";
      }
      if (const XNode* sz = rpr->child("w:sz")) {
        if (auto v = number(sz->attr("w:val")); v && *v * 0.5 > p_.size) p_.size = *v * 0.5;
      }
    }
    for (const XNode* k : r.kids) {
      const std::string_view name = k->name;
      if (name == "w:t") {
        if (state_ == FFState::kCode) continue;
        if (state_ == FFState::kResult) {
          if (cur_ && (cur_->result.empty() || cur_->result.back() != &r))
            cur_->result.push_back(&r);
          continue;
        }
        if (k->text.empty()) continue;
        add({.kind = "t", .node = k, .run = &r, .text = std::string(k->text)}, toRunes(k->text));
        if (!trimSpace(k->text).empty()) {
          ++textRuns;
          if (bold) ++boldRuns;
        }
      } else if (name == "w:br" || name == "w:cr") {
        if (state_ == FFState::kNone) add({.kind = "br", .node = k, .run = &r}, U"\n");
      } else if (name == "w:tab") {
        if (state_ == FFState::kNone) add({.kind = "tab", .node = k, .run = &r}, U"\t");
      } else if (name == "w:noBreakHyphen") {
        add({.kind = "tab", .node = k, .run = &r}, U"-");
      } else if (name == "w:sym") {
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
            a.img = it->second;
        }
        if (const XNode* ext = k->find("wp:extent")) {
          if (auto v = number(ext->attr("cx"))) a.imgW = *v / 9525;
          if (auto v = number(ext->attr("cy"))) a.imgH = *v / 9525;
        }
        add(std::move(a), U"");
      } else if (name == "w:fldChar") {
        fldChar(*k, r);
      }
    }
  }

  void fldChar(const XNode& k, const XNode& r) {
    const std::string_view type = k.attr("w:fldCharType");
    if (type == "begin") {
      const XNode* ffd = k.child("w:ffData");
      if (!ffd) return;  // an ordinary field: its result reads as text
      DFF& f = ffs_.emplace_back();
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
      if (cur_->type == "checkbox") {
        bool checked = false;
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
        DAtom a{.kind = "ff", .node = cur_->begin, .run = cur_->begin, .ff = cur_};
        for (const XNode* res : cur_->result) {
          for (const XNode* t : res->findAll("w:t")) a.text += t->text;
        }
        add(std::move(a), U"\uE000");
      }
      cur_ = nullptr;
      state_ = FFState::kNone;
    }
  }

  DocxDoc& doc_;
  DPara& p_;
  std::deque<DFF>& ffs_;
  bool styleBold_;
  FFState state_ = FFState::kNone;
  DFF* cur_ = nullptr;
};

}  // namespace

DPara* DocxDoc::parsePara(const XNode& n, std::string_view part, DCell* cell) {
  DPara& p = paraStore_.emplace_back();
  p.node = &n;
  p.cell = cell;
  p.part = std::string(part);
  p.index = int(paras.size());
  if (part == "doc") paras.push_back(&p);
  DStyle style;
  if (const XNode* pr = n.child("w:pPr")) {
    if (const XNode* ps = pr->child("w:pStyle")) p.style = ps->attr("w:val");
    if (const XNode* jc = pr->child("w:jc")) p.align = jc->attr("w:val");
  }
  if (auto it = styles.find(p.style); !p.style.empty() && it != styles.end()) style = it->second;
  p.head = style.head;
  p.size = style.size;
  ParaReader rd(*this, p, ffStore_, style.bold);
  rd.content(n);
  p.bold = rd.textRuns > 0 && rd.boldRuns == rd.textRuns;
  p.utf8 = fromRunes(p.runes);
  return &p;
}

}  // namespace brinmar::docs
