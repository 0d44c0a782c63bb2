#pragma once
// The builders of the AI tasks and their shared pieces: schema fragments, dates as the
// prompts write them, and the order mails are read in. The caller holds a.mu throughout.

#include <string>
#include <string_view>
#include <vector>

#include "ai/tasks.h"
#include "bridge/bridge.h"

namespace brinmar {

// Schema fragments of every task schema.
Json sStr();
Json sStrs();
Json sBool();
Json sInt();
// {"type":"object","properties":…,"required":…}.
Json sObj(Json props, std::vector<std::string> required);

// "07 Mar 14:05" of an instant in the zone `offsetMin`.
std::string dayMonthTime(const Time& t, int offsetMin);

// The cached inbox followed by the imported mail files.
std::vector<const MailItem*> inboxAndFiles(const App& a);

// Mail and briefing tasks.
Status buildBrief(App& a, const aiIn& in, std::string_view lang, aiJob& job);
Status buildHandover(App& a, const aiIn& in, std::string_view lang, aiJob& job);
Status buildPortReq(App& a, const aiIn& in, std::string_view lang, aiJob& job);
Status buildReply(App& a, const aiIn& in, std::string_view lang, aiJob& job);
Status buildCover(const aiIn& in, aiJob& job);
Status buildMailbox(const aiIn& in, std::string_view lang, aiJob& job);
// Data tasks.
Status buildDiag(const aiIn& in, std::string_view lang, aiJob& job);
Status buildCertMatch(App& a, const aiIn& in, std::string_view lang, aiJob& job);
Status buildCrewParse(const aiIn& in, std::string_view lang, aiJob& job);
Status buildReportFill(const aiIn& in, std::string_view lang, aiJob& job);
// The question over the mail (its first step) and the translation.
Status buildAsk(const aiIn& in, aiJob& job);
Status buildTranslate(const aiIn& in, aiJob& job);

}  // namespace brinmar
