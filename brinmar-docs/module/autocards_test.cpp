/*
 * Runs the card views, the dismissal and the reply against a test App whose bridge is a fake that
 * records replies and drafts. The fixture names one agent address, so a card made with the default
 * sender passes the sender check. View tests use documents that hold little more than counts,
 * while reply tests take a real form that can be filled and saved. Where the lock matters, hooks
 * run in the middle of a write, try a.mu there and change the state as another request could.
 * Results are checked in the answer, in the stored card, in the document's audit and, for saves,
 * on disk.
 */
#include "module/autocards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/edits.h"
#include "app/testbridge.h"
#include "app/testdoc.h"
#include "platform/log.h"

namespace brinmar::docs {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kAgent = "ops@agency.example";

class AutoCards : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    MailSnap snap;
    // The only agent group. A sender at agency.example therefore counts as an agent, and one at
    // elsewhere.example does not.
    snap.rest["groups"] =
        Json::array({{{"kind", "agent"}, {"emails", Json::array({std::string(kAgent)})}}});
    a.ship.mail = snap;
    auto b = std::make_unique<FakeBridge>();
    // Ownership moves to a.bridge below; this raw pointer lets the tests set answers and read the
    // calls for as long as that bridge stays in place.
    bridge = b.get();
    bridge->lock = &a.mu;
    a.bridge = std::move(b);
  }

  // A card of `mail` received `hoursAgo` hours before now, holding the documents.
  AutoCard& card(const std::string& mail, int hoursAgo, std::vector<std::string> docs,
                 std::string from = std::string(kAgent)) {
    AutoCard c;
    c.mailId = mail;
    c.store = "store-1";
    c.subject = "Pre-arrival " + mail;
    c.from = std::move(from);
    c.fromName = "Agency Ops";
    c.to = "master@ship.example";
    c.cc = "Port Desk <desk@agency.example>, husbandry@owner.example";
    c.agent = true;
    c.received = now().add(-std::chrono::hours(hoursAgo));
    c.at = now();
    c.batch = "auto-" + mail;
    c.docs = std::move(docs);
    c.status = "new";
    // The reference leads into the stored cards. Callers change the card through it straight away,
    // before they add another.
    return autoSt(a).cards.emplace_back(std::move(c));
  }
  // Makes a document without fields, enough for the views but not for a reply that has to save it.
  // Calling it again with the same id overwrites the earlier values.
  Doc& plain(const std::string& id, const std::string& format, Counts c, bool notForm = false) {
    Doc& d = a.docs[id];
    d.id = id;
    d.name = id + ".docx";
    d.format = format;
    d.counts = c;
    d.notForm = notForm;
    return d;
  }
  const AutoCard& stored(std::string_view mail) {
    for (const AutoCard& c : autoSt(a).cards)
      if (c.mailId == mail) return c;
    ADD_FAILURE() << "no card " << mail;
    // ADD_FAILURE does not end the test, so an empty card is handed back for the caller's next
    // comparison to read.
    static const AutoCard none;
    return none;
  }

  FakeBridge* bridge = nullptr;
};

std::vector<std::string> mailIDs(const AutoInfo& info) {
  std::vector<std::string> out;
  for (const AutoCardView& v : info.cards) out.push_back(v.card.mailId);
  return out;
}

