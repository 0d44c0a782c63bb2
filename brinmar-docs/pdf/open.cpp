#include "pdf/open.h"

#include <algorithm>
#include <optional>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <unordered_map>
#include <unordered_set>

#include "forms/limits.h"
#include "pdf/places.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

constexpr int kMaxFieldDepth = 8;
constexpr int64_t kMaxFieldNodes = 50'000;

BErr badFile(std::string detail) { return BErr{.code = "bad_file", .detail = std::move(detail)}; }

// A rectangle of exactly four numbers, normalised.
std::optional<pBox> boxOf(QPDFObjectHandle h) {
  if (!h.isArray() || h.getArrayNItems() != 4) return std::nullopt;
  double v[4];
  for (int i = 0; i < 4; ++i) {
    auto n = pdfNumber(h.getArrayItem(i));
    if (!n) return std::nullopt;
    v[i] = *n;
  }
  return pBox{std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]),
              std::max(v[1], v[3])};
}

// Reads one page's box, rotation and content into `info`.
void readPage(QPDFPageObjectHelper page, pPageInfo& info, pBudget& budget) {
  QPDFObjectHandle obj = page.getObjectHandle();
  QPDFObjectHandle box = page.getAttribute("/CropBox", false);
  if (!box.isArray()) box = page.getAttribute("/MediaBox", false);
  // A box without area keeps the default size: page shares divide by it.
  if (auto b = boxOf(box); b && (*b)[2] > (*b)[0] && (*b)[3] > (*b)[1]) {
    info.X0 = (*b)[0];
    info.Y0 = (*b)[1];
    info.W = (*b)[2] - (*b)[0];
    info.H = (*b)[3] - (*b)[1];
  }
  QPDFObjectHandle rot = page.getAttribute("/Rotate", false);
  if (rot.isInteger()) info.Rot = rot.getIntValueAsInt();

  QPDFObjectHandle contents = obj.getKey("/Contents");
  std::string content;
  bool any = false;
  auto add = [&](QPDFObjectHandle s) {
    if (auto data = pdfStreamData(s, budget)) {
      if (any) content += '\n';
      content += *data;
      any = true;
    }
  };
  if (contents.isArray()) {
    for (int i = 0, n = contents.getArrayNItems(); i < n; ++i) add(contents.getArrayItem(i));
  } else {
    add(contents);
  }
  if (!any) return;
  QPDFObjectHandle res = obj.getKey("/Resources");
  if (!res.isDictionary()) res = page.getAttribute("/Resources", false);
  try {
    runContent(content, res, info, 0, identMat, budget);
  } catch (const std::exception&) {
    // the page keeps what was read before the break
  }
}

class Opener {
 public:
  Opener(PdfDoc& doc, const std::vector<QPDFObjectHandle>& all) : doc_(doc), all_(all) {}

  std::unordered_map<int, int> annotPage;  // annotation object number → page

  // Whether the walk found more than kMaxPlaces fields; it stops there.
  bool over() const { return doc_.fields.size() > kMaxPlaces; }

