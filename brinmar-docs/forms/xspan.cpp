#include "forms/xspan.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "forms/xmlbytes.h"
#include "platform/parallel.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

using namespace xml;

// Upper bounds of what a parse of s makes: every element starts at a '<' that no '/'
// follows, and every attribute holds a '='. Sixteen bytes at a time.
struct MarkCounts {
  size_t opens = 0, eqs = 0;
};
MarkCounts countMarks(std::string_view s) {
  using V = unsigned char __attribute__((vector_size(16)));
  MarkCounts c;
  size_t closes = 0, lts = 0, i = 0;
  // Each lane counts up to 255 matches before the lanes are added up.
  while (i + 17 <= s.size()) {
    V lt{}, cl{}, eq{};
    for (int round = 0; round < 255 && i + 17 <= s.size(); ++round, i += 16) {
      V a, b;
      std::memcpy(&a, s.data() + i, 16);
      std::memcpy(&b, s.data() + i + 1, 16);
      const V isLt = V(a == '<'), isEq = V(a == '='), isSl = V(b == '/');
      lt -= isLt;
      eq -= isEq;
      cl -= isLt & isSl;
    }
    for (int k = 0; k < 16; ++k) {
      lts += lt[k];
      c.eqs += eq[k];
      closes += cl[k];
    }
  }
  for (; i < s.size(); ++i) {
    lts += s[i] == '<';
    c.eqs += s[i] == '=';
    closes += s[i] == '<' && i + 1 < s.size() && s[i + 1] == '/';
  }
  c.opens = lts - closes;
  return c;
}

// The content of one element read apart: bytes from..to of the input, `depth` elements deep,
// and the pieces parsed from it, in order, whose roots stand for that element.
struct Graft {
  size_t from = 0, to = 0;
  std::string_view under;
  int depth = 0;
  std::span<XTree> parts;
};

class Parser {
 public:
  Parser(std::string_view src, XTree& tree, size_t maxElements,
         std::span<const std::string_view> note)
      : src_(src), tree_(tree), maxElements_(maxElements), note_(note) {}

  bool overLimit = false;  // the parse stopped at maxElements
  bool misplaced = false;  // a piece left its element, or the graft was not where it was read

