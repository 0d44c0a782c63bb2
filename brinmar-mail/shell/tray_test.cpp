#include "shell/tray.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "core/reminder.h"
#include "platform/test_dir.h"
#include "platform/test_env.h"
#include "platform/test_log.h"

namespace brinmar {
namespace {

// Builds reminders from id and level alone, the two fields trayPass reads.
std::vector<Reminder> rems(std::initializer_list<std::pair<const char*, const char*>> idLevel) {
  std::vector<Reminder> out;
  for (const auto& [id, level] : idLevel) out.push_back(Reminder{.id = id, .level = level});
  return out;
}

TEST(TrayWatch, OnePassWithAFakeNotifier) {
  // Carries the announced ids from one pass to the next, as trayWatch does; a fresh set would make
  // every reminder new again.
  std::set<std::string> seen;
  const auto five =
      rems({{"a", "warn"}, {"b", "warn"}, {"c", "warn"}, {"d", "warn"}, {"e", "warn"}});
  auto n = trayPass(seen, false, "", five, false);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->text, "Reminders: 5. Click to open.");
  EXPECT_FALSE(trayPass(seen, false, "", five, false));  // nothing new since the last notice
  auto six = five;
  six.push_back(Reminder{.id = "f", .level = "warn"});
  six.push_back(Reminder{.id = "i", .level = "info"});  // info is not counted
  // Only "f" is new, yet the text says 6, because the five known reminders are counted again.
  n = trayPass(seen, false, "", six, false);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->title, "Brinmar");
  EXPECT_EQ(n->text, "Reminders: 6. Click to open.");
  EXPECT_EQ(n->link, "#/today");

  std::set<std::string> fresh;
  n = trayPass(fresh, false, "", rems({{"x", "bad"}, {"y", "warn"}, {"z", "bad"}, {"w", "warn"}}),
               true);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->text, "Напоминаний: 4 · просрочено: 2. Нажмите, чтобы открыть.");
  // "v" is the one new id and is enough for a notice. The counts come from the whole list: four
  // reminders, of which x, z and v are "bad".
  n = trayPass(fresh, false, "", rems({{"x", "bad"}, {"y", "warn"}, {"z", "bad"}, {"v", "bad"}}),
               false);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->text, "Reminders: 4 · overdue: 3. Click to open.");

  // An update once per version, and no reminder notice in that pass.
  std::set<std::string> upd;
  n = trayPass(upd, false, "1.7.0", rems({{"r", "warn"}}), false);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->title, "Brinmar 1.7.0 is available");
  EXPECT_EQ(n->text, "Click to see what’s new and update.");
  EXPECT_EQ(n->link, "#/settings?update=1");
  // The version is already in the set, so this pass reaches the reminders. "r" is still new
  // because the update pass returned before looking at them.
  n = trayPass(upd, false, "1.7.0", rems({{"r", "warn"}}), false);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->text, "Reminders: 1. Click to open.");
  EXPECT_FALSE(trayPass(upd, false, "1.7.0", rems({{"r", "warn"}}), false));
  // A different version makes a different key, so 1.7.1 is announced although 1.7.0 was.
  EXPECT_EQ(trayPass(upd, false, "1.7.1", {}, true)->title, "Доступно обновление Brinmar 1.7.1");

  // While a window is open: nothing, and nothing is taken as announced.
  std::set<std::string> open;
  EXPECT_FALSE(trayPass(open, true, "1.7.0", six, false));
  EXPECT_TRUE(open.empty());
}

TEST(TrayNotice, FieldsCutInUTF16Units) {
  EXPECT_EQ(cutUTF16(std::string(300, 'a'), 255), std::string(255, 'a'));
  // Each Cyrillic letter is two bytes in UTF-8 but one UTF-16 unit, so a limit counted in bytes
  // would keep only "а".
  EXPECT_EQ(cutUTF16("абв", 2), "аб");
  EXPECT_EQ(cutUTF16("a😀b", 2), "a");  // the emoji takes two units
  EXPECT_EQ(cutUTF16("a😀b", 3), "a😀");
  EXPECT_EQ(cutUTF16("short", 255), "short");
}

TEST(TrayMenu, ItemsByLanguageAndUpdates) {
  const auto en = trayMenu(false, true);
  ASSERT_EQ(en.size(), 3u);
  EXPECT_EQ(en[0], (std::pair<int, std::string>{1, "Open Brinmar"}));
  EXPECT_EQ(en[2], (std::pair<int, std::string>{3, "Quit — close Brinmar completely"}));
  const auto ru = trayMenu(true, false);
  // Without the update entry, quit moves to index 1, which is why the text below is looked up
  // there.
  ASSERT_EQ(ru.size(), 2u);
  EXPECT_EQ(ru[1].second, "Выход — закрыть Brinmar полностью");
}

// The stand-in tray: shown under BRINMAR_STANDIN only; a notice's link opens on its click.
TEST(Tray, StandInNoticesClicksAndCommands) {
  EnvGuard env;
  env.set("BRINMAR_STANDIN", nullptr);
  EXPECT_FALSE(trayStart({}));  // no icon on Linux
  LogCapture log;
  trayNotify("t", "x", "#/today");
  EXPECT_TRUE(log.take().empty());  // without the icon nothing happens

  TestDir dir("tray");
  env.set("BRINMAR_STANDIN", dir.path().string());
  // Guards `opened`, which the Open hook fills from detached threads while the test reads it.
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> opened;
  int quits = 0;
  ASSERT_TRUE(trayStart(TrayHooks{.Open =
                                      [&](const std::string& p) {
                                        std::lock_guard l(mu);
                                        opened.push_back(p);
                                        cv.notify_all();
                                      },
                                  .Quit = [&] { ++quits; },
                                  .RuMenu = [] { return false; }}));
  // Waiting after every action also fixes the order: each Open call has its own thread, and two
  // started together could record their paths either way round.
  const auto waitOpened = [&](size_t n) {
    std::unique_lock l(mu);
    cv.wait(l, [&] { return opened.size() >= n; });
  };
  trayNotify("Brinmar", "Reminders: 6. Click to open.", "#/today");
  EXPECT_EQ(log.take(), std::vector<std::string>{
                            "tray: notice \"Brinmar\" \"Reminders: 6. Click to open.\" #/today"});
  trayNoticeClick();
  waitOpened(1);
  // Nothing has set a new link since the first click, so the path is "".
  trayNoticeClick();  // the link was taken: the home page
  waitOpened(2);
  trayCommand(2);
  waitOpened(3);
  trayClick();
  waitOpened(4);
  {
    std::lock_guard l(mu);
    EXPECT_EQ(opened, (std::vector<std::string>{"#/today", "", "#/settings?update=1", ""}));
  }
  // Quit runs on this thread, so the count can be read at once without waiting. The same command
  // marks the tray stopped, which the last notice relies on.
  trayCommand(3);
  EXPECT_EQ(quits, 1);
  trayNotify("a", "b", "#/x");  // the icon is gone
  EXPECT_TRUE(log.take().empty());
}

}  // namespace
}  // namespace brinmar
