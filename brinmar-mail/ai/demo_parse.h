#pragma once
// Rule-based readers of the demo ship's offline answers: report fields from the Master's notes
// and crew rows from a pasted list, in English and Russian.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"

namespace brinmar {

struct ReportParse {
  std::map<std::string, std::string> fields;  // report form keys; present only when found
  std::vector<std::string> unrecognised;      // empty, or "BF <force>" for a force above 12
};
ReportParse mockReportParse(std::string_view text);

// {"crew": rows (only the keys filled), "notes": one line, Russian for "ru"}.
Json mockCrewParse(std::string_view text, std::string_view lang);

// Cyrillic compass letters С, Ю, В, З (any case) as N, S, E, W, the whole upper-cased.
std::string ruDir(std::string_view s);

}  // namespace brinmar
