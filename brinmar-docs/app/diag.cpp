/*
 * Builds the diagnostics report as a list of lines, each a status and a text key with its
 * arguments, and serves it as JSON at /api/diag. diag runs the probes in the order the lines are
 * shown. It holds a.mu only while it copies out the mail, learning and AI state, and turns the
 * copies into lines after letting go. The helpers for single lines work on the status they are
 * given, except diagFolder, which tries the disk, and diagAI, which asks the host.
 */
#include "app/diag.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <system_error>

#include "app/mount_env.h"
#include "app/seams.h"
#include "app/server.h"
#include "fill/ai.h"
#include "fill/learn.h"
#include "platform/probes.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

DiagItem item(std::string id, std::string status, std::string code,
              std::vector<std::string> args = {}) {
  return DiagItem{std::move(id), std::move(status), std::move(code), std::move(args)};
}

std::string errnoText(int err) { return std::generic_category().message(err); }

// The host AI's name as the report shows it: "Anthropic claude-…", " (free)" when free.
std::string hubName(const HubInfo& info) {
  // For another provider this stays empty, and trimming the joined text leaves the model name
  // alone.
  std::string name;
  if (info.provider == "anthropic") name = "Anthropic";
  if (info.provider == "gemini") name = "Google Gemini";
  std::string out(brinmar::trimSpace(name + " " + info.model));
  if (info.free) out += " (free)";
  return out;
}

DiagItem diagAI(const AIView& v) {
  // With the host's AI in use the module's own settings are not looked at. Otherwise the first gap
  // decides: switched off, no key, then tested or not.
  if (v.hub) {
    const std::string name = hubName(aiModel(v));
    if (brinmar::Status st = aiReady(v); !st)
      return item("ai", "info", "dg.aiHubOff", {codeOf(st.error(), "error")});
    return item("ai", "ok", "dg.aiHub", {name});
  }
  if (!v.ai.enabled) return item("ai", "info", "dg.aiOff");
  if (v.ai.key.empty()) return item("ai", "warn", "dg.aiNoKey");
  if (!v.ai.tested.empty()) return item("ai", "ok", "dg.aiOk", {v.ai.model, v.ai.tested});
  return item("ai", "warn", "dg.aiUntested", {v.ai.model});
}

DiagItem diagMail(const MailInfo& m) {
  if (!m.found) return item("mail", "warn", "dg.mailNo", {m.dir});
  return item("mail", "ok", "dg.mail",
              {m.dir, std::to_string(m.keys), std::to_string(m.crew), std::to_string(m.certs)});
}

}  // namespace

void to_json(brinmar::Json& j, const DiagItem& d) {
  j = brinmar::Json{{"id", d.id}, {"status", d.status}, {"code", d.code}};
  if (!d.args.empty()) j["args"] = d.args;
}

DiagItem diagFolder(const std::string& root) {
  // Tries a real write, as permission bits alone would not show a full or read-only disk.
  const std::string path = root + "/.write-test";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return item("folder", "fail", "dg.folderBad", {root, errnoText(errno)});
  int err = 0;
  // A short write need not set errno, so EIO stands in when it is 0.
  if (::write(fd, "ok", 2) != 2) err = errno ? errno : EIO;
  // close can be the first to report a failed write; an error from the write itself is kept over
  // it.
  if (::close(fd) != 0 && err == 0) err = errno;
  ::unlink(path.c_str());  // a failed removal changes nothing in the report
  if (err != 0) return item("folder", "fail", "dg.folderBad", {root, errnoText(err)});
  return item("folder", "ok", "dg.folder", {root});
}

std::vector<DiagItem> diagOffice(const OfficeStatus& st) {
  // Three outcomes from one key stem: "dg.word" with the version, "dg.wordLO" when LibreOffice can
  // stand in, and "dg.wordNo" when there is neither.
  auto line = [&](std::string id, bool has, const std::string& ver, const char* prog) {
    const std::string p(prog);
    if (has) return item(std::move(id), "ok", "dg." + p, {ver});
    if (!st.libreOffice.empty())
      return item(std::move(id), "warn", "dg." + p + "LO", {st.libreOffice});
    return item(std::move(id), "warn", "dg." + p + "No");
  };
  return {line("word", st.word, st.wordVer, "word"), line("excel", st.excel, st.excelVer, "excel")};
}

DiagItem diagOutlook(const BridgeStatus& st) {
  // The first match wins, so sample mode and file mode are reported before any error, and an error
  // before the state of the connection.
  if (st.mock) return item("outlook", "ok", "dg.outlookMock");
  if (st.mode == "file") return item("outlook", "warn", "dg.outlookFile", {st.reason});
  if (st.err)
    return item("outlook", "fail", "dg.outlookErr",
                {st.err->detail.empty() ? st.err->code : st.err->detail});
  if (st.connected) return item("outlook", "ok", "dg.outlook", {st.version});
  if (st.installed) return item("outlook", "ok", "dg.outlookClosed");
  return item("outlook", "warn", "dg.outlookNo");
}

std::vector<DiagItem> diag(App& a) {
  std::vector<DiagItem> out;
  out.push_back(item("system", "info", "dg.system",
                     {brinmar::osVersion(), std::string(kModuleVersion), "amd64"}));
  out.push_back(diagFolder(rootDir()));
  // The converter and the bridge are set at mount and never replaced; their probes may wait.
  for (DiagItem& d : diagOffice(a.office ? a.office->status() : OfficeStatus{}))
    out.push_back(std::move(d));
  out.push_back(diagOutlook(a.bridge ? a.bridge->status(true) : BridgeStatus{}));

  MailInfo mail;
  LearnCounts learned;
  AIView ai;
  {
    // Keep only quick copying in this block; the converter and bridge probes have already run, and
    // the host is asked after it.
    std::lock_guard lock(a.mu);
    mail = mailInfo(a);
    learned = learnCounts(a.learn);
    ai = aiView(a);
  }
  out.push_back(diagMail(mail));
  out.push_back(diagAI(ai));  // the host's hooks may wait: outside the lock
  out.push_back(item("learned", "info", "dg.learned",
                     {std::to_string(learned.templates), std::to_string(learned.synonyms),
                      std::to_string(learned.answers)}));
  const MountEnv& env = mountEnv();
  // The first test asks whether the host gave a check at all, the second one calls it.
  if (env.browserOK && !env.mockMode) {
    if (env.browserOK())
      out.push_back(item("browser", "ok", "dg.browser"));
    else
      out.push_back(item("browser", "warn", "dg.browserNo"));
  }
  return out;
}

void diagRoutes(server& s) {
  // The handler keeps a reference to the server, so `s` must live as long as its routes.
  s.api("/api/diag", [&s](const httplib::Request&, httplib::Response& res) {
    jsonOut(res, brinmar::Json(diag(s.a)));
  });
}

}  // namespace brinmar::docs
