#pragma once
// Settings found in the ship's own data: ship's time, longitude, role and company system of the
// sent mail (its voyage number: reports/sent_reports.h), the company of a signature, the Master
// of the crew list, the flag of a call sign, the PC's zone, and the report behind a port call's
// ETA. Pure functions.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge.h"
#include "crew/certs_crew.h"
#include "reports/portcall.h"
#include "reports/report.h"
#include "reports/sent_reports.h"

namespace brinmar {

struct App;

// A zone offset in minutes from a sign ("-", "−", "–" negative), hours (a number below 15) and
// minutes (empty: 0); none when the hours do not read or the offset leaves −720..840.
std::optional<int> tzFromMatch(std::string_view sign, std::string_view hours,
                               std::string_view minutes);
// The ship's time offset stated in the body of the own report received last that states a
// valid one ("LT (UTC+3)", "Ship's time UTC-5"); none when no report does.
std::optional<int> tzFromSent(const std::vector<MailItem>& sent);
// The longitude (east positive) of the own report or position mail received last, at most 72
// hours before the program clock, whose body holds a position; none when none does.
std::optional<double> lonFromSent(const std::vector<MailItem>& sent);
// The first short signature line naming a company (Ltd, Shipping, Maritime …) that is not the
// Master's or the vessel's own line; empty when none, or when the vessel's first word is under 3
// bytes.
std::string companyFromSignature(std::string_view signature, std::string_view vessel);
// The role most own signatures give ("master", "co", "2o", "3o", "ce"); the alphabetically
// first on a tie; empty without one.
std::string roleFromSent(const std::vector<MailItem>& sent);
// The key of the company system named in most mails (at least 2), the alphabetically first on a
// tie; empty when none is named twice.
std::string shipSystemFromMail(const std::vector<MailItem>& mails);
// The same over the inbox followed by the sent items.
std::string shipSystemFromMail(const std::vector<MailItem>& inbox,
                               const std::vector<MailItem>& sent);
// The one crew member ranked Master or Captain, as "Given Family"; empty with none or several.
std::string masterFromCrew(const std::vector<CrewMember>& crew);
// The flag state of a call sign's prefix; empty for 2 characters or fewer or an unknown prefix.
std::string flagFromCallSign(std::string_view callSign);
// The PC's offset east of UTC, truncated toward zero to whole 30 minutes; 0 outside −720..840.
// A function value, so tests can set the PC's zone.
extern std::function<int()> pcTZ;

// The latest report whose ETA is the call's ETA and whose destination (first non-blank
// of to, port, nextPort) is the call's port ignoring case, or which is a noon report;
// nullptr without an ETA or such a report. The caller holds a.mu.
const Report* etaSource(App& a, const PortCall& call);

// "Noon report 05 Mar 2025 12:00 UTC": the kind's name and the report time in UTC.
std::string reportFromText(const Report& r);

// "05 Mar" of the instant in the zone `offsetMin`.
std::string dayMonth(const Time& t, int offsetMin);

}  // namespace brinmar
