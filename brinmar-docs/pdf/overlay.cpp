#include "pdf/overlay.h"

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <unordered_map>

#include "fill/options.h"
#include "pdf/winansi.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

constexpr std::string_view kFontName = "/BKXH";

// Latin letters for the characters WinAnsiEncoding lacks: the Russian alphabet and "≈".
const std::unordered_map<char32_t, std::string_view>& translitTable() {
  static const auto* t = [] {
    static constexpr std::string_view caps[32] = {
        "A", "B", "V", "G", "D", "E",  "Zh", "Z",  "I",  "Y",    "K", "L", "M", "N", "O",  "P",
        "R", "S", "T", "U", "F", "Kh", "Ts", "Ch", "Sh", "Shch", "",  "Y", "",  "E", "Yu", "Ya"};
    static std::string lower[32];
    auto* m = new std::unordered_map<char32_t, std::string_view>();
    for (int i = 0; i < 32; ++i) {
      lower[i] = std::string(caps[i]);
      if (!lower[i].empty()) lower[i][0] = char(lower[i][0] - 'A' + 'a');
      (*m)[U'А' + i] = caps[i];
      (*m)[U'а' + i] = lower[i];
    }
    (*m)[U'Ё'] = "E";
    (*m)[U'ё'] = "e";
    (*m)[U'≈'] = "~";
    return m;
  }();
  return *t;
}

// A Flate-compressed content stream of `q`.
QPDFObjectHandle flateStream(QPDF& q, std::string_view data) {
  uLongf len = compressBound(uLong(data.size()));
  std::string z(len, '\0');
  if (compress2(reinterpret_cast<Bytef*>(z.data()), &len,
                reinterpret_cast<const Bytef*>(data.data()), uLong(data.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK)
    throw std::runtime_error("content stream: deflate failed");
  z.resize(len);
  QPDFObjectHandle s = QPDFObjectHandle::newStream(&q, z);
  s.replaceDict(QPDFObjectHandle::parse(fmt::format("<< /Filter /FlateDecode /Length {} >>", len)));
  return s;
}

// The page's own resources, or a new dictionary holding the inherited entries set as its own.
QPDFObjectHandle pageResources(QPDFObjectHandle page) {
  QPDFObjectHandle own = page.getKey("/Resources");
  if (own.isDictionary()) return own;
  QPDFObjectHandle res = QPDFObjectHandle::newDictionary();
  QPDFObjectHandle node = page.getKey("/Parent");
  for (int depth = 0; depth < 64 && node.isDictionary(); ++depth) {
    QPDFObjectHandle inh = node.getKey("/Resources");
    if (inh.isDictionary()) {
      for (const auto& [k, v] : inh.getDictAsMap()) res.replaceKey(k, v);
      break;
    }
    node = node.getKey("/Parent");
  }
  page.replaceKey("/Resources", res);
  return res;
}

// The fragment of one text place, empty when nothing is drawn.
std::string textEntry(const pAnchor& p, std::string_view value) {
  const auto [x1, y1, x2, y2] = p.Rect;
  const double h = y2 - y1, avail = x2 - x1 - 3;
  std::string text = overlayText(value);
  if (text.empty()) return {};
  double size = std::min(10.0, std::max(6.0, 0.72 * h));
  while (size > 5 && helvWidth(text, size) > avail) size = std::max(5.0, size - 0.5);
  while (text.size() > 1 && helvWidth(text, size) > avail) text.pop_back();
  const double base = h > 2.4 * size ? y2 - 1.25 * size : y1 + std::max(1.2, (h - 0.72 * size) / 2);
  return fmt::format("BT {} {:.1f} Tf 0.08 0.14 0.3 rg {:.2f} {:.2f} Td {} Tj ET\n", kFontName,
                     size, x1 + 2, base, pdfStrLit(text));
}

// The crosses of a check-box row's selected boxes.
std::string boxEntry(const pAnchor& p, std::string_view value) {
  std::string out;
  for (size_t k = 0; k < p.Boxes.size(); ++k) {
    bool on = k < p.Opts.size() && optMatches(p.Opts[k], value);
    if (!on && p.Opts.size() == 1) on = optMatches("yes", value);
    if (!on) continue;
    const double x1 = p.Boxes[k][0] + 1.5, y1 = p.Boxes[k][1] + 1.5;
    const double x2 = p.Boxes[k][2] - 1.5, y2 = p.Boxes[k][3] - 1.5;
    fmt::format_to(std::back_inserter(out),
                   "q 0.08 0.14 0.3 RG 1.2 w {:.2f} {:.2f} m {:.2f} {:.2f} l S {:.2f} {:.2f} m "
                   "{:.2f} {:.2f} l S Q\n",
                   x1, y1, x2, y2, x1, y2, x2, y1);
  }
  return out;
}

}  // namespace

std::string overlayText(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const char32_t c = nextRune(text, i);
    if (c == '\r' && i < text.size() && text[i] == '\n') continue;  // CR LF: one blank
    if (c == '\n' || c == '\r' || c == '\t') {
      out += ' ';
    } else if (auto b = winAnsiByte(c)) {
      out += char(*b);
    } else if (auto t = translitTable().find(c); t != translitTable().end()) {
      out += t->second;
    } else {
      out += '?';
    }
  }
  return out;
}

