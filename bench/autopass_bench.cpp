// The automatic mode's pass over a simulated Inbox of 5,000 mails, 200 of them inside the
// three-day window: 40 from the demo agent and 40 from other senders with form names (their
// Word forms taken in), 120 other mails with a PDF that does not look like a form. Times the
// first pass over a fresh state (listing, decisions and the intake of 80 mails) and a repeated
// pass over the same mails, all decided by their seen marks, and a first pass over an Inbox
// whose 200 window mails are all decided "notforms"; median and worst of RUNS each.
//
//   autopass_bench [RUNS=5]

#include <fmt/format.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/clock.h"
#include "app/demo.h"
#include "app/intake.h"
#include "app/seams.h"
#include "app/state.h"
#include "app/store.h"
#include "module/auto.h"
#include "platform/files.h"

namespace {

using namespace brinmar::docs;
using Clock = std::chrono::steady_clock;
using std::chrono::hours;
using std::chrono::minutes;

constexpr int kInbox = 5000;
constexpr int kWindow = 200;
constexpr std::string_view kForm = "02_pre_arrival_notification.docx";

// An Inbox held in memory: listing walks every mail as a restricted Outlook view would, newest
// first, and saving writes the one form file.
class inboxBridge : public Bridge {
 public:
  std::vector<MailItem> mails;
  std::string form;

  brinmar::Result<DraftResult> CreateDraft(const Draft&) override { return DraftResult{}; }
  std::string Name() override { return "outlook"; }
  brinmar::Result<std::vector<MailItem>> RecentForms(int days, int max) override {
    const Time from = now().add(-hours(24) * days);
    std::vector<MailItem> out;
    for (const MailItem& m : mails)
      if (m.received >= from && !m.forms.empty()) out.push_back(m);
    std::stable_sort(out.begin(), out.end(),
                     [](const MailItem& a, const MailItem& b) { return a.received > b.received; });
    if (int(out.size()) > max) out.resize(size_t(max));
    return out;
  }
  brinmar::Result<DraftResult> ReplyAll(const std::string&, const std::string&, const std::string&,
                                        const std::vector<std::string>&) override {
    return DraftResult{};
  }
  brinmar::Result<std::vector<std::string>> SaveAttachments(const std::string&, const std::string&,
                                                            const std::vector<std::string>& names,
                                                            const std::string& dir) override {
    std::vector<std::string> out;
    for (const std::string& n : names) {
      const std::string path = dir + "/" + n;
      if (brinmar::writeNew(path, form) == 0) out.push_back(path);
    }
    return out;
  }
  BridgeStatus status(bool) override { return {.running = true, .connected = true}; }
};

// With `forms` false no window mail is from the agent or names a form: all 200 are decided
// "notforms" without an intake.
std::vector<MailItem> inbox(bool forms) {
  std::vector<MailItem> out;
  const Time t = now();
  for (int i = 0; i < kInbox; ++i) {
    MailItem m;
    m.id = fmt::format("m{:05}", i);
    m.subject = "Hello";
    m.senderAddr = fmt::format("someone{}@else.example", i % 97);
    m.forms = {"scan.pdf"};
    if (i < kWindow) {
      m.received = t.add(-minutes(20) * (i + 1));  // 200 mails over the last 67 hours
      if (!forms) {
      } else if (i % 5 == 0) {
        m.senderAddr = std::string(demoship::kAgentAddr);
        m.forms = {"notification.docx"};
      } else if (i % 5 == 1) {
        m.forms = {"crew_list.docx"};
      }
    } else {
      m.received = t.add(-hours(24) * 5 - minutes(10) * i);
    }
    out.push_back(std::move(m));
  }
  return out;
}

struct Figures {
  std::vector<double> ms;
  void print(const std::string& what) {
    std::sort(ms.begin(), ms.end());
    fmt::print("{:<44} median {:9.2f} ms   worst {:9.2f} ms   ({} runs)\n", what, ms[ms.size() / 2],
               ms.back(), ms.size());
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::string root = (std::filesystem::temp_directory_path() / "autopass-bench-XXXXXX").string();
  if (!::mkdtemp(root.data())) return 1;
  resetRootForTests(root);
  setClock(*brinmar::parseRFC3339("2026-03-10T12:00:00Z"));
  auto a = newApp();
  auto bridge = std::make_unique<inboxBridge>();
  bridge->mails = inbox(true);
  bridge->form = std::string(demoForm(kForm).value_or(""));
  if (bridge->form.empty()) return fmt::print(stderr, "no demo form {}\n", kForm), 1;
  {
    std::lock_guard lock(a->mu);
    if (auto st = seedDemo(*a); !st) fmt::print(stderr, "demo: {}\n", st.error().text());
    a->bridge = std::move(bridge);
  }

  // The module's documents and auto.json as before the first pass.
  auto reset = [&a] {
    std::lock_guard lock(a->mu);
    std::vector<std::string> taken;
    for (const auto& [id, d] : a->docs)
      if (d.batch.starts_with("auto-")) taken.push_back(id);
    for (const std::string& id : taken) deleteDoc(*a, id);
    a->auto_.reset();
    std::filesystem::remove(std::filesystem::path(dataDir()) / "auto.json");
  };
  auto ms = [](Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
  };
  Figures first, again, marks;
  AutoResult r1, r2, r3;
  for (int i = 0; i < runs; ++i) {
    reset();
    auto t0 = Clock::now();
    r1 = autoRun(*a, true);
    auto t1 = Clock::now();
    r2 = autoRun(*a, true);
    auto t2 = Clock::now();
    first.ms.push_back(ms(t0, t1));
    again.ms.push_back(ms(t1, t2));
  }
  {
    std::lock_guard lock(a->mu);
    static_cast<inboxBridge*>(a->bridge.get())->mails = inbox(false);
  }
  for (int i = 0; i < runs; ++i) {
    reset();
    auto t0 = Clock::now();
    r3 = autoRun(*a, true);
    marks.ms.push_back(ms(t0, Clock::now()));
  }
  fmt::print(
      "first pass: checked {} new {} skipped {}; again: checked {} new {} skipped {}; "
      "without forms: checked {} skipped {}\n",
      r1.checked, r1.newMail, r1.skipped, r2.checked, r2.newMail, r2.skipped, r3.checked,
      r3.skipped);
  first.print("first pass (80 mails taken in)");
  again.print("repeated pass (200 decided)");
  marks.print("first pass without forms (200 marked)");
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return 0;
}
