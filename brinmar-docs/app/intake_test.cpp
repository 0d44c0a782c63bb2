#include "app/intake.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>

#include "app/testroot.h"
#include "forms/testfixture.h"
#include "forms/testzip.h"
#include "pdf/testpdf.h"
#include "platform/base64.h"
#include "platform/log.h"
#include "platform/test_msg.h"

namespace brinmar::docs {
namespace {

namespace fs = std::filesystem;

const std::string kPdf = "%PDF-1.4\n% form\n";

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

std::vector<std::string> names(const std::vector<inItem>& items) {
  std::vector<std::string> out;
  for (const inItem& it : items) out.push_back(it.err ? it.name + "!" + it.err->code : it.name);
  return out;
}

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
  for (const char* junk : {"__MACOSX/._form.pdf", "forms/__MACOSX/x.pdf", "a/._form.pdf",
                           "~$form.docx", "x/.DS_Store", "THUMBS.DB"})
    EXPECT_TRUE(zipJunk(junk)) << junk;
  for (const char* kept : {"form.pdf", "my__MACOSX/x.pdf", "a/_form.pdf", "Thumbs.db.pdf"})
    EXPECT_FALSE(zipJunk(kept)) << kept;
}

TEST(ExpandB, ArchivesMailsAndTheBudget) {
  const std::string zipInEml = emlWith({{"inner.zip", makeZip({{"deep/form.pdf", kPdf}})}});
  std::vector<TestPart> many;
  for (int i = 0; i < 501; ++i) many.push_back({"f" + std::to_string(i) + ".pdf", kPdf});
  struct Case {
    std::string label, name, data;
    std::vector<std::string> want;  // item names ("name!code" for a reported part)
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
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
  EXPECT_EQ((*mail)[0].mail->id, "");
  EXPECT_EQ((*mail)[0].kind, "pdf");
  const MailRef outlook{.id = "E1", .from = "x@y.example"};
  auto taken = expandB("m.eml", emlWith({{"crew.pdf", kPdf}}), &outlook, 0, lim);
  ASSERT_TRUE(taken);
  EXPECT_EQ((*taken)[0].mail->id, "E1");

  // A mail's attachments take from the same budget as archive entries.
  expandLim two{.files = 1};
  auto over = expandB("m.eml", emlWith({{"a.pdf", kPdf}, {"b.pdf", kPdf}}), nullptr, 0, two);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().code, "too_big");
  expandLim small{.bytes = 10};
  EXPECT_EQ(expandB("f.zip", makeZip({{"a.pdf", kPdf}}), nullptr, 0, small).error().code,
            "too_big");

  // An entry past 64 MiB is reported beside the others, never cut.
  const std::string bigZip =
      makeZip({{"big.pdf", "%PDF" + std::string(64 << 20, '\0')}, {"small.pdf", kPdf}});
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
  bool notForm() const override { return true; }

 private:
  std::vector<FieldSpec> fields_;
  std::vector<TableSpec> tables_;
};

// A converter that checks the module lock is free at intake, succeeds there without writing,
// then throws when analysis tries again.
class LockCheckOffice : public Office {
 public:
  explicit LockCheckOffice(App& a) : a_(a) {}
  OfficeStatus status() override { return {}; }
  Status Convert(const std::string&, const std::string&, std::string_view) override {
    if (calls++ > 0) throw std::runtime_error("converter crashed");  // analysis tries again
    if (!a_.mu.try_lock()) {
      heldLock = true;
    } else {
      a_.mu.unlock();
    }
    return {};
  }
  std::atomic<int> calls = 0;
  bool heldLock = false;

 private:
  App& a_;
};

class IntakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = freshTestRoot();
    setLogSink([this](std::string_view m) { logs.emplace_back(m); });
    a = newApp();
  }
  void TearDown() override {
    setLogSink(nullptr);
    std::error_code ec;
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
  ASSERT_EQ(got->ids.size(), 3u);
  {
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
  EXPECT_EQ(pdf.warn, std::vector<std::string>{"bad_file"});
  EXPECT_NE(docx.id, pdf.id);
  EXPECT_EQ(readText(*origPath(docx)), form);
  EXPECT_TRUE(fs::exists(dataDir() + "/docs/" + docx.id + ".json"));
  EXPECT_TRUE(a->lays.contains(docx.id));

  const std::vector<Doc*> list = docList(*a);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->name < list[1]->name || list[0]->added > list[1]->added, true);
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
    auto got = intake(*a, c.name, c.data, nullptr, "b");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().code, c.code);
  }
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
  LockCheckOffice& o = *office;
  a->office = std::move(office);
  auto crashed = intake(*a, "old form.doc", word.bytes(), nullptr, "b");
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
  a->lays["d1"] = std::make_unique<ProseLayout>();
  analyse(*a, d, "docx");
  EXPECT_TRUE(d.notForm);
  EXPECT_EQ(d.format, "docx");
  ASSERT_FALSE(d.warn.empty());
  EXPECT_EQ(d.warn[0], "not_form");
  EXPECT_GE(d.ms, 0);
}

TEST_F(IntakeTest, ProseWordFileLosesItsPlacesUnlessForcedToBeAForm) {
  std::string body;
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
  a->lays.erase(d.id);
  analyse(*a, d, "docx");
  EXPECT_FALSE(d.notForm);
  EXPECT_FALSE(d.fields.empty());
}

}  // namespace
}  // namespace brinmar::docs
