#include "pdf/fill.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFFormFieldObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fill/options.h"
#include "pdf/objects.h"
#include "pdf/pdffonts.h"
#include "platform/log.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

constexpr std::string_view kUserFont = "Roboto-Regular";
constexpr std::string_view kUserRes = "/BKRoboto";  // its name in /DR and /DA
constexpr int kMaxDepth = 8;
constexpr int64_t kMaxNodes = 50'000;
constexpr int kReadOnly = 1, kMultiline = 1 << 12;

std::string writePDF(QPDF& q, size_t hint) {
  std::string out;
  out.reserve(hint + hint / 8 + 4096);
  Pl_String sink("fill", nullptr, out);
  QPDFWriter w(q);
  w.setOutputPipeline(&sink);
  w.write();
  return out;
}

// The field's name as the reading builds it: the trimmed partial names up the /Parent chain.
std::string fullName(QPDFObjectHandle node) {
  std::vector<std::string> parts;
  for (int d = 0; d < 32 && node.isDictionary(); ++d) {
    if (std::string t = pdfString(node.getKey("/T")); !t.empty()) parts.push_back(std::move(t));
    node = node.getKey("/Parent");
  }
  std::reverse(parts.begin(), parts.end());
  return joined(parts, ".");
}

// A text as a PDF text string's bytes: UTF-16BE after the byte-order mark.
std::string utf16be(std::string_view utf8) {
  std::string out = "\xFE\xFF";
  for (size_t i = 0; i < utf8.size();) {
    char32_t c = nextRune(utf8, i);
    auto put = [&](unsigned u) {
      out += char(u >> 8);
      out += char(u & 0xFF);
    };
    if (c >= 0x10000) {
      c -= 0x10000;
      put(0xD800 + (c >> 10));
      put(0xDC00 + (c & 0x3FF));
    } else {
      put(c);
    }
  }
  return out;
}

// The states other than /Off of a widget's normal appearance, in key order.
std::vector<std::string> onStates(QPDFObjectHandle widget) {
  std::vector<std::string> out;
  QPDFObjectHandle n = pdfKey(pdfKey(widget, "AP"), "N");
  if (!n.isDictionary()) return out;
  for (const std::string& k : n.getKeys())
    if (k != "/Off") out.push_back(k);
  return out;
}

// A /DA string split: the font's resource name, its size, and the other operators.
struct DefaultAppearance {
  std::string font;
  double size = 0;
  std::string rest;
};
DefaultAppearance parseDA(std::string_view da) {
  std::vector<std::string> tok;
  for (size_t i = 0; i < da.size();) {
    while (i < da.size() && std::isspace(uint8_t(da[i]))) ++i;
    size_t j = i;
    while (j < da.size() && !std::isspace(uint8_t(da[j]))) ++j;
    if (j > i) tok.emplace_back(da.substr(i, j - i));
    i = j;
  }
  DefaultAppearance out;
  size_t tf = tok.size();
  for (size_t i = 2; i < tok.size(); ++i)
    if (tok[i] == "Tf" && tok[i - 2].starts_with("/")) tf = i;
  std::vector<std::string> rest;
  for (size_t i = 0; i < tok.size(); ++i) {
    if (tf < tok.size() && i + 2 >= tf && i <= tf) continue;
    rest.push_back(tok[i]);
  }
  if (tf < tok.size()) {
    out.font = tok[tf - 2];
    out.size = std::max(0.0, std::strtod(tok[tf - 1].c_str(), nullptr));
    if (!std::isfinite(out.size)) out.size = 0;
  }
  out.rest = joined(rest, " ");
  return out;
}

