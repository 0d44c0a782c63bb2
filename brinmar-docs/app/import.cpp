// The import of the mail application's data folder into the ship file's snapshot, and the
// agents' addresses and domains taken from it.

#include "app/import.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <set>

#include "app/clock.h"
#include "app/fresh.h"
#include "app/mount_env.h"
#include "app/seams.h"
#include "app/store.h"
#include "forms/xlsx.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "ship/identity.h"

namespace brinmar::docs {

using brinmar::Json;

namespace {

// Files of the mail application this import reads, in watch order.
constexpr std::array<std::string_view, 6> kMailFiles = {
    "profile.json", "crew.json", "certs.json", "portcalls.json", "reports.json", "docsfeed.json"};

// Mail domains anyone can sign up to: an agent writing from one of them makes no other
// sender of that domain an agent.
constexpr std::array<std::string_view, 24> kPublicDomains = {
    "gmail.com",   "googlemail.com", "yahoo.com", "yahoo.co.uk", "ymail.com",      "outlook.com",
    "hotmail.com", "live.com",       "msn.com",   "aol.com",     "icloud.com",     "me.com",
    "mail.com",    "gmx.com",        "gmx.net",   "proton.me",   "protonmail.com", "zoho.com",
    "mail.ru",     "inbox.ru",       "list.ru",   "bk.ru",       "yandex.ru",      "yandex.com"};

struct GroupIn {
  std::string id, kind, name, port;
  std::vector<std::string> emails;
};
BRINMAR_JSON(GroupIn, id, kind, name, port, emails)

struct ProfileIn {
  std::string vessel, prefix, imo, callSign, flag, company, master, account, currency;
  int tz = 0;
  int linkKbps = 0;
  double tariffPerMB = 0;
  brinmar::Time updated;
  std::vector<GroupIn> groups;
};
BRINMAR_JSON(ProfileIn, vessel, prefix, imo, callSign, flag, company, master, account, currency, tz,
             linkKbps, tariffPerMB, updated, groups)

struct CallIn {
  std::string id, port, agent, status;
  int tz = 0;
  std::optional<Time> eta, etb, etd, ata, atd;
};

struct ReportIn {
  std::string type, port;
  Time when;
  std::map<std::string, std::string> fields;
};

// Decoding without a check: a member of the wrong type reads as absent.
std::string textOf(const Json& o, std::string_view key) {
  const Json* v = brinmar::jfind(o, key);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

std::optional<Time> timeOf(const Json& o, std::string_view key) {
  const Json* v = brinmar::jfind(o, key);
  if (!v || !v->is_string()) return std::nullopt;
  return brinmar::parseRFC3339(v->get<std::string>());
}

int intOf(const Json& o, std::string_view key) {
  const Json* v = brinmar::jfind(o, key);
  if (!v || !v->is_number_integer()) return 0;
  const auto n = v->get<int64_t>();
  return n < -100000 || n > 100000 ? 0 : int(n);
}

// The file's top-level list, or empty when it is missing or no JSON list.
std::vector<Json> listFile(const std::string& path) {
  auto text = brinmar::readFile(path);
  if (!text) return {};
  auto j = brinmar::jsonParse(*text);
  if (!j || !j->is_array()) return {};
  std::vector<Json> out;
  for (Json& e : *j)
    if (e.is_object()) out.push_back(std::move(e));
  return out;
}

std::vector<CallIn> readCalls(const std::string& dir) {
  std::vector<CallIn> out;
  for (const Json& o : listFile(dir + "/portcalls.json")) {
    CallIn c{textOf(o, "id"),  textOf(o, "port"), textOf(o, "agent"), textOf(o, "status"),
             intOf(o, "tz"),   timeOf(o, "eta"),  timeOf(o, "etb"),   timeOf(o, "etd"),
             timeOf(o, "ata"), timeOf(o, "atd")};
    if (c.tz < -720 || c.tz > 840) c.tz = 0;
    out.push_back(std::move(c));
  }
  return out;
}

std::vector<ReportIn> readReports(const std::string& dir) {
  std::vector<ReportIn> out;
  for (const Json& o : listFile(dir + "/reports.json")) {
    ReportIn r{textOf(o, "type"), textOf(o, "port"), timeOf(o, "when").value_or(Time{}), {}};
    if (const Json* f = brinmar::jfind(o, "fields"); f && f->is_object())
      for (const auto& [k, v] : f->items())
        if (v.is_string()) r.fields[k] = v.get<std::string>();
    out.push_back(std::move(r));
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const ReportIn& a, const ReportIn& b) { return a.when < b.when; });
  return out;
}

std::string ymdHM(const Time& t, int tz) {
  const Civil c = t.in(tz).civil();
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}", c.year, c.month, c.day, c.hour, c.minute);
}

std::string ymdIn(const Time& t, int tz) { return brinmar::formatDate(t.in(tz)); }

bool isNumber(std::string_view s) {
  if (s.empty()) return false;
  char* end = nullptr;
  const std::string t(s);
  std::strtod(t.c_str(), &end);
  return end && *end == '\0' && t.find_first_not_of("0123456789.-+") == std::string::npos;
}

class SnapBuilder {
 public:
  explicit SnapBuilder(MailSnap& s) : s_(s) {}

