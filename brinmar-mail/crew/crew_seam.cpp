// Seam: the certificates subsystem replaces this file.

#include "crew/crew.h"

namespace brinmar {

CrewMerge dedupeCrew(const std::vector<CrewMember>& crew) { return CrewMerge{.crew = crew}; }

std::vector<CrewWarning> crewWarnings(const App&) { return {}; }

}  // namespace brinmar
