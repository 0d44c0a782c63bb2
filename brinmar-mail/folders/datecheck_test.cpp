/*
 * Drives the date check against a real App and the global folder state: a test puts file entries
 * into fst and rows into the registers, then asks for conflicts, makes choices or builds the whole
 * report. Conflicts here come from the file entries alone; the registers receive the chosen dates
 * and add findings of their own. Expected values rest on the fixed clock and on the order of the
 * entry keys, so renaming a file can change which title or id comes first. Wherever both mutexes
 * are taken, fst.mu comes before a->mu.
 */
#include "folders/datecheck.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "core/clock.h"
#include "core/state.h"
#include "core/store.h"
#include "crew/crew.h"
#include "folders/folders.h"
#include "platform/files.h"
#include "platform/test_dir.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// A fresh application and folder state on a data folder of their own, the clock at
// 2025-03-01 10:00 UTC.
class DateCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data = (dir.path() / "data").string();
    resetDataDirForTest(data);
    setClock(*parseRFC3339("2025-03-01T10:00:00Z"));
    a = newApp();
    folderReset();
  }
  // fst is global and outlives the App, so entries and choices left in it would reach the next
  // test.
  void TearDown() override {
    folderReset();
    fst.loaded = false;
    setClock(Time{});
    resetDataDirForTest("");
  }
  // A folder file with certificate facts, crew rows and crew documents.
  void entry(const std::string& rel, std::vector<FCert> certs, std::vector<FCrewDoc> docs = {},
             std::vector<CrewMember> crew = {}, std::string status = "done") {
    // The map key is built from the path, so a second call with the same name replaces the first
    // entry, and observations follow the order of the names, not of the calls. It locks fst.mu
    // itself: call it before the test takes that mutex.
    auto e = std::make_shared<FEntry>();
    e->key = "f1/" + rel;
    e->folder = "f1";
    e->rel = rel;
    e->status = std::move(status);
    e->certs = certs;
    e->docs = docs;
    e->crew = std::move(crew);
    std::lock_guard lock(fst.mu);
    fst.entries[e->key] = e;
  }
  // Locks in the order the header demands. The observations are a temporary that dies with the
  // return; the conflict items are what outlives the locks.
  std::vector<DCItem> conflicts() {
    std::lock_guard f(fst.mu);
    std::lock_guard l(a->mu);
    return dcConflicts(*a, dcObservations(*a));
  }
  // Points into r.items, so the result lasts no longer than the report; null when the id is not
  // there.
  const DCItem* find(const DCReport& r, std::string_view id) {
    for (const DCItem& d : r.items)
      if (d.id == id) return &d;
    return nullptr;
  }
  std::string read(const std::string& name) const {
    return readFile(data + "/" + name).value_or("<absent>");
  }

  // Declared first and hence destroyed last: the folder is still there while the App goes down.
  TestDir dir{"datecheck"};
  std::string data;
  std::unique_ptr<App> a;
};

