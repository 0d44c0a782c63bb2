#pragma once
// A stored ship's report (reports.json).

#include <map>
#include <optional>
#include <string>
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

}  // namespace brinmar
