#pragma once
// The IMO carbon factors of the fuel grades and the CO2 of a consumption.

#include <map>
#include <string>

namespace brinmar {

// Tonnes of CO2 per tonne of fuel, by grade key: hfo, vlsfo, mgo, lng.
const std::map<std::string, double>& fuelCf();

// The tonnes of each grade times its fuelCf factor (0 for a grade without one), summed
// and rounded to 2 decimals, halves away from zero.
double co2Of(const std::map<std::string, double>& tonnes);

}  // namespace brinmar
