/*
 * Assembles the served handler from the outside in: the gate sees a request first, then an outer
 * mux passes it to the mail pages, the documents module or the focus route. The scan steps and the
 * folder hook sit behind once flags, so several handlers can be built in one process. The test
 * entry only converts its arguments and then takes the same path.
 */
#include "shell/served.h"

#include <memory>
#include <mutex>
#include <optional>

#include "auto/autoset.h"
#include "core/routes.h"
#include "folders/folders.h"
#include "platform/gate.h"
#include "shell/docs_mount.h"
#include "shell/routes.h"
#include "shell/scan_steps.h"
#include "shell/server.h"

namespace brinmar {
namespace {

// The hooks through which lower folders reach those above them, set once.
void setHooks() {
  static std::once_flag once;
  std::call_once(once, [] { setAutoMark(autoMark); });
}

}  // namespace

Handler servedHandler(server& s, const std::optional<DocsRun>& docs) {
  addScanSteps();
  setHooks();
  auto outer = std::make_shared<Mux>();
  outer->handle("/", s.handler());
  if (docs) mountDocs(s, *outer, docs->demo, docs->fresh, docs->now, docs->mailReady);
  outer->handle("/api/focus", focusHandler(s));
  // The lambda shares ownership of the mux, which therefore lives as long as the handler does; the
  // server is held by reference only.
  return Gate(
      [outer](const httplib::Request& req, httplib::Response& res) { outer->serve(req, res); },
      GateOptions{.Key = s.launchKey,
                  .Port = s.port,
                  .Pages = {"/", "/index.html", "/docs/", "/docs/index.html"}});
}

Handler testServedHandler(RouteCtx& s, std::optional<bool> docsDemo) {
  // An engaged optional holding false still mounts the module, in non-demo mode; only an empty one
  // leaves it out.
  std::optional<DocsRun> docs;
  if (docsDemo) docs = DocsRun{.demo = *docsDemo};
  return servedHandler(static_cast<server&>(s), docs);  // every RouteCtx is a server
}

}  // namespace brinmar
