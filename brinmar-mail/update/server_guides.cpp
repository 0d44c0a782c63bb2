// The guide routes: the list, the copy opened with the PC's viewer, and the PDF itself.

#include "core/routes.h"
#include "core/settings.h"
#include "platform/desktop.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/mux.h"
#include "platform/packed.h"
#include "update/guides.h"
#include "update/server_update.h"

namespace brinmar {
namespace {

struct GuideReq {
  std::string id, lang;
};
void from_json(const Json& j, GuideReq& r) {
  if (const Json* v = jfind(j, "id"); v && v->is_string()) r.id = v->get<std::string>();
  if (const Json* v = jfind(j, "lang"); v && v->is_string()) r.lang = v->get<std::string>();
}

}  // namespace

void guidesRoutes(RouteCtx&, const ApiRoute& apiRoute) {
  apiRoute("/api/guides", [](const httplib::Request&, httplib::Response& res) {
    const GuideManifest& m = guides();
    jsonOut(res, Json{{"version", m.version},
                      {"date", m.date},
                      {"online", m.online},
                      {"items", m.items},
                      {"app", std::string(appVersion)}});
  });

  apiRoute("/api/guides/open", [](const httplib::Request& req, httplib::Response& res) {
    GuideReq in;
    if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
    const GuideItem* g = findGuide(guides(), in.id, in.lang);
    if (!g) return errOut(res, BErr{.code = "guide_missing", .detail = in.id});
    auto path = writeGuide(*g);
    if (!path) return errOut(res, path.error());
    if (auto st = openPath(*path); !st)
      return jsonOut(res, Json{{"path", *path}, {"opened", false}, {"err", st.error().text()}});
    logf("guide: {}", *path);
    jsonOut(res, Json{{"path", *path}, {"opened", true}});
  });

  apiRoute("/api/guides/pdf", [](const httplib::Request& req, httplib::Response& res) {
    const GuideItem* g =
        findGuide(guides(), req.get_param_value("id"), req.get_param_value("lang"));
    const auto bytes = g ? packedFile("guides/" + g->file) : std::nullopt;
    if (!bytes) return notFound(res);
    putHeader(res, "Content-Disposition", "inline; filename=\"" + g->file + "\"");
    putHeader(res, "Cache-Control", "no-cache");
    res.set_content(std::string(*bytes), "application/pdf");
  });
}

}  // namespace brinmar
