#pragma once
// The built-in route planner page served below "/" with its storage bridge, the planner's
// stored plan (navplan.json) becoming the ship's route, and the land tiles cut out of the page.

#include <httplib.h>

#include <optional>
#include <string>
#include <string_view>

#include "nav/route.h"
#include "platform/json.h"
#include "platform/result.h"

namespace brinmar {

struct App;

// The unpacked planner page (the embedded gzip file, unpacked once, at most 64 MiB); empty
// when it is missing or does not unpack. Takes no application lock.
const std::string& navigatorHTML();
// Tests: serve `*html` as the planner page from now on ("" is absent; nullptr: the embedded
// page again), the land cut anew.
void setNavigatorHTMLForTest(const std::string* html);

// The value of the script assignment "window.<name>=" (else "window.<name> = ") up to the
// next ";</script>", blanks trimmed; none when neither is found or the first found has no end.
std::optional<std::string_view> jsAssign(std::string_view page, std::string_view name);

// The hiding style and the storage bridge script. `seed` is a JSON text (written with
// "<", ">" and "&" escaped), none for null; `origin` is the parent window's origin.
std::string navBridge(const std::optional<std::string>& seed, std::string_view origin);

// The planner's seed: the stored plan when it still matches the current route (or there is
// none), else a plan built from the route; none without either. The caller holds a.mu.
std::optional<std::string> navSeedPlan(App& a);
// Writes navplan.json through a temporary file unless it holds these bytes already; a failure
// is logged "save navplan: …". Takes navPlanMu (after a.mu when the caller holds it).
void saveNavPlan(std::string_view text);

// Whether two routes are the same plan: count, name, speed, waypoints within 1e-6 degrees
// with the same leg speeds, and the same ETD.
bool routeSame(const Route* a, const Route* b);

// The plan text posted by the page made the ship's route when it differs from it:
// {ok, changed, name, wps, total, route}, or {ok: false, reason: "nowp" | "bad"}. Fails
// "bad_request" "plan" for an empty text or one above 8 MiB. Takes a.mu itself, only to
// compare and replace the route; the plan file is written after it.
[[nodiscard]] Result<Json> navPlanPost(App& a, std::string_view plan);

// The route planner page ("navigator.html"): the page with the bridge and its own policy,
// 404 "404 page not found" when absent or for a foreign Host. Holds a.mu only for the seed.
void navigatorPage(App& a, httplib::Response& res, const httplib::Request& req);

// navland/index.json and navland/<key>.bin; `path` is as the page handler sees it
// ("navland/…"). GET and HEAD only (else 405 "method not allowed"); 404 for anything else.
void navLandTile(httplib::Response& res, const httplib::Request& req, std::string_view path);

}  // namespace brinmar
