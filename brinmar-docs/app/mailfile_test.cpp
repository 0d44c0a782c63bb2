#include "app/mailfile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/testroot.h"
#include "platform/base64.h"
#include "platform/json.h"
#include "platform/process.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

namespace fs = std::filesystem;

const Time kWhen = Time::fromCivil(2024, 3, 5, 9, 7, 0, 0, 0);

// The header names of a built file, in order, and the value of each.
std::vector<std::pair<std::string, std::string>> headers(std::string_view eml) {
  auto h = readHeader(eml);
  return h ? h->first.fields : std::vector<std::pair<std::string, std::string>>{};
}

std::string hex(std::string_view s) { return hexEncode(s); }

TEST(BuildEML, HeaderOrderSubjectAndAddresses) {
  Draft d{.account = "Master <master@ship.example>",
          .to = {"agent@port.example", "  ", "Port Agent", "Иван <ivan@port.example>"},
          .cc = {"\"Ops, Desk\" <ops@line.example>", "\"Пётр, Ops\" <p@line.example>"},
          .subject = "Crew list — MV Example",
          .body = "Hello",
          .inReplyTo = "<a@b>\r\nBcc: spy@evil.example"};
  auto eml = BuildEML(kWhen, d);
  ASSERT_TRUE(eml);
  std::vector<std::string> names;
  for (const auto& [k, v] : headers(*eml)) names.push_back(k);
  EXPECT_EQ(names,
            (std::vector<std::string>{"X-Unsent", "From", "To", "Cc", "Subject", "Date",
                                      "In-Reply-To", "MIME-Version", "X-Mailer", "Content-Type"}));
  auto h = readHeader(*eml)->first;
  EXPECT_EQ(h.get("From"), "\"Master\" <master@ship.example>");
  EXPECT_EQ(h.get("To"),
            "<agent@port.example>, Port Agent, =?utf-8?q?=D0=98=D0=B2=D0=B0=D0=BD?= "
            "<ivan@port.example>");
  EXPECT_EQ(h.get("Cc"), "\"Ops, Desk\" <ops@line.example>, =?utf-8?b?" +
                             base64Encode("Пётр, Ops") + "?= <p@line.example>");
  EXPECT_TRUE(h.get("Subject").starts_with("=?utf-8?q?Crew_list_=E2=80=94")) << h.get("Subject");
  EXPECT_EQ(h.get("Date"), "Tue, 05 Mar 2024 09:07:00 +0000");
  EXPECT_EQ(h.get("In-Reply-To"), "<a@b>Bcc: spy@evil.example");
  EXPECT_EQ(h.get("X-Mailer"), "Brinmar Docs 1.0.0");
  const std::string ct = h.get("Content-Type");
  ASSERT_TRUE(ct.starts_with("multipart/mixed; boundary=")) << ct;
  const std::string b = ct.substr(ct.find('=') + 1);
  EXPECT_EQ(b.size(), 60u);
  EXPECT_EQ(b.find_first_not_of("0123456789abcdef"), std::string::npos);

  auto bare = BuildEML(kWhen, Draft{.subject = "Plain ASCII subject"});
  ASSERT_TRUE(bare);
  EXPECT_EQ(readHeader(*bare)->first.get("Subject"), "Plain ASCII subject");
  names.clear();
  for (const auto& [k, v] : headers(*BuildEML(kWhen, Draft{}))) names.push_back(k);
  EXPECT_EQ(names, (std::vector<std::string>{"X-Unsent", "Date", "MIME-Version", "X-Mailer",
                                             "Content-Type"}));
}

TEST(BuildEML, AttachmentsReadBackInPython) {
  const std::string root = freshTestRoot();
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
  const size_t zipAt = eml->find("Content-Type: application/zip; name=one.zip\r\n\r\n");
  ASSERT_NE(zipAt, std::string::npos);
  const size_t line = eml->find("\r\n\r\n", zipAt) + 4;
  EXPECT_EQ(eml->find("\r\n", line) - line, 76u) << "57 bytes give one line of 76";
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
  EXPECT_EQ((*j)["defects"], 0);
  EXPECT_EQ((*j)["text"], "Line one\r\nLine two\r\n");
  for (const File& f : files) EXPECT_EQ((*j)["files"][f.name], hex(f.bytes)) << f.name;

  d.attach.push_back(root + "/gone.pdf");
  auto missing = BuildEML(kWhen, d);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, "attach_missing");
  EXPECT_EQ(missing.error().detail, "gone.pdf");
}

}  // namespace
}  // namespace brinmar::docs
