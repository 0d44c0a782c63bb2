/*
 * Converts the import summary to and from JSON and holds the single mount environment of the
 * process.
 */
#include "app/mount_env.h"

namespace brinmar::docs {

// These names must match the ones `from_json` reads, or a field would be lost on the way back.
void to_json(brinmar::Json& j, const FillSummary& s) {
  j = brinmar::Json::object();
  j["id"] = s.ID;
  j["files"] = s.Files;
  j["read"] = s.Read;
  j["found"] = s.Found;
  j["new"] = s.New;
  j["differs"] = s.Differs;
  j["conflicts"] = s.Conflicts;
  j["scans"] = s.Scans;
  j["at"] = s.At;
}

void from_json(const brinmar::Json& j, FillSummary& s) {
  brinmar::jread(j, "id", s.ID);
  brinmar::jread(j, "files", s.Files);
  brinmar::jread(j, "read", s.Read);
  brinmar::jread(j, "found", s.Found);
  brinmar::jread(j, "new", s.New);
  brinmar::jread(j, "differs", s.Differs);
  brinmar::jread(j, "conflicts", s.Conflicts);
  brinmar::jread(j, "scans", s.Scans);
  brinmar::jread(j, "at", s.At);
}

MountEnv& mountEnv() {
  // Built on the first call, which C++ guards against races; later access to its fields has no
  // lock.
  static MountEnv env;
  return env;
}

}  // namespace brinmar::docs
