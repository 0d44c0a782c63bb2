#pragma once
// The Outlook bridge: the one COM thread that runs every Outlook operation as a
// job, the one-slot hand-over with a time-out per operation, the retry of
// rejected calls, typed property accessors, the translation of automation
// failures into BErr codes, the connection to Outlook, and the mail operations
// built on them (outlook_read.cpp, outlook_write.cpp, outlook_health.cpp).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "bridge/bridge.h"
#include "bridge/file_bridge.h"
#include "platform/com.h"
#include "platform/result.h"
#include "platform/time.h"
#include "bridge/probes.h"

namespace brinmar {

// A failure inside a job: a coded BErr, or an automation failure still to be classified.
using ComFail = std::variant<BErr, com::ComError>;
using JobStatus = std::expected<void, ComFail>;
template <typename T>
using ComResult = std::expected<T, ComFail>;
using ComJob = std::function<JobStatus()>;

inline std::unexpected<ComFail> comFail(BErr e) { return std::unexpected(ComFail(std::move(e))); }

// The result code of an automation failure (the raised status code for an
// exception the called program raised); 0 for a BErr.
uint32_t hrOf(const ComFail& e);
// The failure's description: the callee's text, else its exception record, else
// the system's message for its result code.
std::string descOf(const ComFail& e);
// A BErr unchanged; an automation failure coded by its result code, with
// descOf as detail and the code as "0x%08X" in `hr`.
BErr classify(const ComFail& e);
[[nodiscard]] Status classify(const JobStatus& s);

// The one value given for every time-out.
inline const BErr errComTimeout{.code = "com_timeout"};

// Time-outs of the operations.
namespace comTimeouts {
using std::chrono::seconds;
inline constexpr seconds kStatus{20}, kRecent{240}, kHealth{240}, kStrip{180}, kCreateDraft{120},
    kReplyAll{120}, kOpen{60}, kSelected{60}, kDiagConnect{90}, kDiagReadBody{180}, kDiagInbox{60},
    kDiagShort{30};
}  // namespace comTimeouts

// What the bridge needs of the PC; tests replace them.
struct ComHooks {
  std::function<void(std::chrono::milliseconds)> sleep;  // retry and start-up waits
  std::function<int64_t()> nowMs;                        // Unix time in ms, real clock
  std::function<bool()> outlookRunning;                  // a process "outlook.exe" runs
  std::function<std::string()> outlookExePath;           // empty when not installed
  std::function<std::expected<void, std::string>(const std::string&)> startProgram;
  std::function<std::expected<com::DispatchPtr, com::ComError>(std::string_view)> createObject;
  std::function<int()> localOffsetMin;  // the PC's current offset east of UTC
  // Registry probes (unset: nothing found).
  std::function<ClassicOutlook()> classicOutlook;
  std::function<bool()> newOutlook;
  std::function<std::string()> guardPolicy;
  std::function<std::string()> officeBitness;
  // Tests: the time-out actually given to an operation (unset: its own).
  std::function<std::chrono::milliseconds(std::chrono::milliseconds)> timeLimit;
};
// Real sleeps and clocks, the process list and the registry; where no Outlook is found
// there, the stand-in of outlook_sim.h.
ComHooks defaultComHooks();

// An antivirus product as Windows' security centre lists it.
struct AntivirusStatus {
  std::vector<std::string> list;  // "Name (on, up to date)", …
  bool bad = true;                // no product is on and up to date
};

class comBridge : public Bridge {
 public:
  explicit comBridge(ComHooks hooks = defaultComHooks());
  // Stops the COM thread once its running job (if any) has ended.
  ~comBridge();
  comBridge(const comBridge&) = delete;
  comBridge& operator=(const comBridge&) = delete;

  // Runs `fn` on the COM thread within `d`, waiting for the bridge included:
  // "com_busy_wait" when another job holds it all that time (nothing reaches
  // Outlook), errComTimeout when the job runs past `d` (it runs on to its end,
  // holding the bridge, and its result is dropped). A job that throws gives
  // "com_error" "panic: …"; one that ends with "com_gone" drops the connection.
  [[nodiscard]] JobStatus doJob(std::chrono::milliseconds d, ComJob fn);
  // A job has been running for more than 2 s.
  bool busy() const;
  // doJob for a job that fills a value. The value is shared with the job, so a
  // job whose caller gave up writes into live memory; `fn` must capture by value.
  template <typename T>
  [[nodiscard]] Result<T> jobValue(std::chrono::milliseconds d, std::function<JobStatus(T&)> fn) {
    auto out = std::make_shared<T>();
    auto st = doJob(d, [out, fn = std::move(fn)] { return fn(*out); });
    if (!st) return std::unexpected(classify(st.error()));
    return std::move(*out);
  }

  // The rest runs inside jobs, on the COM thread.

