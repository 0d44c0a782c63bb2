#include "module/comrunner.h"

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/test_env.h"

namespace brinmar::docs {
namespace {

using std::chrono::milliseconds;
using namespace std::chrono_literals;

// An object of properties; every call first spends one of `fails` (if any left).
class Props : public com::Dispatch {
 public:
  std::map<std::string, com::Variant, std::less<>> props;
  std::vector<com::HRESULT> fails;
  int calls = 0;

  com::CallResult Get(std::string_view name, const com::Args&) override {
    ++calls;
    if (calls <= static_cast<int>(fails.size())) {
      return std::unexpected(com::ComError{.hr = fails[calls - 1]});
    }
    auto it = props.find(name);
    if (it == props.end()) return std::unexpected(com::ComError{.hr = com::kUnknownName});
    return it->second;
  }
  com::CallResult Put(std::string_view name, const com::Variant& v) override {
    props[std::string(name)] = v;
    return com::Variant{};
  }
  com::CallResult Invoke(std::string_view name, const com::Args& args) override {
    return Get(name, args);
  }
};

// The waits retry asked for, none of them slept.
struct RecordedSleeps {
  std::vector<milliseconds> waits;
  RecordedSleeps() {
    setRetrySleepForTest([this](milliseconds d) { waits.push_back(d); });
  }
  ~RecordedSleeps() { setRetrySleepForTest(nullptr); }
};

// A job that holds the runner until released.
struct Blocker {
  std::promise<void> started, release;
  std::shared_future<void> go = release.get_future().share();
  ComJob job() {
    return [this] {
      started.set_value();
      go.wait();
      return ComStatus{};
    };
  }
};

TEST(ComRunner, SlotIsHeldByLongAndOverrunningJobs) {
  // Users ask for the real limits; the runner shrinks the short ones for the test.
  ComRunner r({.limit = [](milliseconds d) { return d >= 240s ? milliseconds(1h) : 20ms; }});
  Blocker listing;
  std::thread t([&] { EXPECT_TRUE(r.run(240s, listing.job())); });
  listing.started.get_future().wait();
  bool touched = false;
  auto st = r.run(20s, [&] { return touched = true, ComStatus{}; });
  ASSERT_FALSE(st);
  EXPECT_EQ(classify(st.error()).code, "com_busy_wait");
  EXPECT_EQ(classify(st.error()).detail, "");
  EXPECT_FALSE(touched);
  listing.release.set_value();
  t.join();

  // An overrun: the caller hears "com_timeout" at once, the job keeps the slot to its end.
  Blocker slow;
  st = r.run(20s, slow.job());
  ASSERT_FALSE(st);
  EXPECT_EQ(classify(st.error()).code, "com_timeout");
  st = r.run(20s, [] { return ComStatus{}; });
  ASSERT_FALSE(st);
  EXPECT_EQ(classify(st.error()).code, "com_busy_wait");
  slow.release.set_value();
  EXPECT_TRUE(r.run(240s, [] { return ComStatus{}; }));
}

TEST(ComRunner, PanicFreesTheSlotAndGoneCallsTheHookOnTheThread) {
  ComRunner r;
  auto st = r.run(1h, []() -> ComStatus { throw std::runtime_error("boom"); });
  ASSERT_FALSE(st);
  EXPECT_EQ(classify(st.error()).code, "com_error");
  EXPECT_EQ(classify(st.error()).detail, "panic: boom");

  struct Case {
    ComFail err;
    bool hook;
  } cases[] = {
      {brinmar::BErr{.code = "com_gone"}, true},
      {brinmar::BErr{.code = "com_busy"}, false},
      {com::ComError{.hr = com::kServerDied}, false},  // not yet classified
  };
  for (const auto& c : cases) {
    std::thread::id jobThread, hookThread;
    auto got = r.run(
        1h,
        [&] {
          jobThread = std::this_thread::get_id();
          return ComStatus(std::unexpected(c.err));
        },
        [&] { hookThread = std::this_thread::get_id(); });
    ASSERT_FALSE(got);
    EXPECT_EQ(classify(got.error()).code, classify(c.err).code);
    EXPECT_EQ(hookThread == jobThread, c.hook) << classify(c.err).code;
    EXPECT_NE(jobThread, std::this_thread::get_id());
  }
}

TEST(ComRunner, RetriesOnlyRejectedCalls) {
  const std::vector<milliseconds> full{250ms, 500ms, 1000ms, 2000ms, 4000ms, 8000ms};
  struct Case {
    std::vector<com::HRESULT> fails;
    int calls;
    std::vector<milliseconds> waits;
    bool ok;
  } cases[] = {
      {std::vector<com::HRESULT>(9, com::kRetryLater), 6, full, false},
      {std::vector<com::HRESULT>(9, com::kCallRejected), 6, full, false},
      {{com::kRetryLater, com::kCallRejected}, 3, {250ms, 500ms}, true},
      {{com::kFail}, 1, {}, false},
      {{com::kServerDied}, 1, {}, false},
  };
  for (const auto& c : cases) {
    RecordedSleeps sleeps;
    auto o = std::make_shared<Props>();
    o->props["Subject"] = "x";
    o->fails = c.fails;
    auto r = get(o, "Subject");
    EXPECT_EQ(r.has_value(), c.ok);
    EXPECT_EQ(o->calls, c.calls);
    EXPECT_EQ(sleeps.waits, c.waits);
  }
}

TEST(ComRunner, ClassifiesByResultCode) {
  struct Case {
    com::ComError err;
    const char* code;
    const char* hr;
    const char* detail;
  } cases[] = {
      {com::ComError::raised(com::kAccessDenied, "No access"), "com_denied", "0x80070005",
       "No access"},
      {{.hr = com::kAbort}, "com_denied", "0x80004004", "Operation aborted"},
      {{.hr = com::kRetryLater, .description = "  busy \n"}, "com_busy", "0x8001010A", "busy"},
      {{.hr = com::kCallRejected}, "com_busy", "0x80010001", nullptr},
      {{.hr = com::kServerDiedDne}, "com_gone", "0x80010012", nullptr},
      {{.hr = com::kDisconnected}, "com_gone", "0x80010108", nullptr},
      {{.hr = com::kServerUnavailable}, "com_gone", "0x800706BA", nullptr},
      {{.hr = com::kCallFailed}, "com_gone", "0x800706BE", nullptr},
      {{.hr = com::kNotFound}, "item_gone", "0x8004010F", nullptr},
      {{.hr = com::kClassNotReg}, "com_noclass", "0x80040154", nullptr},
      {{.hr = com::kBadClassString}, "com_noclass", "0x800401F3", nullptr},
      {{.hr = com::kUnavailable}, "com_notrunning", "0x800401E3", nullptr},
      {{.hr = com::kServerExecFailure}, "com_exec", "0x80080005", nullptr},
      {{.hr = com::kUnknownName, .description = "<nil>"}, "com_error", "0x80020006", nullptr},
      {{.hr = 0}, "com_error", "", nullptr},
  };
  for (const auto& c : cases) {
    const brinmar::BErr e = classify(ComFail(c.err));
    EXPECT_EQ(e.code, c.code) << c.hr;
    EXPECT_EQ(e.hr, c.hr);
    EXPECT_EQ(e.detail, c.detail ? std::string(c.detail) : com::hresultMessage(c.err.hr));
  }
  // A raised exception without its own description reads as its record.
  com::ComError raised = com::ComError::raised(com::kFail, "");
  EXPECT_EQ(descOf(ComFail(raised)), raised.excep->text());
  EXPECT_EQ(hrOf(ComFail(raised)), com::kFail);
  const brinmar::BErr mine{.code = "convert_fail", .detail = "x"};
  EXPECT_EQ(classify(ComFail(mine)).text(), "convert_fail: x");
  EXPECT_EQ(hrOf(ComFail(mine)), 0u);
}

TEST(ComRunner, DispatchHelpers) {
  auto o = std::make_shared<Props>();
  auto child = std::make_shared<Props>();
  o->props = {{"Subject", "Crew list"},
              {"Size", int64_t{4096}},
              {"Ratio", -2.9},
              {"Unread", true},
              {"Child", com::Variant(child)}};
  EXPECT_EQ(getStr(o, "Subject"), "Crew list");
  EXPECT_EQ(getStr(o, "Size"), "4096");
  EXPECT_EQ(getStr(o, "Unread"), "true");
  EXPECT_EQ(getStr(o, "Missing"), "");
  EXPECT_EQ(getInt(o, "Size"), 4096);
  EXPECT_EQ(getInt(o, "Ratio"), -2);
  EXPECT_EQ(getInt(o, "Unread"), 1);
  EXPECT_EQ(getInt(o, "Subject"), 0);
  EXPECT_TRUE(getBool(o, "Unread"));
  EXPECT_FALSE(getBool(o, "Size"));
  EXPECT_EQ(getObj(o, "Child").value(), child);

  struct Case {
    ComResult<com::DispatchPtr> got;
    const char* detail;
  } fails[] = {
      {getObj(o, "Subject"), "not an object"},
      {callObj(nullptr, "Display"), "nil object: Display"},
      {getObj(nullptr, "Items"), "nil object: Items"},
  };
  for (const auto& c : fails) {
    ASSERT_FALSE(c.got);
    EXPECT_EQ(classify(c.got.error()).code, "com_error");
    EXPECT_EQ(classify(c.got.error()).detail, c.detail);
  }
  ASSERT_TRUE(put(o, "Visible", false));
  EXPECT_FALSE(getBool(o, "Visible"));
  EXPECT_TRUE(o->props.contains("Visible"));
  auto none = createDispatch("Nobody.Application");
  ASSERT_FALSE(none);
  EXPECT_EQ(classify(none.error()).code, "com_noclass");
}

// The PC's zone set to UTC+3 for one test.
struct ZonePlus3 {
  std::optional<brinmar::EnvGuard> env{std::in_place};
  ZonePlus3() {
    env->set("TZ", "<+03>-3");
    ::tzset();
  }
  ~ZonePlus3() {
    env.reset();
    ::tzset();
  }
};

TEST(ComRunner, ReadsLocalDatesAsUTC) {
  ZonePlus3 zone;
  auto o = std::make_shared<Props>();
  o->props = {
      {"Received", com::Date{2024, 3, 1, 10, 0, 0}}, {"Never", com::kNoneDate}, {"Subject", "x"}};
  auto t = getTime(o, "Received");
  ASSERT_TRUE(t);
  EXPECT_EQ(brinmar::formatRFC3339(*t), "2024-03-01T07:00:00Z");
  auto never = getTime(o, "Never");
  ASSERT_TRUE(never);
  EXPECT_TRUE(never->isZero());
  auto bad = getTime(o, "Subject");
  ASSERT_FALSE(bad);
  EXPECT_EQ(classify(bad.error()).detail, "not a date: Subject");
  EXPECT_FALSE(getTime(o, "Missing"));
}

}  // namespace
}  // namespace brinmar::docs
