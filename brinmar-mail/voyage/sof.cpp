/*
 * Keeps statements of facts for port calls: it stores them as JSON, puts their events in order,
 * suggests missing events and turns the result into table rows and a summary. A suggestion run
 * first copies reports, mails and the time window under the app lock, then reads the GPS log and
 * the mail texts without it. Candidates from the three sources are merged, and those the statement
 * already has or the user dismissed drop out. Rows and summary read the events as stored, so
 * normalize() has to have sorted them first.
 */
#include "voyage/sof.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "bridge/mail_state.h"
#include "core/clock.h"
#include "core/routes.h"
#include "core/state.h"
#include "mailwork/deadline.h"
#include "mailwork/mailwork.h"
#include "module/module.h"
#include "nav/nav.h"
#include "platform/names.h"
#include "platform/text.h"
#include "reports/portcalls.h"
#include "reports/report.h"
#include "voyage/voyage.h"

namespace brinmar {
namespace {

using std::chrono::hours;
using std::chrono::minutes;

// Needs one to four capitalised words before the berth word, and takes a number after it if there
// is one. "Coal Terminal 306" matches whole, "At Berth 306" matches with its "At", and a bare
// "Berth 306" does not match.
const RuleRegex sofBerthRe(
    "sofBerthRe",
    R"(\b([A-Z][\w'-]*(?:\s+[A-Z][\w'-]*){0,3}\s+(?:[Bb]erth|BERTH|[Tt]erminal|[Ww]harf|[Jj]etty|[Pp]ier|[Qq]uay)(?:\s+(?:No\.?\s*)?[A-Z]?\d+[A-Z]?)?)\b)",
    kRE2);

// Holds a reference, so the expressions must be defined above the table and live as long as it
// does.
struct mailRe {
  std::string_view code;
  const RuleRegex& re;
};
// The mail patterns are in lower case because sofMailFacts() lowers the text first; a capital
// letter in one of them would never match.
const RuleRegex sofMailNORAcc(
    "sofMailNORAcc",
    R"(\bn\.?o\.?r\.?\s+(?:has\s+been\s+|was\s+|is\s+(?:now\s+)?)?(?:accepted|acknowledged)\b|\bnotice\s+of\s+readiness\s+(?:has\s+been\s+|was\s+|is\s+)?accepted\b|нотис\s+(?:был\s+)?принят)",
    kRE2);
const RuleRegex sofMailPratique(
    "sofMailPratique",
    R"(\bfree\s+pratique\s+(?:has\s+been\s+|was\s+|is\s+)?(?:granted|obtained)\b|свободная\s+практика\s+(?:получена|выдана))",
    kRE2);
// The space between "on" and "board" may be missing, so "documents onboard" counts as well as
// "ship's documents were delivered on board".
const RuleRegex sofMailDocs(
    "sofMailDocs",
    R"(\b(?:cargo\s+|ship'?s?\s+)?documents?\s+(?:are\s+|were\s+|have\s+been\s+)?(?:delivered\s+)?on\s*board\b|грузовые\s+документы\s+(?:на\s+борту|доставлены))",
    kRE2);
// Takes only the completed act: "pilot boarded" or "pilot has embarked" match, "pilot to board"
// does not.
const RuleRegex sofMailPOB("sofMailPOB", R"(\bpilot\s+(?:has\s+)?(?:boarded|embarked)\b)", kRE2);
// A bare "all fast" is not enough. It needs "vessel" before it or "at" or "alongside" after it, so
// "expected all fast 1400" gives nothing.
const RuleRegex sofMailAllFast(
    "sofMailAllFast",
    R"(\bvessel\s+(?:was\s+|is\s+)?all\s+fast\b|\ball\s+fast\s+(?:at|alongside)\b)", kRE2);
// Each code must also stand in sofCatalog(), or normalize() would turn an accepted suggestion into
// "other".
const mailRe kMailRe[] = {{"nor_accepted", sofMailNORAcc},
                          {"free_pratique", sofMailPratique},
                          {"docs_ob", sofMailDocs},
                          {"pob", sofMailPOB},
                          {"all_fast", sofMailAllFast}};

// Words that open a sentence or an order and are caught by the berth pattern when capitalised.
// They are compared in lower case.
constexpr std::string_view kBerthStop[] = {
    "alongside", "then", "at", "to", "from", "via", "and", "the", "shift", "proceed", "expected"};

std::string trimmed(std::string_view s) { return std::string(trimSpace(s)); }

std::string lowerTrim(std::string_view s) { return toLower(trimSpace(s)); }

// A time member as stored: an unreadable or missing one is the zero time.
void readTime(const Json& j, std::string_view key, Time& t) {
  t = Time{};
  if (const Json* w = jfind(j, key); w && w->is_string())
    if (const auto v = parseRFC3339(w->get<std::string>())) t = *v;
}

void putOpt(Json& j, const char* key, const std::string& v) {
  if (!v.empty()) j[key] = v;
}

// Rounds down, so 12:34:59 becomes 12:34, and drops the zone so that the result is in UTC.
Time toMinute(const Time& t) {
  const auto m = std::chrono::floor<minutes>(t.utc);
  return Time{SysMicros(m), 0};
}

// Always UTC, so the key of a dismissed suggestion stays the same when the statement's zone
// changes. 12:34 UTC on 10 March 2026 gives "202603101234".
std::string keyStamp(const Time& t) {
  const Civil c = t.toUTC().civil();
  return fmt::format("{:04d}{:02d}{:02d}{:02d}{:02d}", c.year, c.month, c.day, c.hour, c.minute);
}

Micros absDiff(const Time& a, const Time& b) {
  const Micros d = a.sub(b);
  return d < Micros(0) ? -d : d;
}

}  // namespace

// Id, code, time and source are written in every case; the other members are left out when empty
// to keep the stored record small.
void to_json(Json& j, const SOFEvent& e) {
  j = Json::object();
  j["id"] = e.id;
  j["code"] = e.code;
  putOpt(j, "label", e.label);
  j["when"] = e.when;
  j["src"] = e.src;
  putOpt(j, "ref", e.ref);
  putOpt(j, "note", e.note);
  putOpt(j, "key", e.key);
  putOpt(j, "why", e.why);
  if (!e.alt.empty()) j["alt"] = e.alt;
}

void from_json(const Json& j, SOFEvent& e) {
  jread(j, "id", e.id);
  jread(j, "code", e.code);
  jread(j, "label", e.label);
  readTime(j, "when", e.when);
  jread(j, "src", e.src);
  jread(j, "ref", e.ref);
  jread(j, "note", e.note);
  jread(j, "key", e.key);
  jread(j, "why", e.why);
  jread(j, "alt", e.alt);
}

void to_json(Json& j, const SOF& s) {
  j = Json::object();
  j["id"] = s.id;
  j["portCall"] = s.portCall;
  j["port"] = s.port;
  putOpt(j, "berth", s.berth);
  j["op"] = s.op;
  putOpt(j, "cargo", s.cargo);
  putOpt(j, "qty", s.qty);
  putOpt(j, "unit", s.unit);
  putOpt(j, "voy", s.voy);
  putOpt(j, "agent", s.agent);
  putOpt(j, "charterer", s.charterer);
  j["tz"] = s.tz;
  // An empty list is still written as an array, unlike the dismissed keys below, which are left
  // out.
  j["events"] = s.events.empty() ? Json::array() : Json(s.events);
  putOpt(j, "remarks", s.remarks);
  if (!s.dismissed.empty()) j["dismissed"] = s.dismissed;
  j["created"] = s.created;
  j["updated"] = s.updated;
}

void from_json(const Json& j, SOF& s) {
  jread(j, "id", s.id);
  jread(j, "portCall", s.portCall);
  jread(j, "port", s.port);
  jread(j, "berth", s.berth);
  // Cleared first so that a record without this member cannot keep whatever the struct held
  // before; normalize() later reads the empty value as "discharge".
  s.op.clear();
  jread(j, "op", s.op);
  jread(j, "cargo", s.cargo);
  jread(j, "qty", s.qty);
  jread(j, "unit", s.unit);
  jread(j, "voy", s.voy);
  jread(j, "agent", s.agent);
  jread(j, "charterer", s.charterer);
  jread(j, "tz", s.tz);
  jread(j, "events", s.events);
  jread(j, "remarks", s.remarks);
  jread(j, "dismissed", s.dismissed);
  readTime(j, "created", s.created);
  readTime(j, "updated", s.updated);
}

// Converts record by record, so one damaged entry costs only itself. The result can therefore be
// shorter than the input, and positions in the two lists need not agree.
std::vector<SOF> readSOFs(const std::vector<Json>& stored) {
  std::vector<SOF> out;
  out.reserve(stored.size());
  for (const Json& j : stored) {
    if (!j.is_object()) continue;
    try {
      out.push_back(j.get<SOF>());
    } catch (const Json::exception&) {
      continue;  // a damaged record gives no windows
    }
  }
  return out;
}

// Same name for records already in typed form, so a caller can be written once for either way of
// holding them.
std::vector<SOF> readSOFs(const std::vector<SOF>& held) { return held; }

// Built once and never changed, so pointers into it stay valid. The codes are stored in
// statements: if one were renamed, normalize() would turn old events into "other". The entry
// "other" itself has to stay for the same reason.
const std::vector<sofCode>& sofCatalog() {
  static const std::vector<sofCode> c = {
      {"eosp", "End of sea passage (EOSP)", "arr"},
      {"anch_dropped", "Anchored (anchor down)", "arr"},
      {"nor_tendered", "Notice of Readiness tendered", "arr"},
      {"free_pratique", "Free pratique granted", "arr"},
      {"anch_aweigh", "Anchor aweigh", "arr"},
      {"pob", "Pilot on board", "arr"},
      {"tugs_fast", "Tugs made fast", "arr"},
      {"first_line", "First line ashore", "arr"},
      {"all_fast", "All fast alongside", "arr"},
      {"gangway", "Gangway secured", "arr"},
      {"pilot_off_arr", "Pilot disembarked", "arr"},
      {"nor_accepted", "Notice of Readiness accepted", "arr"},
      {"surveyor_ob", "Surveyors / terminal representative on board", "cargo"},
      {"key_meeting", "Pre-transfer meeting held, ship/shore safety checklist completed", "cargo"},
      {"ctms_open", "Opening custody transfer measurement (CTMS) / initial gauging", "cargo"},
      {"draft_initial", "Initial draft survey", "cargo"},
      {"arms_conn", "Hoses / loading arms connected", "cargo"},
      {"leak_test", "Leak test completed", "cargo"},
      {"esd_test", "ESD test completed", "cargo"},
      {"cooldown_start", "Commenced cool-down of cargo lines / arms", "cargo"},
      {"cooldown_end", "Completed cool-down", "cargo"},
      {"comm_load", "Commenced loading", "cargo"},
      {"comm_disch", "Commenced discharging", "cargo"},
      {"stoppage", "Cargo operation stopped", "cargo"},
      {"resumed", "Cargo operation resumed", "cargo"},
      {"compl_load", "Completed loading", "cargo"},
      {"compl_disch", "Completed discharging", "cargo"},
      {"arms_purge", "Hoses / arms drained and purged", "cargo"},
      {"arms_disc", "Hoses / loading arms disconnected", "cargo"},
      {"ctms_close", "Closing CTMS / final gauging", "cargo"},
      {"draft_final", "Final draft survey", "cargo"},
      {"docs_ob", "Cargo documents on board", "dep"},
      {"pob_dep", "Pilot on board (departure)", "dep"},
      {"last_line", "Last line let go", "dep"},
      {"pilot_away", "Pilot away", "dep"},
      {"cosp", "Commenced sea passage (COSP)", "dep"},
      {"other", "Other", "other"},
  };
  return c;
}

// The comparison is exact, including case, and an unknown code gives null, which callers have to
// check.
const sofCode* sofCodeOf(std::string_view code) {
  for (const sofCode& c : sofCatalog())
    if (c.code == code) return &c;
  return nullptr;
}

// Brings a statement into the form the rest of the code expects and returns the events that have
// no time, so the caller can report or keep them. Afterwards the held events are timed, have an id
// and a known code, and run in time order.
std::vector<SOFEvent> SOF::normalize() {
  const std::string o = toLower(op);
  if (o.empty()) {
    op = "discharge";
  } else if (o == "both" || o == "load" || o == "discharge" || o == "other") {
    op = o;
  } else {
    op = "other";
  }
  std::vector<SOFEvent> kept, untimed;
  for (SOFEvent& e : events) {
    e.label = trimmed(e.label);
    e.note = trimmed(e.note);
    // The key serves only to recognise a suggestion, so it is not kept once the event belongs to
    // the statement.
    e.key.clear();
    if (!sofCodeOf(e.code)) {
      // The unknown code is saved as the label: code "FOO" without a label becomes "other"
      // labelled "FOO", while a label already given wins.
      if (e.label.empty()) e.label = trimmed(e.code);
      e.code = "other";
    }
    if (e.src.empty()) e.src = "manual";
    if (e.when.isZero()) {
      untimed.push_back(std::move(e));
      continue;
    }
    if (e.id.empty()) e.id = newID();
    kept.push_back(std::move(e));
  }
  // The stable sort keeps events of the same minute in the order they were entered.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const SOFEvent& x, const SOFEvent& y) { return x.when < y.when; });
  events = std::move(kept);
  return untimed;
}

// The pointer leads into the held list, so it must not be used after a record is added or removed.
SOF* sofByID(App& a, std::string_view id) {
  for (SOF& s : sofsOf(a))
    if (s.id == id) return &s;
  return nullptr;
}

// Returns the first match. An empty id finds a statement that was made without a port call, so
// callers should know which case they have.
SOF* sofForPort(App& a, std::string_view portCall) {
  for (SOF& s : sofsOf(a))
    if (s.portCall == portCall) return &s;
  return nullptr;
}

// Prefills a statement but does not store it; the caller adds it to the list. A null call leaves
// port and agent empty and keeps the profile's zone, while a given call brings its own.
SOF newSOF(App& a, const PortCall* call) {
  SOF s;
  s.id = newID();
  s.op = "discharge";
  s.unit = "MT";
  s.tz = a.profile.tz;
  s.created = s.updated = now();
  if (call) {
    s.portCall = call->id;
    s.port = call->port;
    s.tz = call->tz;
    for (const Group& g : a.profile.groups)
      if (g.id == call->agent) {
        s.agent = g.name;
        break;
      }
  }
  // Takes the first charterer group that has a name; nothing here ties it to the call.
  for (const Group& g : a.profile.groups)
    if (g.kind == "charterer" && !g.name.empty()) {
      s.charterer = g.name;
      break;
    }
  if (const Report* r = latestOf(reportsOf(a).reports, {"noon", "departure", "arrival"})) {
    if (auto it = r->fields.find("voy"); it != r->fields.end()) s.voy = it->second;
  }
  if (const Report* d = latestOf(reportsOf(a).reports, {"departure"})) {
    const fields f{d->fields};
    // If the latest departure report is from this same port, the ship is taken to have loaded
    // there, and the report's cargo can be used. Otherwise the operation stays "discharge".
    if (!s.port.empty() && equalFold(f.s("port"), trimSpace(s.port))) {
      s.op = "load";
      const std::string cargo(f.s("cargo"));
      // A text such as "In ballast" names no cargo, so neither it nor the quantity is copied.
      if (!cargo.empty() && toLower(cargo).find("ballast") == std::string::npos) {
        s.cargo = cargo;
        s.qty = std::string(f.s("cargoQty"));
      }
    }
  }
  return s;
}

std::string berthFromNotes(std::string_view notes) {
  const auto m = sofBerthRe.find(notes);
  if (!m) return "";
  std::vector<std::string> words;
  std::string w;
  for (char c : (*m)[1]) {
    // These are the characters that \s stands for in the pattern. The match may run over a line
    // break, and the words are joined again with single spaces.
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      if (!w.empty()) words.push_back(std::move(w));
      w.clear();
    } else {
      w += c;
    }
  }
  if (!w.empty()) words.push_back(std::move(w));
  const auto stop = [](const std::string& word) {
    const std::string l = asciiLower(word);
    return std::find(std::begin(kBerthStop), std::end(kBerthStop), l) != std::end(kBerthStop);
  };
  // Leading stop words go while more than two words remain. "Proceed To Coal Terminal" becomes
  // "Coal Terminal" and "At Berth 306" becomes "Berth 306".
  size_t drop = 0;
  while (words.size() - drop > 2 && stop(words[drop])) ++drop;
  words.erase(words.begin(), words.begin() + long(drop));
  // Two words that still begin with a stop word, such as "At Berth", name no berth.
  if (words.size() >= 2 && stop(words.front())) return "";
  std::string out;
  for (const std::string& x : words) out += (out.empty() ? "" : " ") + x;
  return out;
}

