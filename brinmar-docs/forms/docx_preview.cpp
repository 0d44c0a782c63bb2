// The Word form preview: the reading model drawn as an HTML fragment with every place's
// value in a marker the review page can colour and select.

#include <fmt/format.h>

#include <algorithm>

#include "fill/options.h"
#include "fill/table.h"
#include "forms/docx.h"
#include "forms/docx_table.h"
#include "forms/xlsx.h"
#include "platform/base64.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

constexpr size_t kMaxPicture = 307'200;

using Fields = std::map<std::string, Field>;
using Tables = std::map<std::string, Table>;

// A colour is drawn only when it is six hexadecimal digits; anything else could leave the
// style attribute.
bool hex6(std::string_view s) {
  return s.size() == 6 && std::ranges::all_of(s, [](char c) { return hexValue(c) >= 0; });
}

// A field without a stated confidence is shown as the worst one, red.
std::string confOf(const Field& f) { return f.conf.empty() ? "red" : f.conf; }

// Points at 96 pixels per inch, reduced to 92 percent.
std::string fontSize(double pt) { return fmt::format("font-size:{:.1f}px", pt * 4 / 3 * 0.92); }

// Builds the inside of a style attribute, escaping each entry so that none can end the attribute.
void joinEntries(std::string& out, const std::vector<std::string>& entries) {
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i) out += ';';
    out += htmlEscape(entries[i]);
  }
}

// A switch child of w:rPr: on unless its w:val is "0", "false" or "none".
bool switchOn(const XNode& rpr, std::string_view name) {
  const XNode* c = rpr.child(name);
  if (!c) return false;
  const std::string_view v = c->attr("w:val");
  return v != "0" && v != "false" && v != "none";
}

// Style entries for what the run itself sets. Black is left out, and so are a size of 22
// half-points (11 points) and one equal to the paragraph's, since they need no span. In an
// 11-point paragraph a w:sz of 28 is 14 points and gives font-size:17.2px.
std::vector<std::string> runEntries(const DAtom& a, double paraSize) {
  std::vector<std::string> out;
  const XNode* rpr = a.run ? a.run->child("w:rPr") : nullptr;
  if (!rpr) return out;
  if (switchOn(*rpr, "w:b")) out.emplace_back("font-weight:700");
  if (switchOn(*rpr, "w:i")) out.emplace_back("font-style:italic");
  if (switchOn(*rpr, "w:u")) out.emplace_back("text-decoration:underline");
  if (const XNode* c = rpr->child("w:color")) {
    const std::string_view v = c->attr("w:val");
    if (hex6(v) && v != "000000") out.push_back("color:#" + std::string(v));
  }
  if (const XNode* sz = rpr->child("w:sz")) {
    if (auto v = number(sz->attr("w:val")); v && *v != 22 && *v / 2 != paraSize)
      out.push_back(fontSize(*v / 2));
  }
  return out;
}

std::string mimeOf(std::string_view part) {
  const size_t dot = part.rfind('.');
  // A dot before the last slash belongs to a folder, so "a.b/c" has no extension.
  if (dot == std::string_view::npos || part.find('/', dot) != std::string_view::npos) return {};
  const std::string ext = asciiLower(part.substr(dot + 1));
  if (ext == "png") return "image/png";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "gif") return "image/gif";
  return {};
}

// Appends HTML to the caller's string while walking blocks, paragraphs and tables. fields and
// tables may be null, which draws the layout as it stands, without values.
class Renderer {
 public:
  Renderer(const DocxDoc& d, std::string& out) : d_(d), out_(out) {}

  void blocks(const std::vector<DBlock>& bs, const Fields* fields, const Tables* tables) {
    for (const DBlock& b : bs) {
      if (b.para)
        para(*b.para, fields);
      else if (b.table)
        table(*b.table, fields, tables);
    }
  }

 private:
  const DocxDoc& d_;
  std::string& out_;

  // A data URI for a picture part, or empty for an unknown type, a missing part or one
  // outside 1..kMaxPicture bytes.
  std::string imgURI(std::string_view part) const {
    const std::string mime = mimeOf(part);
    if (mime.empty()) return {};
    const auto f = std::ranges::find(d_.pkg.files, part, &ZipEntry::name);
    if (f == d_.pkg.files.end()) return {};
    auto bytes = unpackEntry(d_.pkg.bytes, *f, kMaxPicture);
    if (!bytes || bytes->empty()) return {};
    return "data:" + mime + ";base64," + base64Encode(*bytes);
  }