  void put(const std::string& key, std::string_view text, const Time& at) {
    const std::string_view t = brinmar::trimSpace(text);
    if (t.empty()) return;
    s_.vals[key] = Val{std::string(t), "mail", at.isZero() ? s_.at : at, ""};
  }
  void from(const std::string& key, std::string from) {
    if (auto it = s_.vals.find(key); it != s_.vals.end()) it->second.from = std::move(from);
  }
  bool has(const std::string& key) const { return s_.vals.contains(key); }

  void robOf(const ReportIn& r) {
    for (std::string_view grade : {"hfo", "vlsfo", "mgo", "lo", "fw"}) {
      const std::string key = "rob." + std::string(grade);
      auto it = r.fields.find("rob_" + std::string(grade));
      if (it == r.fields.end()) continue;
      std::string v(brinmar::trimSpace(it->second));
      if (grade == "lo" && isNumber(v)) v += " L";
      put(key, v, r.when);
      if (auto got = s_.vals.find(key); got != s_.vals.end() && got->second.at == r.when)
        got->second.from = reportFrom(r.type, r.when);
    }
  }
  std::string field(const ReportIn& r, const std::string& name) const {
    auto it = r.fields.find(name);
    return it == r.fields.end() ? std::string() : it->second;
  }

 private:
  MailSnap& s_;
};

bool publicDomain(std::string_view d) {
  return std::find(kPublicDomains.begin(), kPublicDomains.end(), d) != kPublicDomains.end();
}

}  // namespace

std::string reportFrom(std::string_view type, const Time& when) {
  std::string_view what = type == "noon"        ? "Noon report"
                          : type == "departure" ? "Departure report"
                          : type == "arrival"   ? "Arrival report"
                                                : "Report";
  const Civil c = when.toUTC().civil();
  return fmt::format("{} {:02} {} {:04} {:02}:{:02} UTC", what, c.day, brinmar::monthAbbr(c.month),
                     c.year, c.hour, c.minute);
}

std::string mailDataDir(const App& a) {
  if (!mountEnv().mailDirOverride.empty()) return mountEnv().mailDirOverride;
  if (a.demo) return (std::filesystem::path(dataDir()) / "demo-brinmar-mail").string();
  const std::string conf = brinmar::appDataDir();
  if (conf.empty()) return {};
  return (std::filesystem::path(conf) / "Brinmar Mail").string();
}

MailStamp mailStamp(const std::string& dir) {
  MailStamp st;
  for (std::string_view name : kMailFiles) {
    struct stat sb {};
    const std::string path = dir + "/" + std::string(name);
    if (::stat(path.c_str(), &sb) != 0 || !S_ISREG(sb.st_mode)) continue;
    const int64_t ns = int64_t(sb.st_mtim.tv_sec) * 1000000000 + sb.st_mtim.tv_nsec;
    if (!st.stamp.empty()) st.stamp += ";";
    st.stamp += fmt::format("{}:{}:{}", name, int64_t(sb.st_size), ns);
    st.files.emplace_back(name);
  }
  st.found = !st.files.empty();
  return st;
}

