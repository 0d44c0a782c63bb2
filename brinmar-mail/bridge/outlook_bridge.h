#pragma once
// The Outlook bridge: the mail operations over Outlook's object model, run as jobs on the
// COM thread (outlook_read.cpp, outlook_write.cpp, outlook_health.cpp), with the retry of
// rejected calls, typed property accessors and the connection to Outlook
// (outlook_bridge.cpp).

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge.h"
#include "bridge/com_thread.h"
#include "bridge/file_bridge.h"
#include "platform/probes.h"
#include "platform/com.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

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
  ~comBridge() = default;
  comBridge(const comBridge&) = delete;
  comBridge& operator=(const comBridge&) = delete;

  // The COM thread's doJob, busy and jobValue (com_thread.h); a job that ends with
  // "com_gone" drops the connection.
  [[nodiscard]] JobStatus doJob(std::chrono::milliseconds d, ComJob fn) {
    return thread_.doJob(d, std::move(fn));
  }
  bool busy() const { return thread_.busy(); }
  template <typename T>
  [[nodiscard]] Result<T> jobValue(std::chrono::milliseconds d, std::function<JobStatus(T&)> fn) {
    return thread_.jobValue<T>(d, std::move(fn));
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

 private:
  ComHooks hooks_;
  ComThread thread_;  // last: stops before the members above go
};

// The bridge of the process, made (with its COM thread) on first use.
std::shared_ptr<comBridge> getCOMBridge();

}  // namespace brinmar
