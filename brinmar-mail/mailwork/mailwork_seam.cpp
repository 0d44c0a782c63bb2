// Seam: the mail-work subsystem replaces this file.

#include "mailwork/mailwork.h"

namespace brinmar {

std::string salutationName(std::string_view, std::string_view, std::string_view) { return "Sirs"; }

SmartReply smartReply(App&, const MailItem&) { return {}; }

}  // namespace brinmar
