/*
 * Checks the task list on two levels: the generic helpers run on small hand-made records, and the
 * app-backed functions run on a real App over a temporary data folder with a frozen clock. The
 * larger tests keep a plain rebuild, directTask under directList, as the yardstick: after each
 * change the memoised list, its row texts and the digest must equal it. Reads of the app's lists
 * take place under a->mu. Code that edits the mail lists directly calls mailChanged() before the
 * next comparison, and the cases of the long tests build on one another, so their order matters.
 */
#include "mailwork/tasklist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <random>

#include "bridge/mail_files.h"
#include "bridge/mail_state.h"
#include "bridge/scan.h"
#include "core/clock.h"
#include "core/reset.h"
#include "core/state.h"
#include "core/store.h"
#include "mailwork/confirm.h"
#include "mailwork/deadline.h"
#include "mailwork/mailwork.h"
#include "mailwork/mailwork_state.h"
#include "platform/files.h"
#include "platform/mail_file.h"
#include "platform/test_dir.h"
#include "platform/text.h"
#include "reports/portcalls.h"
#include "reports/report.h"

namespace brinmar {
namespace {

// Dereferences the parse result unchecked, so it is fit for well-formed literals alone.
Time at(const char* s) { return *parseRFC3339(s); }

// The members of the mail-work task record this part reads and sets.
struct FakeTask {
  // applyTaskState, sortTasks and digestOf accept this struct as well as Task, so they depend on
  // member names, not on the type. The tests fill it with designated initialisers, which C++
  // requires in declaration order; moving a member here can stop them compiling.
  std::string key, kind, state, answered, name;
  std::optional<Time> due;
  Time received, until;
};

TEST(Tasks, StoredStateAppliesUntilSnoozeEnds) {
  const Time now = at("2026-03-10T12:00:00Z");
  // A plain std::map is enough for applyTaskState here; directList hands it the app's own task
  // container instead.
  const std::map<std::string, TaskState> st = {
      {"d", {.state = "done", .via = "draft"}},
      {"s", {.state = "snoozed", .until = at("2026-03-10T13:00:00Z")}},
      {"old", {.state = "snoozed", .until = at("2026-03-10T11:00:00Z")}},  // past: open again
  };
  struct Case {
    std::string key, state, answered;
  };
  // With now at 12:00, the snooze until 13:00 still holds, while the one until 11:00 has ended and
  // reads as open. The key "none" has no entry at all, which also means open.
  for (const Case& c : {Case{"d", "done", "draft"}, Case{"s", "snoozed", ""},
                        Case{"old", "open", ""}, Case{"none", "open", ""}}) {
    SCOPED_TRACE(c.key);
    FakeTask t{.key = c.key};
    applyTaskState(t, st, now);
    EXPECT_EQ(t.state, c.state);
    EXPECT_EQ(t.answered, c.answered);
  }
}

TEST(Tasks, SortOpenFirstThenRankDueAndNewerMail) {
  const Time t1 = at("2026-03-01T00:00:00Z"), t2 = at("2026-03-02T00:00:00Z");
  // The input is shuffled so that each sort rule has to move something. State comes first:
  // snoozed-due has the early due time t1 and still lands behind every open task, and the done one
  // comes last although it is urgent. Among open tasks the kind decides, then the due time (t1
  // before t2), and for the two requests the newer mail goes first.
  std::vector<FakeTask> list = {
      {.kind = "request", .state = "open", .name = "req-old", .received = t1},
      {.kind = "urgent", .state = "done", .name = "done-urgent", .received = t2},
      {.kind = "request", .state = "open", .name = "req-new", .received = t2},
      {.kind = "due", .state = "open", .name = "due-late", .due = t2},
      {.kind = "urgent", .state = "open", .name = "urgent", .received = t1},
      {.kind = "priority", .state = "open", .name = "other", .received = t2},
      {.kind = "due", .state = "snoozed", .name = "snoozed-due", .due = t1},
      {.kind = "event", .state = "open", .name = "event", .received = t1},
      {.kind = "due", .state = "open", .name = "due-early", .due = t1},
  };
  sortTasks(list);
  std::vector<std::string> names;
  for (const auto& t : list) names.push_back(t.name);
  EXPECT_EQ(names, (std::vector<std::string>{"due-early", "due-late", "urgent", "event", "req-new",
                                             "req-old", "other", "snoozed-due", "done-urgent"}));
}

TEST(Tasks, DigestCountsTodayInShipsZone) {
  const Time now = at("2026-03-10T12:00:00Z");  // 18:00 at UTC+6
  std::vector<MailItem> inbox = {
      {.id = "y", .received = at("2026-03-09T17:50:00Z"), .unread = true},  // 23:50 yesterday
      {.id = "t", .received = at("2026-03-09T18:10:00Z")},                  // 00:10 today
      {.id = "b", .received = at("2026-03-10T01:00:00Z"), .unread = true, .bulk = true},
  };
  std::vector<MailItem> files = {{.id = "f", .received = at("2026-03-10T02:00:00Z")}};
  // At 12:00 UTC the first task is an hour past due and counts as overdue. The second is 23 hours
  // ahead and counts as soon, the third at 47 hours does not. The done task shares the overdue
  // time but is left out, so needAction is 4 of the 5.
  std::vector<FakeTask> tasks = {
      {.kind = "due", .state = "open", .due = at("2026-03-10T11:00:00Z")},   // overdue
      {.kind = "asap", .state = "open", .due = at("2026-03-11T11:00:00Z")},  // soon
      {.kind = "request", .state = "open", .due = at("2026-03-12T11:00:00Z")},
      {.kind = "priority", .state = "open"},
      {.kind = "due", .state = "done", .due = at("2026-03-10T11:00:00Z")},
  };
  // Bulk is read from the item's flag, which keeps the counts independent of how isBulk judges a
  // mail's text.
  auto bulk = [](const MailItem& m) { return m.bulk; };
  // 360 is the ship's offset in minutes, so its day began at 18:00 UTC on the 9th. Mail y,
  // received ten minutes before that, is missing from newToday but still counts as unread.
  const Digest d = digestOf(now, 360, inbox, files, tasks, bulk);
  EXPECT_EQ(jsonText(Json(d)),
            R"({"newToday":2,"unread":2,"needAction":4,"needReply":3,"soon":1,"overdue":1,)"
            R"("scanned":4})");
}

TEST(Tasks, StateJSONLeavesOutEmptyMembers) {
  // Only state and at are set, so via, subj, to and until must not appear in the text, not even as
  // empty values.
  EXPECT_EQ(jsonText(Json(TaskState{.state = "done", .at = at("2026-03-10T06:00:00Z")})),
            R"({"state":"done","at":"2026-03-10T06:00:00Z"})");
  TaskState s;
  // The stored time carries its own offset: 07:00 at +06:00 is the instant 01:00 UTC.
  from_json(*jsonParse(R"({"state":"snoozed","until":"2026-03-10T07:00:00+06:00","to":["a@b"]})"),
            s);
  EXPECT_EQ(s.until, at("2026-03-10T01:00:00Z"));
  EXPECT_EQ(s.to, std::vector<std::string>{"a@b"});
}

// A state over a fresh data folder with the clock frozen.
class TaskRoutesTest : public ::testing::Test {
 protected:
  // The folder and the clock are set before newApp, so anything it takes from them while starting
  // is already the test's own.
  void SetUp() override {
    data = (dir.path() / "data").string();
    resetDataDirForTest(data);
    setClock(at("2026-03-10T12:00:00Z"));
    a = newApp();
  }
  // The clock and the data folder are process-wide settings, so they are put back here for the
  // tests that follow. The app is still alive at this point; it is destroyed with the fixture's
  // members.
  void TearDown() override {
    setClock(Time{});
    resetDataDirForTest("");
  }
  bool saved(const std::string& name) { return std::filesystem::exists(data + "/" + name); }
  // Declared before the app, and members are destroyed in reverse order, so the folder outlives
  // it.
  TestDir dir;
  std::string data;
  std::unique_ptr<App> a;
};

TEST_F(TaskRoutesTest, TaskDoneSnoozeOpen) {
  const Time now = at("2026-03-10T12:00:00Z");
  struct Case {
    const char* name;
    TaskAction r;
    std::string state;
    Time until;
  };
  // An empty state in a row means that no entry may remain. Where until can be parsed it beats
  // hours: 2 hours would have given 14:00 the same day, yet 08:00 on the 11th is expected.
  // Out-of-range hours are clamped, not refused: -5 gives now, and 876000 gives 24 * 366 = 8784
  // hours.
  const Case cases[] = {
      {"done", {.key = "k", .action = "done"}, "done", {}},
      {"1.5 hours",
       {.key = "k", .action = "snooze", .hours = 1.5},
       "snoozed",
       at("2026-03-10T13:30:00Z")},
      {"until wins",
       {.key = "k", .action = "snooze", .hours = 2, .until = "2026-03-11 08:00"},
       "snoozed",
       at("2026-03-11T08:00:00Z")},
      {"bad until ignored",
       {.key = "k", .action = "snooze", .hours = 2, .until = "soon"},
       "snoozed",
       at("2026-03-10T14:00:00Z")},
      {"negative hours is now", {.key = "k", .action = "snooze", .hours = -5}, "snoozed", now},
      {"a century is a year",
       {.key = "k", .action = "snooze", .hours = 876000},
       "snoozed",
       now.add(std::chrono::hours(24 * 366))},
      {"open", {.key = "k", .action = "open"}, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from a task already answered by a draft, so leftovers of the old entry
    // would show up in via or subj below.
    mailworkOf(*a).tasks["k"] = TaskState{.state = "done", .via = "draft", .subj = "RE: x"};
    ASSERT_TRUE(setTaskState(*a, c.r));
    // Opening a task erases its entry instead of storing "open", in line with a missing entry
    // being read as open.
    if (c.state.empty()) {
      EXPECT_FALSE(mailworkOf(*a).tasks.contains("k"));
      continue;
    }
    const TaskState& st = mailworkOf(*a).tasks.all().at("k");
    EXPECT_EQ(st.state, c.state);
    EXPECT_EQ(st.until, c.until);
    EXPECT_EQ(st.at, now);
    EXPECT_EQ(st.via, "");  // an earlier answer is replaced
    EXPECT_EQ(st.subj, "");
  }
  EXPECT_TRUE(saved("tasks.json"));
}

TEST_F(TaskRoutesTest, PortTimeOnlyForMailAboutTheCallInAnotherZone) {
  // Zones are minutes east of UTC: the ship is at 0 and the port at 120. The call's agent field
  // names group g1, and that group's address is what ties a mail to the call.
  a->profile.tz = 0;
  a->profile.groups = {Group{.id = "g1", .kind = "agent", .emails = {"ops@agent.example"}}};
  reportsOf(*a).ports = {
      PortCall{.id = "c1", .port = "Kiel", .tz = 120, .agent = "g1", .status = "planned"}};
  auto mail = [](std::string id, std::string from, std::string body) {
    return MailItem{.id = std::move(id),
                    .subject = "Documents",
                    .senderAddr = std::move(from),
                    .received = at("2026-03-10T08:00:00Z"),
                    .body = std::move(body)};
  };
  // The four mails differ in one point each. The agent's bare 1200 is taken as port time; a stated
  // UTC or a date without a time leaves no local time to convert; the office's address belongs to
  // no group of the call.
  mailOf(*a).cache.inbox = {
      mail("agent", "ops@agent.example", "Please send the list by 12 Mar 1200."),
      mail("utc", "ops@agent.example", "Please send the list by 12 Mar 1200 UTC."),
      mail("day", "ops@agent.example", "Please send the list by 12 Mar."),
      mail("office", "ops@owner.example", "Please send the list by 12 Mar 1200.")};
  std::map<std::string, Task> got;
  {
    // Held only while the list is read; the block ends the lock so that the one taken further down
    // in this function does not lock the same mutex twice.
    std::lock_guard lock(a->mu);
    for (Task& t : taskList(*a)) got[t.itemId] = t;
  }
  // Must stop the test on failure: the lookups below use operator[], which would add an empty Task
  // for a missing id, and its empty due would then be dereferenced.
  ASSERT_EQ(got.size(), 4u);
  EXPECT_TRUE(got["agent"].portLT);
  EXPECT_EQ(formatRFC3339(*got["agent"].due), "2026-03-12T10:00:00Z");  // 12:00 at UTC+2
  EXPECT_FALSE(got["utc"].portLT);
  EXPECT_FALSE(got["day"].portLT);
  EXPECT_FALSE(got["office"].portLT);
  // The same words from a sender outside the call are read in the ship's zone, so 1200 stays 12:00
  // UTC, two hours later than for the agent.
  EXPECT_EQ(formatRFC3339(*got["office"].due), "2026-03-12T12:00:00Z");
  EXPECT_EQ(got["office"].portCall, "");
  EXPECT_EQ(got["agent"].portCall, "c1");

  reportsOf(*a).ports[0].tz = 0;  // the same zone as the ship's: never port time
  std::lock_guard lock(a->mu);
  for (Task& t : taskList(*a)) EXPECT_FALSE(t.portLT) << t.itemId;
}

TEST_F(TaskRoutesTest, TaskRefusals) {
  // A missing key is refused, and so are hours that are NaN or infinite. Finite hours out of range
  // are clamped instead, as the cases of the test above show.
  for (const TaskAction& r :
       {TaskAction{.action = "done"}, TaskAction{.key = "k", .action = "snooze", .hours = NAN},
        TaskAction{.key = "k", .action = "snooze", .hours = INFINITY}}) {
    auto st = setTaskState(*a, r);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().code, "bad_request");
  }
  // A refusal must leave no trace, neither in memory nor on disk.
  EXPECT_TRUE(mailworkOf(*a).tasks.empty());
  EXPECT_FALSE(saved("tasks.json"));
}

// The task list as it was made before the memo: every mail read whole at every call.
std::optional<Task> directTask(const MailItem& m, int zoneMin, const std::optional<Time>& eta,
                               const std::optional<std::vector<std::string>>& prio) {
  // Bulk mail gives no task whatever it says, even if it is flagged important.
  if (isBulk(m)) return std::nullopt;
  // Cut by characters before the reply prefix is taken off, so the prefix counts towards the
  // limit.
  std::string subj(firstRunes(m.subject, kSubjectRead));
  if (auto p = reSubjPfx.find(subj)) subj.erase(p->pos(), p->end() - p->pos());
  // The forward check looks at the whole original subject, because subj has already lost its
  // prefix.
  const std::string body = cleanBody(m.body, reFwdSubj.search(m.subject));
  std::vector<Hit> hits = ExtractText(subj, m.received, zoneMin, eta);
  // Five extra points let a request in the subject beat a somewhat stronger one in the body: a
  // subject hit scoring 3 becomes 8 and wins over a body hit scoring 7.
  for (Hit& h : hits) {
    h.inSubject = true;
    h.score += 5;
  }
  // Marks the border in hits: start and end of entries below this index are offsets into subj,
  // those from it on are offsets into body. Sorting or removing hits would break that.
  const size_t nSubj = hits.size();
  for (Hit& h : ExtractText(body, m.received, zoneMin, eta)) hits.push_back(std::move(h));
  const bool pr = isPriority(m.senderAddr, prio);
  // The key is hashed from the id together with the message id, so it stays the same when the text
  // or the flags change, and stored answers keep finding their task.
  Task t{.key = "t:" + shortHash(m.id + "|" + m.messageId),
         .itemId = m.id,
         .store = m.store,
         .source = m.source,
         .subject = m.subject,
         .senderName = m.senderName,
         .senderAddr = m.senderAddr,
         .received = m.received,
         .unread = m.unread,
         .important = m.importance >= 2,
         .priority = pr,
         .hl = {0, 0},
         .noBody = m.noBody};
  // Without any request in the text, a mail is still a task if it is unread and either from a
  // priority sender or marked important. Where both hold, the kind is "priority".
  if (hits.empty()) {
    if (!m.unread || !(pr || t.important)) return std::nullopt;
    t.kind = pr ? "priority" : "important";
    t.snippet = snippet(body, 160);
    return t;
  }
  // The highest score wins. On equal scores an earlier due time wins, and a hit with a due time
  // beats one without. If that ties too, the earlier hit stays, which favours the subject because
  // its hits come first.
  size_t best = 0;
  for (size_t i = 1; i < hits.size(); ++i) {
    const Hit &h = hits[i], &b = hits[best];
    if (h.score > b.score || (h.score == b.score && h.due && (!b.due || *h.due < *b.due))) best = i;
  }
  const Hit& b = hits[best];
  t.kind = b.kind;
  t.phrase = b.phrase;
  t.inSubject = b.inSubject;
  t.due = b.due;
  t.dateOnly = b.dateOnly;
  t.event = b.event;
  t.offsetH = b.offsetH;
  // True only for a deadline with a clock time and no stated UTC, the one case where the choice of
  // zone changed the result. directList builds portLT on it.
  t.ltUsed = b.kind == "due" && !b.utc && !b.dateOnly;
  if (best < nSubj) {
    t.snippet = subj;
    // Hits are placed by byte, but the highlight counts characters. In UTF-8 a Cyrillic letter
    // takes two bytes, so ten of them before the hit make start 20 and the highlight 10.
    t.hl = {int(runeCount(std::string_view(subj).substr(0, b.start))),
            int(runeCount(std::string_view(subj).substr(0, b.end)))};
  } else {
    // The body snippet is a cut around the hit, so the highlight has to come from snippetHL,
    // relative to the cut text and not to the body.
    Snip s = snippetHL(body, long(b.start), long(b.end), 220);
    t.snippet = std::move(s.text);
    t.hl = {s.hlStart, s.hlEnd};
  }
  const std::string bestLow = toLower(b.phrase);
  // Takes at most four phrases in the order found, skipping those equal to the best one apart from
  // case. They are not compared with each other, so a phrase may be listed twice.
  for (size_t i = 0; i < hits.size() && t.others.size() < 4; ++i)
    if (i != best && toLower(hits[i].phrase) != bestLow) t.others.push_back(hits[i].phrase);
  return t;
}

std::vector<Task> directList(App& a) {
  // The port call, the arrival time and the ship's zone are worked out once for the whole list;
  // none of them depends on the mail.
  const PortCall* call = currentPort(a);
  const std::optional<Time> eta = currentETA(a);
  const int shipTz = tzLoc(a.profile.tz).offsetMin;
  std::vector<Task> out;
  for (const auto* list : {&mailOf(a).cache.inbox, &mailOf(a).files})
    for (const MailItem& m : *list) {
      const bool related = portRelated(a, m, call);
      // Mail about the port call is read in the port's zone, the rest in the ship's. call is
      // dereferenced only where related holds, which matters when there is no port call.
      const int zone = related && call->tz != shipTz ? tzLoc(call->tz).offsetMin : shipTz;
      std::optional<Task> task = directTask(m, zone, eta, a.profile.prioritySenders);
      if (!task) continue;
      if (related) {
        task->portCall = call->id;
        task->portLT = call->tz != shipTz && task->ltUsed;
      }
      task->greet = salutationName(m.senderName, m.senderAddr, m.body);
      // Has to come before sortTasks, which puts open tasks ahead of snoozed and done ones. The
      // state depends on the clock, since a snooze ends by itself.
      applyTaskState(*task, mailworkOf(a).tasks, now());
      out.push_back(std::move(*task));
    }
  sortTasks(out);
  return out;
}

// The kept rows' texts as the tasks reply joins them.
std::string rowsText(const TaskRows& rows) {
  std::string s = "[";
  // A size above 1 means a row already follows the bracket, so the comma goes between rows only.
  // An empty list gives "[]", the same as the JSON text it is compared with.
  for (const auto& r : rows) s += (s.size() > 1 ? "," : "") + r->text;
  return s + "]";
}

// A mailbox of the task benchmark's kind: words and deadline, event, request and no-action
// sentences in English and Russian, some subjects asking too, bulk and flagged mail.
std::vector<MailItem> generatedMail(int n, uint64_t seed, const std::string& prefix) {
  // The first nine entries are the English sentences; subjects are drawn from those alone through
  // pick(9). A new sentence placed among them changes what subjects can say.
  static const char* const kSentences[] = {
      "Please send the crew list no later than 12 March 1400 LT.",
      "Kindly confirm receipt by 0900 UTC tomorrow.",
      "We will send the documents by Friday.",
      "Please advise your ETA within 24 hours.",
      "Submit the pre-arrival notification 48 hours before arrival.",
      "Deadline for submission of documents is 15.03.",
      "URGENT: please provide the bunker figures ASAP.",
      "Documents to be ready before berthing.",
      "Please send the list by 1600 hrs.",
      "Просим направить судовые документы до 12:00 14 марта.",
      "Прошу подтвердить получение в течение 2 суток.",
      "Срочно сообщите время прибытия к 18:00 по местному времени.",
      "Документы необходимо предоставить до прихода судна.",
      "Ответ не требуется, для информации.",
      "Best regards,\nIvan Petrov\nPort Agent"};
  static const char* const kWords[] = {"vessel", "cargo", "Kiel",  "agent", "berth", "судно",
                                       "груз",   "порт",  "pilot", "noon",  "crew",  "survey"};
  static const char* const kFrom[] = {"ops@agent.example", "master@owner.example",
                                      "noreply@news.example", "harbour@kiel.example"};
  // The seed is fixed by the caller, so each run of the test meets the same mails. Adding or
  // dropping a pick call shifts all later draws and gives a different mailbox.
  std::mt19937_64 rng(seed);
  auto pick = [&rng](size_t k) { return size_t(rng() % k); };
  std::vector<MailItem> out;
  for (int i = 0; i < n; ++i) {
    std::string body = "Dear Captain,\n\n";
    // Grows to at least 600 bytes; about one step in four adds a sentence, the others two random
    // words.
    while (body.size() < 600) {
      body += pick(4) == 0 ? std::string(kSentences[pick(std::size(kSentences))])
                           : std::string(kWords[pick(std::size(kWords))]) + " " +
                                 kWords[pick(std::size(kWords))] + ".";
      body += pick(6) == 0 ? "\n\n" : " ";
    }
    if (pick(20) == 0) body += "\nUnsubscribe";
    std::string subject = pick(3) == 0 ? kSentences[pick(9)] : kWords[pick(std::size(kWords))];
    if (pick(4) == 0) subject = "RE: " + subject;
    // Times fall on 1 to 9 March at offsets -60, 0 or 60 minutes, before the frozen clock of the
    // 10th. Message ids carry no prefix, so two generated mailboxes share them; the prefixed id is
    // what keeps their task keys apart. Braced initialisers run left to right, so the draws happen
    // in member order.
    out.push_back(MailItem{
        .id = prefix + std::to_string(i),
        .subject = subject,
        .senderName = pick(2) ? "Ivan Petrov" : "",
        .senderAddr = kFrom[pick(std::size(kFrom))],
        .received = Time::fromCivil(2026, 3, 1 + int(pick(9)), int(pick(24)), 0, 0, 0,
                                    int(pick(3)) * 60 - 60),
        .body = pick(10) == 0 ? "" : body,
        .unread = pick(2) == 0,
        .importance = int(pick(3)),
        .messageId = "<" + std::to_string(i) + "@x>"});
  }
  return out;
}

TEST_F(TaskRoutesTest, MemoAnswersAsEveryMailReadAnew) {
  // The ship is at UTC+3 and the port at UTC+2, so related and unrelated mails get different due
  // times from the same words.
  a->profile.tz = 180;
  a->profile.groups = {Group{.id = "g1", .kind = "agent", .emails = {"ops@agent.example"}}};
  reportsOf(*a).ports = {PortCall{.id = "c1",
                                  .port = "Kiel",
                                  .tz = 120,
                                  .agent = "g1",
                                  .eta = at("2026-03-12T06:00:00Z"),
                                  .status = "planned"}};
  mailOf(*a).cache.inbox = generatedMail(300, 7, "in");
  mailOf(*a).files = generatedMail(100, 8, "f");
  // Held to the end of the test, because both the reads and the direct edits below touch the app's
  // state.
  std::lock_guard lock(a->mu);
  // Compares everything derived from the mail with the plain rebuild: list, row texts, digest. It
  // also wants exactly one memo entry per mail, bulk mail included, so entries of removed mail
  // must go.
  auto same = [this](const char* what) {
    SCOPED_TRACE(what);
    const Json direct = directList(*a);
    EXPECT_EQ(Json(taskList(*a)).dump(), direct.dump());
    EXPECT_EQ(rowsText(taskRows(*a)), jsonText(direct));  // from the memo alone
    const Digest d =
        digestOf(now(), tzLoc(a->profile.tz).offsetMin, mailOf(*a).cache.inbox, mailOf(*a).files,
                 directList(*a), [](const MailItem& m) { return isBulk(m); });
    EXPECT_EQ(Json(digest(*a, taskRows(*a))).dump(), Json(d).dump());
    EXPECT_EQ(mailworkOf(*a).taskMemo.size(),
              mailOf(*a).cache.inbox.size() + mailOf(*a).files.size());
  };
  same("first reading");
  // Two empty lists would agree as well, so this makes sure there is something to compare. The use
  // of some[0] and some[1] below relies on it too.
  ASSERT_GT(taskList(*a).size(), 100u);

  // What is applied per call: zones, the ETA, priority senders, the user's word, the clock.
  a->profile.tz = -300;
  reportsOf(*a).ports[0].tz = 540;
  same("other zones");
  reportsOf(*a).ports[0].eta = at("2026-03-11T18:00:00Z");
  same("another ETA");
  reportsOf(*a).ports.clear();
  same("no port call");
  a->profile.prioritySenders = std::vector<std::string>{"owner.example"};
  same("priority senders");
  // A copy, so that some[0] and some[1] go on naming the same tasks after their new states have
  // moved them in the list.
  const std::vector<Task> some = taskList(*a);
  mailworkOf(*a).tasks[some[0].key] = TaskState{.state = "done", .via = "draft"};
  mailworkOf(*a).tasks[some[1].key] =
      TaskState{.state = "snoozed", .until = at("2026-03-11T00:00:00Z")};
  same("done and snoozed");
  setClock(at("2026-03-11T12:00:00Z"));
  same("a day later");
  // The snooze until the 11th at 00:00 ended when the clock went to 12:00 that day; this moves it
  // to the 12th, so the task is snoozed again. In zone 180 the same instant is written as 03:00.
  mailworkOf(*a).tasks[some[1].key].until = at("2026-03-12T00:00:00Z").in(180);
  same("snooze moved, and written in another zone");
  mailworkOf(*a).tasks[some[0].key].via = "sent";
  same("answered another way");

  // The mail's own flags and places, changed in place.
  for (size_t i = 0; i < mailOf(*a).cache.inbox.size(); i += 7) {
    mailOf(*a).cache.inbox[i].unread = !mailOf(*a).cache.inbox[i].unread;
    // Swaps 0 and 2 and leaves 1 as it is, so some mails gain the important mark at 2 and others
    // lose it.
    mailOf(*a).cache.inbox[i].importance = 2 - mailOf(*a).cache.inbox[i].importance;
  }
  mailOf(*a).files[2].noBody = true;
  mailOf(*a).files[3].store = "Archive";
  mailOf(*a).files[4].source = "file";
  // The edits above go straight into the lists, and nothing else tells the kept data of them; this
  // raises the counter it checks.
  mailOf(*a).mailChanged();
  same("flags and places");

  // A mail's bytes changed under the same id, a mail gone, the same id in both lists.
  mailOf(*a).cache.inbox[3].body = "Please send the crew list by 14 March 1200.";
  mailOf(*a).cache.inbox[4].subject = "Automatic reply: away";
  mailOf(*a).cache.inbox[5].received = mailOf(*a).cache.inbox[5].received.in(600);
  mailOf(*a).files[0].senderAddr = "noreply@x.example";
  mailOf(*a).mailChanged();
  same("bytes changed");
  mailOf(*a).cache.inbox.erase(mailOf(*a).cache.inbox.begin() + 10,
                               mailOf(*a).cache.inbox.begin() + 60);
  mailOf(*a).files.pop_back();
  mailOf(*a).mailChanged();
  same("mail removed");
  // Three mails now share one id. They are compared without same(), whose check of the memo size
  // counts one entry for each mail.
  mailOf(*a).files[1].id = mailOf(*a).cache.inbox[0].id;
  mailOf(*a).files[2].id = mailOf(*a).cache.inbox[0].id;
  mailOf(*a).mailChanged();
  const Json direct = directList(*a);
  EXPECT_EQ(Json(taskList(*a)).dump(), direct.dump());
  EXPECT_EQ(rowsText(taskRows(*a)), jsonText(direct));
  mailOf(*a).cache.inbox.clear();
  mailOf(*a).files.clear();
  mailOf(*a).mailChanged();
  same("empty");
}

TEST_F(TaskRoutesTest, KeptListFollowsEachMailChange) {
  a->profile.groups = {Group{.id = "g1", .kind = "agent", .emails = {"ops@agent.example"}}};
  reportsOf(*a).ports = {PortCall{.id = "c1",
                                  .port = "Kiel",
                                  .tz = 120,
                                  .agent = "g1",
                                  .eta = at("2026-03-12T06:00:00Z"),
                                  .status = "planned"}};
  mailOf(*a).cache.inbox = generatedMail(200, 11, "in");
  mailOf(*a).files = generatedMail(60, 12, "f");
  const MailItem ask{.id = "new1",
                     .subject = "Crew list",
                     .senderAddr = "ops@agent.example",
                     .received = at("2026-03-10T09:00:00Z"),
                     .body = "Please send the crew list by 11 March 1200.",
                     .messageId = "<new1@x>"};
  // Each change made after the one before (a change of the mail lists raises the mail counter,
  // as every path of the program does); the list is read twice after each (kept, then from what
  // it kept) and must be the full rebuild's both times, and so must the digest of the kept list.
  // The user's word and the clock change nothing else: the list and the digest kept while they
  // hold must follow them alone.
  const auto keyAt = [](App& x, size_t i) { return taskList(x).at(i).key; };
  struct Case {
    const char* name;
    std::function<void(App&)> change;
    // False for changes outside the mail lists. The loop then leaves the mail counter alone, and
    // the kept list must notice the change by other means.
    bool mail = true;
  };
  const Case cases[] = {
      {"nothing changed", [](App&) {}, false},
      {"a mail imported", [&](App& x) { mailOf(x).files.push_back(ask); }},
      {"a mail at the inbox's head",
       [&](App& x) {
         // The copy keeps the message id of ask, so its id alone tells the two mails apart.
         MailItem m = ask;
         m.id = "new2", m.received = at("2026-03-10T11:00:00Z");
         mailOf(x).cache.inbox.insert(mailOf(x).cache.inbox.begin(), m);
       }},
      {"body changed in place, same length",
       [](App& x) {
         // files.back() is the mail imported two cases earlier, so this case cannot run alone. "11
         // March" and "12 March" are both 8 bytes long, so a comparison of lengths would miss the
         // edit.
         std::string& b = mailOf(x).files.back().body;
         b.replace(b.find("11 March"), 8, "12 March");
       }},
      {"subject changed in place, same length",
       [](App& x) { mailOf(x).files.back().subject = "Crew LIST"; }},
      {"id changed in place", [](App& x) { mailOf(x).cache.inbox[5].id = "renamed"; }},
      {"two mails swapped",
       [](App& x) { std::swap(mailOf(x).cache.inbox[1], mailOf(x).cache.inbox[2]); }},
      {"a mail removed",
       [](App& x) { mailOf(x).cache.inbox.erase(mailOf(x).cache.inbox.begin() + 3); }},
      {"sender made priority",
       [](App& x) { x.profile.prioritySenders = std::vector<std::string>{"agent.example"}; },
       false},
      {"agent's address changed",
       [](App& x) { x.profile.groups[0].emails = {"ops@owner.example"}; }, false},
      {"port renamed", [](App& x) { reportsOf(x).ports[0].port = "Riga"; }, false},
      {"task done",
       [](App& x) {
         mailworkOf(x).tasks[taskList(x).front().key] = TaskState{.state = "done", .via = "draft"};
       },
       false},
      {"task snoozed",
       [](App& x) {
         // The task done in the case before has dropped to the end, so front() is a different one
         // here.
         mailworkOf(x).tasks[taskList(x).front().key] =
             TaskState{.state = "snoozed", .until = at("2026-03-10T18:00:00Z")};
       },
       false},
      {"snooze ran out", [](App&) { setClock(at("2026-03-10T19:00:00Z")); }, false},
      {"two more snoozed, the later first",
       [&](App& x) {
         mailworkOf(x).tasks[keyAt(x, 0)] =
             TaskState{.state = "snoozed", .until = at("2026-03-10T21:00:00Z")};
         // The first snooze takes its task out of the open ones, so position 0 now holds another.
         // One sleeps until 21:00 and the other until 20:00, which lets the next cases pass the
         // nearer end, step back before it and then reach the later one.
         mailworkOf(x).tasks[keyAt(x, 0)] =
             TaskState{.state = "snoozed", .until = at("2026-03-10T20:00:00Z")};
       },
       false},
      {"the nearer snooze ran out", [](App&) { setClock(at("2026-03-10T20:30:00Z")); }, false},
      {"clock set back into it", [](App&) { setClock(at("2026-03-10T19:30:00Z")); }, false},
      {"both ran out", [](App&) { setClock(at("2026-03-10T21:00:00Z")); }, false},
      {"snoozed one moved later in its own zone",
       [&](App& x) {
         mailworkOf(x).tasks[keyAt(x, 0)] =
             TaskState{.state = "snoozed", .until = at("2026-03-11T01:00:00Z")};
         mailworkOf(x).tasks[keyAt(x, 0)].until = at("2026-03-11T02:00:00Z").in(180);
       },
       false},
      {"done one answered by a sent reply",
       [](App& x) {
         for (const auto& [k, st] : mailworkOf(x).tasks)
           if (st.state == "done") mailworkOf(x).tasks[k].via = "sent";
       },
       false},
      {"task opened again",
       [](App& x) {
         // Returns right after the erase, since going on would step from the entry just removed.
         for (const auto& [k, st] : mailworkOf(x).tasks)
           if (st.state == "done") return (void)mailworkOf(x).tasks.erase(k);
       },
       false},
      {"the next day", [](App&) { setClock(at("2026-03-11T00:30:00Z")); }, false},
      {"a due time within a day", [](App&) { setClock(at("2026-03-11T13:00:00Z")); }, false},
      {"a due time passed", [](App&) { setClock(at("2026-03-12T13:00:00Z")); }, false},
      {"every word taken back", [](App& x) { mailworkOf(x).tasks.clear(); }, false},
      {"files emptied", [](App& x) { mailOf(x).files.clear(); }},
  };
  std::lock_guard lock(a->mu);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change(*a);
    // Comes after the change and before any reading, so the raised counter covers the lists as
    // they now stand.
    if (c.mail) mailOf(*a).mailChanged();
    // The expected list and digest are built afresh from the app's present state and depend on
    // nothing that was kept.
    const std::vector<Task> list = directList(*a);
    const std::string direct = jsonText(Json(list));
    const std::string digestDirect =
        Json(digestOf(now(), tzLoc(a->profile.tz).offsetMin, mailOf(*a).cache.inbox,
                      mailOf(*a).files, list, [](const MailItem& m) { return isBulk(m); }))
            .dump();
    for (int round = 0; round < 2; ++round) {
      const std::shared_ptr<const TaskRows> kept = keptTaskRows(*a);
      EXPECT_EQ(rowsText(*kept), direct);
      EXPECT_EQ(Json(digest(*a, *kept)).dump(), digestDirect);
    }
  }
}

// A mailbox the test edits as the user would in the mail program; a scan reads its inbox.
class EditedMailbox : public Bridge {
 public:
  Result<DraftResult> CreateDraft(const Draft&) override { return fail("unused"); }
  DiagStep Diag(std::string_view) override { return {}; }
  std::vector<std::string> DiagSteps() override { return {}; }
  // The return type is qualified because the method Health hides the type of the same name inside
  // this class; Status further down needs the same.
  Result<brinmar::Health> Health(int) override { return fail("unused"); }
  std::string Name() override { return "edited"; }
  brinmar::Status Open(std::string_view, std::string_view) override { return {}; }
  Result<DraftResult> ReplyAll(std::string_view, std::string_view, std::string_view) override {
    return fail("unused");
  }
  Result<MailItem> Selected() override { return fail("unused"); }
  MailStatus Status(bool) override { return {}; }
  Result<std::vector<std::string>> StripAttachments(std::string_view, std::string_view,
                                                    std::string_view) override {
    return fail("unused");
  }
  Result<std::vector<MailItem>> Recent(std::string_view folder, int, int, bool) override {
    // Returns a copy made under the lock, so the test may edit inbox while the caller works on its
    // own. Folders other than the inbox are empty.
    std::lock_guard lock(mu);
    return folder == "inbox" ? inbox : std::vector<MailItem>{};
  }
  std::mutex mu;
  std::vector<MailItem> inbox;  // guarded by mu
};

class MailPathsTest : public TaskRoutesTest {
 protected:
  // The base SetUp creates the app, so it has to run before the bridge can be put into it.
  void SetUp() override {
    TaskRoutesTest::SetUp();
    box->inbox = generatedMail(30, 31, "o");
    mailOf(*a).bridge = box;
    mailOf(*a).bmode = a->profile.outlookMode;
  }
  void TearDown() override {
    // Work still running from a scan is waited for first, before the base class resets the clock
    // and the data folder.
    joinScanTasks();
    TaskRoutesTest::TearDown();
  }
  // Shared with the app, so an edit made through box is what the next scan reads.
  std::shared_ptr<EditedMailbox> box = std::make_shared<EditedMailbox>();
};

// Every path that changes the mail lists raises the mail counter, and every path that changes
// the user's word on tasks its counter, which the kept task list checks instead of reading each
// mail again; the list after each is the full rebuild's.
TEST_F(MailPathsTest, EachMailChangeRaisesTheMailCounter) {
  const std::vector<MailItem> mails = generatedMail(40, 21, "f");
  struct Case {
    const char* name;
    std::function<void()> change;  // called without a->mu
    bool word = false;             // the user's word changes, not the mail
  };
  const auto inMailbox = [this](std::function<void(std::vector<MailItem>&)> edit) {
    return [this, edit] {
      {
        // Released before scan(), which reads the inbox through Recent; that takes the same mutex,
        // and std::mutex cannot be locked twice by one thread.
        std::lock_guard lock(box->mu);
        edit(box->inbox);
      }
      ASSERT_TRUE(scan(*a));
    };
  };
  // For functions that leave the locking to their caller; it takes a->mu around the whole change.
  const auto locked = [this](std::function<void(App&)> f) {
    return [this, f] {
      std::lock_guard lock(a->mu);
      f(*a);
    };
  };
  const Case cases[] = {
      {"the first scan", [this] { ASSERT_TRUE(scan(*a)); }},
      {"mail files imported", locked([&](App& x) { ASSERT_EQ(addMailFiles(x, mails), 40); })},
      {"a mail arrives", inMailbox([](std::vector<MailItem>& in) {
         // Put at the head of the inbox, where the later case that looks for "1600" in in[0] finds
         // it.
         in.insert(in.begin(), MailItem{.id = "o-new",
                                        .subject = "Docs",
                                        .senderAddr = "ops@agent.example",
                                        .received = at("2026-03-10T11:00:00Z"),
                                        .body = "Please send the documents by 1600 hrs.",
                                        .messageId = "<new@x>"});
       })},
      {"a mail flagged", inMailbox([](std::vector<MailItem>& in) {
         in[1].unread = !in[1].unread;
         in[1].importance = 2;
       })},
      {"a mail edited, same length", inMailbox([](std::vector<MailItem>& in) {
         in[0].body.replace(in[0].body.find("1600"), 4, "1700");
       })},
      {"a mail moved to another store",
       inMailbox([](std::vector<MailItem>& in) { in[2].store = "Archive"; })},
      {"a mail deleted", inMailbox([](std::vector<MailItem>& in) { in.erase(in.begin() + 3); })},
      {"a mail file removed", locked([&](App& x) { ASSERT_TRUE(removeMailFiles(x, "f3")); })},
      {"every mail file removed", locked([](App& x) { ASSERT_TRUE(removeMailFiles(x, "*")); })},
      {"mail files imported again", locked([&](App& x) { ASSERT_TRUE(addMailFiles(x, mails)); })},
      {"a task done", locked([](App& x) {
         ASSERT_TRUE(setTaskState(x, {.key = taskList(x).front().key, .action = "done"}));
       }),
       true},
      {"a task snoozed", locked([](App& x) {
         ASSERT_TRUE(setTaskState(
             x, {.key = taskList(x).front().key, .action = "snooze", .hours = 2}));
       }),
       true},
      {"a task opened again", locked([](App& x) {
         // back() is the task done two cases before, as done ones sort after snoozed ones. Opening
         // it therefore removes a real entry.
         ASSERT_TRUE(setTaskState(x, {.key = taskList(x).back().key, .action = "open"}));
       }),
       true},
      {"a reply drafted", locked([](App& x) {
         const std::string key = taskList(x).front().key;
         ASSERT_EQ(markTaskAnswered(x, key, "draft", "RE: Docs", {"ops@agent.example"}), key);
       }),
       true},
      {"the reply seen sent", locked([](App& x) {
         // Places a sent mail with the drafted reply's subject and recipient, dated now, for
         // confirmSent to match with the answered task.
         mailOf(x).cache.sent = {
             MailItem{.subject = "RE: Docs", .to = "ops@agent.example", .received = now()}};
         ASSERT_TRUE(confirmSent(x));
       }),
       true},
      {"all data reset", locked([](App& x) { EXPECT_TRUE(resetAll(x)); })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Picks the counter that this change has to move: that of the task words or that of the mail.
    const auto counter = [&] { return c.word ? mailworkOf(*a).tasks.gen() : mailOf(*a).mailGen; };
    uint64_t gen = 0;
    {
      // The lock ends with this block because c.change() takes a->mu itself, and holding it would
      // deadlock.
      std::lock_guard lock(a->mu);
      (void)taskRows(*a);  // kept before the change
      gen = counter();
    }
    c.change();
    std::lock_guard lock(a->mu);
    // Asks only for a higher value, since one change may raise the counter more than once.
    EXPECT_GT(counter(), gen);
    EXPECT_EQ(rowsText(taskRows(*a)), jsonText(Json(directList(*a))));
  }
  std::lock_guard lock(a->mu);
  EXPECT_TRUE(mailOf(*a).files.empty());
  // 30 mails at first, one arrived and one deleted. The reset empties the imported files but
  // leaves the scanned inbox in place.
  EXPECT_EQ(mailOf(*a).cache.inbox.size(), 30u);
}

TEST(Tasks, SubjectReadUpToItsFirstThousandCharacters) {
  // Builds a subject with a deadline at the front and URGENT behind a filler of the given length.
  // The filler letter takes two bytes in UTF-8, so a limit counted in bytes would cut at a
  // different place than one counted in characters.
  auto task = [](size_t fill) {
    std::string subject = "Please send the list by 12 March ";
    for (size_t i = 0; i < fill; ++i) subject += "ж";
    const MailItem m{.id = "m1",
                     .subject = subject + " URGENT",
                     .received = at("2026-03-10T08:00:00Z")};
    std::optional<Task> t = TaskFor(m, 0, std::nullopt, std::nullopt);
    EXPECT_TRUE(t);
    if (t) {
      // The task carries the subject in full; the limit applies only to the part that is searched.
      EXPECT_EQ(t->subject, m.subject);
    }
    // An empty Task makes the checks below fail without a crash. ASSERT_TRUE is no option here, as
    // it cannot be used in a function that returns a value.
    return t.value_or(Task{});
  };
  auto urgentSeen = [](const Task& t) {
    return std::ranges::any_of(t.others, [](const std::string& o) { return o == "URGENT"; });
  };
  // URGENT starts after 33 + 100 + 1 = 134 characters here, and after 2034 in the far case. The
  // deadline stays the best hit, so URGENT can appear only among the other phrases.
  const Task near = task(100);
  EXPECT_EQ(near.kind, "due");
  EXPECT_TRUE(urgentSeen(near));
  const Task far = task(2000);
  EXPECT_EQ(far.kind, "due");
  EXPECT_FALSE(urgentSeen(far));  // beyond the characters read
  // The best hit is in the subject, so the snippet is the part that was read, and with no reply
  // prefix to remove it has exactly the limit's length.
  EXPECT_EQ(runeCount(far.snippet), kSubjectRead);
}

}  // namespace
}  // namespace brinmar