// The module's berth belongs to the port the module is at, so it is used only when that port is
// the call's own, ignoring case and outer spaces. Otherwise the berth is looked for in the notes
// of the call.
std::string sofBerthOf(const PortCall* call, std::string_view modPort, std::string_view modBerth) {
  if (!call) return "";
  if (!trimSpace(modBerth).empty() && equalFold(trimSpace(modPort), trimSpace(call->port)))
    return std::string(modBerth);
  return berthFromNotes(call->notes);
}

std::string sofBerth(RouteCtx& s, std::string_view callId) {
  // The module takes its own locks and may read files: never under App::mu.
  std::string port, berth;
  // Without the module both values stay empty and the notes decide.
  if (s.docs) {
    port = s.docs->ShipValue("voyage.port").value;
    berth = s.docs->ShipValue("voyage.berth").value;
  }
  std::lock_guard lock(s.a.mu);
  for (const PortCall& c : reportsOf(s.a).ports)
    if (c.id == callId) return sofBerthOf(&c, port, berth);
  return "";
}

// An empty port matches nothing, so a statement without a port does not collect reports that also
// lack one.
bool sofPortMatch(std::string_view port, const Report& r) {
  const std::string p = lowerTrim(port);
  if (p.empty()) return false;
  auto it = r.fields.find("port");
  return it != r.fields.end() && lowerTrim(it->second) == p;
}

