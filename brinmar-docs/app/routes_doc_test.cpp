/*
 * Sends requests straight to the server's handler and checks status codes, reply bodies, the
 * documents in memory and what is stored on disk. DocRoutes takes two fixture documents, hands
 * them to a server and keeps pointers to them, so a test can change a document, call a route and
 * look at the same object again. DocAIRoute adds a scripted model behind the host's hooks: a test
 * sets answer before the call and reads the captured request from sent afterwards. Tests that
 * delete a document first copy its id, as the pointer is dead after that.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/ops.h"
#include "app/server.h"
#include "app/testdoc.h"
#include "fill/aimap.h"
#include "platform/test_ai.h"
#include "platform/process.h"

namespace brinmar::docs {
namespace {

namespace fs = std::filesystem;

// Holds one document made of fields (form) and one with a crew table (crew), so a test can pick
// the kind its route works on.
class DocRoutes : public DocTest {
 protected:
  void SetUp() override {
    // The order matters: the documents are taken first, because the server then takes over owned.
    // The routes change the very objects that form and crew point to.
    DocTest::SetUp();
    form = &take("arrival_form.docx", "Arrival form.docx");
    crew = &take("crew_declaration.docx", "Crew list.docx");
    srv = std::make_unique<server>(std::move(owned));
    srv->token = "tok";
    h = srv->handler();
  }
  // Expects status 200 and gives the parsed reply. On another status it records the failure and
  // returns a null Json, so an error body is not mistaken for the wanted reply.
  Json ok(const std::string& path, std::string body = {}, std::string method = {}) {
    httplib::Response res = call(h, path, std::move(body), std::move(method));
    EXPECT_EQ(res.status, 200) << path << ": " << res.body;
    return res.status == 200 ? Json::parse(res.body) : Json();
  }
  // Expects status 400 and joins code and detail with a slash, so one comparison covers both. A
  // missing detail leaves the slash at the end, as in "doc_gone/".
  std::string errCode(const std::string& path, std::string body = {}) {
    httplib::Response res = call(h, path, std::move(body));
    EXPECT_EQ(res.status, 400) << path << ": " << res.body;
    return res.status == 400 ? Json::parse(res.body)["error"].value("code", "") + "/" +
                                   Json::parse(res.body)["error"].value("detail", "")
                             : "";
  }

  // Both point to documents held by the app; once a route or deleteDoc removes one, its pointer
  // must not be used again.
  Doc* form = nullptr;
  Doc* crew = nullptr;
  std::unique_ptr<server> srv;
  Handler h;
};

TEST_F(DocRoutes, GetSendsTheDocumentWithItsPickersAndFolder) {
  // The custom entry's key is made from its label: "Berth number" becomes custom.berth_number,
  // which the picker must list first.
  a.ship.AddCustom("Berth number", "custom");
  const std::string path = "/api/doc/" + form->id;
  const Json j = ok(path);
  EXPECT_EQ(j["doc"]["id"], form->id);
  EXPECT_EQ(j["outDir"], outFolderPreview(a));
  EXPECT_TRUE(j.contains("aiPlan"));
  ASSERT_FALSE(j["keys"].empty());
  EXPECT_EQ(j["keys"][0]["key"], "custom.berth_number");
  for (const Json& k : j["keys"]) {
    EXPECT_NE(k["key"], "vessel.email_generic");
    if (k["key"].get<std::string>().starts_with("cert.")) EXPECT_TRUE(k.contains("v"));
  }
  // The form has no tables, so there are no column keys to offer; the crew document below has
  // them.
  EXPECT_TRUE(j["cols"].empty());
  // Comparing whole replies shows that a slash after the id changes nothing, whereas one after an
  // action is refused in the next test.
  EXPECT_EQ(ok(path + "/"), j);

  const Json c = ok("/api/doc/" + crew->id);
  ASSERT_TRUE(c["cols"].contains("crew"));
  EXPECT_EQ(c["cols"]["crew"][0]["group"], "crew");
  EXPECT_FALSE(c["cols"]["crew"][0].contains("v"));
}

TEST_F(DocRoutes, LookupActionsAndTheirRefusals) {
  const std::string doc = "/api/doc/" + form->id;
  EXPECT_EQ(errCode("/api/doc/nope"), "doc_gone/");
  EXPECT_EQ(errCode("/api/doc/nope/field", "{}"), "doc_gone/");
  EXPECT_EQ(errCode("/api/doc/"), "doc_gone/");
  // The document exists here, so the plain 404 comes from the action's name alone, including a
  // known action with something after it.
  for (const std::string action : {"/bogus", "/field/x", "/audit.csv/"}) {
    httplib::Response res = call(h, doc + action);
    EXPECT_EQ(res.status, 404) << action;
    EXPECT_EQ(res.body, "404 page not found\n") << action;
  }
  EXPECT_EQ(errCode(doc + "/field", R"({"id":"d2:0","key":"vessel.made_up"})"),
            "bad_request/unknown key");
  // The refused key must not have touched the field: the value filled at intake is still there.
  EXPECT_EQ(a.docs[form->id].fields[0].value, "NORDIC STAR");
  EXPECT_EQ(errCode(doc + "/field", R"({"id":"zz","value":"x"})"), "field_gone/");
  EXPECT_EQ(errCode(doc + "/custom", R"({"id":"zz"})"), "field_gone/");
  EXPECT_EQ(errCode(doc + "/date", R"({"fmt":"dd/mm/yy"})"), "bad_request/date format");
  EXPECT_EQ(errCode(doc + "/table", R"({"id":"t0","key":"crew.made_up"})"),
            "bad_request/unknown key");
  // An unknown table is a 404, unlike an unknown field, which is a 400 with field_gone; errCode
  // would fail here.
  EXPECT_EQ(call(h, doc + "/table", R"({"id":"t9"})").status, 404);
  // The detail is not pinned for malformed JSON, so only the code in front of the slash is
  // compared.
  EXPECT_TRUE(errCode(doc + "/field", "{bad").starts_with("bad_request/"));

  // "@skip" and "" need no dictionary; a DELETE to an action is that action.
  Json j = ok(doc + "/field", R"({"id":"d2:0","key":"@skip"})", "DELETE");
  EXPECT_EQ(j["field"]["conf"], "skip");
  // One place was skipped already when the document was taken, so skipping d2:0 brings the count
  // to 2.
  EXPECT_EQ(j["counts"]["skip"], 2);
  // The names are written ID and Key on purpose: the request is read without regard to their case.
  j = ok(doc + "/field", R"({"ID":"d3:0","Key":""})");
  EXPECT_EQ(j["field"]["conf"], "red");
  // The DELETE sent to /field above must not have removed the document itself.
  EXPECT_TRUE(a.docs.contains(form->id));
  // The change is on disk before the reply.
  Doc stored;
  ASSERT_TRUE(loadJSON("docs/" + form->id + ".json", stored));
  EXPECT_EQ(stored.fields[1].conf, "red");

  // A copy, because the DELETE destroys the document that form points to, and the id is needed for
  // the checks after it.
  const std::string id = form->id;
  EXPECT_EQ(ok(doc, "", "DELETE"), (Json{{"ok", true}}));
  EXPECT_FALSE(a.docs.contains(id));
  EXPECT_EQ(errCode(doc), "doc_gone/");
}

TEST_F(DocRoutes, TableRememberOnlyRebuildsRowsAndConfirms) {
  a.ship.crew = {CrewMember{.id = "c1", .family = "PETROV", .given = "Ivan", .rank = "Master"},
                 CrewMember{.id = "c2", .family = "SMITH", .given = "John", .rank = "C/O"}};
  Table& t = crew->tables.at(0);
  // Set by hand, so that the green expected below can only come from the call.
  t.conf = "yellow";
  // A copy and not a reference, since the route works on the table in place and the comparison
  // would otherwise be with itself.
  const auto cols = t.cols;
  // With col -1 and no key no column is changed. The rows are built again from the two crew
  // members set above, hence two rows of data.
  const Json j = ok("/api/doc/" + crew->id + "/table", R"({"id":"t0","col":-1,"remember":true})");
  const Json& tj = j["doc"]["tables"][0];
  EXPECT_EQ(tj["conf"], "green");
  EXPECT_EQ(tj["data"].size(), 2u);
  EXPECT_EQ(tj["remember"], true);
  EXPECT_EQ(Json(crew->tables[0].cols), Json(cols));
  EXPECT_EQ(j["doc"]["counts"]["green"], crew->counts.green);

  // A column key chosen by hand is audited.
  ok("/api/doc/" + crew->id + "/table", R"({"id":"t0","col":0,"key":"crew.rank"})");
  EXPECT_EQ(crew->tables[0].cols[0].key, "crew.rank");
  EXPECT_TRUE(crew->tables[0].cols[0].edited);
  EXPECT_EQ(crew->audit.back().field, "table:t0");
  EXPECT_EQ(crew->audit.back().action, "key");
}

TEST_F(DocRoutes, ForceformAndReanalyseReadTheFileAgain) {
  // Emptying the fields proves that the 12 found afterwards were read from the stored file and not
  // left over.
  form->fields.clear();
  Json j = ok("/api/doc/" + form->id + "/reanalyse", "{}");
  EXPECT_EQ(j["doc"]["fields"].size(), 12u);
  // Reanalysing leaves no audit entry, while forceform does; this has to be checked before the
  // second call adds one.
  EXPECT_TRUE(form->audit.empty());
  j = ok("/api/doc/" + form->id + "/forceform", "{}");
  EXPECT_EQ(j["doc"]["forceForm"], true);
  EXPECT_EQ(form->audit.back().action, "forceform");
  EXPECT_EQ(form->audit.back().note, "12 fields, 0 tables");
}

TEST_F(DocRoutes, DateStyleFillsAgainKeepingHandEdits) {
  // A value typed by hand is the one that both later changes of date style must leave alone; it is
  // fields[11] below.
  ok("/api/doc/" + form->id + "/field", R"({"id":"dc0:2:1","value":"All well","ship":false})");
  Json j = ok("/api/doc/" + form->id + "/date", R"({"fmt":"yyyy-mm-dd"})");
  EXPECT_EQ(j["doc"]["dateOver"], "yyyy-mm-dd");
  EXPECT_EQ(j["doc"]["dateFmt"], "yyyy-mm-dd");
  EXPECT_EQ(form->fields[3].value, "2025-03-16");
  EXPECT_EQ(form->fields[11].value, "All well");
  // An empty fmt drops the override and goes back to dateAuto. Setting that here makes the result
  // known: 2025-03-16 turns into 16.03.2025.
  form->dateAuto = "dd.mm.yyyy";
  j = ok("/api/doc/" + form->id + "/date", R"({"fmt":""})");
  EXPECT_FALSE(j["doc"].contains("dateOver"));
  EXPECT_EQ(form->fields[3].value, "16.03.2025");
}

TEST_F(DocRoutes, AuditCSVReadsBackInPython) {
  crew->name = "Crew list.xlsx";
  // The first entry holds what a CSV writer can get wrong: a leading equals sign, quotes and the
  // separator itself. The second leaves most columns empty and has no seconds, which must come out
  // as 09:06:00.
  crew->audit = {
      Audit{.at = Time::fromCivil(2025, 3, 14, 9, 5, 7),
            .action = "edit",
            .label = "=SUM(A1)",
            .key = "vessel.name",
            .value = "say \"hi\"; ok",
            .src = "typed"},
      Audit{.at = Time::fromCivil(2025, 3, 14, 9, 6), .action = "save", .value = "Crew list.xlsx"},
  };
  httplib::Response res = call(h, "/api/doc/" + crew->id + "/audit.csv");
  ASSERT_EQ(res.status, 200);
  EXPECT_EQ(res.get_header_value("Content-Type"), "text/csv; charset=utf-8");
  // The extension of the document's name is dropped before " - audit.csv" is added.
  EXPECT_NE(res.get_header_value("Content-Disposition").find("filename=\"Crew list - audit.csv\""),
            std::string::npos);
  ASSERT_TRUE(
      res.body.starts_with("\xEF\xBB\xBFtime;action;label;key;value;where;source;note\r\n"));
  const std::string file = root + "/audit.csv";
  writeText(file, res.body);
  // An independent CSV reader checks the quoting. The utf-8-sig codec strips the byte order mark,
  // which would otherwise stick to the first heading, "time".
  auto out = brinmar::runOutput(
      {"/usr/bin/python3", "-c",
       "import csv,json,sys\n"
       "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline=''),delimiter=';'))\n"
       "print(json.dumps(rows))",
       file},
      1 << 20);
  // Fatal, because the next line dereferences the result.
  ASSERT_TRUE(out) << out.error().text();
  // The equals sign comes back with an apostrophe before it, so a spreadsheet takes the cell as
  // text and not as a formula.
  EXPECT_EQ(Json::parse(*out),
            Json::parse(R"j([["time","action","label","key","value","where","source","note"],
              ["2025-03-14 09:05:07","edit","'=SUM(A1)","vessel.name","say \"hi\"; ok","","typed",""],
              ["2025-03-14 09:06:00","save","","","Crew list.xlsx","","",""]])j"));

  crew->audit.clear();
  EXPECT_EQ(call(h, "/api/doc/" + crew->id + "/audit.csv").body,
            "\xEF\xBB\xBFtime;action;label;key;value;where;source;note\r\n");
}

TEST_F(DocRoutes, FileAndPreview) {
  httplib::Response res = call(h, "/api/doc/" + form->id + "/file");
  ASSERT_EQ(res.status, 200);
  EXPECT_EQ(res.body, fixture("arrival_form.docx"));
  EXPECT_EQ(res.get_header_value("Content-Type"),
            "application/vnd.openxmlformats-officedocument.wordprocessingml.document");
  // With the stored original gone the file route answers 404. The preview below uses the other
  // document, whose file is still there.
  fs::remove(*origPath(*form));
  EXPECT_EQ(call(h, "/api/doc/" + form->id + "/file").status, 404);

  res = call(h, "/api/doc/" + crew->id + "/preview?lang=ru");
  ASSERT_EQ(res.status, 200);
  EXPECT_EQ(res.get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(res.get_header_value("Cache-Control"), "no-store");
}

TEST_F(DocRoutes, ExcelPreviewDropsColoursThatAreNoHexDigits) {
  auto got = intake(a, "hostile.xlsx", fixture("hostile_colours.xlsx"), nullptr, "b");
  ASSERT_TRUE(got);
  httplib::Response res = call(h, "/api/doc/" + got->ids.at(0) + "/preview");
  ASSERT_EQ(res.status, 200);
  EXPECT_EQ(res.get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(res.get_header_value("Cache-Control"), "no-store");
  // Finding the sheet's markup first shows that the page was really rendered; an empty page would
  // pass the next check as well.
  EXPECT_NE(res.body.find("class=\"xsheet\""), std::string::npos) << res.body;
  EXPECT_FALSE(holdsInjected(res.body)) << res.body;
}

// The "ai" route through the host's hooks: what leaves the ship, the reply applied and stored,
// and a document deleted while the model answers.
class DocAIRoute : public DocRoutes {
 protected:
  // The base SetUp must come first, as it makes the server that the hooks are installed on. The
  // hook copies the request, runs during and then gives answer, so sent is filled even when the
  // call is made to fail.
  void SetUp() override {
    DocRoutes::SetUp();
    auto hub = std::make_shared<HubAI>();
    hub->Ready = [] { return Status{}; };
    hub->Info = [] { return HubInfo{"relay", "host-model", false}; };
    hub->Complete = [this](const HubReq& q) -> Result<HubResp> {
      sent = q;
      if (during) during();
      if (!answer) return std::unexpected(answer.error());
      return *answer;
    };
    srv->a.hub = hub;
  }
  // The first place the dictionary left open.
  const Field& open() {
    // Places that are filled, skipped or merely lacking data are passed over; what remains has no
    // settled key.
    for (const Field& f : form->fields)
      if (f.conf != "green" && f.conf != "skip" && f.why != "nodata") return f;
    // ADD_FAILURE does not stop the test and a reference must be returned, so the first field
    // stands in.
    ADD_FAILURE() << "no open place";
    return form->fields.at(0);
  }

  HubReq sent;
  Result<HubResp> answer = HubResp{};
  // Runs while the route waits for the model; left empty, it is skipped.
  std::function<void()> during;
};

TEST_F(DocAIRoute, MapsOpenPlacesAndRepliesWithUsage) {
  // The id is copied because the call settles this place, after which open() would find another
  // one.
  const std::string id = open().id;
  answer =
      HubResp{.Text = R"({"mappings":[{"id":")" + id + R"(","key":"vessel.gt","confidence":0.8}]})",
              .In = 900,
              .Out = 40,
              .Bytes = 14000,
              .MS = 1250,
              .USD = 0.0031,
              .Model = "host-model"};
  const Json j = ok("/api/doc/" + form->id + "/ai", "{}");
  EXPECT_EQ(j["n"], 1);
  EXPECT_EQ(j["usage"], (Json{{"in", 900},
                              {"out", 40},
                              {"usd", 0.0031},
                              {"bytes", 14000},
                              {"model", "host-model"},
                              {"ms", 1250}}));
  EXPECT_TRUE(j["doc"]["aiAsked"].get<bool>());
  Doc stored;
  ASSERT_TRUE(loadJSON("docs/" + form->id + ".json", stored));
  const Field* f = field(stored, id);
  ASSERT_NE(f, nullptr);
  // The model named only the key; the value 28450 was filled in by the module, and yellow marks it
  // as not yet confirmed.
  EXPECT_EQ(f->value, "28450");
  EXPECT_EQ(f->conf, "yellow");
  EXPECT_EQ(f->why, "ai");
  // The note sums up the usage given above: 900 tokens in, 40 out, and 14000 bytes shown as 14 KB.
  EXPECT_EQ(stored.audit.back().note, "model host-model, 1 fields, tokens 900/40, 14 KB, $0.0031");

  // Labels and structure leave the ship, never its values.
  ASSERT_EQ(sent.Parts.size(), 1u);
  EXPECT_TRUE(sent.Parts[0].Data.empty());
  EXPECT_NE(sent.Parts[0].Text.find("\"fields\":[{\"id\":\"" + id + "\""), std::string::npos);
  for (const char* value : {"NORDIC STAR", "9312345", "Malta"})
    EXPECT_EQ(sent.Parts[0].Text.find(value), std::string::npos) << value;
  EXPECT_EQ(sent.System, aiMapSystem());
  EXPECT_EQ(sent.Schema, aiMapSchema());
}

TEST_F(DocAIRoute, FailuresLeaveTheDocumentAsItWas) {
  const std::string path = "/api/doc/" + form->id + "/ai";
  // A snapshot of the whole document, audit included as far as it is serialised, to compare with
  // after both failures.
  const Json before = *form;
  answer = std::unexpected(BErr{"ai_busy", "HTTP 529"});
  EXPECT_EQ(errCode(path, "{}"), "ai_busy/HTTP 529");
  answer = HubResp{.Text = "Sorry, no."};
  EXPECT_EQ(errCode(path, "{}"), "ai_badjson/Sorry, no.");
  EXPECT_EQ(Json(*form), before);

  // Fields edited by hand are not offered to the model, so with all of them marked there is
  // nothing to ask. The marks are taken off again so that the last call gets as far as the hook.
  for (Field& f : form->fields) f.edited = true;
  EXPECT_EQ(errCode(path, "{}"), "ai_nothing/");
  for (Field& f : form->fields) f.edited = false;

  answer = HubResp{.Text = R"({"mappings":[]})"};
  const std::string id = form->id;
  during = [&] {
    // The hook takes the module lock itself, so the route must not hold it while it waits for the
    // model. Afterwards the route has to look the document up again and finds it gone.
    std::lock_guard lock(srv->a.mu);
    deleteDoc(srv->a, id);
  };
  EXPECT_EQ(errCode(path, "{}"), "doc_gone/");
  EXPECT_FALSE(srv->a.docs.contains(id));
}

// The direct way: the provider's API (a loopback stand-in) answers the route.
TEST_F(DocAIRoute, DirectlyThroughTheProvidersAPI) {
  MessagesStub stub;
  ASSERT_TRUE(stub.ok());
  // Without a hub the route turns to the API set up in the settings, here the stub's address.
  srv->a.hub = nullptr;
  srv->a.set.ai = AISettings{.enabled = true, .key = "sk-route-test", .baseUrl = stub.base()};
  const std::string id = open().id;
  const std::string mapping =
      R"({"mappings":[{"id":")" + id + R"(","key":"vessel.gt","confidence":0.8}]})";
  stub.reply(200, Json{{"content", {{{"type", "text"}, {"text", mapping}}}},
                       {"usage", {{"input_tokens", 700}, {"output_tokens", 30}}}}
                      .dump());
  const Json j = ok("/api/doc/" + form->id + "/ai", "{}");
  EXPECT_EQ(j["n"], 1);
  EXPECT_EQ(j["usage"]["in"], 700);
  // The stub's reply names no model, so the usage shows the one from the settings.
  EXPECT_EQ(j["usage"]["model"], srv->a.set.ai.model);
  EXPECT_FALSE(j["usage"].contains("free"));
  ASSERT_EQ(stub.seen().size(), 1u);
  EXPECT_EQ(stub.seen()[0].key, "sk-route-test");
  EXPECT_EQ(field(*form, id)->value, "28450");
  // The key belongs in the request to the provider and must not turn up in a document's audit
  // trail.
  for (const Audit& e : form->audit) EXPECT_EQ(e.note.find("sk-route-test"), std::string::npos);
}

}  // namespace
}  // namespace brinmar::docs
