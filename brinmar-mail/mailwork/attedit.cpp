/*
 * Edits attachments in place: rename, page and picture edits, revert, and hand-over to outside
 * editors whose saves are picked up later. Quick edits run wholly under a.mu; slow ones copy the
 * record, work without the lock and commit only if the record has not changed meanwhile. The first
 * edit keeps a backup of the working copy, to which attRevert returns. Changes of content go
 * through attTouched, which drops the compressed result, raises ver and discards the plan; a
 * rename keeps the result and does the last two itself. Replies are built by editReply after the
 * route has released the lock.
 */
#include "mailwork/attedit.h"

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "bridge/eml_write.h"
#include "core/clock.h"
#include "core/routes.h"
#include "core/state.h"
#include "mailwork/attach.h"
#include "mailwork/attset.h"
#include "mailwork/mailwork_state.h"
#include "module/module.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/mime.h"
#include "platform/names.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

// The file's own folder under attDir, holding orig, backup and out.
std::string fileDir(const App& a, const AttFile& f) { return mailworkOf(a).attDir + "/" + f.id; }
// The folder of working copies: every name a file takes stays in it.
std::string origDir(const AttFile& f) { return fs::path(f.path).parent_path().string(); }

// fileExt includes the dot, so "report.pdf" gives "report".
std::string stemOf(std::string_view name) {
  return std::string(name.substr(0, name.size() - fileExt(name).size()));
}

struct FileStamp {
  int64_t mtimeNs = 0;
  int64_t size = 0;
};
Result<FileStamp> stampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return fail("error", fmt::format("{}: {}", fs::path(path).filename().string(),
                                     std::error_code(errno, std::generic_category()).message()));
  return FileStamp{int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                   int64_t(st.st_size)};
}
// Drops the part below a millisecond. The watch stores and compares times in milliseconds, so both
// sides must pass through here.
Time timeOfNs(int64_t ns) { return Time::fromUnixMilli(ns / 1'000'000); }

// The file goes first, while outPath still names it. A failed removal is ignored: the record
// forgets the result either way, so an outdated copy is not sent.
void dropOutput(AttFile& f) {
  if (!f.outPath.empty()) {
    std::error_code ec;
    fs::remove(f.outPath, ec);
  }
  f.outPath.clear();
  f.outName.clear();
  f.action.clear();
  f.note.clear();
  f.outSize = 0;
  f.done = false;
}

// The watch of an outside editor begins from the working copy as it is now.
Status beginWatch(AttFile& f, std::string_view with) {
  // Nothing is set when the stamp cannot be read, so a record never gets a new watch without a
  // time and size to compare with.
  auto st = stampOf(f.path);
  if (!st) return std::unexpected(st.error());
  f.watchMT = timeOfNs(st->mtimeNs);
  f.watchSz = st->size;
  f.watch = std::string(with);
  return {};
}

bool isFile(const std::string& p) {
  std::error_code ec;
  return fs::exists(p, ec) && !fs::is_directory(p, ec);
}

// The error of an edit route: a failure without a code of its own reaches the page as "error".
BErr coded(const BErr& e) { return e.code.empty() ? BErr{.code = "error", .detail = e.detail} : e; }

// The pointer leads into the list itself, so it holds only while a.mu is held and the list is not
// changed. After the lock was released the record must be looked up again by id.
AttFile* findFile(App& a, std::string_view id) {
  for (AttFile& f : mailworkOf(a).att)
    if (f.id == id) return &f;
  return nullptr;
}

// One body for three routes: rename reads name, open reads with, revert needs the id alone.
struct IdName {
  std::string id, name, with;
};
BRINMAR_JSON(IdName, id, name, with)

struct PdfReq {
  // order lists the pages to keep, counted from 1, in their new order; rotate maps a page of the
  // source to degrees.
  std::string id;
  std::vector<int> order;
  std::map<int, int> rotate;
};
void from_json(const Json& j, PdfReq& r) {
  jread(j, "id", r.id);
  jread(j, "order", r.order);
  if (auto it = j.find("rotate"); it != j.end() && it->is_object()) {
    for (const auto& [k, v] : it->items()) {
      // JSON object keys are strings, so page numbers are parsed here. "3" is taken; "3a" leaves
      // end on the "a" and is skipped, as is an entry whose value is not a number.
      char* end = nullptr;
      const long page = std::strtol(k.c_str(), &end, 10);
      if (k.empty() || *end != '\0' || !v.is_number()) continue;  // no integer key: dropped
      r.rotate[int(page)] = v.get<int>();
    }
  }
}