  void walk(QPDFObjectHandle node, const std::string& parent, const std::string& ft, int ff,
            int depth) {
    // Kids may name one node many times over: the walk visits at most kMaxFieldNodes nodes.
    if (depth > kMaxFieldDepth || nodes_++ >= kMaxFieldNodes || !node.isDictionary()) return;
    if (over()) return;
    const auto [partial, full, type, flags] = fieldNode(node, parent, ft, ff);

    std::vector<std::pair<QPDFObjectHandle, int>> widgets;  // widget, object number
    bool children = false;
    QPDFObjectHandle kids = node.getKey("/Kids");
    if (kids.isArray()) {
      for (int i = 0, n = kids.getArrayNItems(); i < n; ++i) {
        QPDFObjectHandle kid = kids.getArrayItem(i);
        if (!kid.isDictionary()) continue;
        if (kid.hasKey("/T")) {
          children = true;
          walk(kid, full, type, flags, depth + 1);
        } else {
          widgets.emplace_back(kid, kid.isIndirect() ? kid.getObjectID() : 0);
        }
      }
    }
    if (children && widgets.empty()) return;
    if (widgets.empty()) widgets.emplace_back(node, node.isIndirect() ? node.getObjectID() : 0);

    pField f{.Full = full, .TU = pdfString(node.getKey("/TU")), .FT = type, .Ff = flags};
    f.Kids = int(widgets.size());
    QPDFObjectHandle ml = node.getKey("/MaxLen");
    if (ml.isInteger() && ml.getIntValue() > 0) f.MaxLen = ml.getIntValueAsInt();
    QPDFObjectHandle v = node.getKey("/V");
    f.V = v.isName() ? pdfName(v) : pdfString(v);
    QPDFObjectHandle opt = node.getKey("/Opt");
    const bool button = type == "Btn";
    if (button && (flags & 0x10000) != 0) return;  // push button
    const bool radio = button && (flags & 0x8000) != 0;
    std::vector<std::string> exportTexts;  // a button's /Opt: the text of each widget's state
    if (opt.isArray() && button) {
      for (int i = 0, n = opt.getArrayNItems(); i < n; ++i)
        exportTexts.push_back(pdfString(opt.getArrayItem(i)));
    } else if (opt.isArray()) {
      for (int i = 0, n = opt.getArrayNItems(); i < n; ++i) {
        QPDFObjectHandle o = opt.getArrayItem(i);
        f.Opts.push_back(o.isArray() && o.getArrayNItems() >= 2 ? pdfString(o.getArrayItem(1))
                                                                : pdfString(o));
      }
    }
    for (size_t w = 0; w < widgets.size(); ++w) {
      QPDFObjectHandle wd = widgets[w].first;
      const auto rect = boxOf(wd.getKey("/Rect"));
      if (w == 0) {
        if (rect) f.Rect = *rect;
        f.Page = pageOf(widgets[w].second, wd.getKey("/P"));
      }
      if (!button) continue;
      QPDFObjectHandle n = pdfKey(wd.getKey("/AP"), "N");
      if (!n.isDictionary()) continue;
      for (const std::string& k : n.getKeys()) {
        if (k == "/Off") continue;
        if (radio) {
          // With /Opt the states may be the widgets' positions ("/0", "/1"): its entry names
          // the option.
          f.States.push_back(k.substr(1));
          f.Opts.push_back(w < exportTexts.size() && !exportTexts[w].empty() ? exportTexts[w]
                                                                             : k.substr(1));
          f.WRects.push_back(rect.value_or(pBox{}));
        } else {
          f.OnState = k.substr(1);
        }
      }
    }
    doc_.fields.push_back(std::move(f));
  }

 private:
  int pageOf(int objnum, QPDFObjectHandle p) {
    if (auto it = annotPage.find(objnum); objnum != 0 && it != annotPage.end()) return it->second;
    if (p.isIndirect()) {
      if (pageNums_.empty()) {
        for (size_t i = 0; i < all_.size(); ++i)
          pageNums_.emplace(all_[i].getObjectID(), int(i) + 1);
      }
      if (auto it = pageNums_.find(p.getObjectID()); it != pageNums_.end()) return it->second;
    }
    return 1;
  }

  PdfDoc& doc_;
  const std::vector<QPDFObjectHandle>& all_;
  int64_t nodes_ = 0;
  std::unordered_map<int, int> pageNums_;
};

// Kind, title (the largest label-like size on page 1; its last run in reading order) and
// places.
void analyse(PdfDoc& doc) {
  size_t items = 0;
  double cover = 0;
  for (const pPageInfo& p : doc.pages) {
    items += p.Items.size();
    for (const pRect& im : p.Images) cover = std::max(cover, im.W * im.H / (p.W * p.H));
  }
  if (!doc.fields.empty()) {
    formSpecs(doc);
  } else if (items < 5 && cover > 0.4) {
    doc.scan = true;
  } else {
    doc.flat = true;
    flatSpecs(doc);
  }
  if (doc.pages.empty()) return;
  // A label with its blank ("Last port of call: ____", or one a flat place took) is no title;
  // without a heading the caller names the form by its file.
  std::unordered_set<std::string> labels;
  for (const FieldSpec& s : doc.fspecs)
    if (s.page == 1 && s.id.starts_with('q')) labels.insert(s.label);
  auto heading = [&](std::string_view s) {
    return labelLike(s) && !s.ends_with(':') && !(mayHoldFiller(s) && fillerRe().search(s)) &&
           !labels.contains(cleanLabel(s));
  };
  const pPageInfo& p1 = doc.pages[0];
  double best = 0;
  for (const pText& t : p1.Items) {
    const std::string_view s = trimSpace(t.S);
    if (t.Size > best && heading(s) && runeCount(s) > 4) {
      best = t.Size;
      doc.titleText = std::string(s);
    }
  }
  for (const pLine& l : textLines(p1.Items))
    for (const pText& r : l.Items)
      if (r.Size == best && heading(trimSpace(r.S))) doc.titleText = std::string(trimSpace(r.S));
}

}  // namespace

