#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include "app/clock.h"
#include "forms/datefmt.h"
#include "forms/values.h"
#include "platform/text.h"
#include "ship/derive_auto.h"
#include "ship/shipfile.h"

namespace brinmar::docs {
namespace {

using brinmar::Json;
using Keys = std::initializer_list<std::string_view>;

// Source and time of a value built from stored keys: the first own source, else "mail";
// the latest time.
ShipGot combined(const ShipFile& s, Keys keys, std::string v) {
  ShipGot g{std::move(v), {}, {}};
  bool mail = false;
  for (std::string_view k : keys) {
    auto r = s.rawOK(k);
    if (!r) continue;
    if (g.src.empty() && !r->src.empty() && r->src != "mail") g.src = r->src;
    mail = mail || r->src == "mail";
    g.at = std::max(g.at, r->at);
  }
  if (g.src.empty() && mail) g.src = "mail";
  return g;
}

ShipGot joinRule(const ShipFile& s, Keys keys, std::string_view sep) {
  std::string v;
  for (std::string_view k : keys) {
    const std::string part = s.Get(k).v;
    if (part.empty()) return {};
    if (!v.empty()) v += sep;
    v += part;
  }
  return combined(s, keys, std::move(v));
}

template <typename Row>
ShipGot fromList(const ShipList<Row>& l, std::string v) {
  if (v.empty()) return {};
  return {std::move(v), l.src, l.at};
}

// Midnight UTC of a yyyy-mm-dd date, or none.
std::optional<Time> ymd(std::string_view text) {
  int y = 0, m = 0, d = 0;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !fixedDigits(text, 0, 4, y) ||
      !fixedDigits(text, 5, 2, m) || !fixedDigits(text, 8, 2, d) || isoDate(y, m, d).empty())
    return std::nullopt;
  return Time::fromCivil(y, m, d);
}

// "yyyy-mm-dd HH:MM" (or with "T", as splitDT reads it) as UTC, or none.
std::optional<Time> ymdHM(std::string_view text) {
  const auto [date, time] = splitDT(text);
  auto day = ymd(date);
  int h = 0, mi = 0;
  if (!day || time.size() != 5 || time[2] != ':' || !fixedDigits(time, 0, 2, h) ||
      !fixedDigits(time, 3, 2, mi) || h > 23 || mi > 59)
    return std::nullopt;
  return day->add(std::chrono::hours(h) + std::chrono::minutes(mi));
}

std::string fullName(const CrewMember& c) {
  return std::string(trimSpace(std::string(trimSpace(c.given)) + " " + c.family));
}

ShipGot certField(const ShipFile& s, std::string_view code, std::string_view field) {
  const auto list = s.CertList();
  auto c = s.certByCode(code);
  if (!c) return {};
  std::string v = field == "no"       ? c->number
                  : field == "issuer" ? c->issuer
                  : field == "issued" ? c->issued
                  : field == "exp"    ? c->expires
                                      : std::string();
  return fromList(list, std::move(v));
}

ShipGot fromMaster(const ShipFile& s, std::string CrewMember::*field) {
  auto m = s.master();
  return m ? fromList(s.CrewList(), (*m).*field) : ShipGot{};
}

}  // namespace

std::string portCountry(const PortRow& p) {
  if (!p.country.empty() && toLower(p.port).find(toLower(p.country)) == std::string::npos)
    return p.port + ", " + p.country;
  return p.port;
}

