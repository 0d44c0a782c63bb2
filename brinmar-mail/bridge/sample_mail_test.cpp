/*
 * Checks sample mode's mail bottom-up: first the date tokens, then the items built from the
 * tables, then mail files read from a folder. The clock is an argument wherever a table or token
 * is expanded, so each expected date follows from the `now` the test passes. Those instants are in
 * UTC while the ship's date is taken at UTC+6, which is why 06:00 stands for noon on board. The
 * folder tests write real files into a temporary directory, with small helpers that build .eml and
 * .msg bytes, and read them back through mockDirItems and mockDirAccount.
 */
#include "bridge/sample_mail.h"

#include <fmt/format.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "bridge/eml_write.h"
#include "core/demo.h"
#include "platform/test_dir.h"

namespace brinmar {
namespace {

Time at(int y, int mo, int d, int h, int mi) { return Time::fromCivil(y, mo, d, h, mi); }

// The result points into `list`, so it is valid only while that vector lives unchanged. An absent
// id gives nullptr, which the callers assert against before they read a field.
const MailItem* byId(const std::vector<MailItem>& list, std::string_view id) {
  for (const MailItem& m : list)
    if (m.id == id) return &m;
  return nullptr;
}

TEST(ExpandDates, FormsAndWorkingDays) {
  struct Case {
    Time now;
    std::string_view text, want;
  };
  const Time tue = at(2026, 3, 10, 6, 0);  // Tuesday 10 March at UTC+6
  const Case cases[] = {
      {tue, "{D-2:full}", "08 Mar 2026"},
      {tue, "{D+2:dm}", "12.03"},
      {tue, "{D+2:ru}", "12 марта"},
      {tue, "{D+1}", "11 Mar"},
      {tue, "{D+1:weird}", "11 Mar"},  // an unknown form word is the short form
      {tue, "by {D+0:full}, then {D+21}.", "by 10 Mar 2026, then 31 Mar."},
      {at(2026, 3, 12, 6, 0), "{WD+2}", "16 Mar"},            // Thursday: Saturday moves to Monday
      {at(2026, 3, 9, 6, 0), "{WD+2}", "11 Mar"},             // Monday: Wednesday stays
      {at(2026, 3, 10, 20, 0), "{D+0:full}", "11 Mar 2026"},  // already the 11th at UTC+6
      {at(2026, 12, 31, 0, 0), "{D+1:ru}", "1 января"},       // no leading zero, next year
      {tue, "{D+x} {d+1} {D1} {D+1:Full}", "{D+x} {d+1} {D1} {D+1:Full}"},  // not tokens
      {tue, "{D+99999999999}", "{D+99999999999}"},  // too many days to count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(expandDates(c.text, c.now), c.want);
  }
}

// Noon at UTC+6 is 06:00 UTC and the report is dated 06:25. At 06:20 it would lie in the future
// and is left out, giving 13 of the 14 rows; at 06:30 it is there.
TEST(MockItems, NoonRowAppearsTwentyFiveMinutesAfterNoon) {
  EXPECT_EQ(mockItems(mockSent(), "sent", at(2026, 3, 10, 6, 20)).size(), 13u);

  const auto sent = mockItems(mockSent(), "sent", at(2026, 3, 10, 6, 30));
  ASSERT_EQ(sent.size(), 14u);
  const MailItem* noon = byId(sent, "m:sent:s-noon0");
  ASSERT_NE(noon, nullptr);
  EXPECT_EQ(noon->received, at(2026, 3, 10, 6, 25));
  EXPECT_EQ(noon->subject, "Noon report MV NORTHERN TERN 10 Mar 2026");
  // The report states noon itself, 0600 UTC and 1200 local being the same instant, and not the
  // 06:25 at which the mail is dated.
  EXPECT_NE(noon->body.find("DATE/TIME UTC : 10 MAR 2026 0600 UTC\n"
                            "DATE/TIME LT  : 10 MAR 2026 1200 LT (UTC+6)\n"),
            std::string::npos)
      << noon->body;
  EXPECT_EQ(noon->body.find("{NOONDT}"), std::string::npos);
}

TEST(MockItems, TablesBuildItemsForTheirFolder) {
  const Time now = at(2026, 3, 10, 6, 30);
  const auto inbox = mockItems(mockInbox(), "inbox", now);
  const auto sent = mockItems(mockSent(), "sent", now);
  ASSERT_EQ(inbox.size(), 27u);
  // Collects the ids of both tables. A set drops duplicates, so the size of 41 (27 + 14) checked
  // below holds only if no two mails share an id.
  std::set<std::string> ids;
  for (const MailItem& m : inbox) {
    SCOPED_TRACE(m.id);
    ids.insert(m.id);
    EXPECT_EQ(m.to, demo::kShipAddr);
    EXPECT_FALSE(m.senderAddr.empty());
    EXPECT_EQ(m.source, "mock");
    EXPECT_EQ(m.folder, "inbox");
    EXPECT_EQ(m.subject.find('{'), std::string::npos);
    EXPECT_EQ(m.body.find("{D"), std::string::npos);
  }
  for (const MailItem& m : sent) {
    SCOPED_TRACE(m.id);
    ids.insert(m.id);
    EXPECT_EQ(m.senderName, "Master Northern Tern");
    EXPECT_EQ(m.senderAddr, demo::kShipAddr);
    EXPECT_NE(m.body.find(demo::signature()), std::string::npos);
  }
  EXPECT_EQ(ids.size(), 41u);

  const MailItem* eta = byId(inbox, "m:inbox:chr-eta");
  ASSERT_NE(eta, nullptr);
  EXPECT_EQ(eta->importance, 2);
  EXPECT_TRUE(eta->unread);
  // Five hours before `now`. The message id below carries this same time as Unix seconds, so it
  // moves with the clock, while the item's own id holds no time.
  EXPECT_EQ(eta->received, at(2026, 3, 10, 1, 30));
  EXPECT_EQ(eta->messageId,
            fmt::format("<chr-eta.{}@sample.brinmar.example>", at(2026, 3, 10, 1, 30).unix()));
  const MailItem* pandi = byId(inbox, "m:inbox:pandi");
  ASSERT_NE(pandi, nullptr);
  EXPECT_EQ(pandi->importance, 1);  // not given: normal
  const MailItem* crew = byId(inbox, "m:inbox:crew");
  ASSERT_NE(crew, nullptr);
  // Tuesday plus two days is Thursday 12 March, a working day, so the date is not moved on to a
  // Monday.
  EXPECT_NE(crew->body.find("by 12 Mar."), std::string::npos);  // {WD+2} on a Tuesday
  EXPECT_EQ(crew->attach, std::vector<std::string>{"Crew_change_SIN.xlsx"});
}

TEST(MockItems, SizeAndTimesOfARow) {
  const std::vector<mockMsg> table = {{.id = "x",
                                       .from = "a@b.example",
                                       .to = "someone@else.example",
                                       .body = std::string(1000, 'b'),
                                       .hoursAgo = 1.5,
                                       .attach = {"a.pdf", "b.pdf"}}};
  // The last argument is an offset of 180 minutes: 06:30:42 at UTC+3 is 03:30:42 UTC. Going back
  // 1.5 hours gives 02:00:42, and cutting the seconds gives the 02:00 expected below.
  const Time now = Time::fromCivil(2026, 3, 10, 6, 30, 42, 5, 180);
  const auto items = mockItems(table, "inbox", now);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].size, 977000);
  EXPECT_EQ(items[0].received, at(2026, 3, 10, 2, 0));  // cut to the minute
  // The row names another recipient, yet a received mail is addressed to the ship.
  EXPECT_EQ(items[0].to, demo::kShipAddr);
  EXPECT_EQ(items[0].id, "m:inbox:x");
}

