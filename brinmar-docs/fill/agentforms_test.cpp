// The agents' form layouts of testdata/agent, taken in through the intake on the demo ship and
// filled: each place and table cell named in agent_forms.json carries the value it lists. With
// BRINMAR_AGENT_OUT set the filled files are also copied there, for tests/agent_forms.sh, which
// reads them back with python-docx and openpyxl against the same list.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "app/clock.h"
#include "app/edits.h"
#include "app/intake.h"
#include "app/mount_env.h"
#include "app/seams.h"
#include "app/testroot.h"
#include "fill/keys.h"
#include "forms/testfixture.h"
#include "platform/files.h"
#include "platform/json.h"

namespace brinmar::docs {
namespace {

const Time kNow = Time::fromCivil(2026, 3, 10, 10, 50);

class AgentForms : public ::testing::Test {
 protected:
  void SetUp() override {
    root = freshTestRoot();
    setClock(kNow);
    std::lock_guard lock(a.mu);
    a.demo = true;  // the ship's particulars come from the demo copy of the mail data
    ASSERT_TRUE(seedDemo(a));
  }
  void TearDown() override {
    setClock(Time{});
    mountEnv().mailDirOverride.clear();
    reindexKeys({});
    std::filesystem::remove_all(root);
  }
  std::string root;
  App a;
};

const Field* byLabel(const Doc& d, std::string_view label) {
  for (const Field& f : d.fields)
    if (f.label == label) return &f;
  return nullptr;
}

TEST_F(AgentForms, EachLayoutFillsWhatTheShipAnswers) {
  const Json want = Json::parse(fixture("agent/agent_forms.json"));
  const char* out = std::getenv("BRINMAR_AGENT_OUT");
  for (const auto& [name, form] : want.items()) {
    SCOPED_TRACE(name);
    auto got = intake(a, name, fixture("agent/" + name), nullptr, "b");
    ASSERT_TRUE(got) << got.error().code;
    ASSERT_EQ(got->ids.size(), 1u);
    std::lock_guard lock(a.mu);
    Doc& d = a.docs.at(got->ids[0]);
    for (const Json& p : form.value("places", Json::array())) {
      const std::string label = p.at("label").get<std::string>();
      const Field* f = byLabel(d, label);
      if (p.contains("conf")) {
        ASSERT_TRUE(f) << "no place " << label;
        EXPECT_EQ(f->conf, p.at("conf").get<std::string>()) << label;
      }
      if (!p.contains("value")) continue;
      const std::string value = p.at("value").get<std::string>();
      if (value.empty()) {
        EXPECT_TRUE(!f || f->value.empty()) << label << " took " << (f ? f->value : "");
        continue;
      }
      ASSERT_TRUE(f) << "no place " << label;
      EXPECT_EQ(f->value, value) << label;
    }
    for (const Json& c : form.value("tables", Json::array())) {
      const std::string header = c.at("header").get<std::string>();
      const size_t row = c.at("row").get<size_t>();
      ASSERT_FALSE(d.tables.empty());
      const Table& t = d.tables[0];
      size_t col = t.cols.size();
      for (size_t i = 0; i < t.cols.size(); ++i)
        if (t.cols[i].header == header) col = i;
      ASSERT_LT(col, t.cols.size()) << header;
      ASSERT_LT(row, t.data.size());
      EXPECT_EQ(t.data[row][col], c.at("value").get<std::string>()) << header << " " << row;
    }
    const SaveResult saved = saveFilled(a, d);
    ASSERT_EQ(saved.err, "") << saved.detail;
    if (out) {
      std::filesystem::create_directories(out);
      std::filesystem::copy_file(saved.path, std::filesystem::path(out) / name,
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }
}

}  // namespace
}  // namespace brinmar::docs