MailSnap readMail(const std::string& dir) {
  MailSnap s;
  s.at = now();
  s.rest = Json::object();
  s.rest["dir"] = dir;
  SnapBuilder b(s);

  ProfileIn p;
  const bool haveProfile = readJSONFile(dir + "/profile.json", p);
  if (haveProfile) {
    b.put("vessel.name", brinmar::toUpper(brinmar::trimSpace(p.vessel)), p.updated);
    b.put("vessel.prefix", brinmar::toUpper(brinmar::trimSpace(p.prefix)), p.updated);
    b.put("vessel.imo", p.imo, p.updated);
    b.put("vessel.callsign", brinmar::toUpper(brinmar::trimSpace(p.callSign)), p.updated);
    b.put("vessel.flag", p.flag, p.updated);
    b.put("manager.name", p.company, p.updated);
    b.put("master.name", p.master, p.updated);
    if (p.account.find('@') != std::string::npos) b.put("vessel.email", p.account, p.updated);
    s.linkKbps = p.linkKbps;
    s.tariff = p.tariffPerMB;
    s.currency = p.currency;
    if (!p.account.empty()) s.rest["account"] = p.account;
    Json groups = Json::array();
    for (const GroupIn& g : p.groups) {
      Json m = Json::object();
      m["kind"] = g.kind;
      if (!g.name.empty()) m["name"] = g.name;
      if (!g.port.empty()) m["port"] = g.port;
      m["emails"] = g.emails;
      groups.push_back(std::move(m));
    }
    if (!groups.empty()) s.rest["groups"] = std::move(groups);
  }
  s.rest["portTz"] = haveProfile ? p.tz : 0;

  if (readJSONFile(dir + "/crew.json", s.crew) && brinmar::trimSpace(p.master).empty()) {
    for (const CrewMember& c : s.crew)
      if (brinmar::equalFold(brinmar::trimSpace(c.rank), "master"))
        b.put("master.name", c.given + " " + c.family, s.at);
  }
  readJSONFile(dir + "/certs.json", s.certs);

  const std::vector<CallIn> calls = readCalls(dir);
  const CallIn* cur = currentCall(calls);
  if (cur) {
    b.put("voyage.port", cur->port, s.at);
    if (cur->eta) b.put("voyage.eta", ymdHM(*cur->eta, cur->tz), s.at);
    if (cur->etb) b.put("voyage.etb", ymdHM(*cur->etb, cur->tz), s.at);
    if (cur->etd) b.put("voyage.etd", ymdHM(*cur->etd, cur->tz), s.at);
    if (b.has("voyage.eta")) b.from("voyage.eta", "Port call " + cur->port);
    for (const GroupIn& g : p.groups) {
      if (g.id != cur->agent) continue;
      b.put("agent.name", g.name, s.at);
      if (!g.emails.empty()) b.put("agent.email", g.emails.front(), s.at);
      if (!g.name.empty()) s.rest["agent"] = g.name;
      if (!g.emails.empty()) s.rest["agentTo"] = g.emails;
      break;
    }
  }
  const CallIn* last = nullptr;
  for (const CallIn& c : calls)
    if (c.atd && (!last || *c.atd > *last->atd)) last = &c;
  if (last) {
    b.put("voyage.last_port", last->port, s.at);
    b.put("voyage.last_port_dep", ymdIn(*last->atd, last->tz), s.at);
  }
  std::vector<const CallIn*> arrived;
  for (const CallIn& c : calls)
    if (c.ata) arrived.push_back(&c);
  std::stable_sort(arrived.begin(), arrived.end(),
                   [](const CallIn* x, const CallIn* y) { return *x->ata > *y->ata; });
  for (const CallIn* c : arrived) {
    PortRow row;
    row.port = c->port;
    row.arr = ymdIn(*c->ata, c->tz);
    if (c->atd) row.dep = ymdIn(*c->atd, c->tz);
    s.ports.push_back(std::move(row));
  }

  const std::vector<ReportIn> reports = readReports(dir);
  auto newest = [&](std::string_view type) -> const ReportIn* {
    for (auto it = reports.rbegin(); it != reports.rend(); ++it)
      if (it->type == type) return &*it;
    return nullptr;
  };
  const ReportIn* noon = newest("noon");
  const ReportIn* dep = newest("departure");
  const ReportIn* arr = newest("arrival");
  if (noon) {
    const Time& t = noon->when;
    b.put("voyage.no", b.field(*noon, "voy"), t);
    b.put("voyage.cargo", b.field(*noon, "cargo"), t);
    std::string qty(brinmar::trimSpace(b.field(*noon, "cargoQty")));
    std::string bare = qty;
    std::erase(bare, ',');
    if (isNumber(bare)) qty = commaNum(bare) + " MT";
    b.put("voyage.cargo_qty", qty, t);
    b.put("rob.draft_fwd", b.field(*noon, "draftF"), t);
    b.put("rob.draft_aft", b.field(*noon, "draftA"), t);
    const std::string port = b.field(*noon, "port");
    if (!b.has("voyage.last_port") &&
        (!cur || !brinmar::equalFold(brinmar::trimSpace(port), brinmar::trimSpace(cur->port))))
      b.put("voyage.last_port", port, t);
    b.put("voyage.next_port", b.field(*noon, "nextPort"), t);
    b.robOf(*noon);
  }
  if (dep && (!noon || dep->when > noon->when)) {
    b.put("voyage.no", b.field(*dep, "voy"), dep->when);
    b.robOf(*dep);
  }
  if (arr && (!noon || arr->when > noon->when)) {
    b.put("rob.draft_fwd", b.field(*arr, "draftF"), arr->when);
    b.put("rob.draft_aft", b.field(*arr, "draftA"), arr->when);
    b.robOf(*arr);
  }
  return s;
}