// Seven cards go in and three come out. They are added out of order, so the expected list of 1, 5
// and 30 hours shows the sort by time received. The 30-hour-old mail is listed too: autoInfo
// leaves cards out by status, draft age and lack of forms, not by the age of the mail.
TEST_F(AutoCards, InfoListsVisibleCardsNewestMailFirst) {
  plain("d1", "docx", {.green = 3, .yellow = 1, .red = 2, .total = 6});
  // Without counts or a recognition result, a scan is reported as "wait"; it still counts as a
  // form, so its card is visible.
  plain("d2", "scan", {});
  plain("d3", "docx", {.green = 1, .total = 1});
  plain("d4", "docx", {}, /*notForm=*/true);
  card("older", 30, {"d1"});
  card("newest", 1, {"d2"});
  card("gone", 2, {"deleted-doc"});  // every document deleted: no card
  card("notforms", 3, {"d4"});       // only a document that is no form
  card("dismissed", 4, {"d3"}).status = "dismissed";
  AutoCard& shown = card("drafted23", 5, {"d3"});
  shown.status = "drafted";
  shown.draftAt = now().add(-std::chrono::hours(23));
  AutoCard& hidden = card("drafted25", 6, {"d3"});
  hidden.status = "drafted";
  hidden.draftAt = now().add(-std::chrono::hours(25));
  a.ship.Set("voyage.port", "Singapore", "manual");

  const AutoInfo info = autoInfo(a);
  EXPECT_EQ(mailIDs(info), (std::vector<std::string>{"newest", "drafted23", "older"}));
  // Holds only if now() gives the same time here as it did inside autoInfo.
  EXPECT_EQ(info.from, cutoff(autoSt(a), now()));

  const AutoCardView& scan = info.cards[0];
  EXPECT_EQ(scan.forms, 1);
  EXPECT_EQ(scan.ocrWait, 1);
  ASSERT_EQ(scan.docList.size(), 1u);
  EXPECT_EQ(scan.docList[0].ocr, "wait");
  EXPECT_EQ(scan.port, "Singapore");

  const AutoCardView& old = info.cards[2];
  EXPECT_EQ(old.forms, 1);
  // From d1: 3 green and 1 yellow make it a filled form, its 1 yellow is the check figure and its
  // 2 red are noData.
  EXPECT_EQ(old.filled, 1);
  EXPECT_EQ(old.check, 1);
  EXPECT_EQ(old.noData, 2);
  EXPECT_EQ(old.ocrWait, 0);
  EXPECT_EQ(info.cards[1].card.status, "drafted");

  const Json j = info;
  EXPECT_EQ(j["cards"][0]["mailId"], "newest");
  EXPECT_EQ(j["cards"][0]["docList"][0]["ocr"], "wait");
  EXPECT_FALSE(j["cards"][0].contains("notForms"));
}

TEST_F(AutoCards, ViewCountsFormsAndPicksTheFormToOpenFirst) {
  struct Case {
    std::string what;
    std::vector<Counts> counts;
    std::string first;
  };
  // The scores are red plus twice yellow. First case: 3 against 4, so f1. Second: 2 against 2, and
  // the earlier form stays. Third: green adds nothing, so both score 0 and f0 is taken because the
  // search starts at -1.
  const Case cases[] = {
      {"yellow counts double", {{.red = 3}, {.yellow = 2}}, "f1"},
      {"a tie keeps the earlier", {{.red = 2}, {.yellow = 1}}, "f0"},
      {"all zero: the first", {{.green = 4}, {.green = 2}}, "f0"},
  };
  for (const Case& c : cases) {
    a.docs.clear();
    std::vector<std::string> ids;
    for (size_t i = 0; i < c.counts.size(); ++i) {
      ids.push_back("f" + std::to_string(i));
      plain(ids.back(), "docx", c.counts[i]);
    }
    // Its 9 red would win in each case if documents that are no forms were scored.
    plain("nf", "docx", {.red = 9}, /*notForm=*/true);
    ids.push_back("nf");
    const AutoCardView v = autoView(a, card("m", 1, ids));
    EXPECT_EQ(v.first, c.first) << c.what;
    EXPECT_EQ(v.forms, 2) << c.what;
    ASSERT_EQ(v.notForms.size(), 1u) << c.what;
    EXPECT_EQ(v.notForms[0].id, "nf") << c.what;
    // The cases reuse the mail id "m" and the ids f0 and f1, so cards and documents are cleared
    // for each.
    autoSt(a).cards.clear();
  }
}

TEST_F(AutoCards, DismissHidesTheCardAndAnUnknownMailIsNotFound) {
  plain("d1", "docx", {.green = 1, .total = 1});
  card("m1", 1, {"d1"});
  EXPECT_FALSE(autoDismiss(a, "nope"));
  EXPECT_TRUE(autoDismiss(a, "m1"));
  // The dismissed card is still stored, only its status differs; the next line shows that the list
  // leaves it out.
  EXPECT_EQ(stored("m1").status, "dismissed");
  EXPECT_TRUE(autoInfo(a).cards.empty());
}

// Counts the "save" lines in the audit, which the tests use to tell a new save from a reused file.
int saves(const Doc& d) {
  int n = 0;
  for (const Audit& x : d.audit) n += x.action == "save";
  return n;
}

