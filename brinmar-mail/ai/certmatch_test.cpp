#include "ai/certmatch.h"

#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/state.h"
#include "crew/crew.h"

namespace brinmar {
namespace {

class CertMatch : public ::testing::Test {
 protected:
  void SetUp() override { setClock(*parseRFC3339("2026-03-10T08:00:00Z")); }
  void TearDown() override { setClock(Time{}); }
};

// "kind:asked" of each row, in order.
std::vector<std::string> asked(const std::vector<certRow>& rows) {
  std::vector<std::string> out;
  for (const certRow& r : rows) out.push_back(r.kind + ":" + r.asked);
  return out;
}

TEST_F(CertMatch, FindsTheKindsAskedInTableOrder) {
  const std::unique_ptr<App> aMade = newBlankApp();
  const App& a = *aMade;
  struct Case {
    std::string text;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"", {}},
      {"please send the crew list", {}},
      {"ISSC and then a copy of ISSC again", {"issc:ISSC"}},  // one row, the first mention
      {"IOPP and SMC", {"smc:SMC", "iopp:IOPP"}},             // table order, not the text's
      {"  DOC copy please", {"doc:DOC copy"}},
      {"send docs and SMCs", {}},  // word boundaries
      {"Load-Line", {"ll:Load-Line"}},
      {"loadline", {"ll:loadline"}},
      {"LOAD LINE", {"ll:LOAD LINE"}},
      {"P & I certificate", {"pandi:P & I"}},
      {"Свидетельство об управлении безопасностью",
       {"smc:Свидетельство об управлении безопасностью"}},
      {"ОХРАНЫ СУДНА и грузовой марки",
       {"issc:ОХРАНЫ СУДНА", "ll:грузовой марк"}},  // Cyrillic folds
      {"safety management certificate, MSMD, SSCEC, ITC",
       {"smc:safety management cert", "tonnage:ITC", "sanitation:SSCEC", "manning:MSMD"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(asked(certMatch(a, c.text)), c.want);
  }
  EXPECT_EQ(Json(certMatch(a, "nothing")).dump(), "[]");
}

TEST_F(CertMatch, StateOfTheCertificateTaken) {
  struct Case {
    std::string what;
    std::vector<Cert> certs;
    std::string certId, name, status;
  };
  const Cert expired{.id = "old", .name = "ISSC", .expires = "2026-03-09", .fileName = "a.pdf"};
  const Case cases[] = {
      {"none on file", {{.id = "x", .name = "IOPP"}}, "", "ISSC", "missing"},
      {"expires today",
       {{.id = "c", .name = "ISSC", .expires = "2026-03-10", .fileName = "s.pdf"}},
       "c",
       "ISSC",
       "ok"},
      {"today without a scan",
       {{.id = "c", .name = "ISSC", .expires = "2026-03-10"}},
       "c",
       "ISSC",
       "nofile"},
      {"expired yesterday", {expired}, "old", "ISSC", "expired"},
      {"no readable date is never expired",
       {{.id = "c", .name = "Ship Security Cert.", .expires = "soon", .fileName = "s.pdf"}},
       "c",
       "Ship Security Cert.",
       "ok"},
      // A renewal listed after the expired certificate is the one taken.
      {"renewal after the expired one",
       {expired,
        {.id = "new", .name = "ISSC (renewed)", .expires = "2031-03-01", .fileName = "n.pdf"}},
       "new",
       "ISSC (renewed)",
       "ok"},
      {"renewal without its scan yet",
       {expired, {.id = "new", .name = "ISSC", .expires = "2031-03-01"}},
       "new",
       "ISSC",
       "nofile"},
      {"a scanned valid one over an earlier bare one",
       {{.id = "bare", .name = "ISSC"},
        expired,
        {.id = "scan", .name = "ISSC", .fileName = "s.pdf"}},
       "scan",
       "ISSC",
       "ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<App> aMade = newBlankApp();
    App& a = *aMade;
    crewOf(a).certs = c.certs;
    const auto rows = certMatch(a, "copy of ISSC");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].asked, "ISSC");
    EXPECT_EQ(rows[0].certId, c.certId);
    EXPECT_EQ(rows[0].name, c.name);
    EXPECT_EQ(rows[0].status, c.status);
  }
}

TEST_F(CertMatch, MissingKindGivesItsDisplayName) {
  const std::unique_ptr<App> aMade = newBlankApp();
  App& a = *aMade;
  crewOf(a).certs = {{.id = "p", .name = "Certificate of Entry (P&I)", .fileName = "p.pdf"}};
  const auto rows = certMatch(a, "P and I entry, also CLC");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(Json(rows[0]), Json::parse(R"j({"asked":"P and I","kind":"pandi",
      "name":"Certificate of Entry (P&I)","certId":"p","status":"ok"})j"));
  EXPECT_EQ(Json(rows[1]), Json::parse(R"({"asked":"CLC","kind":"clc","name":"CLC","certId":"",
      "status":"missing"})"));
}

}  // namespace
}  // namespace brinmar
