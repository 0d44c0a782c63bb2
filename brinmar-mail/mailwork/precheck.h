#pragma once
// The check of a draft before it goes to the mail program (what to look at again,
// size, air time and cost over the ship's link) and the weekly time-saved figures.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/profile.h"
#include "platform/json.h"
#include "platform/regex.h"
#include "platform/time.h"

namespace brinmar {

// One finding of the check.
struct Issue {
  std::string code;               // "pc.…", translated by the pages
  std::string level;              // "warn" or "bad"
  std::vector<std::string> args;  // [] when none
  std::string fix;  // "remove:<addr>", "subject:<text>" or "attach"; left out when empty
};
void to_json(Json& j, const Issue& i);

struct CheckOut {
  std::vector<Issue> issues;  // [] when none
  int64_t wire = 0;           // bytes on the link
  double seconds = 0;         // air time
  double cost = 0;            // in `cur`
  std::string cur;
  std::string link;
};
void to_json(Json& j, const CheckOut& c);

// A draft as the check sees it.
struct DraftCheck {
  std::vector<std::string> to, cc;
  std::string subject;
  std::string body;     // the whole body, quoted history included
  std::string ownText;  // the sender's own text of the body (quoted history, signature removed)
  int64_t bytes = 0;    // attachments in all
  int files = 0;        // number of attachments
  std::string kind;     // "reply", "report" or another kind of draft
  std::string port;     // port the draft is for; empty: the current port call's
};

extern const Regex attachRe;  // a promised attachment, English or Russian
extern const Regex cyrRe;     // a Cyrillic word
extern const Regex tokenRe;   // a template placeholder left in the text

// The findings, in the check's fixed order, and the link figures. `callPort` is the
// current port call's port (empty without one). Pure.
CheckOut precheckDraft(const Profile& p, std::string_view callPort, const DraftCheck& d);

// Bytes a message of `n` bytes takes on the link (base64 and headers); `n` is taken
// within 0..2^50.
int64_t wireSize(int64_t n);
// Seconds `wire` bytes take at the profile's link speed (400 kbit/s below 1).
double airSeconds(const Profile& p, int64_t wire);

struct Savings {
  double minutes = 0;                 // this week
  int64_t bytes = 0;                  // this week
  double money = 0;                   // this week
  double airSec = 0;                  // this week
  int count = 0;                      // events this week
  std::map<std::string, int> byKind;  // this week
  Time since;                         // start of the week
  double allMin = 0;
  int64_t allBytes = 0;
  std::string cur;
  std::map<std::string, double> rates;  // action or "report.<type>" → minutes
};
void to_json(Json& j, const Savings& s);

// 00:00 ship's time of the latest Friday on or before the ship's today.
Time weekStart(const Time& now, int tzMin);

// The time-saved figures over `stats` (records with `t`, `kind`, `min`, `bytes`).
template <typename Events, typename ActionRates, typename ReportRates>
Savings savingsOf(const Profile& p, const Time& now, const Events& stats,
                  const ActionRates& actionMinutes, const ReportRates& reportMinutes) {
  Savings s;
  s.cur = p.currency;
  s.since = weekStart(now, p.tz);
  for (const auto& [k, v] : actionMinutes) s.rates[std::string(k)] = double(v);
  for (const auto& [k, v] : reportMinutes) s.rates["report." + std::string(k)] = double(v);
  for (const auto& e : stats) {
    s.allMin += e.min;
    s.allBytes += e.bytes;
    if (e.t < s.since) continue;
    s.minutes += e.min;
    s.bytes += e.bytes;
    s.count++;
    s.byKind[e.kind]++;
  }
  s.money = double(s.bytes) / 1048576.0 * p.tariffPerMB;
  s.airSec = airSeconds(p, int64_t(double(s.bytes) * 1.37));
  return s;
}

struct App;

// precheckDraft of a draft against the state: the sender's own text through cleanBody
// (forwarded text kept), the current port call's port. The caller holds a.mu.
CheckOut precheck(App& a, DraftCheck d);

// savingsOf over the state's events and the built-in rate tables. The caller holds a.mu.
Savings savings(const App& a);

}  // namespace brinmar
