#pragma once
// The Outlook bridge's machinery: the one COM thread that runs every Outlook
// operation as a job, the one-slot hand-over with a time-out per operation, the
// retry of rejected calls, typed property accessors, the translation of
// automation failures into BErr codes, and the connection to Outlook.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <variant>

#include "platform/com.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

// A failure inside a job: a coded BErr, or an automation failure still to be classified.
using ComFail = std::variant<BErr, com::ComError>;
using JobStatus = std::expected<void, ComFail>;
template <typename T>
using ComResult = std::expected<T, ComFail>;
using ComJob = std::function<JobStatus()>;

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
};
// Real sleeps and clocks, the process list and the registry; where no Outlook is found
// there, the stand-in of outlook_sim.h.
ComHooks defaultComHooks();

class comBridge {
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

  // Outlook's application and MAPI namespace; read and written only inside jobs.
  com::DispatchPtr app, ns;
  // Guards `guard` (and the stored status of the reading operations).
  std::mutex mu;
  std::string guard;  // "", "ok" or "denied"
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
