/*
 * Converts Word and Excel files between their old and new formats by one of three routes behind
 * `Office`. `WinOffice` reads the registry at each conversion, gives an automation job to its
 * runner when the program for the target is registered, and otherwise starts LibreOffice.
 * `MockOffice` also runs LibreOffice when it has a path, else finds the source by hash among the
 * demo forms and writes the prepared twin. Each LibreOffice run works in a temporary folder marked
 * with its owner's pid, by which `sweepConvFolders` tells abandoned folders from those in use.
 */
#include "module/office.h"

#include <openssl/evp.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <system_error>

#include "app/demo.h"
#include "app/mount_env.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

namespace fs = std::filesystem;
using brinmar::fail;
using brinmar::Status;

// The LibreOffice output filter of a target format; other targets pass unchanged.
std::string sofficeFilter(std::string_view target) {
  if (target == "docx") return "docx:MS Word 2007 XML";
  if (target == "xlsx") return "xlsx:Calc MS Excel 2007 XML";
  if (target == "doc") return "doc:MS Word 97";
  if (target == "xls") return "xls:MS Excel 97";
  return std::string(target);
}

// Empty when the digest fails, so a caller that compares hashes has to rule out the empty string
// first.
std::string sha256Hex(std::string_view bytes) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), d, &n, EVP_sha256(), nullptr) != 1) return {};
  return brinmar::hexEncode(std::string_view(reinterpret_cast<const char*>(d), n));
}

// What a Word or an Excel conversion passes to its program; both run the same steps.
struct OfficeProgram {
  std::string_view progId;
  com::Variant noAlerts;
  std::string_view collection;
  // The arguments of Open after the path.
  com::Args openArgs;
  // The file format of the target; may prepare the opened file for it.
  std::function<int(const com::DispatchPtr& file, std::string_view target)> format;
  bool saveAs2;  // tries SaveAs2 before SaveAs
  com::Variant closeArg;
  com::Args quitArgs;
};

// The static keeps the program alive beyond the call: `Convert` puts a pointer to it into the job,
// not a copy.
const OfficeProgram& wordProgram() {
  static const OfficeProgram p{
      .progId = "Word.Application",
      .noAlerts = 0,
      .collection = "Documents",
      .openArgs = {false, true, false},  // no conversion prompt, read-only, not in recent files
      .format = [](const com::DispatchPtr&, std::string_view t) { return t == "doc" ? 0 : 12; },
      .saveAs2 = true,
      .closeArg = 0,
      .quitArgs = {0},
  };
  return p;
}

const OfficeProgram& excelProgram() {
  static const OfficeProgram p{
      .progId = "Excel.Application",
      .noAlerts = false,
      .collection = "Workbooks",
      .openArgs = {0, true},  // links not updated, read-only
      .format =
          [](const com::DispatchPtr& book, std::string_view t) {
            // Only "xls" needs the compatibility setting; the other targets leave the book as
            // opened. A refusal of the setting does not stop the conversion.
            if (t != "xls") return 51;
            (void)put(book, "CheckCompatibility", false);
            return 56;
          },
      .saveAs2 = false,
      .closeArg = false,
      .quitArgs = {},
  };
  return p;
}

ComStatus convertFail(const ComFail& e) {
  return comFail({.code = "convert_fail", .detail = descOf(e)});
}

// One conversion by a fresh instance of the program, quit at the end whatever happened.
ComStatus officeJob(const OfficeProgram& p, const std::string& src, const std::string& dst,
                    const std::string& target) {
  auto made = createDispatch(p.progId);
  // A program that is registered but does not start counts as "no_office", not as a failed
  // conversion. Nothing has been created yet, so there is nothing to quit.
  if (!made) return comFail({.code = "no_office", .detail = descOf(made.error())});
  com::DispatchPtr app = *made, files, file;
  (void)put(app, "Visible", false);
  (void)put(app, "DisplayAlerts", p.noAlerts);
  // The steps run in an inner function so that each early return still reaches Close and Quit
  // below, with its own error kept in `out`.
  const ComStatus out = [&]() -> ComStatus {
    auto coll = getObj(app, p.collection);
    if (!coll) return comFail(classify(coll.error()));
    files = *coll;
    // The path comes first, then the program's own arguments: for Word, `src` false true false.
    com::Args open{src};
    open.insert(open.end(), p.openArgs.begin(), p.openArgs.end());
    auto opened = callObj(files, "Open", open);
    if (!opened) return convertFail(opened.error());
    file = *opened;
    // Has to come after Open and before the save, as Excel's version sets a property of the opened
    // book.
    const int format = p.format(file, target);
    // Whatever the reason SaveAs2 fails, SaveAs gets its try with the same arguments; if that
    // fails too, its error is the one reported.
    if (p.saveAs2 && call(file, "SaveAs2", {dst, format})) return {};
    auto saved = call(file, "SaveAs", {dst, format});
    if (!saved) return convertFail(saved.error());
    return {};
  }();
  // `file` is still null when Open was refused; then only the program is quit.
  if (file) (void)call(file, "Close", {p.closeArg});
  (void)call(app, "Quit", p.quitArgs);
  rel(file, files, app);
  return out;
}

