/*
 * Exercises the .eml writer and the address, reply, HTML and file name helpers around it, from
 * exact header bytes up to whole messages read back by other parsers. Most tests loop over a table
 * of cases under SCOPED_TRACE, so that a failure names its case. The BuildEML tests mostly go
 * through build(), which fixes the time, and then check the text with headerLines, regular
 * expressions, the program's own reader or Python's email package. Tests that need files make them
 * in a TestDir, and outside programs that cannot be started lead to a skip instead of a failure.
 */
#include "bridge/eml_write.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "bridge/eml_read.h"
#include "platform/base64.h"
#include "platform/json.h"
#include "platform/mime_text.h"
#include "platform/process.h"
#include "platform/regex.h"
#include "platform/test_dir.h"
#include "platform/text.h"

namespace brinmar {
namespace {

// The last argument is the UTC offset in minutes: 240 becomes the "+0400" in the expected Date
// header.
const Time kWhen = Time::fromCivil(2025, 3, 14, 9, 30, 0, 0, 240);

// EXPECT is used because gtest's ASSERT macros only work in functions that return void. After a
// failure the caller goes on with an empty message, so further failures in the same test may just
// be a consequence of the first.
std::string build(const Draft& d) {
  auto r = BuildEML(kWhen, d);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().text());
  return r ? *r : "";
}

// The header lines of a message (up to the first empty line), unfolded.
std::vector<std::string> headerLines(std::string_view eml) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < eml.size()) {
    size_t nl = eml.find("\r\n", pos);
    // Only CR LF ends a line here. A lone LF stays inside its entry, where the control character
    // check in StoredValuesNeverAddHeaderLines finds it. A continuation line would come out as an
    // entry of its own, since nothing is joined.
    if (nl == std::string_view::npos || nl == pos) break;
    out.emplace_back(eml.substr(pos, nl - pos));
    pos = nl + 2;
  }
  return out;
}

// A parse failure is recorded but does not stop the test; the caller then compares against an
// empty MailItem.
MailItem parseEML(std::string_view eml) {
  auto m = ParseEML(eml);
  EXPECT_TRUE(m.has_value());
  return m ? *m : MailItem{};
}

// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// function returns. Binary mode keeps line ends as given.
void writeFile(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// A missing file reads as an empty string, the same as an empty one, so a caller that must tell
// them apart has to check for existence as well.
std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Pins the whole message, so a change in header order, spacing or line ends shows up here first.
// The blank-only Cc list gives no Cc line, the account does not turn into a From line, and a reply
// id without refs gives no References line. In the body both LF and CR LF come out as one CR LF.
TEST(BuildEML, PlainDraftExactly) {
  Draft d{.account = "master@ship.example",
          .to = {"Port Agent <agent@port.example>", " ops@fleet.example ", "", "Ship's agent"},
          .cc = {"  "},
          .subject = "Arrival\tnotice",
          .body = "Line one\nLine two = ok\r\n",
          .inReplyTo = "<m1@x>"};
  EXPECT_EQ(build(d),
            "X-Unsent: 1\r\n"
            "To: \"Port Agent\" <agent@port.example>, ops@fleet.example, Ship's agent\r\n"
            "Subject: Arrival\tnotice\r\n"
            "Date: Fri, 14 Mar 2025 09:30:00 +0400\r\n"
            "In-Reply-To: <m1@x>\r\n"
            "MIME-Version: 1.0\r\n"
            "X-Mailer: Brinmar Mail 1.6.3\r\n"
            "Content-Type: text/plain; charset=utf-8\r\n"
            "Content-Transfer-Encoding: quoted-printable\r\n"
            "\r\n"
            "Line one\r\nLine two =3D ok\r\n");
}

TEST(BuildEML, SubjectAsEncodedWordsOnlyWhenNeeded) {
  const Regex word(R"(=\?utf-8\?b\?([A-Za-z0-9+/=]*)\?=)");
  struct Case {
    std::string subject;
    bool encoded;
    std::string decoded;  // what a reader gets back
  };
  // Length alone does not cause encoding: the 300-letter subject stays on one line, tab included.
  // A non-ASCII letter or a control character other than tab does.
  const Case cases[] = {
      {std::string(300, 'a') + "\tb", false, std::string(300, 'a') + "\tb"},
      {"Noon report Ю", true, "Noon report Ю"},
      {"bell\x07here", true, "bellhere"},  // encoded, without the control character
      {"Отчёт о прибытии судна в порт назначения, рейс 42", true,
       "Отчёт о прибытии судна в порт назначения, рейс 42"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subject);
    const std::string eml = build(Draft{.subject = c.subject});
    std::string line;
    for (const std::string& l : headerLines(eml))
      if (l.starts_with("Subject: ")) line = l.substr(9);
    if (!c.encoded) {
      EXPECT_EQ(line, c.subject);
      continue;
    }
    const auto words = word.findAll(line);
    ASSERT_FALSE(words.empty());
    std::string joined;
    for (const Match& m : words) {
      auto bytes = base64Decode(m[1]);
      ASSERT_TRUE(bytes);
      // 45 bytes become 60 base64 characters; with the 12 characters of "=?utf-8?b?" and "?=" a
      // word is 72 long, within the limit of 75 for an encoded word.
      EXPECT_LE(bytes->size(), 45u);
      // Each word is decoded by itself, so a two-byte Cyrillic letter cut between two words would
      // fail here even though the joined text would still be right.
      EXPECT_TRUE(validUTF8(*bytes));  // no character is split
      joined += *bytes;
    }
    EXPECT_EQ(joined, c.decoded);
    EXPECT_EQ(parseEML(eml).subject, c.decoded);
  }
}

// Puts CR LF, a lone LF and a vertical tab into the address lists, the subject and both reply ids.
// The one Bcc line expected comes from the bcc field, so a second Bcc or an X-Injected line would
// change the list of names.
TEST(BuildEML, StoredValuesNeverAddHeaderLines) {
  const Draft d{.to = {"Evil <a@x>\r\nBcc: spy@evil.example", "b@y\nX-Injected: 1"},
                .cc = {"c@z\r\n\r\nbody injection"},
                .bcc = {"d@w\x0b"},
                .subject = "Hello\r\nBcc: spy@evil.example",
                .body = "text",
                .inReplyTo = "<id@x>\r\nBcc: spy@evil.example",
                .refs = "<r@x>\nX-Injected: 2"};
  const std::string eml = build(d);
  std::vector<std::string> names;
  for (const std::string& l : headerLines(eml)) names.push_back(l.substr(0, l.find(':')));
  EXPECT_EQ(names,
            (std::vector<std::string>{"X-Unsent", "To", "Cc", "Bcc", "Subject", "Date",
                                      "In-Reply-To", "References", "MIME-Version", "X-Mailer",
                                      "Content-Type", "Content-Transfer-Encoding"}));
  EXPECT_EQ(eml.find("spy@evil.example>"), std::string::npos);
  // The cast matters where char is signed: a UTF-8 byte would otherwise be negative and count as a
  // control character.
  for (const std::string& l : headerLines(eml))
    for (char c : l) EXPECT_TRUE(c == '\t' || static_cast<unsigned char>(c) >= 0x20) << l;
}

TEST(BuildEML, MultipartStructure) {
  TestDir dir("eml");
  writeFile(dir / "empty.bin", "");
  std::string bin;
  // 7 and 256 have no common factor, so the first 256 steps already give every byte value once,
  // NUL, CR and LF among them.
  for (int i = 0; i < 300; ++i) bin += char(i * 7);
  writeFile(dir / "data.pdf", bin);

  const std::string alt = build(Draft{.subject = "s", .body = "plain", .html = "<b>x</b>"});
  // The boundary is captured from the header and reused in the checks below, so they do not depend
  // on its value.
  const Regex altType(
      R"(\r\nContent-Type: multipart/alternative; boundary=([0-9a-f]{60})\r\n\r\n)");
  auto m = altType.find(alt);
  ASSERT_TRUE(m);
  const std::string b(m->operator[](1));
  EXPECT_TRUE(alt.ends_with("\r\n--" + b + "--\r\n"));
  // The HTML fragment has no body of its own and is expected wrapped in html and body tags, as the
  // last part before the closing boundary.
  EXPECT_NE(alt.find("--" + b +
                     "\r\nContent-Transfer-Encoding: quoted-printable\r\n"
                     "Content-Type: text/html; charset=utf-8\r\n\r\n"
                     "<html><body><b>x</b></body></html>\r\n--" +
                     b + "--"),
            std::string::npos);

  const std::string mixed =
      build(Draft{.subject = "s",
                  .body = "see attached",
                  .html = "<p>see</p>",
                  .attach = {(dir / "data.pdf").string(), (dir / "empty.bin").string()}});
  // The "--" at the end requires the first part to follow the blank line at once, with no preamble
  // text between.
  const Regex mixedType(R"(\r\nContent-Type: multipart/mixed; boundary=([0-9a-f]{60})\r\n\r\n--)");
  auto mm = mixedType.find(mixed);
  ASSERT_TRUE(mm);
  const std::string mb(mm->operator[](1));
  // With attachments the outer container is multipart/mixed, so its boundary has to close the
  // message, not that of the text parts inside.
  EXPECT_TRUE(mixed.ends_with("\r\n--" + mb + "--\r\n"));
  const std::string pdfPart = "\r\n--" + mb +
                              "\r\nContent-Disposition: attachment; filename=data.pdf\r\n"
                              "Content-Transfer-Encoding: base64\r\n"
                              "Content-Type: application/pdf; name=data.pdf\r\n\r\n";
  const size_t at = mixed.find(pdfPart);
  ASSERT_NE(at, std::string::npos);
  std::string_view lines = std::string_view(mixed).substr(at + pdfPart.size());
  // The 300 bytes make 400 base64 characters, so the first line must be a full one of 76.
  EXPECT_EQ(lines.find("\r\n"), 76u);
  // Four line ends in a row: the end of the header line, the blank line after the headers, the
  // empty base64 body (see Fold76 with empty input) and the one that belongs to the boundary.
  EXPECT_NE(mixed.find("name=empty.bin\r\n\r\n\r\n\r\n--" + mb + "--\r\n"), std::string::npos);

  const MailItem back = parseEML(mixed);
  EXPECT_EQ(back.body, "see attached");
  EXPECT_EQ(back.attach, (std::vector<std::string>{"data.pdf", "empty.bin"}));
}

TEST(BuildEML, MissingAttachmentGivesNothing) {
  TestDir dir("eml");
  writeFile(dir / "ok.txt", "x");
  // The readable file comes first, so the test shows that one good attachment does not lead to a
  // partial message. The error detail has the base name only, without the folder.
  auto r =
      BuildEML(kWhen, Draft{.attach = {(dir / "ok.txt").string(), (dir / "gone.pdf").string()}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, "attach_missing");
  EXPECT_EQ(r.error().detail, "gone.pdf");
  r = BuildEML(kWhen, Draft{.attach = {dir.path().string()}});  // a folder is no file
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, "attach_missing");
}

TEST(BuildEML, FileNameParameters) {
  struct Case {
    std::string name, disposition;
  };
  // One case for each form of the parameter: a bare token, a quoted string with the inner quote
  // escaped, and the percent-encoded utf-8 form. Line breaks in a name are not stripped as in
  // other header values but encoded as %0D%0A, which keeps the name whole without starting a new
  // line.
  const Case cases[] = {
      {"report.txt", "attachment; filename=report.txt"},
      {"noon report.txt", "attachment; filename=\"noon report.txt\""},
      {"a\"b.txt", "attachment; filename=\"a\\\"b.txt\""},
      {"Отчёт.txt", "attachment; filename*=utf-8''%D0%9E%D1%82%D1%87%D1%91%D1%82.txt"},
      {"evil\r\nX-Injected: 1.txt", "attachment; filename*=utf-8''evil%0D%0AX-Injected%3A%201.txt"},
  };
  TestDir dir("eml");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This needs a file system that accepts CR, LF and quotes in names, as the usual POSIX ones
    // do.
    writeFile(dir / c.name, "content");
    const std::string eml = build(Draft{.attach = {(dir / c.name).string()}});
    EXPECT_NE(eml.find("\r\nContent-Disposition: " + c.disposition + "\r\n"), std::string::npos);
    EXPECT_EQ(eml.find("\nX-Injected"), std::string::npos);
    // Reading the message back must restore the exact name, whichever form carried it.
    EXPECT_EQ(parseEML(eml).attach, std::vector<std::string>{c.name});
  }
}

