/*
 * Exercises the path from raw bytes to registered documents, first through sniff, zipJunk and
 * expandB on their own, then through whole intakes on a fresh data folder and App per test. Inputs
 * are mostly built in memory as archives, mails, Word files, workbooks and PDFs, so their sizes
 * and counts can sit just past a limit. Small converters plugged into the App, a hook run after
 * matching and a hook on fsync reach moments inside an intake where the lock, the disk or a second
 * thread matters. Intake takes the App's mutex itself, so a test calls it unlocked and locks
 * afterwards to read the documents and layouts.
 */
#include "app/intake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <latch>
#include <mutex>
#include <thread>
#include <filesystem>
#include <stdexcept>

#include "app/edits.h"
#include "app/testroot.h"
#include "forms/testfixture.h"
#include "forms/limits.h"
#include "forms/testzip.h"
#include "pdf/testpdf.h"
#include "platform/base64.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/test_msg.h"

namespace brinmar::docs {
namespace {

namespace fs = std::filesystem;

// Carries the PDF signature, which is enough for sniffing and unpacking, but no objects, so it
// does not open as a PDF. A test that takes it in gets a document of format "unsupported", not a
// form.
const std::string kPdf = "%PDF-1.4\n% form\n";

// Every attachment goes in as base64, so archive bytes, and any "--B" inside them, cannot disturb
// the boundary lines. The From and Subject lines are what the mail reference checks read back.
std::string emlWith(const std::vector<std::pair<std::string, std::string>>& files) {
  std::string m =
      "From: Port Agent <agent@port.example>\r\nTo: master@ship.example\r\n"
      "Subject: Forms for Rotterdam\r\nContent-Type: multipart/mixed; boundary=B\r\n\r\n"
      "--B\r\nContent-Type: text/plain\r\n\r\nPlease fill.\r\n";
  for (const auto& [name, data] : files)
    m += "--B\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; "
         "filename=\"" +
         name + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + base64Encode(data) + "\r\n";
  return m + "--B--\r\n";
}

// A reported part shows as "name!code", so one comparison of lists covers the order, the names and
// which parts were refused.
std::vector<std::string> names(const std::vector<inItem>& items) {
  std::vector<std::string> out;
  for (const inItem& it : items) out.push_back(it.err ? it.name + "!" + it.err->code : it.name);
  return out;
}

// Bytes outrank the name where they are conclusive: a Word package called form.pdf is "docx", and
// an archive called forms.docx that holds just a PDF is "zip". The name settles the compound
// files: the same WordDocument stream is "msg" as mail.msg, "xls" as old.XLS and "doc" as old.bin.
TEST(Sniff, BytesBeforeNames) {
  MsgFile msg;
  msg.unicode(0x0037, u"subject");
  MsgFile word;
  word.stream("WordDocument", "x");
  const std::string docx = makeDocx("<w:document/>");
  struct Case {
    std::string name, data, want;
  } cases[] = {
      {"form.pdf", docx, "docx"},
      {"form.docx", kPdf, "pdf"},
      {"book.pdf", makeZip({{"xl/workbook.xml", "<workbook/>"}}), "xlsx"},
      {"forms.docx", makeZip({{"a.pdf", kPdf}}), "zip"},
      {"broken.zip", "PK\x03\x04 not really", "zip"},
      {"mail.bin", msg.bytes(), "msg"},
      {"mail.msg", word.bytes(), "msg"},
      {"old.bin", word.bytes(), "doc"},
      {"old.XLS", word.bytes(), "xls"},
      {"saved.eml", "anything", "eml"},
      {"saved.txt", "Received: x\r\nFrom: a@b\r\nContent-Type: text/plain\r\n\r\nhi", "eml"},
      {"photo.JPG", "\xFF\xD8\xFF", "image"},
      {"scan.tiff", "II*", "image"},
      {"notes.txt", "hello", "unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sniff(c.name, c.data), c.want);
  }
}

TEST(ZipJunk, SystemClutter) {
  // Covers clutter at the top and in subfolders, and a name in another letter case.
  for (const char* junk : {"__MACOSX/._form.pdf", "forms/__MACOSX/x.pdf", "a/._form.pdf",
                           "~$form.docx", "x/.DS_Store", "THUMBS.DB"})
    EXPECT_TRUE(zipJunk(junk)) << junk;
  // Near misses that must be kept: __MACOSX counts as a whole folder name and not as the end of
  // one, "._" needs its dot, and Thumbs.db has to be the full name.
  for (const char* kept : {"form.pdf", "my__MACOSX/x.pdf", "a/_form.pdf", "Thumbs.db.pdf"})
    EXPECT_FALSE(zipJunk(kept)) << kept;
}

TEST(ExpandB, ArchivesMailsAndTheBudget) {
  // Two containers deep by itself. Inside outer.zip it makes three, the deepest that is still
  // opened; one more archive around the mail makes four, and the form is no longer reached.
  const std::string zipInEml = emlWith({{"inner.zip", makeZip({{"deep/form.pdf", kPdf}})}});
  std::vector<TestPart> many;
  // One more than the 500 files a default expandLim allows.
  for (int i = 0; i < 501; ++i) many.push_back({"f" + std::to_string(i) + ".pdf", kPdf});
  struct Case {
    std::string label, name, data;
    std::vector<std::string> want;  // item names ("name!code" for a reported part)
    // When set, the unpacking must fail with this code and `want` is not looked at.
    std::string code;
  } cases[] = {
      {"clutter passed over",
       "forms.zip",
       makeZip({{"form.pdf", kPdf},
                {"__MACOSX/._form.pdf", "x"},
                {"Thumbs.db", "x"},
                {"readme.txt", "x"},
                {"dir/", ""}}),
       {"form.pdf"},
       ""},
      {"zip > eml > zip > pdf", "outer.zip", makeZip({{"mail.eml", zipInEml}}), {"form.pdf"}, ""},
      {"one level deeper",
       "outer.zip",
       makeZip({{"o.zip", makeZip({{"mail.eml", zipInEml}})}}),
       {},
       "no_forms"},
      {"501 forms", "many.zip", makeZip(many), {}, "too_big"},
      {"plain beside encrypted",
       "mixed.zip",
       makeZip({{"open.pdf", kPdf}, {"locked.pdf", kPdf, false, true}}),
       {"open.pdf"},
       ""},
      {"only encrypted",
       "locked.zip",
       makeZip({{"locked.pdf", kPdf, false, true}}),
       {},
       "zip_password"},
      {"mail with a form and a photo",
       "m.eml",
       emlWith({{"crew.pdf", kPdf}, {"photo.jpg", "\xFF\xD8"}}),
       {"crew.pdf"},
       ""},
      {"mail without forms", "m.eml", emlWith({{"photo.jpg", "\xFF\xD8"}}), {}, "no_forms"},
      {"mail with a locked archive",
       "m.eml",
       emlWith({{"f.zip", makeZip({{"locked.pdf", kPdf, false, true}})}}),
       {},
       "zip_password"},
      {"broken archive", "x.zip", "PK\x03\x04 broken", {}, "bad_file"},
      {"broken mail file",
       "x.msg",
       std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "broken",
       {},
       "msg_bad"},
      {"plain text", "notes.txt", "hello", {"notes.txt"}, ""},
  };
  // The two text files differ on purpose: readme.txt inside an archive is passed over, while
  // notes.txt given directly comes back as an item, since the outermost file is returned even when
  // its kind is unknown.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The budget is taken by reference and shared by all levels of one unpacking, so each case
    // starts with its own; otherwise what one case used up could fail a later one.
    expandLim lim;
    auto got = expandB(c.name, c.data, nullptr, 0, lim);
    if (!c.code.empty()) {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().code, c.code);
      continue;
    }
    ASSERT_TRUE(got) << got.error().code;
    EXPECT_EQ(names(*got), c.want);
  }

