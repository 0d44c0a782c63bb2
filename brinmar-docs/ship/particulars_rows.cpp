// The particulars row readers: PDF text lines, Word blocks, workbook sheets, OCR words and
// plain text, each turned into rows of cells for the one label-and-value walk.

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <numeric>

#include "forms/docx.h"
#include "forms/xlsx.h"
#include "pdf/content.h"
#include "pdf/open.h"
#include "platform/regex.h"
#include "platform/text.h"
#include "ship/particulars.h"

namespace brinmar::docs {
namespace {

// One or two spaces stay inside a cell, so "Sea Breeze" is not cut, and a bar separates only with
// whitespace on both sides. The expression is built once, on the first call.
const Regex& cellSplitRe() {
  static const Regex re(R"(\t+|\s{3,}|\s+\|\s+)");
  return re;
}

// A trimmed field as a number; 0 when it is none.
double numField(std::string_view s, bool* ok = nullptr) {
  // The whole field must parse: from_chars stops at the first character it can't use, so "12px"
  // fails the end check. A caller that must tell a real 0 from a failure has to pass ok.
  s = trimSpace(s);
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  const bool good = !s.empty() && ec == std::errc{} && end == s.data() + s.size();
  if (ok) *ok = good;
  return good ? v : 0;
}

// Empty fields are kept, so "a", two tabs and "b" give three pieces and column numbers hold. Empty
// input gives one empty piece. The pieces are views into s, which must outlive them.
std::vector<std::string_view> splitOn(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  size_t at = 0;
  for (;;) {
    const size_t i = s.find(sep, at);
    out.push_back(s.substr(at, i == std::string_view::npos ? std::string_view::npos : i - at));
    if (i == std::string_view::npos) return out;
    at = i + 1;
  }
}

// One text line as a row of the pieces between cell separators.
void textRow(std::string_view line, int page, std::vector<pRowT>& out) {
  pRowT row{.Page = page};
  const std::vector<std::string_view> pieces = cellSplitRe().split(line);
  // X comes from the index among the pieces, not among the kept cells, so an empty piece still
  // takes up its 100 units.
  for (size_t i = 0; i < pieces.size(); ++i) {
    const std::string_view t = trimSpace(pieces[i]);
    if (!t.empty()) row.Cells.push_back({.T = std::string(t), .X = double(i) * 100});
  }
  if (!row.Cells.empty()) out.push_back(std::move(row));
}

}  // namespace

// Each non-blank run on a line becomes its own cell at the run's own X, with no joining of
// neighbours. Pages count from 1, and a line of blank runs leaves no row.
std::vector<pRowT> partRowsPDF(const PdfDoc& pdf) {
  std::vector<pRowT> out;
  for (size_t p = 0; p < pdf.pages.size(); ++p) {
    for (const pLine& line : textLines(pdf.pages[p].Items)) {
      pRowT row{.Page = int(p) + 1};
      for (const pText& run : line.Items) {
        const std::string_view t = trimSpace(run.S);
        if (!t.empty()) row.Cells.push_back({.T = std::string(t), .X = run.X});
      }
      if (!row.Cells.empty()) out.push_back(std::move(row));
    }
  }
  return out;
}

// Rows follow document order and all carry page 1. A paragraph is a row of one cell at X 0 and is
// the only source of Bold; table cells get their X from their index in the row.
std::vector<pRowT> partRowsDOCX(const DocxDoc& doc) {
  std::vector<pRowT> out;
  for (const DBlock& b : doc.blocks) {
    if (b.para) {
      const std::string_view t = trimSpace(b.para->text());
      if (!t.empty()) out.push_back({1, {{.T = std::string(t), .X = 0, .Bold = b.para->bold}}});
      continue;
    }
    if (!b.table) continue;
    for (const std::span<DCell* const> cells : b.table->rows) {
      pRowT row{.Page = 1};
      for (size_t i = 0; i < cells.size(); ++i) {
        const DCell* c = cells[i];
        if (!c || c->vcont) continue;  // still counts for the positions after it
        // Paragraphs of one cell are joined with single spaces, since a row cell holds one string;
        // blank ones add no space.
        std::string text;
        for (const DPara* p : c->paras) {
          const std::string_view t = trimSpace(p->text());
          if (t.empty()) continue;
          if (!text.empty()) text += ' ';
          text += t;
        }
        const std::string_view t = trimSpace(text);
        if (!t.empty()) row.Cells.push_back({.T = std::string(t), .X = double(i) * 100});
      }
      if (!row.Cells.empty()) out.push_back(std::move(row));
    }
  }
  return out;
}

std::vector<pRowT> partRowsXLSX(const XlsxDoc& book) {
  std::vector<pRowT> out;
  // The sheet index serves as the page number, and skipped sheets still count: a visible sheet
  // after one hidden sheet is page 2.
  for (size_t s = 0; s < book.sheets.size(); ++s) {
    const XSheet* sh = book.sheets[s].get();
    if (!sh || sh->Hidden) continue;
    for (const auto& [r, cells] : sh->cells) {
      pRowT row{.Page = int(s) + 1};
      for (const XCell& c : cells) {
        if (sh->anchorOf(r, c.C) != std::pair{r, c.C}) continue;  // inside a merge
        const std::string_view t = trimSpace(c.Text);
        if (!t.empty()) row.Cells.push_back({.T = std::string(t), .X = double(c.C) * 100});
      }
      if (!row.Cells.empty()) out.push_back(std::move(row));
    }
  }
  return out;
}

// Works in three passes: words are grouped by the recogniser's own line numbers, lines standing
// side by side are joined, and each resulting line is cut into cells at its wide gaps.
std::vector<pRowT> partRowsOCR(std::string_view tsv, int page) {
  struct Word {
    std::string text;
    double left = 0, top = 0, width = 0, height = 0, conf = 0;
    size_t seq = 0;
  };
  std::map<std::string, size_t> lineOf;
  std::vector<std::vector<Word>> lines;
  size_t seq = 0;
  for (std::string_view line : splitOn(tsv, '\n')) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::vector<std::string_view> f = splitOn(line, '\t');
    // In tesseract's TSV, level 5 marks a word and the text is the twelfth column; the header and
    // the page, block, paragraph and line records drop out here.
    if (f.size() < 12 || f[0] != "5") continue;
    std::string text(f[11]);
    // Text that itself held tabs was split too far, so the extra pieces are put back with spaces.
    for (size_t i = 12; i < f.size(); ++i) (text += ' ') += f[i];
    text = std::string(trimSpace(text));
    if (text.empty()) continue;
    bool isNum = false;
    const double conf = numField(f[10], &isNum);
    // A negative confidence marks a record that is not a recognised word. One that doesn't parse
    // is kept and counts as 0.
    if (isNum && conf < 0) continue;
    Word w{.text = std::move(text),
           .left = numField(f[6]),
           .top = numField(f[7]),
           .width = numField(f[8]),
           .height = numField(f[9]),
           .conf = conf,
           .seq = seq++};
    // Page, block, paragraph and line number together name a line. The map only finds its index;
    // lines itself keeps first-seen order, which string order would upset by putting block 10
    // before block 2.
    const std::string key = fmt::format("{}/{}/{}/{}", f[1], f[2], f[3], f[4]);
    auto [it, made] = lineOf.try_emplace(key, lines.size());
    if (made) lines.emplace_back();
    lines[it->second].push_back(std::move(w));
  }
  // The recogniser puts a two-column sheet's labels and values in blocks of their own: a line of
  // a later block that shares its band on the page with an earlier line, beside it and not over
  // it, joins that line, so a label meets its value.
  struct Band {
    double top = 0, bottom = 0, left = 0, right = 0;
  };
  // Needs at least one word, which holds because a line is created only when a word is about to go
  // into it.
  auto bandOf = [](const std::vector<Word>& ws) {
    Band b{ws.front().top, ws.front().top + ws.front().height, ws.front().left,
           ws.front().left + ws.front().width};
    for (const Word& w : ws) {
      b.top = std::min(b.top, w.top);
      b.bottom = std::max(b.bottom, w.top + w.height);
      b.left = std::min(b.left, w.left);
      b.right = std::max(b.right, w.left + w.width);
    }
    return b;
  };
  std::vector<Band> bands;
  std::vector<bool> joined(lines.size(), false);
  for (const std::vector<Word>& ws : lines) bands.push_back(bandOf(ws));
  for (size_t j = 1; j < lines.size(); ++j) {
    for (size_t i = 0; i < j; ++i) {
      // A joined line has been emptied but its old band remains, so it must not take in others.
      if (joined[i]) continue;
      const Band& a = bands[i];
      const Band& b = bands[j];
      // Bands 100 to 130 and 110 to 150 overlap by 20; the shorter is 30 high and asks for 18, so
      // they count as one row. Lines without height never join.
      const double overlap = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
      const double shorter = std::min(a.bottom - a.top, b.bottom - b.top);
      if (shorter <= 0 || overlap < 0.6 * shorter) continue;
      if (b.left < a.right && a.left < b.right) continue;
      for (Word& w : lines[j]) lines[i].push_back(std::move(w));
      lines[j].clear();
      // The widened band makes later lines, such as a third column, measure against the whole
      // joined line.
      bands[i] = bandOf(lines[i]);
      joined[j] = true;
      break;
    }
  }
  std::vector<pRowT> out;
  for (std::vector<Word>& words : lines) {
    if (words.empty()) continue;
    // Joined words were appended at the end even if they stand to the left, and the gap test below
    // needs left-to-right order.
    std::stable_sort(words.begin(), words.end(),
                     [](const Word& a, const Word& b) { return a.left < b.left; });
    double hsum = 0;
    for (const Word& w : words) hsum += w.height;
    // The limit follows the mean word height, so it scales with the type size: at a mean of 20 it
    // is 44, and a gap of 50 starts a new cell while 40 does not.
    const double limit = 2.2 * hsum / double(words.size());
    pRowT row{.Page = page};
    // Holds pointers into words, which must not be resized or reordered until the last flush.
    std::vector<const Word*> cell;
    auto flush = [&] {
      if (cell.empty()) return;
      std::string t;
      double csum = 0;
      for (const Word* w : cell) {
        if (!t.empty()) t += ' ';
        t += w->text;
        csum += w->conf;
      }
      // The cell sits at its first word's left edge, and its confidence is the plain mean: words
      // at 90 and 70 give 80.
      row.Cells.push_back({.T = std::string(trimSpace(t)),
                           .X = cell.front()->left,
                           .Conf = csum / double(cell.size())});
      cell.clear();
    };
    for (size_t i = 0; i < words.size(); ++i) {
      if (i > 0 && words[i].left - (words[i - 1].left + words[i - 1].width) > limit) flush();
      cell.push_back(&words[i]);
    }
    // No gap follows the last word, so its cell is closed here.
    flush();
    if (!row.Cells.empty()) out.push_back(std::move(row));
  }
  return out;
}

std::vector<pRowT> partRowsText(std::string_view text) {
  std::vector<pRowT> out;
  int page = 1;
  for (const std::string_view line : splitOn(text, '\n')) {
    // Each form feed starts a new page: the text before it stays on the page it ends.
    const std::vector<std::string_view> pieces = splitOn(line, '\f');
    // The page number carries over from line to line. A line "a", form feed, "b" met on page 1
    // gives a row on page 1 and one on page 2.
    for (size_t i = 0; i < pieces.size(); ++i) {
      if (i > 0) ++page;
      textRow(pieces[i], page, out);
    }
  }
  return out;
}

// Writes one line per row with cells parted by a single space, so cell borders, positions and page
// numbers are not kept.
std::string rowsText(const std::vector<pRowT>& rows) {
  std::string out;
  for (const pRowT& r : rows) {
    for (size_t i = 0; i < r.Cells.size(); ++i) {
      if (i > 0) out += ' ';
      out += r.Cells[i].T;
    }
    out += '\n';
  }
  return out;
}

}  // namespace brinmar::docs
