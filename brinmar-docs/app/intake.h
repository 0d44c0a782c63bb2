#pragma once
// Taking forms in: what a file's bytes are, unpacking archives and mail files down to the
// forms inside them under one budget, and intake and analysis of each form.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/state.h"
#include "forms/model.h"
#include "platform/result.h"

namespace brinmar::docs {

// The extensions of files that can be forms (lower case, with the dot).
inline constexpr std::string_view formExt[] = {".xlsx", ".xls",  ".docx", ".doc",
                                               ".pdf",  ".xlsm", ".docm"};
// Whether a name's lower-case extension is in formExt (or, with `containers`, is one of
// .zip, .eml, .msg).
bool formName(std::string_view name, bool containers);
// The lower-cased text from the last dot of the base name; empty without one.
std::string extOf(std::string_view name);

// "pdf", "xlsx", "docx", "zip", "doc", "xls", "msg", "eml", "image" or "unknown".
std::string sniff(std::string_view name, std::string_view data);
// Whether an archive entry is system clutter (__MACOSX, ._x, ~$x, .DS_Store, Thumbs.db).
bool zipJunk(std::string_view entry);

// One unpacked part that can be a form. `err` is set for a part that was found but could
// not be taken whole (too large, broken encoding): it is reported, never analysed.
struct inItem {
  std::string name;
  std::string data;
  std::optional<MailRef> mail;
  std::string kind;
  std::optional<BErr> err;
};

// The unpacking budget of one intake, shared by every nesting level.
struct expandLim {
  int64_t bytes = 536'870'912;
  int files = 500;
};

// Unpacks a file down to its forms: ZIP archives (at most 64 MiB an entry), .eml and .msg
// attachments (charged to the budget too), at most three containers deep. Fails
// "no_forms", "zip_password", "too_big", "bad_file" (the archive reader's text) or the
// mail reader's error.
[[nodiscard]] Result<std::vector<inItem>> expandB(std::string_view name, std::string_view data,
                                                  const MailRef* mail, int depth, expandLim& lim);

// A part of an intake that was not taken, with why.
struct IntakeErr {
  std::string name;
  BErr err;
};
// What one intake made: the new documents' ids in item order, and the parts it could not
// take (never silently dropped).
struct IntakeResult {
  std::vector<std::string> ids;
  std::vector<IntakeErr> errors;
};

// Takes one file in as documents of a batch: unpacks it, stores, converts and opens each
// form (its places detected) without a.mu, then takes a.mu per document to keep its layout,
// matches its places without a.mu on a copy of what matching reads (matched again should that
// change meanwhile: a.fillVer), and registers it under a.mu. One intake runs at a time in the
// process: a second waits for the first to end, without holding a.mu. A form past kMaxPlaces
// is reported "too_big" and leaves no record or file. Fails with the unpacking error,
// "write_fail" for a single form that cannot be stored, "too_big" for a single form of too
// many places, or "no_forms". With `autoNote` (the automatic pass's) each document's audit
// ends with an "auto" line of it.
[[nodiscard]] Result<IntakeResult> intake(App& a, std::string_view name, std::string_view data,
                                          const MailRef* mail, std::string_view batch,
                                          std::string_view autoNote = {});

// Tests: called with each new document once its places were matched without the lock, before
// the lock is taken again; empty clears it.
void setIntakeFillHookForTest(std::function<void(const Doc&)> hook);

// The layout of the document's work file, read and detected without the module's state
// (no lock needed); `kind` as sniffed, or empty for the document's format. Fails
// "unsupported", "bad_file" (the work file cannot be read) or the layout reader's error
// ("too_big" past kMaxPlaces).
[[nodiscard]] Result<std::unique_ptr<Layout>> openLayout(const Doc& d, std::string_view kind);

// What matching reads of the state, copied under a.mu at a.fillVer: an App holding only the
// ship file, the learning store and the settings.
struct FillCopy {
  uint64_t ver = 0;
  std::unique_ptr<App> app;
};
// `have` brought up to a's matching inputs as they are now; copied again only when a.fillVer
// moved since. The caller holds a.mu.
void takeFillCopy(const App& a, FillCopy& have);

// analyse of a PDF whose layout `lay` (its PDF layout or a scan layout of its recognised pages;
// null when the work file did not open) was made without a.mu: format, warnings, fields matched
// on `fill` (a FillCopy's App, or the module's own under a.mu) and counts; it reads nothing
// else of the state. Always sets d.ms.
void analyseLaidOut(App& fill, Doc& d, const Layout* lay);

// The caller holds a.mu for each of these.

// Keeps an opened layout in a.lays for the document (a scan's from its recognised text
// when it has one) and returns it.
Layout* keepLayout(App& a, const Doc& d, std::unique_ptr<Layout> lay);

// Format, warnings, fields and counts of d from its layout; `kind` as sniffed, or empty to
// sniff the taken file again. Always sets d.ms.
void analyse(App& a, Doc& d, std::string_view kind);

// The document's layout, opened once and kept in a.lays. Fails "bad_file" (the work file
// cannot be read), "unsupported", or the layout reader's error.
[[nodiscard]] Result<Layout*> layoutFor(App& a, const Doc& d, std::string_view kind);
// layoutFor as a reference of its own, read without a.mu once taken.
[[nodiscard]] Result<std::shared_ptr<const Layout>> sharedLayout(App& a, const Doc& d,
                                                                 std::string_view kind);
// On a flat PDF or a scan, a green field whose value the overlay font cannot show (outside
// Windows-1252, or a tab) turns yellow.
void overlayYellow(Doc& d);
// Every document, newest first; equal times by name.
std::vector<Doc*> docList(App& a);
// Removes a document from memory and its record and files from disk; errors are ignored.
// `id` is taken by value: it may name the erased document's own id.
void deleteDoc(App& a, std::string id);

}  // namespace brinmar::docs
