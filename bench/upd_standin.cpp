// A stand-in of the maker's update server on 127.0.0.1: serves the files of a folder by name
// (GET /<name>, Range answered with 206 and Content-Range by the HTTP library, 404 for a
// missing file), each request written as "<path> <Range>" to <folder>/requests.log. With
// -rate N it sends at most N bytes a second. Prints "port <n>" once it listens; runs until
// killed.
// Usage: upd_standin [-rate BYTES] FOLDER
// Built in the test tree: a script test runs it.

#include <fcntl.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  long rate = 0;
  std::string dir;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-rate" && i + 1 < argc) {
      rate = std::stol(argv[++i]);
    } else {
      dir = a;
    }
  }
  if (dir.empty()) {
    std::fprintf(stderr, "usage: upd_standin [-rate BYTES] FOLDER\n");
    return 2;
  }
  std::mutex logMu;
  std::ofstream log(dir + "/requests.log", std::ios::app);
  httplib::Server srv;
  srv.Get(R"(/([A-Za-z0-9._-]+))", [&](const httplib::Request& req, httplib::Response& res) {
    {
      std::lock_guard lock(logMu);
      log << req.path << " " << req.get_header_value("Range") << std::endl;
    }
    const std::string path = dir + "/" + req.matches[1].str();
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    const int fd = ec ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      res.status = 404;
      return;
    }
    auto file = std::shared_ptr<int>(new int(fd), [](int* f) {
      ::close(*f);
      delete f;
    });
    res.set_content_provider(
        size, "application/octet-stream",
        [file, rate](size_t off, size_t len, httplib::DataSink& sink) {
          char buf[65536];
          const size_t want = std::min(
              len, rate > 0 ? std::min<size_t>(sizeof buf, size_t(rate) / 10 + 1) : sizeof buf);
          const ssize_t n = ::pread(*file, buf, want, off_t(off));
          if (n <= 0) return false;
          if (rate > 0)  // a tenth of a second's worth at a time
            std::this_thread::sleep_for(std::chrono::microseconds(1'000'000LL * n / rate));
          return sink.write(buf, size_t(n));
        });
  });
  const int port = srv.bind_to_any_port("127.0.0.1");
  if (port <= 0) return 1;
  std::printf("port %d\n", port);
  std::fflush(stdout);
  srv.listen_after_bind();
  return 0;
}
