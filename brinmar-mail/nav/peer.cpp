// The ship-LAN peers: the key, the sealed envelope, the ship test, peer.json and the
// settings side of the service.

#include <arpa/inet.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "core/store.h"
#include "nav/mailpos.h"
#include "nav/navsvc.h"
#include "platform/base64.h"
#include "platform/gate.h"
#include "platform/listener.h"
#include "platform/log.h"
#include "platform/names.h"
#include "platform/secret.h"
#include "platform/secure.h"
#include "platform/text.h"

namespace brinmar {
namespace {

// Digits and capitals without 0, 1, I, L and O, 31 in all. newPeerKey takes b % 31 as an index and
// fmtPeerKey refuses other characters, so changing the set makes keys already in use invalid.
constexpr std::string_view kKeyAlphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
// The key derivation's salt and count: the same on every PC of the ship.
constexpr std::string_view kKeyLabel = "brinmar-peer-v1";
static_assert(kKeyLabel.size() == 15);
// Changing this or the label changes the secret made from every key, so PCs with different values
// no longer accept each other's envelopes.
constexpr int kKeyRounds = 100'000;
constexpr int kDefPort = 48680;

// The trimmed text cut to n code points.
std::string cut(std::string_view s, size_t n) {
  // Trimmed first so that leading blanks don't use up the n, and again because the cut may fall
  // just after a space.
  return std::string(trimSpace(firstRunes(trimSpace(s), n)));
}

std::string hostName() {
  // One byte is held back so that a name filling the buffer still ends in a zero.
  char buf[256] = {};
  if (::gethostname(buf, sizeof(buf) - 1) != 0) return "";
  return cut(buf, 24);
}

// The dotted IPv4 address of an IPv4 or ::ffff:a.b.c.d text; none for anything else.
std::optional<in_addr> ipv4Of(std::string_view s) {
  // inet_pton needs a terminated string, which a string_view doesn't promise.
  const std::string t(s);
  in_addr v4{};
  if (::inet_pton(AF_INET, t.c_str(), &v4) == 1) return v4;
  in6_addr v6{};
  if (::inet_pton(AF_INET6, t.c_str(), &v6) == 1 && IN6_IS_ADDR_V4MAPPED(&v6)) {
    std::memcpy(&v4, v6.s6_addr + 12, 4);
    return v4;
  }
  return std::nullopt;
}

}  // namespace

std::string dottedIPv4(std::string_view s) {
  auto v4 = ipv4Of(s);
  if (!v4) return "";
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &*v4, text, sizeof(text));
  return text;
}

bool lanIP(std::string_view addr) {
  auto v4 = ipv4Of(addr);
  if (!v4) return false;
  // The address is in network byte order, so it is turned round before the shifts. The tests cover
  // 10/8, 172.16/12, 192.168/16, loopback 127/8 and link-local 169.254/16. For 172.31.x.x the top
  // 12 bits are 172 and 31 >> 4 = 1, a match; 172.32 gives 2 and fails.
  const uint32_t a = ntohl(v4->s_addr);
  return (a >> 24) == 10 || (a >> 20) == (172u << 4 | 1) || (a >> 16) == (192u << 8 | 168) ||
         (a >> 24) == 127 || (a >> 16) == (169u << 8 | 254);
}

bool peerShip::ok() const { return !trimSpace(imo).empty() || !vesselWords(name).empty(); }

void to_json(Json& j, const peerShip& s) {
  j = Json::object();
  putText(j, "imo", s.imo);
  putText(j, "name", s.name);
}

void from_json(const Json& j, peerShip& s) {
  jread(j, "imo", s.imo);
  jread(j, "name", s.name);
}

// When both sides have an IMO number it alone decides, even if the names agree. Otherwise the
// names are compared without regard to case or spacing, and two empty names never match.
bool sameShip(const peerShip& a, const peerShip& b) {
  const std::string_view ia = trimSpace(a.imo), ib = trimSpace(b.imo);
  if (!ia.empty() && !ib.empty()) return ia == ib;
  const std::string na = vesselWords(a.name);
  return !na.empty() && na == vesselWords(b.name);
}

// Removes the separators people type and upper-cases; it doesn't check length or alphabet, which
// fmtPeerKey does.
std::string normPeerKey(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != '-' && c != '_') out += (c >= 'a' && c <= 'z') ? char(c - 32) : c;
  return out;
}

