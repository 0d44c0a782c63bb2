#pragma once
// Tests: a module state on a fresh root with the fixture ship file, and documents taken from
// the Word form fixtures, filled as intake leaves them; requests straight into a handler.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/intake.h"
#include "app/server.h"
#include "app/testroot.h"
#include "fill/engine.h"
#include "fill/match.h"
#include "forms/testfixture.h"
#include "platform/files.h"

namespace brinmar::docs {

// A request with the module's token; a body makes it a POST unless method says otherwise.
inline httplib::Response call(const Handler& h, const std::string& path, std::string body = {},
                              std::string method = {}) {
  httplib::Request req;
  req.method = !method.empty() ? method : body.empty() ? "GET" : "POST";
  req.path = path;
  req.body = std::move(body);
  if (auto q = req.path.find('?'); q != std::string::npos) {
    httplib::detail::parse_query_text(req.path.substr(q + 1), req.params);
    req.path.resize(q);
  }
  req.headers = {{"Host", "127.0.0.1"}, {"X-BKX", "tok"}};
  httplib::Response res;
  h(req, res);
  return res;
}

// A layout of no places whose write calls `onWrite` on the writing thread, then gives
// "filled:" and the value of the field `field`.
struct HookLayout : Layout {
  std::vector<std::string> dateSamples() const override { return {}; }
  std::string preview(const std::map<std::string, Field>&, const std::map<std::string, Table>&,
                      std::string_view) const override {
    return {};
  }
  SpecLists specs() const override { return {none, noTables}; }
  std::string title() const override { return {}; }
  Result<std::string> write(const std::map<std::string, Field>& fields,
                            const std::map<std::string, Table>&, std::string_view) const override {
    if (onWrite) onWrite();
    auto it = fields.find(field);
    return "filled:" + (it == fields.end() ? std::string() : it->second.value);
  }

  std::string field;
  std::function<void()> onWrite;
  std::vector<FieldSpec> none;
  std::vector<TableSpec> noTables;
};

class DocTest : public testing::Test {
 protected:
  void SetUp() override {
    root = freshTestRoot();
    setClock(Time::fromCivil(2025, 3, 14, 10, 0));
    a.ship = Json::parse(fixture("shipfile.json")).get<ShipFile>();
    a.ship.normalize();
    indexShipKeys(a);
  }
  void TearDown() override {
    setLateSaveHookForTest(nullptr);
    setClock(Time{});
    reindexKeys({});
    rebuildDict({}, {});
    std::filesystem::remove_all(root);
  }

  // A document of the fixture `form` under `name`, filled and stored in a.docs. With legacy
  // "doc" the fixture is its converted work file.
  Doc& take(const std::string& form, const std::string& name, const std::string& legacy = "") {
    Doc d{.id = newID(), .name = name, .format = "docx", .legacy = legacy};
    d.ext = std::filesystem::path(name).extension().string();
    d.added = now();
    d.batch = "b1";
    auto path = workPath(d);
    EXPECT_TRUE(path);
    writeText(*path, fixture(form));
    Doc& kept = a.docs[d.id] = std::move(d);
    analyse(a, kept, legacy);
    EXPECT_EQ(kept.format, "docx");
    return kept;
  }
  static Field* field(Doc& d, std::string_view id) {
    for (Field& f : d.fields)
      if (f.id == id) return &f;
    return nullptr;
  }

  std::string root;
  std::unique_ptr<App> owned = std::make_unique<App>();  // route tests hand it to a server
  App& a = *owned;
};

}  // namespace brinmar::docs