  // Connects `app` and `ns`, starting Outlook when `start` allows; classified errors.
  [[nodiscard]] JobStatus ensure(bool start);
  void releaseAll();
  // Up to six tries of `once` while Outlook rejects it as busy, sleeping 250 ms
  // more after each (5.25 s in all).
  [[nodiscard]] ComResult<com::Variant> retry(const std::function<com::CallResult()>& once);
  // Method call, property read and write by member name, through retry; a null
  // object gives "com_error" "nil object: <name>" without a call.
  [[nodiscard]] ComResult<com::Variant> call(const com::DispatchPtr& obj, std::string_view name,
                                             const com::Args& args = {});
  [[nodiscard]] ComResult<com::Variant> get(const com::DispatchPtr& obj, std::string_view name,
                                            const com::Args& args = {});
  [[nodiscard]] JobStatus put(const com::DispatchPtr& obj, std::string_view name,
                              const com::Variant& value);
  // get/call whose result must be a non-null object, else "com_error" "not an object".
  [[nodiscard]] ComResult<com::DispatchPtr> getObj(const com::DispatchPtr& obj,
                                                   std::string_view name,
                                                   const com::Args& args = {});
  [[nodiscard]] ComResult<com::DispatchPtr> callObj(const com::DispatchPtr& obj,
                                                    std::string_view name,
                                                    const com::Args& args = {});
  // Never fail: a failed read gives "", 0 or false.
  std::string getStr(const com::DispatchPtr& obj, std::string_view name);
  int64_t getInt(const com::DispatchPtr& obj, std::string_view name, const com::Args& args = {});
  bool getBool(const com::DispatchPtr& obj, std::string_view name);
  // A date property in the PC's local zone; Outlook's "none" date is the zero time.
  [[nodiscard]] ComResult<Time> getTime(const com::DispatchPtr& obj, std::string_view name);

  const ComHooks& hooks() const { return hooks_; }

  // The mail operations. Writing operations (CreateDraft, ReplyAll) are never
  // repeated: one that times out may still finish in Outlook, and its
  // "com_timeout" says so in the detail.
  [[nodiscard]] Result<DraftResult> CreateDraft(const Draft& d) override;
  DiagStep Diag(std::string_view step) override;
  std::vector<std::string> DiagSteps() override;
  [[nodiscard]] Result<brinmar::Health> Health(int n) override;
  std::string Name() override { return "outlook"; }
  [[nodiscard]] brinmar::Status Open(std::string_view id, std::string_view store) override;
  [[nodiscard]] Result<std::vector<MailItem>> Recent(std::string_view folder, int days, int max,
                                                     bool bodies) override;
  [[nodiscard]] Result<DraftResult> ReplyAll(std::string_view id, std::string_view store,
                                             std::string_view text) override;
  [[nodiscard]] Result<MailItem> Selected() override;
  MailStatus Status(bool start) override;
  [[nodiscard]] Result<std::vector<std::string>> StripAttachments(std::string_view id,
                                                                  std::string_view store,
                                                                  std::string_view dir) override;

  // Helpers of the operations; inside jobs.
  std::vector<Account> accounts();
  // The account whose SMTP address, else display name, equals `name` ignoring case.
  com::DispatchPtr findAccount(std::string_view name);
  // The default folders of `kind` over the first 12 data files, each once.
  std::vector<com::DispatchPtr> folders(int kind);
  std::string smtpOfEntry(const com::DispatchPtr& entry);
  // Reads sender, recipients and (with `body`) the body into `m`; fails only
  // when the sender's name cannot be read.
  [[nodiscard]] JobStatus readGuarded(const com::DispatchPtr& it, MailItem& m, bool body);
  [[nodiscard]] ComResult<com::DispatchPtr> item(std::string_view id, std::string_view store);
  BigItem bigItem(const com::DispatchPtr& it, std::string_view folder, std::string_view store);
  AntivirusStatus antivirusStatus();

  // Outlook's application and MAPI namespace; read and written only inside jobs.
  com::DispatchPtr app, ns;
  // Guards `guard` and `last`.
  std::mutex mu;
  std::string guard;  // "", "ok" or "denied"
  // The last status made while the bridge was not busy; none before the first.
  std::optional<MailStatus> last;
  // The file bridge whose check steps ("system", "fileMode") are reused.
  std::shared_ptr<fileBridge> file = std::make_shared<fileBridge>();
  // Unix ms at which the running job was handed over; 0 when none runs.
  std::atomic<int64_t> busySince{0};

 private:
  void loop(std::stop_token st);

  ComHooks hooks_;
  // The one-slot semaphore: whoever set `held_` holds the bridge.
  std::mutex semMu_;
  std::condition_variable semCv_;
  bool held_ = false;
  // The unbuffered hand-over: a job waits in `pending_` until the thread takes it.
  std::mutex jobMu_;
  std::condition_variable_any jobCv_;
  std::function<void()> pending_;
  std::jthread thread_;  // last: starts after, and stops before, the members above
};

// The bridge of the process, made (with its COM thread) on first use.
std::shared_ptr<comBridge> getCOMBridge();

}  // namespace brinmar
