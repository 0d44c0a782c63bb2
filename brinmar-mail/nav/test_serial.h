#pragma once
// Tests: a pseudo-terminal standing in for a serial receiver.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace brinmar {

// A pseudo-terminal pair: the test writes into `master`, the code under test opens `slave`.
// With lines set, a feeder thread keeps writing them until the pair goes.
struct PtyPair {
  explicit PtyPair(std::vector<std::string> feed = {}) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_GE(master, 0);
    EXPECT_EQ(::grantpt(master), 0);
    EXPECT_EQ(::unlockpt(master), 0);
    slave = ::ptsname(master);
    if (feed.empty()) return;
    feeder = std::thread([this, feed] {
      for (size_t i = 0; !stop; ++i) {
        pollfd p{master, POLLOUT, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const std::string& line = feed[i % feed.size()];
        (void)!::write(master, line.data(), line.size());
      }
    });
  }
  ~PtyPair() {
    stop = true;
    if (feeder.joinable()) feeder.join();
    if (master >= 0) ::close(master);
  }
  int master = -1;
  std::string slave;
  std::atomic<bool> stop{false};
  std::thread feeder;
};

}  // namespace brinmar