// "abcd efgh-jkmn" gives "ABCD-EFGH-JKMN"; anything that isn't 12 letters of the alphabet gives
// "", which callers take as no key.
std::string fmtPeerKey(std::string_view s) {
  const std::string k = normPeerKey(s);
  if (k.size() != 12 ||
      !std::all_of(k.begin(), k.end(), [](char c) { return kKeyAlphabet.find(c) != kKeyAlphabet.npos; }))
    return "";
  return k.substr(0, 4) + "-" + k.substr(4, 4) + "-" + k.substr(8, 4);
}

std::string newPeerKey() {
  // Bytes of 248 and above are dropped: 248 = 8 × 31, so every letter is equally likely.
  std::string k;
  // Dropped bytes can leave a batch of 16 with fewer than 12 letters, so the outer loop draws
  // again until the key is full.
  while (k.size() < 12)
    for (unsigned char b : randomBytes(16))
      if (b < 248 && k.size() < 12) k += kKeyAlphabet[b % 31];
  return fmtPeerKey(k);
}

std::string normPeerAddr(std::string_view s, int defPort) {
  s = trimSpace(s);
  if (s.empty()) return "";
  std::string_view host = s, port;
  bool split = false;
  // host:port as it is usually split: [v6]:port, or one colon only.
  if (s.front() == '[') {
    const size_t close = s.find(']');
    if (close != s.npos && close + 1 < s.size() && s[close + 1] == ':') {
      host = s.substr(1, close - 1);
      port = s.substr(close + 2);
      split = true;
    }
  } else if (const size_t colon = s.rfind(':'); colon != s.npos && s.find(':') == colon) {
    host = s.substr(0, colon);
    port = s.substr(colon + 1);
    split = true;
  }
  int p = defPort;
  if (split) {
    // Digits only and five at most, so stoi below can't throw; 99999 gets through here and fails
    // the range test.
    if (port.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return "";
    p = std::stoi(std::string(port));
  }
  if (p < 1 || p > 65535) return "";
  const std::string ip = dottedIPv4(host);
  return ip.empty() ? "" : ip + ":" + std::to_string(p);
}

int peerKeyRounds() { return kKeyRounds; }

std::string peerSecret(std::string_view key) {
  // Normalised first, so a key gives the same 32 bytes with or without dashes and in either case.
  const std::string pw = normPeerKey(key);
  std::string out(32, '\0');
  if (PKCS5_PBKDF2_HMAC(pw.data(), int(pw.size()),
                        reinterpret_cast<const unsigned char*>(kKeyLabel.data()),
                        int(kKeyLabel.size()), kKeyRounds, EVP_sha256(), int(out.size()),
                        reinterpret_cast<unsigned char*>(out.data())) == 1)
    return out;
  const std::string text = std::string(kKeyLabel) + "|" + pw;
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
         reinterpret_cast<unsigned char*>(out.data()));
  return out;
}

std::string peerMAC(std::string_view secret, std::string_view kind, std::string_view payload) {
  std::string msg;
  msg.reserve(kind.size() + 1 + payload.size());
  // The kind is part of what is signed, so a payload sealed as one kind doesn't verify as another.
  // The line feed marks where it ends.
  msg.append(kind).append("\n").append(payload);
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  HMAC(EVP_sha256(), secret.data(), int(secret.size()),
       reinterpret_cast<const unsigned char*>(msg.data()), msg.size(), md, &n);
  return hexEncode(std::string_view(reinterpret_cast<const char*>(md), n));
}

std::string peerSeal(std::string_view secret, std::string_view kind, const peerShip& ship,
                     const Json& value) {
  // The MAC is taken over the base64 text itself, so the receiver checks exactly the characters it
  // got and needn't reproduce the JSON's key order or spacing.
  const std::string p = base64Encode(jsonText(value));
  const Json env = {{"s", ship}, {"p", p}, {"h", peerMAC(secret, kind, p)}};
  return jsonText(env);
}

// `target` is written only when every step has passed. The order sets the error: an unreadable
// envelope first, then another ship, then the MAC, and the payload is decoded only after that.
// Once the ship has been read it is returned even with an error, so a caller can tell whose
// envelope was refused.
peerOpened peerOpen(std::string_view secret, std::string_view kind, const peerShip& own,
                    std::string_view data, Json& target) {
  std::optional<Json> env = jsonParse(data);
  std::string p, h;
  peerShip s;
  try {
    if (!env || !env->is_object()) return {{}, errPeerBadSig};
    jread(*env, "p", p);
    jread(*env, "h", h);
    jread(*env, "s", s);
  } catch (const std::exception&) {
    return {{}, errPeerBadSig};
  }
  if (p.empty() || h.empty()) return {{}, errPeerBadSig};
  if (!sameShip(own, s)) return {s, errPeerShip};
  if (!constEq(peerMAC(secret, kind, p), asciiLower(h))) return {s, errPeerBadSig};
  auto raw = base64Decode(p);
  std::optional<Json> v = raw ? jsonParse(*raw) : std::nullopt;
  if (!v) return {s, errPeerBadSig};
  target = std::move(*v);
  return {s, {}};
}

