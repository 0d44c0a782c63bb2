// The notice of readiness, the ETA notice, the bunker report and the default recipients.

#include <fmt/format.h>

#include <cmath>

#include "core/addrs.h"
#include "core/clock.h"
#include "core/templates.h"
#include "platform/text.h"
#include "reports/rctx.h"
#include "reports/render.h"

namespace brinmar {
namespace {

// "05 MAR 2025 at 1430 hrs LT".
std::string atHrs(const Time& t, int tz) {
  return capsDate(t, tz) + " at " + hhmm(t, tz) + " hrs LT";
}

}  // namespace

// Errors are recorded while the letter is still built to its end, with gaps where a value failed.
// The time returned is that of the tender, not of the arrival.
CheckedTime rctx::nor() {
  const std::string portName = port();
  const CheckedTime A = timeLT("arrDate", "arrTime", false);
  const CheckedTime T = timeLT("date", "time", true);
  // Compared only when both times were read. Equal times pass; a tender at 14:30 against an
  // arrival at 15:00 is an error on date.
  if (A.ok && T.ok && T.t < A.t) err("date", "order");
  // Only the exact lower-case word selects loading; "Load" or an empty field gives discharge.
  const std::string op = f.s("op") == "load" ? "load" : "discharge";
  const std::string cargo = toUpper(f.s("cargo"));
  if (cargo.empty()) err("cargo", "req");
  const Checked q = val("cargoQty", false, 0, 600000);
  const std::string vessel = p.VesselFull();
  const std::string ship = vessel.empty() ? "the vessel" : vessel;
  std::string portText = toUpper(portName);
  if (!f.s("place").empty()) portText += " (" + toUpper(f.s("place")) + ")";
  const std::string addressee = f.s("addressee").empty()
                                    ? "Charterers, Shippers, Receivers and all concerned"
                                    : "Messrs. " + std::string(f.s("addressee"));
  add("title", "NOTICE OF READINESS");
  add("gap");
  kv("TO", addressee);
  kv("VESSEL", p.imo.empty() ? ship : ship + " (IMO " + p.imo + ")");
  kv("PORT", portText);
  add("gap");
  add("para", "Dear Sirs,");
  const std::string arrived = A.ok ? atHrs(A.t, tz) : "______";
  std::string cp;
  if (!f.s("cpDate").empty()) {
    // This date has no time zone, so it is formatted at offset 0; a negative tz would turn
    // midnight into the day before. An unreadable date is an error and leaves the clause out.
    if (auto d = parseYMD(f.s("cpDate")))
      cp = " dated " + capsDate(*d, 0);
    else
      err("cpDate", "date");
  }
  add("para", "This is to notify you that " + (vessel.empty() ? ship : "the " + ship) +
                  ", under my command, arrived at " + portText + " on " + arrived +
                  " and is now in all respects ready to " + op + " her cargo of " +
                  cargoText(q.ok, cargo, q.v) +
                  " in accordance with all terms, conditions and exceptions of the Charter Party" +
                  cp + ".");
  if (T.ok)
    add("para", "Notice of Readiness tendered on " + capsDate(T.t, tz) + " at " + hhmm(T.t, tz) +
                    " hrs LT (" + tzLabel(tz) + ").");
  if (!f.s("remarks").empty()) add("para", std::string(f.s("remarks")));
  add("para", "Please acknowledge receipt of this Notice of Readiness.");
  add("sig", "Yours faithfully,\n\n" + p.SignatureText());
  add("gap");
  add("para", "NOR received / accepted on ______________ at ________ hrs LT");
  add("para", "For and on behalf of: ______________________________");
  return T;
}

// The time returned is the moment of writing, marked ok whatever the ETA fields hold. The ETA
// itself travels in res.eta, which is not set here when it can't be read.
CheckedTime rctx::etaNotice() {
  std::string hours(f.s("hours"));
  if (hours != "12" && hours != "24" && hours != "48" && hours != "72") hours = "72";
  tok["HOURS"] = hours;
  const std::string portName = port();
  // One reading of the clock serves the past check, the hours left and the returned time, so they
  // agree with each other.
  const Time at = now();
  const CheckedTime E = timeLT("etaDate", "etaTime", true);
  if (E.ok) {
    res.eta = E.t;
    if (E.t < at) warn("etaDate", "etapast");
    // The difference counts microseconds, 3.6e9 to the hour, and keeps its sign: an ETA three
    // hours ago gives -3.0.
    res.computed["hoursLeft"] = fmtNum(1, double(E.t.sub(at).count()) / 3.6e9);
  }
  const std::string vessel = p.VesselFull();
  std::string ship = vessel.empty() ? "the vessel" : vessel;
  if (!vessel.empty() && (!p.imo.empty() || !p.callSign.empty())) {
    std::vector<std::string> ids;
    if (!p.imo.empty()) ids.push_back("IMO " + p.imo);
    if (!p.callSign.empty()) ids.push_back("call sign " + toUpper(p.callSign));
    ship += " (" + joined(ids, ", ") + ")";
  }
  std::string portText = toUpper(portName);
  if (!f.s("place").empty()) portText += " " + toUpper(f.s("place"));
  add("para", "Dear Sirs,");
  add("para", "Good day.");
  const std::string etaText =
      E.ok ? atHrs(E.t, tz) + " (" + capsDateTime(E.t, 0) + " UTC)" : "______";
  if (f.s("revised") == "1") {
    add("para", "Please be advised that the ETA of " + ship + " at " + portText +
                    " has been revised to " + etaText + ", WP/AGW.");
    // "2025-03-04 18:00": a date, one blank, hours and minutes.
    const std::string_view prev = f.s("prevEta");
    // The length is tested first so that index 10 exists and something follows the blank. In the
    // sample, characters 0 to 9 are the date and 11 to 15 the time. An unreadable half drops the
    // sentence without an error.
    if (prev.size() > 11 && prev[10] == ' ') {
      auto d = parseYMD(prev.substr(0, 10));
      auto hm = parseHM(prev.substr(11));
      if (d && hm) {
        const Civil c = d->civil();
        // The typed hour is taken as local at the report's tz, and atHrs converts back with the
        // same tz, so 18:00 prints as 1800 at any offset.
        const Time t = Time::fromCivil(c.year, c.month, c.day, hm->first, hm->second, 0, 0, tz);
        add("para", "Previously advised ETA: " + atHrs(t, tz) + ".");
      }
    }
    add("para",
        "This is our revised ETA notice. Further notices will follow as per your requirements.");
  } else {
    add("para", "Please be advised that " + ship + " is expected to arrive at " + portText +
                    " on " + etaText + ", WP/AGW.");
    add("para", "This is our " + hours + " hrs ETA notice.");
  }
  drafts();
  const std::string cargo = toUpper(f.s("cargo"));
  // Read even when no cargo is named, so a quantity out of range is still reported; the line
  // itself needs the name.
  const Checked q = val("cargoQty", false, 0, 600000);
  if (!cargo.empty()) kv("CARGO ON BOARD", cargoText(q.ok, cargo, q.v));
  std::vector<std::string> asks;
  if (f.s("reqBerth") == "1") asks.emplace_back("kindly advise berthing prospects");
  if (f.s("reqPilot") == "1") asks.emplace_back("please confirm pilot boarding time and place");
  if (f.s("reqAgency") == "1")
    asks.emplace_back("please advise any pre-arrival requirements and documents needed");
  add("gap");
  if (!asks.empty()) {
    std::string s = joined(asks, "; ") + ".";
    // Any of the three requests can come first, so the capital is set after joining. The cast
    // matters because toupper is undefined for a negative char.
    s[0] = char(std::toupper(static_cast<unsigned char>(s[0])));
    add("para", s);
  }
  if (!f.s("remarks").empty()) add("para", std::string(f.s("remarks")));
  add("para", "Please pass this notice to all concerned.");
  add("sig", "Best regards,\n" + p.SignatureText());
  return {.t = at, .ok = true};
}

// ROB before is the last reported figure plus bunkers taken since, unless one is typed; ROB after
// adds this quantity. skipId goes to prevROB so that a stored report rendered again is not its own
// predecessor.
CheckedTime rctx::bunker(const std::string& skipId) {
  header("bunker");
  kv("PORT", toUpper(port()));
  const CheckedTime T = timeLT("date", "time", true);
  if (T.ok) kv("COMPLETED", ltUTC(T.t));
  std::string grade = toLower(f.s("grade"));
  // fw is refused even if it has a name. Clearing grade makes the later steps skip the name and
  // the history, and keeps at() from being asked for a missing key.
  if (!gradeNames().contains(grade) || grade == "fw") {
    err("grade", "req");
    grade.clear();
  }
  tok["GRADE"] = grade.empty() ? "" : gradeNames().at(grade);
  const std::string unit(gradeUnit(grade));
  const Checked Q = val("qty", true, 0.001, 100000);
  if (!grade.empty()) kv("GRADE", gradeNames().at(grade));
  if (Q.ok) kv("QUANTITY", fmtNum(3, Q.v) + " " + unit);
  if (!f.s("bdn").empty())
    kv("BDN NO.", toUpper(f.s("bdn")));
  else
    err("bdn", "req");
  if (!f.s("supplier").empty()) kv("SUPPLIER / BARGE", toUpper(f.s("supplier")));
  if (const Checked d = val("density", false, 0.6, 1.2); d.ok)
    kv("DENSITY @15C", fmtNum(4, d.v) + " KG/L");
  if (const Checked s = val("sulphur", false, 0, 5); s.ok) kv("SULPHUR", fmtNum(2, s.v) + " % M/M");

  std::optional<double> B, C;
  if (!grade.empty()) {
    const Report* R = prevROB(T.ok ? T.t : Time{}, skipId);
    if (R) {
      if (const NumRead r = fields{R->fields}.num("rob_" + grade); r.present) {
        // One second is taken off so that a bunkering at this very time, such as the stored copy
        // of this report, is not counted in the ROB before.
        const auto got = T.ok ? bunkered(R->when, T.t.add(-std::chrono::seconds(1)))
                              : std::map<std::string, double>{};
        auto g = got.find(grade);
        B = r.v + (g == got.end() ? 0 : g->second);
        res.computed["robBefore"] = fmtNum(1, *B);
        res.prev = PrevInfo{.id = R->id,
                            .type = R->type,
                            .when = R->when,
                            .tz = tzText(fields{R->fields}.s("tz"), tz)};
      }
    }
  }
  // A typed figure replaces the one from history, while an unreadable one is an error and leaves
  // it in force. The computed entry keeps the historical figure either way.
  if (const NumRead b = f.num("robBefore"); b.bad)
    err("robBefore", "num");
  else if (b.present)
    B = b.v;
  if (B && Q.ok) {
    C = *B + Q.v;
    res.computed["robAfter"] = fmtNum(1, *C);
  }
  std::optional<double> after = C;
  bool typedAfter = false;
  if (const NumRead a = f.num("robAfter"); a.bad) {
    err("robAfter", "num");
  } else if (a.present) {
    after = a.v;
    typedAfter = true;
  }
  if (B) kv("ROB BEFORE", fmtNum(1, *B) + " " + unit);
  if (after) {
    kv("ROB AFTER", fmtNum(1, *after) + " " + unit);
    // A typed figure is printed as it stands and compared with the sum: with 650.3 before and 500
    // received, 1151.0 is 0.7 off and warns, 1150.7 is 0.4 off and does not.
    if (typedAfter && B && Q.ok && std::fabs(*after - (*B + Q.v)) > 0.5)
      warn("robAfter", "mismatch");
  }
  remarks();
  closing("Best regards,");
  return T;
}

// Gives group ids, not addresses, as {to, cc}; resolveGroups turns ids into addresses. Ids of one
// kind keep the profile's order, and an unknown report kind yields two empty lists.
Recipients defaultRecipients(const Profile& p, std::string_view kind, std::string_view port) {
  std::vector<std::string> agent, company, technical, charterer;
  if (const Group* g = p.agentFor(port)) agent.push_back(g->id);
  for (const Group& g : p.groups) {
    if (g.kind == "company") company.push_back(g.id);
    if (g.kind == "technical") technical.push_back(g.id);
    if (g.kind == "charterer") charterer.push_back(g.id);
  }
  auto cat = [](std::initializer_list<const std::vector<std::string>*> parts) {
    std::vector<std::string> out;
    for (const auto* v : parts) out.insert(out.end(), v->begin(), v->end());
    return out;
  };
  if (kind == "noon") return {cat({&company, &charterer}), technical};
  if (kind == "arrival" || kind == "departure" || kind == "anchor")
    return {cat({&company, &charterer, &agent}), technical};
  if (kind == "nor") return {cat({&charterer, &agent}), company};
  if (kind == "eta") return {agent, cat({&charterer, &company})};
  if (kind == "bunker") return {cat({&technical, &company}), {}};
  return {};
}

// An entry with @ is taken as an address and passes through. Anything else is looked up as a group
// id, where the first match counts and an id not found is dropped without notice.
std::vector<std::string> resolveGroups(const Profile& p, const std::vector<std::string>& entries) {
  std::vector<std::string> out;
  for (const std::string& e : entries) {
    if (e.find('@') != std::string::npos) {
      out.push_back(e);
      continue;
    }
    for (const Group& g : p.groups)
      if (g.id == e) {
        out.insert(out.end(), g.emails.begin(), g.emails.end());
        break;
      }
  }
  // Cleaning comes last, over the whole list, so that an address shared by two groups appears
  // once.
  return cleanAddrs(out);
}

}  // namespace brinmar
