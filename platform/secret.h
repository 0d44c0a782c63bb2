#pragma once
// Protection of the user's secrets (keys, tokens, passwords) before they go into a settings
// file: AES-256-GCM under a per-user key kept outside every data folder, so a copied data
// folder does not carry what opens it.
//
// Stored form: "dpapi:" + standard base64 of nonce (12 bytes) + ciphertext + tag (16 bytes).
// The key: 32 secure random bytes in $XDG_CONFIG_HOME/brinmar/secret.key (default
// ~/.config), folder mode 0700, file mode 0600, made on first protection. A key file of
// another size, or readable by others, or not a regular file of ours, is not used.

#include <string>
#include <string_view>

namespace brinmar {

// The stored form of a secret; "" for "". When protection fails the result is "" (the secret
// is then not stored) and the failure is logged, never the secret.
std::string protectSecret(std::string_view secret);

// The secret of a stored form: "dpapi:" values under our key; "b64:" values (an unprotected
// form of older settings files) decoded as they are. "" for anything else, a damaged or
// tampered value, or one made under another key.
std::string unprotectSecret(std::string_view stored);

// Reading a stored secret so that an unprotected "b64:" value never survives: `plain` is the
// secret; `stored` is what the settings file must hold now; `changed` says it differs from
// the input and must be written back. A "b64:" value is protected at once (its `stored` is ""
// when protection fails: the clear form is dropped, never kept).
struct MigratedSecret {
  std::string plain;
  std::string stored;
  bool changed = false;
};
MigratedSecret migrateSecret(std::string_view stored);

// Where the key lives ("" when the configuration folder is unknown).
std::string secretKeyPath();

}  // namespace brinmar