TEST_F(AutoCards, ReplyAllAttachesTheFormsAndMarksTheCardDrafted) {
  Doc& d = take("arrival_form.docx", "Arrival form.docx");
  // The second id has no document. It is passed over in silence, so the reply below carries one
  // file.
  card("m1", 1, {d.id, "deleted-doc"});
  auto r = autoReplyOpt(a, "m1", {});
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_TRUE(r->reply);
  EXPECT_TRUE(r->result.reply);
  EXPECT_FALSE(r->blocked);
  ASSERT_EQ(bridge->replies.size(), 1u);
  EXPECT_EQ(bridge->replies[0].first, "m1");
  EXPECT_EQ(bridge->replies[0].second, std::vector<std::string>{d.saved});
  EXPECT_EQ(r->files, std::vector<std::string>{fs::path(d.saved).filename().string()});
  EXPECT_TRUE(bridge->drafts.empty());
  EXPECT_TRUE(r->to.empty());
  // The fake was given a.mu in SetUp and notes at its calls whether the lock was free; the reply
  // must not hold it while the bridge works.
  for (bool free : bridge->lockFree) EXPECT_TRUE(free);

  const AutoCard& c = stored("m1");
  EXPECT_EQ(c.status, "drafted");
  EXPECT_EQ(c.draftAt, now());
  ASSERT_FALSE(d.audit.empty());
  // The draft line is the last one because the form's save was recorded before the bridge was
  // called.
  EXPECT_EQ(d.audit.back().action, "draft");
  EXPECT_EQ(d.audit.back().note, "reply all: RE: Pre-arrival m1");

  const Json j = *r;
  EXPECT_EQ(j["reply"], true);
  EXPECT_FALSE(j.contains("blocked"));
  EXPECT_FALSE(j.contains("unknown"));
}

// Goes through what makes a saved file unfit for reuse: never saved, edited since, gone from disk.
// The save count runs 1, 1, 2, 3, and only the second reply reuses the file. A card already
// drafted can be answered again.
TEST_F(AutoCards, ASavedFileGoesAgainOnlyWhileItHoldsTheDocumentAsItIs) {
  Doc& d = take("arrival_form.docx", "Arrival form.docx");
  card("m1", 1, {d.id});
  ASSERT_TRUE(autoReplyOpt(a, "m1", {}));
  ASSERT_EQ(saves(d), 1);
  ASSERT_TRUE(autoReplyOpt(a, "m1", {}));
  EXPECT_EQ(saves(d), 1) << "unchanged: the saved file is reused";

  ASSERT_NE(setField(a, d, d.fields.front().id, {.value = "Changed after saving"}), nullptr);
  ASSERT_TRUE(autoReplyOpt(a, "m1", {}));
  EXPECT_EQ(saves(d), 2) << "edited after its save: saved again";
  EXPECT_EQ(d.savedSig, fillSig(d));

  // The signature still matches here, so only the look at the disk can bring about the third save.
  fs::remove(d.saved);
  ASSERT_TRUE(autoReplyOpt(a, "m1", {}));
  EXPECT_EQ(saves(d), 3) << "deleted on disk: saved again";
  EXPECT_TRUE(fs::is_regular_file(d.saved));
}

// Changes both forms while the first one is being written. The reply must send the value it began
// with, keep the newer edit in the document, and leave out the form that was deleted meanwhile.
TEST_F(AutoCards, TheFormsAreSavedWithoutTheLockAndAChangeMeanwhileIsKept) {
  Doc& edited = take("arrival_form.docx", "Arrival form.docx");
  // Only the id is kept, as the document itself is deleted during the reply.
  const std::string gone = take("arrival_form.docx", "Crew list.docx").id;
  card("m1", 1, {edited.id, gone});
  const std::string fid = edited.fields.at(0).id;
  ASSERT_NE(setField(a, edited, fid, {.value = "AS REPLIED", .ship = false}), nullptr);
  auto first = std::make_shared<HookLayout>(), second = std::make_shared<HookLayout>();
  first->field = second->field = fid;
  a.lays[edited.id] = first;
  a.lays[gone] = second;
  std::vector<bool> free;
  first->onWrite = [&] {
    free.push_back(a.mu.try_lock());
    // Without the lock the hook must neither touch the state nor unlock, so it leaves false in the
    // list for the check below to find.
    if (!free.back()) return;
    (void)setField(a, a.docs.at(edited.id), fid, {.value = "EDITED", .ship = false});
    deleteDoc(a, gone);  // its save is under way: it writes from the layout it took
    a.mu.unlock();
  };
  second->onWrite = [&] { free.push_back(true); };

  auto r = autoReplyOpt(a, "m1", {});
  ASSERT_TRUE(r) << r.error().text();
  // Two entries: the deleted form's write still ran, because both jobs were begun before the first
  // write.
  EXPECT_EQ(free, (std::vector<bool>{true, true}));
  EXPECT_TRUE(r->reply);
  EXPECT_EQ(r->files, std::vector<std::string>{fs::path(edited.saved).filename().string()});
  EXPECT_TRUE(r->missing.empty()) << "a form removed meanwhile is left out, as one removed before";
  ASSERT_EQ(bridge->replies.size(), 1u);
  EXPECT_EQ(bridge->replies[0].second, std::vector<std::string>{edited.saved});
  EXPECT_EQ(readText(edited.saved), "filled:AS REPLIED");
  EXPECT_EQ(edited.fields.at(0).value, "EDITED") << "the edit is kept";
  // The signature belongs to the content written, "AS REPLIED", while the document now holds
  // "EDITED". The next reply would therefore save the form again.
  EXPECT_NE(edited.savedSig, fillSig(edited)) << "it reads as changed since the reply";
  EXPECT_EQ(stored("m1").status, "drafted");
}

