/*
 * Drives the simulated Outlook through Invoke, Get and Put and checks both the answers and the
 * mailbox state they leave behind. A single described mailbox feeds most tests: it is turned into
 * a simulator and activated, and the application and its MAPI namespace are kept as the roots from
 * which a test walks to folders, items and their parts. Small helpers unwrap a result, so that
 * calls chain, or reduce it to one code to compare. Blocking calls run on a second thread while
 * the test thread ends them. The last test works without the shared setup, since it registers the
 * simulator by class name and loads mailboxes from JSON.
 */
#include "platform/outlook_sim.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

namespace brinmar::com {
namespace {

// A value the test expects to get; an error fails the test and gives an empty value.
Variant ok(const CallResult& r) {
  if (!r) {
    // The ASSERT macros return without a value and so cannot be used in a function that returns a
    // Variant; the failure is recorded here and the test runs on.
    ADD_FAILURE() << "call failed: " << std::hex << r.error().hr << " " << r.error().description;
    return {};
  }
  return *r;
}
// For calls that must give an object, so that lookups chain in one expression; a failed link is
// reported by ok() before the next call is tried.
DispatchPtr obj(const CallResult& r) { return ok(r).object(); }
HRESULT status(const CallResult& r) {
  if (r) return kOk;
  // kException only says that the call raised something, and the reason lies in scode. Without
  // exception details kException itself is returned, so tests can compare with kAbort whichever
  // way the code arrives.
  if (r.error().hr == kException && r.error().excep) return r.error().excep->scode;
  return r.error().hr;
}

// The tests rely on this order, counted from 1: old, new1, mtg. The ids, the texts and the
// selection of "old" are also repeated in their checks, so a change here must be carried over to
// them.
SimMailbox fixture() {
  SimMailbox box;
  box.accounts = {{.name = "Master", .smtp = "master@ship.example", .type = 0}};
  SimStore st{.storeId = "S1", .displayName = "Mailbox", .filePath = "/tmp/ship.ost"};
  SimFolder inbox{.entryId = "F-IN", .name = "Inbox"};
  inbox.items.push_back({.entryId = "old",
                         .subject = "Old",
                         .senderName = "Agent",
                         .senderAddr = "agent@port.example",
                         .received = {2026, 3, 1, 8, 0, 0}});
  // An Exchange sender: the address is a directory path, and the SMTP address is held apart from
  // it, to be reached through GetExchangeUser.
  SimItem fresh{.entryId = "new1",
                .subject = "Noon report",
                .senderName = "Office",
                .senderAddr = "/o=Fleet/cn=office",
                .senderType = "EX",
                .senderSmtp = "office@fleet.example",
                .received = {2026, 3, 2, 9, 30, 0},
                .body = "Line 1\r\nLine 2"};
  // The first recipient has the SMTP address of the mailbox's own account, which ReplyAll is
  // expected to leave out. The second has no entry type and is expected to give no Exchange user.
  fresh.recipients = {
      {.name = "Master",
       .address = "/o=Fleet/cn=master",
       .type = kRecipientTo,
       .entryType = "EX",
       .smtp = "master@ship.example"},
      {.name = "ops@fleet.example", .address = "ops@fleet.example", .type = kRecipientCc}};
  fresh.attachments = {{.fileName = "report.pdf", .data = "PDFDATA"}};
  inbox.items.push_back(std::move(fresh));
  inbox.items.push_back({.entryId = "mtg", .cls = 53, .subject = "Meeting"});  // no date
  st.folders[kFolderInbox] = std::move(inbox);
  // No Drafts folder is described; the draft test still expects Save to put its item under
  // kFolderDrafts.
  st.folders[kFolderSent] = {.entryId = "F-SENT", .name = "Sent Items"};
  box.stores.push_back(std::move(st));
  box.selection = {"old"};
  return box;
}

// GoogleTest builds a new object of this class for each test, so edits, switches and a dead
// process in one test do not reach the next.
class OutlookSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim = OutlookSim::make(fixture());
    auto a = sim->activate();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use app and
    // ns without checking them again.
    ASSERT_TRUE(a);
    app = *a;
    ns = obj(app->Invoke("GetNamespace", {Variant("MAPI")}));
    ASSERT_TRUE(ns);
  }
  void TearDown() override { sim->releaseHangs(); }

  // Fetches the folder and its Items anew on each call and counts from 1 in mailbox order: 2 is
  // new1 until "old" is removed, then new1 is 1.
  DispatchPtr inboxItem(int i) {
    auto items = obj(obj(ns->Invoke("GetDefaultFolder", {Variant(kFolderInbox)}))->Get("Items"));
    return obj(items->Invoke("Item", {Variant(i)}));
  }

