#pragma once
// The quick reply that answers what a mail asks from the ship's own data.

#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge.h"
#include "platform/json.h"

namespace brinmar {

struct App;

// A quick reply to a mail.
struct SmartItem {
  std::string what, label, from;
  bool miss = false;  // left out when false
};
void to_json(Json& j, const SmartItem& i);
void from_json(const Json& j, SmartItem& i);
struct SmartReply {
  std::string text;
  std::vector<SmartItem> items;
  std::string greet;
};
BRINMAR_JSON(SmartReply, text, items, greet)
// The reply answering each question of the mail (ETA, ROB, noon position, drafts, bunkers,
// crew, passports, cash to master) from the ship's data. The caller holds a.mu.
SmartReply smartReply(App& a, const MailItem& m);
// The questions of smartAsks the subject and body ask, in table order.
std::vector<std::string> smartWhat(std::string_view subject, std::string_view body);

}  // namespace brinmar
