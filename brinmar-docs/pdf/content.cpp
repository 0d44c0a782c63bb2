#include "pdf/content.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "pdf/font.h"
#include "platform/text.h"

namespace brinmar::docs {

mat mul(const mat& m, const mat& n) {
  return {m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d,       m.c * n.a + m.d * n.c,
          m.c * n.b + m.d * n.d, m.e * n.a + m.f * n.c + n.e, m.e * n.b + m.f * n.d + n.f};
}

namespace {

constexpr int kMaxFormDepth = 6;
// Operands kept: operators read at most six, so older ones only cost memory.
constexpr size_t kKeepOperands = 64;

mat translate(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }

struct Pt {
  double x = 0, y = 0;
};
Pt apply(const mat& m, double x, double y) {
  return {m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
}
bool finite(double v) { return std::isfinite(v); }

// One run of the interpreter over one content stream.
class Run {
 public:
  Run(QPDFObjectHandle res, pPageInfo& page, int depth, const mat& ctm, pBudget& budget)
      : res_(res), page_(page), depth_(depth), ctm_(ctm), budget_(budget) {
    fonts_ = pdfKey(res, "Font");
    if (!fonts_.isDictionary()) fonts_ = QPDFObjectHandle::newDictionary();
    xobjs_ = pdfKey(res, "XObject");
    if (!xobjs_.isDictionary()) xobjs_ = QPDFObjectHandle::newDictionary();
  }

  void token(ptok&& t) {
    if (budget_.spent()) {
      budget_.ops = 0;  // ends the scan: nothing beyond the budget is read
      return;
    }
    if (t.kind != 'o') {
      ops_.push_back(std::move(t));
      if (ops_.size() > 2 * kKeepOperands)
        ops_.erase(ops_.begin(), ops_.begin() + std::ptrdiff_t(ops_.size() - kKeepOperands));
      return;
    }
    --budget_.ops;
    op(t.s);
    ops_.clear();
  }

 private:
  // The k-th operand from the end (1 is the last) as a number; 0 when missing or no number.
  double num(size_t k) const {
    if (k > ops_.size()) return 0;
    const ptok& t = ops_[ops_.size() - k];
    return t.kind == 'n' ? t.f : 0;
  }
  mat sixOperands() const { return {num(6), num(5), num(4), num(3), num(2), num(1)}; }

  // An operator of one or two bytes as one number; 0 for longer ones, which do nothing here.
  static constexpr uint32_t code(std::string_view o) {
    if (o.empty() || o.size() > 2) return 0;
    return uint32_t(uint8_t(o[0])) << 8 | (o.size() == 2 ? uint8_t(o[1]) : 0);
  }

  void op(const std::string& o) {
    const size_t n = ops_.size();
    switch (code(o)) {
      case code("q"):
        saved_.push_back(ctm_);
        break;
      case code("Q"):
        if (!saved_.empty()) {
          ctm_ = saved_.back();
          saved_.pop_back();
        }
        break;
      case code("cm"):
        if (n >= 6) ctm_ = mul(sixOperands(), ctm_);
        break;
      case code("m"):
        cur_ = start_ = apply(ctm_, num(2), num(1));
        break;
      case code("l"): {
        const Pt p = apply(ctm_, num(2), num(1));
        segs_.push_back({cur_.x, cur_.y, p.x, p.y});
        cur_ = p;
        break;
      }
      case code("h"):
        segs_.push_back({cur_.x, cur_.y, start_.x, start_.y});
        cur_ = start_;
        break;
      case code("re"): {
        const double x = num(4), y = num(3), w = num(2), h = num(1);
        const Pt p = apply(ctm_, x, y), q = apply(ctm_, x + w, y + h);
        rects_.push_back(
            {std::min(p.x, q.x), std::min(p.y, q.y), std::abs(q.x - p.x), std::abs(q.y - p.y)});
        break;
      }
      case code("n"):
        segs_.clear();
        rects_.clear();
        break;
      case code("f"):
      case code("F"):
      case code("f*"):
      case code("S"):
      case code("s"):
      case code("b"):
      case code("B"):
      case code("b*"):
      case code("B*"):
        paint();
        break;
      case code("BT"):
        tm_ = tlm_ = identMat;
        break;
      case code("Tf"):
        if (n >= 2) selectFont(ops_[n - 2].s, num(1));
        break;
      case code("Tc"):
        tc_ = num(1);
        break;
      case code("Tw"):
        tw_ = num(1);
        break;
      case code("TL"):
        tl_ = num(1);
        break;
      case code("Ts"):
        rise_ = num(1);
        break;
      case code("Tz"):
        th_ = num(1) / 100;
        break;
      case code("Td"):
        moveLine(num(2), num(1));
        break;
      case code("TD"):
        tl_ = -num(1);
        moveLine(num(2), num(1));
        break;
      case code("Tm"):
        if (n >= 6) tm_ = tlm_ = sixOperands();
        break;
      case code("T*"):
        moveLine(0, -tl_);
        break;
      case code("Tj"):
        if (n >= 1) show(ops_.back());
        break;
      case code("'"):
        moveLine(0, -tl_);
        if (n >= 1) show(ops_.back());
        break;
      case code("\""):
        if (n >= 3) {
          tw_ = num(3);
          tc_ = num(2);
          moveLine(0, -tl_);
          show(ops_.back());
        }
        break;
      case code("TJ"):
        if (n >= 1 && ops_.back().kind == '[') showArray(ops_.back());
        break;
      case code("Do"):
        if (n >= 1) draw(ops_.back().s);
        break;
      default:
        break;
    }
  }

  void moveLine(double tx, double ty) {
    tlm_ = mul(translate(tx, ty), tlm_);
    tm_ = tlm_;
  }

  void paint() {
    for (const pSeg& s : segs_)
      if (finite(s.X1) && finite(s.Y1) && finite(s.X2) && finite(s.Y2)) page_.Lines.push_back(s);
    for (const pRect& r : rects_) {
      if (!finite(r.X) || !finite(r.Y) || !finite(r.W) || !finite(r.H)) continue;
      if (r.H < 2.2 && r.W > 10) {
        page_.Lines.push_back({r.X, r.Y + r.H / 2, r.X + r.W, r.Y + r.H / 2});
      } else {
        page_.Rects.push_back(r);
      }
    }
    segs_.clear();
    rects_.clear();
  }

  void selectFont(const std::string& name, double size) {
    size_ = size;
    auto it = cache_.find(name);
    if (it == cache_.end()) {
      const std::string key = "/" + name;
      pFont f = fonts_.hasKey(key) ? loadFont(fonts_.getKey(key), budget_) : defaultFont();
      it = cache_.emplace(name, std::move(f)).first;
    }
    font_ = &it->second;
  }

  mat renderMatrix() const { return mul(mat{size_ * th_, 0, 0, size_, 0, rise_}, mul(tm_, ctm_)); }

  void show(const ptok& t) {
    if (t.kind == 'n' || t.kind == '[' || t.kind == 'd') return;
    if (font_ == nullptr) font_ = &default_;
    const mat rm = renderMatrix();
    const double x = rm.e, y = rm.f, sz = std::sqrt(rm.c * rm.c + rm.d * rm.d);
    std::string s;
    double adv = 0;
    for (auto& [code, text] : decode(*font_, t.s)) {
      const double tw = (!font_->twoByte && code == 32) ? tw_ : 0;
      adv += (width(*font_, code, text) / 1000 * size_ + tc_ + tw) * th_;
      s += text;
    }
    tm_ = mul(translate(adv, 0), tm_);
    if (trimSpace(s).empty() && s.find(' ') == std::string::npos) return;
    const double w = renderMatrix().e - x;
    if (!finite(x) || !finite(y) || !finite(w) || !finite(sz)) return;
    page_.Items.push_back({x, y, w, sz, std::move(s)});
  }

  void showArray(const ptok& arr) {
    for (const ptok& e : arr.arr) {
      if (e.kind == 'n') {
        tm_ = mul(translate(-e.f / 1000 * size_ * th_, 0), tm_);
      } else {
        show(e);
      }
    }
  }

  // A named object as drawn: looked up once per run.
  struct XObj {
    char kind = 0;  // 'i' image, 'f' form, 0 anything else
    QPDFObjectHandle stream;
    mat m;
    QPDFObjectHandle res;
  };
  const XObj& xobj(const std::string& name) {
    auto it = xcache_.find(name);
    if (it != xcache_.end()) return it->second;
    XObj x;
    QPDFObjectHandle s = xobjs_.getKey("/" + name);
    if (s.isStream()) {
      QPDFObjectHandle dict = s.getDict();
      const std::string sub = pdfName(dict.getKey("/Subtype"));
      if (sub == "Image") {
        x.kind = 'i';
      } else if (sub == "Form") {
        x.kind = 'f';
        x.stream = s;
        QPDFObjectHandle mm = dict.getKey("/Matrix");
        if (!mm.isIndirect() && mm.isArray() && mm.getArrayNItems() == 6) {
          double v[6];
          for (int i = 0; i < 6; ++i) v[i] = pdfNum0(mm.getArrayItem(i));
          x.m = {v[0], v[1], v[2], v[3], v[4], v[5]};
        }
        QPDFObjectHandle res = dict.getKey("/Resources");
        x.res = res.isDictionary() ? res : res_;
      }
    }
    return xcache_.emplace(name, std::move(x)).first->second;
  }

  void draw(const std::string& name) {
    const XObj& x = xobj(name);
    if (x.kind == 'i') {
      const Pt p = apply(ctm_, 0, 0), q = apply(ctm_, 1, 1);
      const pRect r{std::min(p.x, q.x), std::min(p.y, q.y), std::abs(q.x - p.x),
                    std::abs(q.y - p.y)};
      if (finite(r.X) && finite(r.Y) && finite(r.W) && finite(r.H)) page_.Images.push_back(r);
      return;
    }
    if (x.kind != 'f' || depth_ + 1 > kMaxFormDepth) return;
    const std::string* content = budget_.formContent(x.stream);
    if (content == nullptr) return;
    runContent(*content, x.res, page_, depth_ + 1, mul(x.m, ctm_), budget_);
  }

  QPDFObjectHandle res_, fonts_, xobjs_;
  pPageInfo& page_;
  const int depth_;
  mat ctm_;
  pBudget& budget_;
  std::vector<mat> saved_;
  mat tm_, tlm_;
  std::map<std::string, pFont> cache_;
  std::map<std::string, XObj> xcache_;
  pFont default_ = defaultFont();
  pFont* font_ = nullptr;
  double size_ = 0, tc_ = 0, tw_ = 0, th_ = 1, rise_ = 0, tl_ = 0;
  std::vector<pSeg> segs_;
  std::vector<pRect> rects_;
  Pt cur_, start_;
  std::vector<ptok> ops_;
};

}  // namespace

void runContent(std::string_view content, QPDFObjectHandle resources, pPageInfo& page, int depth,
                const mat& ctm, pBudget& budget) {
  if (depth > kMaxFormDepth || budget.spent()) return;
  Run run(resources, page, depth, ctm, budget);
  pdfTokensEach(content, budget.ops, [&](ptok&& t) { run.token(std::move(t)); });
}

}  // namespace brinmar::docs
