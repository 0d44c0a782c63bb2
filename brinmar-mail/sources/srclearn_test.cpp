#include "sources/srclearn.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/clock.h"
#include "platform/files.h"
#include "platform/test_dir.h"

namespace brinmar {
namespace {

capturedCall call(std::string url, std::string body, std::string mime = "application/json") {
  return capturedCall{.Method = "get",
                      .URL = std::move(url),
                      .ReqType = "XHR",
                      .MimeType = std::move(mime),
                      .Status = 200,
                      .Body = std::move(body)};
}

TEST(Learn, CrewListEndpoint) {
  auto e = parseCall(call("https://portal.example/api/crew?vesselId=1234567&from=2024-01-01",
                          R"({"data":[{"name":"Karl Nord","empId":123456}]})"));
  ASSERT_TRUE(e);
  EXPECT_EQ(Json(*e), Json::parse(R"({"method":"GET","path":"/api/crew",
    "query":[{"name":"from","type":"date"},{"name":"vesselId","type":"id","isID":true}],
    "listKey":"data","fields":["empId","name"],"idParam":"vesselId","idField":"empId",
    "sample":"{\"data\":[{\"empId\":123456,\"name\":\"\"}]}","count":1})"));
  // The path decoded; a JSON body's members as parameters; the second id only when the query
  // gave none.
  capturedCall post = call("https://p.example/api/a%20b", "[]");
  post.Method = "post";
  post.PostData = R"({"seafarerId":"0012345","q":"x","when":"07-MAR-2024","n":12345.5})";
  e = parseCall(post);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->path, "/api/a b");
  EXPECT_EQ(Json(e->body),
            Json::parse(R"([{"name":"n","type":"number"},{"name":"q","type":"string"},
    {"name":"seafarerId","type":"id","isID":true},{"name":"when","type":"date"}])"));
  EXPECT_EQ(e->idParam, "seafarerId");
}

TEST(Learn, DataCallsKindsDatesAndIds) {
  EXPECT_FALSE(isJSONAPI(call("https://p/app.js", "{}")));
  capturedCall doc = call("https://p/api/x", "{}");
  doc.ReqType = "Document";
  EXPECT_FALSE(isJSONAPI(doc));
  EXPECT_TRUE(isJSONAPI(call("https://p/api/x", " [1]", "text/plain")));
  capturedCall untyped = call("https://p/api/x", "", "application/problem+json");
  untyped.ReqType = "";
  untyped.Status = 500;
  EXPECT_TRUE(isJSONAPI(untyped));
  EXPECT_FALSE(isJSONAPI(call("https://p/api/x", "ok", "text/plain")));

  for (const char* d : {"2024-03-07", "2024-03-07T14:05:09.123Z", "07-MAR-2024", "7-Mar-2024",
                        "2024-03-07T4:05:09", "2024-02-29"})
    EXPECT_TRUE(looksISODate(d)) << d;
  for (const char* d :
       {"2024-03-07T14:05:09Z", "2024-02-30", "2023-02-29", "07-Mars-2024", "2024-3-7", "7-3-2024"})
    EXPECT_FALSE(looksISODate(d)) << d;

  struct Case {
    const char* json;
    const char* type;
    bool id;
  } kinds[] = {{"12345", "number", true},
               {"12345.5", "number", false},
               {"9999", "number", false},
               {"1000000000", "number", false},
               {"\"0012345\"", "id", true},
               {"\"12345678901\"", "string", false},
               {"\"2024-01-01\"", "date", false},
               {"null", "null", false},
               {"true", "bool", false},
               {"[1]", "array", false},
               {"{}", "object", false}};
  for (const Case& c : kinds) {
    const valueKind k = valueType(Json::parse(c.json));
    EXPECT_EQ(k.type, c.type) << c.json;
    EXPECT_EQ(k.isID, c.id) << c.json;
  }
  // Eleven digits in a query are a number.
  auto e = parseCall(call("https://p/api/x?n=12345678901&s=-5&t=abc", "{}"));
  ASSERT_TRUE(e);
  EXPECT_EQ(Json(e->query), Json::parse(R"([{"name":"n","type":"number"},
    {"name":"s","type":"number"},{"name":"t","type":"string"}])"));

  for (const char* n : {"crewId", "objectId", "employeeId", "id", "PID", "x_emp_id"})
    EXPECT_TRUE(nameLooksID(n)) << n;
  for (const char* n : {"userId", "docId", "crew"}) EXPECT_FALSE(nameLooksID(n)) << n;
}

TEST(Learn, ReplyShapes) {
  struct Case {
    const char* reply;
    const char* listKey;
    std::vector<std::string> fields;
    const char* idField;
  } cases[] = {
      {R"({"data":[],"rows":[{"b":1,"a":"x"}]})", "rows", {"a", "b"}, ""},
      {R"({"data":3,"zzz":[{"id":"12345"}],"aaa":[1,2]})", "zzz", {"id"}, "id"},
      {R"({"items":[1,2]})", "items", {}, ""},
      {R"({"z":1,"a":{"k":2}})", "", {"a", "z"}, ""},
      {R"([{"objectId":99999,"empNo":"123456"}])", "", {"empNo", "objectId"}, "empNo"},
      {R"("text")", "", {}, ""},
  };
  for (const Case& c : cases) {
    learnEndpoint e;
    analyzeResponse(e, Json::parse(c.reply));
    EXPECT_EQ(e.listKey, c.listKey) << c.reply;
    EXPECT_EQ(e.fields, c.fields) << c.reply;
    EXPECT_EQ(e.idField, c.idField) << c.reply;
  }
  Json wide = Json::object();
  for (int i = 0; i < 150; ++i) wide["f" + std::to_string(1000 + i)] = i;
  learnEndpoint e;
  analyzeResponse(e, wide);
  EXPECT_EQ(e.fields.size(), 120u);
}

TEST(Learn, HeadersNeverTakeSecrets) {
  EXPECT_EQ(learnStdHeaders().size(), 27u);
  EXPECT_FALSE(learnStdHeaders().contains("content-type"));
  capturedCall c = call("https://p/api/x", "{}");
  c.Headers = {{"X-Api-Key", "k"},    {"Authorization", "Bearer t"},
               {"Cookie", "s=1"},     {"X-Session-Id", "9"},
               {"Accept", "*/*"},     {":path", "/api/x"},
               {"X-Tenant", "north"}, {"Content-Type", "application/json"},
               {"X-Empty", ""}};
  learnStore st;
  st.add(c);
  ASSERT_EQ(st.endpoints().size(), 1u);
  EXPECT_EQ(st.endpoints()[0].headers,
            (std::vector<std::string>{"Content-Type", "X-Empty", "X-Tenant"}));
  EXPECT_EQ(st.headerValues(), (std::map<std::string, std::string>{
                                   {"content-type", "application/json"}, {"x-tenant", "north"}}));
}

TEST(Learn, SamplesAreRedactedAndCut) {
  EXPECT_EQ(redactSample(Json::parse(R"({"b":[1,2,3,4,5,6,7],"a":"secret","c":null,"d":true})")),
            R"({"a":"","b":[1,2,3,4,5],"c":null,"d":true})");
  // Names survive redaction: a long member name makes the sample long.
  Json exact = Json::object();
  exact[std::string(8192 - 6, 'n')] = 1;  // {"…":1}
  EXPECT_EQ(redactSample(exact).size(), 8192u);
  Json over = Json::object();
  over[std::string(8193 - 6, 'n')] = 1;
  const std::string cut = redactSample(over);
  EXPECT_EQ(cut, jsonText(over).substr(0, 8192) + "\u2026");
}

TEST(Learn, StoreMergesCapsAndModels) {
  setClock(*parseRFC3339("2026-03-10T12:00:00Z"));
  learnStore st;
  capturedCall a =
      call("https://pal.example:8443/Ship1/APIGatewayPALApp/crew?x=1", R"({"data":[{"a":1}]})");
  st.add(a);
  a.URL = "https://pal.example:8443/Ship1/APIGatewayPALApp/crew?y=2&x=3";
  a.Body = R"({"data":[{"a":1,"b":2}]})";
  a.Headers = {{"X-Tenant", "t"}};
  st.add(a);
  st.add(call("https://pal.example:8443/Ship1/APIGatewayPALApp/crew.js", "{}"));  // not data
  auto eps = st.endpoints();
  ASSERT_EQ(eps.size(), 1u);
  EXPECT_EQ(eps[0].count, 2);
  EXPECT_EQ(Json(eps[0].query), Json::parse(R"([{"name":"x","type":"number"},
    {"name":"y","type":"number"}])"));
  EXPECT_EQ(eps[0].fields, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(eps[0].sample, R"({"data":[{"a":1}]})");  // the first one stays
  EXPECT_EQ(eps[0].headers, std::vector<std::string>{"X-Tenant"});

  for (int i = 1; i < 400; ++i) st.add(call("https://p2.example/api/e" + std::to_string(i), "{}"));
  capturedCall last = call("https://p3.example/api/last?q=1", "{}");
  last.Headers = {{"X-Last", "v"}};
  st.add(last);
  EXPECT_EQ(st.endpoints().size(), 400u);
  EXPECT_EQ(st.lastURLs().at("GET /api/last"), "https://p3.example/api/last?q=1");
  EXPECT_EQ(st.origin(), "https://p3.example");
  EXPECT_EQ(st.headerValues().at("x-last"), "v");

  LearnModel m = st.model("pal");
  EXPECT_EQ(m.install, "Ship1");
  const Json j = Json(m);
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"system", "origin", "install", "endpoints", "updated"}));
  keys.clear();
  const Json& ep = j["endpoints"][0];
  for (auto it = ep.begin(); it != ep.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"method", "path", "query", "headers", "listKey",
                                            "fields", "sample", "count"}));
  EXPECT_EQ(j["endpoints"][1].dump(),
            R"({"method":"GET","path":"/api/e1","sample":"{}","count":1})");
  EXPECT_EQ(Json(learnStore().model("")).dump().find("system"), std::string::npos);

  TestDir dir("learned");
  const std::string path = (dir.path() / "srclearned-pal.json").string();
  ASSERT_TRUE(writeLearnModel(path, m));
  struct stat sb {};
  ASSERT_EQ(::stat(path.c_str(), &sb), 0);
  EXPECT_EQ(sb.st_mode & 0777, 0600u);
  EXPECT_EQ(jsonParse(*readFile(path)).value()["install"], "Ship1");
  setClock(Time{});
}

TEST(Learn, PalInstall) {
  struct Case {
    const char* path;
    const char* want;
  } cases[] = {{"/PAL4/APIGatewayPALApp/x", "PAL4"},
               {"/a/b/APIGatewayPALApp/x", "b"},
               {"/APIGatewayPALApp/x", ""},
               {"/api/x", ""}};
  for (const Case& c : cases) EXPECT_EQ(palInstall(c.path), c.want) << c.path;
}

}  // namespace
}  // namespace brinmar
