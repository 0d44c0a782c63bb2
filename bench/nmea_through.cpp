// Sends one capture's lines through the live position service (UDP datagrams, or with --serial
// a pseudo-terminal pair into the serial task) and prints what nmea_read prints, as the service
// shows it: for each "$" line, once it is counted, whether it gave a shown position and the fix;
// "!" lines are checked to be left uncounted. Usage: nmea_through [--serial] <capture>

#include <arpa/inet.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "core/store.h"
#include "nav/gps.h"
#include "nav/serial.h"

using namespace brinmar;

int main(int argc, char** argv) {
  bool serial = false;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--serial") {
      serial = true;
    } else {
      path = a;
    }
  }
  std::ifstream f(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(f, l);) {
    while (!l.empty() && (l.back() == '\r' || l.back() == '\n')) l.pop_back();
    lines.push_back(l);
  }
  char tmpl[] = "/tmp/nmea_through.XXXXXX";
  const std::string dir = ::mkdtemp(tmpl);
  setDataFlag(dir);

  const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof at;
  ::bind(probe, reinterpret_cast<sockaddr*>(&at), sizeof at);
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&at), &len);
  ::close(probe);

  gpsSvc g;
  int master = -1;
  {
    std::lock_guard lock(g.mu);
    g.cfg = {.enabled = true, .udpPort = ntohs(at.sin_port), .bind = "127.0.0.1"};
  }
  if (serial) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ::grantpt(master);
    ::unlockpt(master);
    const std::string slave = ::ptsname(master);
    setSerialOpsForTest({.open = [slave](std::string_view name, int baud) {
      return openCOM(name, baud, {{"COM3", slave}});
    }});
    std::lock_guard lock(g.mu);
    g.cfg = {.enabled = true, .mode = "serial", .comPort = "COM3", .baud = 4800};
  }
  g.Start();
  const int out = ::socket(AF_INET, SOCK_DGRAM, 0);
  auto send = [&](const std::string& l) {
    const std::string d = l + "\r\n";
    if (serial) {
      (void)!::write(master, d.data(), d.size());
    } else {
      ::sendto(out, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&at), sizeof at);
    }
  };
  // Counted: lines + bad reach `n`, or 2 s pass.
  auto counted = [&g](int n) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
      const GPSStatus st = g.Status();
      if (st.lines + st.bad >= n) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::yield();
    }
  };
  if (serial) {
    // The port opens (and flushes its input) before the first line.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  int sentDollar = 0;
  std::vector<size_t> uncounted;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l.empty() || (l[0] != '$' && l[0] != '!')) continue;
    send(l);
    if (l[0] == '!') {
      uncounted.push_back(i);
      continue;
    }
    Json j = {{"n", i}};
    if (!counted(++sentDollar)) {
      j["err"] = "lost";
    } else {
      const GPSStatus st = g.Status();
      const std::string type = l.size() > 6 ? l.substr(3, 3) : "";
      j["type"] = type;
      j["pos"] = (type == "RMC" || type == "GGA" || type == "GLL") && st.fix.has_value();
      if (st.fix) j["fix"] = *st.fix;
    }
    std::cout << jsonText(j) << "\n";
  }
  // The "!" lines: one last sentence behind them shows whether any was counted.
  send("$HEHDT,274.07,T*19");
  const bool all = counted(++sentDollar);
  const GPSStatus st = g.Status();
  for (size_t i : uncounted)
    std::cout << jsonText(Json{
                     {"n", i},
                     {"err", st.lines + st.bad == sentDollar && all ? "not counted" : "counted"}})
              << "\n";
  if (!uncounted.empty() && st.lines + st.bad != sentDollar)
    std::cout << jsonText(Json{{"n", uncounted[0]}, {"type", "AIS"}, {"pos", false}}) << "\n";
  g.Stop();
  ::close(out);
  if (master >= 0) ::close(master);
  std::filesystem::remove_all(dir);
  return 0;
}