  // Whether the mark was drawn.
  bool mark(const DMark& m, const Fields& fields) {
    // False tells para to draw the original text at this position instead, so a mark whose field
    // was not passed in leaves the form's own text visible.
    const auto it = fields.find(m.id);
    if (it == fields.end()) return false;
    const Field& f = it->second;
    const std::string conf = confOf(f);
    if (m.mode == "box") {
      const auto an = d_.anchors.find(m.id);
      bool on = false;
      // A check field with a single box is ticked when its value matches "yes". Otherwise the box
      // stands for option m.opt and is ticked if the value matches that option, by optMatches or
      // by plain comparison without case and outer blanks. The index is checked first, and an
      // empty value ticks nothing.
      if (an != d_.anchors.end() && an->second.boxes.size() == 1 && f.kind == "check") {
        on = !f.value.empty() && optMatches("yes", f.value);
      } else if (an != d_.anchors.end() && m.opt >= 0 && size_t(m.opt) < an->second.opts.size() &&
                 !f.value.empty()) {
        const std::string_view o = an->second.opts[size_t(m.opt)];
        on = optMatches(o, f.value) || equalFold(trimSpace(o), trimSpace(f.value));
      }
      out_ += "<span class=\"fbox c-";
      out_ += htmlEscape(conf);
      out_ += "\" data-fid=\"";
      out_ += htmlEscape(m.id);
      out_ += "\" data-pos=\"";
      out_ += std::to_string(m.opt);
      out_ += "\">";
      out_ += on ? "☒" : "☐";
      out_ += "</span>";
      return true;
    }
    if (m.mode == "append") {
      out_ += ' ';
      fvSpan(out_, m.id, conf, f.value);
      return true;
    }
    // A skipped field without a value keeps whatever the form prints there.
    if (f.conf == "skip" && f.value.empty()) return false;
    fvSpan(out_, m.id, conf, f.value);
    return true;
  }

  void para(const DPara& p, const Fields* fields) {
    std::vector<std::string> entries;
    if (p.align == "end" || p.align == "right")
      entries.emplace_back("text-align:right");
    else if (p.align == "both")
      entries.emplace_back("text-align:justify");
    else if (p.align == "center")
      entries.emplace_back("text-align:center");
    if (p.size > 0 && p.size != 11) entries.push_back(fontSize(p.size));
    out_ += "<p class=\"";
    // A paragraph in bold throughout is drawn as a heading, except in a table cell, where bold
    // alone is not enough.
    out_ += p.head || (p.bold && !p.cell) ? "dp dh" : "dp";
    if (!entries.empty()) {
      out_ += "\" style=\"";
      joinEntries(out_, entries);
    }
    out_ += "\">";

    std::vector<DMark> ms;
    // The marks are copied because the drawing below needs them in order of start, and the
    // document is const.
    if (fields) {
      if (auto it = d_.marks.find(&p); it != d_.marks.end())
        ms.assign(it->second.begin(), it->second.end());
      std::ranges::stable_sort(ms, {}, &DMark::s);
    }
    const int n = int(p.runes.size());
    bool wrote = n > 0;
    size_t j = 0;
    // The loop runs to u == n inclusive so that a mark placed after the last rune is still
    // reached: with "Name: " and a mark at 6, the six runes are drawn first and the value follows
    // at u = 6.
    for (int u = 0; u <= n;) {
      while (j < ms.size() && ms[j].s < u) ++j;
      if (j < ms.size() && ms[j].s == u) {
        const DMark& m = ms[j++];
        if (mark(m, *fields)) {
          wrote = true;
          // A mark that covers runes replaces them: drawing resumes at its end. One that covers
          // none is an insertion, and the text at u is still drawn after it.
          if (m.e > u) {
            u = m.e;
            continue;
          }
        }
      }
      if (u >= n || size_t(u) >= p.atomAt.size()) break;
      const size_t ai = size_t(p.atomAt[size_t(u)]);
      if (ai >= p.atoms.size()) break;
      const DAtom& a = p.atoms[ai];
      int end = std::min(a.start + a.len, n);
      // Text stops where the next mark begins. With an atom over 0 to 10 and a mark from 6 to 10,
      // the first pass writes runes 0 to 5, the second the value, and drawing goes on at 10.
      if (j < ms.size() && ms[j].s > u && ms[j].s < end) end = ms[j].s;
      // Each pass must move forward by at least one rune, or the loop would not end.
      if (end <= u) end = u + 1;
      if (a.kind == "br") {
        out_ += "<br>";
      } else if (a.kind == "tab") {
        out_ += "<span class=\"tab\"></span>";
      } else if (a.kind == "ff" || a.kind == "sdt") {
        // The rune here is merely a private-use placeholder; the readable text is in the atom.
        out_ += htmlEscape(a.text);
      } else {
        const std::string text =
            fromRunes(std::u32string_view(p.runes).substr(size_t(u), size_t(end - u)));
        const std::vector<std::string> rs = runEntries(a, p.size);
        if (rs.empty()) {
          out_ += htmlEscape(text);
        } else {
          out_ += "<span style=\"";
          joinEntries(out_, rs);
          out_ += "\">";
          out_ += htmlEscape(text);
          out_ += "</span>";
        }
      }
      u = end;
    }
    // Pictures own no runes and so are never met in the loop above; they are drawn after the
    // paragraph's text.
    for (const DAtom& a : p.atoms) {
      if (a.kind != "img" || a.img.empty()) continue;
      const std::string uri = imgURI(a.img);
      if (uri.empty()) continue;
      out_ += fmt::format(
          R"(<img class="dimg" src="{}" style="width:{:.0f}px;height:{:.0f}px" alt="">)",
          htmlEscape(uri), a.imgW, a.imgH);
      wrote = true;
    }
    // An empty paragraph would collapse in HTML, so a no-break space keeps its line.
    if (!wrote) out_ += "&nbsp;";
    out_ += "</p>";
  }

