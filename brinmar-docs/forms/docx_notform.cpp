// The document-or-form test of a Word layout: running text weighed against its places.

#include <string>

#include "fill/match.h"
#include "forms/docx.h"
#include "platform/regex.h"
#include "platform/text.h"

namespace brinmar::docs {

namespace {

const Regex& proseSpaceRe() {
  static const Regex re(R"(\s+)", Regex::kUCP);
  return re;
}
const Regex& proseLetterRe() {
  static const Regex re(R"(\pL)");
  return re;
}
const Regex& proseEndRe() {
  static const Regex re(R"([.;!?]["”)]*$)", Regex::kDollarEndOnly);
  return re;
}

// How strongly a place of this mode speaks for a form. An empty mode, which isDocument passes for
// a field without an anchor, gets the full 2.
double modeWeight(std::string_view mode) {
  if (mode == "append") return 1;
  if (mode == "cell") return 1.5;
  return 2;
}

}  // namespace

// Counts the words of a line that reads as prose and gives 0 for any other line. A word needs at
// least one letter, so digits and underscores add nothing. Seven words suffice on their own; four
// to six count only when the line ends like a sentence, with closing quotes or brackets allowed
// after the stop.
int proseLineWords(std::string_view text) {
  const std::string_view t = trimSpace(text);
  if (t.empty()) return 0;
  int n = 0;
  for (std::string_view w : proseSpaceRe().split(t))
    if (!w.empty() && proseLetterRe().search(w)) ++n;
  if (n >= 7) return n;
  if (n >= 4 && proseEndRe().search(t)) return n;
  return 0;
}

// Places raise the number of words needed: two "cell" places and one table score 2 * 1.5 + 4 = 7,
// so more than 210 words make a document. The floor of 40 words matters for low scores, where 30 *
// score is smaller. Each weight is positive, so a score of 0 means no places at all, and then
// prose lines are counted instead of words.
bool DocxDoc::isDocument() const {
  long words = 0, lines = 0;
  for (const DPara* p : paras) {
    const int n = proseLineWords(p->text());
    if (n > 0) {
      words += n;
      ++lines;
    }
  }
  double score = 4.0 * static_cast<double>(tspecs.size());
  for (const FieldSpec& f : fspecs) {
    auto it = anchors.find(f.id);
    score += modeWeight(it == anchors.end() ? std::string_view{} : it->second.mode);
  }
  if (score <= 0) return lines >= 12;
  return words >= 40 && static_cast<double>(words) > 30 * score;
}

// Ids of the places whose best label match comes from the dictionary with at least 0.8. Append
// places are passed over however well their label matches.
std::set<std::string> DocxDoc::shipSpecs() const {
  std::set<std::string> out;
  for (const FieldSpec& f : fspecs) {
    auto it = anchors.find(f.id);
    if (it != anchors.end() && it->second.mode == "append") continue;
    auto cands = matchLabel(f.label, f.section);
    if (!cands.empty() && cands.front().via == "dict" && cands.front().score >= 0.8)
      out.insert(f.id);
  }
  return out;
}

// Cuts the places down to the given ids in each map that refers to them, so that no mark or cell
// points at a removed field. Tables go whatever the ids are. A paragraph whose marks are all
// removed loses its entry too.
void DocxDoc::keepOnly(const std::set<std::string>& ids) {
  std::erase_if(fspecs, [&](const FieldSpec& f) { return !ids.contains(f.id); });
  std::erase_if(anchors, [&](const auto& kv) { return !ids.contains(kv.first); });
  for (auto it = marks.begin(); it != marks.end();) {
    std::erase_if(it->second, [&](const DMark& m) { return !ids.contains(m.id); });
    it = it->second.empty() ? marks.erase(it) : std::next(it);
  }
  std::erase_if(cellFid, [&](const auto& kv) { return !ids.contains(kv.second); });
  std::erase_if(lblFid, [&](const auto& kv) { return !ids.contains(kv.second); });
  tspecs.clear();
  tanch.clear();
  tcells.clear();
}

// True only when the layout was emptied. False covers both an untouched form and a document cut
// down to four or more ship places, so a caller cannot take false to mean unchanged. shipSpecs
// reads fspecs and anchors and so must run before they are cleared.
bool DocxDoc::dropIfDocument() {
  if (paras.empty() || !isDocument()) return false;
  if (auto keep = shipSpecs(); keep.size() >= 4) {
    keepOnly(keep);
    return false;
  }
  fspecs.clear();
  tspecs.clear();
  anchors.clear();
  tanch.clear();
  marks.clear();
  cellFid.clear();
  lblFid.clear();
  tcells.clear();
  notDoc = true;
  return true;
}

}  // namespace brinmar::docs
