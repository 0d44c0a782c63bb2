#include "reports/portcalls.h"

#include <algorithm>
#include <chrono>

#include "core/addrs.h"
#include "core/clock.h"
#include "core/demo.h"
#include "core/state.h"
#include "core/tables.h"
#include "core/words.h"
#include "platform/names.h"
#include "platform/text.h"

namespace brinmar {
namespace {

std::string key(std::string_view s) { return toLower(trimSpace(s)); }

std::string field(const Report& r, const char* name) {
  auto it = r.fields.find(name);
  return it == r.fields.end() ? std::string() : std::string(trimSpace(it->second));
}

bool sameDomain(std::string_view addr, const std::string& senderDomain) {
  const std::string d = domainOf(addr);
  return !d.empty() && d == senderDomain;
}

}  // namespace

void to_json(Json& j, const NoticeSlot& s) {
  j = Json::object();
  j["hours"] = s.hours;
  j["at"] = s.at;
  j["status"] = s.status;
  if (!s.report.empty()) j["report"] = s.report;
  if (s.sentAt) j["sentAt"] = *s.sentAt;
}

const PortCall* currentPort(const App& a) {
  const PortCall* cand = nullptr;
  for (const PortCall& c : reportsOf(a).ports) {
    if (c.status == "departed") continue;
    if (c.status == "arrived") return &c;
    if (!cand || (c.eta && (!cand->eta || *c.eta < *cand->eta))) cand = &c;
  }
  return cand;
}

PortCall* currentPort(App& a) {
  return const_cast<PortCall*>(currentPort(static_cast<const App&>(a)));
}

std::optional<Time> currentETA(App& a) {
  if (const PortCall* c = currentPort(a); c && c->eta) return c->eta;
  const Report* r = latestOf(reportsOf(a).reports, {"noon", "eta", "departure"});
  return r ? r->eta : std::nullopt;
}

bool portRelated(App& a, const MailItem& m, const PortCall* call) {
  if (!call) return false;
  const std::string senderDomain = domainOf(m.senderAddr);
  for (const Group& g : a.profile.groups) {
    if (g.id != call->agent) continue;
    for (const std::string& e : g.emails)
      if (equalFold(e, m.senderAddr) || sameDomain(e, senderDomain)) return true;
    break;
  }
  if (const Group* g = a.profile.agentFor(call->port))
    for (const std::string& e : g->emails)
      if (sameDomain(e, senderDomain)) return true;
  const std::string port = key(call->port);
  // The port is looked for where a subject names it, not through outside text of any length.
  return !port.empty() &&
         toLower(firstRunes(m.subject, kPortSubjectRead)).find(port) != std::string::npos;
}

PortCall* portByName(App& a, std::string_view name, bool create) {
  const std::string k = key(name);
  if (k.empty()) return nullptr;
  for (PortCall& c : reportsOf(a).ports)
    if (toLower(c.port) == k && c.status != "departed") return &c;
  if (!create) return nullptr;
  PortCall c;
  c.id = newID();
  c.port = titleWords(trimSpace(name));
  c.tz = a.profile.tz;
  if (auto it = portTZ().find(k); it != portTZ().end()) c.tz = it->second;
  if (const Group* g = a.profile.agentFor(name)) c.agent = g->id;
  c.status = "planned";
  c.created = now();
  reportsOf(a).ports.push_back(std::move(c));
  return &reportsOf(a).ports.back();
}

void setETA(App& a, PortCall& call, const Time& eta, const Report& r) {
  const std::optional<Time> old = call.eta;
  call.eta = eta;
  if (!old || call.status != "planned") return;
  if (!call.etaAdvised) call.etaAdvised = old;
  const double limitH = a.profile.etaJumpH > 0 ? a.profile.etaJumpH : 2;
  const auto limit =
      std::chrono::duration_cast<Micros>(std::chrono::duration<double, std::ratio<3600>>(limitH));
  const Micros moved = eta.sub(*call.etaAdvised);
  if (moved > limit || -moved > limit)
    call.etaJump = EtaJump{.from = *call.etaAdvised, .to = eta, .at = now(), .report = r.id};
  else
    call.etaJump.reset();
}

void syncPortCalls(App& a, const Report& r) {
  if (r.type == "eta") {
    if (PortCall* c = portByName(a, field(r, "port"), true)) {
      if (r.eta) c->eta = r.eta;
      c->etaJump.reset();
      if (c->eta) c->etaAdvised = c->eta;
      if (field(r, "revised") != "1") c->notices[field(r, "hours")] = r.id;
    }
  } else if (r.type == "noon") {
    PortCall* c = portByName(a, field(r, "to"), true);
    if (c && r.eta) setETA(a, *c, *r.eta, r);
  } else if (r.type == "arrival") {
    if (PortCall* c = portByName(a, field(r, "port"), true)) {
      c->ata = r.when;
      c->status = "arrived";
    }
  } else if (r.type == "departure") {
    const std::string port = key(field(r, "port"));
    for (PortCall& c : reportsOf(a).ports) {
      if (toLower(c.port) != port || c.status == "departed") continue;
      c.atd = r.when;
      c.status = "departed";
    }
    PortCall* next = portByName(a, field(r, "nextPort"), true);
    if (next && r.eta) setETA(a, *next, *r.eta, r);
  }
}

std::vector<NoticeSlot> noticePlan(App& a, const PortCall* call) {
  std::vector<NoticeSlot> out;
  if (!call || !call->eta) return out;
  const Time t = now();
  for (int hours : {72, 48, 24, 12}) {
    NoticeSlot s{.hours = hours, .at = call->eta->add(-std::chrono::hours(hours))};
    if (auto it = call->notices.find(std::to_string(hours)); it != call->notices.end()) {
      s.status = "sent";
      s.report = it->second;
      for (const Report& r : reportsOf(a).reports)
        if (r.id == s.report) {
          s.sentAt = r.created;
          break;
        }
    } else {
      s.status = "planned";
      if (t >= s.at && t < *call->eta && call->status == "planned") s.status = "due";
    }
    out.push_back(std::move(s));
  }
  // Only the latest slot whose time has come stays due.
  auto last =
      std::find_if(out.rbegin(), out.rend(), [](const NoticeSlot& s) { return s.status == "due"; });
  if (last != out.rend())
    for (auto it = std::next(last); it != out.rend(); ++it)
      if (it->status == "due") it->status = "missed";
  return out;
}

Status addReport(App& a, const Report& r) {
  ReportsState& st = reportsOf(a);
  std::vector<Report> reportsBefore = st.reports;
  std::vector<PortCall> portsBefore = st.ports;
  st.reports.push_back(r);
  std::stable_sort(st.reports.begin(), st.reports.end(),
                   [](const Report& x, const Report& y) { return x.when > y.when; });
  if (st.reports.size() > kReportsMax) st.reports.resize(kReportsMax);
  syncPortCalls(a, r);
  if (Status saved = a.save("reports.json"); !saved) {
    st.reports = std::move(reportsBefore);
    st.ports = std::move(portsBefore);
    return saved;
  }
  Status saved = a.save("portcalls.json");
  if (saved) return saved;
  st.ports = std::move(portsBefore);
  // The report comes off the file again; should the disk refuse that too, memory keeps the
  // history the file holds. Either way the refused calls are the answer.
  std::swap(st.reports, reportsBefore);
  if (!a.save("reports.json")) std::swap(st.reports, reportsBefore);
  return saved;
}

void seedPortCalls(App& a, const Time& now) {
  const Time eta = demoPortETA(now);
  const Time departure = demoDeparture(now);
  const Time ata = departure.add(-std::chrono::hours(72));
  reportsOf(a).ports = {
      PortCall{.id = "pc-rbay",
               .port = "Richards Bay",
               .tz = 120,
               .agent = "g-agt-rbay",
               .ata = ata,
               .atd = departure,
               .status = "departed",
               .created = ata},
      PortCall{.id = "pc-sin",
               .port = "Singapore",
               .tz = 480,
               .agent = "g-agt-sin",
               .eta = eta,
               .status = "planned",
               .notes = "Eastern Anchorage, then Jurong berth for discharge. Bunkers VLSFO 600 MT "
                        "by barge.",
               .crewList = true,
               .created = departure},
  };
}

}  // namespace brinmar
