/*
 * Holds the mail file writer and readers to exact headers, attachment names and bytes, and error
 * codes. Built drafts are read back through readHeader and, for their attachments, through
 * Python's email package, so the writer is not judged by this program's own reader alone. The .eml
 * reader is compared with the same package and the .msg reader with msgconvert, besides the values
 * written out in the tests. Outside programs get their input as files under the test root and
 * answer on their output. Attachment bytes are compared as hex text, because a JSON string cannot
 * carry arbitrary bytes.
 */
#include "app/mailfile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/testroot.h"
#include "platform/base64.h"
#include "platform/json.h"
#include "platform/process.h"
#include "platform/test_msg.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

namespace fs = std::filesystem;

// A fixed UTC instant, so the Date header can be compared as a whole string.
const Time kWhen = Time::fromCivil(2024, 3, 5, 9, 7, 0, 0, 0);

// The header names of a built file, in order, and the value of each.
std::vector<std::pair<std::string, std::string>> headers(std::string_view eml) {
  // An unreadable header gives an empty list, so the caller's comparison of names fails instead of
  // the test reading through an empty result.
  auto h = readHeader(eml);
  return h ? h->first.fields : std::vector<std::pair<std::string, std::string>>{};
}

std::string hex(std::string_view s) { return hexEncode(s); }

// Line breaks inside an address or a reply id must not start a new header line: the text after
// them stays in the same value, and no Bcc appears among the names.
TEST(BuildEML, HeaderOrderSubjectAndAddresses) {
  // The inputs cover a blank entry, text that is no address, a name outside ASCII, and names with
  // a comma, which must not be split into two addresses.
  Draft d{.account = "Master <master@ship.example>",
          .to = {"agent@port.example", "  ", "Port Agent\r\nBcc: spy@evil.example",
                 "Иван <ivan@port.example>"},
          .cc = {"\"Ops, Desk\" <ops@line.example>", "\"Пётр, Ops\" <p@line.example>"},
          .subject = "Crew list — MV Example",
          .body = "Hello",
          .inReplyTo = "<a@b>\r\nBcc: spy@evil.example"};
  auto eml = BuildEML(kWhen, d);
  ASSERT_TRUE(eml);
  std::vector<std::string> names;
  for (const auto& [k, v] : headers(*eml)) names.push_back(k);
  // The whole list is compared, so an extra, missing or moved header fails here.
  EXPECT_EQ(names,
            (std::vector<std::string>{"X-Unsent", "From", "To", "Cc", "Subject", "Date",
                                      "In-Reply-To", "MIME-Version", "X-Mailer", "Content-Type"}));
  auto h = readHeader(*eml)->first;
  EXPECT_EQ(h.get("From"), "\"Master\" <master@ship.example>");
  // The blank entry is gone and the unparsable one is kept as text with its CR LF removed, which
  // is why "Agent" and "Bcc" run together.
  EXPECT_EQ(h.get("To"),
            "<agent@port.example>, Port AgentBcc: spy@evil.example, "
            "=?utf-8?q?=D0=98=D0=B2=D0=B0=D0=BD?= "
            "<ivan@port.example>");
  // A comma in an ASCII name only needs quotes. Outside ASCII the name with the comma is expected
  // in base64, while the plain "Иван" above is expected in the q form.
  EXPECT_EQ(h.get("Cc"), "\"Ops, Desk\" <ops@line.example>, =?utf-8?b?" +
                             base64Encode("Пётр, Ops") + "?= <p@line.example>");
  // In the q form a space is written as an underscore and the dash as its three UTF-8 bytes, E2 80
  // 94. Only the start of the value is compared.
  EXPECT_TRUE(h.get("Subject").starts_with("=?utf-8?q?Crew_list_=E2=80=94")) << h.get("Subject");
  EXPECT_EQ(h.get("Date"), "Tue, 05 Mar 2024 09:07:00 +0000");
  EXPECT_EQ(h.get("In-Reply-To"), "<a@b>Bcc: spy@evil.example");
  EXPECT_EQ(h.get("X-Mailer"), "Brinmar Docs 1.0.0");
  const std::string ct = h.get("Content-Type");
  ASSERT_TRUE(ct.starts_with("multipart/mixed; boundary=")) << ct;
  const std::string b = ct.substr(ct.find('=') + 1);
  // Sixty hex digits, that is 30 bytes. The value differs between runs, so only its length and
  // alphabet are checked.
  EXPECT_EQ(b.size(), 60u);
  EXPECT_EQ(b.find_first_not_of("0123456789abcdef"), std::string::npos);

  auto bare = BuildEML(kWhen, Draft{.subject = "Plain ASCII subject"});
  ASSERT_TRUE(bare);
  EXPECT_EQ(readHeader(*bare)->first.get("Subject"), "Plain ASCII subject");
  names.clear();
  for (const auto& [k, v] : headers(*BuildEML(kWhen, Draft{}))) names.push_back(k);
  // Empty draft fields leave their headers out altogether: no From, To, Cc, Subject or In-Reply-To
  // with an empty value.
  EXPECT_EQ(names, (std::vector<std::string>{"X-Unsent", "Date", "MIME-Version", "X-Mailer",
                                             "Content-Type"}));
}