// Makes any configuration usable, filling in what is empty or out of range. The port has to be
// settled before the peers, as it completes addresses given without one.
void PeerConfig::normalize() {
  if (port < 1 || port > 65535) port = kDefPort;
  // Written as a negated range so that a NaN also falls back to 3.
  if (!(staleH > 0 && staleH <= 72)) staleH = 3;
  name = cut(name, 24);
  if (name.empty()) name = hostName();
  if (name.empty()) name = "Brinmar";
  key = fmtPeerKey(key);
  if (key.empty()) key = newPeerKey();
  if (id.empty()) id = newID();
  bind = std::string(trimSpace(bind));
  std::vector<std::string> list;
  for (const std::string& p : peers)
    if (std::string a = normPeerAddr(p, port);
        !a.empty() && std::find(list.begin(), list.end(), a) == list.end())
      list.push_back(std::move(a));
  peers = std::move(list);
}

// Writes the key as it stands in memory; saveCfg replaces it with its protected form before the
// file is written.
void to_json(Json& j, const PeerConfig& c) {
  j = Json{{"share", c.share}, {"take", c.take},   {"name", c.name},     {"key", c.key},
           {"port", c.port},   {"bind", c.bind},   {"peers", c.peers},   {"staleH", c.staleH},
           {"noMail", c.noMail}, {"id", c.id}};
}

void from_json(const Json& j, PeerConfig& c) {
  jread(j, "share", c.share);
  jread(j, "take", c.take);
  jread(j, "name", c.name);
  jread(j, "key", c.key);
  jread(j, "port", c.port);
  jread(j, "bind", c.bind);
  jread(j, "peers", c.peers);
  jread(j, "staleH", c.staleH);
  jread(j, "noMail", c.noMail);
  jread(j, "id", c.id);
}

void to_json(Json& j, const peerInfo& p) {
  j = jobject(15);
  j["addr"] = p.addr;
  putText(j, "id", p.id);
  putText(j, "name", p.name);
  j["manual"] = p.manual;
  j["share"] = p.share;
  j["take"] = p.take;
  j["keyOk"] = p.keyOk;
  j["badKey"] = p.badKey;
  j["seen"] = p.seen;
  j["lastFetch"] = p.lastFetch;
  j["fetchOk"] = p.fetchOk;
  putText(j, "err", p.err);
  if (p.last) j["last"] = *p.last;
  j["got"] = p.got;
  j["clockSec"] = p.clockSec;
}

// Leaves a complete configuration with a fresh key and id even if load is never called; nothing is
// saved here.
peerSvc::peerSvc(gpsSvc* g, std::function<peerShip()> s) : gps(g), ship(std::move(s)) {
  cfg.normalize();
  derive();
}

std::unique_ptr<peerSvc> newPeerSvc(gpsSvc* gps, std::function<peerShip()> ship) {
  return std::make_unique<peerSvc>(gps, std::move(ship));
}

// The derivation is slow on purpose: it runs at the first use of a new key, not for every
// key a start or reset makes, and without the lock.
void peerSvc::derive() { secret.clear(); }

// Works on a copy of the key while unlocked. The result is kept only if the key is still the same
// afterwards, so a change in between can't leave the old key's secret stored with the new key;
// that one caller still gets the secret of the key it started with.
std::string peerSvc::keySecret() {
  openKey();
  std::string key;
  {
    std::lock_guard lock(mu);
    if (!secret.empty()) return secret;
    keyNow();
    key = cfg.key;
  }
  std::string s = peerSecret(key);
  std::lock_guard lock(mu);
  if (cfg.key == key) secret = s;
  return s;
}

void peerSvc::load() {
  std::lock_guard lock(mu);
  // The constructor has already made a key and an id. Clearing them lets an empty one after the
  // read mean that the file gave none.
  cfg.key.clear();
  cfg.id.clear();
  sealed.clear();
  loadJSON("peer.json", cfg);
  // A protected key is set aside and opened at first use, so loading doesn't wait for it.
  if (cfg.key.starts_with("dpapi:")) sealed = std::exchange(cfg.key, "");
  // Must be worked out before normalize, which fills both gaps and would hide them.
  const bool needSave = cfg.id.empty() || (sealed.empty() && fmtPeerKey(cfg.key).empty());
  cfg.normalize();
  if (!sealed.empty()) cfg.key.clear();  // normalize made one in its place
  derive();
  for (const std::string& a : cfg.peers) peers[a] = peerInfo{.addr = a, .manual = true};
  if (needSave) (void)saveCfg();  // logged; unsaved, the next start makes them anew
}