  std::shared_ptr<OutlookSim> sim;
  DispatchPtr app, ns;
};

TEST_F(OutlookSimTest, ServesTheFixtureMailbox) {
  auto items = obj(obj(ns->Invoke("GetDefaultFolder", {Variant(kFolderInbox)}))->Get("Items"));
  ASSERT_TRUE(items);
  EXPECT_EQ(ok(items->Get("Count")).integer(), 3);
  // The second argument asks for descending order, which gives mtg, new1, old. The lookups below
  // use this same Items object, as it is the one that was sorted.
  ASSERT_EQ(status(items->Invoke("Sort", {Variant("[ReceivedTime]"), Variant(true)})), kOk);
  // Newest first; the item without a date reads as Outlook's "none" date, the latest of all.
  auto first = obj(items->Invoke("Item", {Variant(1)}));
  EXPECT_EQ(*ok(first->Get("EntryID")).str(), "mtg");
  EXPECT_EQ(*ok(first->Get("ReceivedTime")).date(), kNoneDate);
  auto mail = obj(items->Get("Item", {Variant(2)}));        // items are also read as a property
  EXPECT_EQ(ok(mail->Get("class")).integer(), kClassMail);  // member names ignore case
  EXPECT_EQ(*ok(mail->Get("ReceivedTime")).date(), (Date{2026, 3, 2, 9, 30, 0}));
  // To and CC show names, not addresses: the first recipient's address is /o=Fleet/cn=master, yet
  // To reads "Master".
  EXPECT_EQ(*ok(mail->Get("To")).str(), "Master");
  EXPECT_EQ(*ok(mail->Get("CC")).str(), "ops@fleet.example");

  auto sender = obj(mail->Get("Sender"));
  EXPECT_EQ(*ok(sender->Get("Type")).str(), "EX");
  EXPECT_EQ(*ok(obj(sender->Invoke("GetExchangeUser"))->Get("PrimarySmtpAddress")).str(),
            "office@fleet.example");
  auto rcpt = obj(obj(mail->Get("Recipients"))->Invoke("Item", {Variant(2)}));
  EXPECT_EQ(ok(rcpt->Get("Type")).integer(), kRecipientCc);
  // The call itself must succeed and give an empty object; an error would be reported by ok().
  EXPECT_FALSE(ok(obj(rcpt->Get("AddressEntry"))->Invoke("GetExchangeUser")).object());

  auto parent = obj(mail->Get("Parent"));
  EXPECT_EQ(*ok(parent->Get("StoreID")).str(), "S1");
  // Three items are numbered 1 to 3, so 4 is the first index past the end.
  EXPECT_EQ(status(items->Invoke("Item", {Variant(4)})), kBadIndex);
  EXPECT_EQ(status(mail->Get("NoSuchMember")), kUnknownName);
  EXPECT_EQ(status(ns->Invoke("GetItemFromID", {Variant("gone")})), kNotFound);
  // A known id asked for in the wrong store gives the same code as an unknown id.
  EXPECT_EQ(status(ns->Invoke("GetItemFromID", {Variant("new1"), Variant("S2")})), kNotFound);
  EXPECT_TRUE(obj(ns->Invoke("GetItemFromID", {Variant("new1"), Variant("S1")})));

  auto sel = obj(obj(app->Get("ActiveExplorer"))->Get("Selection"));
  EXPECT_EQ(*ok(obj(sel->Invoke("Item", {Variant(1)}))->Get("Subject")).str(), "Old");
  EXPECT_FALSE(ok(app->Get("ActiveInspector")).object());  // no mail window open

  // Every object but those the test holds is released.
  items.reset(), first.reset(), mail.reset(), sender.reset(), rcpt.reset(), parent.reset(),
      sel.reset();
  // The two left are app and ns. Objects made inside the chained calls went with their statements,
  // so a reference kept by mistake shows up as a higher count.
  EXPECT_EQ(sim->liveObjects(), 2);
}

