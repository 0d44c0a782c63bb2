#pragma once
// The Word reader of the ship folders: the text of a .docx/.docm main document part, its
// top-level tables as rows of cell texts, and a count of the blank answer places of a form.

#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace brinmar {

using docxTable = std::vector<std::vector<std::string>>;

struct docxContent {
  // One line per paragraph outside tables and per top-level table row (cells joined by tabs);
  // every line ends with a line feed.
  std::string Text;
  std::vector<docxTable> Tables;  // cells trimmed
  int Blanks = 0;
};

// The part "word/document.xml" of a DOCX file in memory, read up to 32 MiB (a longer part is
// cut there). Fails with "docx_bad": the archive's error text, "no word/document.xml", or the
// entry's open or read error.
[[nodiscard]] Result<docxContent> readDocx(std::string_view data);

// The content of a document part. A lenient reader: damaged XML ends the reading silently
// with what was gathered until then.
docxContent parseDocxXML(std::string_view xml);

// The empty answers of a table: neighbouring cells whose left one holds a label of 1 to 60
// characters that is not only digits and date punctuation and whose right one is empty.
int docxEmptyAnswers(const docxTable& rows);

// Runs of blank answer places in a text: four underscores, eight full stops or three "…".
int docxBlankRuns(std::string_view text);

}  // namespace brinmar