// "LL-1234" and "ll 1234" both come down to ll1234, which joins the two files and also finds
// register row r1 ("LL 1234") when the choice is written.
TEST_F(DateCheckTest, CertificateNumbersInDisputeAndTheMastersChoice) {
  entry("Certs/list.xlsx", {{.Name = "Load Line", .Number = "LL-1234", .Expires = "2026-01-10"}});
  entry("Certs/ll.pdf", {{.Name = "ILLC", .Number = "ll 1234", .Expires = "2026-01-11"}});
  crewOf(*a).certs = {{.id = "r1",
                       .name = "Load Line",
                       .number = "LL 1234",
                       .permanent = true,
                       .noDate = true,
                       .expRaw = "see file"},
                      {.id = "r2", .name = "IOPP", .number = "IOPP-1", .expires = "2026-01-10"}};

  std::vector<DCItem> x = conflicts();
  ASSERT_EQ(x.size(), 1u);
  const DCItem& c = x[0];
  EXPECT_EQ(c.id, "x:cert:ll1234|expires");
  EXPECT_EQ(c.key, "cert:ll1234|expires");
  EXPECT_EQ(c.level, "bad");
  EXPECT_EQ(c.title, "Load Line");  // from the first observation in index-key order
  EXPECT_EQ(c.sub, "LL-1234");
  EXPECT_EQ(c.href, "#/certs");
  ASSERT_EQ(c.values.size(), 2u);
  EXPECT_EQ(c.values[0].value, "2026-01-10");
  EXPECT_THAT(c.values[0].sources, ElementsAre("list.xlsx"));
  EXPECT_THAT(c.files, ElementsAre("list.xlsx", "ll.pdf"));
  EXPECT_EQ(c.valSig, "2026-01-10,2026-01-11");

  // A date that no file gives is refused, and so is a key without a conflict, the empty one
  // included. None of these calls may leave a choice behind.
  EXPECT_EQ(resolveConflict(*a, c.key, "2026-02-01").error().detail, "value");
  EXPECT_EQ(resolveConflict(*a, "cert:nope|expires", "2026-01-11").error().code, "dc_gone");
  EXPECT_EQ(resolveConflict(*a, "", "").error().code, "dc_gone");
  EXPECT_TRUE(fst.dc.resolved.empty());

  ASSERT_TRUE(resolveConflict(*a, c.key, "2026-01-11"));
  // The part after @ is the conflict's valSig at the time of the choice; comparing it later tells
  // whether the choice still applies.
  EXPECT_EQ(fst.dc.resolved[c.key], "2026-01-11@2026-01-10,2026-01-11");
  EXPECT_NE(read("datecheck.json").find("2026-01-11@2026-01-10,2026-01-11"), std::string::npos);
  const Cert& r1 = crewOf(*a).certs[0];
  EXPECT_EQ(r1.expires, "2026-01-11");
  // The written date replaces the row's other statements about expiry; with a flag or the raw text
  // left set, the row would contradict itself.
  EXPECT_FALSE(r1.permanent || r1.noDate);
  EXPECT_EQ(r1.expRaw, "");
  EXPECT_EQ(r1.updated, now());
  EXPECT_EQ(crewOf(*a).certs[1].expires, "2026-01-10");  // another number is left alone
  EXPECT_NE(read("certs.json").find("2026-01-11"), std::string::npos);

  DCReport r = dateCheck(*a);
  const DCItem* ok = find(r, "x:cert:ll1234|expires");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->level, "ok");
  EXPECT_EQ(ok->resolved, "2026-01-11");
  EXPECT_FALSE(r.counts.contains("conflict"));
  EXPECT_FALSE(r.counts.contains("ok"));

  // A third date reopens it; the old choice stays in the file.
  entry("Certs/survey.pdf", {{.Name = "ILLC", .Number = "LL1234", .Expires = "2026-02-01"}});
  // The signature is now 2026-01-10,2026-01-11,2026-02-01 and no longer equals the stored one, so
  // the choice lapses. The assignment also replaces the item c refers to: do not use c from here
  // on.
  x = conflicts();
  ASSERT_EQ(x.size(), 1u);
  EXPECT_EQ(x[0].level, "bad");
  EXPECT_EQ(x[0].resolved, "");
  EXPECT_EQ(x[0].values.size(), 3u);
  EXPECT_EQ(fst.dc.resolved.size(), 1u);
}

// Three spellings fall into the group smc777, but "10 Jan 2026" is not YYYY-MM-DD and is ignored,
// which leaves one distinct date. "123" and "1-2-3" would be one number with two dates, yet three
// characters are too few to identify a certificate.
TEST_F(DateCheckTest, AgreeingOrUnreadableDatesAreNoConflict) {
  entry("a.pdf", {{.Name = "SMC", .Number = "SMC-777", .Expires = "2026-01-10"}});
  entry("b.pdf", {{.Name = "SMC", .Number = "smc 777", .Expires = "2026-01-10"}});
  entry("c.pdf", {{.Name = "SMC", .Number = "SMC777", .Expires = "10 Jan 2026"}});
  // A skipped file and a short number say nothing.
  entry("d.pdf", {{.Name = "SMC", .Number = "SMC777", .Expires = "2027-01-10"}}, {}, {}, "skip");
  entry("e.pdf", {{.Name = "X", .Number = "123", .Expires = "2027-01-10"}});
  entry("f.pdf", {{.Name = "X", .Number = "1-2-3", .Expires = "2027-01-11"}});
  EXPECT_TRUE(conflicts().empty());
}

