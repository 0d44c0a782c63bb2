#include "platform/mux.h"

#include <utility>

namespace brinmar {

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
  srv.Post(kAll, h);
  srv.Put(kAll, h);
  srv.Patch(kAll, h);
  srv.Delete(kAll, h);
  srv.Options(kAll, h);
}

}  // namespace brinmar
