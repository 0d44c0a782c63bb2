#pragma once
// Dead-reckoning helpers: running a position along a rhumb line.

#include <utility>

namespace brinmar {

// The position after `dist` NM on the rhumb line of `course` °T from (lat, lon), Mercator
// sailing; the latitude held within ±90°, the longitude brought into −180..180.
std::pair<double, double> drPos(double lat, double lon, double course, double dist);

}  // namespace brinmar