  std::string run() {
    if (std::string err = checkChars(src_); !err.empty()) return err;
    start(countMarks(src_), "#doc");
    if (src_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    return finish(body());
  }

  // The bytes from `from` to the input's end as the content of an element `depth` deep, which
  // the root stands for; leaving that element, or leaving one open inside it, is misplaced.
  std::string runPiece(size_t from, int depth) {
    const std::string_view own = src_.substr(from);
    if (std::string err = checkChars(own); !err.empty()) return err;
    start(countMarks(own), "#piece");
    piece_ = true;
    pos_ = from;
    depth_ = depth;
    std::string err = body();
    if (err.empty() && cur_ != &tree_.nodes.front()) {
      misplaced = true;
      err = "element left open in a piece";
    }
    return finish(std::move(err));
  }

  // The whole input with g's bytes taken from its pieces, checked and counted apart from the
  // rest; misplaced when the parse does not come to them as the element they were read in.
  std::string runGrafted(const Graft& g) {
    graft_ = &g;
    const std::string_view head = src_.substr(0, g.from), tail = src_.substr(g.to);
    if (std::string err = checkChars(head); !err.empty()) return err;
    if (std::string err = checkChars(tail); !err.empty()) return err;
    MarkCounts marks = countMarks(head);
    const MarkCounts more = countMarks(tail);
    marks.opens += more.opens;
    marks.eqs += more.eqs;
    start(marks, "#doc");
    if (src_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    std::string err = body();
    if (err.empty() && !grafted_) {
      misplaced = true;
      err = "graft not reached";
    }
    return finish(std::move(err));
  }

  // Elements of the pieces grafted in.
  size_t grafted() const { return extra_; }

 private:
  void start(const MarkCounts& marks, std::string_view rootName) {
    // Each store is sized from the part once, so a parse takes a few large blocks instead of
    // hundreds of small ones (which glibc gives back and then faults in again on the next).
    const size_t nodes = std::min(marks.opens, maxElements_) + 1;
    tree_.nodes.reserve(nodes);
    tree_.kidStore.reserve(nodes - 1);
    tree_.attrStore.reserve(std::min(marks.eqs, src_.size() / 4));
    XNode& root = tree_.nodes.emplace_back();
    root.name = rootName;
    root.es = root.e = src_.size();
    cur_ = &root;
    open_.push_back(0);
  }

  std::string finish(std::string err) {
    // Elements left open (tolerated at the end) and the root get their children.
    while (!open_.empty()) {
      closeKids();
      if (cur_->parent) cur_ = cur_->parent;
    }
    return err;
  }

  // The pieces' top elements become the current element's children, their texts its text.
  bool takeGraft() {
    const Graft& g = *graft_;
    grafted_ = true;
    if (pos_ != g.from || cur_->name != g.under || cur_->self || depth_ != g.depth) return false;
    for (XTree& part : g.parts) {
      const XNode& base = part.root();
      if (!base.text.empty()) {
        if (cur_->text.empty() && owner_ != cur_) {
          cur_->text = base.text;
        } else {
          std::string& t = ownText();
          t += base.text;
          cur_->text = t;
        }
      }
      for (XNode* k : base.kids) {
        k->parent = cur_;
        pending_.push_back(k);
      }
      tree_.noted.insert(tree_.noted.end(), part.noted.begin(), part.noted.end());
      extra_ += part.nodes.size() - 1;
    }
    pos_ = g.to;
    return true;
  }

  std::string body() {
    while (pos_ < src_.size()) {
      if (graft_ && !grafted_ && pos_ >= graft_->from && !takeGraft()) {
        misplaced = true;
        return "graft misplaced";
      }
      std::string err;
      const char next = pos_ + 1 < src_.size() ? src_[pos_ + 1] : '\0';
      if (src_[pos_] != '<') {
        err = charData();
      } else if (next == '/') {
        err = endTag();
      } else if (next == '?') {
        err = procInst();
      } else if (next != '!') {
        err = startTag();
      } else if (src_.compare(pos_, 4, "<!--") == 0) {
        err = skipPast(pos_ + 4, "-->", "unterminated comment");
      } else if (src_.compare(pos_, 9, "<![CDATA[") == 0) {
        err = cdata();
      } else {
        err = doctype();
      }
      if (!err.empty()) return err;
    }
    return {};
  }

  // The children gathered for the current (innermost open) element become its kids.
  void closeKids() {
    const size_t from = open_.back();
    open_.pop_back();
    cur_->kids = tree_.kidStore.copy(std::span<XNode* const>(pending_).subspan(from));
    pending_.resize(from);
  }

  // The current element's text as a string of the tree's own, to append to; the text view
  // is set again after each append.
  std::string& ownText() {
    if (owner_ != cur_) {
      owned_ = &tree_.values.emplace_back(cur_->text);
      owner_ = cur_;
    }
    return *owned_;
  }

  // Character data of the current element: a view of the bytes when they need no decoding
  // and nothing came before, else decoded into the tree's store.
  std::string addText(std::string_view raw, size_t base) {
    if (raw.empty()) return {};
    if (cur_->text.empty() && owner_ != cur_ && !needsDecode(raw)) {
      cur_->text = raw;
      return {};
    }
    std::string& t = ownText();
    std::string err = decode(raw, base, t);
    cur_->text = t;
    return err;
  }

  std::string errAt(size_t at, std::string_view what) const {
    return fmt::format("xml syntax error at byte {}: {}", at, what);
  }

  // Appends decoded text (entities, CR LF and lone CR as LF) of raw to out.
  std::string decode(std::string_view raw, size_t base, std::string& out) const {
    size_t at = 0;
    std::string what;
    if (decodeText(raw, out, at, what)) return {};
    return errAt(base + at, what);
  }

  std::string charData() {
    const size_t start = pos_;
    size_t end = src_.find('<', pos_);
    if (end == std::string_view::npos) end = src_.size();
    pos_ = end;
    return addText(src_.substr(start, end - start), start);
  }

  std::string skipPast(size_t from, std::string_view term, std::string_view what) {
    const size_t at = src_.find(term, from);
    if (at == std::string_view::npos) return errAt(pos_, what);
    pos_ = at + term.size();
    return {};
  }

  std::string cdata() {
    const size_t from = pos_ + 9;
    const size_t at = src_.find("]]>", from);
    if (at == std::string_view::npos) return errAt(pos_, "unterminated CDATA section");
    const std::string_view raw = src_.substr(from, at - from);
    pos_ = at + 3;
    if (raw.empty()) return {};
    if (cur_->text.empty() && owner_ != cur_ && raw.find('\r') == std::string_view::npos) {
      cur_->text = raw;
      return {};
    }
    std::string& t = ownText();
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '\r') {
        t += raw[i];
      } else {
        t += '\n';
        if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
      }
    }
    cur_->text = t;
    return {};
  }