// Checks the attachment layout byte by byte where it matters, then lets Python decode the whole
// file, and last tries a path that does not exist.
TEST(BuildEML, AttachmentsReadBackInPython) {
  const std::string root = freshTestRoot();
  // The cases are a name with a space and content with a zero byte, a name outside ASCII, content
  // that fills one base64 line exactly, and an empty file. The explicit length 12 keeps the zero
  // byte, where a plain C string would end.
  struct File {
    std::string name, bytes;
  } files[] = {{"crew list.pdf", std::string("%PDF-1.4\n\0\xff", 12)},
               {"Судовая роль.docx", std::string(5000, 'x')},
               {"one.zip", std::string(57, 'z')},
               {"empty.xlsx", ""}};
  Draft d{.to = {"agent@port.example"}, .subject = "Forms", .body = "Line one\nLine two\r\n"};
  for (const File& f : files) {
    writeText(root + "/" + f.name, f.bytes);
    d.attach.push_back(root + "/" + f.name);
  }
  auto eml = BuildEML(kWhen, d);
  ASSERT_TRUE(eml);
  EXPECT_NE(eml->find("filename=\"crew list.pdf\""), std::string::npos);
  EXPECT_NE(eml->find("filename*=utf-8''%D0%A1"), std::string::npos);
  // A name without spaces stands unquoted in the Content-Type parameter, unlike "crew list.pdf"
  // above.
  const size_t zipAt = eml->find("Content-Type: application/zip; name=one.zip\r\n\r\n");
  ASSERT_NE(zipAt, std::string::npos);
  const size_t line = eml->find("\r\n\r\n", zipAt) + 4;
  // Base64 turns 3 bytes into 4 characters, so 57 bytes make 19 groups and 19 * 4 = 76 characters,
  // a full line with no padding.
  EXPECT_EQ(eml->find("\r\n", line) - line, 76u) << "57 bytes give one line of 76";
  // One CR LF ends the base64 line and the next one stands before the boundary. A full last line
  // must not add another empty line between them.
  EXPECT_EQ(eml->substr(line + 76, 6), "\r\n\r\n--");
  EXPECT_NE(eml->find("name=empty.xlsx\r\n\r\n\r\n\r\n--"), std::string::npos)
      << "an empty file gives one empty line";
  writeText(root + "/mail.eml", *eml);
  const char* script = R"(
import email, email.policy, json, sys
m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=email.policy.default)
out = {'defects': len(m.defects), 'files': {}, 'text': ''}
for p in m.walk():
    out['defects'] += len(p.defects)
    if p.is_multipart(): continue
    if p.get_filename() is not None: out['files'][p.get_filename()] = p.get_payload(decode=True).hex()
    else: out['text'] = p.get_content()
