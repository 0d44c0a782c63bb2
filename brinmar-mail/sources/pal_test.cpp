#include "sources/pal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <latch>
#include <sstream>
#include <thread>

#include "core/store.h"
#include "platform/files.h"
#include "platform/secret.h"
#include "platform/test_dir.h"
#include "platform/test_env.h"
#include "platform/test_log.h"
#include "sources/pal_standin.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

// A data folder and a secret key of the test's own, and the PAL4 stand-in.
class PalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env.set("XDG_CONFIG_HOME", (dir.path() / "config").string());
    resetDataDirForTest((dir.path() / "data").string());
  }
  void TearDown() override { resetDataDirForTest(""); }
  // Every file of the data folder and the key folder, as one text.
  std::string allFiles() const {
    std::string all;
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
      if (e.is_regular_file()) {
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        all += ss.str();
      }
    return all;
  }
  std::unique_ptr<palSvc> signedIn(PalStandIn& pal) {
    auto s = std::make_unique<palSvc>();
    EXPECT_TRUE(s->SetSystem("pal4"));
    auto st = s->Login(pal.base(), pal.user, pal.pass, "seafarer");
    EXPECT_TRUE(st) << st.error().text();
    return s;
  }

  TestDir dir{"pal"};
  EnvGuard env;
};

TEST(PalBase, NormalisesTheAddress) {
  struct Case {
    std::string_view in;
    std::string want;  // "" fails
    std::string detail;
  };
  const Case cases[] = {
      {"pal.local:8080/x/y", "http://pal.local:8080", ""},
      {"  https://PAL.ship/Home?q=1#f ", "https://PAL.ship", ""},
      {"http://10.0.0.5", "http://10.0.0.5", ""},
      {"ftp://x", "", "ftp://x"},
      {"   ", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    auto b = palBase(c.in);
    if (c.want.empty()) {
      ASSERT_FALSE(b);
      EXPECT_EQ(b.error().code, "pal_base");
      EXPECT_EQ(b.error().detail, c.detail);
    } else {
      ASSERT_TRUE(b) << b.error().text();
      EXPECT_EQ(*b, c.want);
    }
  }
}

TEST(PalPage, FormsRolesAndErrors) {
  PalStandIn pal;
  auto forms = palForms(pal.loginPage);
  ASSERT_EQ(forms.size(), 2u);
  EXPECT_EQ(forms[0].id, "roleForm");
  EXPECT_EQ(forms[0].roles, (std::vector<std::pair<std::string, std::string>>{
                                {"R-MASTER", "Master & Co"}, {"R-CE", "Chief Engineer"}}));
  ASSERT_NE(forms[0].field("UserName"), nullptr);
  EXPECT_EQ(*forms[0].field("UserName"), "");
  EXPECT_EQ(forms[1].action, "/IdentityPALApp/Account/Login?ReturnUrl=x");
  EXPECT_EQ(*forms[1].field("__RequestVerificationToken"), "tok&1");
  EXPECT_EQ(forms[1].field("Remember"), nullptr);  // check boxes and buttons are not fields
  EXPECT_EQ(forms[1].field("go"), nullptr);
  EXPECT_EQ(palPageError("<title> A &amp; B </title><p class=\"text-danger\">  </p>"), "A & B");
  EXPECT_EQ(palPageError("<li class=\"validation-summary-errors\">Wrong <b>pass</b>\n word</li>"),
            "Wrong pass word");
  EXPECT_EQ(palPageError("<div class='error'>single quotes do not count</div>"), "");
}

TEST(PalClaims, StringClaimsOfTheTokenPayload) {
  const std::string payload =
      base64URLEncode(R"({"vessel_name":"MV A","n":3,"vessel_object_id":"7"})");
  auto c = jwtClaims("h." + payload + ".s");
  EXPECT_EQ(
      c, (std::map<std::string, std::string>{{"vessel_name", "MV A"}, {"vessel_object_id", "7"}}));
  EXPECT_TRUE(jwtClaims("nodots").empty());
  EXPECT_TRUE(jwtClaims("h.!!!.s").empty());
  EXPECT_EQ(randToken(32).size(), 43u);
}

TEST_F(PalTest, ChoosingTheSystemKeepsTheDataAndClearsTheLink) {
  PalStandIn pal;
  auto s = signedIn(pal);
  std::string file = readFile((dir.path() / "data" / "pal.json").string()).value_or("");
  auto j = jsonParse(file);
  ASSERT_TRUE(j) << file;
  EXPECT_EQ((*j)["system"], "pal4");
  EXPECT_EQ((*j)["base"], pal.base());
  EXPECT_EQ((*j)["user"], pal.user);
  EXPECT_EQ((*j)["mode"], "seafarer");
  EXPECT_EQ((*j)["auto"], true);
  EXPECT_TRUE((*j)["refresh"].get<std::string>().starts_with("dpapi:"));
  EXPECT_EQ(unprotectSecret((*j)["refresh"].get<std::string>()), "R-one");
  EXPECT_TRUE(s->status().linked);

  auto bad = s->SetSystem("nosuch");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text(), "bad_request: system");
  ASSERT_TRUE(s->SetSystem("pal4"));  // the same system changes nothing
  EXPECT_TRUE(s->status().linked);
  ASSERT_TRUE(s->SetSystem("amos"));
  PALStatus st = s->status();
  EXPECT_FALSE(st.linked);
  EXPECT_EQ(st.cfg.base, "");
  EXPECT_EQ(s->accessTok(), "");
  auto d = s->direct();
  ASSERT_FALSE(d);
  EXPECT_EQ(d.error().text(), "pms_nodirect: amos");
  auto login = s->Login(pal.base(), pal.user, pal.pass, "seafarer");
  ASSERT_FALSE(login);
  EXPECT_EQ(login.error().code, "pms_nodirect");
}

