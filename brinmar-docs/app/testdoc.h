#pragma once
// Tests: a module state on a fresh root with the fixture ship file, and documents taken from
// the Word form fixtures, filled as intake leaves them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/analysis.h"
#include "app/testroot.h"
#include "fill/engine.h"
#include "fill/match.h"
#include "forms/testfixture.h"
#include "platform/files.h"

namespace brinmar::docs {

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
    for (auto& [id, d] : a.docs) dropLayout(a, id);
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
    analyse(a, kept);
    EXPECT_EQ(kept.format, "docx");
    return kept;
  }
  static Field* field(Doc& d, std::string_view id) {
    for (Field& f : d.fields)
      if (f.id == id) return &f;
    return nullptr;
  }

  std::string root;
  App a;
};

}  // namespace brinmar::docs
