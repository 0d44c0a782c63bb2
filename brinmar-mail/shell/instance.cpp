#include "shell/instance.h"

#include <fcntl.h>
#include <httplib.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <optional>
#include <thread>

#include "platform/files.h"
#include "platform/json.h"
#include "platform/secure.h"

namespace brinmar {

std::string takeLaunchKeyEnv() {
  const char* v = ::getenv("BRINMAR_LAUNCH_KEY");
  std::string key = v ? v : "";
  ::unsetenv("BRINMAR_LAUNCH_KEY");
  return key;
}

std::string takeLaunchKey(bool updated, std::string_view fromEnv) {
  if (updated && fromEnv.size() >= 32) return std::string(fromEnv);
  return RandomKey();
}

bool tryExisting(const std::string& dir) {
  auto text = readFile(dir + "/instance.json", 1 << 16);
  if (!text) return false;
  const std::optional<Json> j = jsonParse(*text);
  if (!j || !j->is_object()) return false;
  int port = 0;
  std::string token;
  try {
    jread(*j, "port", port);
    jread(*j, "token", token);
  } catch (const Json::exception&) {
    return false;
  }
  if (port <= 0 || port > 65535) return false;
  constexpr auto kLimit = std::chrono::seconds(3);
  httplib::Client c("127.0.0.1", port);
  c.set_connection_timeout(kLimit);
  c.set_read_timeout(kLimit);
  c.set_write_timeout(kLimit);
  // The library times each step; the whole exchange gets its 3 s here.
  std::promise<int> status;
  std::future<int> got = status.get_future();
  std::thread call([&] {
    auto r = c.Post("/api/focus", {{"X-BQX", token}}, "", "text/plain");
    status.set_value(r ? r->status : 0);
  });
  const bool inTime = got.wait_for(kLimit) == std::future_status::ready;
  if (!inTime) c.stop();  // breaks the request off; the thread then ends
  call.join();
  return inTime && got.get() == 200;
}

void writeInstance(const std::string& dir, int port, const std::string& token) {
  const std::string text = jsonText(Json{{"port", port}, {"token", token}});
  // Written whole under another name and renamed, so a reader never sees part of it; not
  // flushed to disk: it names a running process, which a crash ends with it.
  const std::string path = dir + "/instance.json";
  const std::string tmp = path + ".tmp";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;  // the program runs on without it
  bool whole = ::fchmod(fd, 0600) == 0;
  for (size_t done = 0; whole && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    whole = n > 0;
    if (whole) done += size_t(n);
  }
  if (::close(fd) != 0) whole = false;
  if (!whole || ::rename(tmp.c_str(), path.c_str()) != 0) (void)::unlink(tmp.c_str());
}

void removeInstance(const std::string& dir) {
  (void)::unlink((dir + "/instance.json").c_str());  // a missing file is the wanted outcome
}

DataLock::~DataLock() { release(); }

Status DataLock::take(const std::string& dir) {
  release();
  const std::string path = dir + "/instance.lock";
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return fail("lock_fail", path + ": " + std::strerror(errno));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return fail("data_locked", dir);
    return fail("lock_fail", path + ": " + std::strerror(err));
  }
  fd_ = fd;
  return {};
}

void DataLock::release() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing drops the lock
  fd_ = -1;
}

}  // namespace brinmar
