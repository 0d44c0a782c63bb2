// Compression of one file of the attachments workshop, and the archive and PDF steps it
// shares with the splitter.

#include <zip.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "core/clock.h"
#include "core/state.h"
#include "mailwork/attach.h"
#include "mailwork/attedit.h"
#include "mailwork/mailwork_state.h"
#include "platform/files.h"
#include "platform/names.h"
#include "platform/text.h"

namespace brinmar {
namespace {

// The outcome members of `from`, the only ones compression sets, copied into `to`.
std::mutex marksMu;  // a leaf: guards recompressMarks
// The records of each App an edit marked to be compressed again (attSettle takes them).
std::map<const App*, std::set<std::string, std::less<>>>& recompressMarks() {
  // Every access needs marksMu. Where a.mu is needed too, it is taken first, as attCompress and
  // attSettle do.
  static std::map<const App*, std::set<std::string, std::less<>>> marks;
  return marks;
}

// Leaves id, ver, path and the rest of `to` alone, so a result made from an older copy cannot
// bring back old values of those.
void takeOutcome(AttFile& to, const AttFile& from) {
  to.action = from.action;
  to.note = from.note;
  to.done = from.done;
  to.outName = from.outName;
  to.outSize = from.outSize;
  to.outPath = from.outPath;
}

// The pointer leads into the set itself, so it holds only under a.mu and until the set changes;
// after letting the lock go, look the id up again. Null when no file has the id.
AttFile* findFile(App& a, std::string_view id) {
  for (AttFile& f : mailworkOf(a).att)
    if (f.id == id) return &f;
  return nullptr;
}
// Adds `entry` (which it owns) to `z` as the archive's only entry `name`, method 8
// (Deflate) or 0 (Store), dated by the program's clock, and closes `z`: written, or
// discarded on a failure, whose text it returns (empty on success).
std::string closeWithEntry(zip_t* z, std::string_view name, zip_source_t* entry, int method) {
  std::string why;
  // A null `entry` means that making the source failed; z then holds the reason, which the branch
  // below reads.
  const zip_int64_t i =
      entry ? zip_file_add(z, std::string(name).c_str(), entry, ZIP_FL_ENC_UTF_8) : -1;
  if (i < 0) {
    why = zip_strerror(z);
    // libzip takes over the source only when zip_file_add succeeds, so after a failed add it is
    // still ours to free.
    if (entry) zip_source_free(entry);
  } else {
    const std::time_t t = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(now().utc));
    if (zip_set_file_compression(z, zip_uint64_t(i), method == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 0) != 0 ||
        zip_file_set_mtime(z, zip_uint64_t(i), t, 0) != 0)
      why = zip_strerror(z);
  }
  // zip_close is what reads the entry's data, so the source's bytes or file must last until here.
  // When it fails, z stays open and has to be discarded.
  if (why.empty() && zip_close(z) == 0) return {};
  if (why.empty()) why = zip_strerror(z);
  zip_discard(z);
  return why;
}

}  // namespace