  expandLim lim;
  auto mail = expandB("m.eml", emlWith({{"crew.pdf", kPdf}}), nullptr, 0, lim);
  ASSERT_TRUE(mail);
  ASSERT_TRUE((*mail)[0].mail);
  EXPECT_EQ((*mail)[0].mail->from, "agent@port.example");
  EXPECT_EQ((*mail)[0].mail->fromName, "Port Agent");
  EXPECT_EQ((*mail)[0].mail->subject, "Forms for Rotterdam");
  // The sender and subject come from the mail's headers, which give no id. An id arrives with a
  // reference passed by the caller, as E1 does next.
  EXPECT_EQ((*mail)[0].mail->id, "");
  EXPECT_EQ((*mail)[0].kind, "pdf");
  const MailRef outlook{.id = "E1", .from = "x@y.example"};
  auto taken = expandB("m.eml", emlWith({{"crew.pdf", kPdf}}), &outlook, 0, lim);
  ASSERT_TRUE(taken);
  EXPECT_EQ((*taken)[0].mail->id, "E1");

  // A mail's attachments take from the same budget as archive entries.
  expandLim two{.files = 1};
  // The budget allows one file and the mail brings two, so the whole call fails rather than
  // returning the first form alone.
  auto over = expandB("m.eml", emlWith({{"a.pdf", kPdf}, {"b.pdf", kPdf}}), nullptr, 0, two);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().code, "too_big");
  // kPdf is 16 bytes long, so a single entry already exceeds these 10.
  expandLim small{.bytes = 10};
  EXPECT_EQ(expandB("f.zip", makeZip({{"a.pdf", kPdf}}), nullptr, 0, small).error().code,
            "too_big");

  // An entry past 64 MiB is reported beside the others, never cut.
  const std::string bigZip =
      makeZip({{"big.pdf", "%PDF" + std::string(64 << 20, '\0')}, {"small.pdf", kPdf}});
  // The large entry is the four bytes of "%PDF" plus 64 MiB of zeros, so 4 bytes over the limit
  // for an entry, yet far below the 512 MiB budget. That separates the two limits: the entry limit
  // marks one item, the budget fails the call.
  expandLim fresh;
  auto big = expandB("big.zip", bigZip, nullptr, 0, fresh);
  ASSERT_TRUE(big);
  EXPECT_EQ(names(*big), (std::vector<std::string>{"big.pdf!too_big", "small.pdf"}));
}

