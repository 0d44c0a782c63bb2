#pragma once
// Hours of rest: the rule set, the store of rest.json (days of 48 half-hour cells, templates,
// clock changes), work strings, the real-time timeline, the evaluation against the 24-hour,
// 7-day, period, gap and exception rules, the English rest texts, templates by rank and the fix
// proposals for a non-conforming day. Every operation runs under App::mu; nothing here writes a
// file.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/coldrecs.h"
#include "platform/json.h"
#include "platform/regex.h"
#include "platform/result.h"
#include "platform/time.h"
#include "voyage/sof.h"

namespace brinmar {

struct App;

// The ship's rest rules; hours are decimal numbers in half-hour steps.
struct RestRules {
  std::string preset = "std";  // "std", "exc" or "custom"
  double min24 = 10;           // least rest in any 24 hours
  double min7 = 77;            // least rest in any 7 days
  double min7norm = 77;        // the normal weekly least; weeks below it are a limited exception
  int maxPeriods = 2;          // rest of 24 hours in at most this many periods
  double minLong = 6;          // one period at least this long
  double minOther = 0;         // the other counted periods at least this long; 0: no limit
  double maxGap = 14;          // longest run of work
  int excDays7 = 2;            // at most this many days in 7 needing a third period
  int excWeeks = 2;            // at most this many consecutive weeks below min7norm
  bool excuseDrills = true;    // a breach caused by drills alone is an exception
  bool excuseEmerg = true;     // a breach caused by emergency work alone is an exception
  bool shadeWork = false;      // the printed record shades work instead of rest
  std::string basis;           // legal basis printed in the rule text
  std::string set;             // "stcw" or "mlc"; the standard table holds ""