print(json.dumps(out))
)";
  auto py = runOutput({"/usr/bin/python3", "-c", script, root + "/mail.eml"}, 1 << 20);
  ASSERT_TRUE(py) << py.error().text();
  auto j = jsonParse(*py);
  ASSERT_TRUE(j);
  // Python records departures from the MIME format as defects instead of failing, so the sum over
  // the message and its parts has to be zero.
  EXPECT_EQ((*j)["defects"], 0);
  // The bare LF has become CR LF, and the CR LF already in the body was not doubled.
  EXPECT_EQ((*j)["text"], "Line one\r\nLine two\r\n");
  for (const File& f : files) EXPECT_EQ((*j)["files"][f.name], hex(f.bytes)) << f.name;

  // This file was never written. One unreadable attachment fails the whole draft, and the error
  // carries the base name without the directory.
  d.attach.push_back(root + "/gone.pdf");
  auto missing = BuildEML(kWhen, d);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, "attach_missing");
  EXPECT_EQ(missing.error().detail, "gone.pdf");
}

// Python's email as the oracle: every attachment's name and bytes, message/rfc822 parts
// by name only (they are taken whole, never entered).
constexpr const char* kPyAttachments = R"(
import email, email.policy, json, sys
def walk(p, out):
    ct = p.get_content_type()
    if ct.startswith('multipart/'):
        if isinstance(p.get_payload(), list):
            for s in p.get_payload(): walk(s, out)
        return
    name = p.get_filename()
    if not name and p.get_content_disposition() != 'attachment': return
    data = None if p.is_multipart() else (p.get_payload(decode=True) or b'').hex()
    out.append([name or 'attachment', data])
res = {}
for path in sys.argv[1:]:
    m = email.message_from_bytes(open(path, 'rb').read(), policy=email.policy.default)
    out = []
    walk(m, out)
    frm = m['from'].addresses[0].addr_spec if m['from'] and m['from'].addresses else ''
    res[path] = {'atts': out, 'subject': str(m['subject'] or ''), 'from': frm}
print(json.dumps(res))
)";

// One Python run handles all the paths and gives an object keyed by path. A failed run is recorded
// as a test failure and gives an empty object, so the caller still gets a value to index.
Json pyAttachments(const std::vector<std::string>& paths) {
  std::vector<std::string> argv = {"/usr/bin/python3", "-c", kPyAttachments};
  argv.insert(argv.end(), paths.begin(), paths.end());
  auto py = runOutput(argv, 64 << 20, std::chrono::seconds(60));
  EXPECT_TRUE(py) << (py ? "" : py.error().text());
  auto j = py ? jsonParse(*py) : std::nullopt;
  return j ? *j : Json::object();
}

// Names, bytes and order must all agree. The size check has to stop the function first, because
// the loop indexes both lists by the same number.
void expectSame(const MailFile& f, const Json& want) {
  ASSERT_EQ(f.atts.size(), want["atts"].size());
  for (size_t i = 0; i < f.atts.size(); ++i) {
    SCOPED_TRACE(f.atts[i].name);
    EXPECT_EQ(f.atts[i].name, want["atts"][i][0].get<std::string>());
    // Null marks a part that Python has parsed into further parts, such as an attached message. It
    // has no single decoded payload there, so only its name is compared.
    if (!want["atts"][i][1].is_null())
      EXPECT_EQ(hex(f.atts[i].data), want["atts"][i][1].get<std::string>());
  }
}

TEST(ParseEMLFull, AgreesWithPythonOnItsTestMessages) {
  const fs::path dir = "/usr/lib/python3.11/test/test_email/data";
  if (!fs::exists(dir)) GTEST_SKIP() << "libpython3.11-testsuite is not installed";
  std::vector<std::string> paths;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().starts_with("msg_")) paths.push_back(e.path().string());
  // A directory iterator promises no order; sorting makes runs and their failure traces
  // repeatable.
  std::sort(paths.begin(), paths.end());
  const Json want = pyAttachments(paths);
  int withAtts = 0;
  for (const std::string& p : paths) {
    SCOPED_TRACE(p);
    auto f = parseEMLFull(readText(p));
    ASSERT_TRUE(f) << f.error().code;
    expectSame(*f, want[p]);
    if (!f->atts.empty()) ++withAtts;
    // Python keeps a folded line's tab; a sender without a domain is no address here.
    std::string subject = want[p]["subject"].get<std::string>();
    std::replace(subject.begin(), subject.end(), '\t', ' ');
    EXPECT_EQ(f->item.subject, subject);
    const std::string from = want[p]["from"].get<std::string>();
    if (from.find('@') != std::string::npos) EXPECT_EQ(f->item.senderAddr, from);
  }
  // Guards against passing with nothing compared: at least eight of the messages must really have
  // given attachments.
  EXPECT_GE(withAtts, 8);
}

