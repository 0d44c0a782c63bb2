// The real program with one test-only route making the calls the web-source routes make:
// POST /api/test/src/table?name=<file>&kind=<kind>[&id=<source>][&apply=1] reads the body as
// a table file, then previews it (or applies it) to the source with that id, else to a new
// source of that kind, and answers {"source", "diff"}. Arguments are the program's own.

#include <string>
#include <vector>

#include "core/state.h"
#include "platform/http.h"
#include "reports/xlsx.h"
#include "shell/routes.h"
#include "shell/server.h"
#include "shell/startup.h"
#include "sources/sources.h"
#include "sources/src_apply.h"

namespace {

void srcTestRoutes(brinmar::RouteCtx& s, const brinmar::ApiRoute& apiRoute) {
  using namespace brinmar;
  apiRoute("/api/test/src/table", [&s](const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.get_param_value("name");
    auto rows = ReadTable(name, req.body);
    if (!rows) return errOut(res, rows.error());
    const srcTable t = tableFromRows(name, *rows).t;
    std::lock_guard lock(s.a.mu);
    Source src{.kind = req.get_param_value("kind")};
    for (const Source& x : sourcesOf(s.a).sources)
      if (x.id == req.get_param_value("id")) src = x;
    auto r = srcApply(s.a, req.get_param_value("apply") == "1", false, std::move(src), t);
    if (!r) return errOut(res, r.error());
    jsonOut(res, Json{{"source", r->src}, {"diff", r->diff}});
  });
}

}  // namespace

int main(int argc, char** argv) {
  brinmar::setTestRoutes(srcTestRoutes);
  return brinmar::runMain(std::vector<std::string>(argv + 1, argv + argc));
}