TEST_F(PalTest, SignInSendsPKCEAndTheFormAndKeepsNoSecretInClear) {
  PalStandIn pal;
  LogCapture log;
  auto s = signedIn(pal);
  std::vector<std::string> keys;
  std::stringstream query(pal.rawAuthorizeQuery);
  for (std::string pair; std::getline(query, pair, '&');)
    keys.push_back(pair.substr(0, pair.find('=')));
  EXPECT_EQ(keys,
            (std::vector<std::string>{"client_id", "code_challenge", "code_challenge_method",
                                      "nonce", "redirect_uri", "response_type", "scope", "state"}));
  auto q = [&](const char* k) { return pal.authorize.find(k)->second; };
  EXPECT_EQ(q("client_id"), "pal4VesselWeb");
  EXPECT_EQ(q("code_challenge_method"), "S256");
  EXPECT_EQ(q("redirect_uri"), pal.base() + "/Home/Templates/SilentLogin.html");
  EXPECT_EQ(q("response_type"), "code");
  EXPECT_EQ(q("scope"), "openid profile api1.read offline_access");
  EXPECT_EQ(q("code_challenge").size(), 43u);  // the token endpoint checked it against the verifier
  EXPECT_EQ(pal.grants, std::vector<std::string>{"authorization_code"});
  // The sign-in's cookies came back; the silent-login page itself was never asked.
  EXPECT_EQ(pal.pageCookie, "idsrv.session=s1");
  EXPECT_EQ(pal.postCookie, "idsrv.session=s1");
  EXPECT_EQ(pal.postOrigin, pal.base());
  EXPECT_EQ(pal.silentHits, 0);
  auto p = [&](const char* k) {
    auto it = pal.posted.find(k);
    return it == pal.posted.end() ? std::string("<none>") : it->second;
  };
  EXPECT_EQ(p("UserName"), pal.user);
  EXPECT_EQ(p("Password"), pal.pass);
  EXPECT_EQ(p("Tab"), "Seafarer");
  EXPECT_EQ(p("__RequestVerificationToken"), "tok&1");  // the seafarer form, without roles
  EXPECT_EQ(p("action"), "<none>");
  const std::string want = "pal: signed in to " + pal.base() + " as anna.k (seafarer)";
  auto lines = log.take();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().ends_with(want)) << lines.back();

  // Role mode posts the form with the role list.
  auto role = s->Login(pal.base(), "R-CE", "x", "role");
  ASSERT_FALSE(role);  // the stand-in knows only anna.k
  EXPECT_EQ(p("UserName"), "R-CE");
  EXPECT_EQ(p("Tab"), "Role");
  EXPECT_EQ(p("action"), "LOG IN");
  EXPECT_EQ(p("__RequestVerificationToken"), "tokR");
  auto roles = s->Roles(pal.base());
  ASSERT_TRUE(roles) << roles.error().text();
  EXPECT_EQ(roles->size(), 2u);

  auto b = s->bearer(false);
  ASSERT_TRUE(b);
  const std::string files = allFiles();
  for (const std::string& secret : {pal.pass, std::string("R-one"), b->second}) {
    EXPECT_EQ(files.find(secret), std::string::npos) << secret;
    for (const std::string& l : lines) EXPECT_EQ(l.find(secret), std::string::npos) << l;
  }
}

