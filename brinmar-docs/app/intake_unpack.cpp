// What a taken file's bytes are, and unpacking archives and mail files down to forms.

#include <algorithm>

#include "app/intake.h"
#include "app/mailfile.h"
#include "forms/ooxml.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

using brinmar::fail;

constexpr int kMaxDepth = 3;
constexpr size_t kEntryLimit = 67'108'864;
constexpr size_t kZipEntries = 100'000;  // directory records read at most
constexpr size_t kOleScan = 1'048'576;
constexpr size_t kMailScan = 4096;

std::string_view baseOf(std::string_view name) {
  const size_t slash = name.find_last_of("/\\");
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// `s` as UTF-16LE bytes (ASCII only).
std::string utf16(std::string_view s) {
  std::string out;
  for (char c : s) {
    out += c;
    out += '\0';
  }
  return out;
}

bool hasAny(std::string_view hay, std::initializer_list<std::string_view> needles) {
  return std::any_of(needles.begin(), needles.end(), [&](std::string_view n) {
    return hay.find(utf16(n)) != std::string_view::npos;
  });
}

Result<std::vector<inItem>> expandAny(std::string_view name, std::string_view data,
                                      std::string* owned, const MailRef* mail, int depth,
                                      expandLim& lim);

// The files and bytes of one more part; false when the budget is spent.
bool charge(expandLim& lim, int64_t bytes) {
  if (--lim.files < 0 || lim.bytes <= 0 || bytes > lim.bytes) return false;
  lim.bytes -= bytes;
  return true;
}

MailRef refOf(const MailItem& m) {
  return MailRef{
      .from = m.senderAddr, .fromName = m.senderName, .subject = m.subject, .to = m.to, .cc = m.cc};
}

inItem errItem(std::string_view name, const MailRef* mail, BErr err) {
  inItem it{.name = std::string(baseOf(name)), .err = std::move(err)};
  if (mail) it.mail = *mail;
  return it;
}

Result<std::vector<inItem>> expandMail(MailFile& mf, const MailRef* mail, int depth,
                                       expandLim& lim) {
  const MailRef ref = mail && !mail->id.empty() ? *mail : refOf(mf.item);
  std::vector<inItem> items;
  std::optional<BErr> last;
  for (mailAtt& a : mf.atts) {
    if (!formName(a.name, true)) continue;
    if (a.err) {
      items.push_back(errItem(a.name, &ref, *a.err));
      continue;
    }
    if (!charge(lim, int64_t(a.data.size()))) return fail("too_big");
    auto got = expandAny(a.name, a.data, &a.data, &ref, depth + 1, lim);
    if (!got) {
      if (got.error().code == "too_big") return std::unexpected(got.error());
      last = got.error();
      continue;
    }
    std::move(got->begin(), got->end(), std::back_inserter(items));
  }
  if (items.empty())
    return fail(last && last->code == "zip_password" ? "zip_password" : "no_forms");
  return items;
}

Result<std::vector<inItem>> expandZip(std::string_view data, const MailRef* mail, int depth,
                                      expandLim& lim) {
  auto dir = zipDirectory(data, kZipEntries);
  if (!dir) return fail("bad_file", dir.error().detail);
  std::vector<inItem> items;
  bool encrypted = false;
  for (const ZipEntry& f : *dir) {
    if (f.name.empty() || f.name.back() == '/' || zipJunk(f.name) || !formName(f.name, true))
      continue;
    if (f.flags & 0x1) {
      encrypted = true;
      continue;
    }
    if (f.usize > kEntryLimit) {  // reported, never cut
      items.push_back(errItem(f.name, mail, BErr{"too_big", std::string(baseOf(f.name))}));
      continue;
    }
    if (lim.files - 1 < 0 || lim.bytes <= 0 || int64_t(f.usize) > lim.bytes) return fail("too_big");
    auto bytes = unpackEntry(data, f, std::min<size_t>(kEntryLimit, size_t(lim.bytes)));
    if (!bytes) {
      const bool big = bytes.error().detail == "package too large";
      items.push_back(
          errItem(f.name, mail, BErr{big ? "too_big" : "bad_file", bytes.error().detail}));
      continue;
    }
    if (!charge(lim, int64_t(bytes->size()))) return fail("too_big");
    auto got = expandAny(baseOf(f.name), *bytes, &*bytes, mail, depth + 1, lim);
    if (!got) {
      if (got.error().code == "too_big") return std::unexpected(got.error());
      continue;
    }
    std::move(got->begin(), got->end(), std::back_inserter(items));
  }
  if (items.empty()) return fail(encrypted ? "zip_password" : "no_forms");
  return items;
}

// expandB over bytes that `owned`, when given, holds and may give up to the item.
Result<std::vector<inItem>> expandAny(std::string_view name, std::string_view data,
                                      std::string* owned, const MailRef* mail, int depth,
                                      expandLim& lim) {
  const std::string kind = sniff(name, data);
  if (depth > kMaxDepth) return fail("no_forms");
  if (kind == "eml" || kind == "msg") {
    auto mf = kind == "eml" ? parseEMLFull(data) : parseMSGFull(data);
    if (!mf) return std::unexpected(mf.error());
    if (owned) std::string().swap(*owned);  // the attachments hold what is needed
    return expandMail(*mf, mail, depth, lim);
  }
  if (kind == "zip") return expandZip(data, mail, depth, lim);
  inItem it{.name = std::string(name),
            .data = owned ? std::move(*owned) : std::string(data),
            .kind = kind};
  if (mail) it.mail = *mail;
  std::vector<inItem> out;
  out.push_back(std::move(it));
  return out;
}

}  // namespace