TEST_F(OutlookSimTest, ItemsAreFoundByIdentityAcrossChangesAndSharedStores) {
  // The store argument is added only when given, so both the one-argument and the two-argument
  // form of the call are covered.
  const auto byId = [&](const char* id, const char* store = nullptr) {
    Args args{Variant(id)};
    if (store) args.emplace_back(store);
    return status(ns->Invoke("GetItemFromID", args));
  };
  // Looked up before the edit moves new1 from second to first place, so a position remembered from
  // this call would be wrong afterwards.
  ASSERT_EQ(byId("new1"), kOk);
  sim->edit([](SimMailbox& b) {
    // Must be a reference: a copy would leave the simulator's mailbox as it was. The inbox ends up
    // as new1, mtg, late.
    auto& items = b.stores[0].folders[kFolderInbox].items;
    items.erase(items.begin());  // "old" goes, the rest move up
    items.push_back({.entryId = "late", .subject = "Late"});
    b.stores.push_back({.storeId = "S2", .sharedFrom = "S1"});
  });
  EXPECT_EQ(byId("old"), kNotFound);
  EXPECT_EQ(byId("late"), kOk);
  EXPECT_EQ(ok(obj(ns->Invoke("GetItemFromID", {Variant("new1")}))->Get("Subject")).text(),
            "Noon report");
  EXPECT_EQ(byId("new1", "S2"), kNotFound);  // the store asked for holds it not itself
  auto shared = obj(obj(ns->Get("Stores"))->Invoke("Item", {Variant(2)}));
  auto inbox = obj(shared->Invoke("GetDefaultFolder", {Variant(kFolderInbox)}));
  EXPECT_EQ(ok(inbox->Get("EntryID")).text(), "F-IN");
  // The inbox reached through S2 names S1 as its store, so an id and StoreID taken from it lead
  // GetItemFromID to the place where the items are found.
  EXPECT_EQ(ok(inbox->Get("StoreID")).text(), "S1");
  // With "old" gone, the first item is new1.
  ASSERT_EQ(status(inboxItem(1)->Invoke("Delete")), kOk);
  EXPECT_EQ(byId("new1"), kNotFound);
}

TEST_F(OutlookSimTest, SwitchesFailCallsAsOutlookDoes) {
  // Fetched before a switch is set: rejectNext and dieAfter count calls, and the lookups inside
  // inboxItem would use some of them up.
  auto mail = inboxItem(2);
  ASSERT_TRUE(mail);

  sim->rejectNext(2);
  EXPECT_EQ(status(mail->Get("Subject")), kRetryLater);
  EXPECT_EQ(status(mail->Get("Subject")), kRetryLater);
  EXPECT_EQ(status(mail->Get("Subject")), kOk);

  sim->denyProtected(true);
  EXPECT_EQ(status(mail->Get("SenderName")), kAbort);
  EXPECT_EQ(status(mail->Get("Body")), kAbort);
  EXPECT_EQ(status(mail->Get("Subject")), kOk);  // unprotected fields still read
  sim->denyProtected(false);

  // The last argument limits the failure to one call, so the second read succeeds.
  sim->failCall("Subject", ComError{.hr = kFail}, 1);
  EXPECT_EQ(status(mail->Get("Subject")), kFail);
  EXPECT_EQ(status(mail->Get("Subject")), kOk);

  // Body writes are refused while the editor still inserts text.
  sim->refuseBodyWrites(true);
  EXPECT_EQ(status(mail->Put("Body", Variant("new"))), kAbort);
  // The way round the refusal: text goes in through the editor's range, where 0 to 0 is the empty
  // spot before the first character.
  auto range = obj(obj(obj(mail->Get("GetInspector"))->Get("WordEditor"))
                       ->Invoke("Range", {Variant(0), Variant(0)}));
  ASSERT_EQ(status(range->Invoke("InsertBefore", {Variant("Hello\r\r")})), kOk);
  // The old body still follows the inserted text, which also shows that the refused Put changed
  // nothing.
  EXPECT_EQ(sim->find("new1")->body, "Hello\r\rLine 1\r\nLine 2");

  // Outlook dies: the next call fails, nothing runs any more, and objects of the
  // old process stay dead after a new start.
  sim->dieAfter(1);
  // One call still gets through, and the one after it finds the server gone.
  EXPECT_EQ(status(mail->Get("Subject")), kOk);
  EXPECT_EQ(status(mail->Get("Subject")), kServerUnavailable);
  EXPECT_FALSE(sim->processRunning());
  EXPECT_EQ(status(app->Get("Version")), kServerUnavailable);
  ASSERT_TRUE(sim->launch());
  EXPECT_TRUE(sim->processRunning());
  // The new process runs, but app belongs to the old one; only a fresh activate() gives a working
  // object.
  EXPECT_EQ(status(app->Get("Version")), kServerUnavailable);
  auto again = sim->activate();
  ASSERT_TRUE(again);
  EXPECT_EQ(*ok((*again)->Get("Version")).str(), "16.0.0.17928");
}