// Gives the span in which events are looked for. An arrival at 06:00 on the 10th opens it 36 hours
// earlier, at 18:00 on the 8th; a departure closes it 12 hours later, but never after the present.
// For an arrival expected far ahead the start can lie after the end, and then nothing fits.
std::pair<Time, Time> sofWindow(App& a, const SOF& s) {
  std::optional<Time> from, to;
  for (const PortCall& c : reportsOf(a).ports) {
    if (c.id != s.portCall) continue;
    // The actual arrival wins over the expected one; the reports and events below can move the
    // start only earlier.
    if (c.ata) {
      from = *c.ata;
    } else if (c.eta) {
      from = *c.eta;
    }
    if (c.atd) to = c.atd->add(hours(12));
    break;
  }
  for (const Report& r : reportsOf(a).reports) {
    if (!sofPortMatch(s.port, r)) continue;
    if (r.type == "arrival" && (!from || r.when < *from)) from = r.when;
    if (r.type == "departure" && (!to || r.when.add(hours(12)) > *to)) to = r.when.add(hours(12));
  }
  for (const SOFEvent& e : s.events)
    if (!e.when.isZero() && (!from || e.when < *from)) from = e.when;
  const Time n = now();
  // With no call time, report or event to go by, the window reaches back 72 hours, and 108 with
  // the margin added at the end.
  if (!from) from = n.add(-hours(72));
  if (!to || *to > n) to = n;
  return {from->add(-hours(36)), *to};
}

