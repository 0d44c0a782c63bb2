#include "module/office.h"

namespace brinmar::docs {
void to_json(brinmar::Json& j, const OfficeStatus& s) {
  j = brinmar::Json::object();
  j["word"] = s.word;
  j["excel"] = s.excel;
  if (!s.wordVer.empty()) j["wordVer"] = s.wordVer;
  if (!s.excelVer.empty()) j["excelVer"] = s.excelVer;
  if (!s.libreOffice.empty()) j["libreOffice"] = s.libreOffice;
  if (s.mock) j["mock"] = true;
}

}  // namespace brinmar::docs
