#pragma once
// The converter of legacy Word and Excel files: Word or Excel over automation with LibreOffice
// as the fallback, and the sample mode's converter with prepared twins of the demo forms.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "module/comrunner.h"
#include "platform/json.h"
#include "platform/result.h"

namespace brinmar::docs {

struct OfficeStatus {
  bool word = false;
  bool excel = false;
  std::string wordVer;      // left out when empty
  std::string excelVer;     // left out when empty
  std::string libreOffice;  // left out when empty: the program's path
  bool mock = false;        // left out when false
};
void to_json(brinmar::Json& j, const OfficeStatus& s);

class Office {
 public:
  virtual ~Office() = default;
  // May wait for Office; call without the module lock.
  virtual OfficeStatus status() = 0;
  // Converts the file at `src` into `dst` as `target` ("docx", "xlsx", "doc", "xls"). May
  // wait for Office; call without the module lock. Without a converter: "no_office".
  [[nodiscard]] virtual brinmar::Status Convert(const std::string& src, const std::string& dst,
                                                std::string_view target) {
    (void)src, (void)dst, (void)target;
    return brinmar::fail("no_office");
  }
  virtual void close() {}
};

// The limit of one Word or Excel conversion, and of one LibreOffice run.
inline constexpr std::chrono::seconds kOfficeJobLimit{180};
inline constexpr std::chrono::seconds kSofficeLimit{120};

// The converter chosen at start: the sample converter in sample mode, else Word and Excel with
// the LibreOffice fallback.
std::unique_ptr<Office> makeOffice();
// Word and Excel over automation on a runner of its own (`opt` for tests), LibreOffice when
// neither program for the target is registered; looks for LibreOffice once, now.
std::unique_ptr<Office> newWinOffice(ComRunner::Options opt = {});
// The sample converter: LibreOffice at `soffice` when not empty, else the demo forms' twins;
// `kind` "none" acts as a PC without Office or LibreOffice.
std::unique_ptr<Office> newMockOffice(std::string soffice, std::string kind);

// The registered version identity of an automation program ("Word.Application.16"), the
// identity itself when no version is registered, empty when its class is not registered.
std::string officeApp(std::string_view progId);
// The LibreOffice program: "soffice" on PATH, else under ProgramFiles or ProgramFiles(x86);
// empty when none.
std::string findSoffice();
// One headless LibreOffice run converting `src` into `dst` as `target`, in a fresh
// "bkx-conv-" folder with a profile of its own, removed afterwards whatever the outcome. The
// run and all it started are killed after `limit`: "convert_fail" "timeout".
[[nodiscard]] brinmar::Status sofficeConvert(const std::string& soffice, const std::string& src,
                                             const std::string& dst, std::string_view target,
                                             std::chrono::milliseconds limit = kSofficeLimit);
// Removes the "bkx-conv-" folders of the temporary folder that a killed run left: those whose
// owner process (the pid in their "owner" file) has ended; the number removed.
int sweepConvFolders();
// The SHA-256 of the file's bytes in lower-case hexadecimal; empty when it cannot be read.
std::string fileSHA(const std::string& path);
// A local path as a file URL, percent-encoded ("C:\a b" gives "file:///C:/a%20b").
std::string fileURL(std::string_view path);

}  // namespace brinmar::docs