// Unprotects without holding the lock. The comparison at the end makes sure that, of several
// callers doing this at once, only the first takes the key, and that a box replaced meanwhile
// isn't overwritten by an old result.
void peerSvc::openKey() {
  std::string box;
  {
    std::lock_guard lock(mu);
    if (sealed.empty()) return;
    box = sealed;
  }
  const std::string plain = unprotectSecret(box);
  std::lock_guard lock(mu);
  if (sealed == box) takeKey(plain);  // else opened or replaced meanwhile
}

// The same under the lock, which the caller already holds, for the case that a box is still there
// or came back.
void peerSvc::keyNow() {
  if (!sealed.empty()) takeKey(unprotectSecret(sealed));
}

void peerSvc::takeKey(std::string_view plain) {
  // Has to come first: saveCfg below calls keyNow, which would otherwise find the box again and
  // return here without end.
  sealed.clear();
  cfg.key = fmtPeerKey(plain);
  derive();
  if (!cfg.key.empty()) return;
  cfg.key = newPeerKey();
  (void)saveCfg();  // logged; unsaved, the next start makes one anew
}

brinmar::Status peerSvc::saveCfg() {
  // Called with the lock held. A key still in its box must be opened first, or the empty cfg.key
  // would be written over it.
  keyNow();
  Json j = cfg;
  j["key"] = protectSecret(cfg.key);
  auto st = saveJSON("peer.json", j);
  if (!st) logf("save peer.json: {}", st.error().text());
  return st;
}

PeerConfig peerSvc::Config() {
  openKey();
  std::lock_guard lock(mu);
  keyNow();  // sealed again by a load meanwhile
  return cfg;
}

// Needs no key, so unlike Config it doesn't open the box.
double peerSvc::StaleH() {
  std::lock_guard lock(mu);
  return cfg.staleH;
}

bool peerSvc::MailOff() {
  std::lock_guard lock(mu);
  return cfg.noMail;
}

// The service is stopped during the change and started again whether or not the save worked. A
// configuration without a valid key gets a new one from normalize, which then counts as a key
// change.
brinmar::Status peerSvc::SetConfig(PeerConfig c) {
  Stop();
  c.normalize();
  openKey();
  brinmar::Status saved;
  {
    std::lock_guard lock(mu);
    // cfg.key is empty while the key is boxed, and an unchanged key would then look changed.
    keyNow();
    const bool keyChanged = c.key != cfg.key;
    PeerConfig before = std::exchange(cfg, std::move(c));
    saved = saveCfg();
    if (!saved) {
      cfg = std::move(before);
    } else {
      applyCfg(keyChanged);
    }
  }
  Start();  // a refused save runs on as it was
  return saved;
}

// Called with the lock held, after the new configuration is saved. A new key makes earlier key
// results and errors meaningless, so they are cleared for every peer.
void peerSvc::applyCfg(bool keyChanged) {
  derive();
  if (keyChanged)
    for (auto& [_, p] : peers) {
      p.keyOk = p.badKey = false;
      p.err.clear();
    }
  // A hand-entered peer no longer listed is removed if it was never seen; one that was seen stays
  // as an ordinary peer with its data. erase returns the next entry, so the step forward is
  // skipped then.
  for (auto it = peers.begin(); it != peers.end();) {
    peerInfo& p = it->second;
    if (p.manual && std::find(cfg.peers.begin(), cfg.peers.end(), it->first) == cfg.peers.end()) {
      if (p.seen.isZero()) {
        it = peers.erase(it);
        continue;
      }
      p.manual = false;
    }
    ++it;
  }
  for (const std::string& a : cfg.peers) {
    // Keeps an entry that is already there, so a listed peer that was seen before retains its
    // state.
    auto [it, made] = peers.try_emplace(a, peerInfo{.addr = a});
    it->second.manual = true;
  }
}

void peerSvc::reset() {
  {
    // The caller holds App::mu, which a task may be waiting for (the ship identity): the run
    // is stopped here and its tasks and servers are finished by the next Start or Stop.
    std::lock_guard one(startMu);
    halt(false);
  }
  std::lock_guard lock(mu);
  // Emptied before saveCfg, which would otherwise open the old box and bring the old key back. The
  // new configuration has its own key and id, so the ship's other PCs need the new key.
  sealed.clear();
  cfg = PeerConfig{};
  cfg.normalize();
  derive();
  peers.clear();
  (void)saveCfg();  // logged; the reset of all data answers for its own files
}

}  // namespace brinmar