// Finds the known phrases in a mail and a time for each. The time of receipt is the fallback, and
// the reason text tells which of the two was used.
std::vector<sofHit> sofMailFacts(std::string_view text, const Time& recv, int zoneMin) {
  const std::string low = lowerKeep(text);
  const std::string_view l(low);
  std::vector<sofHit> out;
  // A mail reports what has happened, so a time more than an hour after receipt is not believed.
  // If one received at 10:00 yields 12:30, the hit keeps 10:00 and "mail:recv".
  const Time latest = recv.add(hours(1));
  for (const mailRe& mr : kMailRe) {
    for (const Match& m : mr.re.findAll(l, 2)) {
      sofHit h{.code = std::string(mr.code), .when = recv, .why = "mail:recv"};
      size_t p = m.end();
      const size_t limit = m.end() + 50;
      // The time must stand on the line of the phrase.
      const std::string_view line = l.substr(0, std::min(l.find('\n', p), l.size()));
      // Tries up to four starting points, each one word further on and within 50 bytes of the
      // phrase. The line is cut only at its end, so positions in the whole text stay valid in it.
      for (int attempt = 0; attempt < 4 && p < line.size() && p < limit; ++attempt) {
        const DtRead d = parseDT(line, p, recv);
        // A date without a time does not end the search, but the first time of day found does,
        // even if it is then refused.
        if (d.found && d.parts.hasTime) {
          const Time t = d.parts.resolve(recv, zoneMin).first;
          if (!t.isZero() && t <= latest) {
            h.when = t;
            h.why = "mail:time";
          }
          break;
        }
        const size_t sp = line.find(' ', p);
        if (sp == std::string_view::npos) break;
        p = sp + 1;
      }
      out.push_back(std::move(h));
    }
  }
  return out;
}

