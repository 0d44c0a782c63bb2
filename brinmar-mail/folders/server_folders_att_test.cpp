/*
 * Posts certificate ids to the route and checks the working set it answers with. One test gives
 * scans whose paths lead out of the data folder. The other uses a named pipe to halt the route in
 * the middle of a copy and changes the state meanwhile, so its steps must keep their order: open
 * the pipe, change the state, write the bytes, join the thread, read the reply.
 */
#include "folders/server_folders_att.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <thread>

#include "crew/crew.h"
#include "mailwork/att_test_util.h"
#include "mailwork/attset.h"
#include "mailwork/mailwork_state.h"
#include "platform/files.h"
#include "reports/pdfgen.h"

namespace brinmar {
namespace {

TEST_F(AttRoute, CertificatesOnlyFromTheDataFolder) {
  ASSERT_TRUE(makeDirs(data + "/certs/c1", 0700));
  ASSERT_TRUE(writeSync(data + "/certs/c1/scan.pdf", SimplePDF("Cert", {}, {})));
  ASSERT_TRUE(writeSync(dir.path().string() + "/secret.txt", "not for mail"));
  {
    std::lock_guard lock(app->mu);
    // c2 climbs out with "..", c3 is an absolute path, which replaces the root when joined to it,
    // c4 has no file and cx is no certificate at all. Only c1 can remain.
    crewOf(*app).certs = {
        {.id = "c1", .fileRel = "certs/c1/scan.pdf", .fileName = "Safety cert.pdf"},
        {.id = "c2", .fileRel = "../secret.txt", .fileName = "secret.txt"},
        {.id = "c3", .fileRel = dir.path().string() + "/secret.txt"},
        {.id = "c4", .fileName = "no file.pdf"}};
  }
  // In the set beforehand, so the single file expected below also shows that `clear` emptied it.
  add({{"file", "x", "x.txt", ""}});
  const Json j =
      json("POST", "/api/att/certs", R"({"ids":["c2","c3","c4","c1","cx"],"clear":true})");
  ASSERT_EQ(j["files"].size(), 1u);
  EXPECT_EQ(j["files"][0]["name"], "Safety cert.pdf");
  EXPECT_EQ(j["files"][0]["certId"], "c1");
  EXPECT_EQ(j["files"][0]["pages"], 1);
}

TEST_F(AttRoute, CertificateScansAreCopiedWithoutTheLock) {
  ASSERT_TRUE(makeDirs(data + "/certs/c1", 0700));
  ASSERT_TRUE(makeDirs(data + "/certs/c2", 0700));
  const std::string scan = data + "/certs/c1/scan.pdf", held = data + "/certs/c2/scan.pdf";
  ASSERT_TRUE(writeSync(scan, SimplePDF("Cert", {}, {})));
  ASSERT_EQ(::mkfifo(held.c_str(), 0600), 0);  // its copy waits for the test to write it
  {
    std::lock_guard lock(app->mu);
    crewOf(*app).certs = {
        {.id = "c1", .fileRel = "certs/c1/scan.pdf", .fileName = "Safety cert.pdf"},
        {.id = "c2", .fileRel = "certs/c2/scan.pdf", .fileName = "Load line.pdf"}};
  }
  Json reply;
  int spare = -1;
  std::thread route([&] {
    reply = json("POST", "/api/att/certs", R"({"ids":["c1","c2"]})");
    // A route that never read the scan still lets the writer below go on.
    spare = ::open(held.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  });
  // Open once the route reads it: c1 is copied, c2's copy under way.
  const int fd = ::open(held.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // A failed try_lock is only noted here: the pipe must still be written and the thread joined
  // before the test may fail.
  const bool free = app->mu.try_lock();
  if (free) {
    std::erase_if(crewOf(*app).certs,
                  [](const Cert& c) { return c.id == "c1"; });  // gone meanwhile
    EXPECT_TRUE(attAddPath(*app, scan, "Added meanwhile.pdf", ""));
    app->mu.unlock();
  }
  const std::string bytes = "%PDF-1.4 held scan";
  EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  ::close(fd);
  route.join();
  if (spare >= 0) ::close(spare);
  EXPECT_TRUE(free) << "the scans are copied without the lock";
  ASSERT_EQ(reply["files"].size(), 2u) << reply.dump();
  EXPECT_EQ(reply["files"][0]["name"], "Added meanwhile.pdf") << "nothing added meanwhile is lost";
  EXPECT_EQ(reply["files"][1]["name"], "Load line.pdf");
  EXPECT_EQ(reply["files"][1]["certId"], "c2");
  EXPECT_EQ(reply["files"][1]["size"], int64_t(bytes.size()));
  // One folder for the file added meanwhile and one for c2.
  EXPECT_EQ(folders(), 2u) << "the copy of the certificate that went is removed";
}

}  // namespace
}  // namespace brinmar