TEST(WriteQP, LinesAndEscapes) {
  struct Case {
    std::string in, want;
  };
  // A blank or tab at the end of a line is escaped, since mail transport may drop it. 76
  // characters fit as they are; 77 are split after 75 because the "=" of the soft break takes the
  // last column. After 74 characters the three of "=C3" no longer fit, so the whole letter moves
  // to the next line.
  const Case cases[] = {
      {"a\r\nb\nc", "a\r\nb\r\nc"},
      {"trailing \nand\t", "trailing=20\r\nand=09"},
      {"é=", "=C3=A9=3D"},
      {std::string(76, 'x'), std::string(76, 'x')},
      {std::string(77, 'x'), std::string(75, 'x') + "=\r\nxx"},
      {std::string(74, 'x') + "é", std::string(74, 'x') + "=\r\n=C3=A9"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    std::string w;
    writeQP(w, c.in);
    EXPECT_EQ(w, c.want);
    for (std::string_view line : Regex("\r\n").split(w)) EXPECT_LE(line.size(), 76u);
  }
}

TEST(Fold76, LinesOfSeventySix) {
  std::string w;
  fold76(w, "");
  EXPECT_EQ(w, "\r\n");
  w.clear();
  fold76(w, std::string(60, 'a'));  // 80 base64 characters
  std::string first;
  // "YWFh" is base64 for "aaa", so 60 letters give 20 such groups: 19 fill the first line (76
  // characters) and the last goes on the second.
  for (int i = 0; i < 19; ++i) first += "YWFh";
  EXPECT_EQ(w, first + "\r\nYWFh\r\n");
}

TEST(AddrList, FormsOfEntries) {
  // A non-ASCII name becomes an encoded word, a name with a comma keeps its quotes so that the
  // comma does not split the list, and a name in a trailing comment moves in front of the address.
  EXPECT_EQ(addrList({"Капитан <master@ship.example>", "\"Ops, Fleet\" <ops@x>", "a@b (Bob)", "  ",
                      "agent"}),
            "=?utf-8?b?0JrQsNC/0LjRgtCw0L0=?= <master@ship.example>, \"Ops, Fleet\" <ops@x>, "
            "\"Bob\" <a@b>, agent");
  EXPECT_EQ(addrList({"", " "}), "");
}

// Checks the writer against readers that share no code with it, so an error made alike in BuildEML
// and ParseEML cannot hide.
TEST(BuildEML, PeersReadEveryPart) {
  TestDir dir("peer");
  std::string pdf = "%PDF-1.4\n";
  for (int i = 0; i < 5000; ++i) pdf += char(i % 256);
  std::string xlsx = "PK";
  for (int i = 0; i < 777; ++i) xlsx += char((i * 31) % 256);
  writeFile(dir / "cargo plan.pdf", pdf);
  // Differs from the first PDF by one byte at the end, so swapped attachments or a lost last byte
  // are noticed. The lengths, 5009 and 5010 bytes, also cover base64 with and without padding.
  writeFile(dir / "scan.pdf", pdf + "2");
  writeFile(dir / "crew.xlsx", xlsx);
  writeFile(dir / "zero.bin", "");
  const Draft d{.to = {"Агент <agent@port.example>"},
                .subject = "Отчёт: ETA 14/03",
                .body = "Привет,\nсм. вложения.\n",
                .html = "<p>Привет</p>",
                .attach = {(dir / "cargo plan.pdf").string(), (dir / "scan.pdf").string(),
                           (dir / "crew.xlsx").string(), (dir / "zero.bin").string()}};
  const std::string eml = build(d);
  writeFile(dir / "mail.eml", eml);

  // Attachments travel as hex because JSON cannot hold raw bytes. Defects are summed over the
  // message and its parts, so zero means that the parser found nothing to repair.
  const std::string script = R"(
import email, email.policy, json, sys
m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=email.policy.default)
out = {'subject': str(m['subject']), 'to': str(m['to']), 'date': str(m['date']),
       'defects': len(m.defects), 'text': '', 'html': '', 'files': {}}
for p in m.walk():
    out['defects'] += len(p.defects)
    if p.is_multipart(): continue
    if p.get_filename():
        out['files'][p.get_filename()] = p.get_payload(decode=True).hex()
    elif p.get_content_type() == 'text/plain': out['text'] = p.get_content().replace('\r\n', '\n')
    elif p.get_content_type() == 'text/html': out['html'] = p.get_content().strip()
print(json.dumps(out))
)";
  auto py = runOutput({"python3", "-c", script, (dir / "mail.eml").string()}, 1 << 20);
  // Only a failure to start Python skips; any other error fails on the next line. The skip returns
  // from the test, so the unpackers below are not tried either.
  if (!py && py.error().code == "spawn_fail") GTEST_SKIP() << "python3 is not installed";
  ASSERT_TRUE(py) << py.error().text();
  auto j = jsonParse(*py);
  ASSERT_TRUE(j);
  EXPECT_EQ((*j)["subject"], "Отчёт: ETA 14/03");
  EXPECT_EQ((*j)["to"], "Агент <agent@port.example>");
  EXPECT_EQ((*j)["date"], "Fri, 14 Mar 2025 09:30:00 +0400");
  EXPECT_EQ((*j)["defects"], 0);
  EXPECT_EQ((*j)["text"], "Привет,\nсм. вложения.\n");
  EXPECT_EQ((*j)["html"], "<html><body><p>Привет</p></body></html>");
  auto hex = [](std::string_view s) {
    std::string h;
    // Iterating as unsigned char keeps bytes from 0x80 up at two digits; a negative char would be
    // formatted with a minus sign.
    for (unsigned char c : s) h += fmt::format("{:02x}", c);
    return h;
  };
  // Compared inside EXPECT_TRUE, a mismatch does not print both strings of some 10,000 hex digits.
  EXPECT_TRUE((*j)["files"]["cargo plan.pdf"] == hex(pdf));
  EXPECT_TRUE((*j)["files"]["scan.pdf"] == hex(pdf + "2"));
  EXPECT_TRUE((*j)["files"]["crew.xlsx"] == hex(xlsx));
  EXPECT_EQ((*j)["files"]["zero.bin"], "");

  // munpack and ripmime save each attachment; both must give the bytes back.
  struct Unpacker {
    std::string name;
    std::vector<std::string> argv;
    std::string spaced;  // how it saves "cargo plan.pdf"
  };
  const std::string mail = (dir / "mail.eml").string();
  // munpack puts an X where the name has a blank, while ripmime keeps the blank, hence a separate
  // expected name for each.
  const Unpacker unpackers[] = {
      {"munpack",
       {"munpack", "-f", "-q", "-C", (dir / "munpack").string(), mail},
       "cargoXplan.pdf"},
      {"ripmime",
       {"ripmime", "-i", mail, "-d", (dir / "ripmime").string(), "--no-nameless"},
       "cargo plan.pdf"},
  };
  // One installed unpacker is enough for the test to count; it is reported as skipped only when
  // neither could be started.
  int ran = 0;
  for (const Unpacker& u : unpackers) {
    SCOPED_TRACE(u.name);
    // The argument lists above write into a folder with the unpacker's name, so name and path have
    // to stay the same there.
    std::filesystem::create_directory(dir / u.name);
    auto r = runOutput(u.argv, 1 << 20);
    if (!r && r.error().code == "spawn_fail") continue;
    ASSERT_TRUE(r) << r.error().text();
    ++ran;
    // Comparing hashes keeps a failure message to 16 hex digits instead of the binary content.
    EXPECT_EQ(shortHash(readFile(dir / u.name / u.spaced)), shortHash(pdf));
    EXPECT_EQ(shortHash(readFile(dir / u.name / "scan.pdf")), shortHash(pdf + "2"));
    EXPECT_EQ(shortHash(readFile(dir / u.name / "crew.xlsx")), shortHash(xlsx));
    // Needed beside the next check, because readFile gives an empty string for a missing file too.
    EXPECT_TRUE(std::filesystem::exists(dir / u.name / "zero.bin"));
    EXPECT_EQ(readFile(dir / u.name / "zero.bin"), "");
  }
  if (ran == 0) GTEST_SKIP() << "neither munpack nor ripmime is installed";
}

