#include "fill/table.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "fill/match.h"

namespace brinmar::docs {
namespace {

TableSpec spec(std::string kind, std::vector<std::string> headers, int rows = 3) {
  TableSpec t{.id = "t1", .kind = std::move(kind)};
  t.headers = std::move(headers);
  t.rows = rows;
  return t;
}

std::vector<std::string> keysOf(const Table& t) {
  std::vector<std::string> out;
  for (const TableCol& c : t.cols) out.push_back(c.key);
  return out;
}

CrewMember crewRow(int i) {
  return {.family = fmt::format("FAMILY{}", i),
          .given = fmt::format("Given{}", i),
          .rank = "AB",
          .nationality = "Latvian"};
}

class Tables : public testing::Test {
 protected:
  void SetUp() override { rebuildDict({}, {}); }
  ShipFile ship;
};

TEST_F(Tables, ColumnsMapFromHeadersOrTheLearnedTable) {
  for (int i = 1; i <= 3; ++i) ship.crew.push_back(crewRow(i));
  const TableSpec ts = spec("crew", {"Family name", "Given names", "Rank", "Signature", " / "});

  Table t = matchTable(nullptr, "", ts, ship);
  EXPECT_EQ(keysOf(t),
            (std::vector<std::string>{"crew.family", "crew.given", "crew.rank", "", ""}));
  EXPECT_EQ(t.cols[3].score, 0);
  EXPECT_GE(t.cols[0].score, 0.8);
  EXPECT_FALSE(t.cols[0].learned);
  EXPECT_EQ(countSkips(t), 2);
  // The signature and the empty header are not meant to be filled: green without them.
  EXPECT_EQ(t.conf, "green");
  EXPECT_TRUE(t.remember);
  EXPECT_FALSE(t.learned);
  EXPECT_EQ(t.src, "manual");
  EXPECT_EQ(t.id, "t1");
  ASSERT_EQ(t.data.size(), 3u);
  EXPECT_EQ(t.data[1], (std::vector<std::string>{"FAMILY2", "Given2", "AB", "", ""}));

  // A header the matcher cannot place leaves a fillable column open: yellow.
  Table open = matchTable(nullptr, "", spec("crew", {"Family name", "Rank", "Zorbo"}), ship);
  EXPECT_EQ(keysOf(open), (std::vector<std::string>{"crew.family", "crew.rank", ""}));
  EXPECT_EQ(open.conf, "yellow");

  // The learned table under the table spec's signature decides every column, an empty key included;
  // a yellow learned table is trusted.
  Template tpl;
  tpl.tables[tableSig(open)] = {.headers = open.headers, .keys = {"crew.given", "", "crew.no"}};
  Table learned = matchTable(&tpl, "", open, ship);
  EXPECT_EQ(keysOf(learned), (std::vector<std::string>{"crew.given", "", "crew.no"}));
  EXPECT_EQ(learned.cols[0].score, 1);
  EXPECT_EQ(learned.cols[1].score, 0);
  EXPECT_TRUE(learned.cols[1].learned);
  EXPECT_TRUE(learned.learned);
  EXPECT_EQ(learned.conf, "green");

  // A learned table with another number of keys is not used, but the table counts as learned.
  tpl.tables[tableSig(open)].keys = {"crew.given"};
  Table stale = matchTable(&tpl, "", open, ship);
  EXPECT_EQ(keysOf(stale), keysOf(open));
  EXPECT_FALSE(stale.cols[0].learned);
  EXPECT_TRUE(stale.learned);
}

TEST_F(Tables, ConfidenceFromFilledCells) {
  const TableSpec ts = spec("crew", {"Family name", "Given names", "Rank", "Nationality"});
  // Three rows, four mapped columns: 8 of 12 cells (3 × 4 × 7 / 10 = 8.4, rounded down).
  auto rowsWith = [](int filled) {
    std::vector<CrewMember> rows(3);
    std::string CrewMember::*fields[] = {&CrewMember::family, &CrewMember::given, &CrewMember::rank,
                                         &CrewMember::nationality};
    for (int i = 0; i < filled; ++i) rows[i / 4].*fields[i % 4] = "x";
    return rows;
  };
  struct Case {
    std::string name;
    std::vector<CrewMember> rows;
    bool learned;
    std::string conf;
  };
  std::vector<CrewMember> noRank = rowsWith(12);
  for (CrewMember& r : noRank) r.rank.clear();
  std::vector<CrewMember> half = rowsWith(4);  // every column has its one value
  const Case cases[] = {
      {"8 filled", rowsWith(8), false, "green"},
      {"7 filled", rowsWith(7), false, "yellow"},
      {"7 filled, learned", rowsWith(7), true, "green"},
      {"12 filled", rowsWith(12), false, "green"},
      // A mapped column without any value: yellow, also when learned.
      {"rank never given", noRank, false, "yellow"},
      {"rank never given, learned", noRank, true, "yellow"},
      {"half filled, learned", half, true, "green"},
      {"no rows", {}, false, "red"},
      {"no rows, learned", {}, true, "red"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ship.crew = c.rows;
    Template tpl;
    tpl.tables[tableSig(ts)] = {
        .headers = ts.headers,
        .keys = {"crew.family", "crew.given", "crew.rank", "crew.nationality"}};
    Table t = matchTable(c.learned ? &tpl : nullptr, "", ts, ship);
    EXPECT_EQ(keysOf(t), tpl.tables[tableSig(ts)].keys);
    EXPECT_EQ(t.conf, c.conf);
    EXPECT_EQ(t.data.size(), c.rows.size());
  }

  // No column mapped at all: red, even with rows.
  ship.crew = rowsWith(12);
  EXPECT_EQ(matchTable(nullptr, "", spec("crew", {"Zorbo", "Quux"}), ship).conf, "red");
}

TEST_F(Tables, RowsToAddAndThePortLimit) {
  auto crew = [this](int n) {
    ship.crew.clear();
    for (int i = 1; i <= n; ++i) ship.crew.push_back(crewRow(i));
  };
  const TableSpec ts = spec("crew", {"No.", "Family name", "Given names", "Rank"}, 15);
  crew(20);
  Table t = matchTable(nullptr, "", ts, ship);
  EXPECT_EQ(t.data.size(), 20u);
  EXPECT_EQ(t.addRows, 5);
  crew(12);
  tableData(t, "", ship);
  EXPECT_EQ(t.data.size(), 12u);
  EXPECT_EQ(t.addRows, 0);
  crew(0);
  tableData(t, "", ship);
  EXPECT_EQ(t.addRows, 0);
  EXPECT_EQ(t.conf, "red");

  for (int i = 1; i <= 12; ++i) ship.ports.push_back({.port = fmt::format("Port {}", i)});
  Table ports = matchTable(nullptr, "", spec("ports", {"Port", "Arrival date"}, 5), ship);
  EXPECT_EQ(ports.data.size(), 10u);
  EXPECT_EQ(ports.addRows, 5);
  EXPECT_EQ(ports.data.back()[0], "Port 10");

  // A kind the ship data does not know, or an empty ship file, gives no rows.
  EXPECT_EQ(matchTable(nullptr, "", spec("bunkers", {"Port"}), ship).conf, "red");
  EXPECT_TRUE(matchTable(nullptr, "", ts, ShipFile{}).data.empty());

  // One memo for all tables of a fill: a header shared by two kinds maps per kind, and each
  // table gets its own kind's rows, the port limit included.
  crew(3);
  TableMemo memo(ship);
  const TableSpec crewNo = spec("crew", {"No.", "Family name"});
  const TableSpec portNo = spec("ports", {"No.", "Port"}, 5);
  for (int round = 0; round < 2; ++round) {
    const Table c = matchTable(nullptr, "", crewNo, memo);
    const Table p = matchTable(nullptr, "", portNo, memo);
    EXPECT_EQ(keysOf(c), keysOf(matchTable(nullptr, "", crewNo, ship)));
    EXPECT_EQ(keysOf(p), keysOf(matchTable(nullptr, "", portNo, ship)));
    EXPECT_NE(keysOf(c)[0], keysOf(p)[0]);
    EXPECT_EQ(c.data.size(), 3u);
    EXPECT_EQ(p.data.size(), 10u);
    EXPECT_EQ(p.addRows, 5);
  }
}

TEST_F(Tables, DatesInTheHeadersStyleOrTheForms) {
  ship.crew = {
      {.family = "IVANOV", .dob = "1980-03-12", .pob = "Odessa", .docExp = "2030-01-31"},
      {.family = "PETROV", .dob = "sometime", .pob = "Riga", .docExp = "2031-02-28"},
      {.family = "SIDOROV", .pob = "Kherson"},
  };
  const TableSpec ts = spec("crew", {"Family name", "Date of birth (dd.mm.yyyy)",
                                     "ID document expiry", "Date and place of birth"});
  Table t = matchTable(nullptr, "dd/mm/yy", ts, ship);
  ASSERT_EQ(keysOf(t),
            (std::vector<std::string>{"crew.family", "crew.dob", "crew.doc_exp", "crew.dob_pob"}));
  EXPECT_EQ(t.data[0],
            (std::vector<std::string>{"IVANOV", "12.03.1980", "31/01/30", "12/03/80, Odessa"}));
  // Text that is not a date stays as it is.
  EXPECT_EQ(t.data[1],
            (std::vector<std::string>{"PETROV", "sometime", "28/02/31", "sometime, Riga"}));
  EXPECT_EQ(t.data[2], (std::vector<std::string>{"SIDOROV", "", "", "Kherson"}));
  // A new date style rewrites the rows; columns stay.
  tableData(t, "dd-Mmm-yyyy", ship);
  EXPECT_EQ(t.data[0][2], "31-Jan-2030");
  EXPECT_EQ(t.data[0][1], "12.03.1980");
}

TEST(TableJson, SpecMembersThenFillState) {
  Table t;
  static_cast<TableSpec&>(t) = spec("ports", {"Port"}, 2);
  t.cols = {{.header = "Port", .key = "port.name", .score = 1, .learned = true}};
  t.data = {{"Riga"}};
  t.src = "mail";
  t.conf = "yellow";
  t.addRows = 1;
  t.remember = true;
  const std::string text =
      R"({"id":"t1","kind":"ports","headers":["Port"],"rows":2,"order":0,"cols":[{"header":)"
      R"("Port","key":"port.name","score":1,"learned":true,"edited":false}],"data":[["Riga"]],)"
      R"("src":"mail","conf":"yellow","learned":false,"addRows":1,"remember":true})";
  EXPECT_EQ(jsonText(Json(t)), text);
  EXPECT_EQ(jsonText(Json(jsonParse(text)->get<Table>())), text);
}

}  // namespace
}  // namespace brinmar::docs
