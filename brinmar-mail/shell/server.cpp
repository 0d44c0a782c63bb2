#include "shell/server.h"

#include <sys/socket.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <list>
#include <mutex>
#include <system_error>

#include "platform/text.h"
#include "shell/routes.h"

namespace brinmar {
namespace {

constexpr const char* kJSONType = "application/json; charset=utf-8";

// The token a request presents: the X-BQX header, else (GET and HEAD only, as
// links and downloads carry it) the first `t` of the query.
std::string presentedToken(const httplib::Request& req) {
  std::string h = req.get_header_value("X-BQX");
  if (!h.empty()) return h;
  if (req.method != "GET" && req.method != "HEAD") return {};
  return req.has_param("t") ? req.get_param_value("t") : std::string();
}

// One thread per connection, so a request that waits minutes for a scan never
// holds up /api/ping. Finished threads are joined at the next start and at shutdown.
class ThreadPerTask : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override {
    std::unique_lock lock(mu_);
    reapLocked();
    auto it = tasks_.emplace(tasks_.end());
    try {
      it->thread = std::thread([this, it, fn] {
        fn();
        std::lock_guard lock(mu_);
        it->done = true;
        cv_.notify_all();
      });
    } catch (const std::system_error& e) {
      // Out of threads: serve it on the accepting thread rather than end the process.
      tasks_.erase(it);
      lock.unlock();
      logf("server: no thread for a connection: {}", e.what());
      fn();
    }
  }
  void shutdown() override {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [this] {
      for (const Task& t : tasks_)
        if (!t.done) return false;
      return true;
    });
    reapLocked();
  }
  ~ThreadPerTask() override { shutdown(); }

 private:
  struct Task {
    std::thread thread;
    bool done = false;
  };
  void reapLocked() {
    for (auto it = tasks_.begin(); it != tasks_.end();) {
      if (!it->done) {
        ++it;
        continue;
      }
      it->thread.join();  // it has left fn; joining is immediate
      it = tasks_.erase(it);
    }
  }
  std::mutex mu_;
  std::condition_variable cv_;
  std::list<Task> tasks_;
};

bool keepAsIs(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::strchr("-_.~$&+:=@", c) != nullptr && c != 0;
}

}  // namespace

int64_t wallMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

server::server(App& app, std::string tok, int p, bool d, std::string key)
    : a(app), token(std::move(tok)), port(p), demo(d), launchKey(std::move(key)) {}

bool server::hostOK(const httplib::Request& req) const {
  return docs::LocalHost(req.get_header_value("Host"));
}

Handler server::wrap(std::string path, Handler h) {
  return [this, path = std::move(path), h = std::move(h)](const httplib::Request& req,
                                                          httplib::Response& res) {
    if (!hostOK(req) || !docs::constEq(presentedToken(req), token))
      return textError(res, 403, "forbidden");
    lastPing.store(wallMillis());
    hits.fetch_add(1);
    try {
      h(req, res);
    } catch (const std::exception& e) {
      logf("panic {}: {}", path, e.what());
      errOut(res, BErr{.code = "internal", .detail = e.what()});
    } catch (...) {
      logf("panic {}: {}", path, "unknown failure");
      errOut(res, BErr{.code = "internal", .detail = "unknown failure"});
    }
  };
}

bool server::route(const std::string& path, Handler h, bool wrapped) {
  if (seen_.contains(path)) {
    logf("server: route {} registered twice", path);
    dupes_.push_back(path);
    return false;
  }
  seen_.insert(path);
  order_.push_back(path);
  mux_.handle(path, wrapped ? wrap(path, std::move(h)) : std::move(h));
  return true;
}

ApiRoute server::apiRoute() {
  return [this](const std::string& path, Handler h) { route(path, std::move(h)); };
}

Handler server::handler() {
  if (!built_) {
    built_ = true;
    route("/", pageHandler(*this), false);
    const ApiRoute api = apiRoute();
    stateRoutes(*this, api);
    mailRoutes(*this, api);
    exportRoutes(*this, api);
    reportRoutes(*this, api);
    attachRoutes(*this, api);
    guidesRoutes(*this, api);
    inboxRoutes(*this, api);
    reminderRoutes(*this, api);
    voyageRoutes(*this, api);
    uiRoutes(*this, api);
    autoRoutes(*this, api);
    newsRoutes(*this, api);
    autodocsRoutes(*this, api);
    sourcesRoutes(*this, api);
    sourcesLearnRoutes(*this, api);
    folderRoutes(*this, api);
    aiRoutes(*this, api);
    updateRoutes(*this, api);
    safetyRoutes(*this, api);
    engineRoutes(*this, api);
    navRoutes(*this, api);
    wxRoutes(*this, api);
    palRoutes(*this, api);
    palFillRoutes(*this, api);
    laiRoutes(*this, api);
    supportRoutes(*this, api);
    route(
        "/mt/",
        [this](const httplib::Request& req, httplib::Response& res) {
          if (!hostOK(req)) return notFound(res);
          // Read-only: the packs are only ever fetched.
          if (req.method != "GET" && req.method != "HEAD")
            return textError(res, 405, "method not allowed");
          mtServe(*this, req, res);
        },
        false);
    healthRoutes(*this, api);
    handoverRoutes(*this, api);
  }
  return mux_.handler();
}

