#include "platform/kit.h"

#include <gtest/gtest.h>

#include "platform/packed.h"

namespace brinmar {
namespace {

// A kit file answers whole with its tag, then 304 to a request naming the tag; other paths are
// left to the page.
TEST(Kit, ServesThePackedBytesOnceAndThenNotModified) {
  httplib::Request req;
  httplib::Response res;
  ASSERT_TRUE(serveKit("kit/kit.js", req, res));
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.body, std::string(*packedFile("kit/kit.js")));
  EXPECT_EQ(res.get_header_value("Content-Type"), "text/javascript; charset=utf-8");
  EXPECT_EQ(res.get_header_value("Cache-Control"), "no-cache");
  const std::string tag = res.get_header_value("ETag");
  ASSERT_FALSE(tag.empty());

  req.headers.emplace("If-None-Match", tag);
  httplib::Response again;
  ASSERT_TRUE(serveKit("kit/kit.js", req, again));
  EXPECT_EQ(again.status, 304);
  EXPECT_TRUE(again.body.empty());

  httplib::Response css;
  ASSERT_TRUE(serveKit("kit/kit.css", req, css));  // another file's tag is not this one's
  EXPECT_EQ(css.status, 200);
  EXPECT_NE(css.get_header_value("ETag"), tag);

  for (const char* rel : {"kit/none.js", "kit/../web/core.js", "web/core.js", "kit", "kit/"}) {
    httplib::Response none;
    EXPECT_FALSE(serveKit(rel, req, none)) << rel;
    EXPECT_EQ(none.status, -1) << rel;
  }
}

}  // namespace
}  // namespace brinmar