// Covers header, body and file name forms in one Python run that prints one JSON line per message.
// The text kept is that of the first part without a file name, so a later HTML part does not
// replace it.
TEST(BuildEML, PythonReadsEveryForm) {
  TestDir dir("pyforms");
  writeFile(dir / "Отчёт №1.pdf", "%PDF");
  writeFile(dir / "say \"hi\".txt", "hi");
  writeFile(dir / "evil\r\nBcc: spy.txt", "x");
  struct Case {
    std::string name;
    Draft draft;
    std::string subject, text;
    std::vector<std::string> types, files;  // leaf parts' content types, attachment names
  };
  // Long enough to need soft line breaks, and ending in a blank and a tab that must survive them.
  const std::string longLine = std::string(200, 'w') + " \t";
  const Case cases[] = {
      {"plain with a long line and trailing blanks",
       Draft{.to = {"Ship's agent", "a@b.example"}, .subject = "Noon", .body = longLine + "\nend"},
       "Noon",
       longLine + "\nend",
       {"text/plain"},
       {}},
      {"HTML only",
       Draft{
           .subject = "Отчёт о прибытии судна в порт назначения", .body = "b", .html = "<p>h</p>"},
       "Отчёт о прибытии судна в порт назначения",
       "b",
       {"text/plain", "text/html"},
       {}},
      {"stored values with line breaks",
       Draft{.to = {"x@y\r\nBcc: spy@evil.example"},
             .subject = "a\r\nBcc: spy@evil.example",
             .body = "t",
             .inReplyTo = "<i@x>\nBcc: spy@evil.example"},
       "aBcc: spy@evil.example",
       "t",
       {"text/plain"},
       {}},
      {"file names in every form",
       Draft{.subject = "files",
             .body = "see",
             .attach = {(dir / "Отчёт №1.pdf").string(), (dir / "say \"hi\".txt").string(),
                        (dir / "evil\r\nBcc: spy.txt").string()}},
       "files",
       "see",
       {"text/plain", "application/pdf", "text/plain", "text/plain"},
       {"Отчёт №1.pdf", "say \"hi\".txt", "evil\r\nBcc: spy.txt"}},
  };
  std::vector<std::string> argv = {"python3", "-c", R"(
import email, email.policy, json, sys
for path in sys.argv[1:]:
    m = email.message_from_bytes(open(path, 'rb').read(), policy=email.policy.default)
    out = {'headers': list(m.keys()), 'subject': str(m['subject']), 'defects': len(m.defects),
           'text': '', 'types': [], 'files': []}
    for p in m.walk():
        out['defects'] += len(p.defects)
        if p.is_multipart(): continue
        out['types'].append(p.get_content_type())
        if p.get_filename() is not None: out['files'].append(p.get_filename())
        elif not out['text']: out['text'] = p.get_content().replace('\r\n', '\n')
    print(json.dumps(out))
)"};
  // The order of the paths is the order of the output lines, which is how line i is matched with
  // cases[i] below.
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string p = (dir / fmt::format("{}.eml", i)).string();
    writeFile(p, build(cases[i].draft));
    argv.push_back(p);
  }
  auto py = runOutput(argv, 1 << 20);
  if (!py && py.error().code == "spawn_fail") GTEST_SKIP() << "python3 is not installed";
  ASSERT_TRUE(py) << py.error().text();
  // Without trimming, the final newline would give an extra empty entry. Newlines inside values
  // are escaped by json.dumps, so they cannot split a line.
  const std::vector<std::string_view> lines = Regex("\n").split(trimSpace(*py));
  ASSERT_EQ(lines.size(), std::size(cases)) << *py;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    auto j = jsonParse(lines[i]);
    ASSERT_TRUE(j);
    EXPECT_EQ((*j)["defects"], 0);
    const std::vector<std::string> headers = (*j)["headers"];
    EXPECT_EQ(headers.front(), "X-Unsent");
    // No case here fills the bcc field, so a Bcc header could only come from text injected through
    // another value.
    EXPECT_EQ(std::count(headers.begin(), headers.end(), "Bcc"), 0);
    EXPECT_EQ(std::count(headers.begin(), headers.end(), "From"), 0);
    EXPECT_EQ((*j)["subject"], c.subject);
    EXPECT_EQ((*j)["text"], c.text);
    EXPECT_EQ((*j)["types"].get<std::vector<std::string>>(), c.types);
    EXPECT_EQ((*j)["files"].get<std::vector<std::string>>(), c.files);
  }
}

