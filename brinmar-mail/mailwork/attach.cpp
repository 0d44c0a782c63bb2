/*
 * Turns the workshop's records and plans into JSON, estimates what an attachment costs on the
 * link, and sorts file names by extension. The estimates chain: linkWire turns attachment bytes
 * into wire bytes, which linkSeconds and linkCost take as input. The functions keep no state
 * beyond two constant tables.
 */
#include "mailwork/attach.h"

#include <array>
#include <mutex>

#include "core/state.h"
#include "platform/names.h"
#include "platform/text.h"

namespace brinmar {
namespace {

std::string lowerExt(std::string_view name) { return toLower(fileExt(name)); }

}  // namespace

// path and outPath are not written, so places on disk stay out of the JSON. Members under putIf
// depend on a condition, so a reader must take a missing one as empty, 0 or false.
void to_json(Json& j, const AttFile& f) {
  j = Json{{"id", f.id}, {"name", f.name}, {"size", f.size}};
  putIf(j, "outName", f.outName, !f.outName.empty());
  putIf(j, "outSize", f.outSize, f.outSize != 0);
  putIf(j, "action", f.action, !f.action.empty());
  putIf(j, "note", f.note, !f.note.empty());
  j["kind"] = f.kind;
  j["done"] = f.done;
  putIf(j, "certId", f.certId, !f.certId.empty());
  putIf(j, "edited", true, f.edited);
  putIf(j, "quality", f.quality, f.quality != 0);
  putIf(j, "maxSide", f.maxSide, f.maxSide != 0);
  putIf(j, "pages", f.pages, f.pages != 0);
  putIf(j, "watch", f.watch, !f.watch.empty());
  putIf(j, "docId", f.docId, !f.docId.empty());
  putIf(j, "gen", true, f.gen);
  putIf(j, "pickedAt", f.pickedAt, !f.pickedAt.empty());
  j["ver"] = f.ver;
}

void to_json(Json& j, const PlanItem& i) {
  j = Json{{"name", i.name}, {"size", i.size}, {"file", i.file}};
  putIf(j, "part", i.part, i.part != 0);
  putIf(j, "parts", i.parts, i.parts != 0);
  putIf(j, "joined", i.joined, !i.joined.empty());
}

void to_json(Json& j, const PlanMail& m) {
  j = Json{{"n", m.n},       {"items", m.items},     {"size", m.size},
           {"wire", m.wire}, {"seconds", m.seconds}, {"cost", m.cost}};
}

void to_json(Json& j, const Plan& p) {
  j = Json{{"mails", p.mails},     {"total", p.total}, {"wire", p.wire},   {"seconds", p.seconds},
           {"cost", p.cost},       {"orig", p.orig},   {"saved", p.saved}, {"split", p.split},
           {"limitKB", p.limitKB}, {"over", p.over}};
}

// 100,000 bytes give 137,000 + 12,288 = 149,288; even 0 bytes cost the overhead.
int64_t linkWire(int64_t bytes) { return int64_t(double(bytes) * kWireFactor) + kMailOverhead; }

// 149,288 wire bytes at 400 kbps take 2.99 s, and about 3.43 s with the factor 1.15.
double linkSeconds(int64_t wire, int kbps) {
  if (kbps <= 0) kbps = kDefaultKbps;
  return double(wire) * 8 / (double(kbps) * 1000) * 1.15;
}

double linkCost(int64_t wire, double tariffPerMB) { return double(wire) / 1048576 * tariffPerMB; }

std::string kindOf(std::string_view name) {
  // The 33 must follow the list. A longer list does not compile; a shorter one leaves empty pairs,
  // and a name without an extension would match one and get "" instead of "other".
  static const std::array<std::pair<std::string_view, std::string_view>, 33> kinds = {{
      {".7z", "archive"},  {".gz", "archive"},  {".xz", "archive"},  {".zip", "archive"},
      {".tgz", "archive"}, {".rar", "archive"}, {".bz2", "archive"}, {".001", "archive"},
      {".xls", "doc"},     {".xml", "doc"},     {".txt", "doc"},     {".rtf", "doc"},
      {".ppt", "doc"},     {".csv", "doc"},     {".doc", "doc"},     {".eml", "doc"},
      {".msg", "doc"},     {".ods", "doc"},     {".odt", "doc"},     {".log", "doc"},
      {".docx", "doc"},    {".xlsx", "doc"},    {".pptx", "doc"},    {".pdf", "pdf"},
      {".tif", "image"},   {".tiff", "image"},  {".png", "image"},   {".bmp", "image"},
      {".gif", "image"},   {".jpg", "image"},   {".jpeg", "image"},  {".heic", "image"},
      {".webp", "image"},
  }};
  const std::string ext = lowerExt(name);
  for (const auto& [e, kind] : kinds)
    if (e == ext) return std::string(kind);
  return "other";
}

// Built once on the first call, so the reference stays good for callers to keep.
const std::set<std::string, std::less<>>& attNoCompress() {
  static const std::set<std::string, std::less<>> exts = {
      ".zip",  ".7z",   ".rar",  ".gz",   ".tgz", ".bz2", ".xz",   ".docx",
      ".xlsx", ".pptx", ".odt",  ".ods",  ".mp4", ".mov", ".mp3",  ".m4a",
      ".avi",  ".mkv",  ".heic", ".webp", ".gif", ".jpg", ".jpeg", ".png"};
  return exts;
}

}  // namespace brinmar