// Late saves are prepared under the lock and written after it. Here a newer state is stored in
// between, and the older prepared one must not overwrite it.
TEST_F(AutoCards, TheReplyStoresCardAndRecordWithoutTheLockNeverOverAChangeMeanwhile) {
  Doc& d = take("arrival_form.docx", "Arrival form.docx");
  card("m1", 1, {d.id});
  card("m2", 2, {d.id});
  const std::string fid = d.fields.at(0).id;
  std::vector<bool> free;
  setLateSaveHookForTest([&](std::string_view name) {
    free.push_back(a.mu.try_lock());
    if (!free.back()) return;
    if (name == "auto.json") {  // the card's save: another card and the form change meanwhile
      // Dismissing and saving expect a.mu to be held, which is why the hook takes it first. Both
      // store a state newer than the one the reply has prepared.
      EXPECT_TRUE(autoDismiss(a, "m2"));
      (void)setField(a, d, fid, {.value = "EDITED", .ship = false});
      (void)saveDoc(a, d);
    }
    a.mu.unlock();
  });
  auto r = autoReplyOpt(a, "m1", {});
  // Taken off before the first ASSERT, which may leave the test: the hook refers to local
  // variables.
  setLateSaveHookForTest(nullptr);
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_TRUE(r->reply);
  EXPECT_GE(free.size(), 3u) << "the form's learning and record, the card, the draft line";
  EXPECT_EQ(std::count(free.begin(), free.end(), false), 0);

  // Read from disk, since memory would be right even if an old state had been written last. m1
  // must be drafted and m2 dismissed in the same file.
  const Json j = Json::parse(readText(root + "/Data/auto.json"));
  std::map<std::string, std::string> status;
  for (const Json& c : j["cards"]) status[c["mailId"]] = c["status"];
  EXPECT_EQ(status, (std::map<std::string, std::string>{{"m1", "drafted"}, {"m2", "dismissed"}}));
  Doc stored;
  ASSERT_TRUE(loadJSON("docs/" + d.id + ".json", stored));
  EXPECT_EQ(stored.fields.at(0).value, "EDITED");
  // The record must hold both the later edit and the reply's draft line, so neither write may cost
  // the other.
  EXPECT_TRUE(std::any_of(stored.audit.begin(), stored.audit.end(),
                          [](const Audit& x) { return x.action == "draft"; }));
}

