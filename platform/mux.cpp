#include "platform/mux.h"

#include <mutex>
#include <set>
#include <utility>

#include "platform/gate.h"

namespace brinmar {
namespace {

std::mutex streamMu;
std::set<std::string, std::less<>> streamed;  // guarded by streamMu
thread_local const httplib::ContentReader* curBody = nullptr;

bool isStreamed(std::string_view path) {
  std::lock_guard lock(streamMu);
  return streamed.contains(path);
}

// Reads the body as the library does for its plain handlers. False when the read
// failed; the library has then set the status (400, 413).
bool readBody(const httplib::ContentReader& reader, httplib::Request& req) {
  if (req.is_multipart_form_data()) {
    auto cur = req.files.end();
    return reader(
        [&](const httplib::MultipartFormData& f) {
          cur = req.files.emplace(f.name, f);
          return true;
        },
        [&](const char* data, size_t n) {
          cur->second.content.append(data, n);
          return true;
        });
  }
  if (!reader([&](const char* data, size_t n) {
        req.body.append(data, n);
        return true;
      }))
    return false;
  if (req.get_header_value("Content-Type").starts_with("application/x-www-form-urlencoded"))
    httplib::detail::parse_query_text(req.body, req.params);
  return true;
}

struct BodyScope {
  explicit BodyScope(const httplib::ContentReader* r) { curBody = r; }
  ~BodyScope() { curBody = nullptr; }
  BodyScope(const BodyScope&) = delete;
  BodyScope& operator=(const BodyScope&) = delete;
};

}  // namespace

void Mux::handle(std::string pattern, Handler h) { routes_[std::move(pattern)] = std::move(h); }

void Mux::serve(const httplib::Request& req, httplib::Response& res) const {
  const std::string& path = req.path;
  if (auto it = routes_.find(path); it != routes_.end()) return it->second(req, res);
  const Handler* best = nullptr;
  size_t bestLen = 0;
  for (const auto& [pattern, h] : routes_) {
    if (pattern.empty() || pattern.back() != '/') continue;
    if (pattern.size() > bestLen && path.starts_with(pattern)) {
      best = &h;
      bestLen = pattern.size();
    }
  }
  if (best) return (*best)(req, res);
  notFound(res);
}

Handler Mux::handler() const {
  return [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); };
}

void putHeader(httplib::Response& res, const std::string& name, const std::string& value) {
  res.headers.erase(name);
  res.set_header(name, value);
}

void notFound(httplib::Response& res) {
  res.status = 404;
  res.headers.erase("Content-Type");
  res.set_content("404 page not found\n", "text/plain; charset=utf-8");
}

void serveAll(httplib::Server& srv, Handler h) {
  // The library matches with std::regex; ".*" stays flat for its longest path (8 KiB).
  static const char* const kAll = ".*";
  srv.Get(kAll, h);
  srv.Post(kAll, [h](const httplib::Request& req, httplib::Response& res,
                     const httplib::ContentReader& reader) {
    if (isStreamed(req.path)) {
      bool read = false;
      const httplib::ContentReader tracked(
          [&](httplib::ContentReceiver r) {
            read = true;
            return reader(std::move(r));
          },
          [&](httplib::MultipartContentHeader head, httplib::ContentReceiver r) {
            read = true;
            return reader(std::move(head), std::move(r));
          });
      {
        BodyScope scope(&tracked);
        h(req, res);
      }
      // A body the handler left unread would be taken for the next request on the
      // connection.
      if (!read) {
        const int status = res.status;  // a failed skip must not change the reply
        const auto skip = [](const char*, size_t) { return true; };
        if (req.is_multipart_form_data()) {
          (void)reader([](const httplib::MultipartFormData&) { return true; }, skip);
        } else {
          (void)reader(skip);
        }
        res.status = status;
      }
      return;
    }
    httplib::Request full = req;
    if (!readBody(reader, full)) return;
    h(full, res);
  });
  srv.Put(kAll, h);
  srv.Patch(kAll, h);
  srv.Delete(kAll, h);
  srv.Options(kAll, h);
  // Replies the library makes itself before any handler runs (an unknown method, a bad
  // request line, a body over the limit) carry the security headers too.
  srv.set_error_handler(
      httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        securityHeaders(res);
        return httplib::Server::HandlerResponse::Unhandled;
      }));
}

void streamBody(std::string path) {
  std::lock_guard lock(streamMu);
  streamed.insert(std::move(path));
}

const httplib::ContentReader* postBody() { return curBody; }

}  // namespace brinmar
