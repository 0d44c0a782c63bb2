// The safety registers: the drill plan, the quarter-of-the-crew rule and the appliance register
// as shown, over 40 crew, 5,000 drills and 2,000 items; and the month arithmetic for the outside
// check.
//
//   safety_bench [benchmark flags]     times plan, rule25 and itemsOut (Google Benchmark) at a
//                                      quarter of, at and at four times the stated size
//   safety_bench --gen DIR [D I]       writes crew.json, drills.json (D drills, 5,000) and
//                                      lsa.json (I items, 2,000) into DIR
//   safety_bench --run DIR TODAY       the three answers over DIR's files as one JSON line
//                                      (bench/safety_bench.py computes the same)
//   safety_bench --months FILE         "date n addMonthsClamp" for every day of 2023-2025 and
//                                      n from -13 to 13
// Built in the test tree: a script test runs it.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "platform/json.h"
#include "safety/drills.h"
#include "safety/lsa.h"
#include "safety/rest.h"

namespace {

using namespace brinmar;

const std::string kToday = "2025-03-20";

struct Data {
  std::vector<CrewMember> crew;
  DrillStore drills;
  LSAStore lsa;
};

// Random but fixed registers: drills of every kind over three years with most of the crew
// taking part, items of every template with tasks done at random dates (some never done, some
// with an explicit due date).
Data generate(int nDrills, int nItems) {
  std::mt19937 rng(58);
  const auto uni = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
  const auto date = [&](int from) { return addDate("2022-03-01", uni(from, 1114)); };
  Data d;
  for (int i = 1; i <= 40; ++i)
    d.crew.push_back({.id = fmt::format("crew-{:02}", i),
                      .family = fmt::format("Family{}", i),
                      .given = fmt::format("Given{}", i),
                      .rank = "AB"});
  d.drills.normalize();
  for (DrillType& t : d.drills.types)
    if (uni(0, 4) == 0) t.on = false;
  for (int i = 0; i < nDrills; ++i) {
    DrillRec r{.id = fmt::format("{:016x}", i),
               .type = d.drills.types[uni(0, int(d.drills.types.size()) - 1)].key,
               .date = date(0),
               .time = fmt::format("{:02}:{:02}", uni(0, 23), uni(0, 1) * 30),
               .min = uni(0, 4) * 15};
    for (const CrewMember& m : d.crew) {
      const int k = uni(0, 19);
      if (k < 17)
        r.att.push_back(m.id);
      else if (k == 17)
        r.abs[m.id] = "on watch";
    }
    d.drills.recs.push_back(std::move(r));
  }
  std::stable_sort(
      d.drills.recs.begin(), d.drills.recs.end(),
      [](const DrillRec& a, const DrillRec& b) { return a.date + a.time > b.date + b.time; });
  const char* status[] = {"ok", "ok", "ok", "ok", "defect", "ashore"};
  for (int i = 0; i < nItems; ++i) {
    LSAItem it = newLSAItem(lsaTemplates[uni(0, int(lsaTemplates.size()) - 1)].key);
    it.id = fmt::format("{:016x}", i);
    it.name = fmt::format("{} {}", it.name, uni(1, 50));
    it.status = status[uni(0, 5)];
    for (size_t k = 0; k < it.tasks.size(); ++k) {
      LSATask& t = it.tasks[k];
      t.id = fmt::format("{:016x}-{}", i, k);
      const int w = uni(0, 9);
      if (w < 7)
        t.last = date(200);
      else if (w == 7)
        t.due = date(700);
    }
    d.lsa.items.push_back(std::move(it));
  }
  d.lsa.dueSoon = 30;
  return d;
}

Json answers(const Data& d, const std::string& today) {
  Json plan = Json::array(), items = Json::array();
  for (const DrillPlanRow& r : d.drills.plan(today, d.crew))
    plan.push_back({{"key", r.type.key},
                    {"level", r.level},
                    {"last", r.last},
                    {"lastId", r.lastId},
                    {"next", r.next},
                    {"days", r.days},
                    {"missed", r.missed}});
  const Rule25 q = d.drills.rule25(today, d.crew);
  for (const LSAItemOut& o : d.lsa.itemsOut(today)) {
    Json tasks = Json::array();
    for (const LSATaskOut& t : o.tasks) tasks.push_back({t.level, t.next, t.days});
    items.push_back({{"id", o.item.id},
                     {"level", o.level},
                     {"next", o.next},
                     {"days", o.days},
                     {"tasks", tasks}});
  }
  return {{"plan", plan},
          {"rule25", {{"missed", q.missed}, {"share", q.share}, {"active", q.active}}},
          {"items", items}};
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

const Data& bigData() {
  static const Data d = generate(5000, 2000);
  return d;
}

// The registers at a quarter, the stated size and four times it (5,000 drills, 2,000 items).
const Data& dataAt(int64_t scale) {
  static std::map<int64_t, Data> made;
  if (scale == 4) return bigData();
  auto it = made.find(scale);
  if (it == made.end())
    it = made.emplace(scale, generate(int(1250 * scale), int(500 * scale))).first;
  return it->second;
}

void BM_Plan(benchmark::State& st) {
  const Data& d = dataAt(st.range(0));
  for (auto _ : st) benchmark::DoNotOptimize(d.drills.plan(kToday, d.crew));
}
BENCHMARK(BM_Plan)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_Rule25(benchmark::State& st) {
  const Data& d = dataAt(st.range(0));
  for (auto _ : st) benchmark::DoNotOptimize(d.drills.rule25(kToday, d.crew));
}
BENCHMARK(BM_Rule25)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_ItemsOut(benchmark::State& st) {
  const Data& d = dataAt(st.range(0));
  for (auto _ : st) benchmark::DoNotOptimize(d.lsa.itemsOut(kToday));
}
BENCHMARK(BM_ItemsOut)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 3 || argc == 5) && std::strcmp(argv[1], "--gen") == 0) {
    const Data d = argc == 5 ? generate(std::stoi(argv[3]), std::stoi(argv[4])) : bigData();
    const std::string dir = argv[2];
    std::ofstream(dir + "/crew.json", std::ios::binary) << jsonText(Json(d.crew), 2);
    std::ofstream(dir + "/drills.json", std::ios::binary) << jsonText(Json(d.drills), 2);
    std::ofstream(dir + "/lsa.json", std::ios::binary) << jsonText(Json(d.lsa), 2);
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "--run") == 0) {
    const std::string dir = argv[2];
    Data d;
    const auto crew = jsonParse(slurp(dir + "/crew.json"));
    const auto drills = jsonParse(slurp(dir + "/drills.json"));
    const auto lsa = jsonParse(slurp(dir + "/lsa.json"));
    if (!crew || !drills || !lsa) {
      std::fprintf(stderr, "safety_bench: unreadable files in %s\n", dir.c_str());
      return 1;
    }
    crew->get_to(d.crew);
    drills->get_to(d.drills);
    lsa->get_to(d.lsa);
    d.drills.normalize();
    d.lsa.normalize();
    std::printf("%s\n", jsonText(answers(d, argv[3])).c_str());
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--months") == 0) {
    std::ofstream out(argv[2], std::ios::binary);
    for (const std::string& day : dateSeq("2023-01-01", "2025-12-31"))
      for (int n = -13; n <= 13; ++n)
        out << day << ' ' << n << ' ' << addMonthsClamp(day, n) << '\n';
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