// One message with three nested multiparts. It mixes an inline image, a spaced base64 body, an
// attachment without a name and one with broken base64.
TEST(ParseEMLFull, PartsAsTheFormsArrive) {
  const std::string root = freshTestRoot();
  const std::string pdf = "%PDF-1.4 form";
  const std::string b64 = base64Encode(pdf);
  // The space and tab go in after the first group of four characters; the decoder has to skip them
  // and still give the same bytes.
  const std::string spaced = b64.substr(0, 4) + " \t" + b64.substr(4);
  const std::string mail =
      "From: =?utf-8?q?=D0=90=D0=B3=D0=B5=D0=BD=D1=82?= <agent@port.example>\r\n"
      "To: Master <master@ship.example>\r\nSubject: =?x-unknown?q?abc?=\r\n"
      "Date: Fri, 14 Mar 2025 09:30:00 +0400\r\nMessage-Id:  <m1@port.example> \r\n"
      "Content-Type: multipart/mixed; boundary=OUT\r\n\r\n"
      "--OUT\r\nContent-Type: multipart/alternative; boundary=ALT\r\n\r\n"
      "--ALT\r\nContent-Type: text/plain\r\n\r\nbody\r\n"
      "--ALT\r\nContent-Type: multipart/related; boundary=REL\r\n\r\n"
      "--REL\r\nContent-Type: text/html\r\n\r\n<p>x</p>\r\n"
      "--REL\r\nContent-Type: image/png; name=logo.png\r\nContent-Transfer-Encoding: "
      "base64\r\n\r\niVBO\r\n--REL--\r\n--ALT--\r\n"
      "--OUT\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment; "
      "filename=\"crew list.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
      spaced +
      "\r\n--OUT\r\nContent-Type: application/octet-stream\r\nContent-Disposition: "
      "attachment\r\n\r\nraw\r\n"
      "--OUT\r\nContent-Type: application/pdf; name=broken.pdf\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\nJVBE*Rg==\r\n--OUT--\r\n";
  writeText(root + "/m.eml", mail);
  auto f = parseEMLFull(mail);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->item.senderName, "Агент");
  EXPECT_EQ(f->item.senderAddr, "agent@port.example");
  // The charset is unknown, so the encoded word stays as written and the subject is not lost.
  EXPECT_EQ(f->item.subject, "=?x-unknown?q?abc?=");
  EXPECT_EQ(f->item.to, "Master <master@ship.example>");
  EXPECT_EQ(f->item.messageId, "<m1@port.example>");
  // 09:30 at +0400 is 05:30 UTC.
  EXPECT_EQ(f->item.received, Time::fromCivil(2025, 3, 14, 5, 30, 0, 0, 0));
  // The order is depth first: logo.png sits two levels down in the first outer part, so it comes
  // before the PDF beside that part. The plain and HTML texts have no name and are not
  // attachments.
  ASSERT_EQ(f->atts.size(), 4u);
  EXPECT_EQ(f->atts[0].name, "logo.png");
  EXPECT_EQ(f->atts[1].name, "crew list.pdf");
  EXPECT_EQ(f->atts[1].data, pdf);
  // The part is marked as an attachment but gives no file name, so it gets this fixed one.
  EXPECT_EQ(f->atts[2].name, "attachment");
  EXPECT_EQ(f->atts[2].data, "raw");
  // A broken encoding is reported, never handed on cut.
  EXPECT_EQ(f->atts[3].name, "broken.pdf");
  // The asterisk in "JVBE*Rg==" is outside the base64 alphabet.
  ASSERT_TRUE(f->atts[3].err);
  EXPECT_EQ(f->atts[3].err->code, "bad_file");
  // Python agrees on the parts it can read.
  const Json want = pyAttachments({root + "/m.eml"})[root + "/m.eml"];
  // Python lists the broken part too, but its bytes for it are no measure here, so the loop stops
  // after the first three.
  ASSERT_EQ(want["atts"].size(), 4u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(f->atts[i].name, want["atts"][i][0].get<std::string>());
    EXPECT_EQ(hex(f->atts[i].data), want["atts"][i][1].get<std::string>());
  }

  auto empty = parseEMLFull("");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().code, "eml_bad");
  // A message without attachments is a success with an empty list; only an unreadable header is an
  // error.
  EXPECT_EQ(parseEMLFull("Subject: x\r\n\r\nonly text\r\n")->atts.size(), 0u);
}