  // Brings every value into range (defaults, half-hour rounding); never fails.
  void normalize();
};
BRINMAR_JSON(RestRules, preset, min24, min7, min7norm, maxPeriods, minLong, minOther, maxGap,
             excDays7, excWeeks, excuseDrills, excuseEmerg, shadeWork, basis, set)

// "std": the standard rules; "exc": the A-VIII/1.9 exceptions (min7 70, three periods, others
// at least 1 h). Any other name gives the standard rules.
RestRules restPreset(std::string_view name);

// One work code: cell character, two-letter code, English name.
struct restTask {
  char C;
  std::string_view Code;
  std::string_view Name;
};
// SW SN PW PN SB ST DR EM WK, in the order every list shows them.
extern const std::vector<restTask> restTasks;
const restTask* restTaskByCode(std::string_view code);  // trimmed, any case
const restTask* restTaskOf(char c);
bool isCellByte(char c);  // '0' or a work code
bool validCells(std::string_view s);

// One seafarer's day: 48 cells from 00:00 ('0' rest, else a work code), the cells of the half
// hours lived twice on a day of retarded clocks, and a comment of at most 300 code points.
struct RestDay {
  std::string c;
  std::string x;
  std::string n;
};
void to_json(Json& j, const RestDay& d);
void from_json(const Json& j, RestDay& d);

struct RestPerson {
  std::string name;
  std::string rank;
  std::optional<bool> watch;  // absent: the rank's default (watchDefault)
  std::string tpl;            // own template id
  std::string on, off;        // sign-on and sign-off dates
};
void to_json(Json& j, const RestPerson& p);
void from_json(const Json& j, RestPerson& p);

struct RestTemplate {
  std::string id;
  std::string name;
  std::string work;  // a work string
  bool builtin = false;
};
void to_json(Json& j, const RestTemplate& t);
void from_json(const Json& j, RestTemplate& t);
// w04 w48 w812 day day6 galley mess, all built in.
extern const std::vector<RestTemplate> builtinRestTpl;

// One change of the ship's clocks on a date: minutes (+ advanced, − retarded; ±30…±120) at the
// half-hour slot 0..48 by the clock before the change.
struct ClockChange {
  int min = 0;
  int at = 0;
  bool isAuto = false;  // JSON "auto": recorded from a change of the ship's zone
  Time set;             // when an automatic change was recorded; zero for a manual one
};
void to_json(Json& j, const ClockChange& c);
void from_json(const Json& j, ClockChange& c);

using RestDays = std::map<std::string, RestDay>;                  // by ISO date
using RestDraft = std::map<std::string, std::optional<RestDay>>;  // none removes the date

// One seafarer's days as the evaluation reads them: the stored table with a draft laid over.
struct RestDaysView {
  const RestDays* stored = nullptr;
  const RestDraft* draft = nullptr;
  std::string_view floor;  // the earliest day with 48 cells left in the file; empty when none
  const RestDay* find(const std::string& date) const;
  // The earliest date whose day has 48 cells; empty when none.
  std::string first() const;
};

// The seafarer's days laid end to end in real half hours over a run of dates.
struct restTL {
  std::vector<std::string> dates;
  std::vector<char> has;       // per date: a valid day record
  std::vector<int> st;         // per date its first cell in v, then the total
  std::string v;               // cells; 'u' for a half hour without a record
  std::vector<uint16_t> slot;  // per cell, the ship's clock slot 0..47 it started at
  std::vector<char> rep;       // per cell, a repeated half hour of a retarded clock
  std::vector<int> di;         // per cell, its date's index
  // "2025-03-09 02:30", with "*" after a repeated cell; past the end the last date and
  // " 24:00" (empty without dates).
  std::string label(size_t i) const;
};

// One non-conformity; `from`/`to` are timeline labels (bare dates for x3 and x2w).
struct RestIssue {
  std::string crew;
  std::string rule;  // r24 r7 long split gap x3 x2w
  std::string date;
  std::string from, to;
  double val = 0;
  double lim = 0;
  std::string exc;           // "drill", "emerg", "drill+emerg"; empty for a non-conformity
  int cellA = 0, cellB = 0;  // timeline cells to outline [cellA, cellB); not serialised
};
void to_json(Json& j, const RestIssue& i);

struct restEval {
  std::vector<RestIssue> Issues;                // by date, then from
  std::map<std::string, double> Rest;           // hours of rest of each recorded day in range
  std::map<std::string, double> Len;            // real length of each day in range, hours
  std::map<std::string, double> Rest7;          // 7-day rest ending with the day; -1 with a gap
  std::vector<std::string> Missing;             // unrecorded days before today
  std::map<std::string, std::vector<int>> Bad;  // slots to outline, ascending
};

// A proposed correction of one day's work.
struct RestFix {
  std::string Date;  // the day whose cells change
  std::string For;   // the non-conforming day
  std::string Kind;  // "shift", "move", "trim" or "none"
  int A = 0, B = 0, To = 0, N = 0;
  std::string C;    // the day's 48 cells after the fix
  double Need = 0;  // hours of rest missing ("none" only)
};
void to_json(Json& j, const RestFix& f);

struct RestApplied {
  int applied = 0;
  int skipped = 0;
  std::optional<BErr> err;
};

// The store of rest.json. It has no lock of its own: every call runs under App::mu.
struct RestStore {
  RestRules rules;
  std::vector<RestTemplate> templates;
  std::map<std::string, RestPerson> people;               // by crew id
  std::map<std::string, RestDays> days;                   // by crew id
  std::map<std::string, std::vector<ClockChange>> clock;  // by ISO date
  std::map<std::string, std::string> remarks;             // by month
  int ver = 0;
  std::map<std::string, std::string> dismissed;  // proposal id → ship's date
  // The oldest days, which rest.json keeps at the head of each seafarer's table and `days` does
  // not hold (all dated before every held day), and each such seafarer's earliest of them with
  // 48 cells (for the missing days).
  ColdMembers cold;
  std::map<std::string, std::string> coldFirst;

  // Takes the days left in the file dated from `from` on back in (every seafarer's), as a change
  // that reaches them must first. "read_fail" leaves the store as it was.
  [[nodiscard]] Status warm(const std::string& from);
  // Whether the seafarer has days, held or left in the file.
  bool hasDays(const std::string& crew) const;