pFieldNode fieldNode(QPDFObjectHandle node, const std::string& parent, const std::string& ft,
                     int ff) {
  pFieldNode n{.partial = pdfString(node.getKey("/T"))};
  n.full = !parent.empty() && !n.partial.empty() ? parent + "." + n.partial : parent + n.partial;
  QPDFObjectHandle ftObj = node.getKey("/FT");
  n.type = ftObj.isName() ? pdfName(ftObj) : ft;
  QPDFObjectHandle ffObj = node.getKey("/Ff");
  n.flags = ffObj.isInteger() ? ffObj.getIntValueAsInt() : ff;
  return n;
}

std::string pdfString(QPDFObjectHandle h) {
  try {
    if (!h.isString()) return {};
    const std::string b = h.getStringValue();
    std::string out;
    if (b.size() >= 2 && uint8_t(b[0]) == 0xFE && uint8_t(b[1]) == 0xFF) {
      out = toUTF8(std::string_view(b).substr(2), "UTF-16BE").value_or("");
    } else {
      std::string_view s = b;
      if (s.starts_with("\xEF\xBB\xBF")) s.remove_prefix(3);
      out = validUTF8(s) ? std::string(s) : toUTF8(s, "windows-1252").value_or("");
    }
    return std::string(trimSpace(out));
  } catch (const std::exception&) {
    return {};
  }
}

Result<PdfDoc> openPDF(std::string_view data, std::string_view name) {
  PdfDoc doc;
  doc.raw = std::string(data);
  try {
    QPDF q;
    q.setSuppressWarnings(true);
    q.setAttemptRecovery(true);
    try {
      q.processMemoryFile(std::string(name).c_str(), doc.raw.data(), doc.raw.size());
    } catch (const std::exception& e) {
      return std::unexpected(badFile(e.what()));
    }
    doc.enc = q.isEncrypted();
    std::vector<QPDFObjectHandle> all;
    try {
      all = q.getAllPages();
    } catch (const std::exception& e) {
      return std::unexpected(badFile(e.what()));
    }
    pBudget budget;
    Opener op(doc, all);
    for (size_t i = 0; i < all.size() && i < kMaxPdfPages; ++i) {
      pPageInfo info;
      try {
        QPDFPageObjectHelper page(all[i]);
        if (!all[i].isDictionary()) continue;
        readPage(page, info, budget);
        QPDFObjectHandle annots = all[i].getKey("/Annots");
        if (annots.isArray()) {
          for (int k = 0, n = annots.getArrayNItems(); k < n; ++k) {
            QPDFObjectHandle a = annots.getArrayItem(k);
            if (a.isIndirect()) op.annotPage[a.getObjectID()] = int(i) + 1;
          }
        }
      } catch (const std::exception&) {
        continue;
      }
      doc.pages.push_back(std::move(info));
    }
    QPDFObjectHandle form = q.getRoot().getKey("/AcroForm");
    QPDFObjectHandle fields = pdfKey(form, "Fields");
    if (fields.isArray()) {
      for (int i = 0, n = fields.getArrayNItems(); i < n && !op.over(); ++i)
        op.walk(fields.getArrayItem(i), "", "", 0, 0);
    }
    if (op.over()) return std::unexpected(tooManyPlaces());
    analyse(doc);
    if (doc.fspecs.size() > kMaxPlaces) return std::unexpected(tooManyPlaces());
  } catch (const std::exception& e) {
    return std::unexpected(badFile(e.what()));
  }
  return doc;
}

}  // namespace brinmar::docs
