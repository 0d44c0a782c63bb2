// The ship's documents from the host's folders as the one incremental "folder" import: files
// whose signature did not change keep what was read from them (and their scans, moved with
// their numbers), the others are read without the module lock.

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "app/clock.h"
#include "app/state.h"
#include "platform/log.h"
#include "ship/particulars.h"

namespace brinmar::docs {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFolderID = "folder";
// Reads that find the import changed under them start over this often; the last try reads
// whatever is left under the lock.
constexpr int kFillTries = 3;

const PartFile* oldFile(const PartImport* old, const FillDoc& d) {
  if (!old) return nullptr;
  for (const PartFile& f : old->Files)
    if (f.Rel == d.Rel) return &f;
  return nullptr;
}

// The old record a document keeps: same path, a signature that did not change, read well.
const PartFile* kept(const PartImport* old, const FillDoc& d) {
  const PartFile* f = oldFile(old, d);
  return f && !f->Sig.empty() && f->Sig == d.Sig && f->Err.empty() ? f : nullptr;
}

bool sameFiles(const PartImport* old, const std::vector<FillDoc>& docs) {
  if (!old || old->Files.size() != docs.size()) return false;
  for (const FillDoc& d : docs) {
    const PartFile* f = oldFile(old, d);
    if (!f || f->Sig.empty() || f->Sig != d.Sig) return false;
  }
  return true;
}

void moveFile(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::rename(from, to, ec);  // a scan that could not move leaves its record waiting
  if (ec) logf("particulars: move scan: {}", ec.message());
}

// The new "folder" import from the old one and the documents, each read given in `reads` or
// read here. The caller holds a.mu.
PartImport renew(const PartImport* old, const std::vector<FillDoc>& docs,
                 std::vector<std::optional<PartRead>>& reads) {
  PartImport imp{.ID = std::string(kFolderID), .Source = "folder", .Created = now()};
  // Scans of kept files go to their new numbers through names of their own first, so that no
  // number taken by another file is written over on the way.
  std::vector<std::pair<std::string, std::string>> moves;
  std::map<int, bool> keptOld;
  for (size_t i = 0; i < docs.size(); ++i) {
    const PartFile* f = kept(old, docs[i]);
    if (!f) continue;
    keptOld[f->N] = true;
    const int n = int(i) + 1;
    if (!f->NeedOCR || f->N == n) continue;
    const std::string to = partScanPath(kFolderID, n);
    moves.emplace_back(to + ".moving", to);
    moveFile(partScanPath(kFolderID, f->N), to + ".moving");
  }
  if (old)
    for (const PartFile& f : old->Files)
      if (f.NeedOCR && !keptOld.contains(f.N)) {
        std::error_code ec;
        fs::remove(partScanPath(kFolderID, f.N), ec);  // its document is gone or read again
      }
  for (const auto& [from, to] : moves) moveFile(from, to);
  for (size_t i = 0; i < docs.size(); ++i) {
    const FillDoc& d = docs[i];
    if (const PartFile* f = kept(old, d)) {
      PartFile rec = *f;
      rec.N = int(imp.Files.size()) + 1;
      imp.Files.push_back(rec);
      for (const PartField& c : old->Cands)
        if (c.File == f->Name) imp.Cands.push_back(c);
      continue;
    }
    PartRead r = reads[i] ? std::move(*reads[i]) : partExtract(d.Name, d.Data);
    (void)partAppend(imp, std::move(r), d.Rel, d.Sig);
  }
  return imp;
}

std::function<void()>& readHook() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

void setShipFillReadHookForTest(std::function<void()> hook) { readHook() = std::move(hook); }

FillSummary shipFill(App& a, const std::vector<FillDoc>& docs) {
  for (int attempt = 1;; ++attempt) {
    std::optional<PartImport> old;
    {
      std::lock_guard lock(a.mu);
      PartStore& st = partSt(a);
      if (auto it = st.Imports.find(std::string(kFolderID)); it != st.Imports.end())
        old = it->second;
      const PartImport* o = old ? &*old : nullptr;
      if (sameFiles(o, docs)) return summaryOf(partView(a, *old));
      if (attempt == kFillTries) {
        std::vector<std::optional<PartRead>> none(docs.size());
        PartImport imp = renew(o, docs, none);
        st.Imports[std::string(kFolderID)] = std::move(imp);
        (void)partSave(a);  // logged; the import stays in memory
        return summaryOf(partView(a, st.Imports[std::string(kFolderID)]));
      }
    }
    const PartImport* o = old ? &*old : nullptr;
    std::vector<std::optional<PartRead>> reads(docs.size());
    for (size_t i = 0; i < docs.size(); ++i)
      if (!kept(o, docs[i])) reads[i] = partExtract(docs[i].Name, docs[i].Data);
    if (readHook()) readHook()();
    std::lock_guard lock(a.mu);
    PartStore& st = partSt(a);
    const auto it = st.Imports.find(std::string(kFolderID));
    const bool had = it != st.Imports.end();
    if (had != old.has_value() || (had && Json(it->second) != Json(*old))) continue;
    PartImport imp = renew(o, docs, reads);
    st.Imports[std::string(kFolderID)] = std::move(imp);
    (void)partSave(a);  // logged; the import stays in memory
    return summaryOf(partView(a, st.Imports[std::string(kFolderID)]));
  }
}

std::pair<FillSummary, bool> shipFillInfo(App& a) {
  std::lock_guard lock(a.mu);
  PartStore& st = partSt(a);
  const auto it = st.Imports.find(std::string(kFolderID));
  if (it == st.Imports.end()) return {FillSummary{}, false};
  return {summaryOf(partView(a, it->second)), true};
}

}  // namespace brinmar::docs