TEST_F(PalTest, SignInFailures) {
  struct Case {
    const char* name;
    std::function<void(PalStandIn&)> setup;
    std::string pass;
    std::string want;
    bool posted;  // whether the password reached the stand-in
  };
  const Case cases[] = {
      {"wrong password", [](PalStandIn&) {}, "nope", "pal_login: Invalid & unknown user", true},
      {"a page that repeats the password", [](PalStandIn& p) { p.echo = true; }, "nope",
       "pal_login: Invalid & unknown user (***)", true},
      {"silent login with an error",
       [](PalStandIn& p) {
         p.silentRedirect =
             "/Home/Templates/SilentLogin.html?error=access_denied&error_description=no+rights";
       },
       "", "pal_login: access_denied no rights", true},
      {"no form", [](PalStandIn& p) { p.loginPage = "<title>Maintenance</title>nothing"; }, "",
       "pal_page: Maintenance", false},
      {"no password", [](PalStandIn&) {}, "-", "pal_need", false},
      {"form posting to another host",
       [](PalStandIn& p) {
         p.loginPage = R"(<form action="http://192.168.7.9/grab"><input name="Password"></form>)";
       },
       "", "pal_page: 192.168.7.9", false},
      {"post redirected with its body elsewhere",
       [](PalStandIn& p) {
         p.redirectStatus = 307;
         p.silentRedirect = "http://192.168.7.9/grab";
       },
       "", "pal_page: 192.168.7.9", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PalStandIn pal;
    c.setup(pal);
    palSvc s;
    ASSERT_TRUE(s.SetSystem("pal4"));
    LogCapture log;
    const std::string pass = c.pass.empty() ? pal.pass : c.pass == "-" ? "" : c.pass;
    auto st = s.Login(pal.base(), pal.user, pass, "seafarer");
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().text(), c.want);
    EXPECT_EQ(pal.posted.empty(), !c.posted);
    EXPECT_FALSE(s.status().linked);
    if (!pass.empty()) {
      EXPECT_EQ(st.error().text().find(pass), std::string::npos);
    }
  }
}

TEST(PalRedirects, StopsAtTheSilentPageAndNeverGoesToPlainHTTP) {
  struct Case {
    const char* name;
    std::string at, to;
    bool withBody;
    std::string want;  // "follow", "stop" or the error
  };
  const Case cases[] = {
      {"silent page in another letter case", "https://pal.x/a",
       "https://pal.x/home/templates/silentlogin.html?code=C1", false, "stop"},
      {"https to http", "https://pal.x/a", "http://PAL.x/b", false, "pal_page: http://pal.x"},
      {"https to another https host", "https://pal.x/a", "https://id.pal.x/b", false, "follow"},
      {"plain http stays allowed", "http://10.0.0.5/a", "http://10.0.0.5/b", false, "follow"},
      {"a body to its own origin", "https://pal.x/a", "https://pal.x/b", true, "follow"},
      {"a body elsewhere", "https://pal.x/a", "https://evil.x/b", true, "pal_page: evil.x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    palRedirects p{.at = c.at, .bodyOrigin = "https://pal.x"};
    auto r = p(c.to, c.withBody);
    EXPECT_EQ(!r ? r.error().text() : *r ? "follow" : "stop", c.want);
  }
  // The address reached is the one the next step is judged from.
  palRedirects p{.at = "http://pal.x/a"};
  ASSERT_TRUE(p("https://pal.x/b", false));
  EXPECT_FALSE(p("http://pal.x/c", false));
  for (int i = 0; i < 11; ++i) ASSERT_TRUE(p("https://pal.x/" + std::to_string(i), false));
  auto over = p("https://pal.x/13th", false);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().text(), "pal_net: too many redirects");
  EXPECT_EQ(p("https://pal.x/Home/Templates/SilentLogin.html", false), false);
}