TEST(SafeName, FileNamesFromAnyText) {
  struct Case {
    std::string in, want;
  };
  // Device names that Windows reserves get a leading "_", also with an extension or a superscript
  // digit, but "console" is no such name. A run of forbidden characters becomes a single "_". In
  // the last case the cut at 80 characters leaves a blank at the end, which is removed too, so 79
  // remain.
  const Case cases[] = {
      {" con.txt ", "_con.txt"},
      {"LPT1", "_LPT1"},
      {"com²", "_com²"},
      {"console.txt", "console.txt"},
      {"RE: ETA 14/03 \\ port", "RE_ ETA 14_03 _ port"},
      {"a??**b", "a_b"},
      {"", "draft"},
      {" ... ", "draft"},
      {"...:::...", "_"},
      {"tab\there", "tab_here"},
      {"  many   inner \xC2\xA0 blanks  ", "many inner blanks"},
      {std::string(79, 'x') + " .yz", std::string(79, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(safeName(c.in), c.want);
  }
  // Each letter takes two bytes, so the limit is shown to count characters: 80 letters remain,
  // which is 160 bytes.
  std::string cyr;
  for (int i = 0; i < 100; ++i) cyr += "Ж";
  EXPECT_EQ(runeCount(safeName(cyr)), 80u);
}

TEST(UniquePath, NumbersTakenNames) {
  TestDir dir("uniq");
  const std::string d = dir.path().string();
  EXPECT_EQ(uniquePath(d, "photo.jpg"), d + "/photo.jpg");
  writeFile(dir / "photo.jpg", "");
  writeFile(dir / "photo (2).jpg", "");
  // Numbering starts at 2, and the first gap is taken: with the plain name and (2) in use the
  // result is (3).
  EXPECT_EQ(uniquePath(d, "photo.jpg"), d + "/photo (3).jpg");
  writeFile(dir / "README", "");
  EXPECT_EQ(uniquePath(d, "README"), d + "/README (2)");
  std::filesystem::create_symlink(dir / "nowhere", dir / "link.txt");  // dangling: taken
  EXPECT_EQ(uniquePath(d, "link.txt"), d + "/link (2).txt");
  // A backslash after the dot means that ".b\c" is not taken as an extension, so the number goes
  // to the very end.
  EXPECT_EQ(numberedPath(d, "a.b\\c", 2), d + "/a.b\\c (2)");
  writeFile(dir / "full.txt", "");
  // Together with the plain name, which counts as number 1, this takes all 999 candidates. The
  // empty result tells the caller that no name is free.
  for (int n = 2; n <= 999; ++n) writeFile(dir / fmt::format("full ({}).txt", n), "");
  EXPECT_EQ(uniquePath(d, "full.txt"), "");
}

TEST(MimeByExt, TypesByExtension) {
  struct Case {
    std::string_view in, want;
  };
  // Only the part after the last dot of the base name counts, in any letter case:
  // "archive.zip.001" is looked up as 001, and the dot in "dir.d/file" belongs to the folder.
  // Unknown or absent extensions give the general binary type.
  const Case cases[] = {
      {"REPORT.PDF", "application/pdf"},
      {"/home/master/docs/report.pdf", "application/pdf"},
      {".pdf", "application/pdf"},
      {"photo.JPEG", "image/jpeg"},
      {"plan.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"mail.eml", "message/rfc822"},
      {"archive.zip.001", "application/octet-stream"},
      {"part.1", "application/octet-stream"},
      {"noext", "application/octet-stream"},
      {"dir.d/file", "application/octet-stream"},
      {"x.no-such-extension", "application/octet-stream"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(mimeByExt(c.in), c.want);
  }
}

TEST(ShortHash, FirstEightBytesOfSha1) {
  EXPECT_EQ(shortHash("abc"), "a9993e364706816a");
  EXPECT_EQ(shortHash(""), "da39a3ee5e6b4b0d");
}

TEST(ReplyDraft, RepliesToAll) {
  // The recipients mix ";" and "," and vary in letter case. The user's own address drops out of
  // both lists, and the sender, also listed in To, appears just once and first.
  MailItem item{.subject = "Fwd: ETA",
                .senderName = "Port Agent",
                .senderAddr = "agent@port.example",
                .to = "Master <Master@Ship.example>; agent@PORT.example; ops@fleet.example",
                .cc = "master@ship.example, Chief <chief@ship.example>",
                .received = Time::fromCivil(2025, 3, 3, 14, 5, 0, 0, 180),
                .body = "Original text",
                .messageId = "<abc@port>"};
  Draft d = replyDraft(item, "Noted.\n\n", "MASTER@ship.example");
  EXPECT_EQ(d.subject, "RE: Fwd: ETA");
  EXPECT_EQ(d.to, (std::vector<std::string>{"agent@port.example", "ops@fleet.example"}));
  EXPECT_EQ(d.cc, std::vector<std::string>{"chief@ship.example"});
  EXPECT_EQ(d.body,
            "Noted.\n\n-----Original Message-----\nFrom: Port Agent <agent@port.example>\n"
            "Sent: Monday, 3 March 2025 14:05 +0300\nSubject: Fwd: ETA\n\nOriginal text");
  EXPECT_EQ(d.inReplyTo, "<abc@port>");
  EXPECT_EQ(d.refs, "<abc@port>");
  EXPECT_TRUE(d.account.empty() && d.bcc.empty() && d.html.empty() && d.attach.empty());

  // An existing reply prefix is recognised in any case, with a blank before it or before the
  // colon, and the subject then stays exactly as it was. "Fwd:" above does not count as one.
  for (std::string_view s : {"Re: x", " re :x", "RE:x"}) {
    item.subject = std::string(s);
    EXPECT_EQ(replyDraft(item, "", "").subject, s);
  }
  // Without a sender name no double blank or empty quotes are left before the address, and a zero
  // offset is shown as UTC, not +0000.
  item.senderName = "";
  item.received = Time::fromCivil(2025, 3, 3, 9, 0, 0, 0, 0);
  EXPECT_NE(replyDraft(item, "", "")
                .body.find("From: <agent@port.example>\nSent: Monday, 3 March "
                           "2025 09:00 UTC\n"),
            std::string::npos);
}

TEST(InsertHTMLBody, ParagraphsAtTheTopOfTheBody) {
  const std::string paras =
      "<p class=MsoNormal>a &amp; &lt;b&gt; &#39;c&#39; &#34;d&#34;</p>"
      "<p class=MsoNormal>&nbsp;</p><p class=MsoNormal>e</p><p class=MsoNormal>&nbsp;</p>";
  // Three lines, ended once by CR LF and once by LF. Each becomes a paragraph, the blank one as
  // &nbsp;, and a further &nbsp; paragraph separates the reply from what follows.
  const std::string text = "a & <b> 'c' \"d\"\r\n \ne";
  struct Case {
    std::string html, want;
  };
  // The text goes after the body tag or the WordSection1 div, whichever comes first in the HTML. A
  // tag that merely begins with "body" does not match, and with neither present the text goes to
  // the very start.
  const Case cases[] = {
      {"<html><BODY lang=RU>x</body>", "<html><BODY lang=RU>" + paras + "x</body>"},
      {"<body><div class=WordSection1>x</div>", "<body>" + paras +
                                                    "<div class=WordSection1>x"
                                                    "</div>"},
      {"<div id=a class=\"WordSection1\">x</div><body>",
       "<div id=a class=\"WordSection1\">" + paras + "x</div><body>"},
      {"<bodyx>plain", paras + "<bodyx>plain"},
      {"no tags", paras + "no tags"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(insertHTMLBody(c.html, text), c.want);
  }
}

}  // namespace
}  // namespace brinmar
