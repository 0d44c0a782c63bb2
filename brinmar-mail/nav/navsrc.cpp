#include "nav/navsrc.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>

#include "core/clock.h"
#include "core/state.h"
#include "nav/navdr.h"
#include "reports/render.h"
#include "reports/report.h"

namespace brinmar {
namespace {

constexpr size_t kLogCap = 20000, kJumpCap = 20;

bool before(const PosRec& r, const Time& t) { return r.t < t; }

int srcRank(const std::string& kind) {
  if (kind == "usb") return 0;
  if (kind == "gps" || kind == "gpslog") return 1;
  if (kind == "phone") return 2;
  if (kind == "ais") return 3;
  if (kind == "peer") return 4;
  if (kind == "mail" || kind == "pms") return 5;
  return 6;
}

}  // namespace

void to_json(Json& j, const AddResult& r) {
  j = Json{{"added", r.added}};
  putText(j, "reason", r.reason);
  if (r.jump) j["jump"] = *r.jump;
  j["rec"] = r.rec;
}

AddResult gpsSvc::addLocked(bool force, PosRec rec, size_t& front) {
  rec.t = Time{std::chrono::floor<std::chrono::seconds>(rec.t.utc), rec.t.offsetMin};
  AddResult res{.rec = rec};
  const auto refuse = [&](const char* why) {
    res.reason = why;
    return res;
  };
  if (std::isnan(rec.lat) || std::isnan(rec.lon) || rec.lat < -90 || rec.lat > 90 ||
      rec.lon < -180 || rec.lon > 180 || rec.t.isZero())
    return refuse("range");
  if (rec.t > now().add(std::chrono::minutes(10))) return refuse("future");
  // The records before `front` are already dropped by the cap.
  const auto first = log.begin() + std::ptrdiff_t(front);
  const size_t i = size_t(std::lower_bound(first, log.end(), rec.t, before) - log.begin());
  for (size_t k = i > front ? i - 1 : i; k <= i + 1 && k < log.size(); ++k)
    if (std::chrono::abs(log[k].t.sub(rec.t)) < std::chrono::seconds(120)) return refuse("dup");
  // Records at the new time are dups, so i splits the log into earlier and later ones.
  std::optional<GPSJump> jump;
  if (i > front) jump = posJump(log[i - 1], rec);
  if (!jump && i < log.size())
    if ((jump = posJump(rec, log[i]))) {
      jump->at = rec.t;
      jump->lat = rec.lat;
      jump->lon = rec.lon;
    }
  if (jump && !force) {
    jump->src = recTag(rec);
    jumps.push_back(*jump);
    if (jumps.size() > kJumpCap) jumps.erase(jumps.begin());
    res.jump = jump;
    return refuse("jump");
  }
  // A full log would drop a record older than all of it again at once.
  if (log.size() - front >= kLogCap && i == front) return refuse("old");
  log.insert(log.begin() + std::ptrdiff_t(i), std::move(rec));
  if (log.size() - front > kLogCap) ++front;
  res.added = true;
  return res;
}

AddResult gpsSvc::AddChecked(bool force, PosRec rec) {
  std::lock_guard lock(mu);
  size_t front = 0;
  AddResult r = addLocked(force, std::move(rec), front);
  log.erase(log.begin(), log.begin() + std::ptrdiff_t(front));
  if (r.added) saveLog();
  return r;
}

std::vector<AddResult> gpsSvc::AddBatch(std::vector<PosRec> recs) {
  std::lock_guard lock(mu);
  std::vector<AddResult> out;
  out.reserve(recs.size());
  bool any = false;
  // The cap's drops are counted as the batch goes and made once at its end.
  size_t front = 0;
  for (PosRec& r : recs) {
    out.push_back(addLocked(false, std::move(r), front));
    any = any || out.back().added;
  }
  log.erase(log.begin(), log.begin() + std::ptrdiff_t(front));
  if (any) saveLog();
  return out;
}

int gpsSvc::DeleteRecs(const std::vector<Time>& times, const std::string& clearSrc) {
  static const std::set<std::string, std::less<>> outside = {"manual", "mail", "peer",
                                                             "phone",  "ais",  "pms"};
  const std::set<Time> at(times.begin(), times.end());
  std::lock_guard lock(mu);
  const size_t n = std::erase_if(log, [&](const PosRec& r) {
    return outside.contains(r.src) &&
           ((!clearSrc.empty() && r.src == clearSrc) || at.contains(r.t));
  });
  if (n > 0) saveLog();
  return int(n);
}

std::optional<PosRec> gpsSvc::lastPhone() {
  std::lock_guard lock(mu);
  for (auto it = log.rbegin(); it != log.rend(); ++it)
    if (it->src == "phone") return *it;
  return std::nullopt;
}

void to_json(Json& j, const PosSource& s) {
  j = jobject(16);
  j["kind"] = s.kind;
  j["tag"] = s.tag;
  putText(j, "via", s.via);
  putText(j, "orig", s.orig);
  putText(j, "note", s.note);
  j["t"] = s.t;
  j["lat"] = s.lat;
  j["lon"] = s.lon;
  j["sog"] = s.sog;
  j["cog"] = s.cog;
  j["ageSec"] = s.ageSec;
  j["stale"] = s.stale;
  j["chosen"] = s.chosen;
  putIf(j, "live", true, s.live);
  if (s.dr) j["dr"] = *s.dr;
}

std::vector<PosSource> posSources(App& a) {
  navData* n = navd(a);
  gpsSvc& g = *n->gps;
  std::vector<PosSource> rows;
  const GPSStatus st = g.Status();
  if (st.fresh && st.fix) {
    const std::string tag = g.FixTag();
    rows.push_back({.kind = tag,
                    .tag = tag,
                    .t = st.fix->posTime,
                    .lat = st.fix->lat,
                    .lon = st.fix->lon,
                    .sog = st.fix->sog.value_or(-1),
                    .cog = st.fix->cog.value_or(-1),
                    .live = true});
  }
  {
    // The newest record of each tag, walking back; at most 12 tags.
    std::lock_guard lock(g.mu);
    std::set<std::string> seen;
    for (auto it = g.log.rbegin(); it != g.log.rend() && seen.size() < 12; ++it) {
      std::string tag = recTag(*it);
      if (!seen.insert(tag).second) continue;
      rows.push_back({.kind = tag.starts_with("peer") ? "peer" : tag,
                      .tag = std::move(tag),
                      .via = it->via,
                      .orig = it->orig,
                      .note = it->note,
                      .t = it->t,
                      .lat = it->lat,
                      .lon = it->lon,
                      .sog = it->sog,
                      .cog = it->cog});
    }
  }
  if (const Report* r = latestOf(reportsOf(a).reports, {"noon", "arrival", "departure", "anchor"}))
    if (auto p = posOf(fields{r->fields}))
      rows.push_back({.kind = "report",
                      .tag = "report",
                      .note = std::string(reportTitle(r->type)),
                      .t = r->when,
                      .lat = p->first,
                      .lon = p->second});
  const Time T = now();
  const double limit = 3600 * peerStaleH(a);
  PosSource* best = nullptr;
  for (PosSource& r : rows) {
    r.ageSec = std::max(0.0, std::chrono::duration<double>(T.sub(r.t)).count());
    r.stale = !r.live && r.ageSec > limit;
    if (r.kind == "report" || r.stale) continue;
    if (!best || (r.live != best->live                     ? r.live
                  : srcRank(r.kind) != srcRank(best->kind) ? srcRank(r.kind) < srcRank(best->kind)
                                                           : r.t > best->t))
      best = &r;
  }
  if (!best)
    if (auto d = drAt(a, T)) {
      rows.push_back({.kind = "dr",
                      .tag = "dr",
                      .note = d->fixTag,
                      .t = d->at,
                      .lat = d->lat,
                      .lon = d->lon,
                      .sog = d->speed,
                      .cog = d->course,
                      .dr = d});
      best = &rows.back();
    }
  if (best) best->chosen = true;
  return rows;
}

std::optional<PosRec> posAtRec(const std::vector<PosRec>& log, const Time& t, Micros maxGap) {
  auto p = posAt(log, t, maxGap);
  if (!p) return std::nullopt;
  const size_t i = size_t(std::lower_bound(log.begin(), log.end(), t, before) - log.begin());
  size_t k = i;
  if (i == log.size() || (i > 0 && t.sub(log[i - 1].t) <= log[i].t.sub(t))) k = i - 1;
  PosRec r = log[k];
  r.t = t;
  r.lat = p->first;
  r.lon = p->second;
  return r;
}

}  // namespace brinmar