TEST(DecodeBytes, LimitsAndEncodings) {
  // An empty code means the case must succeed. The encoding name is taken without regard to case
  // or outer spaces, as " Base64 " shows. In the quoted-printable case "=3D" becomes "=", and the
  // "=" at the line end joins "b" and "c".
  struct Case {
    std::string body, enc, want, code;
  } cases[] = {
      {"QUJD\r\nREVG", "base64", "ABCDEF", ""}, {"QU JD\tRA==", " Base64 ", "ABCD", ""},
      {"QUJDRA", "base64", "ABCD", ""},  // missing padding is read as mail programs do
      {"QUJ$RA==", "base64", "", "bad_file"},   {"a=3Db=\r\nc", "quoted-printable", "a=bc", ""},
      {"as is", "8bit", "as is", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    auto got = decodeBytes(c.body, c.enc);
    if (c.code.empty()) {
      ASSERT_TRUE(got) << got.error().code;
      EXPECT_EQ(*got, c.want);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().code, c.code);
    }
  }
  // Past 64 MiB a part is refused whole, never cut.
  const std::string big(kMailPartLimit / 3 * 4 + 8, 'A');
  // The limit applies to the decoded size: 67,108,864 / 3 * 4 + 8 is 89,478,492 characters, which
  // decode to 67,108,869 bytes, five over the limit.
  EXPECT_EQ(decodeBytes(big, "base64").error().code, "too_big");
  // Unencoded bodies are measured as they are: one byte over is refused, and exactly the limit on
  // the next line is accepted.
  EXPECT_EQ(decodeBytes(big.substr(0, kMailPartLimit + 1), "7bit").error().code, "too_big");
  EXPECT_TRUE(decodeBytes(big.substr(0, kMailPartLimit), "7bit"));
}

// An attachment's property stream: a header of 8 bytes, then PidTagAttachMethod 1 (by value).
std::string attachProps() {
  // After the header comes one 16-byte entry: 4 bytes of tag, 4 of flags and 8 of value, lowest
  // byte first, 24 bytes in all. The explicit lengths keep the zero bytes inside the literals.
  std::string p(8, '\0');
  const std::string tag("\x03\x00\x05\x37", 4), flags("\x06\x00\x00\x00", 4);
  return p + tag + flags + std::string("\x01\0\0\0\0\0\0\0", 8);
}

