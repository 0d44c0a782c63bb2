#pragma once
// The synonym index and label matching: which dictionary key a form label means, which labels
// are never filled or too general, table column headers, and waste-notification rows/columns.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fill/keys.h"
#include "fill/learn.h"
#include "fill/norm.h"

namespace brinmar::docs {

// A key (or waste category / measure) and its score; empty and 0 when nothing scored.
struct KeyScore {
  std::string key;
  double score = 0;
};

// Installs a new index of allKeys, the custom keys (Custom set, synonyms filled) and the
// learned synonyms (deleted ones are left out), built when a match first needs it. Until the
// first call the built-in dictionary (no custom or learned phrases) answers.
void rebuildDict(const std::vector<KeyDef>& custom, const std::vector<Synonym>& synonyms);

// At most 8 candidates, best first (score, then learned, then Freq, then key); none for a
// label without tokens. The context is the field's section or surrounding words.
std::vector<Cand> matchLabel(std::string_view label, std::string_view context = {});

// A candidate of matchLabel with its texts borrowed from the dictionary the label was worked
// out against: valid while that LabelQuery (or a copy) lives.
struct CandView {
  std::string_view key;
  double score = 0;
  std::string_view via;
  std::string_view syn;
};

// A text's side of matchLabel (its tokens and the dictionary entries they touch), worked out
// once against the dictionary installed now, for callers that match one label in many
// contexts or many labels in one context. Read-only once made; a copy shares it.
class LabelQuery {
 public:
  LabelQuery() = default;
  explicit LabelQuery(std::string_view text);
  // The text's tokens; none for a default query.
  const Tokens& tokens() const;
  // The number of the dictionary it was worked out against; 0 for a default query.
  uint64_t dictSerial() const;

  struct Data;

 private:
  friend void matchLabelInto(const LabelQuery& label, const LabelQuery& context,
                             std::vector<CandView>& out);
  friend std::string contextKey(const LabelQuery& context);
  std::shared_ptr<const Data> d_;
};
// What of a context matchLabelInto reads, as a key: two contexts with one key rank every label
// worked out against their dictionary alike (the dictionary, whether the context has tokens,
// the entries its tokens touch with those tokens, the phrase contexts it holds). Empty when no
// key is made (a default query, a context of more than 64 tokens).
std::string contextKey(const LabelQuery& context);
// matchLabel of the two texts; a context made against another dictionary than the label's is
// worked out again against the label's.
std::vector<Cand> matchLabel(const LabelQuery& label, const LabelQuery& context);
// The same candidates into out (emptied first), for callers that keep few of them.
void matchLabelInto(const LabelQuery& label, const LabelQuery& context, std::vector<CandView>& out);
// Builds the built-in dictionary now, while none is built, so that the first match finds it
// made: a match meanwhile waits for this build rather than making its own. Installing the
// built-in dictionary again (no custom keys, no synonyms) keeps it; when other inputs are
// installed meanwhile, their dictionary is built without waiting for this one, which is let go.
// Any thread.
void warmDict();
// Empties the memos matching fills as it goes (the dictionary's token matches, the label
// tokens); any thread, never waiting for their locks (a memo in use is kept).
void dropMatchMemos();
// Whether the place must stay empty (signature, stamp, official use, fill-and-return lines).
bool isSkipLabel(std::string_view label);
// Whether the label names a kind of data without saying whose.
bool isGenericLabel(std::string_view label);
// The column of a table kind ("crew", "ports", "certs", "stores") that a header names.
KeyScore matchColumn(std::string_view header, std::string_view kind);
// The waste category of a row label; empty for a MARPOL annex heading.
KeyScore matchWasteCat(std::string_view label);
// The waste measure ("deliver", "capacity", "rob", "port", "gen") of a column header.
KeyScore matchWasteMeasure(std::string_view label);

}  // namespace brinmar::docs
