/*
 * Serves mail requests with files alone: a draft is built as an .eml message, written to the
 * drafts folder and opened from there. Calls that need a live mailbox return the "file_mode"
 * error, apart from Recent, which gives an empty list. Status and Diag report on this mode and on
 * the system around it. The folder and the opener are stored as callables, so the folder is looked
 * up at each use and not once at construction.
 */
#include "bridge/file_bridge.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "bridge/eml_write.h"
#include "platform/probes.h"
#include "core/clock.h"
#include "core/store.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/names.h"
#include "platform/tz.h"

namespace brinmar {
namespace {

BErr fileMode() { return BErr{.code = "file_mode"}; }

// Copied into a string at once, because a later strerror call may overwrite the buffer.
std::string sysError(int err) { return std::strerror(err); }

}  // namespace

fileBridge::fileBridge(std::string r, bool n)
    : reason(std::move(r)),
      newOutlook(n),
      draftsDir([] { return outSub("Drafts"); }),
      openFile([](std::string_view p) { return openPath(p); }) {}

Result<DraftResult> fileBridge::CreateDraft(const Draft& d) {
  // Read once, so the Date header and the file name show the same moment.
  const Time t = now();
  // Built before anything is written, so an unreadable attachment leaves no file behind.
  auto eml = BuildEML(t, d);
  if (!eml) return std::unexpected(eml.error());

  // Local time without a colon, such as "2025-03-14 0930 ETA 14_03.eml" for the subject "ETA
  // 14/03". An empty subject ends in "draft".
  const Civil c = t.in(localOffsetMin()).civil();
  const std::string name = fmt::format("{:04}-{:02}-{:02} {:02}{:02} {}.eml", c.year, c.month,
                                       c.day, c.hour, c.minute, safeName(d.subject));
  auto path = writeFreeFile(draftsDir(), name, *eml);
  if (!path) return std::unexpected(path.error());

  DraftResult r{.mode = "file", .path = *path, .inserted = false};
  // Not an error: the draft is already on disk, and the caller still gets its path.
  if (!openFile(*path)) r.note = "noopen";
  return r;
}

DiagStep fileBridge::Diag(std::string_view step) {
  const auto start = std::chrono::steady_clock::now();
  DiagStep s{.id = std::string(step)};
  if (step == "system") {
    s.status = "ok";
    s.code = "d.system";
    s.args = {osVersion(), BRINMAR_VERSION, tzLabel(localOffsetMin())};
  } else if (step == "classic") {
    const ClassicOutlook ol = classicOutlookInfo();
    if (!ol.version.empty()) {
      s.status = "ok";
      s.code = "d.classicYes";
      s.args = {ol.version, ol.exe, ""};
    } else {
      s.status = "warn";
      s.code = "d.classicNo";
    }
  } else if (step == "newOutlook") {
    const bool yes = newOutlookDefault();
    s.status = yes ? "warn" : "ok";
    s.code = yes ? "d.newYes" : "d.newNo";
  } else if (step == "fileMode") {
    const std::string dir = draftsDir();
    // Number 1 stands for the plain name, without a "(1)".
    const std::string probe = numberedPath(dir, ".write-test", 1);
    int err = 0;
    // Actually writing also finds a full or read-only disk. Without O_EXCL, a test file left from
    // an earlier run is simply reused.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
      err = errno;
    } else {
      // A short write need not set errno, so EIO makes sure that the step still fails.
      if (::write(fd, "ok", 2) != 2) err = errno ? errno : EIO;
      // Closing can report a delayed write error, but the first error is the one kept.
      if (::close(fd) != 0 && err == 0) err = errno;
    }
    if (err == 0) {
      (void)::unlink(probe.c_str());  // a leftover test file is harmless
      s.status = "ok";
      s.code = "d.fileOk";
      s.args = {dir, emlHandler()};
    } else {
      s.status = "fail";
      s.code = "d.fileFail";
      s.args = {dir, sysError(err)};
    }
  } else {
    s.status = "skip";
    s.code = "d.unknown";
  }
  s.ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
             .count();
  return s;
}

// These ids must match the strings compared in Diag; one that does not is reported as skipped with
// "d.unknown".
std::vector<std::string> fileBridge::DiagSteps() {
  return {"system", "classic", "newOutlook", "fileMode"};
}

Result<brinmar::Health> fileBridge::Health(int) { return std::unexpected(fileMode()); }

std::string fileBridge::Name() { return "file"; }

brinmar::Status fileBridge::Open(std::string_view, std::string_view) {
  return std::unexpected(fileMode());
}

// Succeeds with an empty list, so callers see no mail instead of a failure.
Result<std::vector<MailItem>> fileBridge::Recent(std::string_view, int, int, bool) {
  return std::vector<MailItem>{};
}

Result<DraftResult> fileBridge::ReplyAll(std::string_view, std::string_view, std::string_view) {
  return std::unexpected(fileMode());
}

Result<MailItem> fileBridge::Selected() { return std::unexpected(fileMode()); }

MailStatus fileBridge::Status(bool) {
  return MailStatus{.mode = "file",
                    .accounts = std::vector<Account>{},
                    .newOutlook = newOutlook,
                    .reason = reason,
                    .draftsDir = draftsDir()};
}

Result<std::vector<std::string>> fileBridge::StripAttachments(std::string_view, std::string_view,
                                                              std::string_view) {
  return std::unexpected(fileMode());
}

}  // namespace brinmar