std::string pdfStrLit(std::string_view bytes) {
  std::string out = "(";
  for (unsigned char b : bytes) {
    if (b < 32 || b >= 127) {
      fmt::format_to(std::back_inserter(out), "\\{:03o}", b);
    } else {
      if (b == '(' || b == ')' || b == '\\') out += '\\';
      out += char(b);
    }
  }
  return out + ")";
}

Result<std::string> writeOverlay(std::string_view raw,
                                 const std::map<std::string, pAnchor>& anchors,
                                 const std::map<std::string, Field>& values) {
  std::map<int, std::string> entries;  // page → its fragments in order
  for (const auto& [id, p] : anchors) {
    auto v = values.find(id);
    if (v == values.end() || v->second.conf == "skip" || trimSpace(v->second.value).empty())
      continue;
    std::string e = p.Mode == "box" ? boxEntry(p, v->second.value) : textEntry(p, v->second.value);
    if (!e.empty()) entries[p.Page] += e;
  }
  if (entries.empty()) return std::string(raw);
  try {
    QPDF q;
    q.setSuppressWarnings(true);
    q.setAttemptRecovery(true);
    q.processMemoryFile("form.pdf", raw.data(), raw.size());
    const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(q).getAllPages();
    QPDFObjectHandle font = q.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
    for (const auto& [n, text] : entries) {
      if (n < 1 || size_t(n) > pages.size()) continue;
      QPDFObjectHandle page = pages[size_t(n) - 1].getObjectHandle();
      QPDFObjectHandle res = pageResources(page);
      QPDFObjectHandle fonts = res.getKey("/Font");
      if (!fonts.isDictionary()) {
        fonts = QPDFObjectHandle::newDictionary();
        res.replaceKey("/Font", fonts);
      }
      fonts.replaceKey(std::string(kFontName), font);
      QPDFObjectHandle contents = QPDFObjectHandle::newArray();
      contents.appendItem(flateStream(q, "q\n"));
      QPDFObjectHandle old = page.getKey("/Contents");
      if (old.isArray()) {
        for (int i = 0; i < old.getArrayNItems(); ++i) contents.appendItem(old.getArrayItem(i));
      } else if (!old.isNull()) {
        contents.appendItem(old);
      }
      contents.appendItem(flateStream(q, text + "Q\n"));
      page.replaceKey("/Contents", contents);
    }
    // Written straight into the result: no second copy of a large file.
    std::string out;
    out.reserve(raw.size() + raw.size() / 8 + 4096);
    Pl_String sink("overlay", nullptr, out);
    QPDFWriter w(q);
    w.setOutputPipeline(&sink);
    w.write();
    return out;
  } catch (const std::exception& e) {
    return fail("bad_file", e.what());
  }
}

}  // namespace brinmar::docs
