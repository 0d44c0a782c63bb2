#pragma once
// Self-update (its state under `updMu`, the check and its schedule, the download, the offline
// file, the install and the clean-up at start) and what the core uses of support.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "platform/result.h"
#include "update/updfmt.h"

namespace brinmar {

// The maker's signing key (base64 of the raw 32-byte Ed25519 key): a build setting only.
extern const std::string_view updPubKey;

// The version of `latest` when it is newer than the running version, else empty.
std::string updAvailable();
// True when updAvailable is non-empty and equal to `version`.
bool newerThanCurrent(std::string_view version);

// A copy of the self-update state.
struct UpdSnap {
  int64_t checked = 0;  // Unix ms of the last check (real clock); 0 when none
  std::string err;      // error code of the last failure; "upd_net": server unreachable
  std::string phase;    // "idle", "downloading", "ready" or "error"
  int64_t done = 0, total = 0;
  std::optional<Manifest> latest;  // the newest verified manifest, newer or not
  std::string staged;              // path of the verified staged executable; never shown
};
// Taken under updMu after the one-time load of update.json.
UpdSnap updSnapshot();
// The update state as the page reads it (server_update.cpp); `update` is present for a
// verified release newer than the running one. Takes App::mu for the profile's tariff,
// currency and link speed; the caller holds no lock.
struct App;
Json updState(App& app);
// Without the profile (its defaults): what the diagnostics read.
Json updState();

// The update folder <data>/update (0700), created when missing.
std::string updDir();
// True on a store installation: self-update is off throughout.
bool updStoreInstall();

// One check of the manifest address. Fails with "upd_net", "upd_server" or "upd_sig"; a 404
// records the check and is no error. Without an address fails with "upd_unset" and records
// nothing. Takes no lock while on the network.
[[nodiscard]] Status updCheck();
// Checks 15 s after start, then hourly once 6 h have passed since the last check; returns at
// once without updEnabled or on a store installation, else when stopped.
void updLoop(std::stop_token stop);

// Starts the download task for a newer `latest` (nothing while downloading or ready).
// Fails with "upd_store", "upd_none" or "upd_disk" (no room for the file still to fetch and the
// swap's copy beside the program).
[[nodiscard]] Status updDownload();
// Fires the cancel signal of the running download, if any.
void updCancelDownload();
// The patch from the running executable's exact bytes, if the manifest offers one and no patch
// of that version failed in this run.
std::optional<Patch> updPatchFor(const Manifest& m);
// Lower-case hex SHA-256 of the running executable, kept per path; empty when unreadable.
std::string updSelfSHA();
// Nothing when the file's SHA-256 is the manifest's; else the read error or "checksum mismatch".
[[nodiscard]] UpdResult<void> updFileOK(const std::string& path, const Manifest& m);
// Downloads `url` to `dest` (resuming from its length) until it holds `size` bytes: up to 8
// transfers with pauses of 1..8 s. Fails with "upd_cancel", "upd_server" (404), "upd_net",
// "upd_bad" ("too long") or "upd_disk". No lock is held.
[[nodiscard]] Status updGet(const std::string& url, const std::string& dest, int64_t size,
                            std::stop_token cancel);
// The absolute address of a manifest's (or patch's) `url`, resolved against the manifest
// address; HTTPS (HTTP to loopback only) without user information, else "bad url".
[[nodiscard]] UpdResult<std::string> updExeURL(std::string_view url);

// A body pushed piece by piece to the sink (false from it: read no more); false when the
// body broke off before its end.
using UpdBody = std::function<bool(const std::function<bool(const char*, size_t)>& sink)>;
// Stages the release of an offline update file, at most 512 MiB of it. Fails with
// "upd_store", "upd_disk", "upd_file", "upd_sig", "upd_old" (detail: its version) or "upd_bad".
[[nodiscard]] Result<Manifest> updFromFile(const UpdBody& body);
// Puts the staged executable in place of the running one and returns that path: a flushed
// copy (0755) beside it renamed over it, the old file kept as the hard link "<exe>.old". Fails
// with "upd_store", "upd_notready", "upd_gone", "upd_bad", "upd_disk" (no room for the copy) or
// "upd_perm"; the running executable is never written to, and its path names the old or the new
// program at every moment.
[[nodiscard]] Result<std::string> updSwap();
// Discards a staged file that failed its check; the phase returns to "idle".
void updDropStaged(const std::string& path, std::string_view reason);
// `own` (the program's arguments without its name) less every port and updated argument,
// then "-port", the port and "-updated".
std::vector<std::string> updRestartArgs(const std::vector<std::string>& own, int port);
// Starts `exe` in its folder with those arguments, BRINMAR_LAUNCH_KEY and a process group of
// its own; does not wait for it.
[[nodiscard]] Status updRestart(const std::string& exe, int port, std::string_view launchKey);
// The install's end, after the reply: 700 ms, the documents module given at most 3 s to close
// (`closeDocs`, may be empty), instance.json removed, "exit: updating to <v>", exit code 0.
void updExitAfterInstall(std::string version, std::function<void()> closeDocs);

// Removes what earlier updates left behind: a swap's copy cut short, a "<exe>.old" (retried
// while locked) and staged executables not newer than the running version.
void updCleanup();

// Tests: the waits (true when the time ran out, false when stopped), the stall limit, the
// running executable's path, the removal of its old file, the system clock, the store switch,
// the swap's steps and the free space; `{}` members keep the built-in ones.
struct UpdHooks {
  std::function<bool(std::chrono::milliseconds, std::stop_token)> wait;
  std::chrono::milliseconds stall{0};
  std::function<std::string()> exe;
  std::function<bool(const std::string&)> removeOld;  // removes "<exe>.old"; false: locked
  std::function<int64_t()> now;                       // Unix ms of the system clock
  bool store = false;                                 // a store installation
  // Called before each step of the swap ("copy", "mode", "sync copy", "link old", "rename new",
  // "sync folder"): an errno fails that step, 0 lets it run.
  std::function<int(std::string_view step)> failStep;
  std::function<int64_t(const std::string& dir)> freeBytes;  // room on dir's disk; -1: unknown
};
void setUpdHooksForTest(UpdHooks h);
// Tests: waits for the download task, then forgets the state so the next use loads anew.
void resetUpdForTest();
// Tests: waits for a running download task to end.
void updJoinForTest();

// Delivers the support queue and polls for answers until stopped.
void supportLoop(std::stop_token stop);

}  // namespace brinmar