// crop is left, top, width and height as fractions of the upright picture, and counts only with
// exactly four values. A quality or maxSide of 0 leaves the member of the record as it is.
struct ImageReq {
  std::string id;
  int rotate = 0;
  std::vector<double> crop;
  int quality = 0;
  int maxSide = 0;
};
BRINMAR_JSON(ImageReq, id, rotate, crop, quality, maxSide)

// What a slow edit made from its copy of the record without the lock: the new working copy
// staged in the file's folder under `name` (empty: the name kept), with a copy of the old one
// staged for the backup when the record had none. Nothing staged: only members change.
struct Staged {
  std::string bytes, name, backup;
  int pages = -1;  // of a staged PDF; -1: counted when put in place
  std::string docId;  // a hand-over to the documents module

  // Also fits after a commit that failed halfway: a staged file already renamed is no longer found
  // under its old path, and the error is ignored.
  void drop() const {
    std::error_code ec;
    if (!bytes.empty()) fs::remove(bytes, ec);
    if (!backup.empty()) fs::remove(backup, ec);
  }
};

// The record as a slow edit takes it under the lock.
struct Copied {
  AttFile f;
  std::string dir;  // the file's own folder
};

// The new bytes are written inside the file's own folder, so that putting them in place later is a
// rename and not a second copy. The fresh ids keep two edits of one file from writing to the same
// staged file. On failure whatever was staged is removed before the error is returned.
Result<Staged> stage(const Copied& c, std::string_view bytes, std::string name) {
  Staged st{.bytes = c.dir + "/stage-" + newID(), .name = std::move(name)};
  if (auto w = writeSync(st.bytes, bytes); !w) {
    st.drop();
    return std::unexpected(w.error());
  }
  // The old content is copied here, without the lock, because the commit replaces it; a record
  // that already has a backup needs no second one.
  if (c.f.orig.empty()) {
    st.backup = c.dir + "/stage-" + newID();
    if (auto cp = copyFile(c.f.path, st.backup); !cp) {
      st.drop();
      return std::unexpected(cp.error());
    }
  }
  return st;
}

// Puts a staged working copy in place of the record's, backup first; the caller holds a.mu
// and has checked the record is the one staged from.
Status putStaged(App& a, AttFile& f, const Staged& st) {
  std::error_code ec;
  // Opening the file in an editor sets orig without raising ver, so a record may have gained its
  // backup while this edit ran. The one staged here is then surplus and is removed below.
  if (f.orig.empty() && !st.backup.empty()) {
    const std::string dir = fileDir(a, f) + "/backup";
    if (auto m = makeDirs(dir, 0755); !m) return m;
    const std::string dest = dir + "/" + f.name;
    fs::rename(st.backup, dest, ec);
    if (ec) return fail("write_fail", ec.message());
    f.orig = dest;
    f.origName = f.name;
  } else if (!st.backup.empty()) {
    fs::remove(st.backup, ec);
  }
  std::string target = f.path;
  if (!st.name.empty() && st.name != f.name) target = origDir(f) + "/" + safeName(st.name);
  // With the name kept, the rename replaces the old file in one step, so a reader sees the old
  // content or the new, never half of one. With a new name, the old file is removed only once the
  // new one is in place.
  fs::rename(st.bytes, target, ec);
  if (ec) return fail("write_fail", ec.message());
  if (target != f.path) fs::remove(f.path, ec);
  ::chmod(target.c_str(), 0644);
  f.path = target;
  // Read back from the path because safeName may have altered the name. Path and kind must be set
  // before attTouched, which reads size and pages by them.
  f.name = fs::path(target).filename().string();
  f.kind = kindOf(f.name);
  attTouched(a, f, st.pages);
  return {};
}

Result<Staged> pdfWork(const Copied& c, const PdfReq& in) {
  if (c.f.kind != "pdf") return fail("att_pdf", "not a PDF");
  auto bytes = readFile(c.f.path);
  if (!bytes) return std::unexpected(bytes.error());
  // A failure without a code gets "att_pdf" here; left empty, coded would turn it into the general
  // "error".
  auto out = pdfEdit(*bytes, in.order, in.rotate);
  if (!out)
    return std::unexpected(out.error().code.empty()
                               ? BErr{.code = "att_pdf", .detail = out.error().detail}
                               : out.error());
  bytes->clear();
  auto st = stage(c, *out, "");
  if (st) st->pages = int(in.order.size());  // pdfEdit keeps exactly the pages of `order`
  return st;
}