TEST_F(DateCheckTest, PersonsJoinedByNamesAndDocumentNumbers) {
  const CrewMember row{
      .family = "Petrov", .given = "Ivan", .docNo = "7512345", .docExp = "2027-03-01"};
  // Matches the crew row twice over: the name gives n:ivan petrov despite its case, spacing and
  // word order, and "75 1234 5" without spaces is the row's docNo.
  const FCrewDoc scan{
      .Person = "PETROV  IVAN", .Doc = "passport", .Number = "75 1234 5", .Expiry = "2027-03-10"};
  // Placeholders link nobody; visas conflict per title only.
  const CrewMember other{
      .family = "Sidorov", .given = "Oleg", .docNo = "TBA", .docExp = "2027-01-01"};
  const CrewMember other2{
      .family = "Orlov", .given = "Egor", .docNo = "TBA", .docExp = "2027-02-02"};
  const FCrewDoc v1{
      .Person = "Ivan Petrov", .Doc = "visa", .Title = "Schengen", .Expiry = "2026-01-01"};
  const FCrewDoc v2{
      .Person = "Ivan Petrov", .Doc = "visa", .Title = "USA B1/B2", .Expiry = "2026-05-01"};
  const FCrewDoc v3{
      .Person = "Ivan Petrov", .Doc = "visa", .Title = "schengen", .Expiry = "2026-02-01"};
  entry("crew.xlsx", {}, {}, {row, other, other2});
  entry("passport.pdf", {}, {scan, v1, v2});
  entry("visa.pdf", {}, {v3});

  std::vector<DCItem> x = conflicts();
  ASSERT_EQ(x.size(), 2u);
  EXPECT_EQ(x[0].key, "crew:n:ivan petrov|passport");
  EXPECT_EQ(x[0].msg.en, "Same person, different Passport expiry in the sources");
  EXPECT_EQ(x[0].title, "Ivan Petrov");
  EXPECT_EQ(x[0].doc, "passport");
  EXPECT_EQ(x[0].field, "expiry");
  EXPECT_EQ(x[0].href, "#/crew");
  EXPECT_THAT(x[0].persons, ElementsAre("n:ivan petrov", "pp:7512345"));
  EXPECT_EQ(x[1].key, "crew:n:ivan petrov|visa:schengen");
  EXPECT_EQ(x[1].sub, "Schengen");

  std::lock_guard f(fst.mu);
  std::lock_guard l(a->mu);
  // obs has to stay alive and unchanged while people is in use. Passing the call's result straight
  // to dcPersons would leave the persons with dangling pointers.
  const std::vector<dcObs> obs = dcObservations(*a);
  const std::vector<dcPerson> people = dcPersons(obs);
  // Petrov with his row and four documents, Sidorov, and Orlov. Were "TBA" taken for a passport
  // number, the last two would merge into one person.
  ASSERT_EQ(people.size(), 3u);
  EXPECT_EQ(people[0].obs.size(), 5u);
  EXPECT_EQ(srcHostOf("https://crew.example.com/a/b"), "crew.example.com");
  EXPECT_EQ(srcHostOf("http://h:8080"), "h:8080");
}

