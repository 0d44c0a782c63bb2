#pragma once
// Well-known folders of the user and the program: application data, Documents, temporary
// files and the running executable.

#include <string>

namespace brinmar {

// The user's home folder: $HOME, else the password database; empty when unknown.
std::string homeDir();

// The per-user application-data folder: $XDG_CONFIG_HOME when it is an absolute path, else
// ~/.config; empty when the home folder is unknown.
std::string appDataDir();

// The user's Documents folder: what `xdg-user-dir DOCUMENTS` answers (an absolute path other
// than the home folder itself, which it gives when none is configured), else ~/Documents;
// empty when the home folder is unknown too. The folder may not exist yet.
std::string docsDir();

// The folder for temporary files: $TMPDIR when set, else /tmp.
std::string tempDir();

// The running executable's full path, or empty when the system does not tell.
std::string exePath();

}  // namespace brinmar
