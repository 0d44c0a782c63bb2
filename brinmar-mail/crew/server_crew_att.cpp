// The attachments workshop's route for the crew list, written as PDF and workbook.

#include "crew/server_crew_att.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "bridge/eml_write.h"
#include "core/clock.h"
#include "core/routes.h"
#include "core/store.h"
#include "crew/crew.h"
#include "crew/crewlist.h"
#include "mailwork/attset.h"
#include "mailwork/mailwork_state.h"
#include "mailwork/server_att.h"
#include "platform/files.h"
#include "platform/names.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

struct CrewReq {
  FALHead head;
  bool clear = false;
};
void from_json(const Json& j, CrewReq& r) {
  from_json(j, r.head);
  jread(j, "clear", r.clear);
}

// The crew list's file name without extension: the port made a file name with blanks as
// "_" ("draft" when empty) and the ship's date.
std::string crewBase(const App& a, std::string_view port) {
  std::string name = safeName(port);
  std::replace(name.begin(), name.end(), ' ', '_');
  const Civil c = now().in(tzLoc(a.profile.tz).offsetMin).civil();
  return fmt::format("Crew_list_{}_{:04d}{:02d}{:02d}", name, c.year, c.month, c.day);
}

// Writes the crew list as PDF and workbook into work/crew and adds both to the set; a file
// that cannot be written adds nothing.
Status addCrewList(App& a, const FALHead& head) {
  const fs::path dir = subDir("work") + "/crew";
  if (auto st = makeDirs(dir.string(), 0700); !st) return st;
  const std::string base = crewBase(a, head.port);
  const std::string pdf = (dir / (base + ".pdf")).string();
  const std::string xlsx = (dir / (base + ".xlsx")).string();
  if (auto st = writeSync(pdf, CrewListPDF(a.profile, crewOf(a).crew, head)); !st) return st;
  if (auto st = writeSync(xlsx, CrewListXLSX(a.profile, crewOf(a).crew, head)); !st) return st;
  for (const std::string& p : {pdf, xlsx}) {
    auto f = attAddPath(a, p, fs::path(p).filename().string(), "");
    if (!f) return std::unexpected(f.error());
    (*f)->gen = true;
  }
  return {};
}

}  // namespace

void crewAttRoutes(RouteCtx& s, const ApiRoute& apiRoute) {
  apiRoute("/api/att/crew", [&s](const httplib::Request& req, httplib::Response& res) {
    CrewReq in;
    (void)readJSON(req, in);  // unreadable: a departure list without a port
    Json reply;
    {
      std::lock_guard lock(s.a.mu);
      if (in.clear) attClear(s.a);
      if (auto st = addCrewList(s.a, in.head); !st) return errOut(res, attCoded(st.error()));
      mailworkOf(s.a).plan.reset();
      reply = attState(s.a);
    }
    jsonOut(res, reply);
  });
}

}  // namespace brinmar
