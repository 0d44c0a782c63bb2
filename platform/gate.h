#pragma once
// The access gate in front of the whole local server (the mail application's routes and the
// documents module), and the security helpers both parts call.

#include <httplib.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/mux.h"

namespace brinmar {

struct GateOptions {
  std::string Key;                 // launch key of this run; empty: pages need no cookie
  int Port = 0;                    // names the cookie; the only port an Origin may carry
  std::vector<std::string> Pages;  // exact paths that need the launch-key cookie
};

// Wraps the server's whole handler: sets the security headers on every reply, refuses with
// 403 "forbidden" a Host other than 127.0.0.1 or localhost, a foreign Origin and cross-site
// fetch metadata, answers a page without the launch key or its cookie with the two-line
// refusal, turns "?k=<key>" into the cookie and a 303 without it, and guards the replies of
// every path holding "/api/" against active content. Refusals are not logged. The cookie holds
// not the key but a random value of this process (32 bytes as hex, compared in constant time).
Handler Gate(Handler next, GateOptions opt);

// The headers every reply carries: nosniff, no referrer, same-origin resources.
void securityHeaders(httplib::Response& res);

// The host is exactly "127.0.0.1" or "localhost", alone or followed by ":" and the server's
// own port (nothing else after it; a port <= 0 takes no port at all).
bool LocalHost(std::string_view host, int port);

// The cell with "'" in front when it begins with "=", "+", "-", "@", TAB or CR and is not a
// number (a decimal comma read as a point), so a spreadsheet never runs it as a formula.
std::string CSVSafe(std::string_view cell);

// Equal texts, in time independent of where they differ.
bool constEq(std::string_view a, std::string_view b);

// An empty origin, or "http://" + a LocalHost host + ":" + port.
bool originOK(std::string_view origin, int port);

// 403 with the two-line text (Russian, then English) that sends the user to the program's
// icon.
void gateDenied(httplib::Response& res, const httplib::Request& req);

// Whether a Content-Type is one a browser may run as a document (HTML, XML, SVG, scripts).
bool activeContent(std::string_view contentType);

// The guard of an API reply, applied once its handler is done: X-Frame-Options SAMEORIGIN
// unless set; a body without a type gets the sniffed type (active types as text/plain); a
// reply whose status came before any type, and every active type, gets the sandbox policy.
void activeGuard(httplib::Response& res);

// The standard content sniffing of web servers over the first 512 bytes.
std::string detectContentType(std::string_view data);

// https, or http to localhost or a loopback address: where an AI call may go.
bool secureRemote(std::string_view url);

// Whether path lies inside dir (or is dir): both resolved to their real paths, compared
// case-sensitively at a separator. A path or folder that does not resolve is not inside.
bool insideDir(std::string_view path, std::string_view dir);

}  // namespace brinmar
