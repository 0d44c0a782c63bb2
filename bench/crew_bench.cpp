// The crew service at size: dedupeCrew of 2,000 records of which 10 % repeat a person in another
// spelling, and ImportCrew of a 100,000-row crew table read from CSV or XLSX (ReadTable, then
// ImportCrew). bench/crew_compare.sh runs it beside xlsx2csv and Python's csv on the same files.
//
//   crew_bench --write-csv FILE | --write-xlsx FILE   writes the 100,000-row table
//   crew_bench dedupe                                  merges the 2,000 records (5 rounds)
//   crew_bench import FILE                             reads and imports the table once

#include <fmt/format.h>

#include <cstring>
#include <string>

#include "bench/peak.h"
#include "bench/timing.h"
#include "crew/crew.h"
#include "platform/files.h"
#include "reports/xlsx.h"

namespace {

using namespace brinmar;

constexpr int kRows = 100000;
const char* const kRanks[] = {"Master", "C/O", "2/O", "3/O", "C/E", "2/E", "AB", "OS", "Cook"};

std::vector<std::vector<std::string>> table() {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(kRows + 1);
  rows.push_back({"Family name", "Given names", "Rank or rating", "Nationality", "Date of birth",
                  "Place of birth", "Passport No", "Passport expiry", "Seaman book",
                  "Seaman book expiry", "CoC", "CoC expiry"});
  for (int r = 0; r < kRows; ++r)
    rows.push_back({fmt::format("FAMILY{}", r), fmt::format("Given{} Second", r % 977),
                    kRanks[r % 9], "Latvia",
                    fmt::format("{:02}.{:02}.19{}", 1 + r % 28, 1 + r % 12, 60 + r % 40), "Riga",
                    fmt::format("{:02} {:07}", r % 100, r), "2030-05-01",
                    fmt::format("LV {:07}", r), "31/12/2029", "CoC II/1", "tba"});
  return rows;
}

std::string csv(const std::vector<std::vector<std::string>>& rows) {
  std::string out;
  for (const auto& r : rows) {
    for (size_t i = 0; i < r.size(); ++i) {
      if (i) out += ',';
      out += r[i];
    }
    out += '\n';
  }
  return out;
}

std::vector<CrewMember> crew2000() {
  std::vector<CrewMember> out;
  for (int i = 0; i < 1800; ++i)
    out.push_back({.id = fmt::format("{:016x}", i),
                   .family = fmt::format("Family{}", i),
                   .given = fmt::format("Given{} Middle", i),
                   .rank = kRanks[i % 9],
                   .dob = fmt::format("19{}-0{}-1{}", 60 + i % 40, 1 + i % 9, i % 10),
                   .docNo = fmt::format("P{:07}", i)});
  for (int i = 0; i < 200; ++i) {  // the same person again: capitals, an initial, no details
    const int p = i * 9;
    out.push_back({.id = fmt::format("d{:015x}", i),
                   .family = fmt::format("FAMILY{}", p),
                   .given = "G. Middle",
                   .rank = kRanks[p % 9],
                   .nationality = "Latvia"});
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 &&
      (!std::strcmp(argv[1], "--write-csv") || !std::strcmp(argv[1], "--write-xlsx"))) {
    const auto rows = table();
    const std::string bytes = !std::strcmp(argv[1], "--write-csv")
                                  ? csv(rows)
                                  : WriteXLSX({Sheet{.Name = "Crew", .Rows = rows}});
    if (auto st = writeSync(argv[2], bytes); !st) {
      fmt::print(stderr, "{}\n", st.error().text());
      return 1;
    }
    return 0;
  }
  if (argc == 2 && !std::strcmp(argv[1], "dedupe")) {
    const std::vector<CrewMember> crew = crew2000();
    size_t kept = 0, notes = 0;
    const auto ms = timeRounds(5, [&](int) {
      const CrewMerge m = dedupeCrew(crew);
      kept = m.crew.size();
      notes = m.notes.size();
    });
    fmt::print(
        "dedupeCrew: {} records → {} ({} merges), median {:.1f} ms, max {:.1f} ms, peak "
        "{:.1f} MiB\n",
        crew.size(), kept, notes, pct(ms, 0.5), pct(ms, 1), peakMiB());
    return 0;
  }
  if (argc == 3 && !std::strcmp(argv[1], "import")) {
    auto bytes = readFile(argv[2]);
    if (!bytes) {
      fmt::print(stderr, "{}\n", bytes.error().text());
      return 1;
    }
    const auto t0 = std::chrono::steady_clock::now();
    auto rows = ReadTable(argv[2], *bytes);
    const auto t1 = std::chrono::steady_clock::now();
    if (!rows) {
      fmt::print(stderr, "{}\n", rows.error().text());
      return 1;
    }
    auto got = ImportCrew(*rows);
    const auto t2 = std::chrono::steady_clock::now();
    if (!got) {
      fmt::print(stderr, "{}\n", got.error().code);
      return 1;
    }
    const auto msOf = [](auto a, auto b) {
      return std::chrono::duration<double, std::milli>(b - a).count();
    };
    fmt::print(
        "ImportCrew {}: {} members, {} columns; ReadTable {:.0f} ms + ImportCrew {:.0f} ms, "
        "peak {:.1f} MiB (file {:.1f} MiB)\n",
        argv[2], got->crew.size(), got->cols.size(), msOf(t0, t1), msOf(t1, t2), peakMiB(),
        double(bytes->size()) / (1 << 20));
    return 0;
  }
  fmt::print(stderr,
             "usage: crew_bench --write-csv FILE | --write-xlsx FILE | dedupe | import FILE\n");
  return 2;
}