  // Validates and stores one day, the days left in the file from its date on taken back in
  // first. "bad_request" with the date text (bad date or no crew id) or "cells", or warm's
  // "read_fail"; a repeated-cells text not fitting the date's retards is dropped, a comment cut
  // to 300 code points and trimmed.
  [[nodiscard]] Status setDay(const std::string& crew, const std::string& date, RestDay day);
  // Repairs a loaded store: rules, version-1 built-in work strings, missing built-ins in front.
  void normalize();

  // Replaces a date's clock changes (an empty list removes them). "bad_request" with the date
  // text, restClockOK's error or warm's; the repeated cells of that date's days are dropped only
  // when its retards change.
  [[nodiscard]] Status setClock(const std::string& date, std::vector<ClockChange> changes);
  // Records the automatic change of a zone change from oldTz to newTz (minutes east of UTC)
  // at t, merged with the earlier automatic changes of that date.
  void clockFromTZ(int oldTz, int newTz, const Time& t);

  const RestDays* daysOf(const std::string& crew) const;
  RestDaysView view(const std::string& crew) const {
    return {daysOf(crew), nullptr, floorOf(crew)};
  }
  std::string_view floorOf(const std::string& crew) const;
  restTL timeline(const std::string& crew, const std::string& from, const std::string& to) const;
  restTL timelineOf(const RestDaysView& days, const std::string& from, const std::string& to) const;
  // Judges the seafarer's days lo..hi (ISO dates); today bounds the missing days.
  restEval restEvaluate(const std::string& crew, const std::string& lo, const std::string& hi,
                        const std::string& today) const;
  restEval evaluateOf(const std::string& crew, const RestDaysView& days, const std::string& lo,
                      const std::string& hi, const std::string& today) const;

  const RestTemplate* findTemplate(const std::string& id) const;  // the stored one, or none
  // The seafarer's own template, else the rank's (nth of that rank in the crew list), else "day".
  std::string templateForN(const std::string& crew, const std::string& rank, int nth) const;
  // Fills the dates from..to (at most 62) of each seafarer from a work string, or from
  // perDay(crew, date, parsed cells); existing days only with overwrite (comment kept, repeated
  // cells dropped). "rest_range", "bad_request"/"dates", or the first setDay error with the
  // counts so far.
  RestApplied applyWorkMap(const std::vector<std::string>& crews, const std::string& from,
                           const std::string& to, const std::string& work,
                           const std::function<std::string(const std::string&, const std::string&,
                                                           const std::string&)>& perDay,
                           bool overwrite);
  // Copies each seafarer's previous day to date (comment of the date kept).
  RestApplied copyPrev(const std::vector<std::string>& crews, const std::string& date,
                       bool overwrite);

  // A what-if copy: that seafarer's days with the draft laid over them. Other seafarers' days
  // are read from this store through daysOf, so the copy must not outlive it, is only read and
  // never saved.
  RestStore overlay(const std::string& crew, const RestDraft& draft) const;
  // One correction (shift, move or trim, else "none") that clears every unexcused breach booked
  // on date without adding one nearby; none without a record or an unexcused breach on date.
  // At most maxChecks evaluations are made; every further check fails.
  std::optional<RestFix> restFix(const std::string& crew, const std::string& date,
                                 const std::string& today, int maxChecks = 300) const;

 private:
  const RestStore* base_ = nullptr;  // an overlay's store
};
void to_json(Json& j, const RestStore& s);
void from_json(const Json& j, RestStore& s);

// How far around a month its evaluation and fixes read: a fix judges 2 days before to 6 after
// its date, over a timeline 8 days before to 1 after.
inline constexpr int kRestReachDays = 10;

// For a read under App::mu of a window: the days left in the file dated from..to held while it
// lives, and let go again with it, so the store ends as it began (days a warm took in meanwhile
// stay). Nothing saves the store meanwhile.
class RestReach {
 public:
  RestReach() = default;
  RestReach(const RestReach&) = delete;
  RestReach& operator=(const RestReach&) = delete;
  ~RestReach();
  // "read_fail" when the file no longer holds them; nothing is held then.
  [[nodiscard]] Status reach(RestStore& s, const std::string& from, const std::string& to);
  // A month's dates with kRestReachDays on either side; nothing for no dates.
  [[nodiscard]] Status reachMonth(RestStore& s, const std::vector<std::string>& dates);

