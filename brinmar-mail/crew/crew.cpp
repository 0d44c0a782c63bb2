#include "crew/crew.h"

#include "core/templates.h"
#include "reports/report.h"

namespace brinmar {

std::string fmtDMY(const std::string& ymd) {
  auto t = parseYMD(ymd);
  return t ? capsDate(*t, 0) : ymd;
}

void to_json(Json& j, const Cert& c) {
  j = Json::object();
  j["id"] = c.id;
  j["name"] = c.name;
  j["number"] = c.number;
  j["issuer"] = c.issuer;
  j["issued"] = c.issued;
  j["expires"] = c.expires;
  j["fileRel"] = c.fileRel;
  j["fileName"] = c.fileName;
  j["size"] = c.size;
  j["updated"] = c.updated;
  j["permanent"] = c.permanent;
}

void from_json(const Json& j, Cert& c) {
  jread(j, "id", c.id);
  jread(j, "name", c.name);
  jread(j, "number", c.number);
  jread(j, "issuer", c.issuer);
  jread(j, "issued", c.issued);
  jread(j, "expires", c.expires);
  jread(j, "fileRel", c.fileRel);
  jread(j, "fileName", c.fileName);
  jread(j, "size", c.size);
  jread(j, "updated", c.updated);
  jread(j, "permanent", c.permanent);
}

std::optional<int> daysLeft(const Cert& c, const Time& now) {
  const std::string& e = c.expires;
  if (e.size() != 10 || e[4] != '-' || e[7] != '-') return std::nullopt;
  int parts[3] = {0, 0, 0};
  for (int i = 0, p = 0; i < 10; i++) {
    if (i == 4 || i == 7) {
      p++;
      continue;
    }
    if (e[i] < '0' || e[i] > '9') return std::nullopt;
    parts[p] = parts[p] * 10 + (e[i] - '0');
  }
  const Time exp = Time::fromCivil(parts[0], parts[1], parts[2]);
  if (parts[1] < 1 || parts[1] > 12 || parts[2] < 1 || exp.civil().day != parts[2])
    return std::nullopt;                // no such day
  const Civil d = now.toUTC().civil();  // the clock's date in UTC
  const Time today = Time::fromCivil(d.year, d.month, d.day);
  return int(std::chrono::duration_cast<std::chrono::hours>(exp.sub(today)).count() / 24);
}

}  // namespace brinmar
