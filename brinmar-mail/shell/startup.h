#pragma once
// Start-up, listening and shutdown of the process: the log file, the data-version
// snapshot, the choice of port, and the whole start-up sequence.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "shell/instance.h"
#include "shell/options.h"
#include "shell/server.h"

namespace brinmar {

// The log rotates at start when larger than this.
inline constexpr uintmax_t kLogRotateBytes = 1u << 20;

// Sends the log to <dir>/log.txt, appended (created 0600); a symbolic link there is not
// followed (the log then goes to standard error only).
void openLog(const std::string& dir);
// Moves a log.txt larger than 1 MiB to log.txt.old (replacing it) and reopens
// the log; errors are ignored.
void rotateLog(const std::string& dir);

// Copies the data files into backups/before-<version>-<stamp>/ when version.txt
// names another version than this one, then writes version.txt.
void versionSnapshot(const std::string& dir);

// The first port tried without the port option, and how many.
inline constexpr int kFirstPort = 48650;
inline constexpr int kPortCount = 20;

// What listenOn waits with and whom it may end; tests replace them.
struct ListenHooks {
  std::function<void(std::chrono::milliseconds)> sleep;
  std::function<int()> killOld;  // ends the old executable's processes; how many
  int firstPort = kFirstPort;
};
ListenHooks defaultListenHooks();

// Binds `l` on 127.0.0.1 as the options say: the port given (with the updater's
// retries under -updated), else the first free of the 20 ports from firstPort.
// Fails with the last attempt's error.
[[nodiscard]] Status listenOn(HttpListener& l, const CmdLine& c, const ListenHooks& h);

// Takes the data folder's lock; under -updated waits for the old process as
// listenOn does for the port (40 retries 500 ms apart, the old executable's
// processes ended before the 17th). Fails with the last attempt's error.
[[nodiscard]] Status lockDataDir(DataLock& lock, const std::string& dir, bool updated,
                                 const ListenHooks& h);

// The listening line of standard output.
std::string listeningLine(int port, const std::string& dir);
// What standard output says below the window address when no window could be opened.
std::string noWindowHint(bool ru);

// The whole program: start-up, serving until SIGTERM or SIGINT, clean shutdown.
// Returns the process status.
int runMain(const std::vector<std::string>& args);

}  // namespace brinmar