TEST_F(DateCheckTest, CrewChoicesLandOnTheLinkedMemberOnly) {
  // Two seafarers named Ivan Petrov: the passport number tells which one the files speak of.
  crewOf(*a).crew = {
      {.id = "m1", .family = "Petrov", .given = "Ivan", .docNo = "P111111", .docExp = "2027-01-01"},
      {.id = "m2",
       .family = "Petrov",
       .given = "Ivan",
       .docNo = "P222222",
       .docExp = "2028-01-01"}};
  entry(
      "a.pdf", {},
      {{.Person = "Ivan Petrov", .Doc = "passport", .Number = "P222222", .Expiry = "2028-01-05"}});
  entry(
      "b.pdf", {},
      {{.Person = "Ivan Petrov", .Doc = "passport", .Number = "P222222", .Expiry = "2028-01-07"}});
  // Both files carry passport number P222222, which leads to m2. The name would fit m1 as well, so
  // it must not decide here.
  std::vector<DCItem> x = conflicts();
  ASSERT_EQ(x.size(), 1u);
  ASSERT_TRUE(resolveConflict(*a, x[0].key, "2028-01-07"));
  EXPECT_EQ(crewOf(*a).crew[0].docExp, "2027-01-01");
  EXPECT_EQ(crewOf(*a).crew[1].docExp, "2028-01-07");

  // Without a document number only the name is left: two namesakes take no choice at all.
  folderReset();
  entry("c.pdf", {}, {{.Person = "Ivan Petrov", .Doc = "medical", .Expiry = "2026-01-05"}});
  entry("d.xlsx", {}, {}, {{.family = "Petrov", .given = "Ivan", .dob = "1980-01-01"}});
  entry("e.xlsx", {}, {}, {{.family = "Petrov", .given = "Ivan", .dob = "1980-01-02"}});
  x = conflicts();
  ASSERT_EQ(x.size(), 1u);
  EXPECT_EQ(x[0].key, "crew:n:ivan petrov|dob");
  const Status st = resolveConflict(*a, x[0].key, "1980-01-02");
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().code, "bad_request");
  EXPECT_EQ(st.error().detail, "ambiguous");
  EXPECT_TRUE(fst.dc.resolved.empty());
  EXPECT_EQ(crewOf(*a).crew[0].dob, "");

  // With one member of that name the birth date is written; a medical has no register field.
  crewOf(*a).crew.pop_back();
  // x is older than the change to the register, but its key still works: the conflict is looked up
  // among the current observations, and those are the same two birth dates.
  ASSERT_TRUE(resolveConflict(*a, x[0].key, "1980-01-02"));
  EXPECT_EQ(crewOf(*a).crew[0].dob, "1980-01-02");
  entry("f.pdf", {}, {{.Person = "Ivan Petrov", .Doc = "medical", .Expiry = "2026-02-05"}});
  x = conflicts();
  ASSERT_EQ(x.size(), 2u);
  EXPECT_EQ(x[1].key, "crew:n:ivan petrov|medical");
  ASSERT_TRUE(resolveConflict(*a, x[1].key, "2026-02-05"));
  // The medical has no field to write to, so the stored choice alone settles it.
  EXPECT_EQ(conflicts()[1].level, "ok");

  // Re-applying puts a confirmed value back over what a folder import wrote.
  crewOf(*a).crew[0].dob = "1999-09-09";
  // reapplyResolutions expects both locks from its caller. They are taken after the last
  // conflicts() and resolveConflict calls, which lock for themselves.
  std::lock_guard f(fst.mu);
  std::lock_guard l(a->mu);
  ASSERT_TRUE(reapplyResolutions(*a));
  EXPECT_EQ(crewOf(*a).crew[0].dob, "1980-01-02");
}