// Copies what sofSuggestFrom() needs, since that runs without the lock and must not hold
// references into the app state. The caller holds App::mu.
sofInputs sofGather(App& a, const SOF& s) {
  sofInputs in{.s = s, .win = sofWindow(a, s), .profileTZ = a.profile.tz};
  for (const Report& r : reportsOf(a).reports)
    if (sofPortMatch(s.port, r)) in.reports.push_back(r);
  const PortCall* call = nullptr;
  for (const PortCall& c : reportsOf(a).ports)
    if (c.id == s.portCall) {
      call = &c;
      break;
    }
  // Mails are chosen by their relation to the call, so without one only the reports are handed on.
  if (!call) return in;
  in.hasCall = true;
  in.callTZ = call->tz;
  // Mails may come up to a day after the window's end, since they can tell of earlier facts. The
  // time of each fact is still checked against the window itself.
  const Time last = in.win.second.add(hours(24));
  // The body's own text is cut out later, without the lock.
  const auto take = [&](const MailItem& m) {
    if (m.received < in.win.first || m.received > last || !portRelated(a, m, call)) return;
    in.mails.push_back({m.id, m.subject, m.body, m.received});
  };
  // A mail present in both lists does no harm: its second set of facts matches the first and is
  // dropped when candidates are merged.
  for (const MailItem& m : mailOf(a).cache.inbox) take(m);
  for (const MailItem& m : mailOf(a).files) take(m);
  return in;
}