Status pdfCommit(App& a, AttFile& f, const Staged& st, const PdfReq&) {
  return putStaged(a, f, st);
}

// Whole turns such as 360 or 720 change nothing, and a crop without four numbers is ignored, so
// the pixels can stay as they are.
bool onlyQuality(const ImageReq& in) { return in.rotate % 360 == 0 && in.crop.size() != 4; }

Result<Staged> imageWork(const Copied& c, const ImageReq& in) {
  if (c.f.kind != "image") return fail("att_image", "not an image");
  // With nothing staged, imageCommit changes the members alone: no encoding, which would cost
  // quality, and no backup.
  if (onlyQuality(in)) return Staged{};
  auto bytes = readFile(c.f.path);
  if (!bytes) return std::unexpected(bytes.error());
  auto out = imageEdit(*bytes, in.rotate, in.crop);
  if (!out) return std::unexpected(out.error());
  // ".jpeg" and ".jpg" are one format, so "a.jpeg" keeps its name. "scan.tiff" comes back as PNG
  // and becomes "scan.png".
  std::string ext = toLower(fileExt(c.f.name));
  if (ext == ".jpeg") ext = ".jpg";
  std::string name = ext == out->ext ? std::string() : stemOf(c.f.name) + out->ext;
  return stage(c, out->bytes, std::move(name));
}

Status imageCommit(App& a, AttFile& f, const Staged& st, const ImageReq& in) {
  // A quality of 5 becomes 20 and 100 becomes 95. It is set before attTouched runs, since that
  // reads it to decide whether a compressed result has to be made again.
  if (in.quality != 0) f.quality = std::clamp(in.quality, 20, 95);
  if (in.maxSide != 0) f.maxSide = in.maxSide;
  if (st.bytes.empty()) {
    attTouched(a, f);
    return {};
  }
  return putStaged(a, f, st);
}

// The hand-over to the documents module: its intake runs without the lock.
Result<Staged> docsWork(const Copied& c, const IdName&) {
  // The hooks are empty until attEditRoutes fills them, so the hook itself is tested before it is
  // called, and the file is not read when there is no module to take it.
  if (!attDocsOK || !attDocsOK()) return fail("att_nodocs");
  auto bytes = readFile(c.f.path);
  if (!bytes) return std::unexpected(bytes.error());
  auto id = attDocsAdd ? attDocsAdd(c.f.name, *bytes) : fail("att_nodocs");
  if (!id) return std::unexpected(id.error());
  return Staged{.docId = std::move(*id)};
}

Status docsCommit(App& a, AttFile& f, const Staged& st, const IdName&) {
  if (auto b = attBackup(a, f); !b) return b;
  f.docId = st.docId;
  // attRefresh accepts saves later than this time, so the hand-over itself does not count as one.
  // ver stays, because the content has not changed.
  f.docAt = now();
  f.watch = "docs";
  return {};
}

// The backup comes before the start of the program, because an editor writes straight over the
// working copy. The watch begins last, so a failed start leaves the earlier watch untouched.
// "stop" ends the watch and keeps the file; a value that is neither "stop" nor "pdf" opens the
// system's default program.
Status openAction(RouteCtx& s, AttFile& f, std::string_view with) {
  App& a = s.a;
  if (with == "stop") {
    f.watch.clear();
    return {};
  }
  if (with == "pdf") {
    const std::string exe = brinmarPDFExe();
    if (exe.empty()) return fail("att_nopdfapp");
    if (auto st = attBackup(a, f); !st) return st;
    if (auto st = openWithExe(exe, f.path); !st) return fail("att_open", st.error().detail);
    return beginWatch(f, "pdf");
  }
  if (auto st = attBackup(a, f); !st) return st;
  if (auto st = openPath(f.path); !st) return fail("att_open", st.error().detail);
  return beginWatch(f, "system");
}

// The reply of an edit: compressed results the edit asked for made again without the lock,
// then the state.
void editReply(RouteCtx& s, httplib::Response& res) {
  // Takes a.mu itself for the state, so callers must have let go of it. The reply is sent after
  // the lock is released, so a slow connection does not hold up other requests.
  attSettle(s.a);
  Json reply;
  {
    std::lock_guard lock(s.a.mu);
    reply = attState(s.a);
  }
  jsonOut(res, reply);
}

