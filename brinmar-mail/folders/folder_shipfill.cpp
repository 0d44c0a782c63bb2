// The ship folders and the documents module: the ship documents handed to its folder import,
// the identity values of its ship file copied into the profile, and blank forms filled through
// its JSON API on the loopback port.

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>

#include "bridge/eml_write.h"
#include "core/clock.h"
#include "core/routes.h"
#include "folders/folders.h"
#include "module/module.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/names.h"
#include "platform/text.h"

namespace brinmar {

// File names that keep a document out of the ship file. It is tested before sfShipName and wins
// over it: "crew insurance.pdf" matches both and stays out.
const RuleRegex sfPersonal(
    "sfPersonal",
    R"((?i)medical|passport|seaman|seafarer|visa|\bcoc\b|competen|crew|\bcv\b|resume|stcw|паспорт|медицин|диплом|экипаж)",
    kRE2);
// Needed only for entries whose kind is neither "particulars" nor "cert"; those two kinds pass
// whatever their name.
const RuleRegex sfShipName(
    "sfShipName",
    R"((?i)particular|q88|vessel ?data|ship ?data|характеристик|registry|registration|tonnage|load ?line|class|issc|security cert|compliance|\bdoc\b|\bsmc\b|safety (management|equipment|construction|radio)|iopp|\bmlc\b|\bclc\b|bunker|p\s*&\s*i|certificate of entry|fitness|insurance|свидетельств|сертификат)",
    kRE2);

// Lets one folder import run at a time. It is taken before fst.mu, and that order must hold
// wherever both are needed.
std::mutex sfMu;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr size_t kShipFillMax = 80;
// 64 MiB. A longer reply is cut here, not refused, so a cut JSON body then fails to parse in the
// caller.
constexpr size_t kDocsReplyMax = 67'108'864;
constexpr auto kDocsTimeLimit = 180s;

// Lower case and with the dot, because extOf returns them that way.
const std::set<std::string, std::less<>> sfExts = {
    ".pdf", ".docx", ".docm", ".xlsx", ".xlsm", ".txt", ".jpg", ".jpeg", ".png", ".tif", ".tiff"};
const std::set<std::string, std::less<>> sfNoKinds = {"crew", "crewdoc", "crewdocs", "certs",
                                                      "form"};

// Takes the text from the last dot on: "Q88.v2.PDF" gives ".pdf". A name without a dot gives an
// empty string, which is not in sfExts.
std::string extOf(std::string_view name) {
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : asciiLower(name.substr(dot));
}

// The module's refusal of a non-200 reply as our code.
BErr docsRefusal(int status, std::string_view body) {
  // A body that is not JSON gives a discarded value, not an exception. It is no object, so the
  // refusal ends as docs_fail with the HTTP status as detail.
  const Json j = Json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (j.is_object()) {
    // The error may be nested, as in {"error":{"code":"busy"}}, which becomes docs_busy. Without a
    // code in it, the flat form below is tried.
    if (const Json* e = jfind(j, "error"); e && e->is_object()) {
      const std::string code = e->value("code", "");
      if (!code.empty()) return BErr{.code = "docs_" + code, .detail = e->value("detail", "")};
    }
    const auto text = [&](const char* k) {
      const Json* v = jfind(j, k);
      return v && v->is_string() ? v->get<std::string>() : std::string();
    };
    // In the flat form "code" wins over "error", and "error" counts only when it is a string.
    const std::string code = text("code"), err = text("error");
    if (!code.empty() || !err.empty())
      return BErr{.code = "docs_" + (code.empty() ? err : code), .detail = text("detail")};
  }
  return BErr{.code = "docs_fail", .detail = std::to_string(status)};
}

// Sends one request to the module under /docs on this server's own port. Success is the body of a
// 200 reply; a transport failure is docs_off, and other statuses go through docsRefusal.
Result<std::string> docsHTTPLoopback(RouteCtx& s, std::string_view method, std::string_view path,
                                     std::string_view contentType, std::string_view body) {
  httplib::Client c("127.0.0.1", s.port);
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(kDocsTimeLimit).count();
  c.set_connection_timeout(secs);
  c.set_read_timeout(secs);
  c.set_write_timeout(secs);
  // The client's timeouts cover single connects, reads and writes, so a reply that trickles in
  // could outlast them. The receiver therefore checks this deadline on each piece of data.
  const auto deadline = std::chrono::steady_clock::now() + kDocsTimeLimit;
  std::string out;
  httplib::Request req;
  req.method = std::string(method);
  req.path = "/docs" + std::string(path);
  req.headers = {{"X-BQX", s.token}, {"Content-Type", std::string(contentType)}};
  req.body = std::string(body);
  // The whole exchange stays within the limit; the body is cut at its cap.
  req.content_receiver = [&](const char* d, size_t n, uint64_t, uint64_t) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // The subtraction cannot wrap, since out never grows past the cap. Once it is full, zero bytes
    // are appended and the rest of the reply is drained.
    out.append(d, std::min(n, kDocsReplyMax - out.size()));
    return true;
  };
  httplib::Response res;
  httplib::Error err = httplib::Error::Success;
  // A receiver that returned false at the deadline also ends here, as docs_off.
  if (!c.send(req, res, err)) return fail("docs_off", httplib::to_string(err));
  if (res.status == 200) return out;
  return std::unexpected(docsRefusal(res.status, out));
}

