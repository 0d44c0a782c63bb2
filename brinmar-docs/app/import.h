#pragma once
// The import of the mail application's data: its folder, the change stamp of its files and
// the snapshot read from them (importMail, mailInfo and the agents' lists are in seams.h).

#include <string>
#include <string_view>
#include <vector>

#include "app/state.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/time.h"

namespace brinmar::docs {

// The mail application's data folder: the mount's MailDir, in demo mode "demo-brinmar-mail"
// in the data folder, else "Brinmar Mail" in the user's configuration folder; empty when
// none is known.
std::string mailDataDir(const App& a);

// "name:size:mtime-ns" of each watched file that exists, joined by ";", and those files'
// names in watch order.
struct MailStamp {
  std::string stamp;
  bool found = false;
  std::vector<std::string> files;
};
MailStamp mailStamp(const std::string& dir);

// A new snapshot of the folder's files, taken at the module clock's now.
MailSnap readMail(const std::string& dir);

// "Noon report 05 Mar 2024 12:00 UTC": the provenance of a value from a ship's report.
std::string reportFrom(std::string_view type, const brinmar::Time& when);

// True only when the whole file was read and decoded into target; target may be partly
// written otherwise.
template <typename T>
bool readJSONFile(const std::string& path, T& target) {
  auto text = brinmar::readFile(path, 64u << 20);
  if (!text) return false;
  auto j = brinmar::jsonParse(*text);
  if (!j) return false;
  try {
    target = j->get<T>();
    return true;
  } catch (const brinmar::Json::exception&) {
    return false;
  }
}

}  // namespace brinmar::docs