  // The XML declaration is checked for its version and encoding; other
  // processing instructions are skipped.
  std::string procInst() {
    const size_t start = pos_;
    const size_t at = src_.find("?>", pos_ + 2);
    if (at == std::string_view::npos) return errAt(start, "unterminated processing instruction");
    pos_ = at + 2;
    const std::string why = procInstError(src_.substr(start + 2, at - start - 2));
    return why.empty() ? why : errAt(start, why);
  }

  // Skipped whole, internal subset included; nothing declared in it is used.
  std::string doctype() {
    const size_t end = doctypeEnd(src_, pos_);
    if (end == std::string_view::npos) return errAt(pos_, "unterminated declaration");
    pos_ = end;
    return {};
  }

  // The end of the name starting at i (i itself when none starts there).
  size_t name(size_t i) const { return nameEnd(src_.data(), src_.size(), i); }

  std::string endTag() {
    const size_t start = pos_;
    const size_t ne = name(pos_ + 2);
    if (ne == pos_ + 2) return errAt(start, "expected element name after </");
    size_t i = ne;
    while (i < src_.size() && isSpace(src_[i])) ++i;
    if (i >= src_.size() || src_[i] != '>')
      return errAt(start, "invalid characters between </ and >");
    pos_ = i + 1;
    if (piece_ && cur_ == &tree_.nodes.front()) {
      misplaced = true;
      return errAt(start, "end tag above a piece");
    }
    if (cur_->parent) {
      cur_->es = start;
      cur_->e = pos_;
      closeKids();
      cur_ = cur_->parent;
      --depth_;
    }
    return {};
  }

  std::string startTag() {
    const size_t start = pos_;
    const size_t ne = name(pos_ + 1);
    if (ne == pos_ + 1) return errAt(start, "expected element name after <");
    if (tree_.nodes.size() + extra_ > maxElements_) {
      overLimit = true;
      return errAt(start, fmt::format("more than {} elements", maxElements_));
    }
    XNode& n = tree_.nodes.emplace_back();
    attrs_.clear();
    n.name = src_.substr(pos_ + 1, ne - pos_ - 1);
    n.s = start;
    n.parent = cur_;
    for (std::string_view want : note_) {
      if (n.name == want) {
        tree_.noted.push_back(&n);
        break;
      }
    }
    size_t i = ne;
    for (;;) {
      const size_t ws = i;
      while (i < src_.size() && isSpace(src_[i])) ++i;
      if (i >= src_.size()) return errAt(start, "unexpected end of input in tag");
      if (src_[i] == '>') {
        ++i;
        break;
      }
      if (src_[i] == '/') {
        if (i + 1 >= src_.size() || src_[i + 1] != '>') return errAt(i, "expected /> in element");
        i += 2;
        n.self = true;
        break;
      }
      if (i == ws) return errAt(i, "expected space before attribute");
      const size_t an = name(i);
      if (an == i) return errAt(i, "expected attribute name in element");
      XAttr& a = attrs_.emplace_back();
      a.name = src_.substr(i, an - i);
      i = an;
      while (i < src_.size() && isSpace(src_[i])) ++i;
      if (i >= src_.size() || src_[i] != '=')
        return errAt(i, "attribute name without = in element");
      ++i;
      while (i < src_.size() && isSpace(src_[i])) ++i;
      if (i >= src_.size() || (src_[i] != '"' && src_[i] != '\''))
        return errAt(i, "unquoted or missing attribute value in element");
      const ValueScan vs = scanValue(src_, i + 1, src_[i]);
      const size_t ve = vs.end;
      if (ve == std::string_view::npos) return errAt(i, "unexpected end of input in attribute");
      const std::string_view raw = src_.substr(i + 1, ve - i - 1);
      if (vs.lt) return errAt(i, "unescaped < inside quoted string");
      if (!vs.decode) {
        a.value = raw;
      } else {
        std::string& v = tree_.values.emplace_back();
        if (std::string err = decode(raw, i + 1, v); !err.empty()) return err;
        a.value = v;
      }
      i = ve + 1;
    }
    pos_ = i;
    n.se = i;
    n.attrs = tree_.attrStore.copy(attrs_);
    pending_.push_back(&n);
    if (n.self) {
      n.es = n.e = i;
    } else {
      if (++depth_ > kMaxDepth)
        return errAt(start, fmt::format("elements nested deeper than {}", kMaxDepth));
      cur_ = &n;
      open_.push_back(pending_.size());
    }
    return {};
  }

