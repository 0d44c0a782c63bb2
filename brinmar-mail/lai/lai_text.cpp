// The text of one ship's file by its type, and its passages along lines and sentences.

#include <string>

#include "folders/folder_docx.h"
#include "folders/folder_pdftext.h"
#include "lai/lai.h"
#include "platform/text.h"
#include "reports/xlsx.h"

namespace brinmar {
namespace {

// Blank rows count towards this limit although they give no line; rows beyond it are left out
// without an error.
constexpr size_t kTableRows = 3000;
constexpr int kPdfPages = 400;

// True for the second and later bytes of a UTF-8 character (binary 10xxxxxx).
bool isCont(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

// Every run of blanks, tabs, carriage returns and no-break spaces as one blank; other bytes
// as they are, so text that is not UTF-8 passes unchanged.
std::string foldWS(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool run = false;
  for (size_t i = 0; i < s.size(); i++) {
    const char c = s[i];
    size_t n = 0;
    if (c == ' ' || c == '\t' || c == '\r')
      n = 1;
    else if (c == '\xc2' && i + 1 < s.size() && s[i + 1] == '\xa0')
      n = 2;
    // Line feeds and form feeds pass through here, since laiChunks still needs the lines.
    if (n == 0) {
      out += c;
      run = false;
      continue;
    }
    if (!run) out += ' ';
    run = true;
    i += n - 1;
  }
  return out;
}

// The extension in lower case with its dot. A dot before the last slash belongs to a folder, so
// "dir.v2/file" gives an empty string.
std::string extOf(std::string_view name) {
  const size_t slash = name.find_last_of("/\\");
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return asciiLower(name.substr(dot));
}

}  // namespace

std::string rowsText(const std::vector<std::vector<std::string>>& rows) {
  std::string out;
  for (size_t r = 0; r < rows.size() && r < kTableRows; r++) {
    std::string line;
    for (const std::string& cell : rows[r]) {
      const std::string_view c = trimSpace(cell);
      if (c.empty()) continue;
      if (!line.empty()) line += " | ";
      line += c;
    }
    if (!line.empty()) out += line + "\n";
  }
  return out;
}

Result<std::string> laiText(std::string_view name, std::string_view data) {
  const std::string ext = extOf(name);
  if (ext == ".txt" || ext == ".md") return std::string(data);
  if (ext == ".csv" || ext == ".tsv" || ext == ".xlsx" || ext == ".xlsm") {
    std::string as(name);
    // ReadTable goes by the name, so "crew.TSV" is passed as "crew.txt" to be read as delimited
    // text.
    if (ext == ".tsv") as = as.substr(0, as.size() - 4) + ".txt";
    auto rows = ReadTable(as, data);
    if (!rows) return std::unexpected(rows.error());
    return rowsText(*rows);
  }
  if (ext == ".pdf") {
    auto t = pdfReadText(data, kPdfPages);
    if (!t) return std::unexpected(t.error());
    return std::move(t->text);
  }
  if (ext == ".docx" || ext == ".docm") {
    auto d = readDocx(data);
    if (!d) return std::unexpected(d.error());
    std::string out = std::move(d->Text);
    // Tables follow the whole body text, not the paragraphs they stood between.
    for (const docxTable& t : d->Tables) out += "\n" + rowsText(t);
    return out;
  }
  return fail("lai_type");
}

// Closing marks are set aside only for the search; the result is cut from s and keeps them. With
// no earlier mark or line break the result is empty.
std::string lastSentence(std::string_view text) {
  const std::string_view s = trimSpace(text);
  std::string_view c = s;
  while (!c.empty() && (c.back() == '.' || c.back() == '!' || c.back() == '?')) c.remove_suffix(1);
  const size_t at = c.find_last_of(".!?\n");
  if (at == std::string_view::npos) return {};
  return std::string(trimSpace(s.substr(at + 1)));
}

// Packs lines into buf until the next one would pass `size` bytes, then flushes it as a passage.
// texts and pages grow together, so equal positions belong together.
laiPassages laiChunks(std::string_view text, size_t size) {
  laiPassages out;
  std::vector<std::string_view> pages;
  for (size_t at = 0;;) {
    const size_t ff = text.find('\f', at);
    pages.push_back(
        text.substr(at, ff == std::string_view::npos ? std::string_view::npos : ff - at));
    if (ff == std::string_view::npos) break;
    at = ff + 1;
  }
  for (size_t pi = 0; pi < pages.size(); pi++) {
    // Page 0 means the text has no form feed; otherwise pages count from 1.
    const int16_t page = pages.size() >= 2 ? int16_t(pi + 1) : int16_t(0);
    const std::string folded = foldWS(pages[pi]);
    std::string buf;
    auto flush = [&] {
      const std::string_view t = trimSpace(buf);
      // Shorter pieces are dropped, counted in characters so that Cyrillic text is not favoured by
      // its two-byte letters. The buffer is emptied either way.
      if (runeCount(t) >= 25) {
        out.texts.emplace_back(t);
        out.pages.push_back(page);
      }
      buf.clear();
    };
    std::string_view rest = folded;
    while (!rest.empty()) {
      const size_t nl = rest.find('\n');
      std::string_view line = trimSpace(rest.substr(0, nl));
      rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
      if (line.empty()) continue;
      while (line.size() > size) {
        const std::string_view win = line.substr(0, size);
        // cut is the last byte kept. With size 700 a mark counts from byte 350 and a blank from
        // byte 233; failing both, the cut falls at byte 699 and then moves to the end of a split
        // character.
        size_t cut = win.find_last_of(".;!?");
        if (cut == std::string_view::npos || cut < size / 2) cut = win.rfind(' ');
        if (cut == std::string_view::npos || cut < size / 3) cut = size - 1;
        while (cut + 1 < line.size() && isCont(line[cut + 1])) cut++;
        // Earlier lines go out first, which keeps the passages in text order.
        if (!buf.empty()) flush();
        buf = line.substr(0, cut + 1);
        flush();
        line = trimSpace(line.substr(cut + 1));
      }
      if (line.empty()) continue;
      if (!buf.empty() && buf.size() + line.size() > size) {
        std::string carry = lastSentence(buf);
        flush();
        // With size 700 up to 174 bytes are carried. The carry is not counted against the limit,
        // so a passage can reach 174 + 1 + 700 = 875 bytes. An empty carry leaves one blank, which
        // flush trims.
        if (carry.size() < size / 4) buf = carry + " ";
      }
      buf += line;
      buf += '\n';
    }
    // Emptying the buffer at the end of the page keeps a passage, and any carried sentence, from
    // running into the next page.
    flush();
  }
  return out;
}

}  // namespace brinmar