TEST_F(DateCheckTest, AChoiceThatCannotBeWrittenIsKeptAndReported) {
  entry("a.pdf", {{.Name = "SMC", .Number = "SMC-777", .Expires = "2026-01-10"}});
  entry("b.pdf", {{.Name = "SMC", .Number = "SMC-777", .Expires = "2026-01-12"}});
  crewOf(*a).certs = {{.id = "r1", .name = "SMC", .number = "SMC-777", .expires = "2026-01-10"}};
  // A non-empty directory in the place of the temporary file makes saving datecheck.json fail
  // without relying on file permissions.
  fs::create_directories(data + "/datecheck.json.tmp/x");
  Status st = resolveConflict(*a, "cert:smc777|expires", "2026-01-12");
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().code, "write_fail");
  // The failed save does not stop the rest: the choice stays in memory and the register row still
  // gets its date.
  EXPECT_EQ(fst.dc.resolved["cert:smc777|expires"], "2026-01-12@2026-01-10,2026-01-12");
  EXPECT_EQ(crewOf(*a).certs[0].expires, "2026-01-12");
  fs::remove_all(data + "/datecheck.json.tmp");

  // The register's file failing is reported the same way.
  entry("c.pdf", {{.Name = "SMC", .Number = "SMC-777", .Expires = "2026-01-14"}});
  fs::create_directories(data + "/certs.json.tmp/x");
  st = resolveConflict(*a, "cert:smc777|expires", "2026-01-14");
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().code, "write_fail");
  // The choice reached the disk although the register did not, so it is there to be applied again.
  EXPECT_NE(read("datecheck.json").find("2026-01-14@"), std::string::npos);
}

TEST_F(DateCheckTest, ReportResolutionsAndRegisterSavesOnThreeThreads) {
  entry("a.pdf", {{.Name = "SMC", .Number = "SMC-777", .Expires = "2026-01-10"}});
  entry("b.pdf", {{.Name = "SMC", .Number = "SMC-777", .Expires = "2026-01-12"}});
  crewOf(*a).certs = {{.id = "r1", .name = "SMC", .number = "SMC-777", .expires = "2026-01-10"}};
  // Reports and choices take fst.mu and then a->mu, while the saving thread takes a->mu alone, so
  // the threads cannot wait for each other in a circle.
  std::thread t1([this] {
    for (int i = 0; i < 30; ++i) (void)dateCheck(*a);
  });
  std::thread t2([this] {
    // Both dates belong to the conflict, so either leaves a valid choice and the final level is
    // "ok"; the last round, i = 29, is odd and picks 2026-01-10.
    for (int i = 0; i < 30; ++i)
      (void)resolveConflict(*a, "cert:smc777|expires", i % 2 ? "2026-01-10" : "2026-01-12");
  });
  std::thread t3([this] {
    for (int i = 0; i < 30; ++i) {
      std::lock_guard lock(a->mu);
      (void)a->save("certs.json");
    }
  });
  t1.join();
  t2.join();
  t3.join();
  const DCReport r = dateCheck(*a);
  ASSERT_TRUE(find(r, "x:cert:smc777|expires"));
  EXPECT_EQ(find(r, "x:cert:smc777|expires")->level, "ok");
}

TEST_F(DateCheckTest, EmptyStateMakesAnEmptyReport) {
  // Checks the JSON form: empty collections stay [] and {} instead of null, an unset port or eta
  // is left out, and portTz and portDays appear with their defaults.
  const Json j = dateCheck(*a);
  EXPECT_EQ(j["items"], Json::array());
  EXPECT_EQ(j["counts"], Json::object());
  EXPECT_EQ(j["folders"], 0);
  EXPECT_FALSE(j.contains("port"));
  EXPECT_FALSE(j.contains("eta"));
  EXPECT_EQ(j["portTz"], 0);
  EXPECT_EQ(j["portDays"], 7);
}

