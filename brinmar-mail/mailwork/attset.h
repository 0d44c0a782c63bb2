#pragma once
// The attachments workshop's working set: adding and removing files and the working-set
// reply most attachment routes answer with.

#include <string>
#include <string_view>

#include "mailwork/att.h"
#include "platform/json.h"
#include "platform/result.h"

namespace brinmar {

struct App;

// Largest upload body of the workshop; a larger one is refused whole.
inline constexpr size_t kAttUploadMax = size_t(256) << 20;
// The upload limit in force: kAttUploadMax unless a test set another.
size_t attUploadLimit();
// Tests: a smaller upload limit; 0 restores kAttUploadMax.
void setAttUploadLimitForTest(size_t bytes);

// Sets f.pages from its working copy when f is a PDF (pdfPageCount); unreadable keeps the
// count it had.
void attInitPages(AttFile& f);

// Copies `src` into <attDir>/<new id>/orig/<safeName(name)> and makes its record (kind from
// `name`, a PDF's pages), not yet in the set; reads nothing of the state, so it runs without
// a.mu. A failed copy leaves no folder.
[[nodiscard]] Result<AttFile> attCopyIn(const std::string& attDir, const std::string& src,
                                        std::string_view name, std::string_view certId);

// The functions below run with a.mu held.
// attCopyIn into mailworkOf(a).attDir, its record appended to the set. The pointer stays valid
// until the set changes.
[[nodiscard]] Result<AttFile*> attAddPath(App& a, const std::string& src, std::string_view name,
                                          std::string_view certId);
// Removes the file `id` ("*": every file) and its folder; clears the plan either way.
void attRemove(App& a, std::string_view id);
// Empties the set, deleting every file's folder.
void attClear(App& a);
// The working-set reply: files, sizes and their cost on the link under the profile's
// settings, the stored plan and the tools the edits may use. The set is kept on disk first
// (attKeep).
Json attState(App& a);
// Writes the set's records to <data>/work/att.json when they changed since the last write,
// so the set outlives the process; a failure is logged and tried again by the next call.
void attKeep(App& a);
// At start: the set as att.json left it, keeping the files whose working copy is still there;
// every other folder under attDir is removed.
void attRestore(App& a);

}  // namespace brinmar
