/*
 * Sends requests to the attachment routes and checks three things against each other: the JSON
 * reply, the app's set in memory and the folders on disk. Whole requests go through the fixture's
 * helpers; broken or falsely announced bodies are written raw, as a proper client would not send
 * them. Where a test reads the set while a route may run, it takes app->mu as the routes do. The
 * last test steers a plan from a second thread through a named pipe, so its order of steps
 * matters.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "core/demo.h"
#include "mailwork/att_test_util.h"
#include "mailwork/attset.h"
#include "mailwork/mailwork_state.h"
#include "platform/files.h"
#include "reports/pdfgen.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

TEST_F(AttRoute, EmptySetAndItsDrafts) {
  const Json j = json("GET", "/api/att");
  EXPECT_EQ(j["files"], Json::array());
  EXPECT_EQ(j["total"], 0);
  EXPECT_EQ(j["orig"], 0);
  // The fixed part of the estimate, present without any file; the upload test below adds the
  // files' share to it.
  EXPECT_EQ(j["wire"], 12288);
  EXPECT_EQ(j["over"], false);
  EXPECT_TRUE(j["plan"].is_null());
  EXPECT_EQ(j["tools"], (Json{{"pdfApp", false}, {"docs", false}}));
  EXPECT_EQ(j["limitKB"], app->profile.limitKB);
  // An empty object is a readable request, so this gets as far as a plan without mails.
  EXPECT_EQ(errCode("POST", "/api/att/draft", "{}"), "att_empty");
  // The draft route refuses unreadable JSON, while remove, compress and plan go on with default
  // values.
  EXPECT_EQ(errCode("POST", "/api/att/draft", "not json"), "bad_request");
  EXPECT_EQ(errCode("POST", "/api/att/compress", R"({"id":"nope"})"), "item_gone");
  // The saving is counted after the last draft is made, so a failed request leaves no entry.
  EXPECT_TRUE(app->stats.empty());
}

TEST_F(AttRoute, UploadKeepsEachFileInItsFolder) {
  const std::string pdf = SimplePDF("Report", {"one line"}, {});
  // Three parts give two files. The sender's folders are cut off at the last slash of either kind,
  // and the colon left in "re:port.pdf" becomes an underscore.
  Json j = add({{"file", "ship's notes", "notes.txt", "text/plain"},
                {"comment", "no file name: skipped", "", ""},
                {"file", pdf, "C:\\Users\\Master\\re:port.pdf", "application/pdf"}});
  ASSERT_EQ(j["files"].size(), 2u);
  const Json& notes = j["files"][0];
  EXPECT_THAT(notes["id"].get<std::string>(), ::testing::MatchesRegex("[0-9a-f]{16}"));
  EXPECT_EQ(notes["name"], "notes.txt");
  EXPECT_EQ(notes["size"], 12);
  EXPECT_EQ(notes["kind"], "doc");
  EXPECT_EQ(notes["done"], false);
  EXPECT_EQ(notes["ver"], 0);
  // Fields without a value are left out of the reply, not sent as null.
  for (const char* omitted : {"outName", "outSize", "action", "note", "certId", "pages", "gen"})
    EXPECT_FALSE(notes.contains(omitted)) << omitted;
  const std::string id = notes["id"];
  EXPECT_EQ(readFile(mailworkOf(*app).attDir + "/" + id + "/orig/notes.txt").value_or(""),
            "ship's notes");
  const Json& rep = j["files"][1];
  EXPECT_EQ(rep["name"], "re_port.pdf");
  EXPECT_EQ(rep["kind"], "pdf");
  EXPECT_EQ(rep["pages"], 1);
  EXPECT_EQ(j["total"], int64_t(12 + pdf.size()));
  // The product is cut to a whole number before the addition: 1010 bytes give 1383 + 12288 =
  // 13671.
  EXPECT_EQ(j["wire"], int64_t(double(12 + pdf.size()) * 1.37) + 12288);

  EXPECT_EQ(errCode("POST", "/api/att/add", "{}"), "bad_request");  // not multipart
  j = json("POST", "/api/att/remove", R"({"id":")" + id + R"("})");
  EXPECT_EQ(j["files"].size(), 1u);
  EXPECT_FALSE(fs::exists(mailworkOf(*app).attDir + "/" + id));
  j = json("POST", "/api/att/remove", R"({"id":"*"})");
  EXPECT_EQ(j["files"], Json::array());
  EXPECT_EQ(folders(), 0u);
}

TEST_F(AttRoute, TheSetOutlivesARestart) {
  Json j = add({{"file", std::string(4000, 'a'), "notes.txt", "text/plain"},
                {"file", "crew", "crew.txt", "text/plain"},
                {"file", "gone", "gone.txt", "text/plain"}});
  // The ids are made anew for each file, so they can only be taken from the reply.
  const std::string kept = j["files"][0]["id"], lost = j["files"][2]["id"];
  j = json("POST", "/api/att/compress", R"({"id":")" + kept + R"("})");
  ASSERT_EQ(j["files"][0]["done"], true);
  const Json before = j["files"];
  fs::remove_all(mailworkOf(*app).attDir + "/" +
                 lost);  // its working copy went while the program was away
  fs::create_directories(mailworkOf(*app).attDir +
                         "/0123456789abcdef/orig");  // a folder of no record

  // A second app on the same data folder stands for the restart; the first one stays alive for the
  // comparisons.
  std::unique_ptr<App> again = newApp();
  const Json after = attState(*again)["files"];
  ASSERT_EQ(after.size(), 2u) << after.dump();
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[1], before[1]);
  // The restarted set must also send the same file as before, not just show the same record.
  EXPECT_EQ(mailworkOf(*again).att[0].sendPath(), mailworkOf(*app).att[0].sendPath());
  EXPECT_EQ(folders(), 2u);  // the lost file's and the stray folder went

  // Clearing the set is kept too.
  json("POST", "/api/att/remove", R"({"id":"*"})");
  // The temporary app lives until the end of this statement, so the reference into it holds.
  EXPECT_TRUE(mailworkOf(*newApp()).att.empty());
}

TEST_F(AttRoute, AnUploadOverTheLimitKeepsNothing) {
  setAttUploadLimitForTest(100);
  // The first 60 bytes fit; the second file brings the total to 120, over 100, and the finished
  // first file is dropped with it.
  httplib::Response r = upload(
      {{"file", std::string(60, 'a'), "a.txt", ""}, {"file", std::string(60, 'b'), "b.txt", ""}});
  EXPECT_EQ(r.status, 400);
  EXPECT_THAT(r.body, HasSubstr(R"("code":"too_large")"));
  EXPECT_TRUE(mailworkOf(*app).att.empty());
  EXPECT_EQ(folders(), 0u);
  // The dropped rest of the body is not taken for the next request.
  EXPECT_EQ(add({{"file", std::string(60, 'c'), "c.txt", ""}})["files"].size(), 1u);

  // A body announced above the server's own 256 MiB is refused before any part is read.
  setAttUploadLimitForTest(0);
  // Only one byte of the file is sent: the announced length alone must bring the refusal.
  const std::string reply = rawCut(fmt::format(
      "POST /api/att/add HTTP/1.1\r\nHost: 127.0.0.1\r\nX-BQX: {}\r\n"
      "Content-Type: multipart/form-data; boundary=XB\r\nContent-Length: {}\r\n\r\n"
      "--XB\r\nContent-Disposition: form-data; name=\"file\"; filename=\"d.txt\"\r\n\r\nd",
      token, kAttUploadMax + 1));
  EXPECT_THAT(reply, HasSubstr(R"("code":"too_large")"));
  // The one folder is that of c.txt, added above.
  EXPECT_EQ(folders(), 1u);
}

TEST_F(AttRoute, ABrokenUploadKeepsTheFinishedFiles) {
  // The boundary after "all of it" finishes whole.txt; cut.txt has none after it and stays
  // unfinished.
  const std::string body =
      "--XB\r\nContent-Disposition: form-data; name=\"file\"; filename=\"whole.txt\"\r\n\r\n"
      "all of it\r\n"
      "--XB\r\nContent-Disposition: form-data; name=\"file\"; filename=\"cut.txt\"\r\n\r\n"
      "only the start";
  // Announces 500 bytes more than are sent, so the body ends early for the server.
  const std::string head = fmt::format(
      "POST /api/att/add HTTP/1.1\r\nHost: 127.0.0.1\r\nX-BQX: {}\r\n"
      "Content-Type: multipart/form-data; boundary=XB\r\nContent-Length: {}\r\n\r\n",
      token, body.size() + 500);
  const std::string reply = rawCut(head + body);
  // An error reply does not mean nothing was kept: the finished files join the set before the
  // route answers.
  EXPECT_THAT(reply, HasSubstr("HTTP/1.1 400"));
  EXPECT_THAT(reply, HasSubstr(R"("code":"bad_request")"));
  std::lock_guard lock(app->mu);
  ASSERT_EQ(mailworkOf(*app).att.size(), 1u);
  EXPECT_EQ(mailworkOf(*app).att[0].name, "whole.txt");
  // The line break before a boundary belongs to the boundary, not to the file.
  EXPECT_EQ(readFile(mailworkOf(*app).att[0].path).value_or(""), "all of it");
  EXPECT_EQ(folders(), 1u);
}

TEST_F(AttRoute, PlanAndDraftsOfASplitSet) {
  // 40 KiB of incompressible bytes at a 10 KiB limit: a budget of 16,384 bytes, so three
  // parts, and a small note that rides with the last part.
  std::string big(40 << 10, '\0');
  // A fixed seed gives the same bytes in every run; the top byte of each step is used.
  uint32_t s = 1;
  for (char& c : big) c = char((s = s * 1664525u + 1013904223u) >> 24);
  add({{"file", big, "vdr.bin", ""}, {"file", "short note", "note.txt", ""}});
  const std::string before = readFile(data + "/profile.json").value_or("");

  Json j = json("POST", "/api/att/plan", R"({"limitKB":10,"kbps":0})");
  EXPECT_EQ(j["limitKB"], 10);
  EXPECT_EQ(j["over"], true);
  EXPECT_EQ(j["kbps"], app->profile.linkKbps);  // 0 leaves the profile's speed
  ASSERT_TRUE(j["plan"].is_object());
  const size_t n = j["plan"]["mails"].size();
  // 40,960 / 16,384 is 2.5, hence at least three mails; the exact count is taken from the reply
  // and used below.
  ASSERT_GE(n, 3u);
  EXPECT_EQ(readFile(data + "/profile.json").value_or(""), before);
  // A removal drops the stored plan even when its id matches no file, so the draft below cannot
  // lean on it.
  EXPECT_TRUE(json("POST", "/api/att/remove", R"({"id":"none"})")["plan"].is_null());

  // The draft request carries no limit. It works with the 10 KiB that the plan request left in the
  // profile in memory, which is why the count of mails is the same.
  j = json("POST", "/api/att/draft",
           R"({"to":["office@owner.example"],"subject":" Spares ","body":"See below. \n\n",)"
           R"("kind":"crew"})");
  EXPECT_EQ(j["mails"], n);
  ASSERT_EQ(j["results"].size(), n);
  auto eml = readFile(j["results"][1]["path"].get<std::string>());
  ASSERT_TRUE(eml);
  // The blanks around " Spares " and the blank lines after the body are gone before the part
  // number and the list are added.
  EXPECT_THAT(*eml, HasSubstr(fmt::format("Subject: Spares (Part 2/{})", n)));
  EXPECT_THAT(*eml, HasSubstr(fmt::format("See below.\r\n\r\nAttachments in this e-mail (part 2 of "
                                          "{}):\r\n- vdr.bin.zip.002 (",
                                          n)));
  EXPECT_THAT(*eml, HasSubstr("To join vdr.bin.zip ("));
  std::lock_guard lock(app->mu);
  // One entry for the whole request, not one per mail.
  ASSERT_EQ(app->stats.size(), 1u);
  EXPECT_EQ(app->stats[0].kind, "crewList");
  EXPECT_EQ(app->stats[0].min, 30);
  EXPECT_FALSE(mailworkOf(*app).plan);  // the drafts' plan is not stored
}

TEST_F(AttRoute, DemoPhotosReplaceTheSet) {
  add({{"file", "x", "x.txt", ""}});
  const Json j = json("POST", "/api/att/demo?set=photos");
  ASSERT_EQ(j["files"].size(), 2u);
  EXPECT_EQ(j["files"][0]["name"], "Hatch_No3_damage_01.jpg");
  EXPECT_EQ(j["files"][1]["name"], "Hatch_No3_damage_02.jpg");
  EXPECT_EQ(j["files"][1]["kind"], "image");
  // The folder of x.txt went with its record.
  EXPECT_EQ(folders(), 2u);
  // All samples are made, even when only the photos are taken into the set: 5 x 1,048,576 bytes.
  EXPECT_EQ(fs::file_size(data + "/work/samples/VDR_data_export.bin"), 5242880u);
}

TEST_F(AttRoute, APlanMeetsFilesChangedWhileTheyAreCut) {
  // "log.zip" is cut in every try; "held.zip" is a pipe whose every cut waits for the test to
  // write it, and the test edits its record meanwhile, three times in a row.
  std::string log(40 << 10, '\0');
  uint32_t s = 1;
  for (char& c : log) c = char((s = s * 1664525u + 1013904223u) >> 24);
  add({{"file", log, "log.zip", ""}});
  // A fixed id, so that the test knows the paths of the pipe and its parts beforehand.
  const std::string dir = mailworkOf(*app).attDir + "/00000000000000aa/orig",
                    held = dir + "/held.zip";
  ASSERT_TRUE(makeDirs(dir, 0700));
  ASSERT_EQ(::mkfifo(held.c_str(), 0600), 0);
  {
    std::lock_guard lock(app->mu);
    // Put into the set by hand, as an upload only makes regular files. The size given is over the
    // limit, so the file has to be cut.
    mailworkOf(*app).att.push_back({.id = "00000000000000aa",
                                    .name = "held.zip",
                                    .size = 40 << 10,
                                    .path = held,
                                    .kind = "archive"});
  }
  const std::string logPart =
      mailworkOf(*app).attDir + "/" + mailworkOf(*app).att[0].id + "/parts/log.zip.001";
  const std::string firstCut = data + "/first-cut";
  Json reply;
  int spare = -1;
  // The request blocks while a cut waits for the pipe, so it needs a thread of its own.
  std::thread route([&] {
    reply = json("POST", "/api/att/plan", R"({"limitKB":10})");
    // A route that no longer cuts still lets the writer below go on.
    spare = ::open(held.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  });
  // Three rounds change the record and the fourth leaves it alone, so the fourth try succeeds,
  // well within the ten that planSet allows.
  for (int k = 1; k <= 4; ++k) {
    const int fd = ::open(held.c_str(), O_WRONLY | O_CLOEXEC);  // once a cut reads it
    if (fd < 0) break;
    if (k == 1) {
      // log.zip comes first in the set, so its part exists by now. The hard link keeps that inode
      // in use, so its number cannot be given to a newer file.
      EXPECT_EQ(::link(logPart.c_str(), firstCut.c_str()), 0);
    }
    if (k < 4) {
      // The lock is free here because planSet cuts without it. The change comes before the bytes
      // are written, so the cut cannot end and be compared before it.
      std::lock_guard lock(app->mu);
      mailworkOf(*app).att[1].ver++;
    }
    // A new pipe for the next cut: this open never meets the reader of the cut before.
    EXPECT_EQ(::unlink(held.c_str()), 0);
    EXPECT_EQ(::mkfifo(held.c_str(), 0600), 0);
    const std::string bytes = fmt::format("cut {}", k);
    // The bytes and the close that follows let the waiting cut reach the end of its input.
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    ::close(fd);
  }
  route.join();
  if (spare >= 0) ::close(spare);
  ASSERT_TRUE(reply["plan"].is_object()) << reply.dump();
  std::vector<std::string> items;
  for (const Json& m : reply["plan"]["mails"])
    for (const Json& it : m["items"]) items.push_back(it["name"].get<std::string>());
  EXPECT_THAT(items, ::testing::Contains("held.zip.001"));
  // Each try writes this part again; the text shows that the last one counts.
  EXPECT_EQ(readFile(mailworkOf(*app).attDir + "/00000000000000aa/parts/held.zip.001").value_or(""),
            "cut 4")
      << "the plan is of the file as it is";
  struct stat now {}, first {};
  ASSERT_EQ(::stat(logPart.c_str(), &now), 0);
  ASSERT_EQ(::stat(firstCut.c_str(), &first), 0);
  EXPECT_EQ(now.st_ino, first.st_ino) << "a file unchanged meanwhile is cut once";
}

}  // namespace
}  // namespace brinmar
