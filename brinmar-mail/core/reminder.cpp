#include "core/reminder.h"

namespace brinmar {

void to_json(Json& j, const Reminder& r) {
  j = Json::object();
  j["id"] = r.id;
  j["kind"] = r.kind;
  j["code"] = r.code;
  j["args"] = Json::array();
  for (const std::string& a : r.args) j["args"].push_back(a);
  j["due"] = r.due;
  j["action"] = r.action;
  j["level"] = r.level;
  j["new"] = r.isNew;
}

}  // namespace brinmar
