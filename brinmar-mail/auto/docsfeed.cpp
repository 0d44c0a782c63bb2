/*
 * Collects voyage, fuel and oily-residue figures into one map of keys and writes it as JSON when
 * the text has changed. docsFeed() takes the clock once and passes that time to the key builders,
 * which go through put(), so a blank value never becomes a key. The tank balances come from a
 * replay of the record book that is remembered between calls. writeDocsFeed() compares the new
 * bytes with the last ones written and, if needed, with the file itself before replacing it.
 */
#include "auto/docsfeed.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string_view>

#include "auto/autoset.h"
#include "auto/finders.h"
#include "core/clock.h"
#include "core/numbers.h"
#include "core/portcalls.h"
#include "core/state.h"
#include "core/store.h"
#include "engine/engine.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/text.h"
#include "voyage/autofill.h"

namespace brinmar {
namespace {

// An estimate older than this has its fuel figures described as carried forward.
constexpr auto kCarried = std::chrono::minutes(30);

// Trims the value and leaves the key out when nothing remains. A second put for the same key
// replaces the first.
void put(std::map<std::string, feedVal>& out, const std::string& key, std::string_view v,
         const Time& at, std::string_view from) {
  const std::string_view tv = trimSpace(v);
  if (tv.empty()) return;
  out[key] = feedVal{.v = std::string(tv), .at = at, .from = std::string(trimSpace(from))};
}

// "05 Mar 14:00 LT": the ETA in the call's own zone.
std::string portTime(const Time& eta, int zone) {
  const Civil c = eta.in(zone).civil();
  return fmt::format("{} {:02d}:{:02d} LT", dayMonth(eta, zone), c.hour, c.minute);
}

// Signed: negative when to lies before from.
double hoursBetween(const Time& from, const Time& to) {
  return std::chrono::duration<double, std::ratio<3600>>(to.sub(from)).count();
}

// call.eta must be set. The time stored with the value is when the ETA was entered, taken from the
// report that gave it or else from the port call, and not the arrival itself.
void voyageKeys(App& a, const PortCall& call, std::map<std::string, feedVal>& out) {
  const int zone = tzLoc(call.tz).offsetMin;
  const Civil c = call.eta->in(zone).civil();
  const std::string v =
      fmt::format("{:04d}-{:02d}-{:02d} {:02d}:{:02d}", c.year, c.month, c.day, c.hour, c.minute);
  if (const Report* r = etaSource(a, call))
    put(out, "voyage.eta", v, r->created, reportFromText(*r));
  else
    put(out, "voyage.eta", v, call.created, "Port call " + call.port);
}

void robKeys(const FuelEst& e, const Time& now, std::map<std::string, feedVal>& out) {
  // A figure taken straight from a report keeps the report's time; a calculated one holds for now.
  const Time at = e.src == "report" ? e.at : now;
  const bool carried = now.sub(e.at) > kCarried;
  for (const char* g : {"hfo", "vlsfo", "mgo", "lo", "fw"}) {
    auto it = e.rob.find(g);
    if (it == e.rob.end()) continue;
    const std::string key = std::string("rob.") + g;
    const std::string_view gs = g;
    // Lubricating oil is in whole litres and carries its unit, the others have one decimal and
    // none. Oil and water are described as carried forward whatever their age.
    if (gs == "lo")
      put(out, key, fmtPlain(0, it->second) + " L", at, e.txt + ", carried forward");
    else if (gs == "fw")
      put(out, key, fmtPlain(1, it->second), at, e.txt + ", carried forward");
    else
      put(out, key, fmtPlain(1, it->second), at,
          carried ? e.txt + ", carried forward at average burn" : e.txt);
  }
}

// Projects the fuel left at arrival; call.eta must be set. The burn is taken from base, the figure
// at e.at, and not from rob. With base 120, burn 24 a day and 30 hours to go, 120 - 24 * 30 / 24
// leaves 90.
void arrivalKeys(const FuelEst& e, const PortCall& call, const Time& now,
                 std::map<std::string, feedVal>& out) {
  const std::string eta = portTime(*call.eta, tzLoc(call.tz).offsetMin);
  const double h = std::max(0.0, hoursBetween(e.at, *call.eta));
  double fo = 0;
  bool anyFO = false;
  for (const char* g : {"hfo", "vlsfo", "mgo"}) {
    auto b = e.base.find(g);
    if (b == e.base.end() || !e.rob.contains(g)) continue;
    auto bi = e.burn.find(g);
    const double burn = bi == e.burn.end() ? 0 : bi->second;
    // A tank cannot go below empty, so a voyage longer than the fuel lasts gives 0.
    const double left = std::max(0.0, engRound(1, b->second - burn * h / 24));
    put(out, std::string("arr.rob.") + g, fmtPlain(1, left), now,
        fmt::format("Projected to ETA {}: {}, {} MT/day", eta, e.txt, fmtPlain(1, burn)));
    // MGO is left out of the fuel oil total. anyFO notes that a grade was present, so a total of 0
    // is still written.
    if (std::string_view(g) != "mgo") {
      fo += left;
      anyFO = true;
    }
  }
  if (auto fw = e.rob.find("fw"); fw != e.rob.end())
    put(out, "arr.rob.fw", fmtPlain(1, fw->second), now, "Carried forward from " + e.txt);
  if (anyFO)
    put(out, "arr.rob.fo", fmtPlain(1, engRound(1, fo)), now,
        fmt::format("Projected to ETA {} from {} at average burn", eta, e.txt));
}

// A fingerprint of what the tank balances are replayed from: the tanks and every entry.
uint64_t bookSig(const ORBBook& b) {
  // Whatever the replay reads must be mixed in here; a field left out could change without the
  // remembered balance being renewed. The order of tanks and entries counts too. std::hash may
  // differ between program runs, so the value is for use in memory only.
  uint64_t h = 1469598103934665603ull;
  const auto mix = [&h](std::string_view s) {
    h ^= std::hash<std::string_view>{}(s) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  };
  const auto num = [&mix](double v) {
    mix(std::string_view(reinterpret_cast<const char*>(&v), sizeof v));
  };
  for (const ORBTank& t : b.tanks) {
    mix(t.id);
    mix(t.kind);
    num(t.capacity);
    num(t.open);
  }
  mix("|");
  for (const ORBEntry& e : b.entries) {
    mix(e.id);
    mix(e.date);
    mix(e.op);
    num(double(e.created.unixMilli()));
    for (const auto& [k, v] : e.f) {
      mix(k);
      mix(v);
    }
    mix("|");
  }
  return h;
}

// The replay renders every entry's lines (tens of milliseconds for a long book) while only the
// balance is needed here, and the feed is rebuilt at each save of seven files: kept per book.
struct BalanceMemo {
  std::mutex mu;
  uint64_t sig = 0;
  // Tells an unused memo from one whose signature happens to be 0.
  bool set = false;
  ORBBalance bal;
};
BalanceMemo& balanceMemo() {
  static BalanceMemo m;
  return m;
}

// Remembers one book, the last one replayed; another signature replaces it. The balance is
// returned as a copy, so callers never hold a reference into the shared memo.
ORBBalance finalBalance(const ORBBook& b) {
  const uint64_t sig = bookSig(b);
  BalanceMemo& m = balanceMemo();
  {
    std::lock_guard lock(m.mu);
    if (m.set && m.sig == sig) return m.bal;
  }
  // The replay runs without the lock so that others do not wait for it. Two threads may then both
  // replay the same book, which costs time but gives the same balance.
  ORBBalance bal = b.log().second;
  std::lock_guard lock(m.mu);
  m.sig = sig;
  m.set = true;
  m.bal = bal;
  return bal;
}

void wasteKeys(const ORBBook& b, const Time& now, std::map<std::string, feedVal>& out) {
  // The last entry in book order has the greatest date text.
  std::string date;
  for (const ORBEntry& e : b.entries) date = std::max(date, e.date);
  // With no entries, the book's opening date stands in for the last one.
  if (b.entries.empty()) date = b.openDate;
  const ORBBalance bal = finalBalance(b);
  std::string from = "Oil Record Book / IOPP tanks";
  if (!trimSpace(date).empty()) from += ", last entry " + orbDate(trimSpace(date));
  // Each pair joins a tank kind with the key prefix its totals are written under. A kind without
  // tanks gets no keys, not zeros.
  for (const auto& [kind, prefix] : {std::pair{"sludge", "waste.oily_sludge."},
                                     std::pair{"bilge", "waste.oily_bilge."}}) {
    double rob = 0, cap = 0;
    bool any = false;
    for (const ORBTank& t : b.tanks) {
      if (t.kind != kind) continue;
      any = true;
      auto it = bal.find(t.id);
      // A missing or negative balance adds nothing, while the capacity still counts. Each tank is
      // rounded before adding, so the total matches the rounded tank figures: 1.24 and 1.24 give
      // 2.4, not 2.5.
      if (it != bal.end() && it->second > 0) rob += engRound(1, it->second);
      cap += engRound(1, t.capacity);
    }
    if (!any) continue;
    put(out, std::string(prefix) + "rob", fmtPlain(1, engRound(1, rob)), now, from);
    put(out, std::string(prefix) + "capacity", fmtPlain(1, engRound(1, cap)), now, from);
  }
}

}  // namespace

void to_json(Json& j, const feedVal& f) {
  j = Json{{"v", f.v}, {"at", f.at}};
  if (!f.from.empty()) j["from"] = f.from;
}

std::map<std::string, feedVal> docsFeed(App& a) {
  const Time t = now();
  std::map<std::string, feedVal> out;
  const PortCall* call = currentPort(a);
  // The helpers below read the ETA without checking, so a call without one is treated as no call.
  if (call && !call->eta) call = nullptr;
  if (call) voyageKeys(a, *call, out);
  if (const FuelEst e = fuelEstimate(a, t); e.ok) {
    robKeys(e, t, out);
    // A projection makes sense only for a planned call whose ETA is still ahead.
    if (call && call->status == "planned" && *call->eta > t) arrivalKeys(e, *call, t, out);
  }
  if (!engOf(a).ORB.tanks.empty()) wasteKeys(engOf(a).ORB, t, out);
  return out;
}

// dump() throws on text that is not valid UTF-8; writeDocsFeed() catches that.
std::string docsFeedBytes(const std::map<std::string, feedVal>& vals) {
  Json v = Json::object();
  for (const auto& [k, f] : vals) v[k] = f;
  return Json{{"vals", std::move(v)}, {"version", 1}}.dump(2);
}

void writeDocsFeed(App& a) {
  std::string bytes;
  try {
    bytes = docsFeedBytes(docsFeed(a));
  } catch (const Json::exception&) {
    return;  // a text that is not UTF-8 cannot be written; the old file stays
  }
  const std::string path = dataDir() + "/docsfeed.json";
  std::error_code ec;
  // Unchanged content is skipped only while the file exists, so a deleted file is written again.
  if (bytes == autoOf(a).lastFeed && std::filesystem::exists(path, ec)) return;
  if (bytes != autoOf(a).lastFeed) {
    // After a start lastFeed does not yet hold these bytes though the file may, so the file is
    // compared before writing. Reading one byte more than needed keeps a longer file from passing
    // as equal.
    if (auto old = readFile(path, bytes.size() + 1); old && *old == bytes) {
      autoOf(a).lastFeed = std::move(bytes);
      return;
    }
  }
  // Writing beside the file and renaming means a reader finds the old content or the new, not half
  // of it.
  const std::string tmp = path + ".tmp";
  Status st = writeSync(tmp, bytes);
  if (st) st = renameRetry(tmp, path);
  if (!st) {
    logf("docsfeed: {}", st.error().text());
    return;
  }
  // Set only after the rename worked, so a failed write is tried again at the next call.
  autoOf(a).lastFeed = std::move(bytes);
}

}  // namespace brinmar
