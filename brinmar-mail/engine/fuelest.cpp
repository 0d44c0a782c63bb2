#include <cmath>

#include "engine/engine.h"
#include "engine/numbers.h"

namespace brinmar {

const std::vector<std::string>& fuelGrades() {
  static const std::vector<std::string> g = {"hfo", "vlsfo", "mgo", "lng"};
  return g;
}

const std::vector<std::string>& fuelConsumers() {
  static const std::vector<std::string> c = {"me", "ae", "blr", "oth"};
  return c;
}

GradeT FuelEst::consSince(const Time& from, const Time& to) const {
  GradeT out;
  const double h = double(to.sub(from).count()) / 3.6e9;
  if (h <= 0) return out;
  for (const auto& [g, perDay] : burn)
    if (g != "lo" && g != "fw") out[g] = engRound(1, perDay * h / 24);
  return out;
}

ConsT FuelEst::split(const GradeT& cons) const {
  ConsT out;
  for (const auto& [g, q] : cons) {
    double shares = 0;
    for (const auto& c : fuelConsumers())
      if (auto it = byCons.find(c); it != byCons.end() && it->second.contains(g))
        shares += it->second.at(g);
    if (shares <= 0) {
      out[g == "mgo" ? "oth" : "me"][g] = q;
      continue;
    }
    double left = q;
    const auto& cs = fuelConsumers();
    for (size_t i = 0; i < cs.size(); i++) {
      double part = 0;
      if (i + 1 == cs.size()) {
        part = std::max(0.0, engRound(1, left));
      } else if (auto it = byCons.find(cs[i]); it != byCons.end() && it->second.contains(g)) {
        part = engRound(1, q * it->second.at(g) / shares);
      }
      left -= part;
      if (part > 0) out[cs[i]][g] = part;
    }
  }
  return out;
}

}  // namespace brinmar
