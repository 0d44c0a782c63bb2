#pragma once
// Word tables of label normalisation and matching: rewrites, aliases, stop words, weights,
// label sets and key tables. Built on first use, read-only afterwards.

#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/regex.h"

namespace brinmar::docs {

// A pattern and the literal text that replaces each of its matches.
struct ReRepl {
  Regex re;
  std::string repl;
};

// Rewrites of abbreviations, applied in order to the lower-cased label with its punctuation.
const std::vector<ReRepl>& abbrRepl();
// Rewrites of set phrases, applied in order to " word word ... ".
const std::vector<ReRepl>& phraseRepl();
// Whether any rewrite of the list can apply: a text it finds nothing in is left as it is.
const Regex& abbrAny();
const Regex& phraseAny();
// Token → canonical token; an empty canonical token drops the token.
const std::unordered_map<std::string, std::string>& tokAlias();
const std::unordered_set<std::string>& stopWords();
const std::unordered_map<std::string, double>& tokWeight();
// Labels of places never filled, and labels too general to trust alone (raw, not normalised).
const std::vector<std::string>& skipLabels();
const std::vector<std::string>& genericLabels();
// Normalised labels of an arrival/departure choice.
const std::unordered_set<std::string>& directionWords();
// Keys whose values may be trusted on a scanned form.
const std::unordered_set<std::string>& ocrSureKeys();
// Composite keys and their parts, in order.
const std::vector<std::pair<std::string, std::vector<std::string>>>& missParts();
// Kinds of open questions and their rank.
const std::map<std::string, int>& missKindOrder();

}  // namespace brinmar::docs
