#pragma once
// The documents module's COM runner: one automation thread per component running one job at a
// time within a time limit, and the dispatch helpers every automation call of the module uses.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "platform/com.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar::docs {

// A failure inside a job: a coded BErr, or an automation failure still to be classified.
using ComFail = std::variant<brinmar::BErr, com::ComError>;
using ComStatus = std::expected<void, ComFail>;
template <typename T>
using ComResult = std::expected<T, ComFail>;
using ComJob = std::function<ComStatus()>;

inline std::unexpected<ComFail> comFail(brinmar::BErr e) {
  return std::unexpected(ComFail(std::move(e)));
}

// The one value given for every job that overran its limit.
inline const brinmar::BErr errComTimeout{.code = "com_timeout"};

// One automation thread (an apartment of its own) that runs one job at a time.
class ComRunner {
 public:
  struct Options {
    // Tests: the limit a job actually gets in place of the one asked (unset: as asked).
    std::function<std::chrono::milliseconds(std::chrono::milliseconds)> limit;
  };
  explicit ComRunner(Options opt = {});
  // The thread ends once its running job, if any, has ended; it does not wait for it.
  ~ComRunner();
  ComRunner(const ComRunner&) = delete;
  ComRunner& operator=(const ComRunner&) = delete;

  // Runs `job` on the thread within `limit`, the wait for the thread included: "com_busy_wait"
  // when an earlier job holds it all that time (nothing of this job runs), errComTimeout when
  // the job runs past the limit (it runs on, keeping the thread until it ends; its result is
  // dropped). A job that throws gives "com_error" "panic: …"; a job ending in the BErr
  // "com_gone" calls `gone` on the thread. The job's own result is returned unchanged.
  [[nodiscard]] ComStatus run(std::chrono::milliseconds limit, ComJob job,
                              std::function<void()> gone = {});

 private:
  struct State;
  std::shared_ptr<State> s_;
  Options opt_;
};

std::unique_ptr<ComRunner> newComRunner(ComRunner::Options opt = {});

// ---- failures ----

// The failure's result code: the raised status code of an exception the program raised
// (0x80020009 with a non-zero scode), else the code; 0 for a BErr.
uint32_t hrOf(const ComFail& e);
// The callee's description trimmed (not "<nil>"), else its exception record, else the system's
// message for the code; a BErr's own text.
std::string descOf(const ComFail& e);
// A BErr unchanged; an automation failure coded by its result code, descOf as detail and the
// code as "0x%08X" in `hr` when not 0.
brinmar::BErr classify(const ComFail& e);
[[nodiscard]] brinmar::Status classify(const ComStatus& s);

// Calls `attempt` up to 6 times while it fails with 0x80010001 or 0x8001010A, waiting 250 ms
// shifted left by the attempt's index after each such failure; any other failure at once.
[[nodiscard]] com::CallResult retry(const std::function<com::CallResult()>& attempt);
// Tests: replaces the wait between retries (nullptr: the real sleep).
void setRetrySleepForTest(std::function<void(std::chrono::milliseconds)> sleep);

// ---- dispatch helpers: call only inside a job, on the runner's thread ----

// Method call, property read and property write by member name, each through retry; a null
// object fails "com_error" "nil object: <name>" without a call.
[[nodiscard]] ComResult<com::Variant> call(const com::DispatchPtr& o, std::string_view name,
                                           const com::Args& args = {});
[[nodiscard]] ComResult<com::Variant> get(const com::DispatchPtr& o, std::string_view name,
                                          const com::Args& args = {});
[[nodiscard]] ComStatus put(const com::DispatchPtr& o, std::string_view name,
                            const com::Variant& value);
// The object a result holds; "com_error" "not an object" for any other value.
[[nodiscard]] ComResult<com::DispatchPtr> asObj(ComResult<com::Variant> r);
[[nodiscard]] ComResult<com::DispatchPtr> callObj(const com::DispatchPtr& o, std::string_view name,
                                                  const com::Args& args = {});
[[nodiscard]] ComResult<com::DispatchPtr> getObj(const com::DispatchPtr& o, std::string_view name,
                                                 const com::Args& args = {});
// Typed reads that never fail: a property that cannot be read is "", 0 or false. getStr gives
// other values in their text form; getInt truncates reals toward zero, a flag is 1 or 0.
std::string getStr(const com::DispatchPtr& o, std::string_view name);
int64_t getInt(const com::DispatchPtr& o, std::string_view name, const com::Args& args = {});
bool getBool(const com::DispatchPtr& o, std::string_view name);
// A date property, read as the PC's local wall-clock time, as a UTC instant; the zero time for
// "no date" (a year after 4500); "com_error" "not a date: <name>" for another value.
[[nodiscard]] ComResult<brinmar::Time> getTime(const com::DispatchPtr& o, std::string_view name);
// A new object of the program identity (the running one for single-instance programs).
[[nodiscard]] ComResult<com::DispatchPtr> createDispatch(std::string_view progId);
// Releases each object given.
template <typename... P>
void rel(P&... objs) {
  (objs.reset(), ...);
}

}  // namespace brinmar::docs
