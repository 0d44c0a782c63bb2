// Seam: the mail-work subsystem replaces this file.

#include "mailwork/mailwork.h"
#include "platform/regex.h"
#include "platform/text.h"

namespace brinmar {

std::optional<Task> TaskFor(const MailItem&, int, const std::optional<Time>&,
                            const std::optional<std::vector<std::string>>&) {
  return std::nullopt;
}

std::string cleanBody(std::string_view body, bool) {
  static const Regex history(
      "(?m)^(>|-{2,}\\s*Original Message\\s*-{2,}|On .{1,200} wrote:\\s*$|From:\\s)",
      Regex::kCaseless);
  std::string_view own = body;
  if (auto m = history.find(body); m && m->pos() > 0)
    own = body.substr(0, m->pos());
  else if (m)
    own = {};
  return std::string(trimSpace(own));
}

bool isBulk(const MailItem& m) { return m.bulk; }

std::string salutationName(std::string_view, std::string_view, std::string_view) { return "Sirs"; }

SmartReply smartReply(App&, const MailItem&) { return {}; }

Json DetectProfile(const std::vector<MailItem>& inbox, const std::vector<MailItem>& sent,
                   const std::vector<Account>&) {
  return Json{{"scanned", inbox.size() + sent.size()}};
}

}  // namespace brinmar