TEST_F(OutlookSimTest, HungCallBlocksUntilReleased) {
  auto mail = inboxItem(2);
  // Set before the thread starts, or the call could pass through without blocking.
  sim->hang("SenderName");
  // Atomic because it is read while the thread may still write it. The plain got is read only
  // after join(), which orders the two.
  std::atomic<bool> returned{false};
  CallResult got;
  std::thread t([&] {
    got = mail->Get("SenderName");
    returned = true;
  });
  // Waits until the call has really arrived, so the check below does not pass merely because the
  // thread was slow to start. The name is matched without regard to case.
  ASSERT_TRUE(sim->waitHanging("sendername"));
  EXPECT_FALSE(returned);
  sim->release("SenderName", ComError::raised(kAbort, "Operation aborted"));
  t.join();
  EXPECT_EQ(status(got), kAbort);
  EXPECT_EQ(*ok(mail->Get("SenderName")).str(), "Office");  // the hang was for one call

  // Closing Outlook ends a hung call with the server gone.
  sim->hang("Subject");
  // The first thread has been joined, so got can be written again.
  std::thread t2([&] { got = mail->Get("Subject"); });
  ASSERT_TRUE(sim->waitHanging("Subject"));
  sim->close();
  t2.join();
  EXPECT_EQ(status(got), kServerUnavailable);
}

TEST_F(OutlookSimTest, DraftsRepliesAndAttachments) {
  auto draft = obj(app->Invoke("CreateItem", {Variant(0)}));
  ASSERT_EQ(status(draft->Put("To", Variant("Agent <agent@port.example>; b@x.example"))), kOk);
  ASSERT_EQ(status(draft->Put("Subject", Variant("ETA"))), kOk);
  EXPECT_EQ(*ok(draft->Get("EntryID")).str(), "");  // not saved yet
  EXPECT_EQ(*ok(draft->Get("ReceivedTime")).date(), kNoneDate);
  ASSERT_EQ(status(draft->Invoke("Save")), kOk);
  ASSERT_EQ(status(draft->Invoke("Display", {Variant(false)})), kOk);
  const std::string id = *ok(draft->Get("EntryID")).str();
  // A copy of the mailbox taken after Save; saved refers into it, so box must outlive those
  // checks.
  auto box = sim->mailbox();
  ASSERT_EQ(box.stores[0].folders[kFolderDrafts].items.size(), 1u);
  const SimItem& saved = box.stores[0].folders[kFolderDrafts].items[0];
  EXPECT_EQ(saved.entryId, id);
  ASSERT_EQ(saved.recipients.size(), 2u);
  EXPECT_EQ(saved.recipients[0].name, "Agent");
  EXPECT_EQ(saved.recipients[0].address, "agent@port.example");
  EXPECT_EQ(sim->displayed(), std::vector<std::string>{id});
  EXPECT_TRUE(ok(app->Get("ActiveInspector")).object());

  // Discarded without saving: nothing stays.
  auto test = obj(app->Invoke("CreateItem", {Variant(0)}));
  ASSERT_EQ(status(test->Invoke("Close", {Variant(1)})), kOk);
  EXPECT_EQ(status(test->Get("Subject")), kNotFound);

  auto mail = inboxItem(2);
  auto reply = obj(mail->Invoke("ReplyAll"));
  EXPECT_EQ(*ok(reply->Get("Subject")).str(), "RE: Noon report");
  // Of the original's people only the sender stands in To; Master is the account itself.
  EXPECT_EQ(*ok(reply->Get("To")).str(), "Office");  // the own account is left out
  EXPECT_NE(ok(reply->Get("Body")).str()->find("Line 1"), std::string::npos);

  const auto dir = std::filesystem::path(::testing::TempDir()) / "sim_att";
  std::filesystem::create_directories(dir);
  auto atts = obj(mail->Get("Attachments"));
  auto att = obj(atts->Invoke("Item", {Variant(1)}));
  EXPECT_EQ(ok(att->Get("Size")).integer(), 7);
  ASSERT_EQ(status(att->Invoke("SaveAsFile", {Variant((dir / "r.pdf").string())})), kOk);
  // Binary mode keeps the bytes as they were written, without line end translation.
  std::ifstream in(dir / "r.pdf", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "PDFDATA");
  ASSERT_EQ(status(att->Invoke("Delete")), kOk);
  // atts was fetched before the deletion and must still show the new count.
  EXPECT_EQ(ok(atts->Get("Count")).integer(), 0);
  EXPECT_EQ(status(atts->Invoke("Add", {Variant((dir / "missing.pdf").string())})), kFileNotFound);
  ASSERT_TRUE(obj(atts->Invoke("Add", {Variant((dir / "r.pdf").string())})));
  // The mailbox itself has changed: the attachment takes the name of the file added, not the
  // earlier "report.pdf".
  EXPECT_EQ(sim->find("new1")->attachments.at(0).fileName, "r.pdf");
}

