/*
 * Reads, writes, copies, renames and flushes files through Linux system calls, and reports
 * failures as a Result, a Status or a bare errno. Flushes of written files and folders go through
 * one function, which looks first at the process-wide count of open batch scopes, then at a test's
 * replacement, then calls fsync; copyFile flushes nothing. Reads and writes interrupted by a
 * signal (EINTR) are taken up again where they stopped. To replace a file so that the new one
 * survives a crash, call writeSync on a temporary name, renameRetry over the real one, then
 * syncDir on the folder.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

namespace brinmar {
namespace {

std::atomic<int> renameTries{30};
std::atomic<int64_t> renameWaitMs{100};

std::mutex fsyncMu;
std::function<int(int)> fsyncOverride;  // guarded by fsyncMu
// Spares ordinary flushes the mutex: the function behind it is looked at only when this is set.
std::atomic<bool> fsyncOverridden{false};
// A count rather than a flag, since scopes may nest or live on several threads; flushes stay out
// until the last of them ends.
std::atomic<int> batched{0};  // open BatchedFlush scopes

std::string reason(int err) { return std::strerror(err); }

// 0, or the errno of the flush.
int flush(int fd) {
  if (batched.load() > 0) return 0;  // the scope's end flushes the file system
  if (fsyncOverridden.load()) {
    // Copied under the lock but called outside it, so a slow replacement holds nobody up and may
    // itself call setFsyncForTest. The copy is empty when a reset came between the flag and the
    // lock; fsync then runs as usual.
    std::function<int(int)> f;
    {
      std::lock_guard lock(fsyncMu);
      f = fsyncOverride;
    }
    if (f) return f(fd);
  }
  return ::fsync(fd) == 0 ? 0 : errno;
}

// "/a/b" gives "/a", "/b" gives "/", and a bare "b" gives ".", the folder a relative name is
// created in.
std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// 0, or the errno of opening or flushing the folder.
int flushDir(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = flush(fd);
  ::close(fd);
  return err == EINVAL ? 0 : err;
}

// Closes the descriptor on every way out.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  // The close result, for writers that must know the data reached the file.
  int release() {
    // The descriptor is forgotten even when close fails: closing the number again in the
    // destructor could hit a file another thread has opened under it since.
    const int r = ::close(fd);
    fd = -1;
    return r;
  }
};

}  // namespace

Result<std::string> readFile(const std::string& path, size_t maxBytes) {
  Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.fd < 0) return fail("read_fail", "open " + path + ": " + reason(errno));
  std::string out;
  // A regular file is read straight into a string of its size; then, as for a file that tells
  // no size, in steps until the end (a file that grew meanwhile is read to its end).
  struct stat st{};
  if (::fstat(f.fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    const size_t want = std::min(size_t(st.st_size), maxBytes);
    int err = 0;
    // Spares zeroing a buffer that is overwritten at once; the returned count becomes the string's
    // length. An error is carried out in `err`, as the callback can only return a length.
    out.resize_and_overwrite(want, [&](char* p, size_t n) {
      size_t got = 0;
      while (got < n) {
        const ssize_t r = ::read(f.fd, p + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) err = errno;
        if (r <= 0) break;
        got += size_t(r);
      }
      return got;
    });
    if (err) return fail("read_fail", "read " + path + ": " + reason(err));
    // A short count means the end came before the told size, so there is nothing left to read. A
    // full count proves nothing yet: the loop below looks for more, unless maxBytes is reached.
    // With 200 KiB on disk and maxBytes 70000, `want` is 70000 and the loop never starts.
    if (out.size() < want) return out;
  }
  char buf[65536];
  while (out.size() < maxBytes) {
    const size_t want = std::min(sizeof buf, maxBytes - out.size());
    const ssize_t n = ::read(f.fd, buf, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("read_fail", "read " + path + ": " + reason(errno));
    }
    if (n == 0) break;
    out.append(buf, size_t(n));
  }
  return out;
}

FileBytes::~FileBytes() {
  if (p_) ::munmap(p_, mapped_);
}

FileBytes::FileBytes(FileBytes&& o) noexcept
    : p_(std::exchange(o.p_, nullptr)),
      size_(std::exchange(o.size_, 0)),
      mapped_(std::exchange(o.mapped_, 0)) {}

FileBytes& FileBytes::operator=(FileBytes&& o) noexcept {
  if (this != &o) {
    // Takes over the old mapping and unmaps it at the end of this block. Without the self check
    // above, assigning an object to itself would unmap its own bytes.
    FileBytes gone(std::move(*this));
    p_ = std::exchange(o.p_, nullptr);
    size_ = std::exchange(o.size_, 0);
    mapped_ = std::exchange(o.mapped_, 0);
  }
  return *this;
}

Result<FileBytes> readFileBytes(const std::string& path) {
  Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.fd < 0) return fail("read_fail", "open " + path + ": " + reason(errno));
  const size_t page = size_t(::sysconf(_SC_PAGESIZE));
  struct stat st{};
  size_t want = ::fstat(f.fd, &st) == 0 && S_ISREG(st.st_mode) ? size_t(st.st_size) : 0;
  FileBytes out;
  // Room for the told size and a page more, so that a file of that size is known ended by a
  // read of 0; grown by half whenever it fills.
  const auto room = [&](size_t n) -> Status {
    // The result is a multiple of the page and always larger than the n asked for. With 4096-byte
    // pages 0 gives 4096, 4095 gives 4096 and 4096 gives 8192, so at least one byte stays free for
    // the read that finds the end.
    n = (n + page) / page * page;
    // The kernel may move the pages, so pointers into the old mapping end here. On failure the old
    // mapping stays valid and `out` still owns it, as its fields change only after the check.
    void* q = out.p_ ? ::mremap(out.p_, out.mapped_, n, MREMAP_MAYMOVE)
                     : ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                              -1, 0);
    if (q == MAP_FAILED) return fail("read_fail", "read " + path + ": " + reason(errno));
    out.p_ = static_cast<char*>(q);
    out.mapped_ = n;
    return {};
  };
  if (auto st = room(want); !st) return std::unexpected(st.error());
  for (;;) {
    // Must come before the read: with no room left the read would ask for 0 bytes, get 0 and pass
    // for the end of the file.
    if (out.size_ == out.mapped_)
      if (auto st = room(out.mapped_ + out.mapped_ / 2); !st) return std::unexpected(st.error());
    const ssize_t r = ::read(f.fd, out.p_ + out.size_, out.mapped_ - out.size_);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return fail("read_fail", "read " + path + ": " + reason(errno));
    if (r == 0) break;
    out.size_ += size_t(r);
  }
  return out;
}

Status writeSync(const std::string& path, std::string_view bytes) {
  Fd f{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
  if (f.fd < 0) return fail("write_fail", "open " + path + ": " + reason(errno));
  // A file left by an earlier run keeps its mode on O_CREAT; data files are owner-only.
  if (::fchmod(f.fd, 0600) != 0) return fail("write_fail", "chmod " + path + ": " + reason(errno));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(f.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("write_fail", "write " + path + ": " + reason(errno));
    }
    done += size_t(n);
  }
  // Flushed before the close, while the descriptor is still there to flush by.
  if (const int err = flush(f.fd)) return fail("write_fail", "sync " + path + ": " + reason(err));
  if (f.release() != 0) return fail("write_fail", "close " + path + ": " + reason(errno));
  return {};
}

int writeNew(const std::string& path, std::string_view bytes, unsigned mode) {
  // O_EXCL makes the name ours or fails. Only after this succeeds may the failure paths below
  // unlink it; on EEXIST the other file stays untouched.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return errno;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno, and trying again could loop for ever, so it is reported
      // as EIO.
      const int err = n < 0 ? errno : EIO;
      ::close(fd);
      ::unlink(path.c_str());  // a partial file is worse than none
      return err;
    }
    done += size_t(n);
  }
  if (const int err = flush(fd)) {
    ::close(fd);
    ::unlink(path.c_str());
    return err;
  }
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(path.c_str());
    return err;
  }
  // The file's own flush does not promise that its name is on disk; the folder holds that. If the
  // folder cannot be flushed the file goes too, so an errno never leaves a new file behind on
  // purpose.
  if (const int err = flushDir(folderOf(path))) {
    ::unlink(path.c_str());
    return err;
  }
  return 0;
}

Status renameRetry(const std::string& from, const std::string& to) {
  const int tries = renameTries.load();
  int err = 0;
  for (int i = 0; i < tries; ++i) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return {};
    // Saved before the sleep, which may change errno.
    err = errno;
    std::this_thread::sleep_for(std::chrono::milliseconds(renameWaitMs.load()));
  }
  return fail("write_fail", "rename " + from + " " + to + ": " + reason(err));
}

void setRenameRetryForTest(int tries, std::chrono::milliseconds wait) {
  // At least one try: with none, renameRetry would fail without a rename and with no errno to
  // tell.
  renameTries = tries < 1 ? 1 : tries;
  renameWaitMs = wait.count();
}

Status syncDir(const std::string& dir) {
  if (const int err = flushDir(dir)) return fail("write_fail", "sync " + dir + ": " + reason(err));
  return {};
}

BatchedFlush::BatchedFlush(std::string dir) : dir_(std::move(dir)) { batched.fetch_add(1); }

BatchedFlush::~BatchedFlush() { (void)finish(); }

Status BatchedFlush::finish() {
  if (done_) return {};
  done_ = true;
  // Lowered before the syncfs. A writer that still skipped its flush had written its bytes by
  // then, so the syncfs covers them if they lie on this file system; a later one flushes for
  // itself, unless another scope is open.
  batched.fetch_sub(1);
  Fd f{::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (f.fd >= 0 && ::syncfs(f.fd) == 0) return {};
  const int err = errno;
  ::sync();  // never returns an error; flushes every file system
  return fail("write_fail", "sync " + dir_ + ": " + reason(err));
}

void setFsyncForTest(std::function<int(int fd)> f) {
  std::lock_guard lock(fsyncMu);
  // Read before the move below, which leaves `f` unspecified.
  fsyncOverridden = f != nullptr;
  fsyncOverride = std::move(f);
}

Status copyFile(const std::string& from, const std::string& to) {
  Fd src{::open(from.c_str(), O_RDONLY | O_CLOEXEC)};
  if (src.fd < 0) return fail("read_fail", "open " + from + ": " + reason(errno));
  Fd dst{::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
  if (dst.fd < 0) return fail("write_fail", "open " + to + ": " + reason(errno));
  std::string buf(1 << 20, '\0');
  for (;;) {
    const ssize_t n = ::read(src.fd, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("read_fail", "read " + from + ": " + reason(errno));
    }
    if (n == 0) break;
    // A write may take fewer bytes than offered, so the rest of the block is offered again before
    // the next read.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(dst.fd, buf.data() + done, size_t(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return fail("write_fail", "write " + to + ": " + reason(errno));
      }
      done += w;
    }
  }
  if (dst.release() != 0) return fail("write_fail", "close " + to + ": " + reason(errno));
  return {};
}

Status makeDirs(const std::string& path, unsigned mode) {
  if (path.empty()) return fail("write_fail", "empty path");
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return fail("write_fail", "mkdir " + path + ": " + reason(ENOTDIR));
  }
  // Parents first, by recursion: for "a/b/c" with only "a" there, "a/b" is made and then "a/b/c".
  // A slash at position 0 ends it, as the root exists. With "a/b/" the inner call makes the folder
  // and the mkdir below meets EEXIST.
  const size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    if (auto st2 = makeDirs(path.substr(0, slash), mode); !st2) return st2;
  }
  // EEXIST is no failure: another thread or process may have made the folder since the stat.
  if (::mkdir(path.c_str(), mode_t(mode)) != 0 && errno != EEXIST)
    return fail("write_fail", "mkdir " + path + ": " + reason(errno));
  return {};
}

Time modTime(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Time{};
  // Nanoseconds are cut, not rounded: 5 s and 1999999 ns give 5001 ms.
  return Time::fromUnixMilli(int64_t(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
}

}  // namespace brinmar
