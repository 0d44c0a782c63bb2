/*
 * Encrypts secrets with AES-256-GCM under a key file in the configuration folder and stores them
 * as prefixed base64 text. Protecting loads the key, creating it if need be, then seals;
 * unprotecting checks the prefix, loads the key without creating one, then unseals. The key
 * helpers return an error text, so an empty optional means success there, whereas for seal and
 * unseal it means failure. The key is not cached: each call that needs it reads the file again.
 */
#include "platform/secret.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <system_error>

#include "platform/base64.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/secure.h"

namespace brinmar {
namespace {

constexpr std::string_view kPrefix = "dpapi:";
constexpr std::string_view kOldPrefix = "b64:";
constexpr size_t kKeyLen = 32, kNonceLen = 12, kTagLen = 16;

std::string sysMessage(int err) { return std::generic_category().message(err); }

// A key in memory; wiped when dropped.
struct Key {
  std::string bytes;
  // OPENSSL_cleanse is used because a plain memset of memory about to be freed may be optimised
  // away.
  ~Key() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

// Makes the folder (mode 0700) when missing; an existing one must be a folder of ours and
// is narrowed to 0700.
std::optional<std::string> ensureDir(const std::string& dir) {
  // An existing entry is not an error yet; the checks below decide whether it will do. mkdir makes
  // one level only, which is why loadKey calls this for the base folder first and then for its
  // subfolder.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return dir + ": " + sysMessage(errno);
  struct stat st {};
  // lstat does not follow a symbolic link, so a link in place of the folder fails the S_ISDIR test
  // even when it points to a folder.
  if (::lstat(dir.c_str(), &st) != 0) return dir + ": " + sysMessage(errno);
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return dir + ": not a folder of ours";
  if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0)
    return dir + ": " + sysMessage(errno);
  return std::nullopt;
}

// Reads the key file; an error text when it is missing, unsafe or of the wrong size.
std::optional<std::string> readKey(const std::string& path, Key& key, bool& missing) {
  missing = false;
  // With O_NOFOLLOW a symbolic link at this path makes open fail with an error other than ENOENT.
  // `missing` then stays false and loadKey does not go on to create a key.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    missing = errno == ENOENT;
    return path + ": " + sysMessage(errno);
  }
  struct stat st {};
  std::optional<std::string> err;
  // The checks use the open descriptor rather than the path, so they describe the very file that
  // is read below, even if the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0) {
    err = path + ": " + sysMessage(errno);
  } else if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0 ||
             st.st_size != off_t(kKeyLen)) {
    err = path + ": wrong size or permissions, not used";
  } else {
    key.bytes.assign(kKeyLen, '\0');
    size_t got = 0;
    // read may deliver fewer bytes than asked, so the loop continues from `got`. A signal only
    // causes a retry; end of file or an error leaves `got` short, which is reported below.
    while (got < kKeyLen) {
      const ssize_t n = ::read(fd, key.bytes.data() + got, kKeyLen - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += size_t(n);
    }
    if (got != kKeyLen) err = path + ": short read";
  }
  ::close(fd);
  return err;
}

// Writes a new key to a private temporary file and links it into place, so a concurrent
// first use by another process sees either no key or a whole one (and both use the winner).
std::optional<std::string> createKey(const std::string& path) {
  const std::string tmp = path + ".tmp" + std::to_string(::getpid());
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return tmp + ": " + sysMessage(errno);
  Key fresh{randomBytes(kKeyLen)};
  // The bytes are synced before the file is linked, so the final name is not given to a key that
  // has yet to reach the disk.
  const bool ok = ::write(fd, fresh.bytes.data(), kKeyLen) == ssize_t(kKeyLen) && ::fsync(fd) == 0;
  // Kept here because close may change errno before the message is built.
  const int werr = errno;
  ::close(fd);
  std::optional<std::string> err;
  // link, unlike rename, does not replace an existing file. EEXIST therefore means another process
  // finished first and counts as success; the temporary name is removed in either case.
  if (!ok)
    err = tmp + ": " + sysMessage(werr);
  else if (::link(tmp.c_str(), path.c_str()) != 0 && errno != EEXIST)
    err = path + ": " + sysMessage(errno);
  ::unlink(tmp.c_str());
  return err;
}

