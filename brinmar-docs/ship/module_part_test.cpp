#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>

#include "app/clock.h"
#include "app/mount_env.h"
#include "app/testhost.h"
#include "app/testroot.h"
#include "platform/image.h"
#include "ship/particulars.h"

namespace brinmar::docs {
namespace {

namespace fs = std::filesystem;

// The module mounted at /docs/ on the real listener, so uploads stream as in the program.
class PartRoutes : public testing::Test {
 protected:
  void SetUp() override {
    root = freshTestRoot();
    setClock(Time::fromCivil(2025, 3, 14, 10, 0));
    host = std::make_unique<TestHost>(Options{.DataDir = root, .Fresh = true, .Token = "tok"}, "");
    ASSERT_TRUE(host->ok());
    c = std::make_unique<httplib::Client>("127.0.0.1", host->port);
  }
  void TearDown() override {
    c.reset();
    host.reset();
    mountEnv().onShipFill = nullptr;
    setClock(Time{});
    fs::remove_all(root);
  }
  Json upload(httplib::MultipartFormDataItems items, int want = 200,
              const std::string& path = "/docs/api/ship/particulars/upload") {
    auto r = c->Post(path, hd, items);
    EXPECT_TRUE(r);
    if (!r) return {};
    EXPECT_EQ(r->status, want) << r->body;
    return Json::parse(r->body);
  }
  Json post(const std::string& path, const Json& body, int want = 200) {
    auto r = c->Post("/docs" + path, hd, body.dump(), "application/json");
    EXPECT_TRUE(r);
    if (!r) return {};
    EXPECT_EQ(r->status, want) << path << ": " << r->body;
    return Json::parse(r->body);
  }
  httplib::Result get(const std::string& path) { return c->Get("/docs" + path, hd); }