void jsonOutText(httplib::Response& res, const Result<std::string>& text) {
  if (!text) return errOut(res, text.error());
  res.status = 200;
  putHeader(res, "Cache-Control", "no-store");
  res.headers.erase("Content-Type");
  res.set_content(*text + "\n", kJSONType);
}

void errOut(httplib::Response& res, const BErr& e) {
  std::string body;
  try {
    body = jsonText(Json{{"error", e}});
  } catch (const std::exception&) {
    body = R"({"error":{"code":"internal"}})";
  }
  res.status = 400;
  putHeader(res, "Cache-Control", "no-store");
  res.headers.erase("Content-Type");
  res.set_content(body + "\n", kJSONType);
}

int64_t qInt(const httplib::Request& req, const std::string& name, int64_t def) {
  if (!req.has_param(name)) return def;
  const std::string v = req.get_param_value(name);
  std::string_view s = v;
  if (s.empty()) return def;
  // from_chars takes "-" but not "+"; a sign must be followed by digits.
  const bool plus = s.front() == '+';
  if (plus) s.remove_prefix(1);
  if (s.empty() || (plus && s.front() == '-')) return def;
  int64_t n = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc{} || end != s.data() + s.size()) return def;
  if (s.front() == '-' && s.size() == 1) return def;
  return n;
}

bool qOn(const httplib::Request& req, const std::string& name) {
  return req.has_param(name) && req.get_param_value(name) == "1";
}

void attachmentHeader(httplib::Response& res, std::string_view fileName) {
  // An ASCII fallback for clients without RFC 5987: one "_" per character it cannot carry.
  std::string v = "attachment; filename=\"";
  for (size_t i = 0; i < fileName.size();) {
    const auto c = static_cast<unsigned char>(fileName[i]);
    v += c >= 0x20 && c < 0x7f && c != '"' && c != '\\' ? char(c) : '_';
    i++;
    if (c >= 0xC0)  // the continuation bytes of this character
      while (i < fileName.size() && (static_cast<unsigned char>(fileName[i]) & 0xC0) == 0x80) i++;
  }
  v += "\"; filename*=UTF-8''";
  for (unsigned char c : fileName) {
    if (keepAsIs(c)) {
      v += char(c);
    } else {
      appendPercent(v, c);
    }
  }
  putHeader(res, "Content-Disposition", v);
}

void textError(httplib::Response& res, int status, std::string_view text) {
  res.status = status;
  putHeader(res, "X-Content-Type-Options", "nosniff");
  res.headers.erase("Content-Type");
  res.set_content(std::string(text) + "\n", "text/plain; charset=utf-8");
}

HttpListener::HttpListener() : srv_(std::make_unique<httplib::Server>()) {
  srv_->new_task_queue = [] { return new ThreadPerTask(); };
  // Only SO_REUSEADDR: the library's default also sets SO_REUSEPORT, which would let a
  // second process bind a port that is taken.
  srv_->set_socket_options([](socket_t sock) {
    int yes = 1;
    (void)::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
  // Idle keep-alive connections end within 2 s, so shutdown never waits long.
  srv_->set_keep_alive_timeout(2);
  // Bodies are held in memory; the routes cut them further (readJSON at 16 MiB).
  srv_->set_payload_max_length(size_t(256) << 20);
}

HttpListener::~HttpListener() { stop(); }

Status HttpListener::bind(int p) {
  // The library would bind the number modulo 65536.
  if (p < 0 || p > 65535)
    return fail("listen_fail", fmt::format("listen tcp: address {}: invalid port", p));
  errno = 0;
  if (p == 0) {
    const int got = srv_->bind_to_any_port("127.0.0.1");
    if (got > 0) {
      port_ = got;
      return {};
    }
  } else if (srv_->bind_to_port("127.0.0.1", p)) {
    port_ = p;
    return {};
  }
  const int err = errno;
  const std::string why = asciiLower(err ? std::strerror(err) : "cannot listen");
  return fail("listen_fail", fmt::format("listen tcp 127.0.0.1:{}: bind: {}", p, why));
}

void HttpListener::serve(Handler h) {
  serveAll(*srv_, std::move(h));
  thread_ = std::thread([this] {
    (void)srv_->listen_after_bind();
    ended_ = true;
  });
  // stop() only reaches a server that runs: wait until the loop has started.
  while (!srv_->is_running() && !ended_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void HttpListener::stop() {
  if (srv_) srv_->stop();
  if (thread_.joinable()) thread_.join();
}

}  // namespace brinmar
