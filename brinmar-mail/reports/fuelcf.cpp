#include "reports/fuelcf.h"

#include "core/numbers.h"

namespace brinmar {

const std::map<std::string, double>& fuelCf() {
  static const std::map<std::string, double> cf = {
      {"hfo", 3.114}, {"vlsfo", 3.151}, {"mgo", 3.206}, {"lng", 2.75}};
  return cf;
}

double co2Of(const std::map<std::string, double>& tonnes) {
  double sum = 0;
  for (const auto& [grade, t] : tonnes)
    if (auto it = fuelCf().find(grade); it != fuelCf().end()) sum += t * it->second;
  return engRound(2, sum);
}

}  // namespace brinmar
