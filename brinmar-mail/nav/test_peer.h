#pragma once
// Tests: a loopback port free for both TCP and UDP.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace brinmar {

inline int freePeerPort() {
  for (;;) {
    const int t = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_LOOPBACK)}};
    socklen_t n = sizeof(sa);
    (void)::bind(t, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
    (void)::getsockname(t, reinterpret_cast<sockaddr*>(&sa), &n);
    const int u = ::socket(AF_INET, SOCK_DGRAM, 0);
    const bool ok = ::bind(u, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) == 0;
    ::close(u);
    ::close(t);
    if (ok) return ntohs(sa.sin_port);
  }
}

}  // namespace brinmar
