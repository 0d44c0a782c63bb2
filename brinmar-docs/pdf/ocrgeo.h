#pragma once
// The geometry of a recognised page: the recogniser's TSV words in page points (origin top
// left, y down), the runner's check-box squares, rows of words and, within each row, runs of
// text, blanks to fill and boxes, each text run linked to its neighbours above and below.

#include <string>
#include <string_view>
#include <vector>

#include "pdf/notform.h"
#include "platform/regex.h"

namespace brinmar::docs {

// One recognised word, rule or box.
struct ocrWord {
  std::string T;  // trimmed; empty for rules and boxes
  double X = 0, Y = 0, W = 0, H = 0;
  double Conf = 0;  // 0 to 100; 100 for boxes
  bool Box = false;
  char Rule = 0;  // 0, 'h' or 'v'
};

// A run on one row: "text", "fill" (a rule, underscores or dots) or "box".
struct ocrItem {
  std::string Kind;
  std::string T;  // "☐" for a box, empty for a fill
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  int N = 0;  // words of a text run
  double H = 0;
  const ocrItem* up = nullptr;
  const ocrItem* down = nullptr;
};

// Words on one line. `up`/`down` of its items point into other rows' `Items`: the rows must
// not be copied or grown once linked (moving the vector keeps them).
struct ocrRow {
  std::vector<ocrWord> Words;  // by X
  std::vector<ocrItem> Items;
  double Top = 0, Bot = 0, H = 0;
  bool isHead = false;
};

const brinmar::Regex& ocrRuleTextRe();
const brinmar::Regex& ocrFillInRe();
const brinmar::Regex& ocrBoxRe();
const brinmar::Regex& ocrLetterRe();
const brinmar::Regex& ocrNumOnlyRe();
const brinmar::Regex& ocrShortRe();
const brinmar::Regex& ocrNumberedRe();
const brinmar::Regex& ocrYesNoRe();
const brinmar::Regex& ocrSentEndRe();
const brinmar::Regex& ocrDigitRe();

// The word rows (level 5) of a TSV page at `dpi` (0 or less reads as 72): words kept by
// confidence or shape, empty boxes kept as thin rules.
std::vector<ocrWord> parseTSV(std::string_view tsv, double dpi);
// The words with the runner's boxes ([x, y, w, h] in pixels) in front; a box inside a long
// word or a short word of letters goes, and so does a short word that is the reading of a box.
std::vector<ocrWord> withBoxes(const std::vector<ocrWord>& words,
                               const std::vector<std::vector<double>>& boxes, double dpi);
// The words with the runner's printed lines ([x, y, w, h] in pixels; wider than high is
// horizontal) as rules; the recogniser's own rule words that cross a runner's line of the same
// direction go, since its boxes around lines are loose.
std::vector<ocrWord> withRules(const std::vector<ocrWord>& words,
                               const std::vector<std::vector<double>>& rules, double dpi);
// The element at n/2 of the sorted values (the upper median); 0 for none.
double median(std::vector<double> v);
// The rows, top to bottom, each row's words by X.
std::vector<ocrRow> ocrRows(const std::vector<ocrWord>& words);
// The row's items, left to right, split at the vertical rules crossing it.
std::vector<ocrItem> ocrItems(const ocrRow& row, const std::vector<ocrWord>& vrules);
// Whether a box-shaped glyph between the texts `prev` and `next` is a check box.
bool boxLikeToken(std::string_view t, std::string_view prev, std::string_view next);
// Sets `up` and `down` of the text items of all rows.
void ocrLink(std::vector<ocrRow>& rows);
// Whether the item's trimmed text ends with ":".
bool ocrStrong(const ocrItem& it);
// Whether a text item belongs to running prose.
bool ocrInProse(const ocrItem& it);
// The item's words when it reads as prose, else 0.
int ocrProseWords(const ocrItem& it);

}  // namespace brinmar::docs