Result<std::string> zipBytes(std::string_view name, std::string_view data, int method) {
  zip_error_t err;
  zip_error_init(&err);
  // An empty memory source that libzip grows as it writes the archive into it.
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
  if (!src) return fail("zip_fail", zip_error_strerror(&err));
  zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, &err);
  if (!z) {
    zip_source_free(src);
    return fail("zip_fail", zip_error_strerror(&err));
  }
  // The open archive owns one reference to src and drops it on close or discard. This second one
  // keeps the written bytes readable afterwards, and the zip_source_free below gives it back.
  zip_source_keep(src);
  std::string why =
      closeWithEntry(z, name, zip_source_buffer(z, data.data(), data.size(), 0), method);
  std::string out;
  if (why.empty() && zip_source_open(src) == 0) {
    out.reserve(data.size() / 2 + 1024);
    char buf[65536];
    zip_int64_t n;
    while ((n = zip_source_read(src, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    zip_source_close(src);
  } else if (why.empty()) {
    why = zip_error_strerror(zip_source_error(src));
  }
  zip_source_free(src);
  if (!why.empty()) return fail("zip_fail", why);
  return out;
}

Status zipFileTo(std::string_view name, const std::string& from, const std::string& to,
                 int method) {
  // zip_open reports only a number, which a zip_error_t turns into text. The text is copied into
  // `why` before zip_error_fini, since it belongs to the error object.
  int code = 0;
  zip_t* z = zip_open(to.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!z) {
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    std::string why = zip_error_strerror(&err);
    zip_error_fini(&err);
    return fail("zip_fail", to + ": " + why);
  }
  const std::string why = closeWithEntry(z, name, zip_source_file(z, from.c_str(), 0, -1), method);
  if (!why.empty()) return fail("zip_fail", why);
  return {};
}

// Reads the whole file, picks a method by kind and extension, and keeps the result only if it
// saves enough. Every way out sets done, errors included, so attCompress does not try the file
// again until done is cleared.
void CompressFile(AttFile& f, const std::string& outDir) {
  auto data = readFile(f.path);
  if (!data) {
    f.action = "error";
    f.note = data.error().detail;
    f.done = true;
    return;
  }
  const std::string ext = toLower(fileExt(f.name));
  // "Photo.JPG" gives the stem "Photo" and so "Photo.jpg"; a name without an extension is its own
  // stem.
  const std::string stem = f.name.substr(0, f.name.size() - fileExt(f.name).size());
  auto stop = [&f](std::string action, std::string note = {}) {
    f.action = std::move(action);
    f.note = std::move(note);
    f.done = true;
  };

  std::string result, resultName, action;
  // The three formats left out here fall through to attNoCompress and end as "kept" with the note
  // "packed". This branch must stay before that check, because .jpg and .png are in that list too
  // and would never be re-encoded.
  if (f.kind == "image" && ext != ".gif" && ext != ".heic" && ext != ".webp") {
    auto img = compressImageQ(*data, f.quality, f.maxSide);
    // A picture that does not decode is "kept", not "error": the file can still be sent as it is.
    if (!img) return stop("kept", "decode");
    if (img->action == "skipped") return stop("kept");
    result = std::move(img->jpeg);
    resultName = stem + ".jpg";
    action = img->action;
  } else if (f.kind == "pdf") {
    auto pdf = compressPDF(*data);
    if (!pdf) return stop("kept", "pdf");
    result = std::move(*pdf);
    resultName = f.name;
    action = "pdf";
  } else if (attNoCompress().contains(ext)) {
    return stop("kept", "packed");
  } else {
    auto zip = zipBytes(f.name, *data, 8);
    if (!zip) return stop("kept");
    result = std::move(*zip);
    resultName = f.name + ".zip";
    action = "zip";
  }
  data->clear();

  f.done = true;
  f.note.clear();
  // For 1,000 bytes the bound is 970: a result of 970 is dropped, one of 969 is stored. For a file
  // of 1 byte the bound truncates to 0, so no result is small enough.
  if (int64_t(result.size()) >= f.size * 97 / 100) {
    f.action = "kept";
    f.outName.clear();
    f.outSize = 0;
    f.outPath.clear();
    return;
  }
  (void)makeDirs(outDir, 0700);  // a failure shows in the write below
  // A PDF's result has the name of the file itself, so only the folder tells it from the working
  // copy.
  const std::string out = outDir + "/" + resultName;
  if (auto st = writeSync(out, result); !st) {
    f.action = "error";
    f.note = st.error().detail;
    return;
  }
  // Set only after the write succeeded, so the new path is never recorded for a result that was
  // not written.
  f.outPath = out;
  f.outName = resultName;
  f.outSize = int64_t(result.size());
  f.action = action;
}

Status attCompress(App& a, std::string_view id, bool undo) {
  AttFile work;
  {
    std::lock_guard lock(a.mu);
    AttFile* f = findFile(a, id);
    if (!f) return fail("item_gone");
    // A file already done is not compressed a second time, but the plan is cleared all the same.
    if (undo || f->done) {
      if (undo) {  // the compressed file stays on disk
        f->outName.clear();
        f->outSize = 0;
        f->outPath.clear();
        f->action.clear();
        f->done = false;
        std::lock_guard marks(marksMu);
        // Drops a waiting mark as well, or the next attSettle would compress again what was just
        // undone.
        recompressMarks()[&a].erase(f->id);
      }
      mailworkOf(a).plan.reset();
      return {};
    }
    // The copy lets the slow work run without a.mu. `f` must not be used after this block, because
    // the set may change meanwhile.
    work = *f;
  }
  CompressFile(work, mailworkOf(a).attDir + "/" + work.id + "/out");
  std::lock_guard lock(a.mu);
  // Else an edit or a removal meanwhile owns the record; a removed one takes its folder.
  if (!attTakeCompressed(a, work) && !findFile(a, work.id)) {
    std::error_code ec;
    std::filesystem::remove_all(mailworkOf(a).attDir + "/" + work.id, ec);
  }
  mailworkOf(a).plan.reset();
  return {};
}

bool attTakeCompressed(App& a, const AttFile& work) {
  AttFile* f = findFile(a, work.id);
  // A copy taken at ver 2 is refused once the record is at ver 3. The path catches a change that
  // left ver alone, and done lets the first of two compressions win.
  if (!f || f->ver != work.ver || f->path != work.path || f->done) return false;
  takeOutcome(*f, work);
  return true;
}

// Takes marksMu alone, so it can be called with or without a.mu held. Marking an id twice counts
// once.
void attMarkRecompress(App& a, std::string_view id) {
  std::lock_guard lock(marksMu);
  recompressMarks()[&a].emplace(id);
}

void attSettle(App& a) {
  std::vector<AttFile> work;
  std::string attDir;
  {
    std::lock_guard lock(a.mu);
    // Runs before the marks are taken, so files it marks are settled in this same call.
    attRefresh(a);
    std::set<std::string, std::less<>> marked;
    {
      std::lock_guard marks(marksMu);
      // The swap takes the marks and leaves an empty set, so marks made from here on wait for the
      // next call. A mark whose file is gone or already done is dropped.
      marked.swap(recompressMarks()[&a]);
    }
    for (const AttFile& f : mailworkOf(a).att)
      if (marked.contains(f.id) && !f.done) work.push_back(f);
    attDir = mailworkOf(a).attDir;
  }
  if (work.empty()) return;
  for (AttFile& w : work) CompressFile(w, attDir + "/" + w.id + "/out");
  std::lock_guard lock(a.mu);
  // A record edited meanwhile is marked again and settled by that edit.
  for (const AttFile& w : work) (void)attTakeCompressed(a, w);
  mailworkOf(a).plan.reset();
}

}  // namespace brinmar