  std::string_view src_;
  XTree& tree_;
  XNode* cur_ = nullptr;
  size_t pos_ = 0;
  int depth_ = 0;  // open elements below the root
  bool piece_ = false;
  const Graft* graft_ = nullptr;
  bool grafted_ = false;
  size_t extra_ = 0;  // elements of the grafted pieces
  size_t maxElements_;
  std::span<const std::string_view> note_;
  std::vector<XAttr> attrs_;      // the tag being read
  std::vector<XNode*> pending_;   // children of the open elements, outermost first
  std::vector<size_t> open_;      // where each open element's children begin in pending_
  const XNode* owner_ = nullptr;  // whose text owned_ holds
  std::string* owned_ = nullptr;
};

// How the mark at s[at] changes the depth counted by the marks alone: a '<' opens unless '/',
// '!' or '?' follows; "</" and "/>" close.
int markDelta(std::string_view s, size_t at) {
  const char c = s[at], next = at + 1 < s.size() ? s[at + 1] : '\0';
  if (c == '<') return next == '/' ? -1 : (next == '!' || next == '?') ? 0 : 1;
  return c == '/' && next == '>' ? -1 : 0;
}

// Where the content from..to of an element may be cut into pieces of about `piece` bytes: at
// the '<' of a start tag as deep as `from`, by the marks alone (markDelta). Comments, sections
// and values can mislead the count; the pieces' parse finds that out.
std::vector<size_t> pieceCuts(std::string_view s, size_t from, size_t to, size_t piece) {
  std::vector<size_t> cuts;
  size_t i = from;
  long depth = 0;
  // The mark at s[at] counted; true when it is a start tag a cut may go before.
  auto step = [&](size_t at) {
    const int d = markDelta(s, at);
    const bool cut = d > 0 && depth == 0 && at + 1 < s.size() && nameStart(s[at + 1]);
    depth += d;
    return cut;
  };
  for (size_t target = from + piece; target < to; target = std::max(target + piece, i + 1)) {
    // Up to the target sixteen bytes at a time, each byte read with the one after it.
    using V = signed char __attribute__((vector_size(16)));
    while (i + 17 <= target) {
      V opens{}, closes{};
      for (int round = 0; round < 127 && i + 17 <= target; ++round, i += 16) {
        V a, b;
        std::memcpy(&a, s.data() + i, 16);
        std::memcpy(&b, s.data() + i + 1, 16);
        const V lt = V(a == '<'), gt = V(b == '>');
        const V endish = V(b == '/'), other = V(b == '!') | V(b == '?');
        opens -= lt & ~endish & ~other;
        closes -= (lt & endish) | (V(a == '/') & gt);
      }
      for (int k = 0; k < 16; ++k) depth += long(opens[k]) - long(closes[k]);
    }
    for (; i < target; ++i) (void)step(i);
    // Then mark by mark to the next start tag at the content's depth.
    while (i < to && !step(i)) ++i;
    if (i >= to) break;
    cuts.push_back(i++);
  }
  return cuts;
}

void findAllInto(const XNode& n, std::string_view name, std::vector<const XNode*>& out) {
  for (const XNode* k : n.kids) {
    if (k->name == name) out.push_back(k);
    findAllInto(*k, name, out);
  }
}

}  // namespace

std::string qname(std::string_view prefix, std::string_view local) {
  if (prefix.empty()) return std::string(local);
  return std::string(prefix) + ":" + std::string(local);
}

Result<XTree> parseXSpan(std::string_view src, size_t maxElements,
                         std::span<const std::string_view> note) {
  if (src.size() > UINT32_MAX) return fail("bad_xml", "part larger than 4 GiB");
  XTree tree;
  Parser p(src, tree, maxElements, note);
  if (std::string err = p.run(); !err.empty())
    return fail(p.overLimit ? "too_big" : "bad_xml", err);
  return tree;
}

