#include "update/support_diag.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "ai/ai.h"
#include "core/routes_test_util.h"
#include "core/store.h"
#include "platform/test_dir.h"

namespace brinmar {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class LogTail : public ::testing::Test {
 protected:
  void SetUp() override { resetDataDirForTest(dir.path().string()); }
  void TearDown() override { resetDataDirForTest(""); }
  void write(const char* name, int from, int n, std::string extra = {}) {
    std::ofstream f(dir / name, std::ios::binary);
    for (int i = 0; i < n; i++) f << name << " line " << from + i << "\r\n\n";
    f << extra;
  }
  TestDir dir{"logtail"};
};

TEST_F(LogTail, OldFileFirstLastLinesCutAndRedacted) {
  EXPECT_TRUE(supportLogTail(40).empty());
  write("log.txt.old", 0, 20);
  write("log.txt", 0, 30);
  const std::vector<std::string> got = supportLogTail(40);
  ASSERT_EQ(got.size(), 40u);
  EXPECT_EQ(got[0], "log.txt.old line 10");
  EXPECT_EQ(got[9], "log.txt.old line 19");
  EXPECT_EQ(got[10], "log.txt line 0");
  EXPECT_EQ(got[39], "log.txt line 29");

  // 400 code points then "…", masked after the cut: the address cut short stays.
  write("log.txt", 0, 0,
        "ж x@y.com " + std::string(380, 'z') + " me@ship.org " + std::string(97, 'z') + "\n");
  const std::vector<std::string> one = supportLogTail(1);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], "ж ***@*** " + std::string(380, 'z') + " me@ship.o…");
}

TEST_F(LogTail, ReadsOnlyTheLast2MiB) {
  write("log.txt", 0, 0, "first line\n" + std::string(size_t(2) << 20, 'x') + "\nlast\n");
  const std::vector<std::string> got = supportLogTail(40);
  ASSERT_EQ(got.size(), 2u);  // the first line lies before the last 2 MiB
  EXPECT_EQ(got[1], "last");
}

TEST(SupportCleanDiag, KeepsKnownMembersRedactedAndRefusesOthers) {
  auto d = supportCleanDiag(R"({"screen":"x a@b.com","profile":{"v":1},"ai":{"apiKey":"s"},
                                "app":"A"})");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->dump(), R"({"ai":{"apiKey":"***"},"app":"A","screen":"x ***@***"})");
  for (const char* bad : {"[1]", "nope", "", "\"text\""}) {
    SCOPED_TRACE(bad);
    auto e = supportCleanDiag(bad);
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().text(), "bad_request: diag");
  }
}

using SupportDiagRoute = RouteTest;

TEST_F(SupportDiagRoute, FourteenSortedMembersWithoutSecrets) {
  aiUpdate([](AIConf& c) {
    c.keyEnc = "dpapi:c2VjcmV0";
    c.proxy = "http://proxy.example:3128";
    c.installSig = "sig-value";
  });
  const Json d = json("GET", "/api/support/diag?page=%20Mail%20%E2%80%94%20a%40b.com%20");
  std::vector<std::string> keys;
  for (const auto& [k, v] : d.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"ai", "app", "counts", "docs", "lang", "log", "mail",
                                            "os", "screen", "settings", "time", "tz", "update",
                                            "version"}));
  const std::function<void(const Json&)> sorted = [&](const Json& v) {
    if (v.is_array())
      for (const Json& e : v) sorted(e);
    if (!v.is_object()) return;
    std::string last;
    for (const auto& [k, e] : v.items()) {
      EXPECT_LT(last, k);
      last = k;
      sorted(e);
    }
  };
  sorted(d);
  EXPECT_EQ(d["screen"], "Mail — ***@***");
  EXPECT_EQ(d["ai"]["ownKey"], true);
  EXPECT_EQ(d["ai"]["proxyOn"], true);
  EXPECT_EQ(d["time"], "2026-03-10T12:00:00Z");
  EXPECT_EQ(d["counts"].size(), 7u);
  EXPECT_EQ(d["update"].size(), 2u);
  const std::string text = d.dump();
  for (const char* secret : {"c2VjcmV0", "proxy.example", "sig-value"})
    EXPECT_THAT(text, Not(HasSubstr(secret))) << secret;
}

}  // namespace
}  // namespace brinmar
