#include "reports/search.h"

namespace brinmar {

void to_json(Json& j, const SearchHit& h) {
  j = Json::object();
  j["kind"] = h.kind;
  j["id"] = h.id;
  if (!h.store.empty()) j["store"] = h.store;
  if (!h.source.empty()) j["source"] = h.source;
  j["title"] = h.title;
  if (!h.who.empty()) j["who"] = h.who;
  j["when"] = h.when;
  j["snippet"] = h.snippet;
  j["hl"] = h.hl;
  j["score"] = h.score;
}

}  // namespace brinmar
