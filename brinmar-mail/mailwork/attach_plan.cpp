// The send plan of the attachments workshop and the cutting of large files into parts.

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <utility>

#include "mailwork/attach.h"
#include "mailwork/attdraft.h"
#include "platform/files.h"
#include "platform/names.h"
#include "platform/text.h"

namespace brinmar {
namespace {

std::mutex splitMu;  // one cut at a time in the process; never taken with App::mu

// The order key of part `part` (from 0) of file `index`: file first, then part, with room
// for any number of parts.
int64_t orderOf(size_t index, size_t part) { return int64_t(index) << 32 | int64_t(part); }

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Writes the bytes of `from` into parts of `partSize` bytes named "<base>.NNN" in `dir`,
// reading and writing a piece at a time.
Result<std::vector<std::string>> cutFile(const std::string& from, const std::string& dir,
                                         const std::string& base, int64_t partSize) {
  Fd in{::open(from.c_str(), O_RDONLY | O_CLOEXEC)};
  if (in.fd < 0) return fail("read_fail", "open " + from + ": " + std::strerror(errno));
  std::vector<std::string> parts;
  std::string buf(size_t(std::min<int64_t>(partSize, 1 << 20)), '\0');
  Fd out;
  int64_t inPart = partSize;  // bytes in the current part; a full one asks for the next
  for (;;) {
    const ssize_t n = ::read(in.fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("read_fail", "read " + from + ": " + std::strerror(errno));
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      if (inPart == partSize) {
        if (out.fd >= 0 && ::close(std::exchange(out.fd, -1)) != 0)
          return fail("write_fail", "close " + parts.back() + ": " + std::strerror(errno));
        parts.push_back(fmt::format("{}/{}.{:03d}", dir, base, parts.size() + 1));
        out.fd = ::open(parts.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out.fd < 0)
          return fail("write_fail", "open " + parts.back() + ": " + std::strerror(errno));
        inPart = 0;
      }
      const size_t want = size_t(std::min<int64_t>(n - done, partSize - inPart));
      const ssize_t w = ::write(out.fd, buf.data() + done, want);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return fail("write_fail", "write " + parts.back() + ": " + std::strerror(errno));
      done += w;
      inPart += w;
    }
  }
  if (out.fd >= 0 && ::close(std::exchange(out.fd, -1)) != 0)
    return fail("write_fail", "close " + parts.back() + ": " + std::strerror(errno));
  return parts;
}

// Whether two cuts are of the same sending copy at the same part size.
bool sameSource(const PlanCut& a, const PlanCut& b) {
  return a.ver == b.ver && a.path == b.path && a.name == b.name && a.size == b.size &&
         a.partSize == b.partSize;
}

int64_t sizeOnDisk(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : 0;
}

struct OpenMail {
  PlanMail m;
  int64_t text = 0;  // bytes of the list and join note its draft adds
  int64_t key = 0;
  bool byPart = false;  // opened by a part: keeps the part's place
};

// The longest heading of a draft's item list: of a mail numbered in the thousands.
const int64_t kHeadingRoom = int64_t(attDraftHeading(99999, 99999).size());

// Room in a part's mail for its line and join note: the longest they take for any number
// of parts, a part's size under a gigabyte ("1023.9 MB").
int64_t partTextRoom(const std::string& joined) {
  const PlanItem line{.name = joined + ".99999", .size = (int64_t(1) << 30) - 1};
  const size_t note =
      std::max(JoinNote(joined, 6).size(), JoinNote(joined, 99999).size()) + 2;  // its blank line
  return int64_t(attDraftLine(line).size() + note);
}

}  // namespace

std::string zipNameFor(std::string_view name) {
  if (toLower(fileExt(name)) == ".zip") return std::string(name);
  return std::string(name) + ".zip";
}

std::string JoinNote(std::string_view name, int n) {
  std::string list;
  if (n <= 6) {
    for (int k = 1; k <= n; ++k) list += fmt::format("{}\"{}.{:03d}\"", k > 1 ? "+" : "", name, k);
  } else {
    list = fmt::format("\"{}.001\"+...+\"{}.{:03d}\"", name, name, n);
  }
  return fmt::format(
      "To join {} ({} parts): save all parts in one folder and open {}.001 with 7-Zip, or run: "
      "copy /b {} \"{}\"",
      name, n, name, list, name);
}

Result<std::vector<std::string>> splitFile(const std::string& path, std::string_view name,
                                           const std::string& dir, int64_t partSize) {
  std::lock_guard lock(splitMu);
  if (partSize <= 0) return fail("bad_request", "part size");
  if (::access(path.c_str(), R_OK) != 0)
    return fail("read_fail", "open " + path + ": " + std::strerror(errno));
  const std::string archive = zipNameFor(name);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  if (ec) return fail("write_fail", "remove " + dir + ": " + ec.message());
  if (auto st = makeDirs(dir, 0700); !st) return std::unexpected(st.error());
  if (toLower(fileExt(name)) == ".zip") return cutFile(path, dir, archive, partSize);

  // Packed into the folder first, then cut: neither step holds the file in memory.
  const std::string packed = dir + "/" + archive + ".tmp";
  const int method = attNoCompress().contains(toLower(fileExt(name))) ? 0 : 8;
  if (auto st = zipFileTo(name, path, packed, method); !st) return std::unexpected(st.error());
  auto parts = cutFile(packed, dir, archive, partSize);
  std::filesystem::remove(packed, ec);  // a leftover goes with the next cut
  return parts;
}

Result<Plan> MakePlan(const std::vector<AttFile>& set, int limitKB, int kbps,
                      const std::string& workDir, double tariffPerMB, int64_t ownText,
                      PlanCuts* cuts) {
  // Bytes of attachments and drafted text one mail holds under the limit on the link. Below
  // the floor a mail has no room for text: its files alone are held to the floor.
  const int64_t room = int64_t(double(int64_t(limitKB) * 1024 - kMailOverhead) / kWireFactor) -
                       std::clamp<int64_t>(ownText, 0, int64_t(1) << 40) - kHeadingRoom;
  const bool floor = room < kMinPartBudget;
  const int64_t budget = floor ? kMinPartBudget : room;
  auto textOf = [&](int64_t bytes) { return floor ? 0 : bytes; };
  auto lineOf = [&](const PlanItem& it) { return textOf(int64_t(attDraftLine(it).size())); };
  Plan plan;
  plan.limitKB = limitKB;
  std::vector<PlanItem> parts, whole;
  for (size_t i = 0; i < set.size(); ++i) {
    const AttFile& f = set[i];
    plan.orig += f.size;
    const int64_t size = f.sendSize();
    plan.total += size;
    PlanItem item{.name = f.sendName(),
                  .size = size,
                  .path = f.sendPath(),
                  .file = f.id,
                  .order = orderOf(i, 0)};
    if (size + lineOf(item) <= budget) {
      whole.push_back(std::move(item));
      continue;
    }
    const int64_t partSize =
        std::max(budget - textOf(partTextRoom(zipNameFor(f.sendName()))), kMinPartBudget);
    const PlanCut made{.ver = f.ver,
                       .path = f.sendPath(),
                       .name = f.sendName(),
                       .size = size,
                       .partSize = partSize};
    const PlanCut* kept = nullptr;
    if (cuts)
      if (const auto it = cuts->find(f.id); it != cuts->end() && sameSource(it->second, made))
        kept = &it->second;
    Result<std::vector<std::string>> cut;
    if (kept) {
      cut = kept->parts;
    } else {
      if (cuts) cuts->erase(f.id);  // its folder is emptied below
      cut = splitFile(f.sendPath(), f.sendName(), workDir + "/" + f.id + "/parts", partSize);
      if (!cut) return std::unexpected(cut.error());
      if (cuts) (*cuts)[f.id] = PlanCut{made.ver, made.path, made.name, size, partSize, *cut};
    }
    plan.split.push_back(f.sendName());
    for (size_t j = 0; j < cut->size(); ++j) {
      const std::string& p = (*cut)[j];
      parts.push_back({.name = p.substr(p.rfind('/') + 1),
                       .size = sizeOnDisk(p),
                       .path = p,
                       .file = f.id,
                       .part = int(j + 1),
                       .parts = int(cut->size()),
                       .joined = zipNameFor(f.sendName()),
                       .order = orderOf(i, j)});
    }
  }
  plan.saved = plan.orig - plan.total;
  plan.over = int64_t(limitKB) * 1024 < linkWire(plan.total);

  std::vector<OpenMail> mails;
  for (PlanItem& p : parts) {
    OpenMail m{.text = textOf(partTextRoom(p.joined)), .key = p.order, .byPart = true};
    m.m.size = p.size;
    m.m.items.push_back(std::move(p));
    mails.push_back(std::move(m));
  }
  std::stable_sort(whole.begin(), whole.end(),
                   [](const PlanItem& a, const PlanItem& b) { return a.size > b.size; });
  for (PlanItem& it : whole) {
    const int64_t line = lineOf(it);
    auto room = std::find_if(mails.begin(), mails.end(), [&](const OpenMail& m) {
      return m.m.size + m.text + it.size + line <= budget;
    });
    if (room == mails.end()) {
      mails.push_back({.key = it.order});
      room = std::prev(mails.end());
    } else if (!room->byPart && it.order < room->key) {
      room->key = it.order;
    }
    room->m.size += it.size;
    room->text += line;
    room->m.items.push_back(std::move(it));
  }
  std::stable_sort(mails.begin(), mails.end(),
                   [](const OpenMail& a, const OpenMail& b) { return a.key < b.key; });

  for (size_t k = 0; k < mails.size(); ++k) {
    PlanMail& m = mails[k].m;
    m.n = int(k + 1);
    std::stable_sort(m.items.begin(), m.items.end(), [](const PlanItem& a, const PlanItem& b) {
      if ((a.part > 0) != (b.part > 0)) return a.part > 0;
      return a.order < b.order;
    });
    m.wire = linkWire(m.size);
    m.seconds = linkSeconds(m.wire, kbps);
    m.cost = linkCost(m.wire, tariffPerMB);
    plan.wire += m.wire;
    plan.seconds += m.seconds;
    plan.cost += m.cost;
    plan.mails.push_back(std::move(m));
  }
  return plan;
}

}  // namespace brinmar
