/*
 * Supplies random bytes and keys, judges whether a path may go to the desktop, and narrows a
 * folder to its owner. CheckOpenPath and CheckOpenFolder both begin with absLocal; the first then
 * judges the name alone, so a file that does not exist can pass, while the second asks the file
 * system. Failures come back as a Status, except that randomBytes aborts the process.
 */
#include "platform/secure.h"

#include <sys/random.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <set>
#include <system_error>

#include "platform/base64.h"
#include "platform/text.h"

namespace brinmar {
namespace {

constexpr std::string_view kRiskyList =
    ".exe .com .scr .pif .bat .cmd .vb .vbs .vbe .js .jse .wsf .wsh .ws .wsc .sct .hta .msi "
    ".msp .mst .cpl .jar .ps1 .ps1xml .ps2 .psc1 .psm1 .psd1 .lnk .url .reg .inf .ins .isp .scf "
    ".application .appref-ms .msc .gadget .chm .hlp .iso .img .vhd .vhdx .library-ms "
    ".settingcontent-ms .searchconnector-ms .search-ms .xll .xla .xlam .ppam .wll .appx "
    ".appxbundle .msix .msixbundle .appinstaller .diagcab .diagcfg .diagpkg .mof .msh .msh1 "
    ".msh2 .mshxml .msh1xml .msh2xml .shb .shs .theme .themepack .website .xbap .xnk .pcd .crt "
    ".cer .der .grp .mde .mdb .accde .ade .adp .mda .prf .rdp .sys .dll .ocx .cab .jnlp .py "
    ".pyw .pyc .pyz .pl .rb .sh .bash .desktop .command .tool .app .run";

std::set<std::string, std::less<>> buildRisky() {
  std::set<std::string, std::less<>> out;
  size_t i = 0;
  while (i < kRiskyList.size()) {
    size_t j = kRiskyList.find(' ', i);
    if (j == std::string_view::npos) j = kRiskyList.size();
    // Skips the empty piece that two blanks in a row would give. The last entry has no blank after
    // it, so its end is taken from the list's size above.
    if (j > i) out.emplace(kRiskyList.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

const std::set<std::string, std::less<>> kRiskyExt = buildRisky();

// The last path element of a name as the desktop sees it: white space trimmed, then trailing
// dots and spaces (which Windows ignores), lower case.
std::string lastElement(std::string_view name) {
  std::string_view s = trimSpace(name);
  while (!s.empty() && (s.back() == '.' || s.back() == ' ')) s.remove_suffix(1);
  // The list is in lower case and looked up exactly, so the name must be lowered too:
  // "/a/Setup.EXE. " becomes "setup.exe". A name ending in a slash gives "".
  std::string low = toLower(s);
  const size_t slash = low.find_last_of("/\\");
  return slash == std::string::npos ? low : low.substr(slash + 1);
}

std::string sysMessage(int err) { return std::generic_category().message(err); }

// Takes the text from the last dot on, dot included: "archive.tar.gz" gives ".gz".
std::string extOf(const std::string& element) {
  const size_t dot = element.rfind('.');
  return dot == std::string::npos ? std::string() : element.substr(dot);
}

}  // namespace

std::string randomBytes(size_t n) {
  std::string out(n, '\0');
  size_t got = 0;
  while (got < n) {
    // getrandom may return fewer bytes than asked for or be interrupted by a signal, so the loop
    // carries on from `got`.
    const ssize_t r = getrandom(out.data() + got, n - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      std::abort();
    }
    got += size_t(r);
  }
  return out;
}

std::string RandomKey() { return base64URLEncode(randomBytes(32)); }

// 18 is a multiple of 3, so the 24 characters need no "=" padding.
std::string Nonce() { return base64Encode(randomBytes(18)); }

bool RiskyToOpen(std::string_view name) {
  const std::string element = lastElement(name);
  // Tested before the extension, since "notes.txt:evil" would give ".txt:evil", which is not on
  // the list.
  if (element.find(':') != std::string::npos) return true;
  const std::string ext = extOf(element);
  return !ext.empty() && kRiskyExt.contains(ext);
}

bool absLocal(std::string_view path) {
  // The length 3 is needed because the literal begins with a NUL; without it the view would be
  // empty and nothing would be refused.
  if (path.empty() || path.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos)
    return false;
  return path.front() == '/';
}

Status CheckOpenPath(std::string_view path) {
  if (!absLocal(path)) return fail("open_fail", "not a local path");
  if (!RiskyToOpen(path)) return {};
  return fail("open_risky", extOf(lastElement(path)));
}

Status CheckOpenFolder(std::string_view path) {
  if (!absLocal(path)) return fail("open_fail", "not a local path");
  struct stat st {};
  // stat follows symbolic links, so a link to a folder is accepted. The copy into a string
  // supplies the terminating NUL that a view need not have.
  if (::stat(std::string(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return fail("open_fail", "not a folder");
  return {};
}

Status RestrictDir(const std::string& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return fail("restrict_fail", dir + ": " + sysMessage(errno));
  // stat succeeded here and set no errno, so the matching code is given by hand.
  if (!S_ISDIR(st.st_mode)) return fail("restrict_fail", dir + ": " + sysMessage(ENOTDIR));
  if (::chmod(dir.c_str(), 0700) != 0) return fail("restrict_fail", dir + ": " + sysMessage(errno));
  return {};
}

}  // namespace brinmar
