/*
 * Checks the draft texts letter by letter and then the assembly of whole drafts from a plan. Items
 * are built in memory, so no file has to exist, and the expected join note comes from JoinNote
 * itself, so its wording can change without breaking these tests.
 */
#include "mailwork/attdraft.h"

#include <gtest/gtest.h>

#include "mailwork/attach.h"

namespace brinmar {
namespace {

// n stays 1 for every mail made here; the numbering under test comes from the arguments or from
// the place in the plan, not from this member.
PlanMail mailOf(std::vector<PlanItem> items) { return PlanMail{.n = 1, .items = std::move(items)}; }

TEST(AttDrafts, SubjectsAndBodies) {
  EXPECT_EQ(attDraftSubject("  Spares ", 1, 1), "Spares");
  EXPECT_EQ(attDraftSubject("Spares", 2, 3), "Spares (Part 2/3)");

  const PlanMail whole = mailOf({{.name = "a.pdf", .size = 1536, .path = "/w/a.pdf"},
                                 {.name = "b.txt", .size = 10, .path = "/w/b.txt"}});
  struct Case {
    std::string_view body;
    int i, n;
    std::string want;
  };
  // 1536 bytes are 1.5 KB and print as "2 KB". The last row keeps its tab, since the trimming
  // takes line feeds and blanks alone.
  const Case cases[] = {
      {"", 1, 1, "Attachments:\n- a.pdf (2 KB)\n- b.txt (10 B)\n"},
      {" \n \n", 1, 1, "Attachments:\n- a.pdf (2 KB)\n- b.txt (10 B)\n"},
      {"Dear Sirs,\n\nPlease find.\n\n", 2, 3,
       "Dear Sirs,\n\nPlease find.\n\nAttachments in this e-mail (part 2 of 3):\n"
       "- a.pdf (2 KB)\n- b.txt (10 B)\n"},
      {"Tabbed\t", 1, 1, "Tabbed\t\n\nAttachments:\n- a.pdf (2 KB)\n- b.txt (10 B)\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(attDraftBody(c.body, whole, c.i, c.n), c.want) << c.body;

  // The plain item after the part still joins the list; the note follows once, after an empty
  // line.
  const PlanMail part = mailOf({{.name = "survey.pdf.zip.003",
                                 .size = 2048,
                                 .part = 3,
                                 .parts = 4,
                                 .joined = "survey.pdf.zip"},
                                {.name = "note.txt", .size = 5}});
  EXPECT_EQ(attDraftBody("", part, 3, 4),
            "Attachments in this e-mail (part 3 of 4):\n- survey.pdf.zip.003 (2 KB)\n"
            "- note.txt (5 B)\n\n" +
                JoinNote("survey.pdf.zip", 4) + "\n");
}

TEST(AttDrafts, OneDraftPerMailWithItsFiles) {
  Plan p;
  // The second mail also has n = 1, yet its subject must say 2/2, which proves that the position
  // in mails counts.
  p.mails = {mailOf({{.name = "a", .path = "/w/a"}}),
             mailOf({{.name = "b", .path = "/w/b"}, {.name = "c", .path = "/w/c"}})};
  const auto d = attDrafts(p, {.to = {"x@y.example"}, .subject = "Docs"}, "ship@vessel.example");
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[1].subject, "Docs (Part 2/2)");
  EXPECT_EQ(d[1].attach, (std::vector<std::string>{"/w/b", "/w/c"}));
  EXPECT_EQ(d[1].account, "ship@vessel.example");
  EXPECT_EQ(d[0].to, (std::vector<std::string>{"x@y.example"}));
  EXPECT_EQ(attStatKind("crew"), "crewList");
  EXPECT_EQ(attStatKind("certs"), "certPack");
  EXPECT_EQ(attStatKind(""), "attachMail");
}

}  // namespace
}  // namespace brinmar
