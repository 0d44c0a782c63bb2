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

// A page's parts go to the places they name in the kit's page, in the kit's order whatever the
// page's; a place left out stays empty, what stands before the first part is not served, and the
// kit's addresses follow the page's place.
TEST(Kit, PutsThePagePartsIntoTheKitsPage) {
  const std::string parts =
      "<!-- the page's note -->\n"
      "<!--scripts-->\n<script src=\"core.js\"></script>\n"
      "<!--head-->\r\n<title>T</title>\r\n"
      "<!--app-->\n  <aside id=\"side\"></aside>\n"
      "<!--styles-->\n<link rel=\"stylesheet\" href=\"style.css\">\n";
  for (const std::string_view base : {"kit/", "../kit/"}) {
    const auto page = kitPage(parts, base);
    ASSERT_TRUE(page) << base;
    const std::string& h = *page;
    EXPECT_TRUE(h.starts_with("<!doctype html>\n")) << h;
    EXPECT_EQ(h.find("the page's note"), std::string::npos);
    EXPECT_EQ(h.find("<!--head-->"), std::string::npos);
    const std::string kit(base);
    const size_t at[] = {h.find("<meta charset"), h.find("<title>T</title>\r\n"),
                         h.find("href=\"" + kit + "fonts.css\""), h.find("href=\"" + kit + "kit.css\""),
                         h.find("href=\"style.css\""), h.find("<!--BOOT-->"), h.find("<div id=\"app\""),
                         h.find("<aside id=\"side\">"), h.find("<div id=\"modalRoot\">"),
                         h.find("src=\"" + kit + "kit.js\""), h.find("src=\"core.js\""), h.find("</html>")};
    for (size_t i = 0; i < std::size(at); ++i) {
      ASSERT_NE(at[i], std::string::npos) << base << " " << i << "\n" << h;
      if (i > 0) {
        EXPECT_LT(at[i - 1], at[i]) << base << " " << i;
      }
    }
    if (base == "../kit/") {
      EXPECT_EQ(h.find("=\"kit/"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace brinmar
