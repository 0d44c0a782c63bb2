#include "fill/norm.h"

#include <gtest/gtest.h>

namespace brinmar::docs {
namespace {

TEST(NormKey, ReducesLabelsToCanonicalTokens) {
  struct Case {
    std::string_view label, want;
  };
  const Case cases[] = {
      {"Vessel's Name", "ship name"},
      {"Vessel\u2019s Name", "ship name"},  // typographic apostrophe
      {"Name of Vessel:", "name ship"},
      {"IMO No.", "imo number"},
      {"Número IMO", "number imo"},  // accent stripped before the alias
      {"No.", "number"},
      {"E-mail", "email"},
      {"E\u2010mail", "email"},
      {"Tel.", "phone"},
      {"Draft fwd (m)", "draft forward"},
      {"Draught fwd/aft", "draft forward aft"},
      {"Estimated time of arrival", "eta"},
      {"Estimated Time of Arrival (ETA)", "eta"},  // the repeat is kept once
      {"ETA (hrs LT)", "eta"},
      {"1.2 Name of Master", "name master"},
      {"1.2 Port of arrival", "port arrival"},
      {"(a) Flag", "flag"},
      {"1. a) Flag", "flag"},  // two numberings
      {"Q3 Call sign", "callsign"},
      {"Arrival / Departure", "arrival departure"},
      {"P&I Club", "pandi club"},
      {"H & M insurer", "handm insurer"},
      {"C/O", "chiefofficer"},
      {"M/V name", "mv name"},
      {"Captain", "master"},
      {"Gross Tonnage", "gt"},
      {"GRT", "gt"},
      {"Gross registered tons", "gt"},
      {"Net Reg. Tonnage", "net registry tonnage"},  // "reg." cut by punctuation first
      {"Heavy fuel oil", "hfo"},                     // before the general fuel-oil rule
      {"Marine gas oil", "mgo"},
      {"Quantity (cbm)", "quantity"},
      {"Speed (knots)", "speed"},
      {"Time (hrs)", "time"},
      {"Capacity m³", "capacity"},
      {"Ёмкость, м³", "емкость м"},  // ³ is no digit; the Cyrillic м stays
      {"Previous ports", "last port"},
      {"Port of port", "port"},
      {"Date of issue (dd/mm/yyyy)", "date issue"},
      {"Name (Surname, Given names)", "name family given"},
      {"Last 10 ports of call", "last 10 port call"},
      {"Дата прибытия", "дата прибытия"},
      {"船舶呼号", "船舶呼号"},
      {"IMO船舶编号", "imo 船舶编号"},  // a Han run is cut off from Latin
      {"Date of birth", "dob"},
      {"D.O.B.", "dob"},
      {"Nº of crew", "number crew"},
      {"#", "number"},
      {"Seaman's book No.", "seamanbook number"},
      {"Bill of lading", "bl"},
      {"B/L No", "bl number"},
      {"Studies", "study"},
      {"Class", "class"},  // "ss" keeps its s
      {"", ""},
      {" .,;: ", ""},
      {"the of and", ""},
      {"kn utc", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(normKey(c.label), c.want) << c.label;
  // The cached and the uncached paths agree.
  EXPECT_EQ(*normTokens("Vessel's Name"), normTokensRaw("Vessel's Name"));
  EXPECT_EQ(normKey("ёмкость"), normKey("емкость"));
}

TEST(Singular, EndingsAreBytes) {
  struct Case {
    std::string_view in, want;
  };
  const Case cases[] = {
      {"ports", "port"},  {"cities", "city"}, {"ties", "tie"},  // "ies" only beyond 4 bytes
      {"gas", "gas"},     {"class", "class"}, {"status", "status"},
      {"basis", "basis"}, {"its", "its"},     {"судов", "судов"},
  };
  for (const Case& c : cases) EXPECT_EQ(singular(c.in), c.want) << c.in;
}

TEST(TokMatch, EqualOneEditOrHanContainment) {
  struct Case {
    std::string_view a, b;
    bool want;
  };
  const Case cases[] = {
      {"gt", "gt", true},         {"gt", "nt", false},      // short tokens never match fuzzily
      {"draft", "drafts", true},                            // one insertion
      {"draft", "droft", true},                             // one replacement
      {"draft", "crafts", false},                           // two edits
      {"berth", "birth", true},   {"flag", "flog", false},  // 4 bytes: too short
      {"дата", "даты", true},                               // 8 bytes each
      {"мсос", "мсосы", true},    {"船舶呼号", "呼号", true},
      {"船舶", "船", false},                                   // one character is too short
      {"船舶", "舶船", false},    {"imo船舶", "船舶", false},  // does not begin with Han
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tokMatch(c.a, c.b), c.want) << c.a << " / " << c.b;
    EXPECT_EQ(tokMatch(c.b, c.a), c.want) << c.b << " / " << c.a;
  }
  EXPECT_TRUE(lev1("abc", "ab"));
  EXPECT_FALSE(lev1("abc", "a"));
  EXPECT_TRUE(lev1("", "a"));
}

TEST(ScoreToks, WeighsMatchedTokens) {
  struct Case {
    Tokens a, b;
    double want;
  };
  const Case cases[] = {
      {{"ship", "name"}, {"ship", "name"}, 1.0},
      {{"ship", "name"}, {"name", "ship"}, 0.99},  // same words, other order
      {{"imo", "number"}, {"imo"}, 0.898876},      // 2 × 2.0 / 4.45
      {{"ship", "name"}, {"ship"}, 0.625},         // 2 × 0.5 / 1.6
      {{"address"}, {"owner", "address"}, 0.611111},
      {{"draft"}, {"drafts"}, 0.99},      // matched within one edit
      {{"gt"}, {"gt", "gt2"}, 0.761905},  // 2 × 1.6 / 4.2: contained in a longer list
      {{"a", "b"}, {"a", "b", "c"}, 0.8},
      {{}, {"ship"}, 0.0},
      {{"ship"}, {}, 0.0},
      {{"flag"}, {"port"}, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(scoreToks(c.a, c.b), c.want, 1e-6)
        << testing::PrintToString(c.a) << " / " << testing::PrintToString(c.b);
  }
}

}  // namespace
}  // namespace brinmar::docs
