// The particulars imports: particulars.json and the scans waiting for OCR, documents and OCR
// results added to an import, the review of its candidates and the accepted values applied.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "app/clock.h"
#include "app/names.h"
#include "app/ocr.h"
#include "app/routes_ship.h"
#include "app/state.h"
#include "app/store.h"
#include "fill/keys.h"
#include "forms/datefmt.h"
#include "platform/files.h"
#include "platform/log.h"
#include "ship/identity.h"
#include "ship/particulars.h"

namespace brinmar::docs {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kStoreName = "particulars.json";
constexpr size_t kKeepImports = 12;

double round2(double c) { return std::round(c * 100) / 100; }

int groupPos(std::string_view group) {
  const auto& g = stateGroups();
  for (size_t i = 0; i < g.size(); ++i)
    if (g[i].id == group) return int(i);
  return int(g.size());
}

void removeFile(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);  // a scan left behind is harmless
}

}  // namespace

void to_json(Json& j, const PartField& f) {
  j = Json::object();
  j["key"] = f.Key;
  j["label"] = f.Label;
  j["v"] = f.V;
  j["raw"] = f.Raw;
  brinmar::putIf(j, "unit", f.Unit, !f.Unit.empty());
  brinmar::putIf(j, "note", f.Note, !f.Note.empty());
  j["file"] = f.File;
  j["page"] = f.Page;
  j["conf"] = f.Conf;
  brinmar::putIf(j, "docKind", f.DocKind, !f.DocKind.empty());
}

void from_json(const Json& j, PartField& f) {
  brinmar::jread(j, "key", f.Key);
  brinmar::jread(j, "label", f.Label);
  brinmar::jread(j, "v", f.V);
  brinmar::jread(j, "raw", f.Raw);
  brinmar::jread(j, "unit", f.Unit);
  brinmar::jread(j, "note", f.Note);
  brinmar::jread(j, "file", f.File);
  brinmar::jread(j, "page", f.Page);
  brinmar::jread(j, "conf", f.Conf);
  brinmar::jread(j, "docKind", f.DocKind);
}

void to_json(Json& j, const PartFile& f) {
  j = Json::object();
  j["n"] = f.N;
  j["name"] = f.Name;
  brinmar::putIf(j, "rel", f.Rel, !f.Rel.empty());
  j["kind"] = f.Kind;
  brinmar::putIf(j, "docKind", f.DocKind, !f.DocKind.empty());
  brinmar::putIf(j, "via", f.Via, !f.Via.empty());
  brinmar::putIf(j, "pages", f.Pages, f.Pages != 0);
  j["fields"] = f.Fields;
  brinmar::putIf(j, "needOcr", f.NeedOCR, f.NeedOCR);
  brinmar::putIf(j, "err", f.Err, !f.Err.empty());
  brinmar::putIf(j, "sig", f.Sig, !f.Sig.empty());
}

void from_json(const Json& j, PartFile& f) {
  brinmar::jread(j, "n", f.N);
  brinmar::jread(j, "name", f.Name);
  brinmar::jread(j, "rel", f.Rel);
  brinmar::jread(j, "kind", f.Kind);
  brinmar::jread(j, "docKind", f.DocKind);
  brinmar::jread(j, "via", f.Via);
  brinmar::jread(j, "pages", f.Pages);
  brinmar::jread(j, "fields", f.Fields);
  brinmar::jread(j, "needOcr", f.NeedOCR);
  brinmar::jread(j, "err", f.Err);
  brinmar::jread(j, "sig", f.Sig);
}

void to_json(Json& j, const PartImport& p) {
  j = Json::object();
  j["id"] = p.ID;
  j["source"] = p.Source;
  j["created"] = p.Created;
  j["files"] = p.Files;
  j["cands"] = p.Cands;
  brinmar::putIf(j, "applied", p.Applied, !p.Applied.isZero());
}

void from_json(const Json& j, PartImport& p) {
  brinmar::jread(j, "id", p.ID);
  brinmar::jread(j, "source", p.Source);
  brinmar::jread(j, "created", p.Created);
  brinmar::jread(j, "files", p.Files);
  brinmar::jread(j, "cands", p.Cands);
  brinmar::jread(j, "applied", p.Applied);
}

