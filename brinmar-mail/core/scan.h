#pragma once
// The mail cache of the last scan and the time-saved events (stats.json).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "platform/json.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

// The last mail scan; not stored.
struct MailCache {
  std::vector<Account> accounts;  // empty after a failed scan
  std::vector<MailItem> inbox;
  std::vector<MailItem> sent;
  Time at;                  // end of the last successful scan
  std::optional<BErr> err;  // outcome of the last scan; none after a success
  bool scanning = false;
  bool scanned = false;  // at least one scan has ended
  Time scanStart;
  int64_t gen = 0;  // raised at each successful scan
};

// One time-saved event.
struct StatEvent {
  Time t;
  std::string kind;   // "reply", "attachMail", "report.noon", …
  double min = 0;     // minutes saved
  int64_t bytes = 0;  // traffic saved; left out when 0
};
void to_json(Json& j, const StatEvent& e);
void from_json(const Json& j, StatEvent& e);

}  // namespace brinmar
