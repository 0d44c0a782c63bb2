#pragma once
// Tests: the attachment routes' fixture, the served handler with uploads, the count of the set's
// folders and raw requests cut off by the client.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "core/routes_test_util.h"
#include "mailwork/attset.h"
#include "mailwork/mailwork_state.h"

namespace brinmar {

class AttRoute : public RouteTest {
 protected:
  void TearDown() override {
    setAttUploadLimitForTest(0);
    RouteTest::TearDown();
  }
  httplib::Response upload(const httplib::MultipartFormDataItems& items) {
    httplib::Client c("127.0.0.1", listener.port());
    c.set_read_timeout(std::chrono::seconds(60));
    httplib::Result r = c.Post("/api/att/add", {{"X-BQX", token}}, items);
    EXPECT_TRUE(r);
    return r ? *r : httplib::Response{};
  }
  Json add(const httplib::MultipartFormDataItems& items) {
    httplib::Response r = upload(items);
    EXPECT_EQ(r.status, 200) << r.body;
    return jsonParse(r.body).value_or(Json());
  }
  // The folders of the set's files under work/att.
  size_t folders() const {
    std::error_code ec;
    size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(mailworkOf(*app).attDir, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
      ++n;
    return n;
  }
  // The answer to a raw request written whole and then cut off by the client.
  std::string rawCut(const std::string& request) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{.sin_family = AF_INET, .sin_port = htons(uint16_t(listener.port()))};
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    EXPECT_EQ(::send(fd, request.data(), request.size(), 0), ssize_t(request.size()));
    ::shutdown(fd, SHUT_WR);
    std::string reply;
    char buf[4096];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) reply.append(buf, size_t(n));
    ::close(fd);
    return reply;
  }
};

}  // namespace brinmar
