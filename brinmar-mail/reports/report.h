#pragma once
// A stored ship's report (reports.json).

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "platform/time.h"

namespace brinmar {

struct Report {
  std::string id;
  std::string type;  // "noon", "arrival", "departure", "nor", "eta", "bunker", "anchor"
  Time created;
  Time when;  // the report time
  std::map<std::string, std::string> fields;
  std::string subject;
  std::string text;
  std::string html;
  std::vector<std::string> to;  // group ids or addresses
  std::vector<std::string> cc;
  std::string status;
  std::optional<Time> eta;
  std::string port;
};
BRINMAR_JSON(Report, id, type, created, when, fields, subject, text, html, to, cc, status, eta,
             port)

// The default subject line per report type, with {VESSEL}, {PORT}, {DATE}, {HOURS}, {TYPE}.
const std::map<std::string, std::string>& defaultSubjects();

// The report of one of `types` with the latest `when`; of equal times the earlier in the
// list; nullptr when none has one of the types.
const Report* latestOf(const std::vector<Report>& reports,
                       std::initializer_list<std::string_view> types);

}  // namespace brinmar
