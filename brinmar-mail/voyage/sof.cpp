#include "voyage/sof.h"

#include <fmt/format.h>

#include <cstdlib>

namespace brinmar {

void from_json(const Json& j, SOFEvent& e) {
  jread(j, "id", e.id);
  jread(j, "code", e.code);
  jread(j, "label", e.label);
  jread(j, "note", e.note);
  // An event not yet timed may hold an empty or unreadable text: it stays untimed.
  e.when = Time{};
  if (const Json* w = jfind(j, "when"); w && w->is_string())
    if (const auto t = parseRFC3339(w->get<std::string>())) e.when = *t;
}

void from_json(const Json& j, SOF& s) {
  jread(j, "id", s.id);
  jread(j, "port", s.port);
  jread(j, "tz", s.tz);
  jread(j, "events", s.events);
}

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

std::string sofDuration(Micros d) {
  // Minutes plus one half, cut toward zero, then without the sign.
  const int64_t m = std::llabs(int64_t(double(d.count()) / 60e6 + 0.5));
  if (m < 1440) return fmt::format("{} h {:02d} min", m / 60, m % 60);
  return fmt::format("{} d {:02d} h {:02d} min", m / 1440, m % 1440 / 60, m % 60);
}

}  // namespace brinmar
