#include "fill/learn.h"

namespace brinmar::docs {

void to_json(brinmar::Json& j, const LearnStore& s) {
  j = brinmar::Json::object();
  j["templates"] = s.templates;
  j["synonyms"] = s.synonyms;
  j["answers"] = s.answers;
}

void from_json(const brinmar::Json& j, LearnStore& s) {
  brinmar::jread(j, "templates", s.templates);
  brinmar::jread(j, "synonyms", s.synonyms);
  brinmar::jread(j, "answers", s.answers);
}

bool learnDeleted(const brinmar::Json& item) {
  const brinmar::Json* d = brinmar::jfind(item, "deleted");
  return d && d->is_boolean() && d->get<bool>();
}

LearnCounts learnCounts(const LearnStore& s) {
  LearnCounts c;
  for (const auto& t : s.templates) {
    if (learnDeleted(t)) continue;
    ++c.templates;
    if (const brinmar::Json* m = brinmar::jfind(t, "map"); m && m->is_object())
      c.fields += int(m->size());
  }
  for (const auto& x : s.synonyms) c.synonyms += !learnDeleted(x);
  for (const auto& x : s.answers) c.answers += !learnDeleted(x);
  return c;
}

}  // namespace brinmar::docs
