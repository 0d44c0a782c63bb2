#pragma once
// File primitives of the data stores: whole-file reads, durable writes, renames
// that retry while another program holds the file, and folder creation.

#include <chrono>
#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

// At most `maxBytes` bytes of the file at `path`. Fails with "read_fail" and
// "open <path>: <reason>" (or "read …").
[[nodiscard]] Result<std::string> readFile(const std::string& path,
                                           size_t maxBytes = std::numeric_limits<size_t>::max());

// A file's bytes in pages mapped for them alone, given back to the system when it ends: a large
// text read at a load never lies in a heap (a thread heap keeps its free top resident).
class FileBytes {
 public:
  FileBytes() = default;
  ~FileBytes();
  FileBytes(FileBytes&& o) noexcept;
  FileBytes& operator=(FileBytes&& o) noexcept;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  std::string_view view() const { return {p_, size_}; }
  operator std::string_view() const { return view(); }

 private:
  friend Result<FileBytes> readFileBytes(const std::string& path);
  char* p_ = nullptr;
  size_t size_ = 0, mapped_ = 0;
};

// The whole file at `path` as readFile reads it (a file that grew meanwhile to its end), in
// FileBytes. Fails as readFile does.
[[nodiscard]] Result<FileBytes> readFileBytes(const std::string& path);

// Creates or truncates `path` (mode 0600), writes all of `bytes` and flushes them
// to disk before closing. The first failure is returned as "write_fail".
[[nodiscard]] Status writeSync(const std::string& path, std::string_view bytes);

// Writes all of `bytes` to a new file at `path` (`mode` as the umask allows),
// never replacing one, and flushes the file and its folder to disk. Returns 0, or
// the errno of the failure (EEXIST when the name is taken); a file that could not
// be written and flushed whole is removed.
[[nodiscard]] int writeNew(const std::string& path, std::string_view bytes, unsigned mode = 0644);

// Renames `from` over `to`, trying up to 30 times with 100 ms after each failed
// try (about 3 s at worst); the last failure is returned as "write_fail".
[[nodiscard]] Status renameRetry(const std::string& from, const std::string& to);

// Tests only: the number of tries and the wait of renameRetry; (30, 100 ms) restores them.
void setRenameRetryForTest(int tries, std::chrono::milliseconds wait);

// Flushes the folder `dir` to disk, so the names renamed or created in it last.
// A file system that cannot flush folders (EINVAL) counts as done. Fails with "write_fail".
[[nodiscard]] Status syncDir(const std::string& dir);

// While one lives, writeSync, writeNew and syncDir of every thread leave the flush to disk
// out; its end flushes the file system of `dir` at once (syncfs(2)), so that whatever
// they wrote before it is on disk when finish returns. For writes made again from
// scratch whenever the process starts the same way (the demo's seeding), never for data of
// its own. A failed flush falls back to sync(2) and is returned as "write_fail".
class BatchedFlush {
 public:
  explicit BatchedFlush(std::string dir);
  ~BatchedFlush();
  BatchedFlush(const BatchedFlush&) = delete;
  BatchedFlush& operator=(const BatchedFlush&) = delete;
  [[nodiscard]] Status finish();

 private:
  std::string dir_;
  bool done_ = false;
};

// Tests only: replaces fsync(2) in writeSync, writeNew and syncDir (the descriptor
// in, 0 or an errno out); nullptr restores it.
void setFsyncForTest(std::function<int(int fd)> f);

// Copies the file at `from` to `to`, creating or truncating it (mode 0644 as the umask
// allows). Fails with "read_fail" (the source cannot be opened or read) or "write_fail"
// (the destination cannot be created, written or closed); a failed copy may leave a
// partial destination.
[[nodiscard]] Status copyFile(const std::string& from, const std::string& to);

// Creates `path` and its missing parents with `mode` (as the umask allows); an
// existing folder is left as it is. Fails with "write_fail".
[[nodiscard]] Status makeDirs(const std::string& path, unsigned mode);

// The file's modification time (UTC, to the millisecond); the zero time when it cannot be read.
Time modTime(const std::string& path);

}  // namespace brinmar
