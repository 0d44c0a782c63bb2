#pragma once
// Tests: the attachment routes' fixture, the served handler with uploads, the count of the set's
// folders.

#include <gtest/gtest.h>
#include <httplib.h>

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
};

}  // namespace brinmar
