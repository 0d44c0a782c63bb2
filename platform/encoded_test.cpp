#include "platform/encoded.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <thread>

#include "platform/mux.h"
#include "platform/test_gzip.h"

namespace brinmar {
namespace {

constexpr const char* kChromium = "gzip, deflate, br, zstd";

std::string noise(size_t n, unsigned seed) {
  std::mt19937 g(seed);
  std::string s(n, '\0');
  for (char& c : s) c = "<div class=\"a\">0123456789 lat lon\n"[g() % 34];
  return s;
}

TEST(TakesGzip, ReadsTheAcceptEncodingList) {
  struct Case {
    const char* accept;
    bool want;
  };
  const Case cases[] = {
      {"gzip, deflate, br, zstd", true},  // Chromium
      {"br", false},
      {"", false},
      {"GZip", true},
      {"x-gzip", true},
      {"deflate, gzip;q=0.5", true},
      {"gzip;q=0", false},
      {"gzip; q=0.000, br", false},
      {"*", true},
      {"*;q=0", false},
      {"gzip;q=0, *", false},  // named, refused: the star does not bring it back
      {"br;q=1, *;q=0.1", true},
      {"gzipped", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.accept);
    httplib::Request req;
    req.headers.emplace("Accept-Encoding", c.accept);
    EXPECT_EQ(takesGzip(req), c.want);
  }
}

TEST(GzSplice, JoinsOneGzipMemberOfThePieces) {
  struct Case {
    std::string before, middle, after;
  };
  const Case cases[] = {
      {"<html><head>", "<script>x()</script>", "</head><body></body></html>"},
      {"", "", ""},
      {"", "middle only", ""},
      {noise(200000, 1), "", noise(300000, 2)},
      {noise(70000, 3), noise(90000, 4), "end"},  // every piece past one window
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{}+{}+{}", c.before.size(), c.middle.size(), c.after.size()));
    const GzSplice page(c.before, c.after);
    const std::string whole = c.before + c.middle + c.after;
    EXPECT_EQ(page.plain(c.middle), whole);
    const auto got = gunzipOne(page.gzip(c.middle));
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, whole);
  }
}

TEST(EncodedOnce, KeepsOneGzipPerBlockOfBytes) {
  static const std::string bytes = noise(50000, 5);
  const Encoded& a = encodedOnce(bytes);
  const Encoded& b = encodedOnce(bytes);
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(a.plain.data(), bytes.data());
  EXPECT_EQ(gunzipOne(a.gz), bytes);
  EXPECT_LT(a.gz.size(), bytes.size());
  EXPECT_EQ(a.tag.front(), '"');
  EXPECT_EQ(a.tag.back(), '"');
}

// Replies through serveAll as the browser gets them, undecoded.
class EncodingServer : public ::testing::Test {
 protected:
  void SetUp() override {
    serveAll(srv, [](const httplib::Request& req, httplib::Response& res) {
      if (req.path == "/json") return res.set_content(big(), "application/json; charset=utf-8");
      if (req.path == "/small") return res.set_content("{\"a\":1}", "application/json");
      if (req.path == "/png") return res.set_content(big(), "image/png");
      if (req.path == "/own") {
        // A handler that sends its own gzip keeps it as it is.
        putHeader(res, "Content-Encoding", "gzip");
        return res.set_content(gzipText(big(), 6), "text/javascript; charset=utf-8");
      }
      if (req.path == "/stream")
        return res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& s) {
          s.write(big().data(), big().size());
          s.done();
          return true;
        });
      if (req.path == "/once") return encodedOut(req, res, encodedOnce(big()), "text/css");
      res.status = 404;
    });
    port = srv.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    thread = std::thread([this] { srv.listen_after_bind(); });
    while (!srv.is_running()) std::this_thread::yield();
  }
  void TearDown() override {
    srv.stop();
    thread.join();
  }
  static const std::string& big() {
    static const std::string s = noise(100000, 7);
    return s;
  }
  httplib::Result get(const std::string& path, const char* accept) {
    httplib::Client c("127.0.0.1", port);
    c.set_decompress(false);
    return c.Get(path, {{"Accept-Encoding", accept}});
  }
  httplib::Server srv;
  std::thread thread;
  int port = 0;
};

TEST_F(EncodingServer, GzipsWhatTheBrowserTakesAndNeverBrotli) {
  struct Case {
    const char* path;
    const char* accept;
    const char* encoding;  // of the reply; "" for none
  };
  const Case cases[] = {
      {"/json", kChromium, "gzip"},
      {"/json", "br", ""},
      {"/json", "", ""},
      {"/small", kChromium, ""},  // too small to gain
      {"/png", kChromium, ""},    // not text
      {"/own", kChromium, "gzip"},
      {"/own", "", "gzip"},
      {"/stream", kChromium, ""},
      {"/once", kChromium, "gzip"},
      {"/once", "identity", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} [{}]", c.path, c.accept));
    auto r = get(c.path, c.accept);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    EXPECT_EQ(r->get_header_value("Content-Encoding"), c.encoding);
    EXPECT_EQ(r->get_header_value_count("Content-Encoding"), *c.encoding ? 1u : 0u);
    // Compared whole, printed never (100 kB).
    if (*c.encoding) {
      EXPECT_TRUE(gunzipOne(r->body) == big());
    } else if (std::string_view(c.path) != "/small") {
      EXPECT_TRUE(r->body == big());
    }
  }
}

}  // namespace
}  // namespace brinmar
