#pragma once
// The port calls (portcalls.json) kept in step with the ship's reports, their ETA notices,
// and the report history that feeds them (reports.json).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge.h"
#include "platform/json.h"
#include "platform/time.h"
#include "reports/portcall.h"
#include "reports/report.h"

namespace brinmar {

struct App;

// One ETA notice of a port call.
struct NoticeSlot {
  int hours = 0;               // 72, 48, 24 or 12
  Time at;                     // ETA minus the hours
  std::string status;          // "planned", "due", "missed" or "sent"
  std::string report;          // the ETA report that served it; left out when empty
  std::optional<Time> sentAt;  // that report's creation time; left out when none
};
void to_json(Json& j, const NoticeSlot& s);

inline constexpr size_t kReportsMax = 2000;

// The functions below run with a.mu held by the caller. Pointers point into
// reportsOf(a).ports and live until the list next changes.

// The arrived call, else the planned call with the earliest ETA (calls without
// one only when none has one); nullptr when every call has departed.
PortCall* currentPort(App& a);
const PortCall* currentPort(const App& a);
// The current call's ETA, else that of the latest noon, ETA or departure report.
std::optional<Time> currentETA(App& a);
// Characters of a subject in which portRelated looks for the port's name.
inline constexpr size_t kPortSubjectRead = 1000;
// Whether the mail concerns the call: its agent's address or domain, the domain
// of the port's agent group, or the port's name in the subject's first
// kPortSubjectRead characters.
bool portRelated(App& a, const MailItem& m, const PortCall* call);
// The first not-departed call of that name (trimmed, ignoring case); with
// `create`, a new planned call when none. The caller saves portcalls.json.
PortCall* portByName(App& a, std::string_view name, bool create);
// Sets the call's ETA; a planned call whose ETA moves more than etaJumpH hours
// (2 when not above 0) from the advised ETA gets etaJump, else loses it.
void setETA(App& a, PortCall& call, const Time& eta, const Report& r);
// Applies a new report to the port calls in memory; the caller saves portcalls.json.
void syncPortCalls(App& a, const Report& r);
// The 72, 48, 24 and 12 hour notices of the call; empty without a call or ETA.
std::vector<NoticeSlot> noticePlan(App& a, const PortCall* call);
// Adds the report to the history (newest first, at most kReportsMax) and applies it to the
// port calls, then saves reports.json and portcalls.json. A refused save puts both back in
// memory (and reports.json on disk, when only the calls were refused) and is returned.
[[nodiscard]] Status addReport(App& a, const Report& r);

// The demo's port calls, dated from `now`: Richards Bay, departed at demoDeparture, and
// Singapore, planned for demoPortETA. The caller saves portcalls.json (seedPortCallCerts).
void seedPortCalls(App& a, const Time& now);

}  // namespace brinmar
