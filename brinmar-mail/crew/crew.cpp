#include "crew/crew.h"

namespace brinmar {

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

CrewMerge dedupeCrew(const std::vector<CrewMember>& crew) { return CrewMerge{.crew = crew}; }

}  // namespace brinmar
