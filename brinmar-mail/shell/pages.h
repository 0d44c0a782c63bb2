#pragma once
// The static pages below "/": index.html with the boot values under a fresh script nonce and
// its Content-Security-Policy, and the other packed web files (scripts, styles, fonts).

#include <httplib.h>

#include <string>
#include <string_view>

namespace brinmar {

struct App;

// The boot values written into the page as window.BQX, fixed before serving starts.
struct PageBoot {
  bool demo = false;    // the demo option
  std::string lang;     // the system's interface language, "ru" or "en"
  bool mock = false;    // sample mode
  std::string token;    // the API token
  std::string version;  // the program version
  App* app = nullptr;   // the state the route planner's seed comes from; none: no planner
};

// The page's Content-Security-Policy for a script nonce.
std::string pagePolicy(std::string_view nonce);

// "<script nonce="…">window.BQX={…};</script>": the boot values as compact JSON in the order
// demo, lang, mock, token, version, with HTML-special characters escaped.
std::string bootScript(const PageBoot& boot, std::string_view nonce);

// The static page handler, for any method: 404 "404 page not found" for a foreign Host, an
// unknown path, a folder or a path with ".."; "navigator.html" and "navland/…" go to the
// route planner; "" and "index.html" are the page (no-store, a new nonce each time); any other
// packed file is served with its media type and Cache-Control "no-cache". Takes no lock.
void servePage(const PageBoot& boot, const httplib::Request& req, httplib::Response& res);

}  // namespace brinmar
