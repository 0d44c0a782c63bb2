#include "core/templates.h"

namespace brinmar {

void to_json(Json& j, const Template& t) {
  j = Json::object();
  j["id"] = t.id;
  j["titleRu"] = t.titleRu;
  j["titleEn"] = t.titleEn;
  j["text"] = t.text;
  if (!t.cat.empty()) j["cat"] = t.cat;
  if (t.builtin) j["builtin"] = true;
}

void from_json(const Json& j, Template& t) {
  jread(j, "id", t.id);
  jread(j, "titleRu", t.titleRu);
  jread(j, "titleEn", t.titleEn);
  jread(j, "text", t.text);
  jread(j, "cat", t.cat);
  jread(j, "builtin", t.builtin);
}

}  // namespace brinmar