void to_json(Json& j, const PartStore& s) { j = Json{{"imports", s.Imports}}; }
void from_json(const Json& j, PartStore& s) { brinmar::jread(j, "imports", s.Imports); }

void to_json(Json& j, const PartItem& i) {
  j = Json::object();
  j["key"] = i.Key;
  j["ru"] = i.RU;
  j["en"] = i.EN;
  j["group"] = i.Group;
  j["type"] = i.Type;
  j["v"] = i.V;
  j["label"] = i.Label;
  brinmar::putIf(j, "raw", i.Raw, !i.Raw.empty());
  brinmar::putIf(j, "unit", i.Unit, !i.Unit.empty());
  brinmar::putIf(j, "note", i.Note, !i.Note.empty());
  j["file"] = i.File;
  j["page"] = i.Page;
  j["conf"] = i.Conf;
  brinmar::putIf(j, "alts", i.Alts, !i.Alts.empty());
  brinmar::putIf(j, "old", i.Old, !i.Old.empty());
  brinmar::putIf(j, "oldSrc", i.OldSrc, !i.OldSrc.empty());
  j["state"] = i.State;
  brinmar::putIf(j, "conflict", i.Conflict, i.Conflict);
  j["check"] = i.Check;
}

void to_json(Json& j, const PartView& v) {
  j = Json::object();
  j["id"] = v.ID;
  j["source"] = v.Source;
  j["created"] = v.Created;
  j["files"] = v.Files;
  brinmar::putIf(j, "applied", v.Applied, !v.Applied.isZero());
  j["items"] = v.Items;
  j["new"] = v.New;
  j["differs"] = v.Differs;
  j["same"] = v.Same;
  j["conflicts"] = v.Conflicts;
  j["scans"] = v.Scans;
}

void from_json(const Json& j, PartAccept& a) {
  brinmar::jread(j, "key", a.Key);
  brinmar::jread(j, "v", a.V);
  brinmar::jread(j, "file", a.File);
}

double docWeight(std::string_view key, std::string_view kind) {
  if ((kind == "doc" || kind == "smc") && key.starts_with("ism.")) return 1.1;
  if (kind == "issc" && key.starts_with("isps.issc")) return 1.15;
  if (kind == "class" && key.starts_with("vessel.class")) return 1.1;
  if (kind == "tonnage" && (key == "vessel.gt" || key == "vessel.nt")) return 1.15;
  if (kind == "loadline" && (key == "vessel.freeboard" || key == "vessel.draft_summer")) return 1.1;
  if (kind == "registry" && (key == "vessel.official_no" || key == "vessel.port_reg" ||
                             key == "owner.name" || key == "vessel.flag"))
    return 1.1;
  if (kind == "insurance" && key == "vessel.pi") return 1.05;
  return 1;
}

PartStore& partSt(App& a) {
  if (!a.part) {
    a.part = std::make_shared<PartStore>();
    (void)loadJSON(kStoreName, *a.part);  // missing or unreadable: an empty store
  }
  return *a.part;
}

void partDrop(App& a, const std::string& id) {
  PartStore& st = partSt(a);
  const auto it = st.Imports.find(id);
  if (it == st.Imports.end()) return;
  for (const PartFile& f : it->second.Files) removeFile(partScanPath(id, f.N));
  st.Imports.erase(it);
}

Status partSave(App& a) {
  PartStore& st = partSt(a);
  if (st.Imports.size() > kKeepImports) {
    std::vector<const PartImport*> old;
    for (const auto& [id, imp] : st.Imports)
      if (imp.Source != "folder") old.push_back(&imp);
    std::stable_sort(old.begin(), old.end(), [](const PartImport* x, const PartImport* y) {
      return x->Created < y->Created;
    });
    std::vector<std::string> ids;
    for (const PartImport* p : old) ids.push_back(p->ID);
    for (size_t i = 0; i < ids.size() && st.Imports.size() > kKeepImports; ++i) partDrop(a, ids[i]);
  }
  if (auto s = saveJSON(kStoreName, st); !s) {
    logf("save particulars: {}", s.error().text());
    return s;
  }
  return {};
}

