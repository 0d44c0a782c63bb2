#pragma once
// The mail scan that fills the mail cache, the port calls kept in step with the
// ship's reports and their ETA notices, and the time-saved events (stats.json).

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge.h"
#include "platform/json.h"
#include "platform/result.h"
#include "platform/time.h"
#include "reports/report.h"
#include "voyage/portcall.h"

namespace brinmar {

struct App;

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

// One ETA notice of a port call.
struct NoticeSlot {
  int hours = 0;               // 72, 48, 24 or 12
  Time at;                     // ETA minus the hours
  std::string status;          // "planned", "due", "missed" or "sent"
  std::string report;          // the ETA report that served it; left out when empty
  std::optional<Time> sentAt;  // that report's creation time; left out when none
};
void to_json(Json& j, const NoticeSlot& s);

// Scan limits.
inline constexpr int kInboxMax = 600;
inline constexpr int kSentDays = 60;
inline constexpr int kSentMax = 200;
inline constexpr size_t kStatsMax = 5000;
inline constexpr size_t kReportsMax = 2000;

// Reads the inbox and the sent items through the bridge into the cache. A scan
// asked for while another runs waits for it and gives its outcome. On failure the
// lists, `at` and `gen` stay and the error (a bridge's BErr, else "com_error")
// is stored and returned. Caller holds no lock; takes scanMu, then mu briefly.
[[nodiscard]] Status scan(App& a);

// Starts a scan when the cache is older than `maxAge`, no scan has ended yet, or
// `force`; else joins a running one. Returns after at most `wait`; the scan runs
// on. Caller holds no lock.
void scanWait(App& a, Micros maxAge, Micros wait, bool force);

// The package-level hook run as a background task after each successful scan
// (the documents module's automatic mode); empty: nothing.
void setAfterScan(std::function<void()> f);

// Waits until the background tasks of the scan (after-scan hook, position
// search, scanWait's scan) have ended. Tests and shutdown.
void joinScanTasks();

// Tests: called when a scan finds another one running, before it waits.
void setScanJoinHookForTest(std::function<void()> f);

// The functions below run with a.mu held by the caller. Pointers point into
// a.ports and live until the list next changes.

// The arrived call, else the planned call with the earliest ETA (calls without
// one only when none has one); nullptr when every call has departed.
PortCall* currentPort(App& a);
// The current call's ETA, else that of the latest noon, ETA or departure report.
std::optional<Time> currentETA(App& a);
// Whether the mail concerns the call: its agent's address or domain, the domain
// of the port's agent group, or the port's name in the subject.
bool portRelated(App& a, const MailItem& m, const PortCall* call);
// The first not-departed call of that name (trimmed, ignoring case); with
// `create`, a new planned call when none. The caller saves portcalls.json.
PortCall* portByName(App& a, std::string_view name, bool create);
// Sets the call's ETA; a planned call whose ETA moves more than etaJumpH hours
// (2 when not above 0) from the advised ETA gets etaJump, else loses it.
void setETA(App& a, PortCall& call, const Time& eta, const Report& r);
// Applies a new report to the port calls and saves portcalls.json.
void syncPortCalls(App& a, const Report& r);
// The 72, 48, 24 and 12 hour notices of the call; empty without a call or ETA.
std::vector<NoticeSlot> noticePlan(App& a, const PortCall* call);
// Appends a time-saved event at now (at most kStatsMax kept); saves stats.json.
void addStat(App& a, std::string_view kind, int64_t bytes, double minutes);
// Adds the report to the history (newest first, at most kReportsMax), saves
// reports.json, then syncPortCalls.
void addReport(App& a, const Report& r);

}  // namespace brinmar
