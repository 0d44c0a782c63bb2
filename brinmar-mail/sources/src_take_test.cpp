// Taking, finding and refreshing tables over a scripted driver: the page answers are given,
// so the order, the flags and the errors are exact.

#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "platform/text.h"
#include "sources/cdp.h"
#include "sources/src_driver.h"

namespace brinmar {
namespace {

using namespace std::chrono_literals;

// A driver whose tabs answer with queued texts (the last one repeats once the queue is short).
struct FakeDriver : srcDriver {
  std::optional<BErr> pagesErr;
  std::vector<srcPage> pages;
  std::map<std::string, std::deque<Result<std::vector<std::string>>>> answers;
  std::vector<std::string> exprs, closed, activated;
  int evals = 0;

  Status Activate(const std::string& tab) override {
    activated.push_back(tab);
    return {};
  }
  bool Available() override { return true; }
  Status CloseTab(const std::string& tab) override {
    closed.push_back(tab);
    return {};
  }
  Result<std::vector<std::string>> Eval(const std::string& tab, const std::string& expr,
                                        std::chrono::milliseconds) override {
    ++evals;
    exprs.push_back(expr);
    auto& q = answers[tab];
    if (q.empty()) return fail("src_closed");
    auto r = q.front();
    if (q.size() > 1) q.pop_front();
    return r;
  }
  Result<std::string> Call(const std::string&, const std::string&, const Json&,
                           std::chrono::milliseconds) override {
    return fail("src_closed");
  }
  Result<std::string> Open(const std::string&) override { return std::string("new"); }
  Result<std::vector<srcPage>> Pages() override {
    if (pagesErr) return std::unexpected(*pagesErr);
    return pages;
  }
};

// A page answer with tables of `rows` x `cols` cells; headers "h0".. unless given.
Json table(int rows, int cols, std::vector<std::string> heads = {}) {
  if (heads.empty())
    for (int c = 0; c < cols; ++c)
      heads.push_back("h" + std::to_string(c) + "x" + std::to_string(rows));
  Json t = {{"kind", "table"},
            {"sel", "#t" + std::to_string(rows)},
            {"sig", "script's own"},
            {"headers", heads},
            {"rows", Json::array()}};
  for (int r = 0; r < rows; ++r) t["rows"].push_back(std::vector<std::string>(size_t(cols), "v"));
  return t;
}
std::string answer(std::vector<Json> tables, bool visible = true, const std::string& title = "",
                   bool login = false) {
  return Json{{"skip", false},  {"visible", visible}, {"url", "http://p/x"}, {"title", title},
              {"login", login}, {"cards", false},     {"tables", tables}}
      .dump();
}
using Texts = std::vector<std::string>;

TEST(SrcTake, VisiblePagesFirstThenLargerAndTitlesFallBack) {
  FakeDriver d;
  d.pages = {{"bg", "http://p/bg", "Back"}, {"fg", "http://p/fg", "Front"}};
  d.answers["bg"].push_back(Texts{answer({table(100, 5)}, false, "")});
  // A frame answer that is no JSON and one that skips add nothing.
  d.answers["fg"].push_back(
      Texts{answer({table(10, 3), table(50, 2)}, true, "Crew"), "not json", R"({"skip":true})"});
  auto r = srcTakeAll(d, srcFullOpts, 0ms);
  ASSERT_TRUE(r) << errText(r.error());
  ASSERT_EQ(r->tables.size(), 3u);
  EXPECT_EQ(r->tables[0].rows.size(), 50u);
  EXPECT_EQ(r->tables[1].rows.size(), 10u);
  EXPECT_EQ(r->tables[2].rows.size(), 100u);
  EXPECT_FALSE(r->tables[2].visible);
  EXPECT_EQ(r->tables[2].page, "Back");  // the page list's title stands in
  EXPECT_EQ(r->tables[0].page, "Crew");
  EXPECT_EQ(r->tables[0].sig, "h0x50|h1x50");  // signed anew from the headers
  EXPECT_FALSE(r->login);
}

TEST(SrcTake, SignInPageNoBrowserAndFailingPages) {
  FakeDriver d;
  d.pages = {{"a", "http://p/login", "Sign in"}};
  d.answers["a"].push_back(Texts{answer({}, true, "Sign in", true)});
  auto r = srcTakeAll(d, srcFullOpts, 0ms);
  ASSERT_TRUE(r) << errText(r.error());
  EXPECT_TRUE(r->tables.empty());
  EXPECT_TRUE(r->login);

  FakeDriver none;
  none.pagesErr = BErr{.code = "src_notopen"};
  auto n = srcTakeAll(none, srcFullOpts, 10s);
  ASSERT_FALSE(n);
  EXPECT_EQ(n.error().code, "src_notopen");
  EXPECT_EQ(none.evals, 0);

  // Nothing found and a page failed: its error; a table elsewhere hides the failure.
  FakeDriver f;
  f.pages = {{"x", "", ""}};
  f.answers["x"].push_back(std::unexpected(plainErr("page script: TypeError")));
  auto e = srcTakeAll(f, srcFullOpts, 0ms);
  ASSERT_FALSE(e);
  EXPECT_EQ(errText(e.error()), "page script: TypeError");
  f.pages.push_back({"y", "", ""});
  f.answers["y"].push_back(Texts{answer({table(2, 2)})});
  EXPECT_TRUE(srcTakeAll(f, srcFullOpts, 0ms));
}

TEST(SrcTake, ExtractCapsSignsAndSendsTheSignatureAsJSON) {
  FakeDriver d;
  std::vector<std::string> heads;
  for (int c = 0; c < 250; ++c) heads.push_back("c" + std::to_string(c));
  d.answers["t"].push_back(Texts{answer({table(2, 250, heads), table(6000, 2)})});
  srcOpts o = srcFullOpts;
  o.sig = "name\"); alert(1); (\"|</script>";
  auto r = srcExtractPage(d, "t", "Fallback", o);
  ASSERT_TRUE(r) << errText(r.error());
  ASSERT_EQ(r->tables.size(), 2u);
  const srcTable& wide = r->tables[0];
  EXPECT_EQ(wide.headers.size(), 200u);
  EXPECT_EQ(wide.rows[0].size(), 200u);
  EXPECT_EQ(wide.sig, srcSig(std::vector<std::string>(heads.begin(), heads.begin() + 200)));
  EXPECT_EQ(wide.page, "Fallback");
  EXPECT_EQ(r->tables[1].rows.size(), 5000u);
  EXPECT_TRUE(r->tables[1].truncated);

  // The expression is the script, the options as JSON text and ")": the signature is data.
  const std::string& x = d.exprs.at(0);
  const std::string_view script = srcPageScript();
  ASSERT_FALSE(script.empty());
  ASSERT_TRUE(x.starts_with(script));
  ASSERT_TRUE(x.ends_with(")"));
  auto opts = jsonParse(std::string_view(x).substr(script.size(), x.size() - script.size() - 1));
  ASSERT_TRUE(opts);
  EXPECT_EQ((*opts)["sig"], o.sig);
  EXPECT_EQ((*opts)["maxRows"], 5000);
  EXPECT_EQ((*opts)["scroll"], true);
  EXPECT_EQ(x.find("</script>"), std::string::npos);
}

TEST(SrcTake, FindScoresSignatureAndSelector) {
  Source s{.sel = "#crew", .sig = "name|rank|born"};
  auto t = [](std::string sig, std::string sel) {
    return srcTable{.sel = std::move(sel), .sig = std::move(sig)};
  };
  struct Case {
    const char* what;
    std::vector<srcTable> tables;
    int want;
  } cases[] = {
      {"same signature", {t("job|due", "#crew"), t("name|rank|born", "#x")}, 1},
      {"only the selector", {t("job|due", "#crew")}, -1},
      {"a tie goes to the earlier", {t("name|rank|born", "#a"), t("name|rank|born", "#b")}, 0},
      {"the selector breaks a tie", {t("name|rank|born", "#a"), t("name|rank|born", "#crew")}, 1},
      {"no tables", {}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(srcFind(c.tables, s), c.want) << c.what;
}

TEST(SrcRefresh, SignInForTheWholeWaitThenSignedInAndTabClosing) {
  const std::vector<std::string> heads = {"Name", "Rank", "Born"};
  Source s{.url = "http://p/crew", .sig = srcSig(heads)};
  {
    FakeDriver d;
    d.pages = {{"new", "", ""}, {"other", "", ""}};
    d.answers["new"].push_back(Texts{answer({}, true, "", true)});
    auto r = srcRefreshOne(d, 0ms, srcFullOpts, s);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, "src_login");
  }
  {
    // Signed in after the first look: the table is read in full on the tab in front, and the
    // tab goes as other pages stay.
    FakeDriver d;
    d.pages = {{"new", "", ""}, {"other", "", ""}};
    d.answers["new"].push_back(Texts{answer({}, true, "", true)});
    d.answers["new"].push_back(Texts{answer({table(3, 3, heads)})});
    auto r = srcRefreshOne(d, 30s, srcFullOpts, s);
    ASSERT_TRUE(r) << errText(r.error());
    EXPECT_EQ(r->rows.size(), 3u);
    EXPECT_EQ(r->page, "");
    EXPECT_EQ(d.activated, std::vector<std::string>{"new"});
    EXPECT_EQ(d.closed, std::vector<std::string>{"new"});
    ASSERT_EQ(d.exprs.size(), 3u);  // sign-in look, quick look, full reading
    EXPECT_NE(d.exprs[1].find(R"("scroll":false)"), std::string::npos);
    EXPECT_NE(d.exprs[2].find(R"("scroll":true)"), std::string::npos);
    EXPECT_NE(d.exprs[2].find(R"("sig":"name|rank|born")"), std::string::npos);
  }
  {
    FakeDriver d;
    d.pages = {{"new", "", ""}};
    d.answers["new"].push_back(Texts{answer({table(3, 3, heads)})});
    ASSERT_TRUE(srcRefreshOne(d, 30s, srcFullOpts, s));
    EXPECT_TRUE(d.closed.empty());  // the browser's only page stays
  }
  {
    FakeDriver d;  // the tab went away
    auto r = srcRefreshOne(d, 30s, srcFullOpts, s);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, "src_closed");
  }
}

}  // namespace
}  // namespace brinmar