 private:
  RestStore* s_ = nullptr;
  std::vector<std::pair<std::string, std::vector<std::string>>> lent_;  // crew, dates
};

// Work strings ("SW 00:00-04:00, 12:00-16:00"): codes before ranges, "-", "–" or "—" between
// times 8, 08, 0800, 08:00, 8.00, 8h00. A range that touches a further digit or is followed by
// a dash and a digit (a date such as 2025-03-04) is text, never work.
extern const std::string_view kRestCodedPattern;
extern const std::string_view kRestRangePattern;
// The two patterns, each compiled once (ASCII blanks as \s).
const Regex& restCodedRe();
const Regex& restRangeRe();
// Whether the range found at s[pos, end) stands alone as a time range.
bool restRangeStandsAlone(std::string_view s, size_t pos, size_t end);
// The slot 0..48 of an hour and minutes text, to the nearest half hour (quarters up).
std::optional<int> restSlotOf(std::string_view hour, std::string_view minutes);
// Writes the periods of s into cells with `code` until a code in s says otherwise.
// "rest_range": a bad range (its text), or no range in a text that is not blank (the text).
[[nodiscard]] Status restApplyRanges(std::string& cells, std::string_view s, char code);
// 48 cells with the periods of s (default code WK).
[[nodiscard]] Result<std::string> restParseWork(std::string_view s);
// The runs of cells satisfying pred as "HH:MM-HH:MM", joined by ", ".
std::string restRanges(std::string_view cells, const std::function<bool(char)>& pred);

// ISO dates: every date from..to (none when either is no date or to < from); n days later
// (the text unchanged when no date); every date of "YYYY-MM".
bool isRestDate(std::string_view s);
std::vector<std::string> dateSeq(const std::string& from, const std::string& to);
std::string addDate(const std::string& date, int n);
std::vector<std::string> monthDates(std::string_view month);

// Repeated half hours of a date's changes: Σ|min|/30 over the retards.
int restExtraLen(const std::vector<ClockChange>& changes);
// Sorts by `at` (stable) and checks: "rest_clock" with the bad min, the bad at or "overlap".
[[nodiscard]] Status restClockOK(std::vector<ClockChange>& changes);
std::string restDefaultX(std::string_view c, std::vector<ClockChange> changes);
struct RestCells {
  std::string v;
  std::vector<uint16_t> slot;
  std::vector<char> rep;
};
RestCells restExpand(std::string_view c, std::string x, std::vector<ClockChange> changes);
// 48 flags of the cells an advanced clock removes from the day (none for a rejected list).
std::vector<char> restSkipCells(const std::vector<ClockChange>& changes);

// Rest texts of the documents (English).
std::string hrs(double v);                // 10, 9.5, -1
std::string shortDT(std::string_view s);  // "09 Mar 22:00", "09 Mar", "09 Mar 24:00"; "*" kept
std::string restIssueEN(const RestIssue& i, const RestRules& r, bool shortForm);
std::string restRuleName(const RestRules& r);
std::string restRulesEN(const RestRules& r);
std::string clockEN(const std::vector<ClockChange>& changes, double dayLen);

// Rest rank keys: master co 2o 3o ce 2e 3e 4e eto bosun ab os oiler fitter cook mess other.
std::string restRankKey(std::string_view rank);
std::string rankTemplate(std::string_view rank, int nth);
bool watchDefault(std::string_view rank);

// One work period proposed from the drills, statements of facts or bunker reports.
struct RestProposal {
  std::string id;  // dismissal key
  std::string date;
  int a = 0, b = 0;  // cells [a, b)
  std::string code;  // "2" for drills, "n" otherwise
  std::string src;   // "drill", "sof", "bunker"
  std::string op;    // the drill kind; "arr", "dep", "anch", "cargo", "bunker"
  std::string what;
  std::string ru;    // drills only
  std::string port;
  std::string base;  // the template cells of a day without a record
};
void to_json(Json& j, const RestProposal& p);

// A span of work of an operation, cut into days in its own zone.
struct restWin {
  Time from, to;
  int tz = 0;  // minutes east of UTC
  std::string op, what, src;
  std::string ref;  // the key part between the source and the date
  std::string port;
  const std::vector<std::string_view>* roles = nullptr;  // rest rank keys taking part
};
struct restSeg {
  std::string date;
  int a = 0, b = 0;
};
// The rank keys taking part in mooring, anchoring, cargo, the whole bunkering, and its start
// and end.
extern const std::vector<std::string_view> restMoorRoles, restAnchRoles, restCargoRoles,
    restBunkerRoles, restBunkerCE;
// English label of a statement-of-facts event code; empty for an unknown code.
std::string_view restSOFLabel(std::string_view code);
// The work windows of one statement: arrival, departure, then its events' windows in time
// order.
std::vector<restWin> restSOFWins(const SOF& s);
// The day segments of [from, to) in the fixed zone tz, at most 4 days.
std::vector<restSeg> restWinCells(const Time& from, const Time& to, int tz);

// The methods below read the application state; the caller holds a.mu, the safety data are
// loaded when absent, and nothing is saved.
// Work proposals for one seafarer (rank, nth of that rank key) over dates, by date then a.
std::vector<RestProposal> restProposals(App& a, const std::string& crew, const std::string& rank,
                                        int nth, const std::vector<std::string>& dates);
// Date → 48 flags of the half hours in a port stay; only dates with a flag set.
std::map<std::string, std::vector<char>> restPortMask(App& a,
                                                      const std::vector<std::string>& dates);
// Date → the work text's cells, sea codes turned into port codes in port stays; "rest_range"
// for a work text that does not parse.
[[nodiscard]] Result<std::map<std::string, std::string>> restTplMonth(
    App& a, std::string_view work, const std::vector<std::string>& dates);

// One person who can be chosen for a month: the crew list in order, then former seafarers
// with days in the month by id.
struct restPersonRef {
  std::string id, name, family, given, rank;
  bool inCrew = false;
  int nth = 0;  // earlier crew-list members of the same rest rank key; not written
};
void to_json(Json& j, const restPersonRef& p);

// One seafarer's month as the rest documents take it.
struct restPersonMonth {
  std::string ID, Name, Family, Given, Rank;
  bool Watch = false, InCrew = false;
  std::string On, Off;
  RestDays Days;  // the stored days of the month
  restEval Ev;    // the month judged with the ship's today
};

std::vector<restPersonRef> restPeopleList(App& a, const std::string& month);
// The month view of one seafarer (the first person with an empty crew), or with `edited` its
// check object alone, judged over the stored days with the edits laid over them. `fix` asks
// for corrections of up to 12 non-conforming dates. "bad_request" with "crew" (not among the
// month's people), the offending date key of an edited day, or "month" (no such month).
[[nodiscard]] Result<Json> restMonthOut(App& a, const std::string& crew, const std::string& month,
                                        const RestDraft* edited, bool fix);
// Every person of the month with the stored days and evaluation; empty for no month.
std::vector<restPersonMonth> restPeople(App& a, const std::string& month);
// Whether the id is on the crew list or has stored rest settings or days; false for "".
bool knownCrew(App& a, const std::string& id);
// Copies the names ("Given Family") and ranks of the crew list into the rest settings of the
// members with settings or days; members with days only get settings first. Nothing is saved.
void snapPeople(App& a);
// Crew id → the number of earlier crew-list members of the same rest rank key.
std::map<std::string, int> restNth(App& a);
// Whether the latest departure report lies less than `span` before now (never a future one).
bool departedWithin(App& a, Micros span);

}  // namespace brinmar