Result<XTree> parseXSpanSplit(std::string_view src, std::string_view split, size_t maxElements,
                              std::span<const std::string_view> note, size_t minBytes) {
  auto plain = [&] { return parseXSpan(src, maxElements, note); };
  if (src.size() > UINT32_MAX || src.size() < minBytes || split.empty()) return plain();
  // The element's first start tag and the last end tag of its name bound its content.
  const std::string open = "<" + std::string(split), close = "</" + std::string(split);
  size_t at = src.find(open);
  while (at != std::string_view::npos && at + open.size() < src.size() &&
         nameByte(src[at + open.size()]))
    at = src.find(open, at + 1);
  if (at == std::string_view::npos) return plain();
  const size_t gt = src.find('>', at);
  const size_t to = src.rfind(close);
  if (gt == std::string_view::npos || src[gt - 1] == '/' || to == std::string_view::npos ||
      to <= gt)
    return plain();
  const size_t from = gt + 1;
  // Its depth by the marks before it: the pieces are parsed that deep.
  long depth = 0;
  for (size_t i = 0; i < at; ++i) depth += markDelta(src, i);
  constexpr size_t kPieces = 16;
  const size_t pieceBytes = std::max<size_t>((to - from) / kPieces, minBytes / kPieces + 1);
  std::vector<size_t> cuts = pieceCuts(src, from, to, pieceBytes);
  if (cuts.empty() || depth < 0 || depth >= kMaxDepth) return plain();
  cuts.insert(cuts.begin(), from);
  cuts.push_back(to);
  std::vector<XTree> parts(cuts.size() - 1);
  std::vector<char> ok(parts.size());
  brinmar::eachIndex(
      parts.size(),
      [&](size_t k) {
        Parser p(src.substr(0, cuts[k + 1]), parts[k], maxElements, note);
        ok[k] = p.runPiece(cuts[k], int(depth) + 1).empty();
      },
      1);
  if (std::find(ok.begin(), ok.end(), 0) != ok.end()) return plain();
  XTree tree;
  const Graft g{.from = from, .to = to, .under = split, .depth = int(depth) + 1, .parts = parts};
  Parser p(src, tree, maxElements, note);
  if (!p.runGrafted(g).empty() || tree.nodes.size() - 1 + p.grafted() > maxElements)
    return plain();
  tree.parts = std::move(parts);
  return tree;
}

const XNode* XNode::find(std::string_view n) const {
  for (const XNode* k : kids) {
    if (k->name == n) return k;
    if (const XNode* f = k->find(n)) return f;
  }
  return nullptr;
}

std::vector<const XNode*> XNode::findAll(std::string_view n) const {
  std::vector<const XNode*> out;
  findAllInto(*this, n, out);
  return out;
}

std::string XNode::allText() const {
  std::string out(text);
  for (const XNode* k : kids) out += k->allText();
  return out;
}

std::vector<const XNode*> XNode::childrenNamed(std::string_view n) const {
  std::vector<const XNode*> out;
  for (const XNode* k : kids) {
    if (k->name == n) out.push_back(k);
  }
  return out;
}

std::string_view XNode::raw(std::string_view src) const {
  if (s > src.size() || e < s || e > src.size()) return {};
  return src.substr(s, e - s);
}

std::string_view XNode::inner(std::string_view src) const {
  if (self || se > src.size() || es < se || es > src.size()) return {};
  return src.substr(se, es - se);
}

std::string applyEdits(std::string_view src, const std::vector<XEdit>& edits) {
  if (edits.empty()) return std::string(src);
  std::vector<const XEdit*> order;
  order.reserve(edits.size());
  for (const XEdit& e : edits) order.push_back(&e);
  std::stable_sort(order.begin(), order.end(), [](const XEdit* a, const XEdit* b) {
    if (a->s != b->s) return a->s < b->s;
    const bool ai = a->s == a->e, bi = b->s == b->e;
    if (ai != bi) return ai;
    return a->ord < b->ord;
  });
  std::string out;
  out.reserve(src.size());
  size_t cur = 0;
  for (const XEdit* e : order) {
    if (e->s < cur || e->e < e->s || e->e > src.size()) continue;
    out.append(src.substr(cur, e->s - cur));
    out += e->text;
    cur = e->e;
  }
  out.append(src.substr(cur));
  return out;
}

std::string xesc(std::string_view s) { return xmlEscape(s); }

}  // namespace brinmar::docs
