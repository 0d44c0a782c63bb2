// The costs of the DevTools client and of the PAL4 link.
//
//   pal_bench ws [MIB] [ROUNDS]   a local python3-websockets server sends one message of MIB
//                                 MiB (32): milliseconds until our client has it whole, beside
//                                 python3-websockets' own client of the same server (medians)
//   pal_bench sync [MS]           one Sync against the PAL4 stand-in answering every gateway
//                                 request after MS milliseconds (20): requests and milliseconds
//   pal_bench copy [ROUNDS]       palCopyAll of 25 people × 60 rest days, 500 counters and 100
//                                 certificates: milliseconds it holds App::mu, first and again

#include <fcntl.h>
#include <fmt/format.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "bench/timing.h"
#include "core/state.h"
#include "core/store.h"
#include "crew/crew.h"
#include "engine/engine.h"
#include "platform/process.h"
#include "safety/safety.h"
#include "sources/cdp.h"
#include "sources/pal.h"
#include "sources/pal_standin.h"

using namespace brinmar;

namespace {

constexpr const char* kPy = "/usr/bin/python3";

// A scratch folder of its own under /tmp, removed at the end.
struct Scratch {
  std::filesystem::path path;
  Scratch() {
    std::string t = "/tmp/pal-bench-XXXXXX";
    if (::mkdtemp(t.data())) path = t;
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

int wsBench(int mib, int rounds) {
  const std::string server = fmt::format(R"(
import asyncio, websockets
MSG = "z" * ({} << 20)
async def serve(ws, *_):
    await ws.send(MSG)
    await ws.wait_closed()
async def main():
    async with websockets.serve(serve, "127.0.0.1", 0, max_size=None, compression=None) as s:
        print(s.sockets[0].getsockname()[1], flush=True)
        await asyncio.Future()
asyncio.run(main())
)",
                                         mib);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return 1;
  SpawnOptions opt;
  opt.out = fds[1];
  opt.guarded = true;
  auto pid = spawnProcess({kPy, "-c", server}, opt);
  ::close(fds[1]);
  if (!pid) {
    fmt::print(stderr, "{}\n", errText(pid.error()));
    return 1;
  }
  std::string port;
  for (char c = 0; ::read(fds[0], &c, 1) == 1 && c != '\n';) port.push_back(c);
  const std::string url = "ws://127.0.0.1:" + port + "/";
  size_t got = 0;
  const auto ours = timeRounds(rounds, [&](int) {
    auto ws = wsDial(url, std::chrono::seconds(30));
    if (!ws) return;
    if (auto m = (*ws)->ReadMessage()) got = m->size();
    (void)(*ws)->Close();
  });
  const std::string client = fmt::format(R"(
import asyncio, time, websockets
async def main():
    for _ in range({}):
        t = time.perf_counter()
        async with websockets.connect("{}", max_size=None, compression=None) as ws:
            m = await ws.recv()
        print((time.perf_counter() - t) * 1000, len(m), flush=True)
asyncio.run(main())
)",
                                         rounds, url);
  auto py = runOutput({kPy, "-c", client}, 1 << 16, std::chrono::minutes(5));
  std::vector<double> theirs;
  if (py) {
    std::istringstream in(*py);
    double ms = 0;
    size_t n = 0;
    while (in >> ms >> n) theirs.push_back(ms);
  }
  ::kill(-*pid, SIGKILL);
  (void)waitProcess(*pid);
  fmt::print(
      "message {} MiB ({} bytes received): ours median {:.1f} ms, python3-websockets {:.1f} ms\n",
      mib, got, pct(ours, 0.5), theirs.empty() ? -1.0 : pct(theirs, 0.5));
  return got == (size_t(mib) << 20) ? 0 : 1;
}

int syncBench(int delayMs) {
  Scratch dir;
  ::setenv("XDG_CONFIG_HOME", (dir.path / "config").c_str(), 1);
  resetDataDirForTest((dir.path / "data").string());
  PalStandIn pal;
  auto slow = [delayMs](std::string body) {
    return [delayMs, body = std::move(body)](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      res.set_content(body, "application/json");
    };
  };
  Json jobs = Json::array(), crew = Json::array(), counters = Json::array(), certs = Json::array();
  for (int i = 0; i < 300; ++i)
    jobs.push_back(
        {{"jobOrderId", i}, {"jobTitle", "Job"}, {"nextDueDate", "2025-04-01T00:00:00"}});
  for (int i = 0; i < 25; ++i)
    crew.push_back({{"empName", fmt::format("Family{}, Given", i)}, {"empId", i + 1}});
  for (int i = 0; i < 200; ++i)
    counters.push_back({{"equipName", fmt::format("Machine {}", i)},
                        {"presentReading", 100 + i},
                        {"readingDate", "2025-03-01"}});
  for (int i = 0; i < 100; ++i)
    certs.push_back({{"certificateName", fmt::format("Cert {}", i)},
                     {"issuedDate", "2024-01-01"},
                     {"dueDate", "2029-01-01"}});
  Json rest = Json::array();
  for (int d = 1; d <= 28; ++d)
    rest.push_back({{"id", d},
                    {"scheduleDate", fmt::format("2025-02-{:02d}", d)},
                    {"schedule", std::string(16, '1') + std::string(32, '0')}});
  pal.handle("Maintenance/DueJobsTabular/DoDmlDueJobsTabular", slow(jsonText(jobs)));
  pal.handle("Maintenance/DefectList/GetUnPlanChildProd", slow("[]"));
  pal.handle("Maintenance/RunningHourProd/GetRunningHourData", slow(jsonText(counters)));
  pal.handle("Crewing/Crewlist/GetCrewlist", slow(jsonText(crew)));
  pal.handle("Certification/CertificateDetails/GetCertificateDetailsData", slow(jsonText(certs)));
  pal.handle("SeaRoster/MonthlyPlanLog/GetAllSchedules", slow(jsonText(rest)));
  pal.handle("Voyage/LogBookVMRC/GetVoyageDetails", slow(R"({"voyageLegId":"5"})"));
  pal.handle("Voyage/LogBook/GetcurLegDetails", slow(R"({"legNumber":"5"})"));
  pal.handle("Voyage/LogBookVMRC/GetLogInitialDataVmrc",
             slow(R"({"currentLegLogsList":[{"logId":"1","logNumber":"1"}]})"));
  pal.handle("Voyage/LogBookVMRC/getVMRCLogbookData", slow(R"({"dateUTC":"2025-03-01T12:00:00"})"));
  palSvc s;
  if (!s.SetSystem("pal4") || !s.Login(pal.base(), pal.user, pal.pass, "seafarer")) return 1;
  const auto ms = timeRounds(1, [&](int) { (void)s.Sync(); });
  std::lock_guard lock(pal.mu);
  fmt::print("sync at {} ms a request: {} requests, {:.0f} ms ({:.1f} ms a request)\n", delayMs,
             pal.calls.size(), ms[0], ms[0] / double(pal.calls.size()));
  resetDataDirForTest("");
  return 0;
}

int copyBench(int rounds) {
  Scratch dir;
  resetDataDirForTest((dir.path / "data").string());
  const std::unique_ptr<App> aMade = newBlankApp();
  App& a = *aMade;
  PALData d;
  for (int i = 0; i < 25; ++i) {
    const std::string fam = fmt::format("Family{}", i);
    crewOf(a).crew.push_back({.id = fmt::format("c{}", i), .family = fam, .given = "Given"});
    d.crew.push_back({.family = fam, .given = "Given", .rank = "AB", .passport = "P"});
    for (int day = 0; day < 60; ++day)
      d.rest[fam + " GIVEN"][formatDate(Time::fromCivil(2025, 1, 1 + day))] =
          std::string(16, '1') + std::string(32, '0');
  }
  for (int i = 0; i < 500; ++i) {
    engOf(a).Mach.machines.push_back(
        {.id = fmt::format("m{}", i), .name = fmt::format("Machine {}", i)});
    d.counters.push_back(
        {.equip = fmt::format("Machine {}", i), .hours = 100.0 + i, .date = "2025-03-01"});
  }
  for (int i = 0; i < 100; ++i)
    d.certs.push_back(
        {.name = fmt::format("Cert {}", i), .issued = "2024-01-01", .expires = "2029-01-01"});
  {
    std::lock_guard lock(a.mu);
    (void)safetyOf(a);
  }
  const auto ms = timeRounds(rounds, [&](int) { (void)palCopyAll(a, d); });
  std::vector<double> again(ms.begin() + 1, ms.end());
  fmt::print(
      "copy of 25 people x 60 days, 500 counters, 100 certificates: first {:.1f} ms, again median "
      "{:.1f} ms\n",
      ms[0], again.empty() ? -1.0 : pct(again, 0.5));
  resetDataDirForTest("");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  auto num = [&](int i, int def) { return argc > i ? std::atoi(argv[i]) : def; };
  if (what == "ws") return wsBench(num(2, 32), num(3, 5));
  if (what == "sync") return syncBench(num(2, 20));
  if (what == "copy") return copyBench(num(2, 5));
  std::fprintf(stderr, "usage: pal_bench ws [MIB] [ROUNDS] | sync [MS] | copy [ROUNDS]\n");
  return 2;
}
