#pragma once
// The web kit both pages load (platform/web, packed as kit/…): its files at the same address
// from either page, so the browser fetches each once for both.

#include <httplib.h>

#include <string_view>

namespace brinmar {

// Answers a request for `rel` ("kit/kit.js", no leading slash) with the packed kit file, its
// type, Cache-Control no-cache and an ETag of its bytes; 304 without a body when the request's
// If-None-Match names that tag. False, the reply untouched, when `rel` is no kit file.
bool serveKit(std::string_view rel, const httplib::Request& req, httplib::Response& res);

}  // namespace brinmar
