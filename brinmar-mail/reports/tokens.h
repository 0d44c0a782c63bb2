#pragma once
// The reply templates' token values of the state.

#include <map>
#include <string>

namespace brinmar {

struct App;

// tokenValues of the state: its profile, the clock, the current port call and the
// latest nor and departure reports. The caller holds a.mu.
std::map<std::string, std::string> tokens(App& a);

}  // namespace brinmar
