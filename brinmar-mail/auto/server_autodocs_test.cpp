/*
 * Checks the run timing, the tray notice and the answers of the automatic documents routes when
 * there is no documents module. The loop and the notice are plain functions given their clock,
 * wait and card data by the test, so nothing sleeps and no mailbox is needed. The route tests go
 * through the shared route fixture and compare JSON bodies and error codes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "auto/autodocs.h"
#include "core/clock.h"
#include "core/tables.h"
#include "platform/test_dir.h"
#include "platform/test_env.h"
#include "platform/test_log.h"
#include "shell/routes_test_util.h"
#include "shell/tray.h"

namespace brinmar {
namespace {

TEST(AutoLoop, FirstRunAfterTwoMinutesThenEveryTen) {
  setClock(*parseRFC3339("2026-03-10T12:00:00Z"));
  const Time start = now();
  std::vector<int64_t> runs, waits;
  autoLoop(
      [&](std::chrono::seconds d) {
        waits.push_back(d.count());
        setClock(now().add(d));  // the program clock stands for time passing
        // The fourth wait returns false, which ends the loop before a fourth run: waits of 120,
        // 600 and 600 seconds put the runs at 120, 720 and 1320.
        return waits.size() < 4;
      },
      [&] { runs.push_back(now().sub(start).count() / 1'000'000); });
  setClock(Time{});
  EXPECT_EQ(waits, (std::vector<int64_t>{120, 600, 600, 600}));
  EXPECT_EQ(runs, (std::vector<int64_t>{120, 720, 1320}));
}

// Two cards, with the one under test in front, so a notice that took the wrong card would name
// "Older Agency" and show other counts.
docs::AutoInfo cards(std::string fromName, std::string from) {
  docs::AutoInfo i;
  docs::AutoCardView older;
  older.card.fromName = "Older Agency";
  docs::AutoCardView v;
  v.card.fromName = std::move(fromName);
  v.card.from = std::move(from);
  v.forms = 3;
  v.filled = 2;
  i.cards = {v, older};  // newest mail first
  return i;
}

TEST(AutoNotice, OnlyForNewFormsWhileTheWindowIsIdle) {
  const docs::AutoResult fresh{.newMail = 1};
  int asked = 0;
  const auto info = [&] {
    ++asked;
    return cards("Port Agency", "ops@agency.example");
  };
  EXPECT_FALSE(autoNotice({}, 120'000, info, false));        // nothing new (a closed module too)
  EXPECT_FALSE(autoNotice(fresh, 30'000, info, false));      // the window was used 30 s ago
  // Neither refusal may ask for the cards, which proves that the cheap tests come first.
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(autoNotice(fresh, 120'000, [] { return docs::AutoInfo{}; }, false));  // no card

  auto n = autoNotice(fresh, 120'000, info, false);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->title, "Forms from Port Agency");
  EXPECT_EQ(n->text, "2 of 3 forms filled. Check them and prepare the reply.");
  EXPECT_EQ(n->link, "#/today");
  n = autoNotice(fresh, 120'000, info, true);
  EXPECT_EQ(n->title, "Бланки от Port Agency");
  EXPECT_EQ(n->text, "Заполнено бланков: 2 из 3. Проверьте и подготовьте ответ.");

  struct Case {
    std::string fromName, from, title;
  };
  // A blank name gives way to the address; with both blank the notice is still made, with nothing
  // after "from ".
  for (const Case& c : {Case{" ", "ops@agency.example", "Forms from ops@agency.example"},
                        Case{"", " ", "Forms from "}}) {
    n = autoNotice(fresh, 120'000, [&] { return cards(c.fromName, c.from); }, false);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->title, c.title);
  }

  // Shown through the stand-in tray, which logs each notice.
  EnvGuard env;
  TestDir dir("autonotice");
  env.set("BRINMAR_STANDIN", dir.path().string());
  ASSERT_TRUE(trayStart({}));
  // Capturing starts after trayStart, so anything logged at start stays out of the exact list
  // compared below.
  LogCapture log;
  n = autoNotice(fresh, 120'000, info, false);
  trayNotify(n->title, n->text, n->link);
  trayStop();
  EXPECT_EQ(log.take(), std::vector<std::string>{
                            "tray: notice \"Forms from Port Agency\" \"2 of 3 forms filled. Check "
                            "them and prepare the reply.\" #/today"});
}

using AutodocsRoutes = RouteTest;

// Each route has its own answer to a missing module, and the pages see these codes.
TEST_F(AutodocsRoutes, WithoutTheDocumentsModule) {
  EXPECT_EQ(json("GET", "/api/autodocs"), (Json{{"on", false}, {"docs", false}}));
  EXPECT_EQ(errCode("POST", "/api/autodocs/run", "{}"), "no_docs");
  EXPECT_EQ(errCode("POST", "/api/autodocs/dismiss", R"({"mail":"m1"})"), "item_gone");
  EXPECT_EQ(errCode("POST", "/api/autodocs/dismiss", "not json"), "item_gone");
  EXPECT_EQ(errCode("POST", "/api/autodocs/check", R"({"mail":"m1"})"), "bad_request");
  // An empty object reads well, so this is the missing module's error; the next body fails
  // earlier, in reading, with the same code.
  EXPECT_EQ(errCode("POST", "/api/autodocs/reply", "{}"), "bad_request");
  EXPECT_EQ(errCode("POST", "/api/autodocs/reply", "[1"), "bad_request");
  EXPECT_EQ(errCode("POST", "/api/autodocs/settings", R"({"on":true})"), "bad_request");
  // Gives no_docs even for a preview, because the module is tested before the port call is looked
  // up.
  EXPECT_EQ(errCode("POST", "/api/prearrival", R"({"preview":true})"), "no_docs");
  // The time saved by the two actions counts from the start.
  EXPECT_EQ(actionMinutes().at("autoForm"), 12);
  EXPECT_EQ(actionMinutes().at("prearrival"), 40);
}

}  // namespace
}  // namespace brinmar