// Needs no app lock, as it works on copies. Gathers candidates from reports, GPS stops and mails,
// then keeps one for each fact, preferring reports, then GPS, then mail. A null GPS service just
// leaves out that source.
std::vector<SOFEvent> sofSuggestFrom(const sofInputs& in, gpsSvc* gps) {
  const auto [from, to] = in.win;
  std::vector<SOFEvent> cand;
  const Time until = to.add(minutes(1));
  const auto add = [&](const Time& t, std::string_view code, std::string_view src,
                       std::string_view ref, std::string why, std::vector<std::string> alt) {
    // The zero time means that the source had none, so callers can pass missing times on without a
    // check. The extra minute lets in events right at the window's end.
    if (t.isZero() || t < from || t > until) return;
    cand.push_back(SOFEvent{.code = std::string(code),
                            .when = toMinute(t),
                            .src = std::string(src),
                            .ref = std::string(ref),
                            .why = std::move(why),
                            .alt = std::move(alt)});
  };
  for (const Report& r : in.reports) {
    const fields f{r.fields};
    const int tz = f.tz(in.profileTZ);
    const auto lt = [&](std::string_view d, std::string_view t) {
      const TimeRead tr = f.lt(d, t, tz);
      return tr.present ? tr.t : Time{};
    };
    const std::string why = "report:" + r.type;
    const auto rep = [&](const Time& t, std::string_view code) {
      add(t, code, "report", r.id, why, {});
    };
    if (r.type == "nor") {
      rep(r.when, "nor_tendered");
    } else if (r.type == "anchor") {
      // A drifting ship reports in the same form but has no anchor down.
      if (f.s("status") != "drifting") rep(lt("anchDate", "anchTime"), "anch_dropped");
    } else if (r.type == "arrival") {
      rep(r.when, "eosp");
      rep(lt("anchDate", "anchTime"), "anch_dropped");
      rep(lt("pobDate", "pobTime"), "pob");
      rep(lt("afDate", "afTime"), "all_fast");
    } else if (r.type == "departure") {
      rep(lt("llDate", "llTime"), "last_line");
      rep(r.when, "cosp");
    }
  }
  if (gps) {
    // The log is read from two hours before the window, so that a stop already under way at its
    // start can be recognised.
    const std::vector<gpsStop> stops = gpsStops(gps->Log(from.add(-hours(2)), to), from, to);
    for (size_t i = 0; i < stops.size(); ++i) {
      // With several stops the last is taken for the berth and the others for anchorages; a single
      // stop counts as anchorage. This is a guess, so both readings go along as alternatives.
      const bool berth = i + 1 == stops.size() && stops.size() > 1;
      add(stops[i].Start, berth ? "all_fast" : "anch_dropped", "gps", "", "gps:stop",
          {"anch_dropped", "all_fast"});
      // A stop without an end is still going on and gives no departure event.
      if (!stops[i].End.isZero())
        add(stops[i].End, berth ? "last_line" : "anch_aweigh", "gps", "", "gps:move",
            {"anch_aweigh", "last_line"});
    }
  }
  for (const sofInputs::mail& m : in.mails) {
    // The line break keeps the subject apart from the body, so a phrase in the subject does not
    // pick up a time from the first body line.
    const std::string text = m.subject + "\n" + cleanBody(m.body, false);
    for (const sofHit& h : sofMailFacts(text, m.recv, in.callTZ))
      add(h.when, h.code, "mail", m.id, h.why, {});
  }
  const auto rank = [](const std::string& src) {
    return src == "report" ? 0 : src == "gps" ? 1 : 2;
  };
  // The order decides which candidate survives, because the first one taken for a fact shuts out
  // later ones.
  std::stable_sort(cand.begin(), cand.end(), [&](const SOFEvent& x, const SOFEvent& y) {
    const int rx = rank(x.src), ry = rank(y.src);
    return rx != ry ? rx < ry : x.when < y.when;
  });
  // Same fact means the same code, or one of the candidate's alternatives, less than two hours
  // apart. A GPS "anch_dropped" at 10:00 gives way to "all_fast" at 11:30; at 12:00 exactly both
  // would stay.
  const auto near = [](const SOFEvent& c, const std::string& code, const Time& t) {
    const bool same = code == c.code || std::find(c.alt.begin(), c.alt.end(), code) != c.alt.end();
    return same && absDiff(c.when, t) < hours(2);
  };
  std::vector<SOFEvent> taken;
  for (SOFEvent& c : cand) {
    // Built from source, code and minute, for instance "gps:all_fast:202603101234". Stored
    // dismissals are compared with this text, so a change of format would bring dismissed
    // suggestions back.
    c.key = c.src + ":" + c.code + ":" + keyStamp(c.when);
    if (std::find(in.s.dismissed.begin(), in.s.dismissed.end(), c.key) != in.s.dismissed.end())
      continue;
    if (std::any_of(in.s.events.begin(), in.s.events.end(),
                    [&](const SOFEvent& e) { return !e.when.isZero() && near(c, e.code, e.when); }))
      continue;
    // Only candidates already accepted block others. A dismissed one does not, so another source
    // may still offer the same fact.
    if (std::any_of(taken.begin(), taken.end(),
                    [&](const SOFEvent& e) { return near(c, e.code, e.when); }))
      continue;
    taken.push_back(std::move(c));
  }
  std::stable_sort(taken.begin(), taken.end(),
                   [](const SOFEvent& x, const SOFEvent& y) { return x.when < y.when; });
  return taken;
}

