#include "module/bridge_mock.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/clock.h"
#include "app/demo.h"
#include "app/names.h"
#include "platform/files.h"
#include "platform/mail_file.h"
#include "platform/names.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

namespace fs = std::filesystem;
using std::chrono::hours;

constexpr std::string_view kSignature = "image001.png";

// One fixed mail of the demo inbox.
struct fixedMail {
  std::string_view id, subject, name, addr, cc;
  int ageHours;
  bool unread;
  std::vector<std::string> files;
};

const std::vector<fixedMail>& fixedMails() {
  using namespace demoship;
  static const std::vector<fixedMail> list = {
      {"mock-sg-prearrival",
       "MV Northern Tern / Singapore - pre-arrival documents, please return "
       "24 h before arrival",
       kAgentName,
       kAgentAddr,
       "ops@halvard-sm.example",
       5,
       true,
       {"02_pre_arrival_notification.docx", "03_isps_pre_arrival.docx",
        "04_fal1_general_declaration.pdf", "05_fal5_crew_list.xlsx"}},
      {"mock-sg-health",
       "MV Northern Tern - maritime declaration of health and waste notification",
       kAgentName,
       kAgentAddr,
       "",
       9,
       true,
       {"08_mdh_health.docx", "09_eu_waste_notification.xlsx"}},
      {"mock-sg-particulars",
       "MV Northern Tern - vessel particulars questionnaire",
       kAgentName,
       kAgentAddr,
       "",
       28,
       false,
       {"01_ship_particulars.xlsx", "12_vessel_info_request.doc"}},
      {"mock-chr",
       "Voyage instructions - MV Northern Tern, Richards Bay to Singapore",
       "Corvel Chartering",
       "chartering@corvel-chart.example",
       "",
       40,
       false,
       {"10_ballast_water_report.pdf"}},
      {"mock-rbay",
       "RE: MV Northern Tern - final documents for departure",
       "Umhlanga Port Services",
       "agency@umhlanga-ps.example",
       "ops@halvard-sm.example",
       360,
       false,
       {"11_crew_list_agent.xls"}},
  };
  return list;
}

// The demo form files of a demo mail, as Attach (with the signature image) and Forms.
void demoLists(const mockMail& m, MailItem& out) {
  static const std::vector<std::string> known = demoFormNames();
  out.attach.clear();
  out.forms.clear();
  for (const std::string& f : m.files) {
    if (!std::binary_search(known.begin(), known.end(), f)) continue;
    out.attach.push_back(f);
    out.forms.push_back(f);
  }
  if (!out.forms.empty()) out.attach.emplace_back(kSignature);
}

