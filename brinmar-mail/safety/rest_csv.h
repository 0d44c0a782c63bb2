#pragma once
// The monthly record of hours of rest as one CSV file: a line per seafarer and day with 48
// half-hour columns, for spreadsheets and company systems.

#include <string>
#include <vector>

#include "safety/rest.h"
#include "safety/rest_docs.h"

namespace brinmar {

// The record of `people` for `month` ("YYYY-MM"): a byte order mark, the 56-field header, a
// line per stored or missing day. Every text field passes CSVSafe, so no cell runs as a
// formula. Works on the values given; never fails.
std::string RestRecordCSV(const RestRules& rules, const RestClockTable& clock,
                          const std::string& month, const std::string& today,
                          const std::vector<restPersonMonth>& people);

}  // namespace brinmar
