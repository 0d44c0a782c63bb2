// The AI tasks' own flows through the provider stand-in (MessagesStub on loopback, own key):
// "explain" of a 60,000-rune mail and "translate" of 30,000 runes — calls, time and bytes sent —
// beside curl posting the same request bodies to the stand-in in one run (the floor: no program
// work); and how long the "brief" job holds App::mu over 5,000 cached mails (its builder's time,
// first run and repeated).
//
//   ai_tasks [RUNS=5]

#include <fmt/format.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "ai/tasks.h"
#include "bridge/mail_state.h"
#include "core/clock.h"
#include "core/state.h"
#include "core/store.h"
#include "platform/json.h"
#include "platform/secret.h"
#include "platform/test_ai.h"
#include "shell/options.h"

namespace {

using namespace brinmar;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Takes a copy, so the caller's order stays as measured. The list must not be empty. With an even
// count the upper of the two middle values is returned: of 4 values, the third.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Paragraphs of Cyrillic words until `runes` code points.
std::string longText(size_t runes) {
  // Counts code points, not bytes, since each Cyrillic letter takes two bytes in UTF-8. A plain
  // word adds 6 (five letters and a space), and each fortieth adds 8 (five letters, a full stop,
  // two newlines), so a paragraph of 40 words is 242 runes. Only whole words are added, so the
  // result may run a little over: asking for 60,000 gives 60,002, asking for 30,000 gives exactly
  // that.
  std::string out;
  size_t n = 0;
  for (int i = 0; n < runes; i++) {
    const std::string_view w = i % 40 == 39 ? "судно.\n\n" : "судно ";
    out += w;
    n += w == "судно " ? 6 : 8;
  }
  return out;
}

// The stand-in's request bodies posted again by one curl on one connection; total ms.
double curlFloor(const std::vector<std::string>& bodies, const std::string& url,
                 const std::filesystem::path& dir) {
  // All bodies go into one curl command, so the connection can be reused and the process start is
  // paid once. Options do not carry over past --next, so -s, -o and the headers are given again
  // for each request. The empty Expect header keeps curl from asking for a 100-continue before a
  // large body, and --data-binary sends the file byte for byte.
  std::string cmd = "curl -s -o /dev/null";
  for (size_t i = 0; i < bodies.size(); i++) {
    const auto f = dir / fmt::format("body{}.json", i);
    // The temporary stream closes at the end of this statement, so the body is on disk before curl
    // reads it.
    std::ofstream(f, std::ios::binary) << bodies[i];
    cmd += fmt::format("{} -H 'content-type: application/json' -H 'Expect:' --data-binary @{} {}",
                       i ? " --next -s -o /dev/null" : "", f.string(), url);
  }
  // The body files are written before the clock starts; the start of the shell and of curl is
  // inside the measured time.
  const auto t0 = Clock::now();
  if (std::system(cmd.c_str()) != 0) fmt::print("curl failed\n");
  return msSince(t0);
}

// Runs one task `runs` times and prints its median beside a single curl pass over the same bodies.
// A failed run prints the error and ends the flow without a figure.
void flow(App& a, MessagesStub& stub, const aiIn& in, const std::string& what, int runs,
          const std::filesystem::path& dir) {
  std::vector<double> ms;
  size_t calls = 0, bytes = 0;
  std::vector<std::string> bodies;
  for (int r = 0; r < runs; r++) {
    // Cleared before each run, so that seen() afterwards holds this run's requests alone and the
    // counts do not add up over the runs.
    stub.clear();
    const auto t0 = Clock::now();
    auto out = aiRun(a, in);
    // The time is taken before the result is checked and the bodies are copied, so neither is part
    // of it.
    ms.push_back(msSince(t0));
    if (!out) {
      fmt::print("{}: {}\n", what, out.error().text());
      return;
    }
    // Replaced on every run: the calls and bytes printed, and the bodies curl posts, are those of
    // the last run.
    bodies.clear();
    for (const auto& g : stub.seen()) bodies.push_back(g.body);
    calls = bodies.size();
    bytes = 0;
    for (const std::string& b : bodies) bytes += b.size();
  }
  const double floor = curlFloor(bodies, stub.base("/v1/messages"), dir);
  fmt::print("{:<34} {:>3} calls {:>9} bytes   brinmar median {:8.2f} ms   curl {:8.2f} ms\n", what,
             calls, bytes, median(ms), floor);
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is not a number; the lower bound of 1 keeps the lists given to
  // median() from being empty.
  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
  // The process number in the name keeps two runs at the same time out of each other's folder. The
  // data folder and the curl bodies both lie under it, so one remove_all at the end takes them
  // all.
  const auto dir = std::filesystem::temp_directory_path() / fmt::format("ai_tasks.{}", getpid());
  std::filesystem::create_directories(dir);
  resetDataDirForTest((dir / "data").string());
  // Fixes the program's time, which the mail dates below are counted from. The measurements use
  // steady_clock and are not touched by it.
  setClock(*parseRFC3339("2026-03-10T12:00:00Z"));
  MessagesStub stub;
  const Json tool = {{"asks", {"Send the crew list"}},
                     {"deadlines", Json::array()},
                     {"attach", Json::array()},
                     {"summary", "s"},
                     {"reply", "r"},
                     {"replyNeeded", true}};
  // One answer holds both a text block and a tool_use block, so the same reply serves a task
  // whichever of the two it reads.
  stub.reply(200, Json{{"content",
                        {{{"type", "text"}, {"text", "translated part"}},
                         {{"type", "tool_use"}, {"name", "result"}, {"input", tool}}}},
                       {"usage", {{"input_tokens", 100}, {"output_tokens", 10}}}}
                      .dump());
  CmdLine c;
  c.mock = true;  // sample mode: the provider's address may name the loopback stand-in
  applyCmdLine(c);
  // The stub must already exist here, because its base address goes into the variable; the
  // variable in turn is set before the AI state is reset and before the first aiRun.
  setenv("BRINMAR_ANTHROPIC_URL", stub.base("/v1/messages").c_str(), 1);
  resetAIForTest();
  AIConf conf;
  conf.enabled = true;
  conf.provider = "anthropic";
  conf.keyEnc = protectSecret("sk-bench-0000");
  if (!aiPut(conf)) return 1;
  auto app = newApp();
  {
    // The lock covers only the filling of the cache. aiRun is called without it, while aiBuild
    // further down is called with it held.
    std::lock_guard lock(app->mu);
    mailOf(*app).cache.scanned = true;
    mailOf(*app).cache.at = now();
    // The id is what the explain task names below; the translate task carries its text in the
    // request and needs no mail.
    mailOf(*app).cache.inbox = {MailItem{.id = "long",
                                         .folder = "inbox",
                                         .subject = "Orders",
                                         .senderName = "Ops",
                                         .senderAddr = "ops@x.example",
                                         .received = now(),
                                         .body = longText(60000)}};
  }
  flow(*app, stub, aiIn{.task = "explain", .lang = "en", .id = "long"}, "explain, 60,000 runes",
       runs, dir);
  flow(*app, stub, aiIn{.task = "translate", .lang = "en", .text = longText(30000), .to = "en"},
       "translate, 30,000 runes", runs, dir);

  {
    // Replaces the one long mail with 5,000 short ones, newest first and ten minutes apart, which
    // reach back almost 35 days. Each asks for something by 12 March, two days after the fixed
    // clock.
    std::lock_guard lock(app->mu);
    mailOf(*app).cache.inbox.clear();
    for (int i = 0; i < 5000; i++)
      mailOf(*app).cache.inbox.push_back(
          MailItem{.id = fmt::format("m{}", i),
                   .folder = "inbox",
                   .subject = fmt::format("Crew list {}", i),
                   .senderName = "Ops Desk",
                   .senderAddr = "ops@owner.example",
                   .received = now().add(-std::chrono::minutes(10 * i)),
                   .body = "Please send the crew list by 12 Mar 1200.\n" + std::string(1500, 'x')});
  }
  std::vector<double> hold;
  // One turn more than `runs`: the first is printed alone, and the median of the rest has at least
  // one value even with RUNS=1.
  for (int r = 0; r < runs + 1; r++) {
    aiJob job;
    std::lock_guard lock(app->mu);
    // Started once the lock is held, so waiting for it is not counted. The lock is released at the
    // end of each turn, and each turn builds into a new job.
    const auto t0 = Clock::now();
    (void)aiBuild(*app, aiIn{.task = "brief", .lang = "en"}, job);
    hold.push_back(msSince(t0));
  }
  fmt::print("{:<34} first {:8.2f} ms   then median {:8.2f} ms\n",
             "brief holds App::mu, 5,000 mails", hold[0],
             median(std::vector<double>(hold.begin() + 1, hold.end())));
  std::filesystem::remove_all(dir);
  return 0;
}
