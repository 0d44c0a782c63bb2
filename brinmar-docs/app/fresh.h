#pragma once
// Value freshness: the mail application's data feed, the value a field would get now, the
// re-fill of open forms when fresher data arrives and the hand edits that data contradicts.

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/state.h"
#include "forms/model.h"
#include "platform/json.h"
#include "platform/time.h"

namespace brinmar::docs {

// One fed value of docsfeed.json.
struct feedVal {
  std::string v;
  brinmar::Time at;
  std::string from;  // left out when empty
};
void to_json(brinmar::Json& j, const feedVal& f);
void from_json(const brinmar::Json& j, feedVal& f);

// One re-filled or contradicted field.
struct FieldChange {
  std::string doc;    // the document's name
  std::string docId;  // the document's id
  std::string field;  // the field's id
  std::string label;
  std::string key;
  std::string old;
  std::string new_;  // "new"
  std::string from;  // provenance of the new value; left out when empty
};
void to_json(brinmar::Json& j, const FieldChange& c);
void from_json(const brinmar::Json& j, FieldChange& c);

// Merges the folder's docsfeed.json into the snapshot's values: blanks are passed over; a
// newer snapshot value of a key the feed is not the authority for stays (taking the fed
// provenance when it has none and the text is the same); a zero fed time takes the
// snapshot's. A missing or broken feed changes nothing.
void readFeed(const std::string& dir, MailSnap& snap);

// The caller holds a.mu for everything below.

// The value the field would be filled with now, formatted for the place, and its
// provenance; two empty texts without a key or a value. d may be null.
std::pair<std::string, std::string> fieldCurrent(const App& a, const Doc* d, const Field& f);

// Re-fills the document's fields that were not typed by hand, learned, answered or skipped
// from the current ship values (an empty value never blanks a field), re-makes its tables,
// recounts and audits each change as "refresh" "old → new". Not-forms, legacy and
// unsupported files are left alone. The caller saves the document when changes are given.
std::vector<FieldChange> refreshDoc(App& a, Doc& d);

// refreshDoc over every document but those of drafted automatic-mode cards, each changed one
// saved; logs the number of re-filled fields when any.
std::vector<FieldChange> refreshDocs(App& a);

// The ids of the documents of automatic-mode cards whose reply draft was made, from
// "auto.json" in the data folder.
std::set<std::string> draftedDocs(const App& a);

// Fields typed by hand on a live key whose current value differs after normKey.
std::vector<FieldChange> staleEdits(const App& a, const Doc& d);

// The freshness check of an automatic-mode card made at `at` with the documents `docIds`:
// imports the host's data without force, re-fills the card's documents, and gives the fields
// re-filled since `at` (merged) and the stale hand edits. The re-filled documents' records
// are copied into `late`, for the caller to save once it lets a.mu go.
struct Freshness {
  std::vector<FieldChange> refreshed;
  std::vector<FieldChange> stale;
  std::vector<LateSave> late;
};
Freshness cardFreshness(App& a, const brinmar::Time& at, const std::vector<std::string>& docIds);

// One change per document and field, in the order of their first change: the first old value,
// the last new value (and provenance when it has one); changes back to the old value dropped.
std::vector<FieldChange> mergeChanges(const std::vector<FieldChange>& changes);

}  // namespace brinmar::docs
