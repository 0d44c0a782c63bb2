#include "auto/finders.h"

#include <fmt/format.h>

#include "core/state.h"
#include "mailwork/deadline.h"
#include "platform/regex.h"
#include "platform/text.h"
#include "platform/time.h"

namespace brinmar {

namespace {

const Regex reOwnReport(R"((?i)\b(noon|departure|arrival)\s+report\b)", kRE2);
const Regex reVoy(R"((?i)\bVOY(?:AGE)?\.?\s*(?:NO\.?|#|:)?\s*([A-Z0-9][A-Z0-9/\-]{1,11})\b)", kRE2);

std::string_view destOf(const Report& r) {
  for (const char* k : {"to", "port", "nextPort"})
    if (auto it = r.fields.find(k); it != r.fields.end() && !trimSpace(it->second).empty())
      return trimSpace(it->second);
  return {};
}

}  // namespace

std::string voyFromSent(const std::vector<MailItem>& sent) {
  std::string best;
  const MailItem* bestMail = nullptr;
  for (const MailItem& m : sent) {
    if (!reOwnReport.search(m.subject)) continue;
    if (bestMail && m.received <= bestMail->received) continue;
    const std::string text = m.subject + "\n" + m.body;
    for (const Match& x : reVoy.findAll(text)) {
      const std::string_view g = x[1];
      if (g.find_first_of("0123456789") == std::string_view::npos) continue;
      best = toUpper(g);
      bestMail = &m;
      break;
    }
  }
  return best;
}

const Report* etaSource(App& a, const PortCall& call) {
  if (!call.eta) return nullptr;
  const Report* best = nullptr;
  for (const Report& r : a.reports) {
    if (!r.eta || *r.eta != *call.eta) continue;
    if (r.type != "noon" && !equalFold(destOf(r), trimSpace(call.port))) continue;
    if (!best || r.when > best->when) best = &r;
  }
  return best;
}

std::string dayMonth(const Time& t, int offsetMin) {
  const Civil c = t.in(offsetMin).civil();
  return fmt::format("{:02d} {}", c.day, monthAbbr(c.month));
}

std::string reportFromText(const Report& r) {
  static const std::map<std::string, std::string> names = {{"noon", "Noon report"},
                                                           {"eta", "ETA notice"},
                                                           {"departure", "Departure report"},
                                                           {"arrival", "Arrival report"}};
  auto it = names.find(r.type);
  const Civil c = r.when.toUTC().civil();
  return fmt::format("{} {} {:04d} {:02d}:{:02d} UTC", it == names.end() ? "Report" : it->second,
                     dayMonth(r.when, 0), c.year, c.hour, c.minute);
}

}  // namespace brinmar