brinmar::Status importMail(App& a, bool force) {
  if (!a.set.mailImport) return {};
  const std::string dir = mailDataDir(a);
  if (dir.empty()) return {};
  const MailStamp st = mailStamp(dir);
  if (!st.found) return {};
  if (!force && a.ship.mail && textOf(a.ship.mail->rest, "stamp") == st.stamp &&
      textOf(a.ship.mail->rest, "dir") == dir)
    return {};
  MailSnap snap = readMail(dir);
  deriveMailExtras(dir, snap);
  readFeed(dir, snap);
  ShipFile before = a.ship;  // what the disk holds, should the save fail
  dropStaleIdentity(a.ship, snap, bool(mountEnv().onCard));
  snap.rest["stamp"] = st.stamp;
  a.ship.mail = std::move(snap);
  if (auto saved = saveShip(a); !saved) {
    a.ship = std::move(before);
    return saved;
  }
  refreshDocs(a);
  logf("Brinmar Mail import: {} ({} keys, {} crew, {} certs)", dir, a.ship.mail->vals.size(),
       a.ship.mail->crew.size(), a.ship.mail->certs.size());
  return {};
}

MailInfo mailInfo(App& a) {
  MailInfo m;
  m.dir = mailDataDir(a);
  if (!m.dir.empty()) {
    const MailStamp st = mailStamp(m.dir);
    m.found = st.found;
    m.files = st.files;
  }
  if (a.ship.mail) {
    m.at = a.ship.mail->at;
    m.keys = int(a.ship.mail->vals.size());
    m.crew = int(a.ship.mail->crew.size());
    m.certs = int(a.ship.mail->certs.size());
    m.ports = int(a.ship.mail->ports.size());
    if (auto it = a.ship.mail->vals.find("vessel.name"); it != a.ship.mail->vals.end())
      m.vessel = it->second.v;
  }
  return m;
}

std::vector<std::string> agentAddrs(App& a) {
  if (a.ship.mail)
    if (const Json* to = brinmar::jfind(a.ship.mail->rest, "agentTo"); to && to->is_array()) {
      std::vector<std::string> out;
      for (const Json& e : *to)
        if (e.is_string()) out.push_back(e.get<std::string>());
      if (!out.empty()) return out;
    }
  if (std::string one = a.ship.rawV("agent.email"); !one.empty()) return {one};
  return {};
}

std::vector<std::string> agentDomains(App& a) {
  std::set<std::string> out;
  if (!a.ship.mail) return {};
  const Json* groups = brinmar::jfind(a.ship.mail->rest, "groups");
  if (!groups || !groups->is_array()) return {};
  for (const Json& g : *groups) {
    if (!g.is_object() || textOf(g, "kind") != "agent") continue;
    const Json* emails = brinmar::jfind(g, "emails");
    if (!emails || !emails->is_array()) continue;
    for (const Json& e : *emails) {
      if (!e.is_string()) continue;
      const std::string addr = brinmar::toLower(brinmar::trimSpace(e.get<std::string>()));
      if (addr.empty()) continue;
      out.insert(addr);
      if (auto at = addr.rfind('@'); at != std::string::npos) {
        const std::string domain = addr.substr(at + 1);
        if (!domain.empty() && !publicDomain(domain)) out.insert(domain);
      }
    }
  }
  return {out.begin(), out.end()};
}

}  // namespace brinmar::docs
