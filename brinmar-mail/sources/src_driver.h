#pragma once
// The driven browser of the web sources: a browser of our own profile with its DevTools port on
// 127.0.0.1, reached through the DevTools client, ended with the program or when left unused,
// and the reading of its pages' tables.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "platform/result.h"
#include "sources/sources.h"

namespace brinmar {

// One open page: its DevTools target id is the tab id.
struct srcPage {
  std::string id, url, title;
};
BRINMAR_JSON(srcPage, id, url, title)

class srcRecorder;

class srcDriver {
 public:
  virtual ~srcDriver() = default;
  // Brings the tab to the front.
  [[nodiscard]] virtual Status Activate(const std::string& tab) = 0;
  // Whether a browser program is known.
  virtual bool Available() = 0;
  [[nodiscard]] virtual Status CloseTab(const std::string& tab) = 0;
  // Runs the expression in the tab's main world, then in an isolated world of each of the
  // first 12 frames (five levels deep): one text per world that answered, the page's first.
  // "src_closed" (no connection to the tab), "src_timeout", "page script: <text>".
  [[nodiscard]] virtual Result<std::vector<std::string>> Eval(
      const std::string& tab, const std::string& expr, std::chrono::milliseconds timeout) = 0;
  // Calls the function text with the arguments (JSON values, never spliced into script text) in
  // the tab's main world; the result's text as Eval gives it.
  [[nodiscard]] virtual Result<std::string> Call(const std::string& tab, const std::string& fn,
                                                 const Json& args,
                                                 std::chrono::milliseconds timeout) = 0;
  // Opens the address (empty: the start page) in a new tab, starting the browser when none
  // runs: "src_url", "src_nobrowser", "src_browser_busy".
  [[nodiscard]] virtual Result<std::string> Open(const std::string& url) = 0;
  // The open pages, in the browser's order; "src_notopen" when no browser answers.
  [[nodiscard]] virtual Result<std::vector<srcPage>> Pages() = 0;
  // A recorder of the running browser's network traffic (sources/srclearn.h): "src_notopen",
  // "src_closed", or the error of "/json/version"; "src_nobrowser" for a driver without
  // DevTools.
  [[nodiscard]] virtual Result<std::shared_ptr<srcRecorder>> newRecorder();
  // Ends the browser (asked to close, so its profile keeps the sign-in; its process group is
  // ended when it does not within a few seconds); the next Open starts it again. Waits for
  // an Open or Pages in progress.
  virtual void End() {}
  // Ends the browser when no call has used it for srcBrowserIdle before `now`, none runs and
  // no recorder of it is held; true when it did.
  virtual bool EndIfIdle(std::chrono::steady_clock::time_point now) {
    (void)now;
    return false;
  }
};

// How long the browser may stay unused before it is ended (the sources screen says so).
inline constexpr std::chrono::minutes srcBrowserIdle{30};

// BRINMAR_BROWSER, trimmed, as given (a missing file fails at the start), else findBrowser.
std::string srcBrowserExe();
// The driver over the program at `exe` (empty: none) on the profile folder, with the words of
// BRINMAR_BROWSER_ARGS after `args`, less any that would open the DevTools port beyond loopback
// or to other origins. Starts nothing. The browser it starts is tied to this process (ended
// when it ends, a crash included) and ended after srcBrowserIdle unused and when the driver
// goes.
std::shared_ptr<srcDriver> newCDPBrowser(std::string exe, std::string dir,
                                         std::vector<std::string> args);

// The page-reading options sent to the page script.
struct srcOpts {
  int maxRows = 5000;
  int maxMs = 60000;
  bool scroll = true;
  std::string sig;
};
inline const srcOpts srcFullOpts{};
inline constexpr std::chrono::seconds srcRefreshWait{40};
// Set when a page answered with records drawn as cards; the take route clears and reads it.
extern std::atomic<bool> srcSawCards;

// The page-reading script: the asynchronous function of web/src-read.js and "(", completed by the
// options' JSON and ")"; it resolves to the JSON text of its answer.
std::string_view srcPageScript();
// The expression that reads a page with the options.
std::string srcReadExpr(const srcOpts& o);

struct srcRead {
  std::vector<srcTable> tables;
  bool login = false;
};
// The tables of one tab, capped and signed; `title` stands in for an empty page title.
[[nodiscard]] Result<srcRead> srcExtractPage(srcDriver& d, const std::string& tab,
                                             const std::string& title, const srcOpts& o);
// Every table of every open page, retried every 700 ms for `wait` while none is found;
// visible pages' first, then larger first. The last page error only when nothing was found
// and no sign-in page seen.
[[nodiscard]] Result<srcRead> srcTakeAll(srcDriver& d, const srcOpts& o,
                                         std::chrono::milliseconds wait);
// The table that fits the source's signature (and selector, 10 points) best with at least 48
// points; -1 when none.
int srcFind(const std::vector<srcTable>& tables, const Source& s);
// Opens the source's address, waits up to `wait` for its table, reads it in full and closes
// the tab unless it is the only one: "src_login", "src_notfound", "src_closed" and the
// driver's errors.
[[nodiscard]] Result<srcTable> srcRefreshOne(srcDriver& d, std::chrono::milliseconds wait,
                                             const srcOpts& o, const Source& s);

}  // namespace brinmar