  void cellContent(const DCell& c, const Fields* fields, const Tables* tables) {
    for (const DPara* p : c.paras) para(*p, fields);
    (void)tables;  // tables nested in a cell are not drawn
  }

  // Draws one table row. added marks a row the form does not have, drawn from the cells of an
  // existing one. When values is set, an must be set too, since cell reads the column mapping from
  // it.
  void row(std::span<DCell* const> cells, bool added, const std::vector<std::string>* values,
           const DTabAnchor* an, const std::string& tid, const Fields* fields,
           const Tables* tables) {
    out_ += added ? "<tr class=\"added\">" : "<tr>";
    for (size_t ci = 0; ci < cells.size(); ++ci) {
      const DCell& c = *cells[ci];
      // A cell continued from above is already covered by the rowspan of the cell that started it.
      // ci still counts it, so the column numbers used by anchors stay right.
      if (c.vcont) continue;
      out_ += "<td";
      if (c.span > 1) out_ += fmt::format(" colspan=\"{}\"", c.span);
      // An added row stands alone, so a vertical span copied from its pattern row would reach into
      // rows it does not belong to.
      if (c.vspan > 1 && !added) out_ += fmt::format(" rowspan=\"{}\"", c.vspan);
      std::vector<std::string> entries;
      if (hex6(c.shade)) entries.push_back("background:#" + std::string(c.shade));
      if (c.w > 0) entries.push_back(fmt::format("width:{:.0f}px", c.w));
      if (!entries.empty()) {
        out_ += " style=\"";
        joinEntries(out_, entries);
        out_ += '"';
      }
      out_ += '>';
      cell(c, ci, added, values, an, tid, fields, tables);
      out_ += "</td>";
    }
    out_ += "</tr>";
  }

