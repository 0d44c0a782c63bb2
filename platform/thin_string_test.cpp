/*
 * Feeds the same JSON to a std::string member and a ThinString member and expects equal results,
 * so the std::string supplies the expected values. It then checks a wrong JSON type and string
 * operations on plain values.
 */
#include "platform/thin_string.h"

#include <gtest/gtest.h>

#include <string>

namespace brinmar {
namespace {

struct Both {
  // Both start non-empty, so a body that leaves a member alone gives a different result from one
  // that clears it.
  std::string wide = "keep";
  ThinString thin = "keep";
};
BRINMAR_JSON(Both, wide, thin)

TEST(ThinString, ReadsAndDecodesAsAStdStringMember) {
  static_assert(sizeof(ThinString) == sizeof(void*));
  const char* bodies[] = {R"({})", R"({"wide":null,"thin":null})", R"({"wide":"","thin":""})",
                          R"j({"wide":"Lube oil (L)","thin":"Lube oil (L)"})j"};
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    Both b;
    from_json(*jsonParse(body), b);
    EXPECT_EQ(b.thin, b.wide);
    EXPECT_EQ(b.thin.empty(), b.wide.empty());
    Json j = b;
    EXPECT_EQ(j["thin"], j["wide"]);
  }
  Both b;
  EXPECT_THROW(from_json(*jsonParse(R"({"thin":5})"), b), Json::exception);

  ThinString a = "dd.mm.yyyy";
  ThinString c = a;
  c = std::string();
  EXPECT_TRUE(c.empty());
  EXPECT_EQ(c.str(), "");
  EXPECT_EQ(a, "dd.mm.yyyy");  // a copy owns its text
  EXPECT_EQ("xls:" + a, "xls:dd.mm.yyyy");
  EXPECT_TRUE(a.starts_with("dd") && a.find("yyyy") == 6 && a.substr(3, 2) == "mm");
}

}  // namespace
}  // namespace brinmar