TEST_F(DateCheckTest, RegisterFindingsTheirOrderAndCounts) {
  crewOf(*a).certs = {
      {.id = "k1", .name = "Reg", .number = "R-1", .expires = "31.12.2025"},
      {.id = "k2", .name = "Raw", .number = "R-2", .noDate = true, .expRaw = "till further notice"},
      {.id = "k3", .name = "None", .number = "R-3", .noDate = true},
      {.id = "k4", .name = "Perm", .number = "R-4", .permanent = true},
      {.id = "k5",
       .name = "Inverted",
       .number = "R-5",
       .issued = "2025-06-01",
       .expires = "2025-05-01"},
      {.id = "k6", .name = "Soon", .number = "R-6", .expires = "2025-03-03"},
      {.id = "k7", .name = "Later", .number = "R-7", .expires = "2025-04-15"},
  };
  const Time ref = *parseRFC3339("2025-03-01T00:00:00Z");
  // Whole 24-hour days back from midnight UTC. The boundary is 15 × 365 = 5475 days: Ann at 5474
  // is reported, Bob at 5475 is not.
  const auto ago = [&ref](int days) { return formatDate(ref.add(-std::chrono::hours(24 * days))); };
  crewOf(*a).crew = {{.id = "p1", .family = "Young", .given = "Ann", .dob = ago(5474)},
                     {.id = "p2", .family = "Grown", .given = "Bob", .dob = ago(5475)},
                     {.id = "p3",
                      .family = "Odd",
                      .given = "Cy",
                      .dob = "1919-05-05",
                      .docNo = "X1",
                      .docExp = "2026-13-01"},
                     {.id = "p4",
                      .family = "Blank",
                      .given = "Di",
                      .dob = "late 80s",
                      .seamanBook = "SB-9",
                      .sbExp = "2025-03-11"}};
  // "M-123" and "M123" both become m123, so the two files share one expiry finding. The yellow
  // fever paper has no number, and its title fills that place in the id.
  entry("med1.pdf", {},
        {{.Person = "Ann Young", .Doc = "medical", .Number = "M-123", .Expiry = "2025-03-05"}});
  entry("med2.pdf", {},
        {{.Person = "Ann Young", .Doc = "medical", .Number = "M123", .Expiry = "2025-04-20"}});
  entry("yf.pdf", {},
        {{.Person = "Ann Young", .Doc = "other", .Title = "Yellow fever", .NoDate = true}});
  entry("bad.pdf", {{.Name = "IOPP",
                     .Number = "I-1",
                     .Issued = "2025-02-01",
                     .Expires = "2024-02-01",
                     .Bad = {"31.02.2025"}}});
  entry("bad.pdf.bak", {{.Name = "IOPP", .Bad = {"31.02.2025"}}}, {}, {}, "error");

  const DCReport r = dateCheck(*a);
  // Bad findings come before warnings: m:p4 with 10 days left precedes c:k7 with 45. The permanent
  // k4 gives nothing.
  std::vector<std::string> ids;
  for (const DCItem& d : r.items) ids.push_back(d.id);
  // Two dates of one medical are a conflict too, and one "d:" finding of the later date.
  // An expiry before the issue is one finding with its days, and no expiry finding besides.
  EXPECT_THAT(ids, ElementsAre("x:crew:n:ann young|medical", "bo:k5", "bc:k1", "bd:p1", "bd:p3",
                               "bm:p3:passport", "bd:p4", "bf:f1/bad.pdf:I-1", "bx:f1/bad.pdf",
                               "c:k6", "m:p4:seamanBook", "c:k7", "bc:k2", "cn:k3",
                               "d:n:ann young|medical:m123", "dn:n:ann young|other::yellowfever"));
  EXPECT_EQ(find(r, "bc:k1")->cat, "bad");
  EXPECT_EQ(find(r, "bc:k2")->cat, "cert");
  EXPECT_TRUE(find(r, "bc:k2")->msg.en.ends_with("” — check"));
  EXPECT_EQ(find(r, "bo:k5")->date, "2025-05-01");
  EXPECT_EQ(find(r, "bo:k5")->days, 61);
  EXPECT_EQ(find(r, "bd:p1")->date, ago(5474));
  EXPECT_EQ(find(r, "bd:p4")->date, "");
  EXPECT_EQ(find(r, "bm:p3:passport")->sub, "X1");
  EXPECT_EQ(find(r, "bm:p3:passport")->doc, "passport");
  const DCItem* med = find(r, "d:n:ann young|medical:m123");
  EXPECT_EQ(med->date, "2025-04-20");
  EXPECT_THAT(med->files, ElementsAre("med1.pdf", "med2.pdf"));
  EXPECT_EQ(med->msg.en, "Medical certificate: expires in 50 days");
  EXPECT_EQ(find(r, "c:k6")->msg.en, "Expires in 2 days");
  EXPECT_EQ(find(r, "m:p4:seamanBook")->msg.ru, "Мореходная книжка: истекает через 10 дней");
  EXPECT_EQ(find(r, "bx:f1/bad.pdf")->msg.en,
            "Impossible dates in the file: 31.02.2025 — correct the file or enter the right dates");
  // 11 + 5 = 16, the number of findings; the open conflict is counted among the bad ones and once
  // more under its own name.
  EXPECT_EQ(r.counts, (std::map<std::string, int>{{"bad", 11}, {"conflict", 1}, {"warn", 5}}));
}

