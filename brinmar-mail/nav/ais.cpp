// The AIS position service: the own ship's position by MMSI from the maker's relay, every
// 5 minutes into the position log.

#include <cmath>

#include "core/clock.h"
#include "core/net.h"
#include "core/numbers.h"
#include "core/sample_mode.h"
#include "core/store.h"
#include "nav/navsvc.h"
#include "nav/phone.h"
#include "platform/log.h"
#include "platform/text.h"

namespace brinmar {

// Gives the ship's own MMSI for when the card holds no valid one. It may be left unset, and its
// text may carry spaces or dashes, because shipMMSI cleans and checks it.
std::function<std::string()> aisShipMMSI;

namespace {

std::string shipMMSI() {
  if (!aisShipMMSI) return "";
  const std::string m = cleanMMSI(aisShipMMSI());
  return validMMSI(m) ? m : "";
}

}  // namespace

void to_json(Json& j, const AISConfig& c) {
  j = Json::object();
  if (c.off) j["off"] = true;
  putText(j, "mmsi", c.mmsi);
}

void from_json(const Json& j, AISConfig& c) {
  jread(j, "off", c.off);
  jread(j, "mmsi", c.mmsi);
}

void to_json(Json& j, const AISStatus& s) {
  j = jobject(12);
  j["enabled"] = s.enabled;
  j["mmsi"] = s.mmsi;
  j["mmsiSrc"] = s.mmsiSrc;
  j["shipMmsi"] = s.shipMmsi;
  putText(j, "name", s.name);
  if (s.last) j["last"] = *s.last;
  j["ageSec"] = s.ageSec;
  j["stale"] = s.stale;
  if (s.noCov) j["noCoverage"] = true;
  j["polled"] = s.polled;
  putText(j, "err", s.err);
  j["added"] = s.added;
}

void from_json(const Json& j, aisAnswer& a) {
  jread(j, "found", a.found);
  jread(j, "name", a.name);
  jread(j, "lat", a.lat);
  jread(j, "lon", a.lon);
  jread(j, "sog", a.sog);
  jread(j, "cog", a.cog);
  jread(j, "t", a.t);
  jread(j, "no_coverage", a.noCov);
  jread(j, "detail", a.detail);
}

// Drops the separators typed between groups of digits: " 273 456-789 " gives 273456789. Other
// characters stay in, so that validMMSI refuses the text instead of a different number passing.
std::string cleanMMSI(std::string_view v) {
  std::string s(trimSpace(v)), out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == ' ' || s[i] == '-') continue;
    // A no-break space is two bytes in UTF-8, so the second is skipped along with the first.
    if (s.compare(i, 2, "\u00A0") == 0) {
      ++i;
      continue;
    }
    out += s[i];
  }
  return out;
}

