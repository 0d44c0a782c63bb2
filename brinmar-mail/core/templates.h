#pragma once
// Reply templates: short ready-made answers with {TOKEN} placeholders.

#include <string>

#include "platform/json.h"

namespace brinmar {

struct Template {
  std::string id;        // fixed for the built-ins, newID for the user's own
  std::string titleRu;   // title in a Russian interface
  std::string titleEn;   // title in an English interface
  std::string text;      // English reply text, lines joined by "\n", with tokens
  std::string cat;       // category ("ack", "eta", …); left out of the JSON when empty
  bool builtin = false;  // as the program created it; left out when false
};
void to_json(Json& j, const Template& t);
void from_json(const Json& j, Template& t);

}  // namespace brinmar
