// Replays NMEA captures, 10 lines a second, into the live position service (as UDP datagrams, or
// with --serial through a pseudo-terminal pair into the serial task) while the position log of
// 20,000 records is saved over and over; prints the save times and the lines the receiver lost
// meanwhile. Usage: nmea_replay [--seconds N] [--serial] <capture>...

#include <arpa/inet.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/store.h"
#include "nav/gps.h"
#include "nav/serial.h"

using namespace brinmar;
using namespace std::chrono_literals;

int main(int argc, char** argv) {
  int seconds = 10;
  bool serial = false;
  std::vector<std::string> lines;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--seconds" && i + 1 < argc) {
      seconds = std::atoi(argv[++i]);
      continue;
    }
    if (a == "--serial") {
      serial = true;
      continue;
    }
    std::ifstream f(a);
    for (std::string l; std::getline(f, l);)
      if (!l.empty() && l[0] == '$') lines.push_back(l);
  }
  if (lines.empty()) {
    std::fputs("nmea_replay: no NMEA lines\n", stderr);
    return 1;
  }
  char tmpl[] = "/tmp/nmea_replay.XXXXXX";
  const std::string dir = ::mkdtemp(tmpl);
  setDataFlag(dir);

  // A free loopback port: bound once and let go.
  const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof at;
  ::bind(probe, reinterpret_cast<sockaddr*>(&at), sizeof at);
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&at), &len);
  ::close(probe);

  gpsSvc g;
  const Time t0 = Time::fromCivil(2026, 1, 1);
  {
    std::lock_guard lock(g.mu);
    for (int i = 0; i < 20000; ++i)
      g.log.push_back({.t = t0.add(std::chrono::seconds(30 * i)), .lat = 1, .lon = 2, .sog = 10, .cog = 45});
    g.cfg = {.enabled = true, .udpPort = ntohs(at.sin_port), .bind = "127.0.0.1", .logMin = 1};
  }
  int master = -1;
  if (serial) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ::grantpt(master);
    ::unlockpt(master);
    const std::string slave = ::ptsname(master);
    setSerialOpsForTest({.open = [slave](std::string_view name, int baud) {
      return openCOM(name, baud, {{"COM3", slave}});
    }});
    std::lock_guard lock(g.mu);
    g.cfg = {.enabled = true, .mode = "serial", .logMin = 1, .comPort = "COM3", .baud = 4800};
  }
  g.Start();
  if (serial) std::this_thread::sleep_for(300ms);  // the port open (its input is flushed)

  std::atomic<bool> done{false};
  int sent = 0;
  std::thread sender([&] {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < seconds * 10; ++i) {
      std::this_thread::sleep_until(start + i * 100ms);  // a benchmark's pacing
      const std::string d = lines[size_t(i) % lines.size()] + "\r\n";
      if (serial) {
        (void)!::write(master, d.data(), d.size());
      } else {
        ::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&at), sizeof at);
      }
      ++sent;
    }
    ::close(fd);
    done = true;
  });
  std::vector<double> ms;
  int extra = 0;
  // One forced record (a save of the whole log) every 200 ms while the datagrams come.
  while (!done) {
    {
      std::lock_guard lock(g.mu);
      const auto a = std::chrono::steady_clock::now();
      g.maybeLog(true, {.t = t0.add(std::chrono::seconds(30 * 20000 + ++extra))});
      ms.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count());
    }
    std::this_thread::sleep_for(200ms);
  }
  sender.join();
  // The last datagrams: until the counters stand still for half a second.
  GPSStatus st = g.Status();
  for (int seen = -1; seen != st.lines + st.bad;) {
    seen = st.lines + st.bad;
    std::this_thread::sleep_for(500ms);
    st = g.Status();
  }
  g.Stop();
  std::sort(ms.begin(), ms.end());
  fmt::print("saveLog of {} records: {} saves, median {:.1f} ms, max {:.1f} ms\n", st.logN,
             ms.size(), ms[ms.size() / 2], ms.back());
  fmt::print("{}: {} sent at 10 a second, {} counted ({} lines, {} bad), {} lost\n",
             serial ? "serial lines" : "datagrams", sent, st.lines + st.bad, st.lines, st.bad,
             sent - st.lines - st.bad);
  if (master >= 0) ::close(master);
  std::filesystem::remove_all(dir);
  return 0;
}