// A minimal .msg file: a compound file with the subject and sender streams.
std::string msgFile(std::u16string_view subject) {
  // The memory output stays referenced here until the end, because the finished bytes are read
  // from it after the compound file is gone.
  GsfOutput* mem = gsf_output_memory_new();
  GsfOutfile* ole = gsf_outfile_msole_new(mem);
  // Writes one stream of the compound file. Each child is closed and released before the next is
  // opened.
  auto put = [&](const char* name, std::string data) {
    GsfOutput* s = gsf_outfile_new_child(ole, name, FALSE);
    gsf_output_write(s, data.size(), reinterpret_cast<const guint8*>(data.data()));
    gsf_output_close(s);
    g_object_unref(s);
  };
  std::string b;
  // Strings are stored as UTF-16 with the low byte first, whatever the byte order of the machine:
  // 'f' (0x66) becomes the bytes 66 00.
  for (char16_t c : subject) b += {char(c & 0xFF), char(c >> 8)};
  put("__substg1.0_0037001F", b);
  // Just the 32-byte header of the top-level property stream with no entries after it, so the
  // message carries no date.
  put("__properties_version1.0", std::string(32, '\0'));
  // Closing the compound file writes its remaining structure to the memory output, so it must come
  // before the bytes are fetched.
  gsf_output_close(GSF_OUTPUT(ole));
  g_object_unref(ole);
  // This pointer belongs to the memory output. The bytes are copied into `out` before the last
  // reference is dropped.
  const auto* p = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(mem));
  std::string out(reinterpret_cast<const char*>(p), size_t(gsf_output_size(mem)));
  g_object_unref(mem);
  return out;
}

