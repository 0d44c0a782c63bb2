#pragma once
// The date check's findings and report records, the small texts its findings share (dates,
// day counts, document labels in Russian and English), and its date arithmetic: the next port
// call, an expiry's grade against today and that call, and the survey windows of a certificate.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crew/certs_crew.h"
#include "platform/json.h"
#include "platform/time.h"
#include "reports/portcall.h"

namespace brinmar {

struct App;

// One distinct value of a conflict and the sorted source labels that give it.
struct DCValue {
  std::string value;
  std::vector<std::string> sources;
};
BRINMAR_JSON(DCValue, value, sources)

struct DCText {
  std::string ru, en;
};
BRINMAR_JSON(DCText, ru, en)

// One finding of the date check. Optional members are left out when empty; `days` when absent.
struct DCItem {
  std::string id;     // kind prefix, then what it is about
  std::string cat;    // "conflict", "bad", "cert", "crew", "survey"
  std::string level;  // "bad", "warn", "info", "ok"
  std::string title;
  std::string sub;
  std::string doc;   // crew document kind
  std::string date;  // YYYY-MM-DD
  std::optional<int> days;
  DCText msg;
  std::string field;  // conflicts: "expires", "expiry", "dob"
  std::string key;    // conflicts: the key a choice is stored under
  std::vector<DCValue> values;
  std::string resolved;  // the confirmed value while its choice still applies
  std::vector<std::string> files;
  std::string href;  // "#/certs", "#/crew"
  // Not sent: the observation keys behind the finding, a conflict's value signature, and a
  // crew conflict's person keys ("n:", "pp:", "sb:").
  std::vector<std::string> keys;
  std::string valSig;
  std::vector<std::string> persons;
};
void to_json(Json& j, const DCItem& d);

// The whole date check, made afresh for every request.
struct DCReport {
  Time at;
  std::string vessel, imo;
  std::string port;         // left out when empty
  std::optional<Time> eta;  // left out when absent
  int portTz = 0;
  int portDays = 7;
  std::vector<DCItem> items;
  std::map<std::string, int> counts;
  int folders = 0, files = 0, certs = 0, crew = 0;
};
void to_json(Json& j, const DCReport& r);

// "05 May 2025", or with lang "ru" "05 мая 2025", of a YYYY-MM-DD text; other texts unchanged.
std::string dmy(std::string_view iso, std::string_view lang);
// Day and month of t in its own zone: "05 May" or "05 мая".
std::string dm(const Time& t, std::string_view lang);
// n and the Russian word for days in its plural form ("21 день", "-3 дня", "11 дней").
std::string ruDays(int n);
// "1 day", else "n days".
std::string enDays(int n);
// The first character in upper case.
std::string capFirst(std::string_view s);
// The label of a crew document kind in "ru" or any other lang (English); an unknown kind is
// "other". With a title, "other" and a "coc" not titled "CoC" add it after a blank.
std::string docLabel(std::string_view doc, std::string_view title, std::string_view lang);
// Kind → {Russian, English} label.
const std::map<std::string, std::array<std::string, 2>, std::less<>>& dcDocNames();
// Category and level → English word of the exports.
const std::map<std::string, std::string, std::less<>>& dcCatEN();
const std::map<std::string, std::string, std::less<>>& dcLevelEN();
extern const std::array<std::string_view, 12> ruMon;

// The planned port call with an ETA not before now minus 12 hours and the earliest ETA (the
// first in register order on a tie); none when no call counts. The caller holds a.mu.
std::optional<PortCall> nextPortCall(const App& a, const Time& now);

// An expiry graded against today `ref` and the next port call: `ok` false when iso is not a
// YYYY-MM-DD date; `level` "info" for more than 90 days with no port reason.
struct ExpiryGrade {
  std::string level;
  std::vector<std::string> ru, en;
  int days = 0;
  bool ok = false;
};
ExpiryGrade expiryReasons(std::string_view iso, const Time& ref,
                          const std::optional<PortCall>& next, int portDays);

// The anniversary's month and day in `year`; the month's last day when that day is missing.
Time annivIn(int year, const Time& anniv);
// Whether an endorsement date lies within from − 1 day … to + 1 day (non-dates ignored).
bool endorsedIn(const std::vector<std::string>& endorsed, const Time& from, const Time& to);
// A survey window, both days inclusive; kind "annual" or "inter".
struct SurveyWindow {
  Time from, to;
  std::string kind;
};
// The window that concerns today `nw`: an explicit window `win` (both set), else the
// intermediate verification window (none for certificates valid under four years or opening
// over 60 days ahead), else the current annual window around the anniversary (`anniv`, else the
// expiry of an "annual" certificate), the next one opening within 60 days, or the last one when
// the certificate has endorsements but none in it.
std::optional<SurveyWindow> surveyWindow(const Cert& c, std::string_view anniv,
                                         const std::vector<std::string>& endorsed, const Time& nw,
                                         const std::array<std::string, 2>& win);
// The survey finding of a register certificate: an explicit window `win` (both set), else the
// intermediate verification window, else the annual windows around the anniversary (`anniv`,
// else the expiry of an "annual" certificate); none when no window concerns today.
std::optional<DCItem> surveyItem(const Cert& c, std::string_view anniv,
                                 const std::vector<std::string>& endorsed, const Time& nw,
                                 const std::optional<PortCall>& next,
                                 const std::array<std::string, 2>& win);

}  // namespace brinmar