TEST_F(AutoCards, StrictRefusesStaleHandEditsWithoutTheBridgeAndUnstrictListsThem) {
  Doc& d = take("arrival_form.docx", "Arrival form.docx");
  Field* eta = nullptr;
  for (Field& f : d.fields)
    if (f.key.starts_with("voyage.eta")) eta = &f;
  ASSERT_NE(eta, nullptr) << "the fixture has an arrival date";
  // A date typed by hand, which the reply then reports as stale with the typed value in old.
  ASSERT_NE(setField(a, d, eta->id, {.value = "01.01.2030", .ship = false}), nullptr);
  card("m1", 1, {d.id});

  auto r = autoReplyOpt(a, "m1", {.strict = true});
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_TRUE(r->blocked);
  EXPECT_FALSE(r->unknown);
  ASSERT_EQ(r->stale.size(), 1u);
  EXPECT_EQ(r->stale[0].old, "01.01.2030");
  // No bridge call was noted at all, so the refusal came before it; the two checks that follow
  // show that nothing was saved or marked either.
  EXPECT_TRUE(bridge->lockFree.empty()) << "the bridge is not touched";
  EXPECT_EQ(saves(d), 0);
  EXPECT_EQ(stored("m1").status, "new");

  // The same card again without strict: the refusal left it untouched, so the reply now goes out
  // and merely lists the stale edit.
  r = autoReplyOpt(a, "m1", {});
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_FALSE(r->blocked);
  EXPECT_TRUE(r->reply);
  ASSERT_EQ(r->stale.size(), 1u);
  EXPECT_EQ(Json(*r)["stale"][0]["old"], "01.01.2030");
}

TEST_F(AutoCards, ExtraFilesAreAttachedOrNamedMissing) {
  Doc& d = take("arrival_form.docx", "Arrival form.docx");
  card("m1", 1, {d.id});
  const std::string cover = root + "/cover.pdf";
  writeText(cover, "%PDF-1.4");
  // The missing file comes first in the list, so the test also shows that it does not stop the one
  // after it.
  auto r = autoReplyOpt(a, "m1", {.extra = {root + "/gone/pack.pdf", cover}});
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->missing, std::vector<std::string>{"pack.pdf"});
  ASSERT_EQ(r->files.size(), 2u);
  // Index 1, because the card's forms are attached ahead of the extra files.
  EXPECT_EQ(r->files[1], "cover.pdf");
  EXPECT_EQ(bridge->replies.at(0).second.back(), cover);
  // The card notes the names that were asked for, including the one that was not found.
  EXPECT_EQ(stored("m1").extra, (std::vector<std::string>{"pack.pdf", "cover.pdf"}));
}

TEST_F(AutoCards, AReplyWithNothingToAttachOrNoCardFails) {
  card("m1", 1, {"deleted-doc"});
  struct Case {
    std::string mail;
    std::vector<std::string> extra;
    std::string code;
  };
  // An extra file that does not exist is no attachment, so the second case ends like the first.
  // The third fails earlier, when the card is looked up.
  const Case cases[] = {
      {"m1", {}, "nothing_saved"},
      {"m1", {root + "/none.pdf"}, "nothing_saved"},
      {"unknown-mail", {}, "item_gone"},
  };
  for (const Case& c : cases) {
    auto r = autoReplyOpt(a, c.mail, {.extra = c.extra});
    ASSERT_FALSE(r) << c.mail;
    EXPECT_EQ(r.error().code, c.code) << c.mail;
  }
  EXPECT_TRUE(bridge->replies.empty());
  EXPECT_EQ(stored("m1").status, "new");
}