// The lock is held only for the copying, so the slow part, reading the GPS log and cleaning mail
// bodies, does not block other requests.
std::vector<SOFEvent> sofSuggest(App& a, const SOF& s) {
  sofInputs in;
  gpsSvc* gps = nullptr;
  {
    std::lock_guard lock(a.mu);
    in = sofGather(a, s);
    gps = navd(a)->gps.get();  // made once and never replaced
  }
  return sofSuggestFrom(in, gps);
}

// Each row holds local date, local time, UTC time with its day, event text and note. For 23:30 UTC
// on 10 March 2026 in a zone two hours ahead: "11 MAR 2026", "0130", "2330 (10 MAR)". The UTC day
// is given because it can differ from the local one.
std::vector<std::vector<std::string>> sofRows(const SOF& s) {
  std::vector<std::vector<std::string>> out;
  const auto day = [](const Civil& c) {
    return fmt::format("{:02d} {}", c.day, toUpper(monthAbbr(c.month)));
  };
  for (const SOFEvent& e : s.events) {
    const Civil l = e.when.in(s.tz).civil(), u = e.when.toUTC().civil();
    std::string what = e.label;
    // The user's own label comes first, then the catalogue text, and the bare code if the
    // catalogue does not know it.
    if (what.empty()) {
      const sofCode* c = sofCodeOf(e.code);
      what = c ? std::string(c->en) : e.code;
    }
    out.push_back({fmt::format("{} {:04d}", day(l), l.year),
                   fmt::format("{:02d}{:02d}", l.hour, l.minute),
                   fmt::format("{:02d}{:02d} ({})", u.hour, u.minute, day(u)), what, e.note});
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> sofSummary(const SOF& s) {
  // Goes through the events outside and the codes inside, so the earliest event with any of the
  // codes is found, whatever the order of the codes.
  const auto first = [&s](std::initializer_list<std::string_view> codes) -> const SOFEvent* {
    for (const SOFEvent& e : s.events)
      for (std::string_view c : codes)
        if (e.code == c) return &e;
    return nullptr;
  };
  const auto last = [&s](std::initializer_list<std::string_view> codes) -> const SOFEvent* {
    for (auto it = s.events.rbegin(); it != s.events.rend(); ++it)
      for (std::string_view c : codes)
        if (it->code == c) return &*it;
    return nullptr;
  };
  std::vector<std::pair<std::string, std::string>> out;
  const auto row = [&out](const char* label, const SOFEvent* a, const SOFEvent* b) {
    // A line appears only when both ends exist and the second is later, so missing or reversed
    // times give no zero or negative duration.
    if (a && b && b->when > a->when) out.emplace_back(label, sofDuration(b->when.sub(a->when)));
  };
  row("NOR tendered to all fast", first({"nor_tendered"}), first({"all_fast"}));
  // Runs from the first start to the last completion, so stoppages and a pause between two cargoes
  // are included.
  row("Cargo operations", first({"comm_load", "comm_disch"}), last({"compl_load", "compl_disch"}));
  row("Total time in port (EOSP to COSP)", first({"eosp"}), last({"cosp"}));
  return out;
}

namespace {

// The minutes count from a base time 72 hours before departure, and may be negative: -30 is half
// an hour before the base.
struct demoEvent {
  std::string_view code;
  int min;
  std::string_view note;
};
constexpr demoEvent kDemoEvents[] = {
    {"eosp", -30, ""},
    {"anch_dropped", 0, "Outer anchorage, 7 shackles in water"},
    {"nor_tendered", 15, ""},
    {"free_pratique", 210, "Granted by radio"},
    {"anch_aweigh", 1800, ""},
    {"pob", 1860, ""},
    {"first_line", 1950, ""},
    {"all_fast", 1992, ""},
    {"nor_accepted", 2010, "As per C/P terms"},
    {"gangway", 2016, ""},
    {"surveyor_ob", 2040, "Draft surveyor and agent"},
    {"draft_initial", 2058, ""},
    {"comm_load", 2160, ""},
    {"stoppage", 3000, "Rain"},
    {"resumed", 3150, ""},
    {"compl_load", 4008, ""},
    {"draft_final", 4038, ""},
    {"docs_ob", 4164, ""},
    {"pob_dep", 4194, ""},
};

}  // namespace

// Adds a sample statement if the matching port call exists. Without it nothing is added, yet the
// list is still saved and the result of saving returned.
Status seedSOF(App& a, const Time&, const Time& dep) {
  for (const PortCall& c : reportsOf(a).ports) {
    if (c.id != "pc-rbay") continue;
    SOF s = newSOF(a, &c);
    s.id = "sof-rbay";
    s.op = "load";
    s.berth = "Berth 306, Coal Terminal";
    s.cargo = "Steam coal in bulk";
    s.qty = "64500";
    s.unit = "MT";
    // Cut to the whole minute so that the sample times look like entered ones. The last event, at
    // 4194 minutes, falls 126 minutes before departure.
    const Time base = toMinute(dep.add(-hours(72)));
    for (const demoEvent& d : kDemoEvents)
      s.events.push_back(SOFEvent{.id = newID(),
                                  .code = std::string(d.code),
                                  .when = base.add(minutes(d.min)),
                                  .src = "manual",
                                  .note = std::string(d.note)});
    s.remarks = "Weather: fine. Loading stopped due to rain as per terminal.";
    (void)s.normalize();  // every demo event has a time
    s.created = base;
    s.updated = dep.toUTC();
    sofsOf(a).push_back(std::move(s));
    break;
  }
  return saveSOFs(a);
}

}  // namespace brinmar
