/*
 * Builds small compound files in memory with MsgFile and checks what ParseMSG and ParseMSGSized
 * make of them: decoded text, sender and time fallbacks, attachment names and sizes, and damaged
 * input. Tests that expect success and need only the item go through parse; those that look at the
 * error, the sizes or the raw bytes call the reader themselves. Streams are named by their full
 * path, so a test can place one inside an attachment or an embedded message. utf16le, which
 * decodes the Unicode strings, has a table of its own, and the last test reads one file on several
 * threads.
 */
#include "bridge/msg_read.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <latch>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/test_msg.h"
#include "platform/text.h"

namespace brinmar {
namespace {

// The reader matches the type together with the id, so a time written as kLong would be ignored.
constexpr uint16_t kLong = 0x0003, kTime = 0x0040;

// FILETIME of a UTC calendar time.
uint64_t filetime(int y, int mo, int d, int h, int mi) {
  // FILETIME counts 100-nanosecond steps from 1601, hence ten million per second plus the distance
  // to 1970. 1970-01-01 00:00 gives exactly 116444736000000000, the lowest value the reader
  // accepts.
  return uint64_t(Time::fromCivil(y, mo, d, h, mi).unix()) * 10000000ULL + 116444736000000000ULL;
}

// A failed read is recorded with its error text and gives an empty MailItem, so the calling test
// goes on to its own checks instead of dereferencing a missing result.
MailItem parse(const MsgFile& f) {
  auto m = ParseMSG(f.bytes());
  EXPECT_TRUE(m.has_value()) << (m ? "" : m.error().text());
  return m ? *m : MailItem{};
}

// One message with each common field set. The second attachment has only a short name, "x". The
// third is an embedded message with neither subject nor display name, so it falls back to
// "attachment" plus ".msg". UTF-16 names are given with an explicit length because a plain literal
// would end at its first NUL.
TEST(ParseMSG, UnicodeMessage) {
  MsgFile f;
  f.unicode(0x0037, u"Отчёт о прибытии")
      .unicode(0x0C1A, u"Port Agent")
      .unicode(0x5D01, u"agent@port.example")
      .unicode(0x0E04, u"Master; Chief Officer")
      .unicode(0x0E03, u"Ops")
      .unicode(0x1035, u"<m1@port.example>")
      .unicode(0x1000, u"Line 1\r\nLine 2 \U0001F6A2")
      .fixed(0x0039, kTime, filetime(2025, 3, 14, 5, 0))   // submitted
      .fixed(0x0E06, kTime, filetime(2025, 3, 14, 5, 30))  // delivered
      .fixed(0x0017, kLong, 2)
      .fixed(0x0E07, kLong, 1)  // read
      .stream("__attach_version1.0_#00000000/__substg1.0_3707001F",
              std::string("c\0r\0e\0w\0.\0p\0d\0f\0\0\0", 18))
      .stream("__attach_version1.0_#00000001/__substg1.0_3704001F", std::string("x\0", 2))
      .stream(
          "__attach_version1.0_#00000002/__substg1.0_3701000D/__attach_version1.0_#00000000/"
          "__substg1.0_3707001F",
          std::string("i\0n\0", 4))
      .stream("__nameid_version1.0/__substg1.0_00020102", "");
  // Kept in a variable because the item's size must equal the length of the whole file.
  const std::string bytes = f.bytes();
  auto got = ParseMSG(bytes);
  ASSERT_TRUE(got) << got.error().text();
  const MailItem& m = *got;
  EXPECT_EQ(m.subject, "Отчёт о прибытии");
  EXPECT_EQ(m.senderName, "Port Agent");
  EXPECT_EQ(m.senderAddr, "agent@port.example");
  EXPECT_EQ(m.to, "Master; Chief Officer");
  EXPECT_EQ(m.cc, "Ops");
  EXPECT_EQ(m.messageId, "<m1@port.example>");
  // CRLF became LF, and the surrogate pair became one four-byte UTF-8 sequence.
  EXPECT_EQ(m.body, "Line 1\nLine 2 \xF0\x9F\x9A\xA2");
  // The submit time fills received only while it is zero, but the delivery time overwrites it, so
  // 05:30 results whichever entry comes first.
  EXPECT_EQ(m.received, Time::fromCivil(2025, 3, 14, 5, 30));  // delivery wins
  EXPECT_EQ(m.importance, 2);
  // Bit 0 of 0x0E07 means read; the stored 1 therefore clears unread.
  EXPECT_FALSE(m.unread);
  // The embedded message's own attachment is not listed.
  EXPECT_EQ(m.attach, (std::vector<std::string>{"crew.pdf", "x", "attachment.msg"}));
  EXPECT_EQ(m.size, int64_t(bytes.size()));
  EXPECT_EQ(m.folder, "file");
  EXPECT_EQ(m.source, "file");
}

// Each case sends the same bytes through subject, sender name, body and attachment name, so all
// four must follow one choice of code page.
TEST(ParseMSG, EightBitStringsByCodePage) {
  struct Case {
    std::string name;
    // An empty list leaves the reader with nothing but the bytes to judge by.
    std::vector<std::pair<uint16_t, uint32_t>> pages;  // property id, value
    std::string bytes, want;
  };
  // These bytes are not valid UTF-8, so a reader that missed the code page would show windows-1252
  // letters instead of the wanted word.
  const std::string cp1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";  // Привет
  const Case cases[] = {
      {"message code page", {{0x3FFD, 1251}, {0x3FDE, 20866}}, cp1251, "Привет"},
      {"internet code page", {{0x3FDE, 20866}}, "\xF0\xD2\xC9\xD7\xC5\xD4", "Привет"},
      {"Russian locale", {{0x3FF1, 1049}}, cp1251, "Привет"},
      {"Ukrainian locale", {{0x3FF1, 0x0422}}, cp1251, "Привет"},
      {"UTF-8 code page", {{0x3FFD, 65001}}, "Привет", "Привет"},
      {"nothing: valid UTF-8 kept", {}, "Привет", "Привет"},
      {"nothing: windows-1252", {}, "caf\xE9 \x80", "café €"},
      {"English locale: windows-1252", {{0x3FF1, 1033}}, "caf\xE9", "café"},
      // German locale (windows-1252): an internet code page of UTF-8 over bytes
      // that are not UTF-8 is passed over; one of windows-1251 is the HTML's.
      {"UTF-8 internet page, German locale",
       {{0x3FDE, 65001}, {0x3FF1, 1031}},
       "Subject \xF6\xE4\xFC Subject",
       "Subject öäü Subject"},
      {"windows-1251 internet page, German locale",
       {{0x3FDE, 1251}, {0x3FF1, 1031}},
       "Subject \xF6\xE4\xFC Subject",
       "Subject öäü Subject"},
      {"UTF-8 internet page over UTF-8, Russian locale",
       {{0x3FDE, 65001}, {0x3FF1, 1049}},
       "Привет",
       "Привет"},
      {"UTF-8 message page over windows-1251, Russian locale",
       {{0x3FFD, 65001}, {0x3FF1, 1049}},
       cp1251,
       "Привет"},
      {"Greek locale", {{0x3FF1, 0x0408}}, "\xE1\xE2", "αβ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MsgFile f;
    f.ansi(0x0037, c.bytes).ansi(0x0C1A, c.bytes).ansi(0x1000, c.bytes + "\r\n");
    // The ending 001E marks an 8-bit string, which takes the code page path; 001F would be read as
    // UTF-16.
    f.stream("__attach_version1.0_#00000000/__substg1.0_3707001E", c.bytes + ".txt");
    for (auto [id, v] : c.pages) f.fixed(id, kLong, v);
    const MailItem m = parse(f);
    EXPECT_EQ(m.subject, c.want);
    EXPECT_EQ(m.senderName, c.want);
    // The CRLF added to the body must come out as a single LF.
    EXPECT_EQ(m.body, c.want + "\n");
    EXPECT_EQ(m.attach, std::vector<std::string>{c.want + ".txt"});
  }
}

// Seven attachments, each leaving out a different part of what names or sizes it, to walk through
// the fallbacks of attachmentName and attachmentSize.
TEST(ParseMSG, NamesAndSizesEveryAttachment) {
  // One more digit completes the eight-digit number of an attachment storage.
  const std::string a = "__attach_version1.0_#0000000";
  MsgFile f;
  f.stream(a + "0/__substg1.0_3707001F", std::string("l\0o\0n\0g\0.\0p\0d\0f\0", 16))
      .stream(a + "0/__substg1.0_3704001E", std::string("LONG~1.PDF\0", 11))
      .stream(a + "0/__substg1.0_37010102", std::string(1234, 'p'))
      .stream(a + "1/__substg1.0_3704001E", std::string("SHORT.TXT\0", 10))
      .stream(a + "1/__substg1.0_3001001E", std::string("Display\0", 8))
      .stream(a + "2/__substg1.0_3001001E", std::string("Display name.doc\0", 17))
      .stream(a + "3/__substg1.0_370E001E", std::string("application/pkcs7-mime\0", 23))
      .stream(a + "3/__substg1.0_37010102", "sig")
      .stream(a + "4/__substg1.0_370E001E", std::string("x-unknown/type\0", 15))
      .stream(a + "5/__substg1.0_3701000D/__substg1.0_0037001F", std::string("N\0o\0o\0n\0", 8))
      // An embedded message gives its size in its attachment's property stream.
      .stream(a + "5/__properties_version1.0",
              std::string(8, '\0') + std::string("\x03\x00\x20\x0E\x06\x00\x00\x00", 8) +
                  std::string("\x39\x30\x00\x00\x00\x00\x00\x00", 8))
      // Else by the streams of its storage, its own attachments' among them.
      .stream(a + "6/__substg1.0_3701000D/__substg1.0_1000001F", std::string("b\0", 2))
      .stream(a + "6/__substg1.0_3701000D/__attach_version1.0_#00000000/__substg1.0_37010102",
              std::string(700, 'x'))
      .stream(a + "6/__substg1.0_3001001F", std::string("F\0w\0.\0m\0s\0g\0", 12));
  std::vector<int64_t> sizes;
  auto m = ParseMSGSized(f.bytes(), &sizes);
  ASSERT_TRUE(m) << m.error().text();
  // Attachment 0 prefers its long name to LONG~1.PDF. Attachment 3 gets its extension from the
  // media type, while the unknown type of attachment 4 adds none. "Noon" is an embedded subject
  // and gains ".msg"; "Fw.msg" already ends so and stays as it is.
  EXPECT_EQ(m->attach,
            (std::vector<std::string>{"long.pdf", "SHORT.TXT", "Display name.doc", "attachment.p7m",
                                      "attachment", "Noon.msg", "Fw.msg"}));
  // Attachments 0 and 3 are sized by their data streams; 1, 2 and 4 have none and give 0.
  // Attachment 5 states its size as the bytes 39 30 00 00, little-endian 0x3039, which is 12345.
  // Attachment 6 adds up its embedded streams, 2 + 700 = 702.
  EXPECT_EQ(sizes, (std::vector<int64_t>{1234, 0, 0, 3, 0, 12345, 702}));
  // Passing no size list must not change the names.
  EXPECT_EQ(ParseMSG(f.bytes())->attach, m->attach);
}

TEST(ParseMSG, SenderAddressFallbacks) {
  // An Exchange directory name without an at sign, which the reader must not take for an address.
  const std::u16string x500 = u"/O=SHIPCO/OU=EXCHANGE/CN=RECIPIENTS/CN=MASTER";
  struct Case {
    std::string name;
    // An empty smtp or headers leaves that property out of the file, while email is written even
    // when empty.
    std::u16string smtp, email, headers;
    std::string want;
  };
  const Case cases[] = {
      {"SMTP address preferred", u"a@x.example", u"b@y.example", u"", "a@x.example"},
      {"e-mail address with an at sign", u"", u"b@y.example", u"", "b@y.example"},
      {"X.500 sender: last From line of the headers", u"", x500,
       u"Received: from x\r\nFrom: Old <old@x.example>\r\nFROM: Master <master@ship.example>\r\n",
       "master@ship.example"},
      {"X.500 sender without headers", u"", x500, u"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MsgFile f;
    if (!c.smtp.empty()) f.unicode(0x5D01, c.smtp);
    f.unicode(0x0C1F, c.email);
    if (!c.headers.empty()) f.unicode(0x007D, c.headers);
    EXPECT_EQ(parse(f).senderAddr, c.want);
  }
}

TEST(ParseMSG, TimesFlagsBulkAndBody) {
  MsgFile submitOnly;
  submitOnly.fixed(0x0039, kTime, filetime(2024, 12, 31, 23, 59)).fixed(0x0E07, kLong, 0);
  MailItem m = parse(submitOnly);
  EXPECT_EQ(m.received, Time::fromCivil(2024, 12, 31, 23, 59));
  EXPECT_TRUE(m.unread);
  EXPECT_EQ(m.importance, 1);

  MsgFile old;
  // 1000 lies far below the 1970 bound. ~0ULL turns into -1 as a signed value and is refused by
  // that same bound, so received stays zero.
  old.fixed(0x0E06, kTime, 1000).fixed(0x0039, kTime, ~0ULL);  // before 1970, beyond 9999
  EXPECT_TRUE(parse(old).received.isZero());

  MsgFile created;  // the creation time only when no other is given
  created.fixed(0x3007, kTime, filetime(2024, 6, 1, 8, 0));
  EXPECT_EQ(parse(created).received, Time::fromCivil(2024, 6, 1, 8, 0));
  // Once a submit time exists the creation time is no longer used, though it is still in the file.
  created.fixed(0x0039, kTime, filetime(2024, 6, 2, 8, 0));
  EXPECT_EQ(parse(created).received, Time::fromCivil(2024, 6, 2, 8, 0));

  MsgFile htmlOnly;
  // There is no plain body here, so the HTML is converted. The Precedence line counts as bulk
  // because a newline stands before it.
  htmlOnly.stream("__substg1.0_10130102", "<html><body><p>Noon</p><p>report</p></body></html>")
      .unicode(0x007D, u"Received: x\r\nPrecedence: bulk\r\n");
  m = parse(htmlOnly);
  EXPECT_EQ(m.body, "Noon\nreport");
  EXPECT_TRUE(m.bulk);

  MsgFile both;
  // 25000 characters are cut to the reader's limit of 20000, and the HTML is not used because the
  // plain body is not empty.
  both.unicode(0x1000, std::u16string(25000, u'x'))
      .stream("__substg1.0_10130102", "<p>html</p>")
      .unicode(0x007D, u"List-Unsubscribe: <x>\r\n");  // not after a line start
  m = parse(both);
  EXPECT_EQ(m.body, std::string(20000, 'x'));
  EXPECT_FALSE(m.bulk);
}

TEST(ParseMSG, DamagedFilesFailWithoutCrashing) {
  auto r = ParseMSG("Subject: not a compound file\r\n\r\n");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, "msg_bad");
  EXPECT_FALSE(r.error().detail.empty());
  EXPECT_EQ(ParseMSG("").error().code, "msg_bad");

  MsgFile f;
  f.unicode(0x0037, u"subject").unicode(0x1000, std::u16string(3000, u'b'));
  const std::string good = f.bytes();
  // Cuts after the first 512 bytes, in the middle and one byte short. A cut file may still be
  // readable, so success is allowed, but a failure must carry "msg_bad".
  for (size_t cut : {size_t(512), good.size() / 2, good.size() - 1}) {
    SCOPED_TRACE(cut);
    auto t = ParseMSG(good.substr(0, cut));
    if (!t) {
      EXPECT_EQ(t.error().code, "msg_bad");
    }
  }
  // Damages one byte per round. As 97 is odd, the steps fall on varying offsets within the
  // 512-byte blocks.
  for (size_t at = 0; at < good.size(); at += 97) {
    std::string bad = good;
    // Inverts all eight bits, so the byte is certain to change.
    bad[at] = char(~bad[at]);
    auto t = ParseMSG(bad);
    if (!t) {
      EXPECT_EQ(t.error().code, "msg_bad");
    } else {
      EXPECT_TRUE(validUTF8(t->subject) && validUTF8(t->body));
    }
  }
}

TEST(Utf16le, DecodesUnits) {
  struct Case {
    std::string in, want;
  };
  // The bytes 1F 04 are the unit 0x041F. The pair D83D DEA2 gives 0x10000 + 0xF400 + 0x2A2 =
  // U+1F6A2. A lone surrogate becomes U+FFFD, written EF BF BD. The literal before "A" is split
  // because the hex escape would otherwise swallow the letter.
  const Case cases[] = {
      {std::string("A\0\x1F\x04", 4), "AП"},
      {std::string("\x3D\xD8\xA2\xDE", 4), "\xF0\x9F\x9A\xA2"},  // surrogate pair
      {std::string("\x3D\xD8"
                   "A\0",
                   4),
       "\xEF\xBF\xBD"
       "A"},                                         // lone high surrogate
      {std::string("\xA2\xDE", 2), "\xEF\xBF\xBD"},  // lone low surrogate
      {std::string("A\0B", 3), "A"},                 // odd byte dropped
      {std::string("A\0\0\0\0\0", 6), "A"},          // trailing NULs
  };
  for (const Case& c : cases) EXPECT_EQ(utf16le(c.in), c.want);
}

// The first files of the process read on several threads at once, as the import's workers read
// them: each reads as one thread alone would.
TEST(ParseMSG, SeveralThreadsAtOnce) {
  MsgFile f;
  f.unicode(0x0037, u"Noon report").unicode(0x1000, u"Pos 12N 045E");
  const std::string bytes = f.bytes();
  constexpr int kThreads = 8;
  // Holds each thread until all eight have arrived, so that the reads overlap.
  std::latch start(kThreads);
  // Sized beforehand: each thread writes only its own element, which needs no lock.
  std::vector<std::string> subjects(kThreads);
  {
    // The inner scope joins the threads at its end, before subjects is read.
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        start.arrive_and_wait();
        auto m = ParseMSG(bytes);
        // A failed read leaves its error text here, so the comparison below shows the cause.
        subjects[size_t(t)] = m ? m->subject : m.error().text();
      });
    }
  }
  for (const std::string& s : subjects) EXPECT_EQ(s, "Noon report");
}

}  // namespace
}  // namespace brinmar