// A layout with no places whose verdict is "not a form".
class ProseLayout : public Layout, public NotFormLayout {
 public:
  std::vector<std::string> dateSamples() const override { return {}; }
  std::string preview(const std::map<std::string, Field>&, const std::map<std::string, Table>&,
                      std::string_view) const override {
    return {};
  }
  SpecLists specs() const override { return {fields_, tables_}; }
  std::string title() const override { return "Letter"; }
  Result<std::string> write(const std::map<std::string, Field>&,
                            const std::map<std::string, Table>&, std::string_view) const override {
    return std::string();
  }
  // analyseTail finds this verdict by a dynamic_cast to NotFormLayout, which is why the class
  // derives from both bases.
  bool notForm() const override { return true; }

 private:
  // Both lists stay empty, so matching has no places to fill and the verdict alone decides the
  // warning under test.
  std::vector<FieldSpec> fields_;
  std::vector<TableSpec> tables_;
};

// A converter that checks the module lock is free at intake, succeeds there without writing,
// then throws when analysis tries again.
class LockCheckOffice : public Office {
 public:
  explicit LockCheckOffice(App& a) : a_(a) {}
  OfficeStatus status() override { return {}; }
  // The first call reports success but writes nothing, so opening the work file fails, and
  // analyseHead, seeing neither a work file nor a conversion error, converts again. That second
  // call is the one that throws.
  Status Convert(const std::string&, const std::string&, std::string_view) override {
    // This comes before the lock is tried because the second call runs on a thread that already
    // holds a.mu, and try_lock on a std::mutex its own thread holds is undefined.
    if (calls++ > 0) throw std::runtime_error("converter crashed");  // analysis tries again
    if (!a_.mu.try_lock()) {
      heldLock = true;
    } else {
      // Given back at once, since intake takes the same mutex later on this thread and would block
      // forever.
      a_.mu.unlock();
    }
    return {};
  }
  std::atomic<int> calls = 0;
  bool heldLock = false;

 private:
  // The App owns this converter through its office member, so the reference stays valid for the
  // converter's life.
  App& a_;
};

class IntakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = freshTestRoot();
    // The sink keeps a pointer to this fixture, so TearDown has to unset it before the fixture is
    // destroyed.
    setLogSink([this](std::string_view m) { logs.emplace_back(m); });
    a = newApp();
  }
  void TearDown() override {
    setLogSink(nullptr);
    std::error_code ec;
    // The error_code overload does not throw, so a leftover that cannot be removed does not fail
    // the test.
    fs::remove_all(root, ec);
  }
  std::string root;
  std::vector<std::string> logs;
  std::unique_ptr<App> a;
};

TEST_F(IntakeTest, ArchiveOfFormsBecomesDocumentsInOrder) {
  const std::string form = fixture("arrival_form.docx");
  const std::string book = fixture("arrival_form.xlsx");
  ASSERT_FALSE(form.empty());
  ASSERT_FALSE(book.empty());
  auto got = intake(*a, "forms.zip",
                    makeZip({{"b arrival.docx", form},
                             {"a notes.txt", "x"},
                             {"c.pdf", kPdf},
                             {"d arrival.xlsx", book},
                             {"huge.pdf", "%PDF" + std::string(64 << 20, '\0')}}),
                    nullptr, "batch-1");
  ASSERT_TRUE(got) << got.error().code;
  // Of five entries the text file is passed over and huge.pdf is reported, which leaves three. The
  // ids follow the order in the archive: the Word form is 0, the PDF 1 and the workbook 2.
  ASSERT_EQ(got->ids.size(), 3u);
  {
    // The block ends this lock before a->mu is taken again below; the mutex is not recursive.
    std::lock_guard lock(a->mu);
    const Doc& x = a->docs.at(got->ids[2]);
    EXPECT_EQ(x.name, "d arrival.xlsx");
    EXPECT_EQ(x.format, "xlsx");
    EXPECT_FALSE(x.fields.empty());
  }
  deleteDoc(*a, got->ids[2]);
  ASSERT_EQ(got->errors.size(), 1u);
  EXPECT_EQ(got->errors[0].name, "huge.pdf");
  EXPECT_EQ(got->errors[0].err.code, "too_big");
  std::lock_guard lock(a->mu);
  const Doc& docx = a->docs.at(got->ids[0]);
  const Doc& pdf = a->docs.at(got->ids[1]);
  EXPECT_EQ(docx.name, "b arrival.docx");
  EXPECT_EQ(docx.format, "docx");
  EXPECT_EQ(docx.batch, "batch-1");
  EXPECT_FALSE(docx.fields.empty());
  EXPECT_GT(docx.counts.total, 0);
  EXPECT_EQ(pdf.ext, ".pdf");
  EXPECT_EQ(pdf.format, "unsupported");  // a damaged PDF
  // A file that does not open is still kept as a document with its stored bytes. What keeps a form
  // out is too many places or a failed write.
  EXPECT_EQ(pdf.warn, std::vector<std::string>{"bad_file"});
  EXPECT_NE(docx.id, pdf.id);
  EXPECT_EQ(readText(*origPath(docx)), form);
  EXPECT_TRUE(fs::exists(dataDir() + "/docs/" + docx.id + ".json"));
  EXPECT_TRUE(a->lays.contains(docx.id));

  const std::vector<Doc*> list = docList(*a);
  ASSERT_EQ(list.size(), 2u);
  // docList puts the newest first and orders equal times by name. Both documents may carry the
  // same time, so either reason for the order is accepted.
  EXPECT_EQ(list[0]->name < list[1]->name || list[0]->added > list[1]->added, true);
  // `docx` refers into a->docs and `list` points there too, so both dangle after this call; the
  // checks below go by got->ids[0] instead.
  deleteDoc(*a, docx.id);
  EXPECT_FALSE(a->docs.contains(got->ids[0]));
  EXPECT_FALSE(a->lays.contains(got->ids[0]));
  EXPECT_FALSE(fs::exists(dataDir() + "/docs/" + got->ids[0] + ".json"));
  EXPECT_FALSE(fs::exists(dataDir() + "/files/" + got->ids[0]));
}

