#pragma once
// The edits of the attachments workshop's files (rename, PDF pages, image turns and crops,
// outside editors and their saves, revert) and their routes, registered after the
// working-set routes.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/routes.h"
#include "mailwork/att.h"
#include "platform/image.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

struct App;

// The documents module as the edits reach it; empty until attEditRoutes sets them.
struct AttDocsSave {
  std::string path;  // the file last saved for the document; empty for none
  Time at;
};
inline std::function<bool()> attDocsOK;
inline std::function<Result<std::string>(std::string_view name, std::string_view bytes)> attDocsAdd;
inline std::function<AttDocsSave(std::string_view docId)> attDocsSaved;

// The name a rename with `typed` gives: the current extension kept as written. "att_name"
// when no stem is left.
[[nodiscard]] Result<std::string> attNewName(std::string_view current, std::string_view typed);

// The PDF with the pages of `order` (from 1, in that order) and the pages of `rotate` turned
// clockwise by their degrees (multiples of 90; 0 and pages out of range skipped), both by
// the page numbers of `pdf`. Fails "att_pdf" ("not a PDF", "page %d of %d", the rotation or
// qpdf's text) or "att_pdf_empty".
[[nodiscard]] Result<std::string> pdfEdit(std::string_view pdf, const std::vector<int>& order,
                                          const std::map<int, int>& rotate);

// The image turned clockwise by `quarters` quarter turns (any sign).
[[nodiscard]] Result<Image> rotate90(Image img, int quarters);

// A photo turned by `rotate` degrees clockwise and cut to `crop` (x, y, width, height as
// fractions of the turned image); a JPEG comes back as JPEG quality 95 (".jpg") upright and
// without metadata, any other as PNG (".png"). Fails "att_image" or "att_crop".
struct EditedImage {
  std::string bytes;
  std::string ext;
};
[[nodiscard]] Result<EditedImage> imageEdit(std::string_view bytes, int rotate,
                                            const std::vector<double>& crop);

// The functions below run with a.mu held.
// Copies the working copy into <file folder>/backup once, before the first edit.
[[nodiscard]] Status attBackup(App& a, AttFile& f);
// The working copy's bytes replaced, under `newName` when given (in the orig folder).
[[nodiscard]] Status attReplace(App& a, AttFile& f, std::string_view bytes,
                                std::string_view newName);
// After a change of the working copy: size, pages (`pages` when known, else counted) and ver
// anew, the compressed result marked to be made again (attMarkRecompress) when
// there was one (or a quality is set), the plan dropped.
void attTouched(App& a, AttFile& f, int pages = -1);
// Takes over what outside editors saved to watched files; failures are tried again next time.
void attRefresh(App& a);
[[nodiscard]] Status attRename(App& a, AttFile& f, std::string_view typed);
// Back to the first version's name and bytes; the backup stays.
[[nodiscard]] Status attRevert(App& a, AttFile& f);

// The "Brinmar PDF" program; empty when it is not installed.
std::string brinmarPDFExe();
// Starts `exe` on `file` in a process group of its own, not waited for; nothing under
// nobrowser.
[[nodiscard]] Status openWithExe(const std::string& exe, const std::string& file);

// Sets the hooks and registers the edit routes.
void attEditRoutes(RouteCtx& s, const ApiRoute& apiRoute);

}  // namespace brinmar