  std::string root;
  std::unique_ptr<TestHost> host;
  std::unique_ptr<httplib::Client> c;
  const httplib::Headers hd = {{"X-BKX", "tok"}};
};

const std::string kSheet =
    "Gross tonnage   23,456\nIMO number   9876543\nCall sign: 9V2AB\nLength overall (m)   199.90\n";

TEST_F(PartRoutes, UploadReviewApplyAndApplyAgain) {
  Json v = upload({{"files", kSheet, "ship-particulars.txt", ""}});
  ASSERT_EQ(v["files"].size(), 1u);
  EXPECT_EQ(v["files"][0]["kind"], "text");
  EXPECT_EQ(v["files"][0]["via"], "text");
  EXPECT_EQ(v["files"][0]["fields"], 4);
  ASSERT_EQ(v["items"].size(), 4u);
  for (const Json& it : v["items"]) {
    EXPECT_EQ(it["state"], "new") << it;
    EXPECT_EQ(it["check"], true) << it;
    EXPECT_EQ(it["conf"], 1) << it;
  }
  const std::string id = v["id"];
  Json r = post(
      "/api/ship/particulars/apply",
      {{"id", id},
       {"items", {{{"key", "vessel.gt"}, {"v", "23,456"}, {"file", "ship-particulars.txt"}}}}});
  EXPECT_EQ(r["applied"], 1);
  EXPECT_TRUE(r.contains("completeness"));
  auto ship = get("/api/ship");
  ASSERT_TRUE(ship);
  bool found = false;
  const Json shipJ = Json::parse(ship->body);
  for (const Json& k : shipJ["keys"]) {
    if (k.value("key", "") != "vessel.gt") continue;
    found = true;
    EXPECT_EQ(k["src"], "doc") << k;
    EXPECT_EQ(k["from"], "ship-particulars.txt") << k;
  }
  EXPECT_TRUE(found);
  const auto shipAt = fs::last_write_time(root + "/Data/shipfile.json");
  r = post("/api/ship/particulars/apply",
           {{"id", id}, {"items", {{{"key", "vessel.gt"}, {"v", "23,456"}}}}});
  EXPECT_EQ(r["applied"], 0);
  EXPECT_EQ(fs::last_write_time(root + "/Data/shipfile.json"), shipAt);

  // An applied import is closed: another upload with its id opens a new one.
  v = upload({{"id", id, "", ""}, {"files", kSheet, "again.txt", ""}});
  EXPECT_NE(v["id"], id);
  const std::string id2 = v["id"];
  v = upload({{"files", kSheet, "third.txt", ""}}, 200,
             "/docs/api/ship/particulars/upload?id=" + id2);
  EXPECT_EQ(v["id"], id2);
  ASSERT_EQ(v["files"].size(), 2u);
  EXPECT_EQ(v["files"][1]["n"], 2);
  EXPECT_EQ(v["items"][0]["conf"], 1);  // two files agree

  EXPECT_EQ(post("/api/ship/particulars/dismiss", {{"id", id2}})["ok"], true);
  EXPECT_EQ(post("/api/ship/particulars/apply", {{"id", id2}}, 400)["error"]["code"], "part_gone");
}

TEST_F(PartRoutes, ChangesAnswerOnlyPostAndUnknownImportsAreGone) {
  for (const char* path :
       {"/api/ship/particulars/upload", "/api/ship/particulars/sample", "/api/ship/particulars/ocr",
        "/api/ship/particulars/apply", "/api/ship/particulars/dismiss", "/api/ship/fromfolder"}) {
    SCOPED_TRACE(path);
    auto r = c->Get(std::string("/docs") + path + "?id=x", {{"X-BKX", "tok"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 405);
  }
  auto r = get("/api/ship/particulars?id=folder");
  ASSERT_TRUE(r);
  EXPECT_EQ(Json::parse(r->body)["error"]["code"], "part_gone");
  EXPECT_EQ(post("/api/ship/fromfolder", Json::object(), 400)["error"]["code"], "no_folder");
  EXPECT_EQ(post("/api/ship/particulars/sample", {{"name", "../x.pdf"}}, 400)["error"]["detail"],
            "../x.pdf");
  r = get("/api/ship/needs");
  ASSERT_TRUE(r);
  const Json needs = Json::parse(r->body);
  EXPECT_EQ(needs["folder"], false);
  EXPECT_FALSE(needs.contains("fill"));
  EXPECT_FALSE(needs["items"].empty());

  // A folder fill that found something is offered until it is dismissed.
  const FillSummary fill = host->module->ShipFill(
      {{"notes.txt", "ship/particulars.txt", "s1", "Gross tonnage | 23,456"}});
  EXPECT_EQ(fill.Found, 1);
  EXPECT_EQ(host->module->ShipFillInfo().first.Found, 1);
  r = get("/api/ship/needs");
  ASSERT_TRUE(r);
  EXPECT_EQ(Json::parse(r->body)["fill"]["new"], 1);
  EXPECT_EQ(post("/api/ship/particulars/dismiss", {{"id", "folder"}})["ok"], true);
  r = get("/api/ship/needs");
  ASSERT_TRUE(r);
  EXPECT_FALSE(Json::parse(r->body).contains("fill"));
  r = get("/api/ship/particulars?id=folder");
  ASSERT_TRUE(r);
  EXPECT_EQ(Json::parse(r->body)["source"], "folder");

  // With the host's folder callback the route reports its summary unchanged.
  mountEnv().onShipFill = [] {
    return Result<FillSummary>(FillSummary{.ID = "folder", .Files = 3});
  };
  EXPECT_EQ(post("/api/ship/fromfolder", Json::object())["files"], 3);
}

TEST_F(PartRoutes, OversizedFilesAreListedAndScansWaitForOCR) {
  const std::string big(60'000'000, 'x');
  Json e = upload({{"files", big, "huge.pdf", ""}}, 400);
  EXPECT_EQ(e["error"]["code"], "bad_request");
  EXPECT_EQ(e["error"]["detail"], "files");

  auto img = brinmar::imageFromPixels(std::string(1000 * 1500, '\xd0'), 1000, 1500, 1);
  ASSERT_TRUE(img);
  auto png = brinmar::writePNG(*img);
  ASSERT_TRUE(png);
  Json v = upload({{"files", big, "huge.pdf", ""}, {"files", *png, "photo.png", ""}});
  ASSERT_EQ(v["files"].size(), 2u);
  EXPECT_EQ(v["files"][0]["name"], "huge.pdf");
  EXPECT_EQ(v["files"][0]["err"], "too_large");
  EXPECT_EQ(v["files"][1]["kind"], "pdf");
  EXPECT_EQ(v["files"][1]["via"], "scan");
  EXPECT_EQ(v["files"][1]["pages"], 1);
  EXPECT_EQ(v["scans"], 1);
  const std::string id = v["id"];

  auto scan = c->Get("/docs/api/ship/particulars/scan?id=" + id + "&n=2", {{"X-BKX", "tok"}});
  ASSERT_TRUE(scan);
  EXPECT_EQ(scan->status, 200);
  EXPECT_TRUE(scan->body.starts_with("%PDF"));
  EXPECT_EQ(scan->get_header_value("Content-Type"), "application/pdf");
  scan = c->Get("/docs/api/ship/particulars/scan?id=" + id + "&n=3", {{"X-BKX", "tok"}});
  ASSERT_TRUE(scan);
  EXPECT_EQ(scan->status, 404);
  EXPECT_EQ(scan->body, "404 page not found\n");

  // The runner's pages; then the scan is no longer served.
  const std::string tsv =
      "5\t1\t1\t1\t1\t1\t10\t10\t200\t20\t96\tGross tonnage\n"
      "5\t1\t1\t1\t1\t2\t400\t10\t80\t20\t96\t23,456\n";
  EXPECT_EQ(post("/api/ship/particulars/ocr", {{"id", id}, {"n", 9}, {"pages", Json::array()}},
                 400)["error"]["code"],
            "part_gone");
  v = post("/api/ship/particulars/ocr",
           {{"id", id}, {"n", 2}, {"pages", {{{"page", 1}, {"tsv", tsv}}}}});
  EXPECT_EQ(v["files"][1]["via"], "ocr");
  EXPECT_EQ(v["scans"], 0);
  ASSERT_EQ(v["items"].size(), 1u);
  EXPECT_EQ(v["items"][0]["key"], "vessel.gt");
  scan = c->Get("/docs/api/ship/particulars/scan?id=" + id + "&n=2", {{"X-BKX", "tok"}});
  ASSERT_TRUE(scan);
  EXPECT_EQ(scan->status, 404);

  // A picture too small to read.
  auto small = brinmar::imageFromPixels(std::string(49 * 60, '\xd0'), 49, 60, 1);
  ASSERT_TRUE(small);
  v = upload({{"files", *brinmar::writePNG(*small), "tiny.png", ""}});
  EXPECT_EQ(v["files"][0]["err"], "bad_file");
}

}  // namespace
}  // namespace brinmar::docs