TEST(OutlookSimStandin, RegistersItsClassAndLoadsADescribedMailbox) {
  EXPECT_EQ(createObject("Outlook.Application").error().hr, kClassNotReg);
  auto sim = OutlookSim::make(fixture(), /*running=*/false);
  sim->install();
  EXPECT_EQ(standinOutlook(), sim);
  // Installed but not running gives kUnavailable, unlike kClassNotReg for a class that nobody
  // registered.
  EXPECT_EQ(getActiveObject("outlook.application").error().hr, kUnavailable);
  auto app = createObject("Outlook.Application");  // activation starts Outlook
  ASSERT_TRUE(app);
  EXPECT_TRUE(sim->processRunning());
  EXPECT_TRUE(getActiveObject("Outlook.Application"));
  // The registration reaches beyond this test's own objects, so it is taken back before the test
  // goes on.
  sim->uninstall();
  EXPECT_EQ(createObject("Outlook.Application").error().hr, kClassNotReg);

  const auto dir = std::filesystem::path(::testing::TempDir()) / "standin_outlook";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "fuel.xlsx") << "XLSX";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // loader reads it; each call replaces the previous mailbox.
  const auto write = [&](std::string_view text) { std::ofstream(dir / "mailbox.json") << text; };
  write(R"({"running": false, "profile": "Ship", "securityCentre": false,
    "antivirus": [{"name": "Defender", "state": 266240}],
    "accounts": [{"name": "Master", "smtp": "m@ship.example", "type": 1}],
    "stores": [{"storeId": "S", "displayName": "Ship", "folders": {
      "inbox": {"items": [{"entryId": "a", "class": 43, "subject": "Bunkers",
        "received": "2026-05-01 10:20:30", "sent": "none",
        "recipients": [{"name": "C/E", "address": "ce@ship.example", "type": 2}],
        "attachments": [{"fileName": "fuel.xlsx", "file": "fuel.xlsx"},
                        {"fileName": "big.bin", "size": 60000}]}]}}},
      {"storeId": "D", "sharedFrom": "S"}]})");
  auto cfg = loadSimConfig(dir.string());
  ASSERT_TRUE(cfg) << cfg.error();
  EXPECT_FALSE(cfg->running);
  EXPECT_EQ(cfg->box.profile, "Ship");
  EXPECT_EQ(cfg->box.accounts.at(0).type, 1);
  EXPECT_FALSE(cfg->box.securityCentre);
  EXPECT_EQ(cfg->box.antivirus.at(0).name, "Defender");
  EXPECT_EQ(cfg->box.antivirus.at(0).state, 266240);
  const SimFolder& inbox = cfg->box.stores.at(0).folders.at(kFolderInbox);
  // The JSON gives the folder no id, so one is formed from the store id and the folder's key.
  EXPECT_EQ(inbox.entryId, "S/inbox");
  const SimItem& it = inbox.items.at(0);
  EXPECT_EQ(it.received, (Date{2026, 5, 1, 10, 20, 30}));
  EXPECT_EQ(it.sent, kNoneDate);
  EXPECT_EQ(it.recipients.at(0).type, kRecipientCc);
  EXPECT_EQ(it.attachments.at(0).data, "XLSX");
  // An attachment described by size alone gets that many bytes of data.
  EXPECT_EQ(it.attachments.at(1).data.size(), 60000u);
  EXPECT_EQ(cfg->box.stores.at(1).sharedFrom, "S");

  // Attachment files come only from inside the folder.
  write(R"({"stores": [{"folders": {"inbox": {"items": [
    {"attachments": [{"fileName": "x", "file": "../secret"}]}]}}}]})");
  EXPECT_FALSE(loadSimConfig(dir.string()));
  write(R"({"stores": [{"folders": {"inbox": {"items": [{"received": "soon"}]}}}]})");
  // One unreadable date fails the whole load; the item is not skipped.
  EXPECT_FALSE(loadSimConfig(dir.string()));
  write("{not json");
  EXPECT_FALSE(loadSimConfig(dir.string()));
}

}  // namespace
}  // namespace brinmar::com
