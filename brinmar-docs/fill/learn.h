#pragma once
// The learning store (learned templates, synonyms and answers, file "learning.json").
// Until the fill engine lands its records are kept as read, so nothing stored is lost.

#include <vector>

#include "platform/json.h"

namespace brinmar::docs {

struct LearnStore {
  std::vector<brinmar::Json> templates;
  std::vector<brinmar::Json> synonyms;
  std::vector<brinmar::Json> answers;
};
void to_json(brinmar::Json& j, const LearnStore& s);
void from_json(const brinmar::Json& j, LearnStore& s);

// What the store holds apart from deleted items; `fields` counts the label mappings of
// those templates.
struct LearnCounts {
  int templates = 0;
  int synonyms = 0;
  int answers = 0;
  int fields = 0;
};
BRINMAR_JSON(LearnCounts, templates, synonyms, answers, fields)

LearnCounts learnCounts(const LearnStore& s);

// Whether a stored item is marked deleted.
bool learnDeleted(const brinmar::Json& item);

}  // namespace brinmar::docs