// Runs of white space as one blank.
std::string oneBlank(std::string_view s) {
  // A blank is written only when a further character follows, so leading and trailing white space
  // vanish: "  MV \t Star " becomes "MV Star".
  std::string out;
  bool gap = false;
  for (char c : s) {
    // The cast matters: isspace is undefined for negative values, which bytes of UTF-8 text can be
    // where char is signed.
    if (std::isspace(static_cast<unsigned char>(c))) {
      gap = true;
      continue;
    }
    if (gap && !out.empty()) out += ' ';
    gap = false;
    out += c;
  }
  return out;
}

// A member of an object whatever the case of its key.
const Json* foldFind(const Json& j, std::string_view key) {
  // The result points into j, so j must outlive it. If keys differ only in case, the first in
  // iteration order is taken.
  if (!j.is_object()) return nullptr;
  for (auto it = j.begin(); it != j.end(); ++it)
    if (equalFoldASCII(it.key(), key)) return &*it;
  return nullptr;
}

// A missing or non-numeric member counts as 0, which docsFill reads in "total" as a form with no
// fields.
int intOf(const Json& j, std::string_view key) {
  const Json* v = foldFind(j, key);
  return v && v->is_number() ? v->get<int>() : 0;
}

// Unlike intOf, this looks the key up as written, not by folded case.
std::string strOf(const Json& j, std::string_view key) {
  const Json* v = jfind(j, std::string(key));
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

// A quoted multipart parameter: quotes and backslashes escaped, line breaks dropped.
std::string quotedParam(std::string_view s) {
  // A line break would end the header line early, so it is dropped: a"b.pdf becomes a\"b.pdf.
  std::string out;
  for (char c : s) {
    if (c == '\r' || c == '\n') continue;
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// Writes the outcome of a fill to its entry. It takes fst.mu itself and looks the key up again,
// because fillForm works without the lock and the entry may have gone meanwhile; then only the
// index is saved.
void recordFill(const std::string& key, std::string_view status, std::string_view note,
                std::string filled, std::optional<FFill> fill) {
  std::lock_guard lock(fst.mu);
  if (auto it = fst.entries.find(key); it != fst.entries.end() && it->second) {
    FEntry& e = *it->second;
    e.status = std::string(status);
    e.note = std::string(note);
    e.filled = std::move(filled);
    e.fill = std::move(fill);
    e.applied = now();
  }
  (void)fsave({kFolderIndexFile});  // a failure is logged
}

// Also clears the path and counts of an earlier fill, so an entry in error shows no old result.
void fillFailed(const std::string& key, std::string_view note) {
  recordFill(key, "error", note, "", std::nullopt);
}

AutoMarkFn autoMarkHook;  // set once before serving

}  // namespace

// docsFill reaches the module only through this variable, so another function of the same
// signature can take the place of the loopback client.
DocsHTTPFn docsHTTP = docsHTTPLoopback;

void setAutoMark(AutoMarkFn f) { autoMarkHook = std::move(f); }

// Picks candidates from the index under fst.mu, then sorts, cuts and reads them after releasing
// it, so slow disk reads do not hold up other users of the index.
std::vector<docs::FillDoc> shipFillFiles() {
  struct Cand {
    std::string abs, rel, name;
    int64_t size = 0;
    Time mt;
  };
  std::vector<Cand> cands;
  {
    std::lock_guard lock(fst.mu);
    fload();
    if (fst.folders.empty()) return {};
    std::map<std::string, std::string> paths;
    for (const ShipFolder& f : fst.folders) paths[f.id] = f.path;
    for (const auto& [key, e] : fst.entries) {
      if (!e || e->status == "error" || sfNoKinds.contains(e->kind) || e->personal) continue;
      // An entry whose folder is no longer listed has no base path and is skipped.
      auto p = paths.find(e->folder);
      if (p == paths.end()) continue;
      const std::string name = e->name();
      if (!sfExts.contains(extOf(name)) || sfPersonal.search(name)) continue;
      if (e->kind != "particulars" && e->kind != "cert" && !sfShipName.search(name)) continue;
      cands.push_back(Cand{.abs = p->second + "/" + e->rel,
                           .rel = key,
                           .name = name,
                           .size = e->size,
                           .mt = e->mtime});
    }
  }
  // Names matching sfPartName come first, then the order of the index keys. The cut below
  // therefore drops the same files each time and keeps those names longest.
  std::stable_sort(cands.begin(), cands.end(), [](const Cand& a, const Cand& b) {
    const bool pa = sfPartName.search(a.name), pb = sfPartName.search(b.name);
    if (pa != pb) return pa;
    return a.rel < b.rel;
  });
  if (cands.size() > kShipFillMax) cands.resize(kShipFillMax);
  std::vector<docs::FillDoc> out;
  for (const Cand& c : cands) {
    // The size comes from the index and may be out of date. Reading one byte beyond the limit
    // reveals a file that has grown since, and it is skipped too.
    if (c.size > kScanMaxBytes) continue;
    auto data = readFile(c.abs, size_t(kScanMaxBytes) + 1);
    if (!data || data->size() > size_t(kScanMaxBytes)) continue;
    // The signature is the indexed size and modification time, such as "52310:1700000000"; it is
    // not computed from the bytes read.
    out.push_back(docs::FillDoc{.Name = c.name,
                                .Rel = c.rel,
                                .Sig = fmt::format("{}:{}", c.size, c.mt.unix()),
                                .Data = std::move(*data)});
  }
  return out;
}

Result<docs::FillSummary> shipFillFromFolders(RouteCtx& s) {
  if (!s.docs) return fail("no_docs");
  // Held through both the file reading and the import, so two imports cannot interleave.
  std::lock_guard sfLock(sfMu);
  {
    // This block ends before shipFillFiles is called, since that function locks fst.mu itself.
    std::lock_guard lock(fst.mu);
    fload();
    if (fst.folders.empty()) return fail("no_folder");
  }
  const docs::FillSummary sum = s.docs->ShipFill(shipFillFiles());
  logf("folders: ship file from folder: {} files, {} fields ({} new, {} differ, {} scans)",
       sum.Files, sum.Found, sum.New, sum.Differs, sum.Scans);
  return sum;
}

// Collects the ids under the lock and scans after releasing it. A folder that fails is logged and
// the others are still scanned.
void scanUnscanned(RouteCtx& s) {
  std::vector<std::string> ids;
  {
    std::lock_guard lock(fst.mu);
    fload();
    for (const ShipFolder& f : fst.folders)
      if (f.scanned.isZero()) ids.push_back(f.id);
  }
  for (const std::string& id : ids)
    if (auto st = folderScan(s, id); !st) logf("folders: scan {}: {}", id, st.error().text());
}

// Does nothing when the scan changed nothing or the second value of ShipFillInfo is false. A
// failure is only logged, so the scan's own result stands.
void shipFillAfterScan(RouteCtx& s, int changed) {
  if (!s.docs || changed == 0 || !s.docs->ShipFillInfo().second) return;
  if (auto r = shipFillFromFolders(s); !r) logf("folders: ship file: {}", r.error().text());
}

// Folders never scanned have to be scanned first, as shipFillFiles sees only what the index holds.
Result<docs::FillSummary> shipFillNow(RouteCtx& s) {
  scanUnscanned(s);
  return shipFillFromFolders(s);
}

// Copies one ship file value into the profile field paired with its key. Keys outside the table
// are ignored, and an empty value never clears a field.
void cardSync(RouteCtx& s, const std::string& key, const std::string& value) {
  struct Field {
    std::string_view key, json;
    std::string Profile::*field;
  };
  static constexpr Field fields[] = {
      {"vessel.name", "vessel", &Profile::vessel},
      {"vessel.prefix", "prefix", &Profile::prefix},
      {"vessel.imo", "imo", &Profile::imo},
      {"vessel.callsign", "callSign", &Profile::callSign},
      {"vessel.flag", "flag", &Profile::flag},
      {"manager.name", "company", &Profile::company},
      {"master.name", "master", &Profile::master},
  };
  const auto f = std::find_if(std::begin(fields), std::end(fields),
                              [&](const Field& x) { return x.key == key; });
  if (f == std::end(fields)) return;
  const bool name = key == "vessel.name";
  std::string v(trimSpace(value));
  if (name) v = oneBlank(v);
  // Stays held through the save and the hook call, so the value stored and the value marked are
  // the same.
  std::lock_guard lock(s.a.mu);
  std::string& cur = s.a.profile.*(f->field);
  // A change of case alone is taken for the vessel's name but not for other fields: "PANAMA" does
  // not replace "Panama" as the flag.
  if (v.empty() || v == cur || (!name && equalFold(v, cur))) return;
  const std::string was = std::exchange(cur, v);
  // A card's value that cannot be stored is not taken: the next sync offers it again.
  if (auto st = s.a.save("profile.json"); !st) {
    cur = was;
    return;
  }
  logf("ship file → profile: {} updated", f->json);
  // Logged; unmarked, the value counts as typed.
  if (autoMarkHook) (void)autoMarkHook(s.a, f->json, v, "shipfile");
}

// Fills one blank form in four steps: import, upload, save, then reading the saved copy from disk.
// The import's result is ignored; a failure in a later step ends the fill with its code.
Result<DocsFilled> docsFill(RouteCtx& s, std::string_view name, std::string_view data,
                            const std::vector<std::string>& fresh) {
  if (!s.docs) return fail("docs_off");
  const Json imp = fresh.empty() ? Json::object() : Json{{"fresh", fresh}};
  (void)docsHTTP(s, "POST", "/api/mail/import", "application/json", imp.dump());  // never fails
  const Civil t = now().civil();
  const std::string batch = fmt::format("folder-{:04}{:02}{:02}-{:02}{:02}{:02}", t.year, t.month,
                                        t.day, t.hour, t.minute, t.second);
  // The file's bytes go into the body unescaped, so the boundary must not occur in them; two new
  // ids make that improbable.
  const std::string b = "brinmar" + newID() + newID();
  std::string form;
  form.reserve(data.size() + 512);
  form += "--" + b + "\r\nContent-Disposition: form-data; name=\"batch\"\r\n\r\n" + batch + "\r\n";
  form += "--" + b + "\r\nContent-Disposition: form-data; name=\"files\"; filename=\"" +
          quotedParam(name) + "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
  form.append(data);
  // The line break before the boundary belongs to the delimiter, not to the file's content.
  form += "\r\n--" + b + "--\r\n";
  auto up = docsHTTP(s, "POST", "/api/upload", "multipart/form-data; boundary=" + b, form);
  if (!up) return std::unexpected(up.error());
  const Json j = Json::parse(*up, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) return fail("docs_fail", "the upload reply is no JSON");
  const Json* docsList = jfind(j, "docs");
  // With no document returned, the first error that has a code decides: "scan" gives docs_cant
  // with "scan" as detail, while "locked" would give docs_locked. No usable code means
  // docs_noform.
  if (!docsList || !docsList->is_array() || docsList->empty()) {
    if (const Json* errs = jfind(j, "errors"); errs && errs->is_array()) {
      for (const Json& e : *errs) {
        const std::string code = strOf(e, "code");
        if (code.empty()) continue;
        if (code == "scan" || code == "unsupported") return fail("docs_cant", code);
        return fail("docs_" + code);
      }
    }
    return fail("docs_noform");
  }
  // One file was uploaded, so only the first document is read.
  const Json& doc = (*docsList)[0];
  FFill fill{.format = strOf(doc, "format")};
  if (const Json* c = foldFind(doc, "counts"); c && c->is_object()) {
    fill.green = intOf(*c, "green");
    fill.yellow = intOf(*c, "yellow");
    fill.red = intOf(*c, "red");
    fill.total = intOf(*c, "total");
  }
  // Checked before the save, so a document without fields leaves no saved copy.
  if (fill.total == 0) return fail("docs_noform");
  const Json ids = {{"ids", Json::array({strOf(doc, "id")})}};
  auto saved = docsHTTP(s, "POST", "/api/save", "application/json", ids.dump());
  if (!saved) return std::unexpected(saved.error());
  const Json sj = Json::parse(*saved, nullptr, /*allow_exceptions=*/false);
  const Json* results = sj.is_object() ? jfind(sj, "results") : nullptr;
  if (!results || !results->is_array() || results->empty()) return fail("docs_fail");
  const Json& r = (*results)[0];
  const std::string path = strOf(r, "path"), err = strOf(r, "err");
  if (!err.empty() || path.empty()) return fail("docs_fail", err);
  // The reply names a path, not the content; this works because the module runs on the same
  // machine.
  auto bytes = readFile(path);
  if (!bytes) return fail("docs_fail", bytes.error().detail);
  std::string copy = strOf(r, "name");
  if (copy.empty()) copy = fs::path(path).filename().string();
  return DocsFilled{.data = std::move(*bytes), .name = std::move(copy), .fill = fill};
}

// Copies the entry and its folder under the lock, then fills the form without it, as the module
// may take minutes. Once both are found, the outcome goes to the entry through recordFill or
// fillFailed.
void fillForm(RouteCtx& s, const std::string& key, const std::vector<std::string>& fresh) {
  FEntry e;
  ShipFolder f;
  {
    std::lock_guard lock(fst.mu);
    auto it = fst.entries.find(key);
    if (it == fst.entries.end() || !it->second) return;
    e = *it->second;
    auto fi = std::find_if(fst.folders.begin(), fst.folders.end(),
                           [&](const ShipFolder& x) { return x.id == e.folder; });
    if (fi == fst.folders.end()) return;  // the entry stays "filling"
    f = *fi;
  }
  const fs::path form = fs::path(f.path) / fs::path(e.rel);
  auto data = readFile(form.string());
  if (!data) return fillFailed(key, "read_fail");
  auto filled = docsFill(s, e.name(), *data, fresh);
  if (!filled)
    return fillFailed(key, filled.error().code.empty() ? "docs_fail" : filled.error().code);
  // The copy goes into a subfolder beside the form, so the blank form itself is left as it was.
  const fs::path out = form.parent_path() / "Brinmar – filled";
  std::error_code ec;
  fs::create_directories(out, ec);
  if (ec || !fs::is_directory(out)) return fillFailed(key, "write_fail");
  // Numbered like uniquePath, each name created exclusively: an earlier copy is never replaced.
  auto copy = writeFreeFile(out.string(), safeName(filled->name.empty() ? e.name() : filled->name),
                            filled->data);
  if (!copy) return fillFailed(key, "write_fail");
  // Stored relative to the ship folder: a form at "forms/a.docx" gives "forms/Brinmar –
  // filled/a.docx". A result that is empty or climbs out with ".." is replaced by the full path.
  std::string rel = fs::path(*copy).lexically_relative(f.path).generic_string();
  if (rel.empty() || rel.starts_with("..")) rel = fs::path(*copy).generic_string();
  recordFill(key, "done", "", std::move(rel), filled->fill);
}

}  // namespace brinmar
