#include "update/support_mask.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace brinmar {
namespace {

TEST(SupportMask, MasksSecretsAndPersonalDataAndKeepsLookalikes) {
  struct Case {
    std::string_view in, want;
  };
  const Case cases[] = {
      {"Authorization: Bearer abcdEFG1", "Authorization: Bearer ***"},
      {"bearer  a.b_c~d+", "bearer ***"},  // the word as written, one blank
      {"Bearer abcdEFG", "Bearer abcdEFG"},  // 7 characters stay
      {"GET /x?t=abc&y=1", "GET /x?t=***&y=1"},
      {"GET /x?t=ab&y=1", "GET /x?t=ab&y=1"},
      {"\"keyEnc\": \"dpapi:QUJD\"", "\"keyEnc\": \"***\""},
      {"id 0a1b2c3d4e5f6a7b8c9d0e1f end", "id *** end"},    // 24 hex digits
      {"id 0a1b2c3d4e5f6a7b8c9d0e1 end", "id 0a1b2c3d4e5f6a7b8c9d0e1 end"},  // 23
      {"abcdefghij0abcdefghij1abcdefghij2abcdefg",  // rule 5 wants a capital too
       "abcdefghij0abcdefghij1abcdefghij2abcdefg"},
      {"P<RUSIVANOV<<IVAN<<<<<<<<<<<<<<<<<<<<<<<<<<", "***"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123<A", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123<A"},  // no "<<"
      {"mail ivan.petrov@ship-mail.com now", "mail ***@*** now"},
      {"host a@b.c", "host a@b.c"},  // one-letter top domain
      {"passport: 72 1234567", "passport: ***"},
      {"Паспорт № 45 06 123456", "Паспорт № ***"},  // Cyrillic label in any case
      {"cocabc 12345", "coc***"},                  // the label begins inside a word
      {"call +7 (812) 1234567", "call ***"},
      {"ext +12345", "ext +12345"},  // five digits
      {"on 2026 03 05", "on ***"},   // rule 13: eight digits in three groups
      {"at 12 34", "at 12 34"},
      {"ref AB1234567 x", "ref *** x"},
      {"tel 123-45-67", "tel ***"},
      {"n 12345678", "n ***"},
      {R"(C:\Users\Ivan Petrov\Documents)", R"(C:\Users\***\Documents)"},
      {"/home/ivan/.config", "/home/***/.config"},
      // Rule 5 comes first: the mixed-case token inside the address goes, not the address.
      {"aB3dEfGhIjKlMnOpQrStUvWxYz012345@x.com", "***@x.com"},
      {"proxy http://bob:secret@10.0.0.5:3128 set", "proxy http://bob:***@10.0.0.5:3128 set"},
      {"socks5://u:p4ss@proxy.ship.local:1080", "socks5://u:***@proxy.ship.local:1080"},
      {"Set-Cookie: sid=abc123; Path=/; HttpOnly", "Set-Cookie: ***"},  // shorter than rule 5
      {"cookie: a=1; b=2", "cookie: ***"},
      {"LAN key 6QBM-QN6H-8N2A shared", "LAN key *** shared"},
      {"GET /cb?code=4/0AbCd&state=xyz9 200", "GET /cb?code=***&state=*** 200"},
      {"https://login.example.com/auth#state=abc&code=def",
       "https://login.example.com/auth#state=***&code=***"},
      {"tel (020) 7946-0958, fax (202) 555-0143", "tel ***, fax ***"},
      {"call 202-555-0143 now", "call *** now"},
      {"от иван.петров@почта.рф", "от ***@***"},  // non-Latin local part and domain
      {"to ivan@пример.рф and иван@mail.ru", "to ***@*** and ***@***"},
      {"passport C01X00T47 valid", "passport *** valid"},
      {"Passport No. C01X00T47", "Passport No. ***"},
      {"CoC No: 123456/2020 issued", "CoC No: *** issued"},
      {"aws AKIAIOSFODNN7EXAMPLE key", "aws *** key"},
      {"ASIAY34FZKBOKMUTVV7A", "***"},
      // Ordinary text a support request needs stays as it is.
      {"on 2026-03-05 at 16:00-18:30 UTC", "on 2026-03-05 at 16:00-18:30 UTC"},
      {"Brinmar Mail 1.7.0 (build 2026.3)", "Brinmar Mail 1.7.0 (build 2026.3)"},
      {"ETA NLRTM 12 Mar 0600, then SGSIN", "ETA NLRTM 12 Mar 0600, then SGSIN"},
      {"error code: 404, state: connected", "error code: 404, state: connected"},
      {"GET /api/mail?id=12&page=3", "GET /api/mail?id=12&page=3"},
      {"passport expires 2027-05-01", "passport expires 2027-05-01"},  // a date, no number
      {"advisable ABC123 later", "advisable ABC123 later"},            // "visa" inside a word
      {"see (12 pages) or (2 of 3)", "see (12 pages) or (2 of 3)"},
      {"CREW-LIST-SENT", "CREW-LIST-SENT"},  // I, L and O are no key letters
      {"http://127.0.0.1:48650/api/state", "http://127.0.0.1:48650/api/state"},
      {"noon 12:00 LT, UTC+03:00 (zone -3)", "noon 12:00 LT, UTC+03:00 (zone -3)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(supportMask(c.in), c.want);
  }
}

// One synthetic key for each provider prefix.
TEST(SupportMask, ProviderKeys) {
  for (std::string_view prefix : {"sk-ant-", "sk-", "AIza", "gsk_", "ghp_", "github_pat_", "xapp-",
                                  "xoxb-", "xoxp-"}) {
    const std::string key = fmt::format("{}abcdefghij", prefix);
    SCOPED_TRACE(key);
    EXPECT_EQ(supportMask("k " + key + " end"), "k *** end");
  }
  EXPECT_EQ(supportMask("sk-abcdefghi"), "sk-abcdefghi");  // 9 characters after the prefix
}

TEST(SupportMask, JsonValuesAndSecretLikeMembers) {
  const Json in = Json::parse(R"({
    "ai": {"ownKey": true, "proxyOn": false, "accessToken": {"a": 1}, "apiKey": ["x"],
           "model": "m"},
    "log": ["to a@b.com", 5, null],
    "n": 3
  })");
  const Json want = Json::parse(R"({
    "ai": {"ownKey": true, "proxyOn": false, "accessToken": "***", "apiKey": "***",
           "model": "m"},
    "log": ["to ***@***", 5, null],
    "n": 3
  })");
  EXPECT_EQ(supMaskAny(in), want);
  EXPECT_EQ(supMaskAny(in).dump(), want.dump());  // member order kept
}

}  // namespace
}  // namespace brinmar