std::string partScanPath(std::string_view id, int n) {
  return fmt::format("{}/{}-{}.pdf", sub(dataDir(), "particulars"), safeName(id), n);
}

PartImport& partImportFor(PartStore& st, std::string_view id) {
  if (!id.empty()) {
    const auto it = st.Imports.find(std::string(id));
    if (it != st.Imports.end() && it->second.Source == "upload" && it->second.Applied.isZero())
      return it->second;
  }
  PartImport imp{.ID = newID(), .Source = "upload", .Created = now()};
  const std::string key = imp.ID;
  return st.Imports[key] = std::move(imp);
}

PartFile partAppend(PartImport& imp, PartRead&& read, std::string_view rel, std::string_view sig) {
  PartFile f = std::move(read.file);
  int n = 0;
  for (const PartFile& o : imp.Files) n = std::max(n, o.N);
  f.N = n + 1;
  f.Rel = std::string(rel);
  f.Sig = std::string(sig);
  if (f.NeedOCR && !f.scan.empty()) {
    const std::string path = partScanPath(imp.ID, f.N);
    removeFile(path);
    if (brinmar::writeNew(path, f.scan, 0600) != 0) {
      f.NeedOCR = false;
      f.Err = "write_fail";
    }
  }
  f.scan.clear();
  imp.Files.push_back(f);
  for (PartField& c : read.cands) imp.Cands.push_back(std::move(c));
  return f;
}

PartFile partAdd(PartImport& imp, std::string_view name, std::string_view rel, std::string_view sig,
                 std::string_view data) {
  return partAppend(imp, partExtract(name, data), rel, sig);
}

PartOCRRead partOCRRead(std::string_view file, const std::vector<OCRPage>& pages) {
  std::vector<pRowT> rows;
  for (size_t i = 0; i < pages.size(); ++i) {
    std::vector<pRowT> r =
        partRowsOCR(pages[i].tsv, pages[i].page != 0 ? pages[i].page : int(i) + 1);
    rows.insert(rows.end(), std::make_move_iterator(r.begin()), std::make_move_iterator(r.end()));
  }
  PartOCRRead out{.pages = int(pages.size()), .empty = rows.empty()};
  if (rows.empty()) return out;
  auto [cands, kind] = partFromRows(rows, file, true);
  out.cands = std::move(cands);
  out.kind = std::move(kind);
  return out;
}

Status partOCRApply(PartImport& imp, int n, PartOCRRead&& read, std::string_view err) {
  PartFile* f = nullptr;
  for (PartFile& o : imp.Files)
    if (o.N == n) f = &o;
  if (!f) return fail("part_gone", fmt::format("file {}", n));
  f->NeedOCR = false;
  removeFile(partScanPath(imp.ID, n));
  if (!err.empty()) {
    f->Err = "ocr_fail";
    return {};
  }
  if (read.empty) {
    f->Err = "ocr_empty";
    return {};
  }
  f->Via = "ocr";
  f->DocKind = read.kind;
  f->Fields = int(read.cands.size());
  f->Pages = read.pages;
  f->Err.clear();
  for (PartField& c : read.cands) imp.Cands.push_back(std::move(c));
  return {};
}

Status partOCR(App&, PartImport& imp, int n, const std::vector<OCRPage>& pages,
               std::string_view err) {
  std::string name;
  for (const PartFile& o : imp.Files)
    if (o.N == n) name = o.Name;
  return partOCRApply(imp, n, err.empty() ? partOCRRead(name, pages) : PartOCRRead{}, err);
}

int partApply(App& a, PartImport& imp, const std::vector<PartAccept>& items) {
  int written = 0;
  for (const PartAccept& it : items) {
    if (!partKeyOK(it.Key)) continue;
    std::string v(trimSpace(it.V));
    if (v.empty()) continue;
    if (const auto def = keyDef(it.Key); def && def->type == "date") {
      if (std::string d = parseAnyDate(v); !d.empty()) v = std::move(d);
    }
    if (a.ship.Get(it.Key).v == v) continue;
    std::string from = it.File;
    if (from.empty()) {
      for (const PartField& c : imp.Cands) {
        if (c.Key == it.Key) {
          from = c.File;
          break;
        }
      }
    }
    a.ship.Set(it.Key, v, "doc");
    if (auto own = a.ship.vals.find(it.Key); own != a.ship.vals.end()) own->second.from = from;
    notifyShip(it.Key, v);
    ++written;
  }
  if (written > 0) imp.Applied = now();
  return written;
}

