#include <gtest/gtest.h>

#include "shell/options.h"
#include "shell/routes_test_util.h"

namespace brinmar {
namespace {

using UpdateRoute = RouteTest;

TEST_F(UpdateRoute, FreshStateOfferNothingAndCheckAnswersTheSame) {
  for (const char* method : {"GET", "POST"}) {
    for (const char* path : {"/api/update", "/api/update/check"}) {
      const Json j = json(method, path, method[0] == 'P' ? "{}" : "");
      EXPECT_EQ(j["current"], std::string(appVersion)) << method << " " << path;
      EXPECT_EQ(j["phase"], "idle");
      EXPECT_EQ(j["checked"], 0);
      EXPECT_EQ(j["err"], "");
      EXPECT_EQ(j["done"], 0);
      EXPECT_EQ(j["total"], 0);
      EXPECT_TRUE(j["auto"].is_boolean());
      EXPECT_TRUE(j["store"].is_boolean());
      EXPECT_FALSE(j.contains("update"));
    }
  }
}

}  // namespace
}  // namespace brinmar
