// The date check's arithmetic and its cost.
//
//   datecheck_bench windows                 for each day D of 2024-2028: "D annual-from annual-to
//                                           inter-from inter-to" (the annual window around an
//                                           anniversary D, the intermediate window of an expiry D)
//   datecheck_bench run [OBS.json] [ROUNDS] [ENTRIES]
//                                           the report over 5,000 (ENTRIES) folder index entries,
//                                           three web sources of 500 rows (crew, certificates, crew
//                                           documents) and 40 crew members: milliseconds of the
//                                           first build, the median and p90 of the rounds, and of
//                                           the conflicts alone; OBS.json gets the observations
//                                           for bench/datecheck_group.py
// Built in the test tree: a script test runs it.

#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

#include "bench/timing.h"
#include "core/clock.h"
#include "core/state.h"
#include "core/store.h"
#include "crew/crew.h"
#include "folders/datecheck.h"
#include "folders/folders.h"
#include "platform/files.h"
#include "platform/json.h"
#include "sources/sources.h"

using namespace brinmar;

namespace {

int windows() {
  const std::array<std::string, 2> none;
  for (Time d = Time::fromCivil(2024, 1, 1); d < Time::fromCivil(2029, 1, 1);
       d = d.add(std::chrono::hours(24))) {
    const std::string iso = formatDate(d);
    const Cert annual{.name = "International Load Line Certificate", .expires = "2099-01-01"};
    const Cert inter{.name = "Safety Management Certificate", .expires = iso};
    const auto a = surveyWindow(annual, iso, {}, d, none);
    const auto i = surveyWindow(inter, "", {}, d, none);
    if (!a || !i) {
      fmt::print(stderr, "no window for {}\n", iso);
      return 1;
    }
    fmt::print("{} {} {} {} {}\n", iso, formatDate(a->from), formatDate(a->to), formatDate(i->from),
               formatDate(i->to));
  }
  return 0;
}

std::string day(int n) { return formatDate(Time::fromCivil(2025, 1, 1 + n % 1500)); }

// 5,000 index entries: certificates (numbers shared by two or three files, some dates apart),
// crew documents of 400 persons and crew lists.
void seedFolders(int entries) {
  for (int i = 0; i < entries; ++i) {
    auto e = std::make_shared<FEntry>();
    e->folder = "f1";
    e->rel = fmt::format("docs/{:05d}.pdf", i);
    e->key = "f1/" + e->rel;
    e->status = i % 50 == 0 ? "skip" : "done";
    if (i % 5 < 2) {
      const int n = i / 3;
      e->certs = Json::array({FCert{.Name = fmt::format("Certificate {}", n % 300),
                                    .Number = fmt::format("CN-{:05d}", n),
                                    .Issued = day(n),
                                    .Expires = day(n + 400 + (i % 7 == 0 ? 1 : 0)),
                                    .Endorsed = {day(n + 30)}}});
    } else if (i % 5 < 4) {
      const int p = i % 400;
      const char* kinds[] = {"passport", "seamanBook", "medical", "visa"};
      e->docs = Json::array({FCrewDoc{.Person = fmt::format("Given{} Family{}", p, p),
                                      .Doc = kinds[i % 4],
                                      .Title = i % 4 == 3 ? "Schengen" : "",
                                      .Number = fmt::format("D{}-{:06d}", i % 4, p),
                                      .Expiry = day(p + (i % 11 == 0 ? 3 : 0))}});
    } else {
      for (int k = 0; k < 3; ++k) {
        const int p = (i + k) % 400;
        e->crew.push_back(CrewMember{.family = fmt::format("Family{}", p),
                                     .given = fmt::format("Given{}", p),
                                     .dob = "1980-01-01",
                                     .docNo = fmt::format("D0-{:06d}", p),
                                     .docExp = day(p + (i % 13 == 0 ? 5 : 0)),
                                     .seamanBook = fmt::format("D1-{:06d}", p),
                                     .sbExp = day(p)});
      }
    }
    fst.entries[e->key] = e;
  }
  fst.folders.push_back(ShipFolder{.id = "f1", .path = "/srv/ship"});
  fst.loaded = true;
}

// Three sources of 500 rows in the application state's table cache.
void seedSources(App& a) {
  const auto src = [&a](std::string id, std::string kind, std::vector<std::string> heads,
                        std::vector<std::string> fields, auto row) {
    Json cols = Json::array();
    for (size_t i = 0; i < heads.size(); ++i) cols.push_back(SrcCol{heads[i], fields[i]});
    Json rows = Json::array();
    for (int r = 0; r < 500; ++r) rows.push_back(row(r));
    sourcesOf(a).sources.push_back(Source{
        .id = id, .name = id, .url = "https://portal.example/" + id, .kind = kind, .cols = cols});
    sourcesOf(a).srcCache[id] = Json{{"headers", heads}, {"rows", rows}};
  };
  src("crew", "crew", {"Family", "Given", "Passport", "Passport expiry"},
      {"family", "given", "docNo", "docExp"}, [](int r) {
        return std::vector<std::string>{
            fmt::format("Family{}", r % 400), fmt::format("Given{}", r % 400),
            fmt::format("D0-{:06d}", r % 400), day(r % 400 + (r % 17 == 0))};
      });
  src("certs", "certs", {"Certificate", "Number", "Expiry"}, {"name", "number", "expires"},
      [](int r) {
        return std::vector<std::string>{fmt::format("Certificate {}", r % 300),
                                        fmt::format("CN-{:05d}", r), day(r + 400)};
      });
  src("docs", "crewdocs", {"Person", "Document", "Number", "Expiry"},
      {"person", "doc", "number", "expiry"}, [](int r) {
        return std::vector<std::string>{fmt::format("Given{} Family{}", r % 400, r % 400),
                                        "Medical certificate", fmt::format("D2-{:06d}", r % 400),
                                        day(r % 400 + (r % 19 == 0 ? 2 : 0))};
      });
}

Json obsJSON(const std::vector<dcObs>& obs) {
  Json out = Json::array();
  for (const dcObs& o : obs) {
    Json j = {{"src", o.src}, {"key", o.key}};
    if (o.cert) j["cert"] = *o.cert;
    if (o.crew) j["crew"] = *o.crew;
    if (o.doc) j["doc"] = *o.doc;
    out.push_back(std::move(j));
  }
  return out;
}

int run(const std::string& obsOut, int rounds, int entries) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "datecheck-bench";
  std::filesystem::create_directories(dir / "data");
  resetDataDirForTest((dir / "data").string());
  setClock(*parseRFC3339("2025-06-01T12:00:00Z"));
  auto a = newApp();
  std::lock_guard f(fst.mu);
  seedFolders(entries);
  std::lock_guard l(a->mu);
  seedSources(*a);
  for (int i = 0; i < 40; ++i)
    crewOf(*a).crew.push_back(CrewMember{.id = fmt::format("m{}", i),
                                         .family = fmt::format("Family{}", i),
                                         .given = fmt::format("Given{}", i),
                                         .dob = "1980-01-01",
                                         .docNo = fmt::format("D0-{:06d}", i),
                                         .docExp = day(i)});
  size_t items = 0, conflicts = 0;
  const auto first = timeRounds(1, [&](int) { items = dateCheckLocked(*a).items.size(); });
  const auto all = timeRounds(rounds, [&](int) { (void)dateCheckLocked(*a); });
  const std::vector<dcObs> obs = dcObservations(*a);
  const auto conf = timeRounds(rounds, [&](int) { conflicts = dcConflicts(*a, obs).size(); });
  fmt::print("observations {} findings {} conflicts {}\n", obs.size(), items, conflicts);
  fmt::print("dateCheck first {:.1f} ms, median {:.1f} ms, p90 {:.1f} ms\n", first[0],
             pct(all, 0.5), pct(all, 0.9));
  fmt::print("dcConflicts median {:.1f} ms, p90 {:.1f} ms\n", pct(conf, 0.5), pct(conf, 0.9));
  if (!obsOut.empty()) (void)writeSync(obsOut, obsJSON(obs).dump());
  resetDataDirForTest("");
  std::filesystem::remove_all(dir);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "windows") return windows();
  if (mode == "run")
    return run(argc > 2 ? argv[2] : "", argc > 3 ? std::atoi(argv[3]) : 5,
               argc > 4 ? std::atoi(argv[4]) : 5000);
  fmt::print(stderr, "usage: datecheck_bench windows | run [OBS.json] [ROUNDS] [ENTRIES]\n");
  return 2;
}
