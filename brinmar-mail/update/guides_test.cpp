#include "update/guides.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <poppler-document.h>

#include <filesystem>

#include "core/routes_test_util.h"
#include "core/settings.h"
#include "platform/files.h"
#include "platform/packed.h"
#include "platform/test_dir.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

TEST(Guides, ListKeepsPackedItemsAndChoiceFallsBackToAnyLanguage) {
  const GuideManifest m = loadGuides(
      R"({"version":"2","date":"2026-01-02","items":[
        {"id":"quick","lang":"en","file":"q-en.pdf","pages":2},
        {"id":"manual","lang":"en","file":"sub/m.pdf"},
        {"id":"manual","lang":"ru","file":"gone.pdf"},
        {"id":"manual","lang":"en","file":"m-en.pdf"}]})",
      [](std::string_view f) { return f != "gone.pdf"; });
  EXPECT_EQ(m.online, kGuidesOnline);
  EXPECT_EQ(loadGuides(R"({"online":"https://g.test/"})", [](std::string_view) { return true; })
                .online,
            "https://g.test/");
  ASSERT_EQ(m.items.size(), 2u);  // a folder separator or a missing file drops the item
  EXPECT_EQ(findGuide(m, "quick", "ru")->file, "q-en.pdf");
  EXPECT_EQ(findGuide(m, "manual", "ru")->file, "m-en.pdf");
  EXPECT_EQ(findGuide(m, "other", "en"), nullptr);
  EXPECT_TRUE(loadGuides("not json", [](std::string_view) { return true; }).items.empty());
}

TEST(Guides, CopiesOncePerVersionAndStepAsideFromALockedCopy) {
  TestDir dir("guides");
  const std::string d = dir.path().string();
  auto p = writeGuideCopy(d, "1.0", "brinmar-guide-en.pdf", "v1");
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, d + "/brinmar-guide-en-1.0.pdf");
  struct stat st{};
  ASSERT_EQ(::stat(p->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // The same bytes again: not written (the old time stays).
  fs::last_write_time(*p, fs::file_time_type());
  ASSERT_TRUE(writeGuideCopy(d, "1.0", "brinmar-guide-en.pdf", "v1"));
  EXPECT_EQ(fs::last_write_time(*p), fs::file_time_type());

  ASSERT_TRUE(writeGuideCopy(d, "1.0", "brinmar-quickstart-en.pdf", "q1"));
  ASSERT_TRUE(writeGuideCopy(d, "1.1", "brinmar-guide-en.pdf", "v2"));
  EXPECT_FALSE(fs::exists(*p));  // the older version of that guide only
  EXPECT_TRUE(fs::exists(d + "/brinmar-quickstart-en-1.0.pdf"));

  // A name that cannot be replaced gets the next numbered one.
  fs::create_directories(d + "/brinmar-quickstart-en-1.1.pdf/held");
  auto q = writeGuideCopy(d, "1.1", "brinmar-quickstart-en.pdf", "q2");
  ASSERT_TRUE(q);
  EXPECT_EQ(*q, d + "/brinmar-quickstart-en-1.1 (2).pdf");
  EXPECT_EQ(readFile(*q).value_or(""), "q2");
  EXPECT_FALSE(fs::exists(d + "/brinmar-quickstart-en-1.1.pdf.tmp"));
}

using GuidesRoute = RouteTest;

TEST_F(GuidesRoute, ListOpenAndPdf) {
  const Json list = json("GET", "/api/guides");
  EXPECT_EQ(list["app"], std::string(appVersion));
  EXPECT_FALSE(list["version"].get<std::string>().empty());
  EXPECT_EQ(list["online"], "");  // a build given no online address links nowhere
  ASSERT_EQ(list["items"].size(), 4u);
  for (const Json& it : list["items"]) {
    SCOPED_TRACE(it.dump());
    EXPECT_EQ(it.size(), 6u);
    const auto bytes = packedFile("guides/" + it["file"].get<std::string>());
    ASSERT_TRUE(bytes);
    EXPECT_EQ(it["size"], bytes->size());
    std::unique_ptr<poppler::document> doc(
        poppler::document::load_from_raw_data(bytes->data(), int(bytes->size())));
    ASSERT_TRUE(doc);
    EXPECT_EQ(it["pages"], doc->pages());
  }

  const Json o = json("POST", "/api/guides/open", R"({"ID":"manual","lang":"en"})");
  const std::string want =
      data + "/Guides/brinmar-guide-en-" + list["version"].get<std::string>() + ".pdf";
  EXPECT_EQ(o["path"], want);
  EXPECT_TRUE(fs::exists(want));
  if (!o["opened"].get<bool>()) {
    EXPECT_FALSE(o["err"].get<std::string>().empty());
  }
  EXPECT_EQ(errCode("POST", "/api/guides/open", R"({"id":"nope"})"), "guide_missing");
  EXPECT_EQ(errCode("POST", "/api/guides/open", "{"), "bad_request");

  httplib::Response r = call("GET", "/api/guides/pdf?id=quick&lang=ru");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.get_header_value("Content-Type"), "application/pdf");
  EXPECT_EQ(r.get_header_value("Content-Disposition"),
            "inline; filename=\"brinmar-quickstart-ru.pdf\"");
  EXPECT_EQ(r.get_header_value("Cache-Control"), "no-cache");
  EXPECT_TRUE(r.body.starts_with("%PDF"));
  r = call("GET", "/api/guides/pdf?id=nope");
  EXPECT_EQ(r.status, 404);
  EXPECT_THAT(r.body, testing::HasSubstr("404 page not found"));
}

}  // namespace
}  // namespace brinmar