// Whether the simple font named in the field's /DA encodes every character of `value`; a
// composite font, or one the resources lack, counts as no.
bool fieldFontEncodes(QPDFFormFieldObjectHelper& ff, QPDFObjectHandle form,
                      const std::string& value) {
  const std::string name = parseDA(ff.getDefaultAppearance()).font;
  if (name.empty()) return false;
  QPDFObjectHandle font = pdfKey(pdfKey(ff.getObjectHandle(), "DR"), "Font");
  font = font.isDictionary() ? font.getKey(name) : QPDFObjectHandle::newNull();
  if (!font.isDictionary()) {
    QPDFObjectHandle fonts = pdfKey(pdfKey(form, "DR"), "Font");
    font = fonts.isDictionary() ? fonts.getKey(name) : QPDFObjectHandle::newNull();
  }
  if (!font.isDictionary() || pdfName(font.getKey("/Subtype")) == "Type0") return false;
  std::string out;
  const std::string enc = pdfName(font.getKey("/Encoding"));
  if (enc == "WinAnsiEncoding") return QUtil::utf8_to_win_ansi(value, out);
  if (enc == "MacRomanEncoding") return QUtil::utf8_to_mac_roman(value, out);
  return QUtil::utf8_to_ascii(value, out);
}

// The ToUnicode map of an Identity-H font: each glyph of `used` to the lowest code point
// showing it.
std::string toUnicodeCMap(const PdfFont& f, const std::vector<bool>& used) {
  std::vector<std::pair<uint16_t, char32_t>> m;
  std::unordered_set<uint16_t> seen;
  for (const auto& [c, g] : f.cmap)  // sorted by code point
    if (g != 0 && g < used.size() && used[g] && c >= 0x20 && (c < 0xD800 || c > 0xDFFF) &&
        seen.insert(g).second)
      m.emplace_back(g, c);
  std::sort(m.begin(), m.end());
  std::string out =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  for (size_t i = 0; i < m.size(); i += 100) {
    const size_t n = std::min<size_t>(100, m.size() - i);
    fmt::format_to(std::back_inserter(out), "{} beginbfchar\n", n);
    for (size_t k = i; k < i + n; ++k) {
      std::string u;
      appendRune(u, m[k].second);
      fmt::format_to(std::back_inserter(out), "<{:04X}> <{}>\n", m[k].first,
                     hexEncode(utf16be(u).substr(2), true));
    }
    out += "endbfchar\n";
  }
  return out + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// Big-endian numbers of a font file; reads past the end give 0.
uint32_t be(std::string_view d, size_t at, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | (at + i < d.size() ? uint8_t(d[at + i]) : 0);
  return v;
}
void putBE(std::string& out, uint32_t v, int n) {
  for (int i = n - 1; i >= 0; --i) out += char(v >> (8 * i) & 0xFF);
}
uint32_t tableSum(std::string_view t) {
  uint32_t sum = 0;
  for (size_t i = 0; i < t.size(); i += 4) sum += be(t, i, 4);
  return sum;
}

// The TrueType program with only the outlines of `keep` (and the glyphs they are made of);
// glyph ids stay as they are, so Identity-H codes still name them. Layout tables go. The
// program itself when its tables cannot be read.
std::string subsetTrueType(const std::string& font, std::vector<bool> keep) {
  const std::string_view d = font;
  std::map<std::string, std::string_view> tables;
  for (size_t i = 0, n = be(d, 4, 2); i < n; ++i) {
    const size_t rec = 12 + 16 * i;
    const uint32_t off = be(d, rec + 8, 4), len = be(d, rec + 12, 4);
    if (rec + 16 > d.size() || off > d.size() || len > d.size() - off) return font;
    tables[std::string(d.substr(rec, 4))] = d.substr(off, len);
  }
  const std::string_view head = tables["head"], loca = tables["loca"], glyf = tables["glyf"];
  const size_t glyphs = be(tables["maxp"], 4, 2);
  const bool longLoca = be(head, 50, 2) != 0;
  if (head.size() < 54 || glyf.empty() || glyphs == 0 || keep.size() < glyphs ||
      loca.size() < (glyphs + 1) * (longLoca ? 4 : 2))
    return font;
  auto at = [&](size_t g) { return longLoca ? be(loca, 4 * g, 4) : 2 * be(loca, 2 * g, 2); };
  keep[0] = true;
  // Composite glyphs name their components: taken in until nothing new comes.
  for (bool more = true; more;) {
    more = false;
    for (size_t g = 0; g < glyphs; ++g) {
      const size_t from = at(g), to = at(g + 1);
      if (!keep[g] || to <= from + 10 || to > glyf.size() || int16_t(be(glyf, from, 2)) >= 0)
        continue;
      for (size_t p = from + 10; p + 4 <= to;) {
        const uint32_t flags = be(glyf, p, 2), comp = be(glyf, p + 2, 2);
        if (comp < glyphs && !keep[comp]) keep[comp] = more = true;
        p += 4 + (flags & 1 ? 4 : 2) + (flags & 8 ? 2 : flags & 0x40 ? 4 : flags & 0x80 ? 8 : 0);
        if (!(flags & 0x20)) break;
      }
    }
  }
  std::string newGlyf, newLoca;
  for (size_t g = 0; g < glyphs; ++g) {
    putBE(newLoca, uint32_t(newGlyf.size()), 4);
    const size_t from = at(g), to = at(g + 1);
    if (keep[g] && from < to && to <= glyf.size()) {
      newGlyf.append(glyf.substr(from, to - from));
      newGlyf.resize((newGlyf.size() + 3) & ~size_t(3), '\0');
    }
  }
  putBE(newLoca, uint32_t(newGlyf.size()), 4);
  std::string newHead(head);
  newHead.replace(8, 4, 4, '\0');  // checkSumAdjustment, set below
  newHead[50] = 0;
  newHead[51] = 1;  // long offsets
  std::map<std::string, std::string> out;
  for (const char* tag :
       {"OS/2", "cmap", "cvt ", "fpgm", "hhea", "hmtx", "maxp", "name", "post", "prep"})
    if (auto t = tables.find(tag); t != tables.end()) out[tag] = std::string(t->second);
  out["head"] = std::move(newHead);
  out["loca"] = std::move(newLoca);
  out["glyf"] = std::move(newGlyf);
  const uint16_t n = uint16_t(out.size());
  uint16_t pow = 1, log = 0;
  while (pow * 2 <= n) pow *= 2, ++log;
  std::string file;
  putBE(file, 0x00010000, 4);
  putBE(file, n, 2);
  putBE(file, pow * 16, 2);
  putBE(file, log, 2);
  putBE(file, n * 16 - pow * 16, 2);
  size_t offset = 12 + 16 * size_t(n), headAt = 0;
  for (auto& [tag, t] : out) {
    file += tag;
    putBE(file, tableSum(t), 4);
    putBE(file, uint32_t(offset), 4);
    putBE(file, uint32_t(t.size()), 4);
    if (tag == "head") headAt = offset;
    offset += (t.size() + 3) & ~size_t(3);
  }
  for (auto& [tag, t] : out) {
    file += t;
    file.resize((file.size() + 3) & ~size_t(3), '\0');
  }
  const uint32_t adjust = 0xB1B0AFBA - tableSum(file);
  for (int i = 0; i < 4; ++i) file[headAt + 8 + i] = char(adjust >> (8 * (3 - i)) & 0xFF);
  return file;
}

// The user font as Type0/Identity-H, glyph ids as codes; its program (FontFile2, returned
// in `file`), widths and ToUnicode map are added once the glyphs drawn are known.
QPDFObjectHandle type0Font(QPDF& q, const PdfFont& f, QPDFObjectHandle& file) {
  auto em = [&](double v) { return std::lround(v * 1000.0 / f.unitsPerEm); };
  file = QPDFObjectHandle::newStream(&q, std::string());
  QPDFObjectHandle desc = q.makeIndirectObject(QPDFObjectHandle::parse(fmt::format(
      "<< /Type /FontDescriptor /FontName /{} /Flags 32 /FontBBox [{} {} {} {}] /ItalicAngle 0 "
      "/Ascent {} /Descent {} /CapHeight {} /StemV 80 >>",
      f.name, em(f.bbox[0]), em(f.bbox[1]), em(f.bbox[2]), em(f.bbox[3]), em(f.ascent),
      em(f.descent), em(f.capHeight))));
  desc.replaceKey("/FontFile2", file);
  QPDFObjectHandle cid = q.makeIndirectObject(QPDFObjectHandle::parse(fmt::format(
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /{} /CIDSystemInfo << /Registry (Adobe) "
      "/Ordering (Identity) /Supplement 0 >> /CIDToGIDMap /Identity /DW {} >>",
      f.name, std::lround(f.width(0)))));
  cid.replaceKey("/FontDescriptor", desc);
  QPDFObjectHandle font = q.makeIndirectObject(QPDFObjectHandle::parse(fmt::format(
      "<< /Type /Font /Subtype /Type0 /BaseFont /{} /Encoding /Identity-H >>", f.name)));
  QPDFObjectHandle kids = QPDFObjectHandle::newArray();
  kids.appendItem(cid);
  font.replaceKey("/DescendantFonts", kids);
  return font;
}

// `dict`'s sub-dictionary `key`, made when it is missing.
QPDFObjectHandle subDict(QPDFObjectHandle dict, const std::string& key) {
  QPDFObjectHandle d = dict.getKey(key);
  if (!d.isDictionary()) {
    d = QPDFObjectHandle::newDictionary();
    dict.replaceKey(key, d);
  }
  return d;
}

// Appearances in the user font for the text fields' own fonts cannot show; the font object is
// made on first use and entered in the form's /DR.
class UserFontAppearance {
 public:
  UserFontAppearance(QPDF& q, QPDFObjectHandle form)
      : q_(q), form_(form), font_(pdfUserFont(kUserFont)) {}

  // False when the user font is not loaded.
  bool draw(QPDFFormFieldObjectHelper& ff, QPDFObjectHandle widget, const std::string& value) {
    if (!font_) return false;
    if (obj_.isNull()) {
      obj_ = type0Font(q_, *font_, file_);
      used_.assign(font_->advances.size(), false);
      // Latin, Latin-1 and Russian stay in the program for a viewer that redraws the field.
      for (auto [from, to] : {std::pair<char32_t, char32_t>{0x20, 0x7E},
                              {0xA0, 0xFF},
                              {0x401, 0x45F},
                              {0x2116, 0x2116}})
        for (char32_t c = from; c <= to; ++c) use(c);
      subDict(subDict(form_, "/DR"), "/Font").replaceKey(std::string(kUserRes), obj_);
    }
    QPDFObjectHandle field = ff.getObjectHandle();
    if (QPDFObjectHandle dr = field.getKey("/DR"); dr.isDictionary())
      subDict(dr, "/Font").replaceKey(std::string(kUserRes), obj_);
    DefaultAppearance da = parseDA(ff.getDefaultAppearance());
    const std::string newDA =
        fmt::format("{} {} Tf{}{}", kUserRes, da.size, da.rest.empty() ? "" : " ", da.rest);
    field.replaceKey("/DA", QPDFObjectHandle::newString(newDA));
    if (widget.getObjGen() != field.getObjGen() && widget.hasKey("/DA"))
      widget.replaceKey("/DA", QPDFObjectHandle::newString(newDA));

    QPDFObjectHandle rect = widget.getKey("/Rect");
    double r[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && rect.isArray() && rect.getArrayNItems() == 4; ++i)
      r[i] = pdfNum0(rect.getArrayItem(i));
    const double W = std::abs(r[2] - r[0]), H = std::abs(r[3] - r[1]);
    const bool multi = (ff.getFlags() & kMultiline) != 0;
    std::vector<std::u32string> lines(1);
    for (char32_t c : toRunes(value)) {
      if (c == '\r') continue;
      if (c == '\n' && multi) {
        lines.emplace_back();
      } else {
        lines.back() += c == '\n' || c == '\t' ? U' ' : c;
      }
    }
    auto width = [&](const std::u32string& s) {  // thousandths of an em
      double w = 0;
      for (char32_t c : s) w += font_->width(font_->glyph(c));
      return w;
    };
    double widest = 0;
    for (const auto& l : lines) widest = std::max(widest, width(l));
    const double asc = font_->ascent * 1000.0 / font_->unitsPerEm;
    const double desc = font_->descent * 1000.0 / font_->unitsPerEm;
    double size = da.size;
    if (size <= 0) {
      size = multi ? 12 : std::clamp((H - 2) * 1000 / (asc - desc), 4.0, 12.0);
      if (widest > 0) size = std::max(4.0, std::min(size, (W - 4) * 1000 / widest));
    }
    std::string c =
        fmt::format("/Tx BMC\nq\n1 1 {:.2f} {:.2f} re W n\nBT\n{} {:.2f} Tf {}\n",
                    std::max(0.0, W - 2), std::max(0.0, H - 2), kUserRes, size, da.rest);
    const int quad = ff.getQuadding();
    double y = multi ? H - 2 - asc * size / 1000
                     : (H - (asc - desc) * size / 1000) / 2 - desc * size / 1000;
    for (const auto& l : lines) {
      const double tw = width(l) * size / 1000;
      const double x = quad == 1 ? (W - tw) / 2 : quad == 2 ? W - 2 - tw : 2;
      std::string hex;
      for (char32_t ch : l) fmt::format_to(std::back_inserter(hex), "{:04X}", use(ch));
      fmt::format_to(std::back_inserter(c), "1 0 0 1 {:.2f} {:.2f} Tm <{}> Tj\n", x, y, hex);
      y -= 1.15 * size;
    }
    c += "ET\nQ\nEMC\n";
    QPDFObjectHandle ap = QPDFObjectHandle::newStream(&q_, c);
    ap.replaceDict(QPDFObjectHandle::parse(
        fmt::format("<< /Type /XObject /Subtype /Form /BBox [0 0 {:.2f} {:.2f}] >>", W, H)));
    QPDFObjectHandle res = QPDFObjectHandle::newDictionary();
    subDict(res, "/Font").replaceKey(std::string(kUserRes), obj_);
    ap.getDict().replaceKey("/Resources", res);
    QPDFObjectHandle apd = QPDFObjectHandle::newDictionary();
    apd.replaceKey("/N", ap);
    widget.replaceKey("/AP", apd);
    return true;
  }

  // Writes the font program, widths and ToUnicode map of the glyphs kept; nothing when the
  // font was not used.
  void finish() {
    if (file_.isNull()) return;
    const std::string program = subsetTrueType(font_->program, used_);
    std::string w = "[";
    for (size_t g = 0; g < used_.size(); ++g)
      if (used_[g])
        fmt::format_to(std::back_inserter(w), "{} [{}] ", g,
                       std::lround(font_->width(uint16_t(g))));
    obj_.getKey("/DescendantFonts")
        .getArrayItem(0)
        .replaceKey("/W", QPDFObjectHandle::parse(w + "]"));
    obj_.replaceKey("/ToUnicode", QPDFObjectHandle::newStream(&q_, toUnicodeCMap(*font_, used_)));
    file_.replaceStreamData(program, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    file_.getDict().replaceKey("/Length1", QPDFObjectHandle::newInteger(int64_t(program.size())));
  }

 private:
  uint16_t use(char32_t c) {
    const uint16_t g = font_->glyph(c);
    if (g < used_.size()) used_[g] = true;
    return g;
  }

  QPDF& q_;
  QPDFObjectHandle form_;
  std::shared_ptr<const PdfFont> font_;
  QPDFObjectHandle obj_ = QPDFObjectHandle::newNull();
  QPDFObjectHandle file_ = QPDFObjectHandle::newNull();
  std::vector<bool> used_;  // by glyph id
};

// A button's widgets: its kids without a name of their own, else the node itself.
std::vector<QPDFObjectHandle> widgetsOf(QPDFObjectHandle node) {
  std::vector<QPDFObjectHandle> out;
  QPDFObjectHandle kids = node.getKey("/Kids");
  if (kids.isArray())
    for (int i = 0, n = kids.getArrayNItems(); i < n; ++i)
      if (QPDFObjectHandle k = kids.getArrayItem(i); k.isDictionary() && !k.hasKey("/T"))
        out.push_back(k);
  if (out.empty() && !(kids.isArray() && kids.getArrayNItems() > 0)) out.push_back(node);
  return out;
}

// Sets a button in /V and its widgets' /AS. A value that names a widget's state selects it
// (a radio option), /Off on the rest; else "true" ticks each widget in its own on-state
// (/Yes when it shows none) and "false" unticks them; any other value goes into /V as typed.
void setButton(QPDFObjectHandle node, const std::string& value) {
  std::vector<QPDFObjectHandle> ws = widgetsOf(node);
  const std::string named = "/" + value;
  std::vector<std::vector<std::string>> states;
  bool byName = false;
  for (QPDFObjectHandle w : ws) {
    states.push_back(onStates(w));
    byName = byName ||
             std::find(states.back().begin(), states.back().end(), named) != states.back().end();
  }
  const bool tick = !byName && value == "true";
  std::string v = byName ? named : value == "false" ? "/Off" : tick ? "" : named;
  for (size_t i = 0; i < ws.size(); ++i) {
    const std::vector<std::string>& on = states[i];
    std::string as = "/Off";
    if (byName && std::find(on.begin(), on.end(), named) != on.end()) as = named;
    if (tick) as = on.empty() ? "/Yes" : on[0];
    if (v.empty()) v = as;
    ws[i].replaceKey("/AS", QPDFObjectHandle::newName(as));
  }
  if (v.empty()) v = "/Yes";
  node.replaceKey("/V", QPDFObjectHandle::newName(v));
}

// The fallback's walk of the field tree.
class ManualFill {
 public:
  explicit ManualFill(const pFillMap& vals) : vals_(vals) {}

  void walk(QPDFObjectHandle node, const std::string& parent, const std::string& ft, int ff,
            int depth) {
    if (depth > kMaxDepth || nodes_++ >= kMaxNodes || !node.isDictionary()) return;
    const auto [partial, full, type, flags] = fieldNode(node, parent, ft, ff);
    if (auto v = vals_.find(full); !partial.empty() && v != vals_.end())
      set(node, type, flags, v->second);
    QPDFObjectHandle kids = node.getKey("/Kids");
    if (kids.isArray())
      for (int i = 0, n = kids.getArrayNItems(); i < n; ++i)
        walk(kids.getArrayItem(i), full, type, flags, depth + 1);
  }

 private:
  static void set(QPDFObjectHandle node, const std::string& type, int flags,
                  const std::string& value) {
    if (!validUTF8(value)) return;
    if ((flags & kReadOnly) != 0) node.replaceKey("/Ff", QPDFObjectHandle::newInteger(flags & ~1));
    if (type != "Btn") {
      node.replaceKey("/V", QPDFObjectHandle::newString(utf16be(value)));
      node.removeKey("/AP");
      for (QPDFObjectHandle w : widgetsOf(node)) w.removeKey("/AP");
      return;
    }
    setButton(node, value);
  }

  const pFillMap& vals_;
  int64_t nodes_ = 0;
};

}  // namespace

pFillMap fillValues(const PdfDoc& doc, const std::map<std::string, Field>& values) {
  pFillMap out;
  for (const auto& [id, a] : doc.anchors) {
    if (a.field < 0 || size_t(a.field) >= doc.fields.size()) continue;
    auto v = values.find(id);
    if (v == values.end() || v->second.conf == "skip" || trimSpace(v->second.value).empty())
      continue;
    const pField& f = doc.fields[size_t(a.field)];
    if (f.FT == "Sig") continue;  // its value is a signature dictionary, never a text
    const std::string& typed = v->second.value;
    std::string value = typed;
    if (f.FT == "Tx" && f.MaxLen > 0) {
      value = std::string(firstRunes(typed, size_t(f.MaxLen)));
    } else if (f.FT == "Btn" && f.Opts.size() < 2) {
      const bool on =
          optMatches("yes", typed) || (!f.OnState.empty() && optMatches(f.OnState, typed));
      if (v->second.kind == "check") value = on ? "true" : "false";
    } else if (f.FT == "Btn") {
      // A radio group takes only a state of its own: the one whose option the value selects.
      const std::vector<std::string>& states = f.States.size() == f.Opts.size() ? f.States : f.Opts;
      std::optional<size_t> pick;
      for (size_t k = 0; k < f.Opts.size(); ++k)
        if (optMatches(f.Opts[k], typed)) pick = k;
      for (size_t k = 0; !pick && k < f.Opts.size(); ++k)
        if (equalFold(trimSpace(f.Opts[k]), trimSpace(typed))) pick = k;
      if (!pick) continue;
      value = states[*pick];
    }
    out[f.Full] = std::move(value);
  }
  return out;
}

Result<std::string> fillWithLibrary(std::string_view raw, const pFillMap& vals) {
  try {
    QPDF q;
    q.setSuppressWarnings(true);
    q.setAttemptRecovery(false);  // a damaged file is left to the fallback
    q.processMemoryFile("form.pdf", raw.data(), raw.size());
    QPDFAcroFormDocumentHelper af(q);
    QPDFObjectHandle form = q.getRoot().getKey("/AcroForm");
    UserFontAppearance user(q, form);
    std::set<QPDFObjGen> done;
    for (QPDFFormFieldObjectHelper terminal : af.getFormFields()) {
      // qpdf counts a widget kid with a /Parent as a field: the field is its named ancestor.
      QPDFObjectHandle node = terminal.getObjectHandle();
      for (int d = 0; d < 32 && !node.hasKey("/T") && node.getKey("/Parent").isDictionary(); ++d)
        node = node.getKey("/Parent");
      if (node.isIndirect() && !done.insert(node.getObjGen()).second) continue;
      QPDFFormFieldObjectHelper ff(node);
      auto v = vals.find(fullName(node));
      if (v == vals.end() || ff.isPushbutton()) continue;
      const std::string& value = v->second;
      if (const int flags = ff.getFlags(); (flags & kReadOnly) != 0)
        node.replaceKey("/Ff", QPDFObjectHandle::newInteger(flags & ~kReadOnly));
      if (ff.getFieldType() == "/Btn") {
        setButton(node, value);  // qpdf's own ticks a box /Yes whatever its on-state
        continue;
      }
      ff.setV(value, false);
      const bool own = fieldFontEncodes(ff, form, value);
      for (QPDFObjectHandle w : widgetsOf(node)) {
        QPDFAnnotationObjectHelper aoh(w);
        if (own || !user.draw(ff, w, value)) ff.generateAppearance(aoh);
      }
    }
    user.finish();
    af.setNeedAppearances(true);
    return writePDF(q, raw.size());
  } catch (const std::exception& e) {
    return fail("bad_file", std::string("panic: ") + e.what());
  }
}

Result<std::string> fillManual(std::string_view raw, const pFillMap& vals) {
  try {
    QPDF q;
    q.setSuppressWarnings(true);
    q.setAttemptRecovery(true);
    q.processMemoryFile("form.pdf", raw.data(), raw.size());
    QPDFObjectHandle form = q.getRoot().getKey("/AcroForm");
    if (!form.isDictionary()) return fail("bad_file", "no AcroForm");
    ManualFill fill(vals);
    QPDFObjectHandle fields = form.getKey("/Fields");
    if (fields.isArray())
      for (int i = 0, n = fields.getArrayNItems(); i < n; ++i)
        fill.walk(fields.getArrayItem(i), "", "", 0, 0);
    form.replaceKey("/NeedAppearances", QPDFObjectHandle::newBool(true));
    return writePDF(q, raw.size());
  } catch (const std::exception& e) {
    return fail("bad_file", e.what());
  }
}

Result<std::string> fillForm(const PdfDoc& doc, const std::map<std::string, Field>& values) {
  const pFillMap vals = fillValues(doc, values);
  if (vals.empty()) return doc.raw;
  auto filled = fillWithLibrary(doc.raw, vals);
  if (filled) return filled;
  logf("pdf fill: the library fill failed: {}; the fallback follows", filled.error().detail);
  return fillManual(doc.raw, vals);
}

}  // namespace brinmar::docs
