#pragma once
// The learning store (file "learning.json"): templates of forms saved before, synonyms the
// officer mapped by hand and answers typed where no key fits; the signatures and the
// fingerprint by which a form and its blanks are recognised again.
//
// Nothing is removed: a deleted item keeps its place with `deleted` set and is left out of
// matching, lists, exports and counts. The functions here only change the store in memory;
// callers hold the module lock and save the file after a change.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "forms/model.h"
#include "platform/json.h"
#include "platform/thin_string.h"
#include "platform/time.h"

namespace brinmar::docs {

// What was learned for one blank. Empty members other than label, src and at are left out.
struct TplEntry {
  std::string label;      // as written on the form
  std::string key;        // the key the blank takes
  bool skip = false;      // the blank stays empty
  ThinString constText;  // JSON "const": a fixed text typed for a blank without key
  ThinString base;       // the value the key gave when the officer replaced it ...
  ThinString over;       // ... by this text, used while the key still gives `base`
  std::string src;        // "auto", "master" (edited by the officer) or "ai"
  brinmar::Time at;
};
void to_json(Json& j, const TplEntry& e);
void from_json(const Json& j, TplEntry& e);

// What was learned for one table: the column key of each header, empty where unmapped.
struct TplTable {
  std::vector<std::string> headers;
  std::vector<std::string> keys;
  brinmar::Time at;
};
BRINMAR_JSON(TplTable, headers, keys, at)

// One learned form.
struct Template {
  std::string id;
  std::string name;                // the title, else the file name, at creation
  std::string title;               // left out when empty
  std::vector<std::string> files;  // at most 12, the latest last
  std::string format;  // "d", "x" or "p"; "doc"/"docx" and "xls"/"xlsx" as stored earlier
  std::string fp;
  std::vector<std::string> labels;
  std::map<std::string, TplEntry> map;     // field signature → entry
  std::map<std::string, TplEntry> loose;   // loose signature → entry; left out when empty
  std::map<std::string, TplTable> tables;  // table signature → table
  std::string dateFmt;                     // left out when empty
  brinmar::Time added;
  brinmar::Time updated;
  int uses = 0;
  bool deleted = false;  // left out when false
  bool fleet = false;    // came from another ship's store; left out when false
};
void to_json(Json& j, const Template& t);
void from_json(const Json& j, Template& t);

// A label learned for a key. `ctx`, `from` and `deleted` are left out when empty.
struct Synonym {
  std::string id;
  std::string label;  // as written when first learned
  std::string key;
  std::string ctx;   // the section or context it was learned in
  std::string src;   // "master", "ai" or "import"
  std::string from;  // the document it was learned from
  brinmar::Time at;
  int uses = 0;
  bool deleted = false;
};
void to_json(Json& j, const Synonym& s);
void from_json(const Json& j, Synonym& s);

// A value learned for a label. `key`, `from` and `deleted` are left out when empty.
struct Answer {
  std::string id;
  std::string label;
  std::string value;
  std::string key;   // the custom key made for it
  std::string from;  // the document name, or "questionnaire"
  brinmar::Time at;
  int uses = 0;
  bool deleted = false;
};
void to_json(Json& j, const Answer& a);
void from_json(const Json& j, Answer& a);

// What the store holds apart from deleted items, or what a merge added; `fields` counts
// template entries.
struct LearnCounts {
  int templates = 0;
  int synonyms = 0;
  int answers = 0;
  int fields = 0;
};
BRINMAR_JSON(LearnCounts, templates, synonyms, answers, fields)

// The template that fits a form and how well (0 to 1); null and 0 when none fits.
struct TemplateFit {
  Template* tpl = nullptr;
  double sim = 0;
};

struct LearnStore {
  std::vector<Template> templates;
  std::vector<Synonym> synonyms;
  std::vector<Answer> answers;

  // Among live templates of the same format (legacy codes read as "d"/"x" on both sides):
  // the first with this fingerprint (1.0), else the highest Jaccard similarity of label
  // sets when at least 0.75, the earlier of equals.
  TemplateFit findTemplate(std::string_view format, std::string_view fp,
                           const std::vector<std::string>& labels);
  // Learns label → key in a context; re-points (and revives) the synonym with the same
  // normal label and context. Tells whether the store changed.
  bool addSynonym(std::string_view label, std::string_view key, std::string_view ctx,
                  std::string_view src, std::string_view from);
  // The newest live answer with the label's normal form (the earlier of equal times); null
  // for a label without tokens.
  const Answer* answerFor(std::string_view label) const;
  Answer* answerFor(std::string_view label);
  // Records the value for the label's normal form, updating (and reviving) its answer.
  void addAnswer(std::string_view label, std::string_view value, std::string_view key,
                 std::string_view from);
  // Merges another ship's store (may be null): its templates by fingerprint, its synonyms
  // with source "import"; answers and values typed by hand stay behind.
  LearnCounts merge(const LearnStore* other);
};
// Lists absent from the file stay empty; null template entries are dropped.
void to_json(Json& j, const LearnStore& s);
void from_json(const Json& j, LearnStore& s);

LearnCounts learnCounts(const LearnStore& s);

// "doc"/"docx" → "d", "xls"/"xlsx" → "x", anything else as given.
std::string formatCode(std::string_view format);

// normKey(section) | normKey(label) | kind per field, repeats numbered "#1", "#2", … in order.
std::vector<std::string> fieldSigs(const std::vector<FieldSpec>& fields);
// normKey(label) | kind per field, repeats numbered likewise.
std::vector<std::string> looseSigs(const std::vector<FieldSpec>& fields);
// Both of the above in one pass over the fields.
struct PlaceSigs {
  std::vector<std::string> exact;  // fieldSigs
  std::vector<std::string> loose;  // looseSigs
};
PlaceSigs placeSigs(const std::vector<FieldSpec>& fields);
// kind ":" normKey of every header joined by ",".
std::string tableSig(const TableSpec& t);
// The non-empty normal labels and "table:" + tableSig of every table, each once, sorted.
std::vector<std::string> labelSet(const std::vector<FieldSpec>& fields,
                                  const std::vector<TableSpec>& tables);
// The first 10 bytes of SHA-1(format + "\n" + labels joined by "\n"), in lower-case hex.
std::string fingerprint(std::string_view format, const std::vector<std::string>& labels);

}  // namespace brinmar::docs
