// The quick reply that answers what a mail asks from the ship's own data, with
// placeholders where the data is missing.

#include "desk/smartreply.h"

#include <fmt/format.h>

#include <algorithm>

#include "auto/finders.h"
#include "core/clock.h"
#include "core/demo.h"
#include "core/portcalls.h"
#include "core/state.h"
#include "core/templates.h"
#include "crew/crew.h"
#include "engine/engine.h"
#include "mailwork/deadline.h"
#include "mailwork/mailwork.h"
#include "platform/regex.h"
#include "platform/text.h"
#include "reports/rctx.h"
#include "reports/report.h"

namespace brinmar {

// miss marks an item whose label still holds a placeholder in braces, such as {ETA}, that has to
// be filled in before the reply can go out.
void to_json(Json& j, const SmartItem& i) {
  j = Json{{"what", i.what}, {"label", i.label}, {"from", i.from}};
  putIf(j, "miss", true, i.miss);
}

void from_json(const Json& j, SmartItem& i) {
  jread(j, "what", i.what);
  jread(j, "label", i.label);
  jread(j, "from", i.from);
  jread(j, "miss", i.miss);
}

namespace {

// One kind of question: the key that smartItem branches on, and the pattern that finds the
// question in a mail.
struct Ask {
  const char* what;
  Regex re;
};

// The patterns are compiled once, on the first call, and shared afterwards. Their order here is
// the order of the answers in the reply. A new key also needs a branch in smartItem, which
// otherwise returns no items for it.
const std::vector<Ask>& smartAsks() {
  static const std::vector<Ask> asks = [] {
    std::vector<Ask> v;
    auto add = [&v](const char* w, const char* re) { v.push_back({w, Regex(re, kRE2)}); };
    add("noon",
        R"((?i)\bnoon (position|report)|present position|current position|position and weather|position & weather|your position\b)");
    // In "\beta" the "\b" is a word boundary followed by "eta", so "ETA to" matches while "beta
    // to" does not.
    add("eta",
        R"((?i)\b(your|vessel'?s?|updated|latest|confirm( the)?) eta\b|\beta (to|at|for|singapore|pilot)|expected time of arrival|estimated time of arrival|advise (your |the )?eta)");
    add("draft",
        R"((?i)arrival drafts?|drafts? on arrival|expected (arrival )?drafts?|vessel'?s? (expected )?(arrival )?draft)");
    add("passports",
        R"((?i)passport validity|passports? (valid|expir)|off-?signers?'? (names and )?passport)");
    add("bunker", R"((?i)receiving tanks?|pumping rate|max(imum)? (pumping|loading) rate)");
    // The boundaries keep "rob" from matching inside words such as "problem" or "robust".
    add("rob", R"((?i)\brobs?\b|remaining on board|bunkers? on board|present bunkers)");
    add("crew", R"((?i)crew change|on-?signers?|joiners?|crew on board|number of crew)");
    add("ctm", R"((?i)cash to master|\bctm\b)");
    return v;
  }();
  return asks;
}

// Tanks with such names are not counted as receiving tanks in bunkerItems, whatever their grade
// and capacity.
const Regex reNotStorage(R"((?i)settl|service|overflow|drain|sludge|day tank)", kRE2);

// Shared by the two cases of bunkerItems that have no rate to give: no receiving tank at all, and
// receiving tanks without a set rate.
const SmartItem smartNoRate{
    "bunker", "Max pumping rate: {RATE} m³/h at the manifold.",
    "to be confirmed by the Chief Engineer — or set the receiving rate in Fuel and tanks", true};

std::string fieldOf(const Report& r, const char* k) { return std::string(fields{r.fields}.s(k)); }

// The newest report that has both drafts filled in; a report with only one of them is passed over,
// since the answer quotes the pair. Returns nullptr when there is none, and a pointer into
// `reports` otherwise, so the list must not change while it is in use.
const Report* latestWithDrafts(const std::vector<Report>& reports) {
  const Report* best = nullptr;
  for (const Report& r : reports) {
    auto f = r.fields.find("draftF"), a = r.fields.find("draftA");
    if (f == r.fields.end() || a == r.fields.end() || f->second.empty() || a->second.empty())
      continue;
    if (!best || r.when > best->when) best = &r;
  }
  return best;
}

// Gives one item for position, course and speed, and a second one for the weather when the report
// has it or the mail asks for it. Without a noon report a single placeholder item is returned.
std::vector<SmartItem> noonItems(App& a, const MailItem& m) {
  const Report* R = latestOf(reportsOf(a).reports, {"noon"});
  if (!R) return {{"noon", "Noon position: {POSITION}", "no noon report yet", true}};
  const fields f{R->fields};
  const int tz = f.tz(a.profile.tz);
  std::vector<std::string> parts;
  if (auto p = posOf(f)) parts.push_back(posText(p->first, p->second));
  if (!f.s("course").empty()) parts.push_back("course " + std::string(f.s("course")));
  const NumRead dist = f.num("dist"), steam = f.num("steam");
  // The average speed comes from the first source that can give it: the reported speed, then
  // distance over steaming time, then distance over the time since an earlier report. For example,
  // 288 miles in 24 hours gives 12.0 kn. The steaming time must be above zero because it is the
  // divisor.
  if (!f.s("spd").empty()) {
    parts.push_back("avg speed " + std::string(f.s("spd")) + " kn");
  } else if (dist.present && !dist.bad && steam.present && !steam.bad && steam.v > 0) {
    parts.push_back("avg speed " + fmtNum(1, dist.v / steam.v) + " kn");
  }
  const bool hasSpeed = std::ranges::any_of(
      parts, [](const std::string& s) { return s.find("speed") != std::string::npos; });
  if (!hasSpeed && dist.present && !dist.bad)
    if (const Report* P = prevWithROB(reportsOf(a).reports, R->when, R->id)) {
      // The difference is counted in microseconds, and 3.6e9 of them make an hour. The check below
      // skips gaps of an hour or less, which also rules out dividing by zero or a negative time.
      const double h = double(R->when.sub(P->when).count()) / 3.6e9;
      if (h > 1) parts.push_back("avg speed " + fmtNum(1, dist.v / h) + " kn");
    }
  const std::string from = reportFromText(*R);
  std::vector<SmartItem> out = {{"noon",
                                 "Noon position " + dayMonth(R->when, tz) + " (" +
                                     hhmm(R->when, 0) + " UTC): " + joined(parts, ", ") + ".",
                                 from, false}};
  std::vector<std::string> wx;
  if (!f.s("windDir").empty() || !f.s("windBf").empty()) {
    std::string w = "wind " + std::string(f.s("windDir"));
    if (!f.s("windBf").empty()) w += " BF " + std::string(f.s("windBf"));
    wx.push_back(w);
  }
  if (!f.s("sea").empty()) wx.push_back("sea state " + std::string(f.s("sea")));
  if (!f.s("swellH").empty())
    wx.push_back(collapseSpace("swell " + std::string(f.s("swellDir")) + " " +
                               std::string(f.s("swellH")) + " m"));
  // With no weather fields the placeholder is added only if the mail mentions "weather"; a mail
  // asking just for the position gets no weather line.
  if (!wx.empty()) {
    out.push_back({"noon", "Weather at noon: " + joined(wx, ", ") + ".", from, false});
  } else if ((toLower(m.subject + " " + m.body)).find("weather") != std::string::npos) {
    out.push_back({"noon", "Weather at noon: {WEATHER}.", "not in the noon report", true});
  }
  return out;
}

// Lists the estimated quantities in a fixed order of grades, leaving out those the estimate lacks;
// fresh water comes last and without decimals.
SmartItem robItem(App& a) {
  const Time t = now();
  const FuelEst S = fuelEstimate(a, t);
  if (!S.ok) return {"rob", "ROB: {ROB}", "no ROB data", true};
  std::vector<std::string> parts;
  for (const char* g : {"hfo", "vlsfo", "mgo", "lng"})
    if (auto it = S.rob.find(g); it != S.rob.end())
      parts.push_back(gradeNames().at(g) + " " + fmtNum(1, it->second) + " MT");
  if (auto it = S.rob.find("fw"); it != S.rob.end())
    parts.push_back("FW " + fmtNum(0, it->second) + " MT");
  std::string from = S.txt;
  // An estimate more than 30 minutes past its base time is marked as calculated, so the reader
  // does not take it for a reported figure.
  if (t.sub(S.at) > std::chrono::minutes(30)) from += ", carried forward at average burn";
  return {"rob", "Present ROB: " + joined(parts, ", ") + ".", from, false};
}

// Answers in one of two ways. If the mail names crew members, it lists the passports of just
// those; otherwise it makes a statement about the whole crew and lists the exceptions. The
// reference date is the current port call's ETA, or the present time without one.
SmartItem passportItem(App& a, const MailItem& m) {
  const PortCall* call = currentPort(a);
  const Time ref = call && call->eta ? *call->eta : now();
  const Civil c = ref.toUTC().civil();
  // For an arrival in September this passes month 15, so it relies on fromCivil carrying the
  // surplus into the next year.
  const std::string limit = formatDate(Time::fromCivil(c.year, c.month + 6, c.day));
  const std::string text = toLower(m.subject + " " + m.body);
  std::vector<const CrewMember*> named;
  // Empty family names are skipped because an empty string is found in every text and would count
  // as named.
  for (const CrewMember& cm : crewOf(a).crew)
    if (!cm.family.empty() && text.find(toLower(cm.family)) != std::string::npos)
      named.push_back(&cm);
  auto name = [](const CrewMember& cm) {
    return std::string(trimSpace(cm.given + " " + cm.family));
  };
  if (crewOf(a).crew.empty())
    return {"passports", "Passports: {PASSPORTS}", "crew list is empty", true};
  if (!named.empty()) {
    std::vector<std::string> e;
    for (const CrewMember* cm : named)
      e.push_back(name(*cm) + ", " + cm->rank + ": passport " + cm->docNo + " valid until " +
                  fmtDMY(cm->docExp));
    return {"passports", "Passports: " + joined(e, "; ") + ".", "Crew list", false};
  }
  const std::string group = "all " + std::to_string(crewOf(a).crew.size()) + " crew";
  // Expiry dates are compared as text here, which gives the right order only while they are stored
  // year first with padded months and days, in the same form as `limit`.
  std::string earliest;
  std::vector<std::string> e;
  for (const CrewMember& cm : crewOf(a).crew) {
    // A missing date counts as an exception. So when `e` ends up empty, every member had a date
    // and `earliest` is set for the last return.
    if (cm.docExp.empty()) {
      e.push_back(name(cm) + " (no expiry date)");
      continue;
    }
    if (earliest.empty() || cm.docExp < earliest) earliest = cm.docExp;
    if (cm.docExp < limit)
      e.push_back(name(cm) + ", " + cm.rank + ": " + toUpper(cm.docNo) + " valid until " +
                  fmtDMY(cm.docExp));
  }
  std::sort(e.begin(), e.end());
  const std::string head =
      "Passports of " + group + " are valid for more than 6 months after arrival";
  if (!e.empty())
    return {"passports", head + ", except: " + joined(e, "; ") + ".", "Crew list", false};
  return {"passports", head + " (earliest expiry " + fmtDMY(earliest) + ").", "Crew list", false};
}

// Answers with the free space in the storage tanks of one grade and the rate at which they can
// receive. The two items are always returned together, either of them as a placeholder when its
// data is missing.
std::vector<SmartItem> bunkerItems(App& a, const MailItem& m) {
  const std::string text = toLower(m.subject + " " + m.body);
  std::string grade = "vlsfo";
  // The first word found in the mail decides, so a mail naming both HFO and MGO is answered for
  // HFO. With no grade named, the answer is for VLSFO.
  for (const auto& [word, g] : std::vector<std::pair<const char*, const char*>>{{"hfo", "hfo"},
                                                                                {"hsfo", "hfo"},
                                                                                {"mgo", "mgo"},
                                                                                {"mdo", "mgo"},
                                                                                {"lsmgo", "mgo"},
                                                                                {"vlsfo", "vlsfo"}})
    if (text.find(word) != std::string::npos) {
      grade = g;
      break;
    }
  const std::string gname = gradeNames().at(grade);
  const auto round = latestRound(a);
  // A tank absent from the round, or every tank when there is no round, reads as 0 from this map
  // and so counts as empty.
  std::map<std::string, double> vol;
  if (round)
    for (const SoundLine& l : round->lines) vol[l.tank] = l.vObs;
  std::vector<std::string> parts;
  double total = 0, rate = 0;
  int receiving = 0, rated = 0;
  for (const FuelTank& t : engTanks(a)) {
    if (t.grade != grade || t.capacity <= 0 || reNotStorage.search(t.name)) continue;
    // Tanks are filled to 98 % at most: one of 500 m³ holding 200 has 490 - 200 = 290 m³ free. A
    // tank already above that mark gives 0, not a negative volume that would lower the total.
    const double free = std::max(t.capacity * 0.98 - vol[t.id], 0.0);
    parts.push_back(
        fmt::format("{} ({} m³ free of {} m³)", t.name, fmtNum(0, free), fmtNum(0, t.capacity)));
    total += free;
    receiving++;
    if (t.recvRate > 0) {
      // The slowest rated tank sets the limit for the manifold. The first rate is taken as it is,
      // because the minimum with the initial 0 would stay 0.
      rate = rated == 0 ? t.recvRate : std::min(rate, t.recvRate);
      rated++;
    }
  }
  if (receiving == 0)
    return {{"bunker", "Receiving tanks (" + gname + "): {TANKS}.",
             "no tanks set up in Fuel and tanks", true},
            smartNoRate};
  const std::string from = round ? "tank soundings " + dayMonth(round->when, round->tz) + " " +
                                       hm(round->when, round->tz) + ", 98 % filling"
                                 : "Fuel and tanks";
  std::vector<SmartItem> out = {{"bunker",
                                 "Receiving tanks (" + gname + "): " + joined(parts, ", ") +
                                     "; total available " + fmtNum(0, total) + " m³.",
                                 from, false}};
  if (rated == 0) {
    out.push_back(smartNoRate);
  } else {
    std::string rf = "Fuel and tanks — receiving rate";
    // Says how many tanks the rate rests on when some have none, for example "set for 2 of 3
    // receiving tanks".
    if (rated < receiving)
      rf += fmt::format(" (set for {} of {} receiving tanks)", rated, receiving);
    out.push_back(
        {"bunker", "Max pumping rate: " + fmtNum(0, rate) + " m³/h at the manifold.", rf, false});
  }
  return out;
}

// Turns one key from smartAsks into its numbered lines for the reply; an unknown key gives none.
// There may be no current port call, so each use of `call` checks it first.
std::vector<SmartItem> smartItem(App& a, std::string_view what, const MailItem& m) {
  const PortCall* call = currentPort(a);
  if (what == "ctm") {
    const std::string port = call && !call->port.empty() ? call->port : "the next port";
    return {{"ctm", "Cash to master required at " + port + ": USD {CASH}.",
             "to be filled by the Master", true}};
  }
  if (what == "eta") {
    if (!call || !call->eta) return {{"eta", "ETA: {ETA}", "no port call", true}};
    // Names the report the ETA came from if there is one, and otherwise the port call itself.
    const Report* src = etaSource(a, *call);
    return {{"eta",
             "ETA " + call->port + ": " + capsDateTime(*call->eta, call->tz) + " LT (" +
                 capsDateTime(*call->eta, 0) + " UTC), WP/AGW.",
             src ? reportFromText(*src) : "Port call " + call->port, false}};
  }
  if (what == "rob") return {robItem(a)};
  if (what == "crew")
    return {
        {"crew",
         fmt::format("Crew on board: {} (crew list attached on request).", crewOf(a).crew.size()),
         "Crew list", false}};
  if (what == "noon") return noonItems(a, m);
  if (what == "draft") {
    if (const Report* r = latestWithDrafts(reportsOf(a).reports))
      return {{"draft",
               "Expected arrival draft: fwd " + fieldOf(*r, "draftF") + " m / aft " +
                   fieldOf(*r, "draftA") + " m (even keel ±0.1 m by fuel consumption).",
               reportFromText(*r), false}};
    return {{"draft", "Expected arrival draft: fwd {DRAFT_F} m / aft {DRAFT_A} m.",
             "no draft in reports", true}};
  }
  if (what == "bunker") return bunkerItems(a, m);
  if (what == "passports") return {passportItem(a, m)};
  return {};
}

}  // namespace

// Only the cleaned body is searched. The line feed after the subject keeps a phrase from matching
// across the two, since the patterns expect plain spaces between words.
std::vector<std::string> smartWhat(std::string_view subject, std::string_view body) {
  const std::string text = std::string(subject) + "\n" + cleanBody(body, false);
  std::vector<std::string> out;
  for (const Ask& q : smartAsks())
    if (q.re.search(text)) out.emplace_back(q.what);
  // A passport question often speaks of crew too: "crew change, please advise passport validity"
  // matches both keys, and only the passport answer is kept.
  if (std::ranges::find(out, "passports") != out.end()) std::erase(out, "crew");
  return out;
}

// Finds the questions, collects their items in the order of smartAsks and numbers them from 1. One
// question can take two numbers, as position and weather do. A mail with no recognised question
// gets a plain acknowledgement, and {SIGNATURE} is left in the text either way.
SmartReply smartReply(App& a, const MailItem& m) {
  SmartReply r;
  r.greet = salutationName(m.senderName, m.senderAddr, m.body);
  for (const std::string& w : smartWhat(m.subject, m.body))
    for (SmartItem& i : smartItem(a, w, m)) r.items.push_back(std::move(i));
  r.text = "Dear " + r.greet + ",\n\nGood day.\n\n";
  if (r.items.empty()) {
    r.text += "Well noted, will comply.\n\n";
  } else {
    r.text += "Please find below the requested information:\n\n";
    for (size_t i = 0; i < r.items.size(); i++)
      r.text += fmt::format("{}. {}\n", i + 1, r.items[i].label);
    r.text += "\nKindly advise if anything further is required.\n\n";
  }
  r.text += "Best regards,\n{SIGNATURE}";
  return r;
}

}  // namespace brinmar
