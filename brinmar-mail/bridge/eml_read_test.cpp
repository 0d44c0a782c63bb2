/*
 * Holds the mail reader to tables of literal inputs and wanted results, from whole mails down to
 * single encoded words, addresses and charsets. Most whole mails go through parse, which reports a
 * failed read and still hands back an item, while the tests that expect a failure or want
 * attachment sizes call ParseEML or ParseEMLSized themselves. The later tests call decodePart,
 * htmlToText and the shared MIME text helpers directly, so a fault there can be told from one in
 * the part walk. One test reads its mails and its table from disk and needs the source tree at
 * BRINMAR_SOURCE_DIR. The tests share no state and can run in any order.
 */
#include "bridge/eml_read.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/json.h"
#include "platform/mime_text.h"
#include "platform/text.h"

namespace brinmar {
namespace {

// For input that must be readable: a failure is recorded with the reader's own error text, and the
// empty item returned lets the caller's other checks run without a null to guard against.
MailItem parse(std::string_view eml) {
  auto m = ParseEML(eml);
  EXPECT_TRUE(m.has_value()) << (m ? "" : m.error().text());
  return m ? *m : MailItem{};
}

TEST(ReadHeader, RefusesOnlyAnEmptyFile) {
  struct Case {
    std::string_view in;
    bool ok;
    std::string_view subject, body;
  };
  // The cases fix where the header ends. A line that is neither a field nor a continuation starts
  // the body at once and is kept, so "no colon here" and the empty line after it both show up in
  // the body. Three kinds of line are passed over without ending the header: a continuation with
  // nothing before it, an mbox "From " line, and a line with an empty name before its colon.
  const Case cases[] = {
      {"", false, "", ""},
      {"Subject: a\r\nno colon here\r\n\r\nbody", true, "a", "no colon here\n\nbody"},
      {" Subject: folded first line\r\n\r\nbody", true, "", "body"},
      {"From x@y Fri Mar 14 09:30:00 2025\nSubject: mbox\n\nbody", true, "mbox", "body"},
      {"Subject: a\r\n: no name\r\nFrom a@b Fri\r\nTo: c\r\n\r\nbody", true, "a", "body"},
      {"Subject: a\r\nDear Master,\r\nsee below", true, "a", "Dear Master,\nsee below"},
      {"Dear Master,\nno header at all", true, "", "Dear Master,\nno header at all"},
      {"Subject: only headers", true, "only headers", ""},  // no empty line: empty body
      {"Subject: a\r\n  b\r\n\tc\r\n\r\nbody\r\n", true, "a b c", "body\n"},
      {"Subject : spaced\n\nLF only\n", true, "spaced", "LF only\n"},
      {"\r\nno headers at all", true, "", "no headers at all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    // ParseEML is called directly because the empty file is expected to fail, which parse would
    // report as an error.
    auto m = ParseEML(c.in);
    ASSERT_EQ(m.has_value(), c.ok);
    if (!m) {
      EXPECT_EQ(m.error().code, "eml_bad");
      EXPECT_FALSE(m.error().detail.empty());
      continue;
    }
    EXPECT_EQ(m->subject, c.subject);
    EXPECT_EQ(m->body, c.body);
    EXPECT_EQ(m->folder, "file");
    EXPECT_EQ(m->source, "file");
    // The size counts the raw input, so a CR LF counts as two bytes here although the body shows
    // it as one LF.
    EXPECT_EQ(m->size, int64_t(c.in.size()));
  }
}

TEST(ParseMailDate, ReadsItsOwnOffset) {
  struct Case {
    std::string_view in, want;  // want: RFC 3339, empty for none
  };
  // The wanted text keeps the offset the mail was written with instead of moving it to UTC. The
  // last two digits of an offset are its minutes: "-600" is 6 hours and 0 minutes, while "+0960"
  // is refused because 60 is no minute count. The weekday and the seconds may be left out, and a
  // comment after the offset is passed over.
  const Case cases[] = {
      {"Fri, 14 Mar 2025 09:30:00 +0400", "2025-03-14T09:30:00+04:00"},
      {"14 Mar 2025 09:30 GMT", "2025-03-14T09:30:00Z"},
      {"Mon, 3 Feb 2025 1:02:03 -0500 (EST)", "2025-02-03T01:02:03-05:00"},
      {"Tue, 4 MAR 25 23:59:59 +0000", "2025-03-04T23:59:59Z"},  // two-digit year
      {"Sat, 1 Mar 2025 10:00:00 PST", "2025-03-01T10:00:00-08:00"},
      {"Fri, 14 Mar 2025 09:30:00 -600", "2025-03-14T09:30:00-06:00"},  // obsolete three digits
      {"Fri, 14 Mar 2025 09:30:00 +0960", ""},
      {"Fri, 30 Feb 2025 09:30:00 +0000", ""},  // no such day
      {"Fri, 14 Mar 2025 25:30:00 +0000", ""},
      {"yesterday", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    auto t = parseMailDate(c.in);
    EXPECT_EQ(t ? formatRFC3339(*t) : "", c.want);
  }
  // A mail without a Date field is still read; its missing time shows as a zero time, so users of
  // received must test isZero first.
  EXPECT_TRUE(parse("Subject: x\r\n\r\n").received.isZero());
}

TEST(ParseEML, ImportanceAndBulkMarks) {
  struct Case {
    std::string_view headers;
    int importance;
    bool bulk;
  };
  // Importance has two outcomes, 2 for high and 1 for the rest, and a mail marked low stays at 1.
  // A bulk mark needs a value that says something: an empty List-Id, "Auto-Submitted: no" and
  // "Precedence: first-class" all leave the mail unmarked.
  const Case cases[] = {
      {"X-Priority: 1 (Highest)\r\n", 2, false},
      {"X-Priority: 2\r\n", 2, false},
      {"Importance: High\r\n", 2, false},
      {"Importance: urgent\r\n", 2, false},
      {"X-Priority: 3\r\nImportance: normal\r\n", 1, false},
      {"X-Priority: 5\r\nImportance: low\r\n", 1, false},  // never marked low
      {"List-Unsubscribe: <mailto:u@x>\r\n", 1, true},
      {"List-Id: ops.fleet\r\n", 1, true},
      {"List-Id: \r\n", 1, false},
      {"Precedence: Bulk\r\n", 1, true},
      {"Precedence: first-class\r\n", 1, false},
      {"Auto-Submitted: no\r\n", 1, false},
      {"Auto-Submitted: auto-replied\r\n", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.headers);
    // Each header text ends with its own CR LF, so the CR LF after the placeholder forms the empty
    // line that ends the header.
    const MailItem m = parse(fmt::format("Subject: s\r\n{}\r\nbody", c.headers));
    EXPECT_EQ(m.importance, c.importance);
    EXPECT_EQ(m.bulk, c.bulk);
  }
}

TEST(ParseEML, SenderRecipientsAndIds) {
  const MailItem m = parse(
      "From: =?utf-8?b?0JjQstCw0L0=?= <Ivan@Port.example>\r\n"
      "To: =?koi8-r?q?=F0=D2=C9=D7=C5=D4?= <a@x>, b@y\r\n"
      "Cc: \"Agent\" <agent@z>\r\n"
      "Subject: =?utf-8?q?Re:_caf=C3=A9?= =?utf-8?q?_ok?=\r\n"
      "Message-ID:  <id-1@host>  \r\n"
      "\r\nhi");
  // The sender is split into name and address, while To and Cc below stay one text with encoded
  // words decoded in place, which is why the quotes around "Agent" survive.
  EXPECT_EQ(m.senderName, "Иван");
  EXPECT_EQ(m.senderAddr, "Ivan@Port.example");
  EXPECT_EQ(m.to, "Привет <a@x>, b@y");
  EXPECT_EQ(m.cc, "\"Agent\" <agent@z>");
  EXPECT_EQ(m.subject, "Re: café ok");  // blanks between encoded words dropped
  EXPECT_EQ(m.messageId, "<id-1@host>");

  // A From value that holds no address is not lost: all of it becomes the name and the address
  // stays empty.
  const MailItem nameOnly = parse("From: Harbour Master\r\n\r\n");
  EXPECT_EQ(nameOnly.senderName, "Harbour Master");
  EXPECT_EQ(nameOnly.senderAddr, "");
}

TEST(ParseEML, PicksTextAndListsAttachments) {
  struct Case {
    std::string_view name, eml, body;
    std::vector<std::string> attach;
  };
  // A plain text part with a name is the body while no body has been found, and a file once an
  // HTML part has supplied one; compare notes.txt with the second log.txt. The line break before a
  // delimiter belongs to the delimiter, so a body taken from a closed part ends without a newline.
  // In the quoted-printable case the "=" at the line end joins two lines, and the blanks before
  // the last line break are dropped. A part marked as attachment but without a name is listed as
  // "attachment".
  const Case cases[] = {
      {"alternative keeps the plain part",
       "Content-Type: multipart/alternative; boundary=b\r\n\r\n"
       "--b\r\nContent-Type: text/plain\r\n\r\nplain text\r\n"
       "--b\r\nContent-Type: text/html\r\n\r\n<p>html</p>\r\n--b--\r\n",
       "plain text",
       {}},
      {"html only becomes text",
       "Content-Type: text/html; charset=utf-8\r\n\r\n"
       "<html><head><title>t</title></head><body>Line&nbsp;one<br>Line&amp;two</body></html>",
       "Line one\nLine&two",
       {}},
      {"a text part marked attachment is no body",
       "Content-Type: multipart/mixed; boundary=\"x y\"\r\n\r\npreamble\r\n"
       "--x y\r\nContent-Type: text/plain\r\nContent-Disposition: attachment; filename=log.txt"
       "\r\n\r\nnot the body\r\n"
       "--x y\r\nContent-Type: text/plain; name=notes.txt\r\n\r\nthe body\r\n--x y--\r\n",
       "the body",
       {"log.txt"}},
      {"a named text part after an HTML body is a file",
       "Content-Type: multipart/mixed; boundary=h\r\n\r\n"
       "--h\r\nContent-Type: text/html\r\n\r\n<p>see log</p>\r\n"
       "--h\r\nContent-Type: text/plain; name=log.txt\r\n\r\nlog\r\n--h--\r\n",
       "see log",
       {"log.txt"}},
      {"named parts of an alternative are forms of the body",
       "Content-Type: multipart/alternative; boundary=a\r\n\r\n"
       "--a\r\nContent-Type: text/plain; name=m.txt\r\n\r\nplain\r\n"
       "--a\r\nContent-Type: text/html; name=m.html\r\n\r\n<p>html</p>\r\n--a--\r\n",
       "plain",
       {}},
      {"named image is an attachment, unnamed one is passed over",
       "Content-Type: multipart/mixed; boundary=q\r\n\r\n"
       "--q\r\nContent-Type: image/png; name=\"map.png\"\r\n\r\nxx\r\n"
       "--q\r\nContent-Type: image/png\r\n\r\nxx\r\n"
       "--q\r\nContent-Disposition: attachment\r\nContent-Type: application/pdf\r\n\r\nx\r\n"
       "--q--\r\n",
       "",
       {"map.png", "attachment"}},
      {"encoded names are decoded",
       "Content-Type: multipart/mixed; boundary=q\r\n\r\n"
       "--q\r\nContent-Type: application/pdf; name=\"=?utf-8?b?0J7RgtGH0ZHRgi5wZGY=?=\"\r\n\r\n"
       "x\r\n"
       "--q\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment;"
       " filename*=windows-1251''%CE%F2%F7%B8%F2.pdf\r\n\r\nx\r\n"
       "--q\r\nContent-Disposition: attachment; filename*0*=utf-8''%D0%90;"
       " filename*1=\".txt\"\r\n\r\nx\r\n--q--\r\n",
       "",
       {"Отчёт.pdf", "Отчёт.pdf", "А.txt"}},
      {"windows-1251 quoted-printable",
       "Content-Type: text/plain; charset=\"windows-1251\"\r\n"
       "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
       "=CF=F0=E8=E2=E5=F2,=\r\n =EC=E8=F0\r\n=E2=F2=EE=F0=E0=FF  \r\n",
       "Привет, мир\nвторая\n",
       {}},
      {"koi8-r base64 in a part",
       "Content-Type: multipart/mixed; boundary=k\r\n\r\n--k\r\n"
       "Content-Type: text/plain; charset=KOI8-R\r\nContent-Transfer-Encoding: base64\r\n\r\n"
       "8NLJ18XULCDNydINCtfU\r\nz9LB0Q==\r\n--k--\r\n",
       "Привет, мир\nвторая",
       {}},
      {"truncated part keeps what was read",
       "Content-Type: multipart/mixed; boundary=t\r\n\r\n--t\r\n"
       "Content-Type: text/plain\r\nContent-Transfer-Encoding: base64\r\n\r\n"
       "aGVsbG8gd29y",
       "hello wor",
       {}},
      {"bad base64 ends the text where it breaks",
       "Content-Transfer-Encoding: base64\r\n\r\naGVsbG8=!!!!d29ybGQ=",
       "hello",
       {}},
      {"missing boundary gives no text",
       "Content-Type: multipart/mixed\r\n\r\n--x\r\n\r\ntext\r\n--x--\r\n",
       "",
       {}},
      {"wrong boundary gives no text",
       "Content-Type: multipart/mixed; boundary=a\r\n\r\n--b\r\n\r\ntext\r\n--b--\r\n",
       "",
       {}},
      {"unknown charset passes the bytes",
       "Content-Type: text/plain; charset=x-unknown\r\n\r\nplain ascii",
       "plain ascii",
       {}},
      {"raw 8-bit name is replaced, never passed on",
       "Content-Type: multipart/mixed; boundary=r\r\n\r\n--r\r\n"
       "Content-Type: application/pdf; name=\"\xCE\xF2.pdf\"\r\n\r\nx\r\n--r--\r\n",
       "",
       {"\xEF\xBF\xBD\xEF\xBF\xBD.pdf"}},
      {"a line in a part header that is no header begins the part's body",
       "Content-Type: multipart/mixed; boundary=e\r\n\r\n--e\r\n\r\nfirst\r\n"
       "--e\r\nnot a header\r\n\r\nsecond\r\n--e--\r\n",
       "first",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MailItem m = parse(c.eml);
    EXPECT_EQ(m.body, c.body);
    // Names are compared as a sequence, so the list must follow the order of the parts in the
    // mail.
    EXPECT_EQ(m.attach, c.attach);
    EXPECT_TRUE(validUTF8(m.body));
  }
}

// A text part inside `levels` nested multipart entities.
std::string nested(int levels, std::string_view text) {
  // The head grows outwards to inwards and the tail is built by prepending, so the entities close
  // in reverse order: two levels open b0 then b1 and end with --b1-- then --b0--. Every level has
  // its own number, so that no closing line can end a different entity.
  std::string head = "Subject: deep\r\n", tail;
  for (int i = 0; i < levels; ++i) {
    head += fmt::format("Content-Type: multipart/mixed; boundary=b{}\r\n\r\n--b{}\r\n", i, i);
    tail = fmt::format("\r\n--b{}--\r\n", i) + tail;
  }
  return head + "Content-Type: text/plain\r\n\r\n" + std::string(text) + tail;
}

TEST(ParseEML, FollowsNestingToItsLimit) {
  // Eight nested multiparts are followed; a ninth makes the text unreachable, which gives an empty
  // body and no error, as parse would report one.
  EXPECT_EQ(parse(nested(8, "eight levels")).body, "eight levels");
  EXPECT_EQ(parse(nested(9, "nine levels")).body, "");
  // Thousands of levels end at the limit without exhausting the stack.
  EXPECT_EQ(parse(nested(5000, "deep")).body, "");
}

TEST(ParseEML, BoundsBodyAndHugeHeaders) {
  const std::string longBody(30000, 'x');
  // The text is plain ASCII, so 20000 bytes are also 20000 characters; in other texts the limit
  // counts characters and the byte size can be larger.
  EXPECT_EQ(parse("Subject: s\r\n\r\n" + longBody).body.size(), 20000u);
  const std::string huge = "Subject: " + std::string(2 << 20, 'a') + "\r\n\r\nbody";
  const MailItem m = parse(huge);
  // The body limit does not apply to headers: a subject of 2097152 characters comes back whole,
  // and the body after it is still found.
  EXPECT_EQ(m.subject.size(), size_t(2 << 20));
  EXPECT_EQ(m.body, "body");

  // A megabyte of encoded-word openings that never close, and a boundary of
  // half a megabyte over a body of dashes, are each read in one pass.
  std::string words;
  while (words.size() < (1 << 20)) words += "=?a?b?X";
  // Nothing in the text is a complete encoded word, so it must come back unchanged.
  EXPECT_EQ(parse("Subject: " + words + "\r\nTo: " + words + "\r\n\r\n").subject, words);
  const std::string dashes(1 << 19, '-');
  // The first body line is 1048576 dashes, which matches the start of the delimiter at a great
  // many positions but lacks the final x. A search that started over at each position would take
  // quadratic time here.
  const MailItem b = parse("Content-Type: multipart/mixed; boundary=\"" + dashes + "x\"\r\n\r\n" +
                           dashes + dashes + "\r\n--" + dashes + "x\r\n\r\nfound\r\n");
  // No closing delimiter follows, so the last line break belongs to the text and the newline
  // stays, unlike in a closed part.
  EXPECT_EQ(b.body, "found\n");
}

// The mail files of tests/mailfiles, one for each kind of odd mail that real
// mailboxes hold, read as the table beside them says; tests/mailfiles.sh holds
// Python's email package to the same table.
TEST(ParseEML, ReadsOddMailFilesAsOtherReadersDo) {
  const std::string dir = std::string(BRINMAR_SOURCE_DIR) + "/tests/mailfiles/";
  auto text = readFile(dir + "expect.json");
  ASSERT_TRUE(text) << text.error().text();
  auto table = jsonParse(*text);
  // An empty table would let the loop pass without reading a single mail, so it counts as a
  // failure.
  ASSERT_TRUE(table && table->is_object() && !table->empty());
  for (const auto& [file, want] : table->items()) {
    SCOPED_TRACE(file);
    auto bytes = readFile(dir + file);
    ASSERT_TRUE(bytes);
    std::vector<int64_t> sizes;
    auto m = ParseEMLSized(*bytes, &sizes);
    ASSERT_TRUE(m) << m.error().text();
    EXPECT_EQ(m->subject, want["subject"].get<std::string>());
    EXPECT_EQ(m->senderName, want["senderName"].get<std::string>());
    EXPECT_EQ(m->senderAddr, want["senderAddr"].get<std::string>());
    // Python writes UTC as +00:00.
    std::string when = want["received"].get<std::string>();
    // The last six characters are the offset, so 2025-03-14T09:30:00+00:00 becomes
    // 2025-03-14T09:30:00Z, the form formatRFC3339 gives.
    if (when.ends_with("+00:00")) when.replace(when.size() - 6, 6, "Z");
    EXPECT_EQ(m->received.isZero() ? "" : formatRFC3339(m->received), when);
    std::vector<std::pair<std::string, int64_t>> got, attach;
    // The table holds an attachment as a two-element array, the name first and then the decoded
    // size.
    for (const Json& a : want["attach"]) attach.emplace_back(a[0], a[1]);
    // The lengths must be equal before the next loop runs, since it uses one index for both
    // vectors.
    ASSERT_EQ(sizes.size(), m->attach.size());
    for (size_t i = 0; i < sizes.size(); ++i) got.emplace_back(m->attach[i], sizes[i]);
    EXPECT_EQ(got, attach);
    // The table gives just the opening of a body, so an error further down in the text would not
    // show here.
    EXPECT_TRUE(m->body.starts_with(want["bodyStart"].get<std::string>())) << m->body;
  }
}

TEST(ParseEML, AttachmentSizesUndoTheTransferEncoding) {
  const std::string eml =
      "Content-Type: multipart/mixed; boundary=s\r\n\r\n"
      "--s\r\nContent-Type: text/plain\r\n\r\nbody\r\n"
      "--s\r\nContent-Disposition: attachment; filename=a.bin\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\nAAEC\r\nAwQ=\r\n"  // 5 bytes over two lines
      "--s\r\nContent-Disposition: attachment; filename=b.txt\r\n"
      "Content-Transfer-Encoding: quoted-printable\r\n\r\na=3Db=\r\nc\r\n"  // "a=bc"
      "--s\r\nContent-Type: image/png; name=c.png\r\n\r\n12345678\r\n"
      "--s--\r\n";
  // The vector starts with a stray value to show that the reader replaces the contents and does
  // not append to them.
  std::vector<int64_t> sizes{99};
  auto m = ParseEMLSized(eml, &sizes);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->attach, (std::vector<std::string>{"a.bin", "b.txt", "c.png"}));
  // AAEC gives 3 bytes and AwQ= gives 2, which makes 5. The quoted-printable part becomes "a=bc",
  // 4 bytes, and the png has no encoding and counts as it stands. The line break before the next
  // delimiter is counted in none of them.
  EXPECT_EQ(sizes, (std::vector<int64_t>{5, 4, 8}));
  EXPECT_EQ(Json(*m), Json(parse(eml)));  // the same item without sizes
}

// Damaged base64 and uuencode, each part's size as Python's email gives its
// content (bench/mail_py.py), and text parts read the same way.
TEST(ParseEML, DamagedBase64AndUuencodeAsPythonReadsThem) {
  struct Case {
    std::string_view name, encoding, content;
    int64_t size;
  };
  // In the first case 12 usable characters give 9 bytes, the dashed line gives none, and CQoL adds
  // 3. "AAECA" and "wQFB" make 9 characters, one more than two groups of four, so the text itself
  // is kept with its line break removed, hence 9. The first character of a uuencode line is its
  // byte count plus 32: "#" is 3 and "&" is 6, so "&86)C" carries 3 real bytes and 3 zeros. A
  // block that is kept counts its raw bytes, CR LF included: 5 + 2 + 3 = 10.
  const Case cases[] = {
      {"stray blank, sign and a line of another alphabet", "base64",
       "AAEC AwQF*BgcI\r\n---- \xD0\xBA\xD0\xBE ----\r\nCQoL", 12},
      {"padding inside a group is passed over", "base64", "AA=EC", 3},
      {"one character past a group keeps the text", "base64", "AAECA\r\nwQFB", 9},
      {"uuencode", "x-uuencode", "begin 644 a\r\n#86)C\r\n`\r\nend", 3},
      {"uuencode without its end line", "UUENCODE", "begin 644 a\r\n#86)C", 3},
      {"a short uuencode line reads zeros", "x-uue", "begin 644 a\r\n&86)C\r\nend", 6},
      {"uuencode without a begin line is kept", "uue", "#86)C\r\nend", 10},
      {"uuencode broken by an empty line is kept", "x-uuencode", "begin 644 a\r\n\r\nend", 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string eml = fmt::format(
        "Content-Type: multipart/mixed; boundary=s\r\n\r\n"
        "--s\r\nContent-Type: text/plain\r\n\r\nbody\r\n"
        "--s\r\nContent-Disposition: attachment; filename=a.bin\r\n"
        "Content-Transfer-Encoding: {}\r\n\r\n{}\r\n--s--\r\n",
        c.encoding, c.content);
    std::vector<int64_t> sizes;
    ASSERT_TRUE(ParseEMLSized(eml, &sizes));
    EXPECT_EQ(sizes, std::vector<int64_t>{c.size});
  }

  const MediaType plain{.type = "text/plain", .params = {}};
  // One stray sign in base64 is passed over; written text declared base64 is kept.
  EXPECT_EQ(decodePart("Tm9vbiByZXBvcnQ6IGFs*bCB3ZWxsIG9uIGJvYXJkLg==", "base64", plain),
            "Noon report: all well on board.");
  // The blanks between the words show that this is written text, so decoding is not attempted;
  // "Hello" below has no such sign and is kept because five characters cannot end a group.
  EXPECT_EQ(decodePart("Noon report follows.", "base64", plain), "Noon report follows.");
  EXPECT_EQ(decodePart("Hello", "base64", plain), "Hello");  // one past a group
  // "%" announces 5 bytes while the 8 characters after it hold 6, so the last one is dropped and
  // the text ends at its newline.
  EXPECT_EQ(decodePart("begin 644 n.txt\n%3F]O;@H`\n`\nend\n", "x-uuencode", plain), "Noon\n");
}

// A file uuencoded into a plain text is an attachment of its name, and the text
// goes on around it; a line that only begins like one stays text.
TEST(ParseEML, ListsFilesUuencodedIntoPlainText) {
  const std::string block = "begin 644 noon report.txt\r\n%3F]O;@H`\r\n`\r\nend\r\n";
  std::vector<int64_t> sizes;
  auto m = ParseEMLSized("Subject: x\r\n\r\nBefore.\r\n" + block +
                             "After.\r\nbegin 644 is a mode\r\nM86)C\r\nend\r\n" + block,
                         &sizes);
  ASSERT_TRUE(m);
  // A recognised block disappears with all its lines, so "Before." and "After." become neighbours
  // without an empty line. The line "begin 644 is a mode" stays together with the lines below it.
  EXPECT_EQ(m->body, "Before.\nAfter.\nbegin 644 is a mode\nM86)C\nend\n");
  // The same file occurs twice and is listed twice; equal names are not merged, which keeps the
  // list in step with the sizes.
  EXPECT_EQ(m->attach, (std::vector<std::string>{"noon report.txt", "noon report.txt"}));
  EXPECT_EQ(sizes, (std::vector<int64_t>{5, 5}));
  // A body whose transfer encoding is undone first is not looked into.
  m = ParseEMLSized("Content-Transfer-Encoding: quoted-printable\r\n\r\n" + block, &sizes);
  ASSERT_TRUE(m);
  EXPECT_TRUE(m->attach.empty());
  EXPECT_TRUE(m->body.starts_with("begin 644"));
}

TEST(HtmlToText, KeepsLinesAndDropsMarkup) {
  struct Case {
    std::string_view in, want;
  };
  // An unclosed style loses just its tag and keeps its text, so a damaged mail does not lose
  // everything after it. A run of line breaks shrinks to one empty line at most. In "1 < 2 and 3 >
  // 2" the span from "<" to ">" goes as a tag, which leaves 1 and 2 with the blanks between them
  // collapsed. An unknown reference stays as written, and "&amp" is decoded even without its
  // semicolon.
  const Case cases[] = {
      {"<p>One</p><p>Two</p>", "One\nTwo"},
      {"a<BR/>b< br >c", "a\nb\nc"},
      {"<style>p{x}</style><script>alert(1)</script>kept", "kept"},
      {"<STYLE>unclosed style <b>bold</b>", "unclosed style bold"},
      {"x &lt;y&gt; &#1055;&#x440; &copy; &unknown; &amp", "x <y> Пр © &unknown; &"},
      {"a \t\xC2\xA0 b", "a b"},
      {"<div>1</div>\n\n\n\n<div>2</div>", "1\n\n2"},
      {"<h2>Title</h2>text<tr><td>c</td></tr>", "Title\ntextc"},
      {"1 < 2 and 3 > 2", "1 2"},  // as the tag pattern reads it
      {"<<<<<", "<<<<<"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(htmlToText(c.in), c.want);
  }
  // Many unclosed openings stay linear.
  std::string many;
  for (int i = 0; i < 200000; ++i) many += "<style";
  // No ">" ever closes a tag, so all 1200000 characters must come back. Slow scanning would show
  // in the running time and not in this check.
  EXPECT_EQ(htmlToText(many).size(), many.size());
}

TEST(MimeText, CharsetsByWebLabels) {
  struct Case {
    std::string_view bytes, label, want;
  };
  // Labels are matched without regard to case or surrounding blanks. A label that is not known
  // passes the bytes through, so charsetReader can return text that is not valid UTF-8, as with
  // \xFF here, and its callers must allow for that.
  const Case cases[] = {
      {"\xCF\xF0\xE8", "windows-1251", "При"},
      {"\xCF\xF0\xE8", " CP1251 ", "При"},
      {"\xF0\xD2\xC9", "koi8-r", "При"},
      {"\xF0\xD2\xC9", "koi8", "При"},
      {"\x80", "iso-8859-1", "€"},  // read as windows-1252
      {"\xBF\xE0", "iso-8859-5", "Пр"},
      {"\x8F\xE0", "cp866", "Пр"},
      {"\xFF", "x-unknown", "\xFF"},  // unknown: bytes pass
      {"\xFF", "us-ascii", "\xFF"},
      {"abc", "", "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(charsetReader(c.bytes, c.label), c.want);
  }
  // Single-byte encodings are read through a table: byte for byte as the converter
  // reads them (ICU's ibm866 moves three control bytes).
  std::string all;
  for (int b = 0; b < 256; ++b) all += char(b);
  for (std::string_view label :
       {"ibm866", "iso-8859-2", "iso-8859-6", "iso-8859-8", "iso-8859-10", "iso-8859-16", "koi8-r",
        "koi8-u", "macintosh", "windows-874", "windows-1250", "windows-1251", "windows-1252",
        "windows-1253", "windows-1255", "windows-1258", "x-mac-cyrillic"}) {
    SCOPED_TRACE(label);
    auto e = encodingForLabel(label);
    if (!e) continue;  // a label this reader does not know passes the bytes
    // A failed conversion turns into "?", which cannot equal the longer text read through the
    // table, so it fails the check.
    EXPECT_EQ(charsetReader(all + "tail", label), toUTF8(all + "tail", *e).value_or("?"));
  }
  for (std::string_view label : {"big5", "gbk", "shift_jis", "euc-kr", "iso-2022-jp",
                                 "x-mac-cyrillic", "koi8-u", "windows-874", "utf-16le"}) {
    SCOPED_TRACE(label);
    // Unlike the loop above, this one skips nothing, so a label must be known to encodingForLabel
    // to stand in this list. For utf-16le the single byte is half a unit, and a result is still
    // wanted.
    EXPECT_TRUE(toUTF8("a", *encodingForLabel(label)).has_value());
  }
}

TEST(MimeText, EncodedWords) {
  struct Case {
    std::string_view in, want;
  };
  // The blank between two encoded words is dropped, so the one in "Счёт 1" comes from the
  // underscore; a blank next to ordinary text is kept. A word with an unknown encoding letter or a
  // bad escape stays as written. The us-ascii result is split into two literals because a hex
  // escape would otherwise take the b as a further digit.
  const Case cases[] = {
      {"=?UTF-8?B?0J/RgNC40LLQtdGC?=", "Привет"},
      {"=?iso-8859-1?q?caf=E9?=", "café"},
      {"=?us-ascii?q?a=FFb?=",
       "a\xEF\xBF\xBD"
       "b"},
      {"=?windows-1251?b?0fe48g==?= =?utf-8?q?_1?=", "Счёт 1"},
      {"a =?utf-8?q?b?= c", "a b c"},
      {"=?utf-8?x?bad?= =?broken", "=?utf-8?x?bad?= =?broken"},
      {"=?utf-8?q?bad=Z?=", "=?utf-8?q?bad=Z?="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(wordDec(c.in), c.want);
  }
}

TEST(MimeText, ParsesAddresses) {
  struct Case {
    std::string_view in;
    bool ok;
    std::string_view name, addr;
  };
  // A comment after a bare address serves as its name, and quotes are removed from names and local
  // parts alike. Two addresses in one text are refused here, since a list has its own parser.
  const Case cases[] = {
      {"a@b.example", true, "", "a@b.example"},
      {"  Capt. J. Smith <master@ship.example> ", true, "Capt. J. Smith", "master@ship.example"},
      {"\"Smith, John\" <js@x>", true, "Smith, John", "js@x"},
      {"js@x (John Smith)", true, "John Smith", "js@x"},
      {"Иван <ivan@x.ru>", true, "Иван", "ivan@x.ru"},
      {"<bare@x>", true, "", "bare@x"},
      {"\"odd local\"@x", true, "", "odd local@x"},
      {"Ship's agent", false, "", ""},
      {"a@b, c@d", false, "", ""},
      {"", false, "", ""},
      {"<a@>", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    auto a = parseAddress(c.in, false);
    ASSERT_EQ(a.has_value(), c.ok);
    if (!a) continue;
    EXPECT_EQ(a->name, c.name);
    EXPECT_EQ(a->addr, c.addr);
  }
  // The group "crew" is flattened: its two members stand in the list beside c@z, and the group
  // name is no entry of its own.
  auto list = parseAddressList("crew: a@x, B <b@y>;, c@z", true);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[1].name, "B");
  EXPECT_EQ((*list)[2].addr, "c@z");
}

TEST(MimeText, MediaTypeParameters) {
  // The type is lower-cased while values keep their case. The extended name* is decoded and stored
  // under plain "name", and the piece without "=" does not stop x after it from being read.
  const MediaType mt = parseMediaType(
      "Text/Plain; charset=\"KOI8-R\"; name*=utf-8''%D0%90%20b; broken; x=\"q\\\"uote\"");
  EXPECT_EQ(mt.type, "text/plain");
  EXPECT_EQ(mt.params.at("charset"), "KOI8-R");
  EXPECT_EQ(mt.params.at("name"), "А b");
  EXPECT_EQ(mt.params.at("x"), "q\"uote");
  EXPECT_EQ(parseMediaType("").type, "");
}

}  // namespace
}  // namespace brinmar
