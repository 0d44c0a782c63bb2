#pragma once
// The whole handler the program serves: the access gate in front of the mail application's
// page mux, the documents module under /docs/ and the focus route.

#include <future>
#include <optional>
#include <string>

#include "platform/mux.h"

namespace brinmar {

struct server;

// The run's options the documents module is mounted with.
struct DocsRun {
  bool demo = false;
  bool fresh = false;
  std::string now;
  std::shared_future<void> mailReady;  // valid: the data feed is being written (mountDocs)
};

// The handler start-up serves for `s`: the platform gate (launch key s.launchKey, port s.port;
// "/", "/index.html", "/docs/" and "/docs/index.html" need the key) in front of a mux of "/"
// (s.handler()), "/docs/" (the module, mounted with `docs`; left out without it) and
// "/api/focus". Adds the steps after a mail scan (addScanSteps) and sets the folders' hook to
// the set-up automation (setAutoMark) first. Once per server, before serving starts; the server
// must outlive it.
Handler servedHandler(server& s, const std::optional<DocsRun>& docs);

}  // namespace brinmar