class WinOffice : public Office {
 public:
  explicit WinOffice(ComRunner::Options opt)
      : r_(newComRunner(std::move(opt))), soffice_(findSoffice()) {}

  // The registry is read anew at each call, while the LibreOffice path stays the one found at
  // construction.
  OfficeStatus status() override {
    OfficeStatus s{.wordVer = officeApp("Word.Application"),
                   .excelVer = officeApp("Excel.Application"),
                   .libreOffice = soffice_};
    s.word = !s.wordVer.empty();
    s.excel = !s.excelVer.empty();
    return s;
  }

  Status Convert(const std::string& src, const std::string& dst, std::string_view target) override {
    std::error_code ec;
    // Absolute paths, because the program that opens them need not share this process's working
    // directory.
    const std::string from = fs::absolute(src, ec).string(), to = fs::absolute(dst, ec).string();
    const OfficeStatus st = status();
    const OfficeProgram* p = nullptr;
    if ((target == "doc" || target == "docx") && st.word) p = &wordProgram();
    if ((target == "xls" || target == "xlsx") && st.excel) p = &excelProgram();
    if (p) {
      // Once Word or Excel is chosen its result is final: a failed job does not fall back to
      // LibreOffice. The job holds copies of the paths and the target, as `target` is only a view
      // of the caller's text.
      return classify(r_->run(kOfficeJobLimit, [p, from, to, t = std::string(target)] {
        return officeJob(*p, from, to, t);
      }));
    }
    // Reached when the program for the target is not registered, and for targets that neither
    // program handles, such as "odt".
    if (!soffice_.empty()) return sofficeConvert(soffice_, from, to, target);
    return fail("no_office");
  }

 private:
  std::unique_ptr<ComRunner> r_;
  std::string soffice_;
};

class MockOffice : public Office {
 public:
  MockOffice(std::string soffice, std::string kind)
      : soffice_(std::move(soffice)), none_(kind == "none") {}

  OfficeStatus status() override {
    if (none_) return {.mock = true};
    return {.word = true,
            .excel = true,
            .wordVer = "16.0 (demo)",
            .excelVer = "16.0 (demo)",
            .libreOffice = soffice_,
            .mock = true};
  }

  Status Convert(const std::string& src, const std::string& dst, std::string_view target) override {
    if (none_) return fail("no_office");
    if (!soffice_.empty()) return sofficeConvert(soffice_, src, dst, target);
    const std::string sha = fileSHA(src);
    for (const std::string& name : demoFormNames()) {
      auto form = demoForm(name);
      // An unreadable source has an empty hash and matches no form, so it ends in "no_office" like
      // an unknown file.
      if (sha.empty() || !form || sha256Hex(*form) != sha) continue;
      // The twin goes by the form's name, not the source's: "11_crew_list_agent.xls" with target
      // "xlsx" gives "twins/11_crew_list_agent.xlsx".
      const std::string twin =
          "twins/" + fs::path(name).stem().string() + "." + std::string(target);
      auto bytes = demoForm(twin);
      if (!bytes) continue;
      if (Status w = brinmar::writeSync(dst, *bytes); !w) return w;
      std::error_code ec;
      // The mode is set as far as possible; a failure here leaves the conversion a success.
      fs::permissions(dst, fs::perms(0644), ec);
      return {};
    }
    return fail("no_office", "mock");
  }

 private:
  std::string soffice_;
  bool none_;
};

}  // namespace

void to_json(brinmar::Json& j, const OfficeStatus& s) {
  // The tests compare the dumped text, so the order of these assignments matters as well as the
  // keys.
  j = brinmar::Json::object();
  j["word"] = s.word;
  j["excel"] = s.excel;
  if (!s.wordVer.empty()) j["wordVer"] = s.wordVer;
  if (!s.excelVer.empty()) j["excelVer"] = s.excelVer;
  if (!s.libreOffice.empty()) j["libreOffice"] = s.libreOffice;
  if (s.mock) j["mock"] = true;
}

std::unique_ptr<Office> makeOffice() {
  if (mountEnv().mockMode) return newMockOffice(findSoffice(), mountEnv().mockKind);
  return newWinOffice();
}

std::unique_ptr<Office> newWinOffice(ComRunner::Options opt) {
  return std::make_unique<WinOffice>(std::move(opt));
}

std::unique_ptr<Office> newMockOffice(std::string soffice, std::string kind) {
  return std::make_unique<MockOffice>(std::move(soffice), std::move(kind));
}

std::string officeApp(std::string_view progId) {
  const std::string key(progId);
  // CLSID decides whether the program counts as registered; CurVer alone is not enough. `status`
  // takes any non-empty result as installed.
  if (brinmar::regStr(brinmar::RegRoot::ClassesRoot, key + "\\CLSID", "").empty()) return {};
  std::string cur = brinmar::regStr(brinmar::RegRoot::ClassesRoot, key + "\\CurVer", "");
  return cur.empty() ? key : cur;
}

