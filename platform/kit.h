#pragma once
// The web kit both pages load (platform/web, packed as kit/…): its files at the same address
// from either page, so the browser fetches each once for both.

#include <httplib.h>

#include <optional>
#include <string>
#include <string_view>

namespace brinmar {

// Answers a request for `rel` ("kit/kit.js", no leading slash) with the packed kit file, its
// type, Cache-Control no-cache and an ETag of its bytes; 304 without a body when the request's
// If-None-Match names that tag. False, the reply untouched, when `rel` is no kit file.
bool serveKit(std::string_view rel, const httplib::Request& req, httplib::Response& res);

// A page's start page: the kit's page (kit/page.html: the document, the kit's style sheets and
// script, the #app box, the dialog and toast roots and the <!--BOOT--> place) with the page's
// own parts put in. `parts` is the page's index.html: each part follows a line <!--name--> naming
// its place (head, styles, app, roots, overlays, scripts); a place the page leaves out stays
// empty, and what stands before the first such line is not served. The kit's addresses are
// written from `kitBase` ("kit/" for the mail application's page, "../kit/" for the module's).
// nullopt when the kit's page is not packed.
std::optional<std::string> kitPage(std::string_view parts, std::string_view kitBase);

}  // namespace brinmar
