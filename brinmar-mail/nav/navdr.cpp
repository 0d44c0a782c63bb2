#include "nav/navdr.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace brinmar {

std::pair<double, double> drPos(double lat, double lon, double course, double dist) {
  constexpr double kPi = std::numbers::pi;
  const double C = course * kPi / 180, phi1 = lat * kPi / 180;
  const double delta = dist / 3437.746770784939;
  const double phi2 = std::clamp(phi1 + delta * std::cos(C), -kPi / 2, kPi / 2);
  const double dpsi = std::log(std::tan(phi2 / 2 + kPi / 4) / std::tan(phi1 / 2 + kPi / 4));
  const double q = std::abs(dpsi) > 1e-12 ? (phi2 - phi1) / dpsi : std::cos(phi1);
  double lon2 = lon + delta * std::sin(C) / q * 180 / kPi;
  if (lon2 > 180) lon2 -= 360;
  if (lon2 < -180) lon2 += 360;
  return {phi2 * 180 / kPi, lon2};
}

}  // namespace brinmar
