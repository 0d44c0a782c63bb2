/*
 * Runs the bridge's drafting, reply-to-all and opening calls against a simulated Outlook, and
 * checks both the returned result and what the simulation holds afterwards. The fixture starts
 * from the mailbox built by writeBox, and the table tests start it afresh for each case, so that
 * an injected failure cannot reach the next one. Failures are set on sim before the bridge call:
 * refused calls, refused body writes, protected reads and calls that hang until released. A test
 * then compares drafts(), displayed() and calls() with the outcome.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "bridge/outlook_fixture.h"
#include "platform/test_dir.h"

namespace brinmar {
namespace {

using ::testing::Contains;
using ::testing::Not;

// The mailbox the tests start from: two accounts and one store whose inbox holds a plain mail and
// an HTML mail. Tests address the mails by the identifiers "plain" and "html" and the store by
// "S1".
com::SimMailbox writeBox() {
  com::SimMailbox box;
  box.accounts = {{.name = "Master", .smtp = "master@ship.example"},
                  {.name = "Crew mail", .smtp = "crew@ship.example", .type = 1}};
  com::SimStore st{.storeId = "S1", .displayName = "Mailbox"};
  // A reference into st, so the inbox must be filled before st is moved into the box below.
  auto& inbox = st.folders[com::kFolderInbox] = {.entryId = "F-IN", .name = "Inbox"};
  com::SimItem plain = simMail("plain", {2026, 3, 10, 8, 0, 0}, "ETA");
  plain.body = "Please confirm ETA.";
  inbox.items.push_back(plain);
  com::SimItem html = simMail("html", {2026, 3, 10, 9, 0, 0}, "Docs");
  // Format 2 goes with the html text; the draft tests expect 1 for a plain draft and 2 for an HTML
  // one.
  html.bodyFormat = 2;
  html.html = "<html><body><p>Send the crew list.</p></body></html>";
  inbox.items.push_back(html);
  box.stores.push_back(std::move(st));
  return box;
}

// GoogleTest builds a new fixture object for each test, so attachments written to dir in one test
// do not come from another.
class OutlookWriteTest : public OutlookTest {
 protected:
  void SetUp() override { start(writeBox()); }
  TestDir dir;
};

TEST_F(OutlookWriteTest, CreateDraftWritesFieldsAndSavesTheDraft) {
  const std::string att = (dir / "crew list.pdf").string();
  // The temporary stream closes at the end of this statement, so the file is complete before
  // CreateDraft looks at it.
  std::ofstream(att) << "PDF";
  auto r = bridge->CreateDraft({.account = "CREW@ship.example",
                                .to = {"agent@port.example", "Ops <ops@fleet.example>"},
                                .subject = "Arrival",
                                .body = "Dear agent,\nETA 0800.",
                                .attach = {att}});
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->mode, "outlook");
  EXPECT_TRUE(r->inserted);
  EXPECT_EQ(r->note, "");
  EXPECT_EQ(r->path, "");
  auto saved = drafts();
  ASSERT_EQ(saved.size(), 1u);
  const com::SimItem& d = saved[0];
  EXPECT_EQ(d.account, "crew@ship.example");  // matched ignoring case
  EXPECT_EQ(d.subject, "Arrival");
  // The line feed of the input must arrive as CR LF.
  EXPECT_EQ(d.body, "Dear agent,\r\nETA 0800.");
  EXPECT_EQ(d.bodyFormat, 1);
  ASSERT_EQ(d.recipients.size(), 2u);
  EXPECT_EQ(d.recipients[1].address, "ops@fleet.example");
  ASSERT_EQ(d.attachments.size(), 1u);
  EXPECT_EQ(d.attachments[0].fileName, "crew list.pdf");
  EXPECT_EQ(sim->displayed().size(), 1u);
  EXPECT_EQ(sim->inspectorActivations(), 1);
  auto calls = sim->calls();
  EXPECT_THAT(calls, Not(Contains("CC")));  // empty fields are not written
  EXPECT_THAT(calls, Not(Contains("BCC")));
}

TEST_F(OutlookWriteTest, CreateDraftCases) {
  // An empty wantCode means the call must succeed and wantNote is compared; otherwise the error's
  // code and detail are compared and wantNote is not looked at.
  struct Case {
    std::string name;
    Draft draft;
    std::function<void()> setup;
    std::string wantCode, wantDetail, wantNote;
    size_t wantDrafts;
  };
  const std::string here = (dir / "here.pdf").string();
  // This file exists, so in the missing-attachment case only the second path can be the cause.
  std::ofstream(here) << "PDF";
  const Case cases[] = {
      {"unknown account",
       {.account = "nobody@x.example", .to = {"a@x.example"}},
       [] {},
       "",
       "",
       "account_missing",
       1},
      {"display name account",
       {.account = "crew mail", .to = {"a@x.example"}},
       [] {},
       "",
       "",
       "",
       1},
      {"second attachment missing",
       {.to = {"a@x.example"}, .attach = {here, (dir / "gone.pdf").string()}},
       [] {},
       "attach_missing",
       "gone.pdf",
       "",
       0},
      {"attachment refused",
       {.to = {"a@x.example"}, .attach = {here}},
       [&] {
         // The lambda reads sim when it is called, not when the table is built, so it acts on the
         // simulation started for its own case.
         sim->failCall("Add", com::ComError::raised(com::kAccessDenied, "Blocked by policy"));
       },
       "attach_failed",
       "here.pdf: Blocked by policy",
       "",
       0},
      {"recipient refused",
       {.to = {"a@x.example"}},
       [&] { sim->failCall("To", com::ComError::raised(com::kFail, "Bad address")); },
       "com_error",
       "Bad address",
       "",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Must come before setup, which changes the simulation that start has just made.
    start(writeBox());
    c.setup();
    auto r = bridge->CreateDraft(c.draft);
    if (c.wantCode.empty()) {
      ASSERT_TRUE(r) << r.error().text();
      EXPECT_EQ(r->note, c.wantNote);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().code, c.wantCode);
      EXPECT_EQ(r.error().detail, c.wantDetail);
      EXPECT_TRUE(sim->displayed().empty());
    }
    // An unknown account still yields one saved draft, with a note. The error cases leave none,
    // even when the failure comes after the item was begun, as with a refused attachment.
    EXPECT_EQ(drafts().size(), c.wantDrafts);
    if (c.wantCode == "attach_missing") {
      EXPECT_THAT(sim->calls(), Not(Contains("CreateItem")));  // nothing made in Outlook
    }
  }
}

TEST_F(OutlookWriteTest, HtmlDraftIsWrappedAndHasNoPlainBody) {
  auto r = bridge->CreateDraft(
      {.to = {"a@x.example"}, .body = "plain alternative", .html = "<p>Hello</p>"});
  ASSERT_TRUE(r);
  auto saved = drafts();
  ASSERT_EQ(saved.size(), 1u);
  // The fragment gets the html and body tags around it. With both texts given the HTML wins, and
  // "plain alternative" is not stored.
  EXPECT_EQ(saved[0].html, "<html><body><p>Hello</p></body></html>");
  EXPECT_EQ(saved[0].bodyFormat, 2);
  EXPECT_EQ(saved[0].body, "");
}

TEST_F(OutlookWriteTest, TimedOutWritesSayTheyMayStillFinish) {
  // Save is held until release, so the 50 ms limit runs out first and the caller gets an error
  // while the job is still pending.
  limitMs = 50;
  sim->hang("Save");
  auto r = bridge->CreateDraft({.to = {"a@x.example"}, .subject = "Slow"});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, "com_timeout");
  EXPECT_THAT(r.error().detail, ::testing::HasSubstr("may still finish"));
  sim->release("Save");
  // The job goes on to its end and the draft is there; nothing made it twice.
  limitMs = 0;
  // An Open that succeeds shows the bridge has got past the held Save, so the drafts can be
  // counted now.
  ASSERT_TRUE(bridge->Open("plain", "S1"));
  EXPECT_EQ(drafts().size(), 1u);

  limitMs = 50;
  sim->hang("ReplyAll");
  auto reply = bridge->ReplyAll("plain", "S1", "Noted");
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().code, "com_timeout");
  EXPECT_THAT(reply.error().detail, ::testing::HasSubstr("may still finish"));
  // Lets the held call go, so that it is not still blocked when the fixture is torn down.
  sim->release("ReplyAll");
}

TEST_F(OutlookWriteTest, ReplyAllPlacesTheTextAboveTheQuote) {
  auto r = bridge->ReplyAll("plain", "S1", "Confirmed.\nETA 0800.");
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->mode, "outlook");
  EXPECT_TRUE(r->inserted);
  EXPECT_EQ(r->note, "");
  auto saved = drafts();
  ASSERT_EQ(saved.size(), 1u);
  // The text comes first with CR LF line ends, then blank lines, then the quoted mail. The
  // separators show that the body itself was written, since the editor path leaves bare CRs.
  EXPECT_TRUE(saved[0].body.starts_with("Confirmed.\r\nETA 0800.\r\n\r\n\r\n-----Original Message"))
      << saved[0].body;
  EXPECT_TRUE(saved[0].body.ends_with("Please confirm ETA."));

  // An empty store is accepted here, so the mail is found by its identifier alone.
  auto h = bridge->ReplyAll("html", "", "Attached.");
  ASSERT_TRUE(h);
  EXPECT_TRUE(h->inserted);
  saved = drafts();
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_NE(saved[1].html.find("Attached."), std::string::npos);
  EXPECT_LT(saved[1].html.find("Attached."), saved[1].html.find("Send the crew list."));
}

TEST_F(OutlookWriteTest, ReplyAllFallsBackToTheEditor) {
  struct Case {
    std::string name;
    std::function<void()> setup;
    bool inserted;
    std::string note;
    size_t drafts;
  };
  const Case cases[] = {
      {"body write refused", [&] { sim->refuseBodyWrites(true); }, true, "", 1},
      {"body and editor refused",
       [&] {
         // With both ways closed the call still succeeds: the reply window is open, inserted is
         // false, the note is "guard" and no draft is saved.
         sim->refuseBodyWrites(true);
         sim->failCall("WordEditor", com::ComError{.hr = com::kAbort}, -1);
       },
       false, "guard", 0},
      // The quote could not be read: writing over it would lose it.
      {"quote unreadable", [&] { sim->denyProtected(true); }, true, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(writeBox());
    c.setup();
    auto r = bridge->ReplyAll("plain", "S1", "Noted.\nMaster");
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->inserted, c.inserted);
    EXPECT_EQ(r->note, c.note);
    EXPECT_EQ(sim->displayed().size(), 1u);  // the reply is open either way
    auto saved = drafts();
    ASSERT_EQ(saved.size(), c.drafts);
    if (c.drafts == 1) {
      // Bare CRs mark text typed through the editor: "Noted.\nMaster" becomes "Noted.", CR,
      // "Master" and two CRs, with the quote kept below.
      EXPECT_TRUE(saved[0].body.starts_with("Noted.\rMaster\r\r")) << saved[0].body;
      EXPECT_TRUE(saved[0].body.ends_with("Please confirm ETA."));
    }
  }
}

TEST_F(OutlookWriteTest, GoneMailsAndOpening) {
  auto r = bridge->ReplyAll("deleted", "S1", "x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, "item_gone");
  // The COM result is carried as hexadecimal text, not as a number.
  EXPECT_EQ(r.error().hr, "0x8004010F");
  auto o = bridge->Open("deleted", "");
  ASSERT_FALSE(o);
  EXPECT_EQ(o.error().code, "item_gone");

  ASSERT_TRUE(bridge->Open("html", "S1"));
  EXPECT_EQ(sim->displayed(), std::vector<std::string>{"html"});
  EXPECT_EQ(sim->inspectorActivations(), 1);

  sim->close();  // Open starts Outlook
  ASSERT_TRUE(bridge->Open("plain", ""));
}

}  // namespace
}  // namespace brinmar