std::vector<std::string> mailFilesIn(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    if (it->is_directory(e2)) continue;
    const std::string ext = brinmar::asciiLower(brinmar::fileExt(it->path().filename().string()));
    if (ext == ".eml" || ext == ".msg") out.push_back(it->path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The mail of that id: from the test folder when one is set, else the demo inbox.
struct found {
  MailItem item;
  std::vector<mailAtt> atts;  // test folder only
  std::vector<std::string> files;
};
std::optional<found> findMail(const std::string& id) {
  if (const std::string dir = mockMailDir(); !dir.empty()) {
    for (MailFile& m : mockDirMail(dir))
      if (m.item.id == id) return found{std::move(m.item), std::move(m.atts), {}};
    return std::nullopt;
  }
  for (mockMail& m : mockInbox(now()))
    if (m.item.id == id) return found{std::move(m.item), {}, std::move(m.files)};
  return std::nullopt;
}

// "attach_missing" with the base name of the first file that does not exist.
brinmar::Status attachExist(const std::vector<std::string>& paths) {
  for (const std::string& p : paths) {
    std::error_code ec;
    if (!fs::exists(p, ec)) return brinmar::fail("attach_missing", baseNames({p}).front());
  }
  return {};
}

bool wanted(const std::vector<std::string>& names, const std::string& name) {
  return names.empty() || std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::vector<mockMail> mockInbox(const Time& now) {
  std::vector<mockMail> out;
  for (MailItem& m : demoAutoMail(now)) {
    std::vector<std::string> files = m.attach;
    out.push_back({std::move(m), std::move(files)});
  }
  for (const fixedMail& f : fixedMails()) {
    mockMail m;
    m.item.id = std::string(f.id);
    m.item.subject = std::string(f.subject);
    m.item.senderName = std::string(f.name);
    m.item.senderAddr = std::string(f.addr);
    m.item.to = std::string(demoship::kShipAddr);
    m.item.cc = std::string(f.cc);
    m.item.received = now.add(hours(-f.ageHours));
    m.item.unread = f.unread;
    m.files = f.files;
    out.push_back(std::move(m));
  }
  for (mockMail& m : out) demoLists(m, m.item);
  return out;
}

std::string mockMailDir() {
  const char* v = std::getenv("BRINMAR_MOCK_MAIL");
  return v ? std::string(brinmar::trimSpace(v)) : std::string();
}

std::vector<MailFile> mockDirMail(const std::string& dir) {
  std::vector<std::string> paths = mailFilesIn(fs::path(dir) / "inbox");
  for (std::string& p : mailFilesIn(dir)) paths.push_back(std::move(p));
  std::vector<MailFile> out;
  for (const std::string& path : paths) {
    std::error_code ec;
    if (const auto size = fs::file_size(path, ec); ec || size > brinmar::kMockFileMax) continue;
    auto bytes = brinmar::readFile(path, brinmar::kMockFileMax + 1);
    if (!bytes || bytes->size() > brinmar::kMockFileMax) continue;
    const bool msg = brinmar::asciiLower(brinmar::fileExt(path)) == ".msg";
    auto m = msg ? parseMSGFull(*bytes) : parseEMLFull(*bytes);
    if (!m) continue;
    m->item.id = "m:inbox:d" + brinmar::shortHash(*bytes);
    if (m->item.received.isZero()) m->item.received = brinmar::modTime(path);
    m->item.attach.clear();
    m->item.forms.clear();
    for (const mailAtt& a : m->atts) {
      m->item.attach.push_back(a.name);
      if (isFormName(a.name)) m->item.forms.push_back(a.name);
    }
    out.push_back(std::move(*m));
  }
  std::stable_sort(out.begin(), out.end(), [](const MailFile& a, const MailFile& b) {
    return a.item.received > b.item.received;
  });
  return out;
}

brinmar::Result<std::vector<MailItem>> mockBridge::RecentForms(int days, int) {
  const Time t = now();
  const auto within = [&](const MailItem& m) {
    return t.sub(m.received) <= std::chrono::hours(24) * days;
  };
  std::vector<MailItem> out;
  if (const std::string dir = mockMailDir(); !dir.empty()) {
    for (MailFile& m : mockDirMail(dir))
      if (!m.item.forms.empty() && within(m.item)) out.push_back(std::move(m.item));
    return out;
  }
  for (mockMail& m : mockInbox(t))
    if (!m.item.forms.empty() && within(m.item)) out.push_back(std::move(m.item));
  return out;
}

namespace {

// Tests: with a FIFO "auto-hold" in the stand-in folder ($BRINMAR_STANDIN), a save of
// attachments first writes "save <id>" into it and then waits for a line from it, so a script
// can stop the program in the middle of an automatic pass.
void holdForTest(const std::string& id) {
  const char* dir = std::getenv("BRINMAR_STANDIN");
  if (!dir || !*dir) return;
  const fs::path fifo = fs::path(dir) / "auto-hold";
  std::error_code ec;
  if (!fs::is_fifo(fifo, ec)) return;
  {
    std::ofstream out(fifo);
    out << "save " << id << "\n";
  }
  std::ifstream in(fifo);
  std::string line;
  std::getline(in, line);
}

}  // namespace

brinmar::Result<std::vector<std::string>> mockBridge::SaveAttachments(
    const std::string& id, const std::string&, const std::vector<std::string>& names,
    const std::string& dir) {
  holdForTest(id);
  auto m = findMail(id);
  if (!m) return brinmar::fail("item_gone");
  std::vector<std::string> out;
  const auto put = [&](std::string_view name, std::string_view bytes) -> brinmar::Status {
    auto path = brinmar::writeFreeFile(dir, safeName(name), bytes);
    if (!path) return std::unexpected(path.error());
    out.push_back(std::move(*path));
    return {};
  };
  if (!mockMailDir().empty()) {
    for (const mailAtt& a : m->atts) {
      if (a.err || !isFormName(a.name) || !wanted(names, a.name)) continue;
      if (auto st = put(baseNames({a.name}).front(), a.data); !st)
        return std::unexpected(st.error());
    }
    return out;
  }
  for (const std::string& f : m->files) {
    if (!wanted(names, f)) continue;
    const auto bytes = demoForm(f);
    if (!bytes) continue;
    if (auto st = put(f, *bytes); !st) return std::unexpected(st.error());
  }
  return out;
}

brinmar::Result<DraftResult> mockBridge::CreateDraft(const Draft& d) {
  std::lock_guard lk(mu_);
  if (mode_ == "file") return fileBridge("mock", open).CreateDraft(d);
  if (auto st = attachExist(d.attach); !st) return std::unexpected(st.error());
  records_.push_back({.kind = "draft",
                      .to = d.to,
                      .cc = d.cc,
                      .subject = d.subject,
                      .body = d.body,
                      .attach = baseNames(d.attach),
                      .at = now()});
  return DraftResult{.mode = "outlook", .inserted = true};
}

brinmar::Result<DraftResult> mockBridge::ReplyAll(const std::string& id, const std::string&,
                                                  const std::string& body,
                                                  const std::vector<std::string>& attach) {
  std::lock_guard lk(mu_);
  auto m = findMail(id);
  if (!m) return brinmar::fail("item_gone");
  if (auto st = attachExist(attach); !st) return std::unexpected(st.error());
  const bool re = brinmar::asciiLower(m->item.subject).starts_with("re:");
  records_.push_back({.kind = "reply",
                      .to = {m->item.senderAddr},
                      .cc = brinmar::splitAddrs(m->item.cc),
                      .subject = re ? m->item.subject : "RE: " + m->item.subject,
                      .body = body,
                      .attach = baseNames(attach),
                      .id = m->item.id,
                      .at = now()});
  return DraftResult{.mode = "outlook", .inserted = true, .reply = true};
}

BridgeStatus mockBridge::status(bool) {
  return {.mode = "outlook",
          .mock = true,
          .installed = true,
          .running = true,
          .connected = true,
          .version = "16.0 (demo)"};
}

std::vector<MockRecord> mockBridge::Records() {
  std::lock_guard lk(mu_);
  return records_;
}

void mockBridge::setMode(const std::string& mode) {
  std::lock_guard lk(mu_);
  mode_ = mode;
}

mockBridge& mockInstance() {
  static mockBridge b;
  return b;
}

}  // namespace brinmar::docs
