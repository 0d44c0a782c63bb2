#pragma once
// Child processes (started with an argument vector, never a shell), the process list, helper
// processes tied to the program's lifetime, and machine figures (processors, memory, disk).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace brinmar {

// Standard stream choices for SpawnOptions: keep ours, or /dev/null.
inline constexpr int kInheritFd = -1;
inline constexpr int kNullFd = -2;

struct SpawnOptions {
  // The child's whole environment as NAME=value entries; none: ours (see envWith).
  std::optional<std::vector<std::string>> env = {};
  // Working folder of the child; empty keeps ours.
  std::string dir = {};
  // Standard input, output and error: a descriptor of ours, kInheritFd or kNullFd.
  int in = kNullFd, out = kInheritFd, err = kInheritFd;
  // A helper tied to our lifetime: started as leader of its own process group, with SIGKILL
  // as its parent-death signal (forked on one long-lived thread, as that signal follows the
  // starting thread), and handed to helperGuard, so it and its group end when this process
  // ends, however it ends.
  bool guarded = false;
  // A program of its own (a viewer): leader of a new process group, so signals sent to our
  // group (a Ctrl+C in the terminal) leave it running. Not with `guarded`.
  bool newGroup = false;
};

// Starts argv[0] (looked up on PATH when it holds no "/") with the arguments as given; the
// child starts with default signal handling, no blocked signals and no descriptors of ours
// beyond its standard streams. Returns the process id,
// or "spawn_fail" with "<program>: <reason>" when it could not be started.
[[nodiscard]] Result<int> spawnProcess(const std::vector<std::string>& argv,
                                       const SpawnOptions& opt = {});

// The program file `name` names: as given when it holds a "/", else the first executable
// regular file of that name on PATH; empty when there is none.
std::string findProgram(const std::string& name);

// Our environment with NAME set to value (added or replaced), for SpawnOptions::env.
std::vector<std::string> envWith(std::string_view name, std::string_view value);

// Waits for our child to end: its exit code, or 128 + signal number when a signal ended it.
// "proc_timeout" when it still runs after `timeout` (it is not reaped then); "proc_fail"
// when it is not our child.
[[nodiscard]] Result<int> waitProcess(int pid,
                                      std::optional<std::chrono::milliseconds> timeout = {});

// Reaps our child whenever it ends, on a background thread, so it leaves no zombie.
void reapInBackground(int pid);

// Runs a program to its end and returns its standard output (at most maxBytes kept; standard
// error discarded). Fails with the spawn error, "proc_timeout" after `timeout` (the program is
// killed), or "proc_fail" with "exit status N" when it does not end with status 0.
[[nodiscard]] Result<std::string> runOutput(
    const std::vector<std::string>& argv, size_t maxBytes,
    std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Whether a process runs whose executable file name (of its image, or of its first argument,
// "/" and "\" both separating) equals `exeName` ignoring case. False when /proc cannot
// be read.
bool processRunning(std::string_view exeName);

// Ends (SIGKILL) every process other than this one whose executable is exactly `fullPath`;
// processes that cannot be read or signalled are skipped. Returns how many were ended.
int killImage(std::string_view fullPath);

// Ties a child already started to this process: a watchdog process (made once, in its own
// session) ends it, and its process group when it leads one, as soon as this process ends —
// normally, by a crash or by SIGKILL. A helper that already ended, or whose id was reused
// since, is left alone. Failures are silent: the helper then runs untied.
void helperGuard(int pid);

// True when the executable lies under a "WindowsApps" folder ("/" read as "\", any case).
// False for an empty (unknown) path.
bool underWindowsApps(std::string_view exe);
// Whether this program runs as a packaged application; worked out once per process.
bool packagedApp();

struct CpuInfo {
  int cpus = 0;           // logical processors this process may use
  uint64_t memBytes = 0;  // total physical memory; 0 when unknown
};
CpuInfo cpuInfo();

// Bytes free on the folder's volume for an unprivileged user; 0 on any error.
uint64_t diskFree(const std::string& dir);

}  // namespace brinmar