// Builds four attachments: one with a UTF-16 name, one with an 8-bit name, an embedded message and
// one without data. Only the first two are files with content.
TEST(ParseMSGFull, ItemAndAttachmentsCrossCheckedWithMsgconvert) {
  const std::string root = freshTestRoot();
  const std::string pdf = "%PDF-1.4\n" + std::string(3000, 'p');
  const std::string xls = std::string("\xD0\xCF\x11\xE0", 4) + std::string(100, '\0');
  const std::string a0 = "__attach_version1.0_#00000000/", a1 = "__attach_version1.0_#00000001/",
                    a2 = "__attach_version1.0_#00000002/", a3 = "__attach_version1.0_#00000003/";
  MsgFile f;
  f.unicode(0x0037, u"Crew list — MV Example")
      .unicode(0x0C1A, u"Port Agent")
      .unicode(0x5D01, u"")
      .unicode(0x0C1F, u"agent@port.example")
      .unicode(0x0E04, u"Master")
      .unicode(0x0E03, u"Ops Desk")
      .stream(a0 + "__properties_version1.0", attachProps())
      .stream(a0 + "__substg1.0_3707001F", std::string("c\0r\0e\0w\0.\0p\0d\0f\0", 16))
      .stream(a0 + "__substg1.0_37010102", pdf)
      .stream(a1 + "__properties_version1.0", attachProps())
      .stream(a1 + "__substg1.0_3704001E", std::string("CREW.XLS\0", 9))
      .stream(a1 + "__substg1.0_37010102", xls)
      .stream(a2 + "__substg1.0_3707001E", std::string("embedded.msg"))
      .stream(a2 + "__substg1.0_3701000D/__substg1.0_0037001E", "inner")
      .stream(a3 + "__substg1.0_3707001E", "nodata.pdf");
  const std::string bytes = f.bytes();
  auto m = parseMSGFull(bytes);
  ASSERT_TRUE(m) << m.error().text();
  EXPECT_EQ(m->item.subject, "Crew list — MV Example");
  EXPECT_EQ(m->item.senderName, "Port Agent");
  // Property 5D01 is present but empty, so the address has to come from 0C1F.
  EXPECT_EQ(m->item.senderAddr, "agent@port.example");
  EXPECT_EQ(m->item.to, "Master");
  EXPECT_EQ(m->item.cc, "Ops Desk");
  // The embedded message keeps its content in a nested storage instead of a binary stream, and the
  // last attachment has no content, so both are left out.
  ASSERT_EQ(m->atts.size(), 2u);
  EXPECT_EQ(m->atts[0].name, "crew.pdf");
  EXPECT_EQ(m->atts[0].data, pdf);
  // The stored name is nine bytes with its closing zero, which must not end up in the result.
  EXPECT_EQ(m->atts[1].name, "CREW.XLS");
  EXPECT_EQ(m->atts[1].data, xls);

  writeText(root + "/in.msg", bytes);
  auto conv = runOutput({"msgconvert", "--outfile", root + "/out.eml", root + "/in.msg"}, 1 << 16,
                        std::chrono::seconds(60));
  // Only a program that cannot be started skips the rest; a started one that fails is a test
  // failure. The checks above have already run by then.
  if (!conv && conv.error().code == "spawn_fail") GTEST_SKIP() << "msgconvert is not installed";
  ASSERT_TRUE(conv) << conv.error().text();
  auto e = parseEMLFull(readText(root + "/out.eml"));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->item.subject, m->item.subject);
  std::vector<std::pair<std::string, std::string>> got, want;
  for (const mailAtt& a : m->atts) got.emplace_back(a.name, hex(a.data));
  // The converter may write out the two attachments the .msg reader leaves out, so they are
  // removed before names, bytes and order are compared.
  for (const mailAtt& a : e->atts)
    if (a.name != "embedded.msg" && a.name != "nodata.pdf") want.emplace_back(a.name, hex(a.data));
  EXPECT_EQ(got, want);
}

TEST(ParseMSGFull, CodePagesAndDamage) {
  MsgFile f;
  // Six bytes in Windows code page 1251, named by the fixed property, must come out as the six
  // letters of "Привет".
  f.ansi(0x0037, "\xCF\xF0\xE8\xE2\xE5\xF2").ansi(0x5D01, "no-at-sign").fixed(0x3FFD, 0x0003, 1251);
  auto m = parseMSGFull(f.bytes());
  ASSERT_TRUE(m);
  EXPECT_EQ(m->item.subject, "Привет");
  EXPECT_EQ(m->item.senderAddr, "no-at-sign");  // no address elsewhere: the SMTP text stays

  struct Case {
    std::string bytes, detail;
  } cases[] = {{"", ""}, {"Subject: not a compound file\r\n\r\n", ""}};
  for (const Case& c : cases) {
    auto r = parseMSGFull(c.bytes);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, "msg_bad");
    EXPECT_FALSE(r.error().detail.empty());
  }
  const std::string good = f.bytes();
  // Inverts one byte at a time. The step of 61 shares no factor with the 512-byte sectors of a
  // compound file, so the damage falls at changing places within them.
  for (size_t at = 0; at < good.size(); at += 61) {
    std::string bad = good;
    bad[at] = char(~bad[at]);
    auto r = parseMSGFull(bad);
    // A flipped byte may sit where it does no harm, so success is accepted too. The rule is that
    // the reader returns, and that a failure carries its own code.
    if (!r) {
      EXPECT_EQ(r.error().code, "msg_bad");
    }
  }
}

}  // namespace
}  // namespace brinmar::docs