PartView partView(App& a, const PartImport& imp) {
  PartView v{.ID = imp.ID,
             .Source = imp.Source,
             .Created = imp.Created,
             .Files = imp.Files,
             .Applied = imp.Applied};
  for (const PartFile& f : imp.Files)
    if (f.NeedOCR) ++v.Scans;
  std::vector<std::string> order;
  std::map<std::string, std::vector<const PartField*>> byKey;
  for (const PartField& c : imp.Cands) {
    auto [it, made] = byKey.try_emplace(c.Key);
    if (made) order.push_back(c.Key);
    it->second.push_back(&c);
  }
  struct Group {
    const PartField* best = nullptr;
    double score = 0;
    int count = 1;
  };
  for (const std::string& key : order) {
    const auto def = keyDef(key);
    if (!def) continue;
    std::vector<Group> groups;
    for (const PartField* c : byKey[key]) {
      const double score = c->Conf * docWeight(key, c->DocKind);
      Group* g = nullptr;
      for (Group& o : groups)
        if (partSame(key, o.best->V, c->V)) {
          g = &o;
          break;
        }
      if (!g) {
        groups.push_back({c, score, 1});
        continue;
      }
      if (c->File != g->best->File) ++g->count;
      if (score > g->score) {
        g->best = c;
        g->score = score;
      }
    }
    for (Group& g : groups) g.score += 0.05 * (g.count - 1);
    std::stable_sort(groups.begin(), groups.end(),
                     [](const Group& x, const Group& y) { return x.score > y.score; });
    const PartField& best = *groups[0].best;
    PartItem it{.Key = key,
                .RU = def->ru,
                .EN = def->en,
                .Group = def->group,
                .Type = def->type,
                .V = best.V,
                .Label = best.Label,
                .Raw = best.Raw,
                .Unit = best.Unit,
                .Note = best.Note,
                .File = best.File,
                .Page = best.Page,
                .Conf = best.Conf};
    if (groups[0].count > 1)
      it.Conf = round2(std::min(1.0, best.Conf + 0.05 * (groups[0].count - 1)));
    for (size_t i = 1; i < groups.size(); ++i) it.Alts.push_back(*groups[i].best);
    it.Conflict = groups.size() >= 2 && groups[0].score - groups[1].score < 0.15 - 1e-9;
    const ShipGot cur = a.ship.Get(key);
    it.Old = cur.v;
    it.OldSrc = cur.v.empty() ? "" : cur.src;
    if (cur.v.empty()) {
      it.State = "new";
      it.Check = it.Conf >= 0.6 - 1e-9 && !it.Conflict;
      ++v.New;
    } else if (partSame(key, cur.v, it.V)) {
      it.State = "same";
      ++v.Same;
    } else {
      it.State = "differs";
      ++v.Differs;
    }
    if (it.Conflict) ++v.Conflicts;
    v.Items.push_back(std::move(it));
  }
  std::stable_sort(v.Items.begin(), v.Items.end(), [](const PartItem& x, const PartItem& y) {
    const int gx = groupPos(x.Group), gy = groupPos(y.Group);
    if (gx != gy) return gx < gy;
    return keyOrder(x.Key) < keyOrder(y.Key);
  });
  return v;
}

FillSummary summaryOf(const PartView& v) {
  FillSummary s{.ID = v.ID,
                .Files = int(v.Files.size()),
                .Found = int(v.Items.size()),
                .New = v.New,
                .Differs = v.Differs,
                .Conflicts = v.Conflicts,
                .Scans = v.Scans,
                .At = v.Created};
  for (const PartFile& f : v.Files)
    if (f.Err.empty() && !f.NeedOCR) ++s.Read;
  return s;
}

}  // namespace brinmar::docs