// The frame of the quick POST edit routes: the body read, the file found and edited under mu.
template <typename Req>
void editRoute(RouteCtx& s, const ApiRoute& apiRoute, const std::string& path, bool strictBody,
               std::function<Status(AttFile&, const Req&)> action) {
  apiRoute(path, [&s, strictBody, action](const httplib::Request& req, httplib::Response& res) {
    Req in;
    // Without strictBody a body that cannot be read is no error of its own; the request goes on to
    // the lookup by id.
    if (auto st = readJSON(req, in); !st && strictBody) return errOut(res, st.error());
    {
      std::lock_guard lock(s.a.mu);
      AttFile* f = findFile(s.a, in.id);
      if (!f) return errOut(res, BErr{.code = "item_gone"});
      if (auto st = action(*f, in); !st) return errOut(res, coded(st.error()));
    }
    editReply(s, res);
  });
}

// The frame of the slow edit routes (qpdf, libvips, the documents module's intake): the record
// copied under mu, `work` run on the copy without it, its result put back by `commit` under
// mu only while the record's ver and path are those copied; else an edit or a removal made
// meanwhile owns the record, and the reply is "item_gone". `slow` picks the requests that
// need it; the others are edited under mu as `quick`.
template <typename Req>
void slowEditRoute(RouteCtx& s, const ApiRoute& apiRoute, const std::string& path, bool strictBody,
                   std::function<bool(const Req&)> slow,
                   std::function<Result<Staged>(const Copied&, const Req&)> work,
                   std::function<Status(AttFile&, const Staged&, const Req&)> commit,
                   std::function<Status(AttFile&, const Req&)> quick = {}) {
  apiRoute(path, [&s, strictBody, slow, work, commit, quick](const httplib::Request& req,
                                                             httplib::Response& res) {
    Req in;
    if (auto st = readJSON(req, in); !st && strictBody) return errOut(res, st.error());
    Copied c;
    {
      std::lock_guard lock(s.a.mu);
      AttFile* f = findFile(s.a, in.id);
      if (!f) return errOut(res, BErr{.code = "item_gone"});
      // `quick` may stay empty only where `slow` is true for every request, as for the PDF and
      // image routes; otherwise an empty function would be called here.
      if (!slow(in)) {
        if (auto st = quick(*f, in); !st) return errOut(res, coded(st.error()));
        // An empty id in the copy marks the request as already done under the lock.
        c.f.id.clear();
      } else {
        c = Copied{.f = *f, .dir = fileDir(s.a, *f)};
      }
    }
    if (!c.f.id.empty()) {
      auto staged = work(c, in);
      if (!staged) return errOut(res, coded(staged.error()));
      std::lock_guard lock(s.a.mu);
      AttFile* f = findFile(s.a, in.id);
      // Two rotations may both start from ver 3. The first to commit makes it 4; the second then
      // finds 4 instead of 3, and its staged files are removed rather than undoing the first.
      if (!f || f->ver != c.f.ver || f->path != c.f.path) {
        staged->drop();
        return errOut(res, BErr{.code = "item_gone", .detail = "changed meanwhile"});
      }
      if (auto st = commit(*f, *staged, in); !st) {
        staged->drop();
        return errOut(res, coded(st.error()));
      }
    }
    editReply(s, res);
  });
}