// The key, made on first use when `create` is set; an error text otherwise.
std::optional<std::string> loadKey(Key& key, bool create) {
  const std::string path = secretKeyPath();
  if (path.empty()) return "no configuration folder";
  bool missing = false;
  auto err = readKey(path, key, missing);
  // Only an absent file leads to creation. A key file that was refused is left alone, since a new
  // key could not open the values sealed under the old one.
  if (!err || !missing || !create) return err;
  const std::string base = appDataDir();
  if (auto e = ensureDir(base)) return e;
  if (auto e = ensureDir(base + "/brinmar")) return e;
  if (auto e = createKey(path)) return e;
  // Read back from disk rather than taken from createKey, because the file may hold the key of
  // another process that won the race.
  return readKey(path, key, missing);
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::optional<std::string> seal(const Key& key, std::string_view plain) {
  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  if (!ctx) return std::nullopt;
  // A fresh nonce for each call: GCM loses its protection when a nonce is used twice under one
  // key.
  std::string out = randomBytes(kNonceLen);
  // The buffer gets its final size before `u` is taken, so the pointer stays valid. A 5-byte
  // secret makes 33 bytes: nonce at 0, ciphertext at 12, tag at 17.
  out.resize(kNonceLen + plain.size() + kTagLen);
  auto* u = reinterpret_cast<unsigned char*>(out.data());
  int len = 0, fin = 0;
  if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                         reinterpret_cast<const unsigned char*>(key.bytes.data()), u) != 1 ||
      EVP_EncryptUpdate(ctx.get(), u + kNonceLen, &len,
                        reinterpret_cast<const unsigned char*>(plain.data()),
                        int(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), u + kNonceLen + len, &fin) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, int(kTagLen),
                          u + kNonceLen + plain.size()) != 1)
    return std::nullopt;
  return out;
}

std::optional<std::string> unseal(const Key& key, std::string_view box) {
  // Keeps the subtraction for `n` from wrapping around. Exactly 28 bytes is accepted and means an
  // empty plaintext.
  if (box.size() < kNonceLen + kTagLen) return std::nullopt;
  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  if (!ctx) return std::nullopt;
  const auto* u = reinterpret_cast<const unsigned char*>(box.data());
  const size_t n = box.size() - kNonceLen - kTagLen;
  std::string plain(n, '\0');
  auto* p = reinterpret_cast<unsigned char*>(plain.data());
  unsigned char tag[kTagLen];
  std::copy(u + kNonceLen + n, u + box.size(), tag);
  int len = 0, fin = 0;
  // The tag is compared only in EVP_DecryptFinal_ex, so the bytes in `plain` are unverified until
  // then. On failure they are wiped and not returned.
  if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                         reinterpret_cast<const unsigned char*>(key.bytes.data()), u) != 1 ||
      EVP_DecryptUpdate(ctx.get(), p, &len, u + kNonceLen, int(n)) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, int(kTagLen), tag) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), p + len, &fin) != 1) {
    OPENSSL_cleanse(plain.data(), plain.size());
    return std::nullopt;
  }
  return plain;
}

}  // namespace

std::string secretKeyPath() {
  const std::string base = appDataDir();
  return base.empty() ? std::string() : base + "/brinmar/secret.key";
}

std::string protectSecret(std::string_view secret) {
  // An empty secret returns before loadKey, so it does not cause a key file to be made.
  if (secret.empty()) return {};
  Key key;
  if (auto err = loadKey(key, true)) {
    logf("secret: protect failed: {}", *err);
    return {};
  }
  auto box = seal(key, secret);
  if (!box) {
    logf("secret: protect failed: cipher error");
    return {};
  }
  return std::string(kPrefix) + base64Encode(*box);
}

std::string unprotectSecret(std::string_view stored) {
  if (stored.starts_with(kOldPrefix))
    return base64Decode(stored.substr(kOldPrefix.size())).value_or("");
  if (!stored.starts_with(kPrefix)) return {};
  auto box = base64Decode(stored.substr(kPrefix.size()));
  if (!box || box->empty()) return {};
  Key key;
  // A newly made key could not open an existing value, so a missing key is a failure here rather
  // than a reason to create one.
  if (auto err = loadKey(key, false)) {
    logf("secret: unprotect failed: {}", *err);
    return {};
  }
  return unseal(key, *box).value_or("");
}

MigratedSecret migrateSecret(std::string_view stored) {
  MigratedSecret m;
  m.plain = unprotectSecret(stored);
  // Other values are handed back unchanged, even when they could not be opened and `plain` is "".
  // A value whose key is unavailable for now is thus not lost.
  if (!stored.starts_with(kOldPrefix)) {
    m.stored = std::string(stored);
    return m;
  }
  m.stored = protectSecret(m.plain);
  m.changed = true;
  return m;
}

}  // namespace brinmar