TEST_F(PalTest, SignInChainsFollowTwelveRedirects) {
  PalStandIn pal;
  palSvc s;
  ASSERT_TRUE(s.SetSystem("pal4"));
  pal.hops = 11;  // with the authorize page's own: 12
  auto roles = s.Roles(pal.base());
  ASSERT_TRUE(roles) << roles.error().text();
  EXPECT_EQ(roles->size(), 2u);
  pal.hops = 12;
  roles = s.Roles(pal.base());
  ASSERT_FALSE(roles);
  EXPECT_EQ(roles.error().text(), "pal_net: too many redirects");

  // The post's redirect to the silent page in lower case is the answer: its code signs in.
  pal.hops = 0;
  pal.silentRedirect = "/home/templates/silentlogin.html?code=C0DE&state=s";
  auto st = s.Login(pal.base(), pal.user, pal.pass, "seafarer");
  ASSERT_TRUE(st) << st.error().text();
  EXPECT_EQ(pal.silentHits, 0);
  EXPECT_TRUE(s.status().linked);
}

TEST_F(PalTest, ConcurrentFirstCallsShareOneService) {
  std::latch go(2);
  palSvc* got[2] = {};
  std::thread a([&] {
    go.arrive_and_wait();
    got[0] = &palGet();
  });
  std::thread b([&] {
    go.arrive_and_wait();
    got[1] = &palGet();
  });
  a.join();
  b.join();
  EXPECT_NE(got[0], nullptr);
  EXPECT_EQ(got[0], got[1]);
  EXPECT_EQ(&palGet(), got[0]);
}

TEST_F(PalTest, TokensAreRefreshedNearExpiryAndAfterA401) {
  PalStandIn pal;
  Time clock = Time::fromUnix(1'750'000'000);
  pal.expiresIn = 0;  // no expires_in: an hour
  auto s = std::make_unique<palSvc>();
  s->clock = [&] { return clock; };
  ASSERT_TRUE(s->SetSystem("pal4"));
  ASSERT_TRUE(s->Login(pal.base(), pal.user, pal.pass, "seafarer"));
  const std::string first = s->accessTok();
  clock = clock.add(std::chrono::seconds(3600 - 121));
  ASSERT_TRUE(s->bearer(false));
  EXPECT_EQ(s->accessTok(), first);  // 121 s left
  clock = clock.add(std::chrono::seconds(2));
  ASSERT_TRUE(s->bearer(false));
  EXPECT_NE(s->accessTok(), first);  // 119 s left
  EXPECT_EQ(pal.grants, (std::vector<std::string>{"authorization_code", "refresh_token"}));

  int hits = 0;
  pal.handle("Crewing/x", [&](const httplib::Request&, httplib::Response& res) {
    res.status = ++hits == 1 ? 401 : 200;
    res.set_content(R"({"isError":false,"result":[{"a":1}]})", "application/json");
  });
  auto r = s->call("GET", "Crewing/x?y=1", std::nullopt);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(jsonText(*r), R"([{"a":1}])");
  EXPECT_EQ(pal.grants.size(), 3u);  // the 401 forced one refresh
  EXPECT_EQ(pal.auths.back(), "Bearer " + s->accessTok() + "|application/json|Crewing/x");
  pal.answer("Crewing/x", 401, "");
  r = s->call("GET", "Crewing/x", std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "pal_api: Crewing/x: HTTP 401");
  pal.answer("Crewing/x", 200, R"({"isError":true,"validationMessages":["bad vessel"]})");
  r = s->call("GET", "Crewing/x", std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), R"(pal_api: Crewing/x: ["bad vessel"])");
  pal.answer("Crewing/x", 200, R"( [1,2] )");
  r = s->call("GET", "Crewing/x", std::nullopt);
  ASSERT_TRUE(r);
  EXPECT_EQ(jsonText(*r), "[1,2]");

  pal.refuseRefresh = true;
  auto b = s->bearer(true);
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error().text(), "pal_relogin: refresh refused");
  EXPECT_FALSE(s->status().linked);
  EXPECT_EQ(s->accessTok(), "");
  b = s->bearer(false);
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error().text(), "pal_relogin");
}

}  // namespace
}  // namespace brinmar