// Missing parent folders are created. Binary mode keeps CRLF and .msg bytes as given, and the
// temporary stream closes at the end of its statement, so the file is complete on return.
void write(const std::filesystem::path& p, std::string_view bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// An empty date or sender leaves its header out altogether. Each header line ends in CRLF, so the
// CRLF put before the body makes the blank line that ends the headers.
std::string eml(std::string_view subject, std::string_view date, std::string_view from = "") {
  std::string s = fmt::format("Subject: {}\r\n", subject);
  if (!date.empty()) s += fmt::format("Date: {}\r\n", date);
  if (!from.empty()) s += fmt::format("From: {}\r\n", from);
  return s + "\r\nbody\r\n";
}

TEST(MockDirItems, ReadsMailFilesOfTheFolder) {
  TestDir dir("mockdir");
  const auto d = dir.path();
  write(d / "inbox" / "b.EML", eml("upper", "Tue, 10 Mar 2026 08:00:00 +0000"));
  write(d / "inbox" / "a.eml", eml("same", "Mon, 09 Mar 2026 08:00:00 +0000"));
  write(d / "inbox" / "c.msg", msgFile(u"from msg"));
  // This file and the nested one are dated 09:00, an hour after "upper", so either would show up
  // ahead of it if it were read by mistake.
  write(d / "inbox" / "note.txt", eml("text file", "Tue, 10 Mar 2026 09:00:00 +0000"));
  write(d / "inbox" / "deeper" / "x.eml", eml("nested", "Tue, 10 Mar 2026 09:00:00 +0000"));
  write(d / "inbox" / "junk.eml", "");  // does not parse
  // The same bytes as inbox/a.eml, to show what happens to a mail that lies in both places: both
  // copies are listed.
  write(d / "top.eml", eml("same", "Mon, 09 Mar 2026 08:00:00 +0000"));
  write(d / "undated.eml", eml("no date", ""));
  std::filesystem::create_directory(d / "folder.eml");  // a folder, not a file
  // Access and modification time. 1773000000 is 8 March 2026, 20:00 UTC, twelve hours before the
  // oldest dated mail, so the undated file must sort last.
  const timeval times[2] = {{1773000000, 0}, {1773000000, 0}};
  ASSERT_EQ(::utimes((d / "undated.eml").c_str(), times), 0);

  const auto inbox = mockDirItems(d.string(), "inbox");
  std::vector<std::string> subjects;
  for (const MailItem& m : inbox) subjects.push_back(m.subject);
  // Newest first; the two files dated alike keep their collection order (inbox/ before the top).
  // The .msg has no time at all and takes its file's modification time, which is now.
  ASSERT_EQ(subjects, (std::vector<std::string>{"from msg", "upper", "same", "same", "no date"}));
  EXPECT_EQ(inbox[2].id, inbox[3].id);  // identical bytes, identical id
  // The id is built from a hash of the file's content, not from its name, so renaming a file keeps
  // its id.
  EXPECT_EQ(inbox[1].id, "m:inbox:d" + shortHash(eml("upper", "Tue, 10 Mar 2026 08:00:00 +0000")));
  EXPECT_EQ(inbox[4].received, Time::fromUnix(1773000000));
  for (const MailItem& m : inbox) {
    EXPECT_TRUE(m.unread);
    EXPECT_EQ(m.source, "mock");
    EXPECT_EQ(m.folder, "inbox");
  }

  // There is no "sent" folder yet: the list is empty rather than an error, and the account falls
  // back to the fixed address.
  EXPECT_TRUE(mockDirItems(d.string(), "sent").empty());
  EXPECT_EQ(mockDirAccount(d.string()), "officer@ship.example");
  write(d / "sent" / "1.eml", eml("old", "Mon, 09 Mar 2026 08:00:00 +0000", "old@ship.example"));
  write(d / "sent" / "2.eml", eml("new", "Tue, 10 Mar 2026 08:00:00 +0000", "new@ship.example"));
  const auto sent = mockDirItems(d.string(), "sent");
  ASSERT_EQ(sent.size(), 2u);
  // The newest mail, 2.eml, comes first, and sent mail counts as read.
  EXPECT_FALSE(sent[0].unread);
  EXPECT_EQ(mockDirAccount(d.string()), "new@ship.example");

  EXPECT_TRUE(mockDirItems((d / "absent").string(), "inbox").empty());
}

TEST(MockDirItems, SkipsFilesOverTheCap) {
  TestDir dir("mockcap");
  std::string big = eml("big", "Tue, 10 Mar 2026 08:00:00 +0000");
  // One byte over the cap. The padding only lengthens the body, so the mail would still parse and
  // its size alone keeps it out.
  big.resize(kMockFileMax + 1, 'x');
  write(dir / "inbox/big.eml", big);
  write(dir / "inbox/small.eml", eml("small", "Tue, 10 Mar 2026 08:00:00 +0000"));
  const auto inbox = mockDirItems(dir.path().string(), "inbox");
  ASSERT_EQ(inbox.size(), 1u);
  EXPECT_EQ(inbox[0].subject, "small");
}

}  // namespace
}  // namespace brinmar
