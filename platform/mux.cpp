#include "platform/mux.h"

#include <fmt/format.h>

#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "platform/encoded.h"
#include "platform/gate.h"

namespace brinmar {
namespace {

std::mutex streamMu;
std::set<std::string, std::less<>> streamed;  // guarded by streamMu

// The body of the request handled on this thread, as far as it has been read.
struct Pending {
  const httplib::ContentReader* reader = nullptr;
  enum class State { unread, read, cut } state = State::unread;
};
thread_local Pending* pending = nullptr;  // null: no body to read (GET, a streamed path)
thread_local const httplib::ContentReader* curBody = nullptr;

bool isStreamed(std::string_view path) {
  std::lock_guard lock(streamMu);
  return streamed.contains(path);
}

struct BodyScope {
  BodyScope(Pending* p, const httplib::ContentReader* r) {
    pending = p;
    curBody = r;
  }
  ~BodyScope() {
    pending = nullptr;
    curBody = nullptr;
  }
  BodyScope(const BodyScope&) = delete;
  BodyScope& operator=(const BodyScope&) = delete;
};

// The reply goes out whole and the connection is closed after it, its body unread: the
// reply's bytes come from a provider that fails once it has written them all.
bool closeAfter(httplib::Response& res) {
  if (res.body.empty()) return false;
  auto body = std::make_shared<std::string>(std::move(res.body));
  res.body.clear();
  const std::string type = res.get_header_value("Content-Type");
  res.headers.erase("Content-Type");
  putHeader(res, "Connection", "close");
  res.set_content_provider(body->size(), type,
                           [body](size_t off, size_t n, httplib::DataSink& sink) {
                             (void)sink.write(body->data() + off, n);
                             return false;
                           });
  return true;
}

void skipBody(const httplib::Request& req, const httplib::ContentReader& reader,
              httplib::Response& res) {
  const int status = res.status;  // a failed skip must not change the reply
  const auto skip = [](const char*, size_t) { return true; };
  if (req.is_multipart_form_data()) {
    (void)reader([](const httplib::MultipartFormData&) { return true; }, skip);
  } else {
    (void)reader(skip);
  }
  res.status = status;
}

// A request with neither Content-Length nor Transfer-Encoding has no body (RFC 9112 6.3);
// the library would read one until the client closes or its read times out.
bool noBody(const httplib::Request& req) {
  return !req.has_header("Content-Length") && !req.has_header("Transfer-Encoding");
}

}  // namespace

void Mux::handle(std::string pattern, Handler h) { routes_[std::move(pattern)] = std::move(h); }

std::vector<std::string> Mux::patterns() const {
  std::vector<std::string> out;
  out.reserve(routes_.size());
  for (const auto& [pattern, h] : routes_) out.push_back(pattern);
  return out;
}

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

bool bodyPending() { return pending && pending->state == Pending::State::unread; }

Status readBody(httplib::Request& req, size_t limit) {
  if (!bodyPending()) return {};
  const httplib::ContentReader& reader = *pending->reader;
  pending->state = Pending::State::read;
  size_t total = 0;
  bool over = false;
  // Counts each piece before keeping it; past the limit the read stops there.
  auto within = [&](size_t n) {
    total += n;
    if (total > limit) over = true;
    return !over;
  };
  bool ok;
  if (req.is_multipart_form_data()) {
    auto cur = req.files.end();
    ok = reader(
        [&](const httplib::MultipartFormData& f) {
          cur = req.files.emplace(f.name, f);
          return true;
        },
        [&](const char* data, size_t n) {
          if (!within(n)) return false;
          cur->second.content.append(data, n);
          return true;
        });
  } else {
    ok = reader([&](const char* data, size_t n) {
      if (!within(n)) return false;
      req.body.append(data, n);
      return true;
    });
  }
  if (over) {
    pending->state = Pending::State::cut;
    return fail("too_large", fmt::format("the body exceeds {} bytes", limit));
  }
  if (!ok) {
    pending->state = Pending::State::cut;
    return fail("read_fail", "the body could not be read");
  }
  if (req.get_header_value("Content-Type").starts_with("application/x-www-form-urlencoded"))
    httplib::detail::parse_query_text(req.body, req.params);
  return {};
}

void serveAll(httplib::Server& srv, Handler handler) {
  // The library matches with std::regex; ".*" stays flat for its longest path (8 KiB).
  static const char* const kAll = ".*";
  const Handler h = [handler = std::move(handler)](const httplib::Request& req,
                                                   httplib::Response& res) {
    handler(req, res);
    finishEncoding(req, res);
  };
  // Every method that may carry a body takes the reader form, so the library reads none
  // before the gate has seen the headers.
  const auto withBody = [h](const httplib::Request& req, httplib::Response& res,
                            const httplib::ContentReader& body) {
    static const httplib::ContentReader none(
        [](httplib::ContentReceiver) { return true; },
        [](httplib::MultipartContentHeader, httplib::ContentReceiver) { return true; });
    const httplib::ContentReader& reader = noBody(req) ? none : body;
    Pending p{&reader};
    const bool stream = isStreamed(req.path);
    const httplib::ContentReader tracked(
        [&](httplib::ContentReceiver r) {
          p.state = Pending::State::read;
          return reader(std::move(r));
        },
        [&](httplib::MultipartContentHeader head, httplib::ContentReceiver r) {
          p.state = Pending::State::read;
          return reader(std::move(head), std::move(r));
        });
    {
      BodyScope scope(stream ? nullptr : &p, stream ? &tracked : nullptr);
      h(req, res);
    }
    if (p.state == Pending::State::read) return;
    // A body cut at its limit is not read on, and a refused one never read; any other body
    // left unread would be taken for the next request on the connection.
    if (p.state == Pending::State::cut) {
      (void)closeAfter(res);
      return;
    }
    if (res.status == 403 && closeAfter(res)) return;
    skipBody(req, reader, res);
  };
  srv.Get(kAll, h);
  srv.Post(kAll, withBody);
  srv.Put(kAll, withBody);
  srv.Patch(kAll, withBody);
  srv.Delete(kAll, withBody);
  srv.Options(kAll, h);
  // Replies the library makes itself before any handler runs (an unknown method, a bad
  // request line, a body over the limit) carry the security headers too.
  srv.set_error_handler(
      httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        securityHeaders(res);
        return httplib::Server::HandlerResponse::Unhandled;
      }));
  // PRI (HTTP/2's preface) is a method whose body the library reads before any route: it is
  // refused before that, and the connection closed so its body is never read.
  srv.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    if (req.method != "PRI") return httplib::Server::HandlerResponse::Unhandled;
    res.status = 405;
    res.set_content("method not allowed\n", "text/plain; charset=utf-8");
    (void)closeAfter(res);
    return httplib::Server::HandlerResponse::Handled;
  });
  // A reply that closes its connection promises no keep-alive.
  srv.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.get_header_value("Connection") == "close") res.headers.erase("Keep-Alive");
  });
}

void streamBody(std::string path) {
  std::lock_guard lock(streamMu);
  streamed.insert(std::move(path));
}

const httplib::ContentReader* postBody() { return curBody; }

}  // namespace brinmar
