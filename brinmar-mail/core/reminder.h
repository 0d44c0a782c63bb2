#pragma once
// A reminder of the Today screen: what is due, where to act on it and how urgent it is.

#include <string>
#include <vector>

#include "platform/json.h"
#include "platform/time.h"

namespace brinmar {

struct Reminder {
  std::string id;
  std::string kind;
  std::string code;
  std::vector<std::string> args;  // [] when none, never null
  Time due;
  std::string action;  // "#/…"
  std::string level;   // "info", "warn" or "bad"
  bool isNew = false;  // JSON "new"
};
void to_json(Json& j, const Reminder& r);

}  // namespace brinmar
