#pragma once
// Security helpers shared by the mail application and the documents module: secure random
// keys and nonces, the test of file names unsafe to open, the checks made before a file or
// folder is handed to the desktop, and the owner-only access of a data folder.

#include <string>
#include <string_view>

#include "platform/result.h"

namespace brinmar {

// n bytes from the kernel's secure random source (getrandom). Never fails: a process that
// cannot get secure random bytes aborts rather than make a weak key.
std::string randomBytes(size_t n);

// 32 secure random bytes in URL-safe base64 without padding (43 characters).
std::string RandomKey();
// 18 secure random bytes in standard base64 (24 characters): a page's script nonce.
std::string Nonce();

// Whether a file name is unsafe to open with its desktop handler: after trimming white space
// and trailing dots and spaces, the last element (after "/" or "\") holds a ":" or has an
// extension from the risky list (.exe, .sh, .desktop, .py, … in any case).
bool RiskyToOpen(std::string_view name);

// A local absolute path on this system: not empty, no NUL, CR or LF, beginning with "/".
// Windows forms (drive letters, "\\server\share") and URLs are not local here.
bool absLocal(std::string_view path);

// No error when the path is local, absolute and not risky to open; else "open_fail" with
// "not a local path", or "open_risky" with the lower-case extension (".exe") as detail.
[[nodiscard]] Status CheckOpenPath(std::string_view path);

// No error when the path is local, absolute and an existing folder; else "open_fail" with
// "not a local path" or "not a folder".
[[nodiscard]] Status CheckOpenFolder(std::string_view path);

// Gives an existing folder owner-only access (mode 0700). Fails with "restrict_fail" and the
// system's message when the folder is missing, not a folder or cannot be changed.
[[nodiscard]] Status RestrictDir(const std::string& dir);

}  // namespace brinmar
