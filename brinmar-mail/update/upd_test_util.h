#pragma once
// Tests: the test build's signing key, signed manifests, and a loopback stand-in of the update
// server (files by path with Range, 404, throttled, stalled, short and stale-range replies).

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base64.h"
#include "update/updfmt.h"

namespace brinmar {

using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// The key pair the test tree made at configure time; its public half is the build's key.
inline PKey testKey() {
  const std::string path = std::string(BRINMAR_BINARY_DIR) + "/upd-test-key.pem";
  FILE* f = std::fopen(path.c_str(), "r");
  EVP_PKEY* k = f ? PEM_read_PrivateKey(f, nullptr, nullptr, nullptr) : nullptr;
  if (f) std::fclose(f);
  return PKey(k, EVP_PKEY_free);
}
inline PKey otherKey() {
  EVP_PKEY* k = nullptr;
  EVP_PKEY_CTX* c = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
  if (c && EVP_PKEY_keygen_init(c) == 1) EVP_PKEY_keygen(c, &k);
  EVP_PKEY_CTX_free(c);
  return PKey(k, EVP_PKEY_free);
}
inline std::string pubKeyOf(EVP_PKEY* k) {
  std::string raw(32, '\0');
  size_t n = raw.size();
  EVP_PKEY_get_raw_public_key(k, reinterpret_cast<unsigned char*>(raw.data()), &n);
  return base64Encode(raw);
}
inline std::string signBytes(EVP_PKEY* k, std::string_view msg) {
  std::string sig(64, '\0');
  size_t n = sig.size();
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, k);
  EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &n,
                 reinterpret_cast<const unsigned char*>(msg.data()), msg.size());
  EVP_MD_CTX_free(ctx);
  return base64Encode(sig);
}
// A manifest of `version` for the executable bytes `exe`, signed with `k` (the test key when
// null).
inline Manifest signedManifest(std::string version, std::string_view exe, std::string url,
                               EVP_PKEY* k = nullptr) {
  Manifest m{.product = "Brinmar", .version = std::move(version), .url = std::move(url)};
  m.size = int64_t(exe.size());
  std::string_view rest = exe;
  m.sha256 = *SHA256Hex([&](char* b, size_t n) -> UpdResult<size_t> {
    const size_t k2 = std::min(n, rest.size());
    std::copy_n(rest.data(), k2, b);
    rest.remove_prefix(k2);
    return k2;
  });
  m.date = "2026-12-01";
  m.notesRu = "Исправления\nи улучшения";
  m.notesEn = "Fixes\nand improvements";
  PKey own = testKey();
  m.sig = signBytes(k ? k : own.get(), m.Signed());
  return m;
}
inline std::string sha256Of(std::string_view bytes) {
  return *SHA256Hex([&](char* b, size_t n) -> UpdResult<size_t> {
    const size_t k = std::min(n, bytes.size());
    std::copy_n(bytes.data(), k, b);
    bytes.remove_prefix(k);
    return k;
  });
}

// The stand-in update server on an ephemeral loopback port.
class UpdServer {
 public:
  struct File {
    std::string body;
    int status = 200;
    bool ignoreRange = false;               // answers a range request with the whole file (200)
    bool staleRange = false;                // answers a range request with 206 from byte 0
    int shortOnce = 0;                      // the next replies, this many, end one byte early
    size_t stallAfter = std::string::npos;  // stops sending after this many bytes, once
    size_t chunk = 0;                       // bytes per write (0: all at once)
  };

  UpdServer() {
    srv_.Get(R"(/(.*))",
             [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); });
    port_ = srv_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { srv_.listen_after_bind(); });
    while (!srv_.is_running()) std::this_thread::yield();  // a stop before the listen is lost
  }
  ~UpdServer() {
    {
      std::lock_guard lock(mu_);
      released_ = true;
    }
    cv_.notify_all();
    srv_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  void put(const std::string& path, File f) {
    std::lock_guard lock(mu_);
    files_[path] = std::move(f);
  }
  // "<path> <Range header>" of every request, in order.
  std::vector<std::string> log() {
    std::lock_guard lock(mu_);
    return log_;
  }

 private:
  void serve(const httplib::Request& req, httplib::Response& res) {
    std::unique_lock lock(mu_);
    const std::string range = req.get_header_value("Range");
    log_.push_back(req.path + " " + range);
    auto it = files_.find(req.path);
    if (it == files_.end()) {
      res.status = 404;
      return;
    }
    File& f = it->second;
    if (f.status != 200) {
      res.status = f.status;
      return;
    }
    size_t from = 0;
    bool partial = false;
    if (!range.empty() && !f.ignoreRange) {
      partial = true;
      from = f.staleRange ? 0 : std::stoul(range.substr(6));
    }
    std::string body = f.body.substr(std::min(from, f.body.size()));
    if (partial)
      res.set_header("Content-Range", "bytes " + std::to_string(from) + "-" +
                                          std::to_string(f.body.size() - 1) + "/" +
                                          std::to_string(f.body.size()));
    res.status = partial ? 206 : 200;
    size_t send = body.size();
    bool stall = false;
    if (f.shortOnce > 0 && send > 0) {
      --f.shortOnce;
      --send;
    }
    if (f.stallAfter < send) {
      send = f.stallAfter;
      f.stallAfter = std::string::npos;
      stall = true;
    }
    const size_t chunk = f.chunk ? f.chunk : body.size() + 1;
    lock.unlock();
    auto data = std::make_shared<std::string>(std::move(body));
    // Chunked, so the library applies no range of its own: what is sent is what we choose.
    res.set_chunked_content_provider(
        "application/octet-stream",
        [this, data, send, stall, chunk, off = size_t(0)](size_t, httplib::DataSink& sink) mutable {
          if (off >= send) {
            if (stall) {
              std::unique_lock l(mu_);
              cv_.wait(l, [this] { return released_; });
              return false;
            }
            sink.done();
            return true;
          }
          const size_t n = std::min(chunk, send - off);
          const bool ok = sink.write(data->data() + off, n);
          off += n;
          return ok;
        });
  }

  httplib::Server srv_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool released_ = false;
  std::map<std::string, File> files_;
  std::vector<std::string> log_;
};

}  // namespace brinmar
