#pragma once
// The documents module on the mail application's mux: its mount, the AI hooks
// it uses, and its summary for the pages.

#include <functional>
#include <future>
#include <string>
#include <string_view>

#include "module/module.h"
#include "platform/json.h"
#include "platform/mux.h"
#include "platform/result.h"

namespace brinmar {

struct RouteCtx;
struct server;

// The error handed to the module for an error of the mail application: its code,
// and as message the AI layer's user text of that code in curUILang, else its
// detail. An error without a code is returned unchanged.
BErr toHubErr(const BErr& e);

// The four AI hooks the module uses instead of its own providers.
docs::HubAI hubAI();

// Whether a window title is one of the program's own ("Brinmar", "Brinmar Mail",
// or ending " — Brinmar", " - Brinmar", " — Brinmar Mail"), blanks around ignored.
bool isHubTitle(std::string_view title);

// Mounts the module under "/docs/" of `mux` with the run's options; a failure is
// logged "docs: %v" and leaves s.docs empty. Once, before serving starts. With `mailReady`
// valid, the module's import of the mail data waits for it (the data feed is being written).
void mountDocs(server& s, Mux& mux, bool demo, bool fresh, std::string_view now,
               std::shared_future<void> mailReady = {});

// {"on": false} without the module; else on, nav, pending, root and version.
Json docsInfo(RouteCtx& s);

}  // namespace brinmar