std::string trimFloat(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string s = buf;
  while (s.ends_with('0')) s.pop_back();
  if (s.ends_with('.')) s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

namespace {

// The quantity of the one stores row whose article's first word is the kind's ("Beer 0.33 l"
// for beer); none when no row or more than one is.
ShipGot storeQty(const ShipFile& s, std::string_view kind) {
  static constexpr std::pair<std::string_view, std::string_view> kStems[] = {
      {"cigarettes", "cigarette"}, {"cigars", "cigar"}, {"tobacco", "tobacco"},
      {"spirits", "spirit"},       {"beer", "beer"},    {"wine", "wine"}};
  std::string_view stem;
  for (const auto& [k, st] : kStems) {
    if (k == kind) stem = st;
  }
  if (stem.empty()) return {};
  const StoreRow* hit = nullptr;
  for (const StoreRow& r : s.stores) {
    std::string word = toLower(trimSpace(r.item));
    word.resize(std::min(word.find_first_of(" ,(/"), word.size()));
    if (word.ends_with('s')) word.pop_back();
    if (word != stem || trimSpace(r.qty).empty()) continue;
    if (hit) return {};
    hit = &r;
  }
  if (!hit) return {};
  return {std::string(trimSpace(hit->qty)), "manual", s.storesAt};
}

}  // namespace

ShipGot ShipFile::derive(std::string_view key) const {
  if (key == "doc.date") return {formatDate(now().toUTC()), "derived", now()};
  if (key == "rob.fo") {
    auto hfo = parseNum(rawV("rob.hfo")), vlsfo = parseNum(rawV("rob.vlsfo"));
    if (!hfo && !vlsfo) return {};
    return combined(*this, {"rob.hfo", "rob.vlsfo"},
                    trimFloat(hfo.value_or(0) + vlsfo.value_or(0)));
  }
  if (key == "voyage.pob" || key == "voyage.crew_count") {
    const auto list = CrewList();
    if (list.rows.empty()) return {};
    long n = long(list.rows.size());
    if (key == "voyage.pob") {
      if (auto pax = parseNum(rawV("voyage.pax_count"))) n += long(std::trunc(*pax));
    }
    return fromList(list, std::to_string(n));
  }
  if (key == "master.nationality") return fromMaster(*this, &CrewMember::nationality);
  if (key == "master.dob") return fromMaster(*this, &CrewMember::dob);
  if (key == "master.passport") return fromMaster(*this, &CrewMember::docNo);
  if (key == "master.coc") return fromMaster(*this, &CrewMember::coc);
  if (key == "crew.chief_officer" || key == "crew.chief_engineer") {
    auto c = key == "crew.chief_officer" ? byRank({"chief officer", "chief mate", "c/o"})
                                         : byRank({"chief engineer", "c/e"});
    return c ? fromList(CrewList(), fullName(*c)) : ShipGot{};
  }
  if (key == "vessel.full_name") {
    const std::string name = rawV("vessel.name");
    if (name.empty()) return {};
    const std::string prefix = rawV("vessel.prefix");
    return combined(*this, {"vessel.name"}, prefix.empty() ? name : prefix + " " + name);
  }
  if (key == "vessel.name_type") return joinRule(*this, {"vessel.name", "vessel.type"}, ", ");
  if (key == "vessel.gt_nt") return joinRule(*this, {"vessel.gt", "vessel.nt"}, " / ");
  if (key == "rob.draft_fa") {
    ShipGot g = joinRule(*this, {"rob.draft_fwd", "rob.draft_aft"}, " / ");
    if (!g.v.empty()) g.v += " m";
    return g;
  }
  if (key == "rob.draft_max") {
    const std::string fwd = rawV("rob.draft_fwd"), aft = rawV("rob.draft_aft");
    auto f = parseNum(fwd), a = parseNum(aft);
    if (!f && !a) return {};
    return combined(*this, {"rob.draft_fwd", "rob.draft_aft"}, !f || (a && *a > *f) ? aft : fwd);
  }
  if (key == "vessel.email_generic") return Get("vessel.email");
  if (key == "agent.contact") {
    const std::string name = rawV("agent.name");
    if (name.empty()) return {};
    const std::string email = rawV("agent.email");
    return combined(*this, {"agent.name"}, email.empty() ? name : name + ", " + email);
  }
  if (key == "voyage.particulars") {
    const std::string last = rawV("voyage.last_port"), port = rawV("voyage.port");
    if (last.empty() || port.empty()) return {};
    std::string v = last + " - " + port;
    if (const std::string next = rawV("voyage.next_port"); !next.empty()) v += " - " + next;
    return combined(*this, {"voyage.last_port", "voyage.port"}, std::move(v));
  }
  if (key == "owner.name_address" || key == "manager.name_address") {
    const std::string who(key.substr(0, key.find('.')));
    const std::string name = rawV(who + ".name"), addr = rawV(who + ".address");
    if (name.empty() || addr.empty()) return {};
    // An address that already names the company is not preceded by the name again.
    const bool named = toLower(addr).find(toLower(name)) != std::string::npos;
    return combined(*this, {who + ".name", who + ".address"}, named ? addr : name + ", " + addr);
  }
  if (key == "voyage.last_port_level") {
    // The last port's call in the list of last ports, else the latest call.
    const auto list = PortList();
    const std::string last = toLower(trimSpace(rawV("voyage.last_port")));
    const PortRow* row = nullptr;
    for (const PortRow& p : list.rows)
      if (!last.empty() && toLower(trimSpace(p.port)) == last) {
        row = &p;
        break;
      }
    if (!row && last.empty() && !list.rows.empty()) row = &list.rows.front();
    return row ? fromList(list, std::string(trimSpace(row->level))) : ShipGot{};
  }
  if (key == "voyage.last_next")
    return joinRule(*this, {"voyage.last_port", "voyage.next_port"}, " / ");
  if (key == "voyage.eta_date" || key == "voyage.etd_date" || key == "voyage.eta_time") {
    ShipGot g = Get(key == "voyage.etd_date" ? "voyage.etd" : "voyage.eta");
    const auto [date, time] = splitDT(g.v);
    g.v = std::string(key == "voyage.eta_time" ? time : date);
    return g.v.empty() ? ShipGot{} : g;
  }
  if (key == "voyage.direction") {
    const ShipGot eta = Get("voyage.eta");
    auto t = ymdHM(eta.v);
    if (!t) return {};
    if (t->add(std::chrono::hours(12)) > now()) return {"Arrival", eta.src, eta.at};
    const ShipGot etd = Get("voyage.etd");
    if (!etd.v.empty()) return {"Departure", etd.src, etd.at};
    return {};
  }
  if (key == "ports.last10" || key == "health.ports30") {
    const auto list = PortList();
    const std::string since = formatDate(now().toUTC().add(-std::chrono::days(30)));
    const bool last10 = key == "ports.last10";
    std::vector<std::string> parts;
    for (const PortRow& p : list.rows) {
      if (last10 && parts.size() == 10) break;
      if (!last10 && p.dep < since && p.arr < since) continue;
      parts.push_back(portCountry(p));
    }
    std::string v = brinmar::joined(parts, last10 ? "; " : ", ");
    return fromList(list, std::move(v));
  }
  if (key.starts_with("stores.")) return storeQty(*this, key.substr(7));
  if (key == "isps.issc_no") return certField(*this, "issc", "no");
  if (key == "isps.issc_issuer") return certField(*this, "issc", "issuer");
  if (key == "isps.issc_issued") return certField(*this, "issc", "issued");
  if (key == "isps.issc_expiry") return certField(*this, "issc", "exp");
  if (key == "isps.issc_valid") {
    ShipGot g = Get("isps.issc_expiry");
    auto exp = ymd(trimSpace(g.v));
    if (!exp) return {};
    // Valid through the expiry day itself.
    g.v = *exp >= now().toUTC().startOfDay() ? "Yes" : "No";
    return g;
  }
  if (key == "cert.reg.full") {
    auto c = certByCode("reg");
    if (!c) return {};
    std::vector<std::string> parts;
    if (std::string reg = rawV("vessel.port_reg"); !reg.empty()) parts.push_back(std::move(reg));
    if (!c->issued.empty()) parts.push_back(fmtDateStyle(c->issued, "dd Mmm yyyy"));
    if (!c->number.empty()) parts.push_back(c->number);
    return fromList(CertList(), brinmar::joined(parts, ", "));
  }
  if (auto g = deriveAuto(*this, key); g && !g->v.empty()) return std::move(*g);
  if (key.starts_with("cert.")) {
    const size_t a = key.find('.'), b = key.find('.', a + 1);
    if (b != std::string_view::npos && key.find('.', b + 1) == std::string_view::npos)
      return certField(*this, key.substr(a + 1, b - a - 1), key.substr(b + 1));
  }
  return {};
}

void deriveMailExtras(std::string_view folder, MailSnap& snap) {
  std::ifstream in(std::string(folder) + "/portcalls.json", std::ios::binary);
  if (!in) return;
  std::stringstream text;
  text << in.rdbuf();
  auto j = jsonParse(text.str());
  if (!j || !j->is_array()) return;
  struct Call {
    std::string port, status;
    std::optional<Time> eta;
  };
  std::vector<Call> calls;
  for (const Json& c : *j) {
    if (!c.is_object()) return;
    Call call;
    if (auto* p = jfind(c, "port"); p && p->is_string()) call.port = p->get<std::string>();
    if (auto* s = jfind(c, "status"); s && s->is_string()) call.status = s->get<std::string>();
    if (auto* e = jfind(c, "eta"); e && e->is_string()) {
      call.eta = parseRFC3339(e->get<std::string>());
      if (!call.eta) return;  // an unreadable file
    }
    calls.push_back(std::move(call));
  }
  const Call* cur = currentCall(calls);
  if (!cur) return;
  if (auto it = snap.vals.find("voyage.next_port"); it != snap.vals.end() && !it->second.v.empty())
    return;
  const std::string here = toLower(cur->port);
  const Call* next = nullptr;
  for (const Call& c : calls) {
    if (&c == cur || c.status == "departed" || !c.eta || toLower(c.port) == here) continue;
    if (cur->eta && *c.eta <= *cur->eta) continue;
    if (!next || *c.eta < *next->eta) next = &c;
  }
  if (!next || trimSpace(next->port).empty()) return;
  snap.vals["voyage.next_port"] = Val{next->port, "mail", snap.at, "Port call " + next->port};
}

}  // namespace brinmar::docs
