#pragma once
// The built-in route planner page and its land tiles, served below "/" by the page handler.

#include <httplib.h>

#include <string_view>

namespace brinmar {

// The route planner page ("navigator.html") with its own policy. Seam: 404.
void navigatorPage(httplib::Response& res, const httplib::Request& req);

// A land tile; `path` is as the page handler sees it ("navland/…"). Seam: 404.
void navLandTile(httplib::Response& res, const httplib::Request& req, std::string_view path);

}  // namespace brinmar