TEST_F(DateCheckTest, OneFindingPerCertificateAndFault) {
  // The register holds what an earlier apply took from the files.
  crewOf(*a).certs = {{.id = "k1",
                       .name = "BWM",
                       .number = "BWM-1",
                       .issued = "2025-05-10",
                       .expires = "2024-05-09",
                       .fileName = "Certificates.xlsx"},
                      {.id = "k2", .name = "IAPP", .number = "IAPP-1", .noDate = true}};
  // The same certificate stands in two files and in row k1. The shared number makes it one finding
  // under the row's id, and the message names the files and then the register.
  const FCert bwm{
      .Name = "BWM", .Number = "BWM-1", .Issued = "2025-05-10", .Expires = "2024-05-09"};
  entry("Certificates.xlsx", {bwm, {.Name = "IAPP", .Number = "IAPP-1", .Bad = {"31.02.2029"}}});
  entry("Copy of certificates.xlsx", {bwm});
  // No register row has LL-1, so the id comes from the first entry key. A space sorts before a
  // dot, which puts "LL copy.xlsx" ahead of "LL.xlsx".
  entry("LL.xlsx", {{.Name = "Load Line", .Number = "LL-1", .Issued = "2025-01-01",
                     .Expires = "2024-01-01"}});
  entry("LL copy.xlsx", {{.Name = "Load Line", .Number = "LL-1", .Issued = "2025-01-01",
                          .Expires = "2024-01-01"}});
  {
    // entry() does not fill the entry's own list. The block releases fst.mu before dateCheck takes
    // it.
    std::lock_guard lock(fst.mu);
    fst.entries["f1/Certificates.xlsx"]->bad = {"31.02.2029"};  // the table's own list
  }

  const DCReport r = dateCheck(*a);
  std::vector<std::string> ids;
  for (const DCItem& d : r.items) ids.push_back(d.id);
  // Certificates.xlsx gets no bx finding of its own, because bc:k2 already reports its impossible
  // date.
  EXPECT_THAT(ids, ElementsAre("bo:k1", "bc:k2", "bf:f1/LL copy.xlsx:LL-1"));
  EXPECT_EQ(find(r, "bo:k1")->msg.en,
            "Expiry date (09 May 2024) is earlier than the issue date (10 May 2025) "
            "(Certificates.xlsx, Copy of certificates.xlsx, register)");
  // Negative once the expiry is past: 2024-05-09 lies 296 days before 2025-03-01.
  EXPECT_EQ(find(r, "bo:k1")->days, -296);
  // A register row that merely lacks a date gives a warning; the impossible date found in the file
  // raises this one to bad.
  EXPECT_EQ(find(r, "bc:k2")->level, "bad");
  EXPECT_EQ(find(r, "bc:k2")->msg.en,
            "Impossible date in the file: “31.02.2029” — no expiry date (Certificates.xlsx, "
            "register)");
  EXPECT_THAT(find(r, "bf:f1/LL copy.xlsx:LL-1")->files, ElementsAre("LL copy.xlsx", "LL.xlsx"));
  EXPECT_EQ(find(r, "bf:f1/LL copy.xlsx:LL-1")->msg.en,
            "Expiry date (01 Jan 2024) is earlier than the issue date (01 Jan 2025) in "
            "LL copy.xlsx, LL.xlsx");
}

}  // namespace
}  // namespace brinmar
