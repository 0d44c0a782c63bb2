#include "reports/sent_reports.h"

#include "core/words.h"
#include "platform/text.h"

namespace brinmar {

const Regex reOwnReport(R"((?i)\b(noon|departure|arrival)\s+report\b)", kRE2);

namespace {

const Regex reVoy(R"((?i)\bVOY(?:AGE)?\.?\s*(?:NO\.?|#|:)?\s*([A-Z0-9][A-Z0-9/\-]{1,11})\b)", kRE2);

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

}  // namespace brinmar