std::string findSoffice() {
  if (std::string p = brinmar::findProgram("soffice"); !p.empty()) return p;
  for (const char* var : {"ProgramFiles", "ProgramFiles(x86)"}) {
    const char* base = std::getenv(var);
    // An empty base would make the candidate a path relative to the working directory.
    if (!base || !*base) continue;
    const fs::path cand = fs::path(base) / "LibreOffice" / "program" / "soffice.exe";
    std::error_code ec;
    if (fs::exists(cand, ec) && !fs::is_directory(cand, ec)) return cand.string();
  }
  return {};
}

std::string fileURL(std::string_view path) {
  std::string p(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  if (!p.starts_with('/')) p.insert(0, "/");
  std::string out = "file://";
  // Goes byte by byte, so a UTF-8 letter of two bytes becomes two escapes. The unsigned type
  // matters: `isalnum` must not be given a negative value.
  for (unsigned char c : p) {
    if (std::isalnum(c) || std::strchr("/-._~:", c) != nullptr)
      out += static_cast<char>(c);
    else
      brinmar::appendPercent(out, c);
  }
  return out;
}

Status sofficeConvert(const std::string& soffice, const std::string& src, const std::string& dst,
                      std::string_view target, std::chrono::milliseconds limit) {
  std::string dir = (fs::path(brinmar::tempDir()) / "bkx-conv-XXXXXX").string();
  // `mkdtemp` writes the final name into `dir` itself, so all later uses of `dir` see the real
  // folder.
  if (!::mkdtemp(dir.data())) return fail("convert_fail", std::strerror(errno));
  // The folder, the profile and the output go whatever the outcome.
  struct Cleanup {
    // Refers to `dir`, which is declared earlier and therefore outlives this object.
    const std::string& dir;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } cleanup{dir};
  // Whose run it is, for sweepConvFolders after a kill.
  if (auto st = brinmar::writeSync(dir + "/owner", std::to_string(::getpid())); !st)
    return fail("convert_fail", st.error().detail);
  const std::vector<std::string> argv{soffice,
                                      "-env:UserInstallation=" + fileURL(dir + "/profile"),
                                      "--headless",
                                      "--norestore",
                                      "--convert-to",
                                      sofficeFilter(target),
                                      "--outdir",
                                      dir,
                                      src};
  brinmar::SpawnOptions opt;
  opt.guarded = true;  // leader of its own group, which is killed whole
  opt.out = opt.err = brinmar::kNullFd;
  auto pid = brinmar::spawnProcess(argv, opt);
  if (!pid) return fail("convert_fail", pid.error().text());
  auto rc = brinmar::waitProcess(*pid, limit);
  // A timed-out wait leaves the process running and not yet reaped, so its pid still names the
  // group to kill. The second wait has no limit and ends before the folder is removed.
  if (!rc && rc.error().code == "proc_timeout") {
    ::kill(-*pid, SIGKILL);  // the whole group, before the leader is reaped
    (void)brinmar::waitProcess(*pid);
    return fail("convert_fail", "timeout");
  }
  if (!rc) return fail("convert_fail", rc.error().text());
  if (*rc != 0) return fail("convert_fail", "exit status " + std::to_string(*rc));
  // LibreOffice names its output after the source: "Vessel info.doc" with target "docx" gives
  // "Vessel info.docx" in the folder.
  const fs::path out = fs::path(dir) / (fs::path(src).stem().string() + "." + std::string(target));
  std::error_code ec;
  // Exit status 0 does not prove a conversion, so the output file itself is checked.
  if (!fs::is_regular_file(out, ec)) return fail("convert_fail", "no output");
  // The first and only touch of `dst`: the failures above leave it as it was. The copy has to
  // finish before the cleanup removes the folder.
  return brinmar::copyFile(out.string(), dst);
}

int sweepConvFolders() {
  int n = 0;
  std::error_code ec;
  for (auto it = fs::directory_iterator(brinmar::tempDir(), ec);
       !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (!it->path().filename().string().starts_with("bkx-conv-")) continue;
    auto owner = brinmar::readFile((it->path() / "owner").string(), 32);
    if (!owner) continue;  // not ours to judge, or still being made
    const long pid = std::strtol(owner->c_str(), nullptr, 10);
    // Text that is no number parses as 0, and `kill` takes 0 or a negative pid as a process group,
    // so these are skipped. Only ESRCH proves that the owner has ended; a refusal for lack of
    // permission means that it still exists.
    if (pid <= 0 || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
    std::error_code rm;
    // On an error `remove_all` returns the largest value of its type, which is above 0 too, hence
    // the check of `rm`. A folder that was already gone gives 0 and is not counted.
    if (fs::remove_all(it->path(), rm) > 0 && !rm) ++n;
  }
  return n;
}

std::string fileSHA(const std::string& path) {
  auto bytes = brinmar::readFile(path);
  // An empty file still has a hash; the empty string stands for a failed read or digest.
  return bytes ? sha256Hex(*bytes) : std::string();
}

}  // namespace brinmar::docs