std::string extOf(std::string_view name) {
  const std::string_view base = baseOf(name);
  const size_t dot = base.rfind('.');
  return dot == std::string_view::npos ? std::string() : brinmar::asciiLower(base.substr(dot));
}

bool formName(std::string_view name, bool containers) {
  const std::string ext = extOf(name);
  if (std::find(std::begin(formExt), std::end(formExt), ext) != std::end(formExt)) return true;
  return containers && (ext == ".zip" || ext == ".eml" || ext == ".msg");
}

std::string sniff(std::string_view name, std::string_view data) {
  const std::string ext = extOf(name);
  if (data.starts_with("%PDF")) return "pdf";
  if (data.starts_with(std::string_view("PK\x03\x04", 4))) {
    if (auto dir = zipDirectory(data, kZipEntries)) {
      for (const ZipEntry& f : *dir) {
        if (f.name == "xl/workbook.xml") return "xlsx";
        if (f.name == "word/document.xml") return "docx";
      }
    }
    return "zip";
  }
  if (data.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
    if (ext == ".msg") return "msg";
    if (ext == ".xls" || ext == ".xlt") return "xls";
    if (ext == ".doc" || ext == ".dot") return "doc";
    const std::string_view head = data.substr(0, kOleScan);
    if (hasAny(head, {"WordDocument"})) return "doc";
    if (hasAny(head, {"Workbook", "Book"})) return "xls";
    if (hasAny(head, {"__substg"})) return "msg";
  }
  if (ext == ".eml") return "eml";
  const std::string_view head = data.substr(0, kMailScan);
  if ((head.find("\nContent-Type:") != std::string_view::npos ||
       head.find("\rContent-Type:") != std::string_view::npos) &&
      head.find("From") != std::string_view::npos)
    return "eml";
  if (ext == ".jpg" || ext == ".jpeg" || ext == ".png" || ext == ".tif" || ext == ".tiff")
    return "image";
  return "unknown";
}

bool zipJunk(std::string_view entry) {
  if (entry.starts_with("__MACOSX/") || entry.find("/__MACOSX/") != std::string_view::npos)
    return true;
  const std::string_view base = baseOf(entry);
  return base.starts_with("._") || base.starts_with("~$") || base == ".DS_Store" ||
         brinmar::equalFoldASCII(base, "Thumbs.db");
}

Result<std::vector<inItem>> expandB(std::string_view name, std::string_view data,
                                    const MailRef* mail, int depth, expandLim& lim) {
  return expandAny(name, data, nullptr, mail, depth, lim);
}

}  // namespace brinmar::docs