// The working copy for display: no-store, inline under its name, ranges and conditional
// requests honoured.
void fileRoute(RouteCtx& s, const httplib::Request& req, httplib::Response& res) {
  std::string path, name;
  {
    // Path and name are copied out so that the file can be read without the lock.
    std::lock_guard lock(s.a.mu);
    const AttFile* f = findFile(s.a, req.get_param_value("id"));
    if (!f) return errOut(res, BErr{.code = "item_gone"});
    path = f->path;
    name = f->name;
  }
  auto stamp = stampOf(path);
  if (!stamp) return errOut(res, BErr{.code = "item_gone"});
  // The tag joins the time in nanoseconds and the size, both in hex, so two saves within one
  // second still differ, which the whole seconds of Last-Modified cannot show.
  const std::string etag = fmt::format("\"{:x}-{:x}\"", stamp->mtimeNs, stamp->size);
  const std::string modified = fmt::format(
      "{:%a, %d %b %Y %H:%M:%S} GMT", fmt::gmtime(std::time_t(stamp->mtimeNs / 1'000'000'000)));
  res.set_header("Cache-Control", "no-store");
  res.set_header("ETag", etag);
  res.set_header("Last-Modified", modified);
  const std::string inm = req.get_header_value("If-None-Match");
  const std::string ims = req.get_header_value("If-Modified-Since");
  // The date counts only when no tag was sent, as HTTP demands: a tag that differs must bring the
  // new bytes even if the seconds agree.
  if ((!inm.empty() && inm == etag) || (inm.empty() && !ims.empty() && ims == modified)) {
    res.status = 304;
    return;
  }
  auto bytes = readFile(path);
  if (!bytes) return errOut(res, coded(bytes.error()));
  inlineHeader(res, name);
  res.set_content(std::move(*bytes), mimeByExt(name));
}

}  // namespace

// The extension always stays that of the current name, which is why attRename need not work out
// the kind again. For "scan.pdf", typing "report.PDF" gives "report.pdf", while "report.v2" has
// another extension, counts whole as the stem and gives "report.v2.pdf".
Result<std::string> attNewName(std::string_view current, std::string_view typed) {
  const std::string t(trimSpace(typed));
  const std::string_view curExt = fileExt(current);
  const std::string_view typExt = fileExt(t);
  std::string stem =
      toLower(typExt) == toLower(curExt) && !typExt.empty()
          ? std::string(trimSpace(std::string_view(t).substr(0, t.size() - typExt.size())))
          : t;
  while (!stem.empty() && (stem.back() == '.' || stem.back() == ' ')) stem.pop_back();
  if (!stem.empty()) {
    const std::string name = safeName(stem + std::string(curExt));
    // safeName may change the text, so the result is checked once more: it must still end in the
    // extension and have something other than blanks before it.
    if (name.size() >= curExt.size() && name.ends_with(curExt) &&
        !trimSpace(std::string_view(name).substr(0, name.size() - curExt.size())).empty())
      return name;
  }
  return fail("att_name");
}

// A bad page in order fails the edit, while a rotation for a page outside 1..n is skipped.
// Rotation comes before the reordering because its page numbers are those of the source.
Result<std::string> pdfEdit(std::string_view pdf, const std::vector<int>& order,
                            const std::map<int, int>& rotate) {
  const int n = pdfPageCount(pdf);
  if (n == 0) return fail("att_pdf", "not a PDF");
  if (order.empty()) return fail("att_pdf_empty");
  for (int p : order)
    if (p < 1 || p > n) return fail("att_pdf", fmt::format("page {} of {}", p, n));
  std::map<int, std::vector<int>> groups;  // angle → pages
  for (const auto& [page, deg] : rotate) {
    // Brings any angle into 0..359: -90 becomes 270 and 450 becomes 90. The second addition is
    // needed because % keeps the sign in C++.
    const int angle = ((deg % 360) + 360) % 360;
    if (angle == 0 || page < 1 || page > n) continue;
    if (angle % 90 != 0) return fail("att_pdf", "rotation must be a multiple of 90");
    groups[angle].push_back(page);
  }
  std::string cur(pdf);
  // One run per angle, so at most three: 90, 180 and 270.
  for (const auto& [angle, pages] : groups) {
    auto next = rotatePages(cur, pages, angle);
    if (!next) return next;
    cur = std::move(*next);
  }
  // For three pages, the order 1, 2, 3 leaves the document as it is and spares the last run; 1, 3
  // or 2, 1, 3 does not.
  bool identity = int(order.size()) == n;
  for (size_t k = 0; identity && k < order.size(); ++k) identity = order[k] == int(k) + 1;
  if (identity) return cur;
  return collectPages(cur, order);
}

// Uses the EXIF orientation values for clockwise turns: 6 for 90 degrees, 3 for 180, 8 for 270. A
// count of -1 becomes 3 quarters.
Result<Image> rotate90(Image img, int quarters) {
  switch (((quarters % 4) + 4) % 4) {
    case 1:
      return orient(std::move(img), 6);
    case 2:
      return orient(std::move(img), 3);
    case 3:
      return orient(std::move(img), 8);
    default:
      return img;
  }
}

Result<EditedImage> imageEdit(std::string_view bytes, int rotate, const std::vector<double>& crop) {
  ImageFormat format = ImageFormat::none;
  auto img = decodeImage(bytes, &format);
  if (!img) return fail("att_image", img.error().detail);
  // The EXIF orientation is applied first, so that the rotation and the crop fractions refer to
  // the picture as a viewer shows it upright.
  if (format == ImageFormat::jpeg) {
    img = orient(std::move(*img), exifOrientation(bytes));
    if (!img) return fail("att_image", img.error().detail);
  }
  if (rotate % 90 != 0) return fail("att_image", "rotation must be a multiple of 90");
  img = rotate90(std::move(*img), rotate / 90);
  if (!img) return fail("att_image", img.error().detail);
  // A frame within a thousandth of the whole picture counts as no crop.
  if (crop.size() == 4 &&
      !(crop[0] <= 0.001 && crop[1] <= 0.001 && crop[2] >= 0.999 && crop[3] >= 0.999)) {
    const int W = img->width(), H = img->height();
    auto edge = [](int size, double v) {
      return int(std::floor(size * std::clamp(v, 0.0, 1.0) + 0.5));
    };
    // Both edges are rounded, not the width: with W = 1000, left 0.25 and width 0.5 give 250 and
    // 750. A frame past the border is cut: 0.8 and 0.5 give 800 and 1000. A negative width swaps
    // the edges, which abs and min put right.
    const int x0 = edge(W, crop[0]), x1 = edge(W, crop[0] + crop[2]);
    const int y0 = edge(H, crop[1]), y1 = edge(H, crop[1] + crop[3]);
    const int w = std::abs(x1 - x0), h = std::abs(y1 - y0);
    if (w < 8 || h < 8) return fail("att_crop");
    img = cropImage(*img, std::min(x0, x1), std::min(y0, y1), w, h);
    if (!img) return fail("att_image", img.error().detail);
  }
  // Pixels are read only now: damage past the header surfaces as the encoder's error.
  if (format == ImageFormat::jpeg) {
    auto jpeg = writeJPEG(*img, 95);
    if (!jpeg) return std::unexpected(jpeg.error());
    return EditedImage{std::move(*jpeg), ".jpg"};
  }
  // Formats other than JPEG are written as PNG, without loss; the extension returned tells
  // imageWork to change the name.
  auto png = writePNG(*img);
  if (!png) return std::unexpected(png.error());
  return EditedImage{std::move(*png), ".png"};
}

// Keeps the content and name from before the first edit; later calls return at once, so they
// cannot overwrite it with an edited state. orig is set after the copy has succeeded, so a failed
// one is tried again at the next edit.
Status attBackup(App& a, AttFile& f) {
  if (!f.orig.empty()) return {};
  const std::string dir = fileDir(a, f) + "/backup";
  if (auto st = makeDirs(dir, 0755); !st) return st;
  const std::string dest = dir + "/" + f.name;
  if (auto st = copyFile(f.path, dest); !st) return st;
  f.orig = dest;
  f.origName = f.name;
  return {};
}

// The backup must come first, since without a new name the write goes over the working copy. With
// a new name the old file is removed only after the new one is written, so a failed write leaves
// it there.
Status attReplace(App& a, AttFile& f, std::string_view bytes, std::string_view newName) {
  if (auto st = attBackup(a, f); !st) return st;
  std::string target = f.path;
  if (!newName.empty() && newName != f.name) target = origDir(f) + "/" + safeName(newName);
  if (auto st = writeSync(target, bytes); !st) return st;
  if (target != f.path) {
    std::error_code ec;
    fs::remove(f.path, ec);
  }
  ::chmod(target.c_str(), 0644);
  f.path = target;
  f.name = fs::path(target).filename().string();
  f.kind = kindOf(f.name);
  attTouched(a, f);
  return {};
}

void attTouched(App& a, AttFile& f, int pages) {
  // Read before dropOutput clears it: a file that had a compressed result gets it made again, as
  // does one with a quality set.
  const bool wasDone = f.done;
  std::error_code ec;
  if (const auto size = fs::file_size(f.path, ec); !ec) f.size = int64_t(size);
  dropOutput(f);
  f.edited = true;
  f.ver++;
  f.pages = 0;
  if (pages >= 0 && f.kind == "pdf") {
    f.pages = pages;
  } else {
    attInitPages(f);
  }
  if (wasDone || f.quality > 0) attMarkRecompress(a, f.id);
  // The plan was made from the old size and name, so it has to be made anew.
  mailworkOf(a).plan.reset();
}

void attRefresh(App& a) {
  for (AttFile& f : mailworkOf(a).att) {
    if (f.watch == "system" || f.watch == "pdf") {
      auto st = stampOf(f.path);
      // A missing or empty file may be an editor in the middle of saving. Nothing is recorded, so
      // a later call looks again.
      if (!st || st->size == 0) continue;
      const Time mt = timeOfNs(st->mtimeNs);
      if (mt.unixMilli() == f.watchMT.unixMilli() && st->size == f.watchSz) continue;
      // The new stamp is stored, so that the same save is not taken twice.
      f.watchMT = mt;
      f.watchSz = st->size;
      attTouched(a, f);
      f.pickedAt = formatRFC3339(now());
    } else if (f.watch == "docs" && attDocsSaved && !f.docId.empty()) {
      const AttDocsSave saved = attDocsSaved(f.docId);
      // An empty path means there is no save to fetch; one no later than docAt is already in the
      // working copy.
      if (saved.path.empty() || saved.at.unixMilli() <= f.docAt.unixMilli()) continue;
      auto bytes = readFile(saved.path);
      if (!bytes) continue;
      // The stem stays and the extension follows the saved file: "form.docx" saved as a PDF
      // becomes "form.pdf". When reading or replacing fails, docAt keeps its old value, so the
      // next refresh tries again.
      const std::string name = stemOf(f.name) + std::string(fileExt(saved.path));
      if (!attReplace(a, f, *bytes, name)) continue;
      f.docAt = saved.at;
      f.pickedAt = formatRFC3339(now());
    }
  }
}

Status attRename(App& a, AttFile& f, std::string_view typed) {
  auto name = attNewName(f.name, typed);
  if (!name) return std::unexpected(name.error());
  if (*name == f.name) return {};
  const std::string target = origDir(f) + "/" + *name;
  std::error_code ec;
  // "a.pdf" to "A.pdf" is let through, because where case does not count the target found is the
  // file itself.
  if (fs::exists(target, ec) && toLower(target) != toLower(f.path))
    return fail("att_exists", *name);
  // Before the rename, since the backup copies from the old path and records the old name.
  if (auto st = attBackup(a, f); !st) return st;
  fs::rename(f.path, target, ec);
  if (ec) return fail("write_fail", ec.message());
  f.path = target;
  f.name = *name;
  f.edited = true;
  // The content is the same, so the compressed result stays and follows the name: "b.pdf" has
  // "b.pdf.zip" after a zip, otherwise the new stem with the result's own extension. If that
  // rename fails, the record keeps the result's old name and path, which still match.
  if (!f.outPath.empty()) {
    const std::string outName =
        f.action == "zip" ? *name + ".zip" : stemOf(*name) + std::string(fileExt(f.outName));
    const std::string outPath = (fs::path(f.outPath).parent_path() / outName).string();
    fs::rename(f.outPath, outPath, ec);
    if (!ec) {
      f.outPath = outPath;
      f.outName = outName;
    }
  }
  // An outside program still holds the old path, so its watch ends. A watch on the documents
  // module goes by docId and goes on.
  if (f.watch == "system" || f.watch == "pdf") f.watch.clear();
  f.ver++;
  mailworkOf(a).plan.reset();
  return {};
}

Status attRevert(App& a, AttFile& f) {
  if (f.orig.empty()) return {};
  const std::string target = origDir(f) + "/" + f.origName;
  // Copied, not moved, and orig stays set, so the file can be edited and reverted again.
  if (auto st = copyFile(f.orig, target); !st) return fail("write_fail", st.error().detail);
  if (target != f.path) {
    std::error_code ec;
    fs::remove(f.path, ec);
  }
  f.path = target;
  f.name = f.origName;
  f.kind = kindOf(target);
  // Cleared before attTouched, which would otherwise order a new compressed result because of the
  // quality.
  f.quality = 0;
  f.maxSide = 0;
  f.watch.clear();
  f.docId.clear();
  attTouched(a, f);
  // Must follow attTouched, which sets it to true.
  f.edited = false;
  return {};
}

std::string brinmarPDFExe() {
  const std::string cmd =
      regStr(RegRoot::CurrentUser,
             "Software\\Classes\\Applications\\Brinmar-PDF.exe\\shell\\open\\command", "");
  std::string exe;
  // A quoted command such as "C:\Apps\x.exe" "%1" gives the text between the first two quotes; an
  // unquoted one is cut at the first white space.
  if (cmd.starts_with('"')) {
    const size_t end = cmd.find('"', 1);
    if (end != std::string::npos) exe = cmd.substr(1, end - 1);
  } else {
    const std::string_view t = trimSpace(cmd);
    exe = std::string(t.substr(0, t.find_first_of(" \t\r\n")));
  }
  std::replace(exe.begin(), exe.end(), '\\', '/');
  if (!exe.empty() && isFile(exe)) return exe;
  // Reached when the registry has no entry or names a file that does not exist; the first match in
  // this order wins.
  for (const char* var : {"LocalAppData", "ProgramFiles", "ProgramFiles(x86)"}) {
    const char* v = std::getenv(var);
    if (!v || !*v) continue;
    std::string base(v);
    std::replace(base.begin(), base.end(), '\\', '/');
    for (const char* sub : {"Programs/Brinmar PDF", "Brinmar PDF", "Brinmar"}) {
      const std::string p = base + "/" + sub + "/Brinmar-PDF.exe";
      if (isFile(p)) return p;
    }
  }
  return {};
}

// Reports success without starting anything when noBrowser() is set. Otherwise the program runs in
// a process group of its own, and reaping it in the background lets the request return while it is
// still open.
Status openWithExe(const std::string& exe, const std::string& file) {
  if (noBrowser()) return {};
  auto pid = spawnProcess({exe, file}, {.out = kNullFd, .err = kNullFd, .newGroup = true});
  if (!pid) return std::unexpected(pid.error());
  reapInBackground(*pid);
  return {};
}

void attEditRoutes(RouteCtx& s, const ApiRoute& apiRoute) {
  // The hooks keep a reference to s, which must outlive them. s.docs is tested at each call, not
  // once here.
  attDocsOK = [&s] { return s.docs != nullptr; };
  attDocsAdd = [&s](std::string_view name, std::string_view bytes) -> Result<std::string> {
    if (!s.docs) return fail("att_nodocs");
    return s.docs->AddFile(name, bytes, "attach");
  };
  attDocsSaved = [&s](std::string_view id) -> AttDocsSave {
    if (!s.docs) return {};
    const docs::SavedInfo info = s.docs->SavedFile(id);
    return {info.path, info.at};
  };

  apiRoute("/api/att/file",
           [&s](const httplib::Request& req, httplib::Response& res) { fileRoute(s, req, res); });
  editRoute<IdName>(s, apiRoute, "/api/att/rename", false,
                    [&s](AttFile& f, const IdName& in) { return attRename(s.a, f, in.name); });
  auto always = [](const auto&) { return true; };
  slowEditRoute<PdfReq>(s, apiRoute, "/api/att/pdf", true, always, pdfWork,
                        [&s](AttFile& f, const Staged& st, const PdfReq& in) {
                          return pdfCommit(s.a, f, st, in);
                        });
  slowEditRoute<ImageReq>(s, apiRoute, "/api/att/image", true, always, imageWork,
                          [&s](AttFile& f, const Staged& st, const ImageReq& in) {
                            return imageCommit(s.a, f, st, in);
                          });
  editRoute<IdName>(s, apiRoute, "/api/att/revert", false,
                    [&s](AttFile& f, const IdName&) { return attRevert(s.a, f); });
  // Only "docs" takes the slow path, as its intake needs the whole file; the other choices run in
  // openAction under the lock.
  slowEditRoute<IdName>(
      s, apiRoute, "/api/att/open", false, [](const IdName& in) { return in.with == "docs"; },
      docsWork,
      [&s](AttFile& f, const Staged& st, const IdName& in) { return docsCommit(s.a, f, st, in); },
      [&s](AttFile& f, const IdName& in) { return openAction(s, f, in.with); });
  apiRoute("/api/att/docslink", [&s](const httplib::Request& req, httplib::Response& res) {
    std::string docId;
    {
      std::lock_guard lock(s.a.mu);
      if (const AttFile* f = findFile(s.a, req.get_param_value("id"))) docId = f->docId;
    }
    // Empty for an unknown file as well as for one not handed over; both get the same reply.
    if (docId.empty()) return errOut(res, BErr{.code = "item_gone"});
    jsonOut(res, Json{{"hash", "#/docs/doc/" + docId + "?from=attach"}});
  });
}

}  // namespace brinmar
