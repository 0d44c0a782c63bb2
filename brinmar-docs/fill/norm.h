#pragma once
// Label normalisation and token scoring: every label is compared, stored and keyed by its
// canonical tokens joined by single blanks.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brinmar::docs {

// Distinct canonical tokens in order of first occurrence.
using Tokens = std::vector<std::string>;

// The label's tokens, cached per raw text (the cache starts over beyond 50,000 labels) behind
// a cache of each thread's own. The list is shared and read-only. Takes the cache mutex only
// around lookup and store of a label the thread has not seen.
std::shared_ptr<const Tokens> normTokens(std::string_view label);
// The same list without a shared count; valid until this thread next calls normTokens,
// normTokensRef or normKey.
const Tokens& normTokensRef(std::string_view label);
// The same without the cache.
Tokens normTokensRaw(std::string_view label);
// Empties the process-wide memo of normTokens unless another thread holds it; the calling
// thread's own front of it stays.
void dropNormCache();
// The tokens joined by single blanks; empty for a label without tokens.
std::string normKey(std::string_view label);

// Canonical decomposition, non-spacing marks at or above U+0080 dropped, recomposition.
std::string stripAccents(std::string_view s);
// "ies" → "y" for words over 4 bytes; else a final "s" dropped from words over 3 bytes
// unless they end in "ss", "us" or "is".
std::string singular(std::string_view w);
// Whether two words differ by at most one inserted, deleted or replaced character.
bool lev1(std::string_view a, std::string_view b);
// Equal; or both over 4 bytes and lev1; or both at least 2 characters, starting with a Han
// character, one containing the other.
bool tokMatch(std::string_view a, std::string_view b);
// The token's weight: its table entry, else 0.8 for at most 2 characters, else 1.0.
double tokenWeight(std::string_view t);
// 2 × weight of the label tokens that match some synonym token / (both lists' weights);
// 1 only for equal lists, 0.99 for a full match otherwise, else at most 0.995.
double scoreToks(const Tokens& label, const Tokens& syn);
// scoreToks with the label's weights (wa[i] of label[i]) and both lists' weight sums already
// known; for callers that score one label against many phrases.
double scoreToksW(const Tokens& label, const double* wa, double sumA, const Tokens& syn,
                  double sumB);

}  // namespace brinmar::docs