  // The first source that applies decides the content: list table values, then a field placed in
  // the cell, then a label that belongs to a field, then the cell's own text.
  void cell(const DCell& c, size_t ci, bool added, const std::vector<std::string>* values,
            const DTabAnchor* an, const std::string& tid, const Fields* fields,
            const Tables* tables) {
    if (values) {
      std::string_view v;
      // cols gives the cell index for each value: with cols {0, 2} and values {"A", "B"}, cell 2
      // shows "B" and cell 1 finds none.
      for (size_t j = 0; j < an->cols.size() && j < values->size(); ++j)
        if (an->cols[j] == int(ci)) v = (*values)[j];
      // In a row of the form, printed text wins over a value, and a cell without a value shows its
      // own content. An added row shows values only, so the pattern row's text is not repeated.
      if (!v.empty() && (added || cellEmpty(c))) {
        out_ += "<span class=\"tv\" data-tid=\"";
        out_ += htmlEscape(tid);
        out_ += "\">";
        out_ += htmlEscape(v);
        out_ += "</span>";
      } else if (!added) {
        cellContent(c, fields, tables);
      }
      return;
    }
    if (fields) {
      if (auto id = d_.cellFid.find(&c); id != d_.cellFid.end()) {
        if (auto f = fields->find(id->second); f != fields->end()) {
          const std::string conf = confOf(f->second);
          const std::string& v = f->second.value;
          const auto a = d_.anchors.find(id->second);
          // Yes and no have a cell each, and both lead to the same field. With three entries in
          // boxes, the second is the column of the yes cell; the value puts an X in the matching
          // cell and an empty marker in the other.
          if (a != d_.anchors.end() && a->second.mode == "yncell") {
            const bool yesCell = a->second.boxes.size() == 3 && a->second.boxes[1] == int(ci);
            const bool x = !v.empty() && optMatches(yesCell ? "yes" : "no", v);
            fvSpan(out_, id->second, conf, x ? "X" : "");
          } else if (f->second.conf == "skip" && v.empty()) {
            cellContent(c, fields, tables);
          } else {
            fvSpan(out_, id->second, conf, v);
          }
          return;
        }
      }
      // A label cell keeps its own content and is merely tagged with the id of its field.
      if (auto id = d_.lblFid.find(&c); id != d_.lblFid.end()) {
        out_ += "<span class=\"fl\" data-fid=\"";
        out_ += htmlEscape(id->second);
        out_ += "\">";
        cellContent(c, fields, tables);
        out_ += "</span>";
        return;
      }
    }
    cellContent(c, fields, tables);
  }

  void table(const DTable& t, const Fields* fields, const Tables* tables) {
    out_ += "<table class=\"dt\">";
    const DTabAnchor* an = nullptr;
    const std::vector<std::vector<std::string>>* data = nullptr;
    std::string tid;
    // The anchor is found by the address of its table, so t must be the document's own object and
    // not a copy. The map key looks up the data, while the id written to the page comes from the
    // table's index.
    for (const auto& [key, a] : d_.tanch) {
      if (a.table != &t) continue;
      an = &a;
      tid = fmt::format("t{}", t.index);
      if (tables)
        if (auto it = tables->find(key); it != tables->end()) data = &it->second.data;
      break;
    }
    for (size_t r = 0; r < t.rows.size(); ++r) {
      const int ri = int(r);
      const std::vector<std::string>* values = nullptr;
      // Rows first to last take the data in order, so row first shows data[0]. Rows outside that
      // range, or beyond the data given, keep their own content.
      if (an && data && ri >= an->first && ri <= an->last && size_t(ri - an->first) < data->size())
        values = &(*data)[size_t(ri - an->first)];
      row(t.rows[r], false, values, an, tid, fields, tables);
      // Surplus data follows the last list row as added rows. With first 2, last 4 and five data
      // rows, table rows 2 to 4 take data 0 to 2, and data 3 and 4 are added after row 4, before
      // any closing rows.
      if (an && data && ri == an->last)
        for (size_t i = size_t(std::max(an->last - an->first + 1, 0)); i < data->size(); ++i)
          row(t.rows[r], true, &(*data)[i], an, tid, fields, tables);
    }
    out_ += "</table>";
  }
};

}  // namespace

std::string DocxDoc::preview(const std::map<std::string, Field>& fields,
                             const std::map<std::string, Table>& tables, std::string_view) const {
  std::string out;
  // Room reserved in advance to spare reallocations; the result may be shorter or longer.
  out.reserve(src.size() / 2 + 4096);
  out += fmt::format(R"(<div class="dpage" style="width:{:.0f}px">)", pageW > 0 ? pageW : 640);
  Renderer r(*this, out);
  if (!header.empty()) {
    out += R"(<div class="dhdr">)";
    // The header is drawn without fields and tables, so no value or marker appears in it.
    r.blocks(header, nullptr, nullptr);
    out += "</div>";
  }
  r.blocks(blocks, &fields, &tables);
  out += "</div>";
  return out;
}

}  // namespace brinmar::docs
