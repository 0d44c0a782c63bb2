#pragma once
// The converter of legacy Word and Excel files. Until it lands, the module has none: it
// reports no Office program and every conversion fails "no_office".

#include <memory>
#include <string>
#include <string_view>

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

// The converter chosen at start.
std::unique_ptr<Office> makeOffice();

}  // namespace brinmar::docs