// A refused reply-all leads to one new draft and one log line. A timeout leads to no draft, since
// the reply may still open. When an error comes back, the card stays "new" and can be answered
// again.
TEST_F(AutoCards, ARefusedReplyAllFallsBackToADraftToTheSender) {
  std::vector<std::string> logs;
  setLogSink([&](std::string_view m) { logs.emplace_back(m); });
  struct Case {
    std::string what, mail;
    std::optional<BErr> replyErr, draftErr;
    std::string wantErr;    // the reply's error; empty: a draft
    std::string inReplyTo;  // of the draft
    std::string status;     // the card's afterwards
  };
  const Case cases[] = {
      {"refused, entry id", "m1", BErr{"com_error", "refused"}, {}, "", "", "drafted"},
      {"refused, message id",
       "<a1@agency.example>",
       BErr{"file_mode"},
       {},
       "",
       "<a1@agency.example>",
       "drafted"},
      {"both fail", "m2", BErr{"com_error"}, BErr{"com_denied"}, "com_denied", "", "new"},
      {"timed out", "m3", BErr{"com_timeout"}, {}, "com_timeout", "", "new"},
  };
  for (const Case& c : cases) {
    Doc& d = take("arrival_form.docx", "Arrival form.docx");
    AutoCard& k = card(c.mail, 1, {d.id});
    k.subject = "RE: Pre-arrival";
    bridge->replyAns = std::unexpected(*c.replyErr);
    bridge->draftAns = c.draftErr ? Result<DraftResult>(std::unexpected(*c.draftErr))
                                  : Result<DraftResult>(DraftResult{.mode = "outlook"});
    // Drafts and log lines are counted for each case, so what the case before left is cleared.
    bridge->drafts.clear();
    logs.clear();
    auto r = autoReplyOpt(a, c.mail, {});
    EXPECT_EQ(stored(c.mail).status, c.status) << c.what;
    if (!c.wantErr.empty()) {
      ASSERT_FALSE(r) << c.what;
      EXPECT_EQ(r.error().code, c.wantErr) << c.what;
      // In the "both fail" case the refused draft is still recorded, hence 1; after a timeout
      // CreateDraft is not called, hence 0.
      EXPECT_EQ(bridge->drafts.size(), c.replyErr->code == "com_timeout" ? 0u : 1u) << c.what;
      continue;
    }
    ASSERT_TRUE(r) << c.what << ": " << r.error().text();
    EXPECT_FALSE(r->reply) << c.what;
    EXPECT_EQ(r->to, std::vector<std::string>{std::string(kAgent)}) << c.what;
    ASSERT_EQ(bridge->drafts.size(), 1u) << c.what;
    const Draft& dr = bridge->drafts[0];
    EXPECT_EQ(dr.to, std::vector<std::string>{std::string(kAgent)}) << c.what;
    EXPECT_EQ(dr.cc, (std::vector<std::string>{"desk@agency.example", "husbandry@owner.example"}))
        << c.what;
    // The prefix is added whatever the subject begins with, so "RE: Pre-arrival" gets a second
    // one.
    EXPECT_EQ(dr.subject, "RE: RE: Pre-arrival") << c.what;
    EXPECT_EQ(dr.attach, std::vector<std::string>{d.saved}) << c.what;
    EXPECT_EQ(dr.inReplyTo, c.inReplyTo) << c.what;
    ASSERT_EQ(logs.size(), 1u) << c.what;
    EXPECT_EQ(logs[0], "auto reply all failed (" + c.replyErr->text() + ") — new draft") << c.what;
  }
  setLogSink(nullptr);
}

TEST_F(AutoCards, AnUnknownSenderIsDraftedOnlyOnceConfirmed) {
  Doc& d = take("arrival_form.docx", "Arrival form.docx");
  card("m1", 1, {d.id}, "stranger@elsewhere.example").agent = false;
  // The sender check does not depend on strict: both values give the same refusal.
  for (bool strict : {false, true}) {
    auto r = autoReplyOpt(a, "m1", {.strict = strict});
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_TRUE(r->blocked);
    EXPECT_TRUE(r->unknown);
    // The sender first, then To, then Cc, so the officer sees whom a reply-all would reach before
    // confirming.
    EXPECT_EQ(r->to, (std::vector<std::string>{"stranger@elsewhere.example", "master@ship.example",
                                               "desk@agency.example", "husbandry@owner.example"}));
    EXPECT_TRUE(r->files.empty());
  }
  EXPECT_TRUE(bridge->replies.empty());
  EXPECT_EQ(saves(d), 0);
  EXPECT_EQ(stored("m1").status, "new");

  auto r = autoReplyOpt(a, "m1", {.confirm = true});
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_FALSE(r->blocked);
  EXPECT_FALSE(r->unknown);
  EXPECT_EQ(bridge->replies.size(), 1u);
  EXPECT_EQ(stored("m1").status, "drafted");

  // An address of the agents' set at reply time counts, whatever the card noted at intake.
  card("m2", 1, {d.id}, "Someone@AGENCY.example").agent = false;
  r = autoReplyOpt(a, "m2", {});
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_FALSE(r->unknown);
  EXPECT_TRUE(r->reply);
}

TEST(AutoCardsIDs, OnlyAMessageIDFormGoesIntoInReplyTo) {
  struct Case {
    std::string_view id;
    bool want;
  };
  const Case cases[] = {
      {"<abc.123@mail.agency.example>", true},
      {"00000000A1B2C3D4E5F60700", false},  // a mailbox entry id
      {"m:inbox:d1a2b3", false},
      {"<no-at-sign>", false},
      {"<@agency.example>", false},
      {"<a@>", false},
      {"<a b@agency.example>", false},
      {"<a@agency.example>\r\nBcc: x@y", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(messageIDForm(c.id), c.want) << c.id;
}

}  // namespace
}  // namespace brinmar::docs
