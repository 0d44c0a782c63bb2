#pragma once
// Missing answers: the red blanks of all open forms gathered into one list of questions
// ("missing.json"), the items and summary the pages show, and the answers saved with a re-fill.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar::docs {

struct App;
struct Doc;

// One question as first seen and where it was seen. `key` is left out when empty.
struct MissRec {
  std::string key;
  std::string label;
  std::map<std::string, int> labels;        // label text → documents that showed it
  std::map<std::string, std::string> docs;  // document id → document name
  brinmar::Time last;                       // last seen in a new document
};
void to_json(brinmar::Json& j, const MissRec& r);
void from_json(const brinmar::Json& j, MissRec& r);

// The file "missing.json": question identifier → record. Records are never removed.
struct MissStore {
  std::map<std::string, MissRec> items;
};
BRINMAR_JSON(MissStore, items)

// One open question as the pages show it; `key`, `ru`, `en`, `group` and `from` are left out
// when empty.
struct MissingItem {
  std::string id;
  std::string key;
  std::string label;
  std::string ru;
  std::string en;
  std::string group;
  std::string type = "text";
  int count = 0;
  std::vector<std::string> forms;  // the forms that still ask it, each name once; at most 6, sorted
  std::vector<std::string> saved;  // those of `forms` whose every document was saved
  std::string kind;                // "ask", "table", "source" or "voyage"
  std::string from;
  bool input = false;
  int open = 0;
};
void to_json(brinmar::Json& j, const MissingItem& m);

struct MissingSummary {
  int items = 0;
  int ask = 0;
  int open = 0;
  std::vector<std::string> top;
  int forms = 0;
};
BRINMAR_JSON(MissingSummary, items, ask, open, top, forms)

struct MissingAnswer {
  std::string id;
  std::string value;
};
BRINMAR_JSON(MissingAnswer, id, value)

// "label:" + the label's normal form with blanks as "_".
std::string missLabelID(std::string_view label);
// The mail application's register that keeps the key's value ("crew", "certs", "ports",
// "portcall", "reports"), or "".
std::string keySource(std::string_view key);
// Whether a label is too poor to ask about: at most 2 letters, more than 8 words, more than
// 70 characters, or a leading digit or quote.
bool missJunk(std::string_view label);

// The caller holds a.mu for each of these.

// The store, read from "missing.json" on first use (absent or unreadable: empty).
MissStore& missStore(App& a);
// Notes the red blanks and tables of every document; saves the store when it changed.
void missingCollect(App& a);
// Collects, then the questions still open, in display order.
std::vector<MissingItem> missingItems(App& a);
MissingSummary missingSummary(App& a);
// Checks every identifier, then stores the answers and re-fills the unsaved documents; the
// number of red blanks that went (never negative). "bad_key" with the identifier, nothing
// applied, when one names no key that can be typed in.
[[nodiscard]] Result<int> missingSave(App& a, const std::vector<MissingAnswer>& answers);
// Fills the document again from its layout keeping the officer's edits, then counts and saves
// it; legacy, unsupported and unopenable documents are left as they are.
void refill(App& a, Doc& d);

}  // namespace brinmar::docs
