#include "mailwork/attset.h"

#include <atomic>
#include <filesystem>
#include <system_error>

#include "bridge/eml_write.h"
#include "core/state.h"
#include "mailwork/attach.h"
#include "mailwork/attedit.h"
#include "platform/files.h"
#include "platform/names.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

std::atomic<size_t> uploadLimit{0};

void dropFolder(const App& a, const std::string& id) {
  std::error_code ec;
  fs::remove_all(fs::path(a.attDir) / id, ec);  // a folder left behind is harmless
}

}  // namespace

size_t attUploadLimit() {
  const size_t n = uploadLimit.load();
  return n ? n : kAttUploadMax;
}

void setAttUploadLimitForTest(size_t bytes) { uploadLimit.store(bytes); }

void attInitPages(AttFile& f) {
  if (f.kind != "pdf") return;
  if (auto bytes = readFile(f.path)) f.pages = pdfPageCount(*bytes);
}

Result<AttFile*> attAddPath(App& a, const std::string& src, std::string_view name,
                            std::string_view certId) {
  const std::string id = newID();
  const fs::path dir = fs::path(a.attDir) / id / "orig";
  if (auto st = makeDirs(dir.string(), 0755); !st) return std::unexpected(st.error());
  const std::string dest = (dir / safeName(name)).string();
  if (auto st = copyFile(src, dest); !st) {
    dropFolder(a, id);
    return std::unexpected(st.error());
  }
  std::error_code ec;
  const auto size = fs::file_size(dest, ec);
  AttFile f{.id = id,
            .name = fs::path(dest).filename().string(),
            .size = ec ? 0 : int64_t(size),
            .path = dest,
            .kind = kindOf(name),
            .certId = std::string(certId)};
  attInitPages(f);
  a.att.push_back(std::move(f));
  return &a.att.back();
}

void attRemove(App& a, std::string_view id) {
  std::erase_if(a.att, [&](const AttFile& f) {
    if (id != "*" && f.id != id) return false;
    dropFolder(a, f.id);
    return true;
  });
  a.plan.reset();
}

void attClear(App& a) {
  for (const AttFile& f : a.att) dropFolder(a, f.id);
  a.att.clear();
}

Json attState(App& a) {
  attRefresh(a);
  const Profile& p = a.profile;
  int64_t total = 0, orig = 0;
  Json files = Json::array();
  for (const AttFile& f : a.att) {
    total += f.sendSize();
    orig += f.size;
    files.push_back(f);
  }
  const int64_t wire = linkWire(total);
  return Json{
      {"files", std::move(files)},
      {"total", total},
      {"orig", orig},
      {"wire", wire},
      {"seconds", linkSeconds(wire, p.linkKbps)},
      {"cost", linkCost(wire, p.tariffPerMB)},
      {"limitKB", p.limitKB},
      {"kbps", p.linkKbps},
      {"link", p.link},
      {"tariff", p.tariffPerMB},
      {"cur", p.currency},
      {"over", int64_t(p.limitKB) * 1024 < wire},
      {"plan", a.plan ? Json(*a.plan) : Json(nullptr)},
      {"tools", Json{{"pdfApp", !brinmarPDFExe().empty()}, {"docs", attDocsOK && attDocsOK()}}}};
}

}  // namespace brinmar
