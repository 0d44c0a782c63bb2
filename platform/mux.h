#pragma once
// The program's request multiplexer behind one catch-all handler of cpp-httplib: a pattern
// without a trailing "/" matches only that path, one with it every path below it (the
// longest wins), and "/" every path no other pattern claims.

#include <httplib.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace brinmar {

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

class Mux {
 public:
  // Registers before serving starts; a second registration of a pattern replaces the first.
  void handle(std::string pattern, Handler h);
  // Dispatches by req.path; 404 "404 page not found" when no pattern matches.
  void serve(const httplib::Request& req, httplib::Response& res) const;
  // A handler that calls serve; the mux must outlive it.
  Handler handler() const;
  // Every registered pattern, sorted.
  std::vector<std::string> patterns() const;

 private:
  std::map<std::string, Handler, std::less<>> routes_;
};

// Sets a reply header, replacing every earlier value (httplib's set_header adds one more).
void putHeader(httplib::Response& res, const std::string& name, const std::string& value);

// The plain-text reply of an unknown path or file.
void notFound(httplib::Response& res);

// Sends every request of every method the library parses to `h` (one catch-all route each;
// HEAD is served by the GET route without its body). A body is not read before `h` runs:
// whoever admits the request reads it with readBody (or, on a path given to streamBody,
// through postBody). A body left unread is skipped after the reply, except after a 403,
// whose connection is closed unread ("Connection: close"). A request with neither
// Content-Length nor Transfer-Encoding has no body: nothing is read or skipped for it.
void serveAll(httplib::Server& srv, Handler h);

// The body limit of a route that reads its body whole, unless the route declares more.
inline constexpr size_t kBodyLimit = 1u << 20;

// Whether the request handled on this thread has a body that readBody would read.
bool bodyPending();
// Reads the unread body of the request handled on this thread into `req` (the caller's copy
// of it; multipart parts in `files`, a form in `params`); nothing to read leaves it as it is.
// More than `limit` bytes is "too_large" and the rest is not read (the connection closes after
// the reply); a body the library cannot read is "read_fail", the library's status (400, 413)
// then stands as the reply.
[[nodiscard]] Status readBody(httplib::Request& req, size_t limit);

// Marks a path whose POST bodies the handler reads itself through postBody, so that a
// large upload never has to sit in memory whole. Call before serving starts.
void streamBody(std::string path);
// The unread body of the POST being handled on this thread when its path was given to
// streamBody; nullptr otherwise. Valid until the handler returns.
const httplib::ContentReader* postBody();

}  // namespace brinmar