bool validMMSI(std::string_view v) {
  return v.size() == 9 && v[0] >= '1' && v[0] <= '9' &&
         std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// HTTP 503 comes back as ais_off, net_url passes unchanged, and other failures become ais_net with
// a detail, a body that does not parse included. An answer without a position is a success here;
// aisRec sorts it out.
Result<aisAnswer> aisPull(const std::string& mmsi) {
  NetReq req{.method = "GET",
             .url = phoneBase() + "/api/ais/position?mmsi=" + queryEscape(mmsi),
             .maxBody = 1 << 20};
  brinmarHeaders(req.headers);
  auto r = netClient(std::chrono::seconds(30)).send(std::move(req));
  if (!r) {
    if (r.error().code == "net_url") return std::unexpected(r.error());
    return fail("ais_net", r.error().text());
  }
  if (r->status == 503) return fail("ais_off");
  if (r->status != 200) return fail("ais_net", fmt::format("HTTP {}", r->status));
  std::string why;
  auto j = jsonParse(r->body, &why);
  aisAnswer a;
  try {
    if (!j) throw std::runtime_error(why);
    if (!j->is_object()) throw std::runtime_error("not an object");
    from_json(*j, a);
  } catch (const std::exception& e) {
    return fail("ais_net", e.what());
  }
  return a;
}

// Gives none without a position or a time. Milliseconds are cut to whole seconds, so 5999 becomes
// 5. A speed outside 0 to 50 or a course outside 0 to below 360 is left at the record's default,
// and the position is still used.
std::optional<PosRec> aisRec(const aisAnswer& a, const std::string& mmsi) {
  if (!a.found || a.t <= 0) return std::nullopt;
  PosRec r{.t = Time::fromUnix(a.t / 1000),
           .lat = engRound(5, a.lat),
           .lon = engRound(5, a.lon),
           .src = "ais"};
  // Trimmed again after the cut, since the 30th character may be a space.
  const std::string name(trimSpace(firstRunes(trimSpace(a.name), 30)));
  r.note = name.empty() ? "AIS " + mmsi : "AIS · " + name;
  if (a.sog && *a.sog >= 0 && *a.sog <= 50) r.sog = engRound(1, *a.sog);
  // 359.6 rounds to 360, which is north: 0.
  if (a.cog && *a.cog >= 0 && *a.cog < 360) r.cog = std::fmod(engRound(0, *a.cog), 360);
  return r;
}

aisSvc::~aisSvc() { Stop(); }

void aisSvc::load() {
  std::lock_guard lock(mu);
  loadJSON("ais.json", cfg);
}

brinmar::Status aisSvc::save() {
  auto st = saveJSON("ais.json", cfg);
  if (!st) logf("save ais.json: {}", st.error().text());
  return st;
}

// The number on the card wins over the ship's; two empty strings mean that neither is valid. It
// locks mu, so callers must not hold it.
std::pair<std::string, std::string> aisSvc::mmsi() {
  {
    std::lock_guard lock(mu);
    if (std::string m = cleanMMSI(cfg.mmsi); validMMSI(m)) return {m, "card"};
  }
  if (std::string m = shipMMSI(); !m.empty()) return {m, "ship"};
  return {};
}

AISStatus aisSvc::Status(double staleH) {
  auto [m, src] = mmsi();
  AISStatus s;
  {
    std::lock_guard lock(mu);
    s = AISStatus{.enabled = !cfg.off,
                  .mmsi = m,
                  .mmsiSrc = src,
                  .shipMmsi = shipMMSI(),
                  .name = name,
                  .noCov = noCov,
                  .polled = polled,
                  .err = err,
                  .added = added};
  }
  if (gps) {
    const Time at = now();
    // The log is sorted by time, so the first ais record from the end is the newest. One older
    // than seven days is not shown.
    const std::vector<PosRec> recent = gps->Log(at.add(-std::chrono::hours(24 * 7)), Time{});
    for (auto it = recent.rbegin(); it != recent.rend(); ++it)
      if (it->src == "ais") {
        s.last = *it;
        break;
      }
    if (s.last) {
      s.ageSec = std::max(0.0, std::chrono::duration<double>(at.sub(s.last->t)).count());
      s.stale = s.ageSec > staleH * 3600;
    }
  }
  return s;
}

// An empty number is accepted and leaves the choice to the ship's own; a malformed one is refused
// before anything changes.
brinmar::Status aisSvc::SetConfig(bool enabled, const std::string& typed) {
  const std::string m = cleanMMSI(typed);
  if (!m.empty() && !validMMSI(m)) return fail("ais_mmsi");
  {
    std::lock_guard lock(mu);
    AISConfig before = cfg;
    cfg.off = !enabled;
    cfg.mmsi = m;
    // When the file cannot be written the old settings return, so memory and disk still agree.
    if (auto st = save(); !st) {
      cfg = std::move(before);
      return st;
    }
  }
  // Called after mu is released, because Start and halt lock it.
  Start();
  return {};
}

void aisSvc::Start() {
  std::lock_guard one(startMu);
  halt();
  std::lock_guard lock(mu);
  if (cfg.off || mockMode()) return;
  stop = std::make_shared<StopSig>();
  // The task keeps its own copy of the signal, since halt drops the member while the task may
  // still be waiting on it.
  task = std::thread([this, s = stop] {
    if (gpsWait(s.get(), std::chrono::seconds(20))) return;
    do {
      if (auto n = Poll(); !n) logf("ais: poll: {}", n.error().code);
    } while (!gpsWait(s.get(), std::chrono::seconds(300)));
  });
}

void aisSvc::Stop() {
  std::lock_guard one(startMu);
  halt();
}

void aisSvc::halt() {
  std::thread t;
  {
    std::lock_guard lock(mu);
    if (stop) stop->raise();
    stop.reset();
    t = std::move(task);
  }
  // Joined without mu, which the task needs to finish a poll in progress.
  if (t.joinable()) t.join();
}

// One poll runs at a time, the task's or a requested one. mu is free during the request, so Status
// can answer meanwhile. The result is the number of records added: 0 for a duplicate or an answer
// without a position.
Result<int> aisSvc::Poll() {
  std::lock_guard one(pollMu);
  auto [m, src] = mmsi();
  if (m.empty()) {
    std::lock_guard lock(mu);
    polled = now();
    err = "ais_mmsi";
    return fail("ais_mmsi");
  }
  auto a = aisPull(m);
  {
    std::lock_guard lock(mu);
    polled = now();
    if (!a) {
      err = a.error().code;
      return std::unexpected(a.error());
    }
    err.clear();
    noCov = a->noCov;
    // An answer without a name keeps the last one known.
    if (!a->name.empty()) name = a->name;
  }
  const std::optional<PosRec> r = aisRec(*a, m);
  if (!r || !gps) return 0;
  int n = 0;
  for (const AddResult& x : gps->AddBatch({*r})) n += x.added;
  std::lock_guard lock(mu);
  added += n;
  return n;
}

}  // namespace brinmar
