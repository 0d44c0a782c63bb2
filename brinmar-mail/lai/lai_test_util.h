#pragma once
// Tests of the local engine: a small parts list in the stand-in folder served by a range file
// server of the test, the stand-in inference server (tests/lai_core.py) as the runtime, and
// ship folders of the test's own.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ai/ai_test_util.h"
#include "folders/folders.h"
#include "lai/lai.h"
#include "platform/files.h"

namespace brinmar {

// A file server on a loopback port that answers "bytes=N-" ranges with 206, or as told:
// ignoring ranges (200 and the whole file), breaking the body off after `dropAfter` bytes of
// one answer, or 404 for every path.
class RangeServer {
 public:
  enum class Mode { normal, ignoreRange, drop, notFound };
  struct Got {
    std::string path, range;
  };

  RangeServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~RangeServer() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    if (thread_.joinable()) thread_.join();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  void file(const std::string& path, std::string bytes) {
    std::lock_guard lock(mu_);
    files_[path] = std::move(bytes);
  }
  // The mode of the next answers; with `drop`, the next answer stops after n body bytes and
  // later ones are whole.
  void mode(Mode m, size_t n = 0) {
    std::lock_guard lock(mu_);
    mode_ = m;
    dropAfter_ = n;
  }
  std::vector<Got> seen() {
    std::lock_guard lock(mu_);
    return got_;
  }

 private:
  void serve() {
    while (!stop_) {
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) return;
      answer(c);
      ::close(c);
    }
  }
  void answer(int c) {
    std::string head;
    char buf[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) return;
      head.append(buf, size_t(n));
    }
    const size_t sp1 = head.find(' '), sp2 = head.find(' ', sp1 + 1);
    const std::string path = head.substr(sp1 + 1, sp2 - sp1 - 1);
    std::string range;
    if (size_t r = head.find("\r\nRange: bytes="); r != std::string::npos) {
      const size_t from = r + 15;
      range = head.substr(from, head.find("\r\n", from) - from);
    }
    std::string body, status = "200 OK", extra;
    Mode m;
    size_t drop = 0;
    {
      std::lock_guard lock(mu_);
      got_.push_back({path, range});
      m = mode_;
      drop = dropAfter_;
      if (m == Mode::drop) mode_ = Mode::normal;
      auto it = files_.find(path);
      if (it == files_.end() || m == Mode::notFound) {
        status = "404 Not Found";
      } else {
        body = it->second;
      }
    }
    if (status.starts_with("200") && !range.empty() && m != Mode::ignoreRange) {
      const size_t from = std::stoul(range);
      const size_t total = body.size();
      body = from < total ? body.substr(from) : std::string();
      status = "206 Partial Content";
      extra = "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(total - 1) +
              "/" + std::to_string(total) + "\r\n";
    }
    std::string out = "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
                      "\r\n" + extra + "Connection: close\r\n\r\n";
    out += m == Mode::drop ? body.substr(0, drop) : body;
    for (size_t at = 0; at < out.size();) {
      const ssize_t n = ::send(c, out.data() + at, out.size() - at, MSG_NOSIGNAL);
      if (n <= 0) return;
      at += size_t(n);
    }
  }

  int fd_ = -1, port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::map<std::string, std::string> files_;
  Mode mode_ = Mode::normal;
  size_t dropAfter_ = 0;
  std::vector<Got> got_;
};

class LaiTest : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    standin = (dir.path() / "standin").string();
    coreDir = (dir.path() / "core").string();
    std::filesystem::create_directories(standin);
    std::filesystem::create_directories(coreDir);
    env.set("BRINMAR_STANDIN", standin);
    env.set("BRINMAR_ENGINE_CORE", std::string(BRINMAR_SOURCE_DIR) + "/tests/lai_core.py");
    env.set("LAI_CORE_DIR", coreDir);
    env.set("LAI_CORE_HANG", nullptr);
    env.set("LAI_CORE_EXIT", nullptr);
    env.set("LAI_CORE_ANSWER", nullptr);
    savedFolders = laiFolders;
    savedFast = laiFast;
    laiFast = [] { return true; };
    laiFolders = [this] { return folders; };
    bytes = {{"core", std::string(40, 'C')},
             {"core-c", std::string(40, 'c')},
             {"a", std::string(3000, 'A')},
             {"b", std::string(2000, 'B')}};
    writeParts();
    laiG.waitIdle();
    resetLaiForTest();
    laiG.reapHeld = true;
  }
  void TearDown() override {
    laiG.waitIdle();  // a pass a kick of this test started
    laiG.stopAll();
    resetLaiForTest();
    laiG.reapHeld = false;
    laiFolders = savedFolders;
    laiFast = savedFast;
    AITest::TearDown();
  }
  // The parts list, every part at the file server's /<file>.
  void writeParts() {
    Json j = Json::array();
    for (const char* id : {"core", "core-c", "a", "b"}) {
      const std::string file = fileOf(id);
      files.file("/" + file, bytes[id]);
      j.push_back(Json{{"id", id},
                       {"file", file},
                       {"size", bytes[id].size()},
                       {"sha", fileSHA256(bytes[id])},
                       {"urls", Json::array({files.url("/" + file)})}});
    }
    std::ofstream(standin + "/lai_parts.json") << j.dump();
    resetLaiPartsForTest();
  }
  static std::string fileOf(const std::string& id) {
    return id == "a" || id == "b" ? "bxx-" + id + ".bin" : "bxx-" + id + ".exe";
  }
  std::string enginePath(const std::string& id) const { return laiDir() + "/" + fileOf(id); }
  // The three parts this processor needs, in place.
  void installFiles() {
    std::filesystem::create_directories(laiDir());
    for (const char* id : {"core", "a", "b"}) std::ofstream(enginePath(id)) << bytes[id];
  }
  // A ship folder of the test, made empty.
  std::string folder(const std::string& id) {
    const std::string p = (dir.path() / ("ship-" + id)).string();
    std::filesystem::create_directories(p);
    folders.emplace_back(id, p);
    return p;
  }
  static void put(const std::string& path, std::string_view text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // What the stand-in server of the kind was started with.
  Json coreRun(const std::string& kind) {
    auto t = readFile(coreDir + "/" + kind + ".json");
    if (!t) return Json();
    Json j = Json::parse(*t, nullptr, false);
    return j.is_discarded() ? Json() : j;
  }
  // The embeddings requests the stand-in got, in order.
  std::vector<Json> embRequests() {
    std::vector<Json> out;
    auto t = readFile(coreDir + "/emb.log");
    if (!t) return out;
    for (std::string_view rest = *t; !rest.empty();) {
      const size_t nl = rest.find('\n');
      out.push_back(Json::parse(rest.substr(0, nl), nullptr, false));
      rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    }
    return out;
  }

  std::string standin, coreDir;
  RangeServer files;
  std::map<std::string, std::string> bytes;
  std::vector<std::pair<std::string, std::string>> folders;
  std::function<std::vector<std::pair<std::string, std::string>>()> savedFolders;
  std::function<bool()> savedFast;
};

}  // namespace brinmar
