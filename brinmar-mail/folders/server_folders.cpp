// The ship-folder routes: the date check's report, its port margin, the Master's choices in
// conflicts and the report's downloads.

#include <mutex>

#include "bridge/eml_write.h"
#include "core/clock.h"
#include "crew/datecheck.h"
#include "crew/datecheck_export.h"
#include "folders/folders.h"
#include "platform/mime.h"
#include "shell/server.h"

namespace brinmar {
namespace {

using Req = const httplib::Request&;
using Res = httplib::Response&;

struct ConfPost {
  int portDays = 0;
};
BRINMAR_JSON(ConfPost, portDays)

struct ResolvePost {
  std::string key, value;
};
BRINMAR_JSON(ResolvePost, key, value)

// The brief form the Today card asks for: counts, the "bad" and "warn" findings, the port call.
Json briefOf(const DCReport& r) {
  Json j = Json::object();
  j["counts"] = Json::object();
  for (const auto& [k, n] : r.counts) j["counts"][k] = n;
  j["eta"] = r.eta ? Json(*r.eta) : Json(nullptr);
  j["folders"] = r.folders;
  j["items"] = Json::array();
  for (const DCItem& d : r.items)
    if (d.level == "bad" || d.level == "warn") j["items"].push_back(d);
  j["port"] = r.port;
  j["portTz"] = r.portTz;
  return j;
}

// "Date_check_<vessel>_<YYYY-MM-DD><ext>", blanks of the vessel's name as "_".
std::string exportName(App& a, std::string_view ext) {
  std::string vessel;
  {
    std::lock_guard lock(a.mu);
    vessel = a.profile.vessel;
  }
  std::string name = safeName(vessel);
  for (char& c : name)
    if (c == ' ') c = '_';
  return "Date_check_" + name + "_" + formatDate(clockLocal(now())) + std::string(ext);
}

}  // namespace

void folderRoutes(server& s, const ApiRoute& apiRoute) {
  apiRoute("/api/datecheck", [&s](Req req, Res res) {
    const DCReport r = dateCheck(s.a);
    if (!qText(req, "brief").empty()) return jsonOut(res, briefOf(r));
    jsonOut(res, r);
  });

  apiRoute("/api/datecheck/conf", [&s](Req req, Res res) {
    ConfPost in;
    if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
    if (in.portDays < 0 || in.portDays > 90) return errOut(res, BErr{"bad_request", "portDays"});
    {
      std::lock_guard lock(fst.mu);
      fload();
      fst.dc.portDays = in.portDays;
      // The margin stays in memory when the file cannot be written; the page is told.
      if (auto st = fsave({kDateCheckFile}); !st) return errOut(res, st.error());
    }
    jsonOut(res, dateCheck(s.a));
  });

  apiRoute("/api/datecheck/resolve", [&s](Req req, Res res) {
    ResolvePost in;
    (void)readJSON(req, in);  // an unreadable body counts as empty: "dc_gone"
    if (auto st = resolveConflict(s.a, in.key, in.value); !st) return errOut(res, st.error());
    jsonOut(res, dateCheck(s.a));
  });

  apiRoute("/api/datecheck/export.pdf", [&s](Req req, Res res) {
    const DCReport r = dateCheck(s.a);
    const std::string name = exportName(s.a, ".pdf");
    res.set_content(DateCheckPDF(r), "application/pdf");
    if (!qText(req, "download").empty()) {
      attachmentHeader(res, name);
    } else {
      inlineHeader(res, name);
    }
  });

  apiRoute("/api/datecheck/export.xlsx", [&s](Req, Res res) {
    const DCReport r = dateCheck(s.a);
    res.set_content(DateCheckXLSX(r), mimeByExt(".xlsx"));
    attachmentHeader(res, exportName(s.a, ".xlsx"));
  });
}

}  // namespace brinmar