TEST_F(IntakeTest, PdfFormatsAndWarnings) {
  const std::string demo = std::string(BRINMAR_SOURCE_DIR) + "/brinmar-docs/demo/demoforms/";
  struct Case {
    std::string name, data, format;
    std::vector<std::string> warn;
    size_t fields;
  };
  // The warnings are compared in the order formatOf adds them, so "flat" comes before "encrypted".
  // The scan has no recognised text here, hence the warning "scan" and not "ocr", and no fields.
  // The field counts are exact, so a change in how places are detected shows up here.
  const Case cases[] = {
      {"fal1.pdf", readText(demo + "04_fal1_general_declaration.pdf"), "pdf-form", {}, 17},
      {"ballast.pdf", readText(demo + "10_ballast_water_report.pdf"), "pdf-flat", {"flat"}, 16},
      {"scan.pdf",
       readText(demo + "13_scanned_pre_arrival_questionnaire.pdf"),
       "scan",
       {"scan"},
       0},
      {"locked.pdf",
       makePDF({.contents = {"BT /F1 10 Tf 50 700 Td (Name of ship ____) Tj ET"}, .user = ""}),
       "pdf-flat",
       {"flat", "encrypted"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = intake(*a, c.name, c.data, nullptr, "b");
    ASSERT_TRUE(got) << got.error().code;
    ASSERT_EQ(got->ids.size(), 1u);
    std::lock_guard lock(a->mu);
    const Doc& d = a->docs.at(got->ids[0]);
    EXPECT_EQ(d.format, c.format);
    EXPECT_EQ(d.warn, c.warn);
    EXPECT_EQ(d.fields.size(), c.fields);
    EXPECT_TRUE(a->lays.contains(d.id));
  }
}

TEST_F(IntakeTest, PhotosBecomeOnePagePdfs) {
  const std::string photo =
      readText(std::string(BRINMAR_SOURCE_DIR) + "/brinmar-docs/pdf/testdata/cmyk.jpg");
  // A converted photo changes its name before the document is made: "Hold 3.JPG" loses the four
  // characters of its extension and gains ".pdf". When conversion fails, the name and the kind
  // "image" stay, and openLayout has no reader for that kind.
  const struct {
    std::string name, data, docName, ext, format;
  } cases[] = {{"Hold 3.JPG", photo, "Hold 3.pdf", ".pdf", "scan"},
               {"broken.jpg", "no picture", "broken.jpg", ".jpg", "unsupported"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = intake(*a, c.name, c.data, nullptr, "b");
    ASSERT_TRUE(got) << got.error().code;
    std::lock_guard lock(a->mu);
    const Doc& d = a->docs.at(got->ids.at(0));
    EXPECT_EQ(d.name, c.docName);
    EXPECT_EQ(d.ext, c.ext);
    EXPECT_EQ(d.format, c.format);
  }
}

TEST_F(IntakeTest, ErrorsOfTheWholeFile) {
  struct Case {
    std::string name, data, code;
  } cases[] = {
      {"empty.zip", makeZip({{"readme.txt", "x"}}), "no_forms"},
      {"locked.zip", makeZip({{"f.pdf", kPdf, false, true}}), "zip_password"},
      {"big.zip", makeZip({{"huge.pdf", "%PDF" + std::string(64 << 20, '\0')}}), "too_big"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // When nothing was taken and exactly one part was reported, intake returns that part's error
    // as its own, so huge.pdf's "too_big" becomes the result for big.zip.
    auto got = intake(*a, c.name, c.data, nullptr, "b");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().code, c.code);
  }
  // An unknown file given directly is not an error of the intake: it becomes a document, and the
  // refusal shows in its format and warning.
  auto text = intake(*a, "notes.txt", "hello", nullptr, "b");
  ASSERT_TRUE(text);
  std::lock_guard lock(a->mu);
  const Doc& d = a->docs.at(text->ids.at(0));
  EXPECT_EQ(d.format, "unsupported");
  EXPECT_EQ(d.warn, std::vector<std::string>{"bad_file"});
  EXPECT_EQ(d.ext, ".txt");
}

TEST_F(IntakeTest, LegacyFilesAndFaultsInAnalysis) {
  struct NoOffice : Office {
    OfficeStatus status() override { return {}; }
  };
  a->office = std::make_unique<NoOffice>();  // every conversion fails "no_office"
  MsgFile word;
  word.stream("WordDocument", "x");
  // The failed conversion is remembered in d.convErr, so the form is not opened and analyseHead
  // ends the document as "legacy" with that code instead of asking the converter a second time.
  auto legacy = intake(*a, "old form.doc", word.bytes(), nullptr, "b");
  ASSERT_TRUE(legacy);
  {
    std::lock_guard lock(a->mu);
    const Doc& d = a->docs.at(legacy->ids.at(0));
    EXPECT_EQ(d.legacy, "doc");
    EXPECT_EQ(d.format, "legacy");
    EXPECT_EQ(d.warn, std::vector<std::string>{"legacy_no_office"});
    EXPECT_EQ(d.legacyErr, "no_office");
  }

  auto office = std::make_unique<LockCheckOffice>(*a);
  // The reference is taken before ownership moves to the App, so the counters can be read after
  // the intake.
  LockCheckOffice& o = *office;
  a->office = std::move(office);
  auto crashed = intake(*a, "old form.doc", word.bytes(), nullptr, "b");
  // The exception does not leave intake: it is caught and logged with the document's name, and the
  // document is still saved and registered as "unsupported".
  ASSERT_TRUE(crashed);
  EXPECT_EQ(o.calls, 2);
  EXPECT_FALSE(o.heldLock) << "intake converts without the module lock";
  std::lock_guard lock(a->mu);
  const Doc& d = a->docs.at(crashed->ids.at(0));
  EXPECT_EQ(d.format, "unsupported");
  EXPECT_EQ(d.warn, std::vector<std::string>{"bad_file"});
  EXPECT_NE(std::find(logs.begin(), logs.end(), "intake old form.doc: panic converter crashed"),
            logs.end());
}

TEST_F(IntakeTest, WarningsPutNotAFormFirst) {
  Doc d{.id = "d1", .name = "letter.docx", .ext = ".docx"};
  std::lock_guard lock(a->mu);
  // The layout is placed under the document's id beforehand, so layoutFor returns it and no work
  // file is read; this document has none on disk.
  a->lays["d1"] = std::make_unique<ProseLayout>();
  analyse(*a, d, "docx");
  EXPECT_TRUE(d.notForm);
  EXPECT_EQ(d.format, "docx");
  ASSERT_FALSE(d.warn.empty());
  EXPECT_EQ(d.warn[0], "not_form");
  // d.ms is set when the Spent object in analyse is destroyed, and a quick run rounds down to 0.
  EXPECT_GE(d.ms, 0);
}

TEST_F(IntakeTest, ProseWordFileLosesItsPlacesUnlessForcedToBeAForm) {
  std::string body;
  // Thirteen full sentences against one blank make the text read as prose, so its single place is
  // dropped.
  for (int i = 0; i < 13; ++i)
    body +=
        "<w:p><w:r><w:t>The agent will meet the vessel at the outer anchorage.</w:t></w:r></w:p>";
  body += "<w:p><w:r><w:t>Remarks: ________</w:t></w:r></w:p>";
  const std::string letter = makeDocx(
      R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
      "<w:body>" +
      body + "</w:body></w:document>");
  auto got = intake(*a, "letter.docx", letter, nullptr, "b");
  ASSERT_TRUE(got);
  std::lock_guard lock(a->mu);
  Doc& d = a->docs.at(got->ids.at(0));
  EXPECT_TRUE(d.notForm);
  EXPECT_TRUE(d.fields.empty());
  ASSERT_FALSE(d.warn.empty());
  EXPECT_EQ(d.warn[0], "not_form");
  d.forceForm = true;
  // forceForm is read in openLayout alone, and layoutFor hands back a kept layout without opening
  // the file again. Were the old layout left here, the flag would have no effect.
  a->lays.erase(d.id);
  analyse(*a, d, "docx");
  EXPECT_FALSE(d.notForm);
  EXPECT_FALSE(d.fields.empty());
}

// A converter that takes a .doc in as the Word fixture and saves it back checking the module
// lock is free, editing the document meanwhile when asked.
class SaveBackOffice : public Office {
 public:
  explicit SaveBackOffice(App& a) : a_(a) {}
  OfficeStatus status() override { return {}; }
  Status Convert(const std::string& src, const std::string& dst, std::string_view target) override {
    // Intake's direction: any source becomes the same Word fixture. As the work file then exists,
    // analysis does not convert again.
    if (target == "docx") return brinmar::writeSync(dst, fixture("arrival_form.docx"));
    if (!a_.mu.try_lock()) return fail("held");
    // Changes the document after its fill was written out and before the save is recorded, which
    // is the window the saved signature has to notice.
    if (!editId.empty()) a_.docs.at(editId).fields.at(0).value = "EDITED MEANWHILE";
    a_.mu.unlock();
    auto bytes = brinmar::readFile(src);
    if (!bytes) return std::unexpected(bytes.error());
    // The prefix marks a file that went through this converter. A .docx is a ZIP, so the result
    // starts "legacy:PK", which the test looks for.
    return brinmar::writeSync(dst, "legacy:" + *bytes);
  }
  std::string editId;

 private:
  App& a_;
};

TEST_F(IntakeTest, LegacySaveBackConvertsWithoutTheLock) {
  auto office = std::make_unique<SaveBackOffice>(*a);
  SaveBackOffice& o = *office;
  a->office = std::move(office);
  MsgFile word;
  word.stream("WordDocument", "x");
  auto got = intake(*a, "old form.doc", word.bytes(), nullptr, "b");
  ASSERT_TRUE(got);
  const std::string id = got->ids.at(0);
  {
    std::lock_guard lock(a->mu);
    Doc& d = a->docs.at(id);
    ASSERT_EQ(d.format, "docx");
    ASSERT_FALSE(d.fields.empty());
    d.fields[0].value = "SAVED";
  }
  for (bool edit : {false, true}) {
    SCOPED_TRACE(edit ? "edited meanwhile" : "alone");
    o.editId = edit ? id : "";
    // The unknown id yields no entry, so the result has one element for two ids.
    const std::vector<SaveResult> r = saveFilledUnlocked(*a, {id, "nodoc"});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].err, "") << r[0].detail;
    EXPECT_FALSE(r[0].asX) << "converted back, so the lock was free";
    ASSERT_TRUE(r[0].path.ends_with(".doc")) << r[0].path;
    EXPECT_TRUE(readText(r[0].path).starts_with("legacy:PK"));
    std::lock_guard lock(a->mu);
    const Doc& d = a->docs.at(id);
    EXPECT_EQ(d.saved, r[0].path);
    // The file holds the fill from before the edit: the document reads as changed since.
    EXPECT_EQ(d.savedSig == fillSig(d), !edit);
    EXPECT_EQ(d.fields[0].value, edit ? "EDITED MEANWHILE" : "SAVED");
  }
  size_t left = 0;
  for (const auto& e : fs::directory_iterator(*docDir(id)))
    left += e.path().filename().string().starts_with("filled");
  EXPECT_EQ(left, 0u) << "each save's conversion files are removed";
}

// A Word form of `tables` tables of 50 rows; each row holds eight labels, each with a blank
// cell after it.
std::string labelTables(int tables) {
  // Eight pairs in each of 50 rows give 400 places a table, the figure the limit test divides by.
  std::string row = "<w:tr>";
  for (int k = 1; k <= 8; ++k)
    row += "<w:tc><w:p><w:r><w:t>Name of person " + std::to_string(k) +
           ":</w:t></w:r></w:p></w:tc><w:tc><w:p/></w:tc>";
  row += "</w:tr>";
  std::string body;
  for (int t = 0; t < tables; ++t) {
    body += "<w:tbl>";
    for (int r = 0; r < 50; ++r) body += row;
    body += "</w:tbl><w:p/>";
  }
  return makeDocx(
      R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
      "<w:body>" +
      body + "</w:body></w:document>");
}

// A workbook of `rows` rows, each `pairs` labels (columns A, C, E, …) with a blank cell to the
// right of each.
std::string labelRows(int rows, int pairs) {
  std::string cells;
  for (int r = 1; r <= rows; ++r) {
    cells += "<row r=\"" + std::to_string(r) + "\">";
    // Column letters step by two, so k = 0, 1, 2 give A, C, E. One letter suffices up to k = 12,
    // which is Y, so `pairs` must not exceed 13. The blank cells are not written at all.
    for (int k = 0; k < pairs; ++k)
      cells += "<c r=\"" + std::string(1, char('A' + 2 * k)) + std::to_string(r) +
               "\" t=\"inlineStr\"><is><t>Name of person " + std::to_string(r) + "." +
               std::to_string(k) + ":</t></is></c>";
    cells += "</row>";
  }
  const std::string relNs =
      R"(xmlns="http://schemas.openxmlformats.org/package/2006/relationships")";
  return makeZip(
      {{"xl/workbook.xml", R"(<workbook><sheets><sheet name="S" r:id="rId1"/></sheets></workbook>)"},
       {"xl/_rels/workbook.xml.rels",
        "<Relationships " + relNs +
            R"(><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>)"},
       {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + cells + "</sheetData></worksheet>"}});
}

// A PDF form of `n` text fields, each its own widget on one page.
std::string widgetForm(int n) {
  // The fields sit in ten columns and repeat: field 13 has the left edge 50 + 3 * 50 = 200, the
  // same as field 3. Overlap does not matter here, since each has its own name and counts as a
  // place.
  return makePDF({.contents = {""}, .more = acroForm([n](QPDF& q, const auto& pages) {
                    QPDFObjectHandle fields = QPDFObjectHandle::newArray();
                    for (int i = 0; i < n; ++i)
                      fields.appendItem(widget(
                          q, pages[0],
                          "<< /Type /Annot /Subtype /Widget /FT /Tx /T (f" + std::to_string(i) +
                              ") /TU (Name of person " + std::to_string(i) + ") /Rect [" +
                              std::to_string(50 + i % 10 * 50) + " 50 " +
                              std::to_string(90 + i % 10 * 50) + " 60] >>"));
                    return fields;
                  })});
}

TEST_F(IntakeTest, FormsOfTooManyPlacesAreRefusedAndLeaveNothing) {
  // Just past the limit in each format; the same shapes smaller are forms as usual.
  const int tables = int(kMaxPlaces / 400) + 1;  // 400 label/blank pairs a table
  // Dividing and adding one always lands past the limit: were it 1000, 1000 / 400 + 1 = 3 tables
  // would give 1200 places. The small shapes hold 800, 300 and 300 places, hence the common lower
  // bound of 300 in the check.
  const struct {
    std::string name, data;
    bool tooBig;
  } cases[] = {
      {"tables.docx", labelTables(2), false},
      {"heavy tables.docx", labelTables(tables), true},
      {"rows.xlsx", labelRows(300, 1), false},
      {"heavy rows.xlsx", labelRows(2000, int(kMaxPlaces / 2000) + 1), true},  // the rows read
      {"widgets.pdf", widgetForm(300), false},
      {"heavy widgets.pdf", widgetForm(int(kMaxPlaces) + 1), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = intake(*a, c.name, c.data, nullptr, "b");
    if (!c.tooBig) {
      ASSERT_TRUE(got) << got.error().text();
      std::lock_guard lock(a->mu);
      EXPECT_GE(a->docs.at(got->ids.at(0)).fields.size(), 300u);
      continue;
    }
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().text(), "too_big: more than " + std::to_string(kMaxPlaces) + " places");
  }
  {
    std::lock_guard lock(a->mu);
    // Only the three small forms remain. A refused one fails in openLayout, before its layout is
    // kept or its document registered, and its folder with the stored bytes is removed.
    EXPECT_EQ(a->docs.size(), 3u);
    EXPECT_EQ(a->lays.size(), 3u);
  }
  size_t folders = 0;
  for (const auto& e : fs::directory_iterator(dataDir() + "/files")) folders += e.is_directory();
  EXPECT_EQ(folders, 3u) << "a refused form leaves no files";

  // In an archive the heavy form is one reported part; the rest is taken.
  auto mixed = intake(*a, "forms.zip",
                      makeZip({{"a.docx", labelTables(1)}, {"b.pdf", widgetForm(int(kMaxPlaces) + 1)}}),
                      nullptr, "b");
  ASSERT_TRUE(mixed);
  EXPECT_EQ(mixed->ids.size(), 1u);
  ASSERT_EQ(mixed->errors.size(), 1u);
  EXPECT_EQ(mixed->errors[0].name, "b.pdf");
  EXPECT_EQ(mixed->errors[0].err.code, "too_big");
}

// A form whose record the disk does not take (a full disk) is refused with write_fail and leaves
// no files; in an archive it is one reported part and the others are taken.
TEST_F(IntakeTest, AFormWhoseRecordCannotBeSavedIsRefusedAndLeavesNothing) {
  const std::string form = fixture("arrival_form.docx");
  ASSERT_FALSE(form.empty());
  int records = 0, failAt = 0;  // the record saves so far, and the one that fails
  // Finds the path behind the descriptor through /proc, so it works on Linux only. Just files
  // directly in the docs folder are counted; syncs of the taken files under files/ succeed and do
  // not shift the count.
  brinmar::setFsyncForTest([&](int fd) {
    std::error_code ec;
    const fs::path p = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    if (p.parent_path() != fs::path(dataDir()) / "docs") return 0;
    return ++records == failAt ? ENOSPC : 0;
  });
  failAt = 1;
  auto single = intake(*a, "arrival.docx", form, nullptr, "b");
  failAt = 2;
  // Counting starts over, so in the archive it is the second record, b.docx, that fails.
  records = 0;
  auto mixed = intake(*a, "forms.zip", makeZip({{"a.docx", form}, {"b.docx", form}}), nullptr, "b");
  // Unset before the first ASSERT, which can leave the function early while the hook still refers
  // to its local counters.
  brinmar::setFsyncForTest(nullptr);

  ASSERT_FALSE(single);
  EXPECT_EQ(single.error().code, "write_fail");
  ASSERT_TRUE(mixed) << mixed.error().text();
  ASSERT_EQ(mixed->ids.size(), 1u);
  ASSERT_EQ(mixed->errors.size(), 1u);
  EXPECT_EQ(mixed->errors[0].name, "b.docx");
  EXPECT_EQ(mixed->errors[0].err.code, "write_fail");
  {
    std::lock_guard lock(a->mu);
    EXPECT_EQ(a->docs.size(), 1u);
    // The layout is kept before the record is written, so a failed save has to take it out of
    // a->lays again.
    EXPECT_EQ(a->lays.size(), 1u);
    EXPECT_EQ(a->docs.at(mixed->ids[0]).name, "a.docx");
  }
  std::vector<std::string> folders;
  for (const auto& e : fs::directory_iterator(dataDir() + "/files"))
    folders.push_back(e.path().filename().string());
  EXPECT_EQ(folders, std::vector<std::string>{mixed->ids[0]}) << "a refused form leaves no files";
}

// A converter that holds the first conversion until released, so a second intake starts
// while the first is inside.
class HeldOffice : public Office {
 public:
  OfficeStatus status() override { return {}; }
  Status Convert(const std::string&, const std::string&, std::string_view) override {
    // The latch counts one arrival, and counting it down again would break its precondition, so
    // this converter serves one conversion per test. The error returned below ensures that:
    // analysis reuses it rather than converting again.
    entered.count_down();
    release.wait();
    return fail("no_office");
  }
  std::latch entered{1}, release{1};
};

TEST_F(IntakeTest, PlacesAreMatchedWithoutTheLockAndAgainAfterAChangeMeanwhile) {
  {
    std::lock_guard lock(a->mu);
    a->ship = Json::parse(fixture("shipfile.json")).get<ShipFile>();
    a->ship.normalize();
    indexShipKeys(*a);
  }
  struct Case {
    int changes;  // the ship's name changes while the first `changes` matches run
    int matched;  // matches made without the lock
    // Each change moves a.fillVer, so the match just made is dropped and repeated on a new copy.
    // With one change the second match stands. With five, all three matches made without the lock
    // are outdated, and a fourth, made under the lock where the hook is not called, sees RENAMED
    // 3.
    std::string name;
  } cases[] = {{0, 1, "NORDIC STAR"}, {1, 2, "RENAMED 1"}, {5, 3, "RENAMED 3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.changes);
    {
      std::lock_guard lock(a->mu);
      a->ship.Set("vessel.name", "NORDIC STAR", "manual");
      ASSERT_TRUE(saveShip(*a));
    }
    int matched = 0;
    bool free = true;
    setIntakeFillHookForTest([&](const Doc&) {
      ++matched;
      // Once the lock was found held, `free` stays false and try_lock is not called again, so the
      // early return never leaves the mutex locked.
      free = free && a->mu.try_lock();
      if (!free) return;
      if (matched <= c.changes) {
        a->ship.Set("vessel.name", "RENAMED " + std::to_string(matched), "manual");
        (void)saveShip(*a);
      }
      a->mu.unlock();
    });
    auto got = intake(*a, "arrival.docx", fixture("arrival_form.docx"), nullptr, "b");
    // The hook refers to locals of this loop turn, so it is cleared before any check can leave the
    // test.
    setIntakeFillHookForTest({});
    ASSERT_TRUE(got) << got.error().text();
    EXPECT_TRUE(free) << "matched without the lock";
    EXPECT_EQ(matched, c.matched);
    std::lock_guard lock(a->mu);
    const Doc& d = a->docs.at(got->ids.at(0));
    const auto f = std::ranges::find(d.fields, "vessel.name", &Field::key);
    ASSERT_NE(f, d.fields.end());
    EXPECT_EQ(f->value, c.name) << "the document holds the ship as it is now";
    EXPECT_EQ(d.counts.total, int(d.fields.size() + d.tables.size()));
  }
}

TEST_F(IntakeTest, OneIntakeAtATimeWithoutTheLock) {
  auto office = std::make_unique<HeldOffice>();
  HeldOffice& o = *office;
  a->office = std::move(office);
  MsgFile word;
  word.stream("WordDocument", "x");
  std::vector<std::string> order;
  std::mutex orderMu;
  std::thread first([&] {
    auto got = intake(*a, "old.doc", word.bytes(), nullptr, "b");
    std::lock_guard lock(orderMu);
    // The .doc fails to convert but still becomes a "legacy" document, so the intake succeeds and
    // its name is pushed, not an error code.
    order.push_back(got ? "old.doc" : got.error().code);
  });
  // From here on the first intake is inside its conversion and holds the intake mutex.
  o.entered.wait();
  std::latch started{1};
  std::thread second([&] {
    started.count_down();
    // A PDF needs no converter, so HeldOffice is entered just once.
    auto got = intake(*a, "letter.pdf", widgetForm(3), nullptr, "b");
    std::lock_guard lock(orderMu);
    order.push_back(got ? "letter.pdf" : got.error().code);
  });
  started.wait();
  // The module's state stays free while both intakes are under way.
  EXPECT_TRUE(a->mu.try_lock());
  a->mu.unlock();
  {
    // `started` shows that the second thread runs, not how far it got. The check holds either way,
    // since the first intake cannot end before the release and the second cannot pass it.
    std::lock_guard lock(orderMu);
    EXPECT_TRUE(order.empty()) << "the second intake waits for the first";
  }
  o.release.count_down();
  first.join();
  second.join();
  EXPECT_EQ(order, (std::vector<std::string>{"old.doc", "letter.pdf"}));
}

}  // namespace
}  // namespace brinmar::docs
