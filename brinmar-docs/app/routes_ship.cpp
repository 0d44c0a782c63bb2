// The ship page's routes: the ship's values and tables, custom keys, the ship file's export
// and import, and the forced import of the mail application's data.

#include "app/routes_ship.h"

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "app/mount_env.h"
#include "app/names.h"
#include "app/ops.h"
#include "app/seams.h"
#include "fill/keys.h"
#include "forms/datefmt.h"
#include "platform/log.h"
#include "platform/mime_text.h"
#include "platform/text.h"
#include "ship/identity.h"

namespace brinmar::docs {
namespace {

using brinmar::Json;

struct SetReq {
  std::string key;
  std::string v;
};
BRINMAR_JSON(SetReq, key, v)

struct TableReq {
  std::string kind;
  Json rows;
  bool reset = false;
  bool extras = false;
};
BRINMAR_JSON(TableReq, kind, rows, reset, extras)

struct CustomReq {
  std::string label;
  std::string v;
  std::string del;
};
void from_json(const Json& j, CustomReq& o) {
  brinmar::jread(j, "label", o.label);
  brinmar::jread(j, "v", o.v);
  brinmar::jread(j, "delete", o.del);
}

// The rows of a table request; "bad_request" with the decoder's text for anything but a list
// of rows (a missing list too).
template <typename Row>
Result<std::vector<Row>> readRows(const Json& rows) {
  if (!rows.is_array())
    return fail("bad_request", std::string("rows: list expected, not ") + rows.type_name());
  std::vector<Row> out;
  try {
    rows.get_to(out);
  } catch (const std::exception& e) {
    return fail("bad_request", std::string("rows: ") + e.what());
  }
  return out;
}

Json shipReply(App& a) {
  if (auto st = importMail(a, false); !st) logf("mail import: {}", st.error().text());
  const ShipList<CrewMember> crew = a.ship.CrewList();
  const ShipList<PortRow> ports = a.ship.PortList();
  std::vector<Cert> certs = a.ship.certs;
  Time certsAt = a.ship.certsAt;
  std::string certsSrc = "manual";
  if (a.ship.certsSrc != "manual" && a.ship.mail && !a.ship.mail->certs.empty()) {
    certs = a.ship.mail->certs;
    certsAt = a.ship.mail->at;
    certsSrc = "mail";
  }
  Json groups = Json::array();
  for (const StateGroup& g : stateGroups())
    groups.push_back({{"ID", g.id}, {"RU", g.ru}, {"EN", g.en}});
  Json j = Json::object();
  j["keys"] = a.ship.Views();
  j["groups"] = std::move(groups);
  j["completeness"] = a.ship.completeness();
  j["mail"] = mailInfo(a);
  j["crew"] = crew.rows;
  j["crewSrc"] = crew.src;
  j["crewAt"] = crew.at;
  j["ports"] = ports.rows;
  j["portsSrc"] = ports.src;
  j["portsAt"] = ports.at;
  j["certs"] = certs;
  j["certsSrc"] = certsSrc;
  j["certsAt"] = certsAt;
  j["stores"] = a.ship.stores;
  j["storesAt"] = a.ship.storesAt;
  j["custom"] = a.ship.customDefs();
  return j;
}

// The member of a set request that is neither "key" nor "v" (as the decoder matches them), so a
// misspelt value member is refused instead of storing an empty value.
std::optional<std::string> unknownMember(std::string_view body) {
  Json j = Json::parse(body, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  for (auto it = j.begin(); it != j.end(); ++it)
    if (!brinmar::equalFoldASCII(it.key(), "key") && !brinmar::equalFoldASCII(it.key(), "v"))
      return it.key();
  return std::nullopt;
}

void setRoute(App& a, const httplib::Request& req, httplib::Response& res) {
  SetReq in;
  if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
  if (auto m = unknownMember(req.body)) return errOut(res, berr("bad_request", *m));
  std::lock_guard lock(a.mu);
  auto def = keyDef(in.key);
  if (!def || def->derived) return errOut(res, berr("bad_key", in.key));
  std::string v(brinmar::trimSpace(in.v));
  if (def->type == "date") {
    if (std::string d = parseAnyDate(v); !d.empty()) v = std::move(d);
  }
  ShipFile before = a.ship;
  a.ship.Set(in.key, v, "manual");
  if (auto st = keepShip(a, std::move(before), false); !st) return errOut(res, st.error());
  notifyShip(in.key, v);
  revalueAll(a);
  const ShipGot got = a.ship.Get(in.key);
  jsonOut(res, Json{{"key", in.key},
                    {"v", got.v},
                    {"src", got.src},
                    {"at", got.at},
                    {"completeness", a.ship.completeness()}});
}

// Applies a table request; the ship file is left as it was on any failure.
Status applyTable(ShipFile& ship, const TableReq& in) {
  if (in.kind == "crew") {
    if (in.reset) {
      ship.crew.clear();
      ship.crewSrc.clear();
      ship.crewAt = Time{};
      return {};
    }
    auto rows = readRows<CrewMember>(in.rows);
    if (!rows) return std::unexpected(rows.error());
    for (CrewMember& c : *rows)
      if (c.id.empty()) c.id = newID();
    ship.crew = std::move(*rows);
    ship.crewAt = now();
    if (!in.extras) ship.crewSrc = "manual";
  } else if (in.kind == "certs") {
    if (in.reset) {
      ship.certs.clear();
      ship.certsSrc.clear();
      ship.certsAt = Time{};
      return {};
    }
    auto rows = readRows<Cert>(in.rows);
    if (!rows) return std::unexpected(rows.error());
    ship.certs = std::move(*rows);
    ship.certsAt = now();
    ship.certsSrc = "manual";
  } else if (in.kind == "ports") {
    auto rows = readRows<PortRow>(in.rows);
    if (!rows) return std::unexpected(rows.error());
    ship.ports = std::move(*rows);
    ship.portsAt = now();
  } else if (in.kind == "stores") {
    auto rows = readRows<StoreRow>(in.rows);
    if (!rows) return std::unexpected(rows.error());
    ship.stores = std::move(*rows);
    ship.storesAt = now();
  } else {
    return fail("bad_request", in.kind);
  }
  return {};
}

void tableRoute(App& a, const httplib::Request& req, httplib::Response& res) {
  TableReq in;
  if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
  std::lock_guard lock(a.mu);
  ShipFile before = a.ship;
  if (auto st = applyTable(a.ship, in); !st) return errOut(res, st.error());
  if (auto st = keepShip(a, std::move(before), false); !st) return errOut(res, st.error());
  revalueAll(a);
  jsonOut(res, Json{{"ok", true}, {"completeness", a.ship.completeness()}});
}

void customRoute(App& a, const httplib::Request& req, httplib::Response& res) {
  CustomReq in;
  if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
  std::lock_guard lock(a.mu);
  ShipFile before = a.ship;
  if (!in.del.empty()) {
    std::erase_if(a.ship.custom, [&](const KeyDef& d) { return d.key == in.del; });
    a.ship.vals.erase(in.del);
    a.ship.customSyn.erase(in.del);
  } else {
    const std::string label(brinmar::trimSpace(in.label));
    if (label.empty()) return errOut(res, berr("bad_request", "label"));
    const std::string key = a.ship.AddCustom(label, "custom");
    if (!brinmar::trimSpace(in.v).empty()) a.ship.Set(key, in.v, "manual");
  }
  indexShipKeys(a);
  if (auto st = keepShip(a, std::move(before), true); !st) return errOut(res, st.error());
  jsonOut(res, Json{{"ok", true}});
}

void importRoute(App& a, const httplib::Request& req, httplib::Response& res) {
  std::istringstream body(req.body);
  std::lock_guard lock(a.mu);
  auto done = importShip(a, body);
  if (!done) return errOut(res, done.error());
  // Another ship's snapshot of its mail data (agents, crew) is not ours: read our own now.
  if (a.ship.mail) {
    a.ship.mail.reset();
    if (auto st = importMail(a, true); !st) logf("mail import: {}", st.error().text());
    if (auto st = saveShip(a); !st) return errOut(res, st.error());
  }
  jsonOut(res, Json{{"ok", true}, {"completeness", a.ship.completeness()}});
}

// A body {"fresh": ["crew", "certs"]} names host registers changed since the ship page's own
// list was edited: that list's "manual" mark goes, so the host's list counts again (its rows
// stay for the extras they carry). Any other body is no such request.
void mailImportRoute(App& a, const httplib::Request& req, httplib::Response& res) {
  std::set<std::string> fresh;
  if (const Json j = Json::parse(req.body, nullptr, false); j.is_object()) {
    if (const Json* f = brinmar::jfind(j, "fresh"); f && f->is_array())
      for (const Json& x : *f)
        if (x.is_string()) fresh.insert(x.get<std::string>());
  }
  std::lock_guard lock(a.mu);
  if (fresh.contains("crew")) a.ship.crewSrc.clear();
  if (fresh.contains("certs")) a.ship.certsSrc.clear();
  if (auto st = importMail(a, true); !st) return errOut(res, st.error());
  revalueAll(a);
  jsonOut(res, Json{{"imported", a.ship.mail.has_value()},
                    {"mail", mailInfo(a)},
                    {"completeness", a.ship.completeness()}});
}

}  // namespace

void notifyShip(std::string_view key, std::string_view value) {
  const auto& onCard = mountEnv().onCard;
  if (!onCard || !isIdentityKey(key)) return;
  // One task at a time delivers the changes in the order they were made, so the host's card
  // ends with the newest value; it ends when the queue is empty.
  struct Queue {
    std::mutex mu;
    std::deque<std::function<void()>> calls;
    bool running = false;
  };
  static Queue& q = *new Queue;  // outlives every task, also at exit
  std::lock_guard lock(q.mu);
  q.calls.push_back([onCard, k = std::string(key), v = std::string(value)] { onCard(k, v); });
  if (q.running) return;
  q.running = true;
  std::thread([] {
    for (;;) {
      std::function<void()> call;
      {
        std::lock_guard lock(q.mu);
        if (q.calls.empty()) {
          q.running = false;
          return;
        }
        call = std::move(q.calls.front());
        q.calls.pop_front();
      }
      call();
    }
  }).detach();
}

void sendBundle(httplib::Response& res, const std::string& name, std::string body) {
  res.status = 200;
  res.headers.erase("Content-Type");
  brinmar::putHeader(res, "Content-Disposition",
                     "attachment" + brinmar::formatParam("filename", name));
  brinmar::putHeader(res, "Cache-Control", "no-store");
  res.set_content(std::move(body), "application/json");
}

void shipRoutes(server& s) {
  App& a = s.a;
  s.api("/api/ship", [&a](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(a.mu);
    jsonOut(res, shipReply(a));
  });
  s.api("/api/ship/set",
        [&a](const httplib::Request& req, httplib::Response& res) { setRoute(a, req, res); });
  s.api("/api/ship/table",
        [&a](const httplib::Request& req, httplib::Response& res) { tableRoute(a, req, res); });
  s.api("/api/ship/custom",
        [&a](const httplib::Request& req, httplib::Response& res) { customRoute(a, req, res); });
  s.api("/api/ship/export", [&a](const httplib::Request&, httplib::Response& res) {
    ShipExport out;
    {
      std::lock_guard lock(a.mu);
      out = exportShip(a.ship);
    }
    sendBundle(res, out.name, std::move(out.body));
  });
  s.api(
      "/api/ship/import",
      [&a](const httplib::Request& req, httplib::Response& res) { importRoute(a, req, res); },
      kImportLimit);
  s.api(
      "/api/mail/import",
      [&a](const httplib::Request& req, httplib::Response& res) { mailImportRoute(a, req, res); },
      kImportLimit);
}

}  // namespace brinmar::docs
