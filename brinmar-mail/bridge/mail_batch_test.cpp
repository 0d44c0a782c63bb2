#include "bridge/mail_batch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bridge/eml_read.h"
#include "bridge/msg_read.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/mail_file.h"
#include "platform/test_dir.h"
#include "platform/test_msg.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

std::string writeTo(const fs::path& p, std::string_view bytes) {
  EXPECT_TRUE(writeSync(p.string(), bytes).has_value()) << p;
  return p.filename().string();
}

// What one file read alone gives, as the records are compared: its JSON.
std::string alone(const fs::path& p, size_t maxBytes) {
  auto bytes = readFile(p.string(), maxBytes + 1);
  if (!bytes) return jsonText(Json(bytes.error()));
  if (bytes->size() > maxBytes) return "too_large";
  std::vector<int64_t> sizes;
  const bool msg = p.extension() == ".msg" || p.extension() == ".MSG";
  auto m = msg ? ParseMSGSized(*bytes, &sizes) : ParseEMLSized(*bytes, &sizes);
  if (!m) return jsonText(Json(m.error()));
  return jsonText(Json(*m)) + jsonText(Json(sizes)) + shortHash(*bytes);
}

std::string asRead(const MailFileRead& r) {
  if (!r.item)
    return r.item.error().code == "too_large" ? "too_large" : jsonText(Json(r.item.error()));
  return jsonText(Json(*r.item)) + jsonText(Json(r.attachSizes)) + r.hash;
}

// A folder of every kind of file, read on one thread and on several, gives for each file what
// reading it alone gives, in the folder's order: .eml and .msg records with their hashes and
// attachment sizes, and the errors of an empty file, a file that is no compound file, a file
// past the size limit and a name that is not there. The Outlook files read at once on several
// threads, the first of the process, must not trip over each other.
TEST(ReadMailFiles, SameRecordsAndErrorsInOrderOnAnyNumberOfThreads) {
  TestDir dir{"batch"};
  std::vector<std::string> names;
  for (int i = 0; i < 24; ++i) {
    MsgFile f;
    f.unicode(0x0037, u"Noon report")
        .unicode(0x1000, u"Pos 12N 045E")
        .ansi(0x5D01, "agent@port.example");
    if (i % 2)
      f.stream("__attach_version1.0_#00000000/__substg1.0_3707001F",
               std::string("a\0.\0p\0d\0f\0", 10));
    names.push_back(writeTo(dir / fmt::format("o{:02}.msg", i), f.bytes()));
    names.push_back(writeTo(
        dir / fmt::format("m{:02}.eml", i),
        fmt::format(
            "From: Agent <a@port.example>\r\nSubject: Berth {}\r\n"
            "Content-Type: multipart/mixed; boundary=q\r\n\r\n--q\r\n"
            "Content-Type: text/plain; charset=koi8-r\r\n\r\n\xf0\xd2\xc9\xd7\xc5\xd4 {}\r\n"
            "--q\r\nContent-Type: application/pdf; name=p.pdf\r\n"
            "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0=\r\n--q--\r\n",
            i, std::string(size_t(i) * 50, 'x'))));
  }
  names.push_back(writeTo(dir / "empty.eml", ""));
  names.push_back(writeTo(dir / "plain.MSG", "Subject: not a compound file\r\n\r\n"));
  names.push_back(writeTo(dir / "big.eml", "Subject: big\r\n\r\n" + std::string(5000, 'y')));
  names.push_back("gone.eml");
  const size_t limit = 4000;

  std::vector<std::string> want;
  for (const std::string& n : names) want.push_back(alone(dir / n, limit));
  for (const size_t threads : {size_t{8}, size_t{1}, size_t{3}}) {
    std::vector<std::string> got;
    readMailFiles(dir.path().string(), names,
                  MailBatch{.maxBytes = limit, .sizes = true, .threads = threads, .window = 4},
                  [&](size_t i, MailFileRead&& r) {
                    EXPECT_EQ(i, got.size());
                    got.push_back(asRead(r));
                  });
    ASSERT_EQ(got.size(), want.size()) << threads;
    for (size_t i = 0; i < want.size(); ++i)
      EXPECT_EQ(got[i], want[i]) << names[i] << " on " << threads << " threads";
  }
  // Full paths with no folder read the same.
  std::vector<std::string> paths;
  for (const std::string& n : names) paths.push_back((dir / n).string());
  size_t same = 0;
  readMailFiles({}, paths, MailBatch{.maxBytes = limit, .sizes = true},
                [&](size_t i, MailFileRead&& r) { same += asRead(r) == want[i]; });
  EXPECT_EQ(same, want.size());
}

}  // namespace
}  // namespace brinmar
