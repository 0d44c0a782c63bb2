#include "platform/encoded.h"

#include <fmt/format.h>
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/mux.h"
#include "platform/text.h"

namespace brinmar {
namespace {

// Static bytes are compressed once, at zlib's default (level 9 gains 0.1 % on the planner page
// and takes a third longer).
constexpr int kOnceLevel = 6;
// A dynamic reply is compressed on every request.
constexpr int kEachLevel = 1;
constexpr size_t kMinCompressed = 1024;

// Raw deflate of `in`, ending on a byte boundary: with a final block when `last`, else with an
// empty stored block (a sync flush), so another raw stream may follow it.
std::string deflateRawPiece(std::string_view in, int level, bool last) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string out(deflateBound(&z, uLong(in.size())) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = uInt(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  if (rc != (last ? Z_STREAM_END : Z_OK) || z.avail_in != 0) return {};
  return out;
}

unsigned long crcOf(std::string_view s) {
  return crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(s.data()), uInt(s.size()));
}

void putLE32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xff);
}

// A gzip member around raw deflate data: no name, no time, OS unknown.
std::string gzipMember(std::initializer_list<std::string_view> deflated, unsigned long crc,
                       uint64_t size) {
  static constexpr char kHead[] = {'\x1f', '\x8b', 8, 0, 0, 0, 0, 0, 0, '\xff'};
  size_t n = sizeof kHead + 8;
  for (std::string_view d : deflated) n += d.size();
  std::string out;
  out.reserve(n);
  out.append(kHead, sizeof kHead);
  for (std::string_view d : deflated) out.append(d);
  putLE32(out, uint32_t(crc));
  putLE32(out, uint32_t(size));
  return out;
}

std::string etagOf(std::string_view bytes) {
  uint64_t h = 14695981039346656037ull;
  for (const unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return fmt::format("\"{:016x}-{:x}\"", h, bytes.size());
}

}  // namespace

bool compressibleType(std::string_view type) {
  type = trimSpace(type.substr(0, type.find(';')));
  const std::string t = asciiLower(type);
  if (t.starts_with("text/")) return t != "text/event-stream";
  return t == "application/json" || t == "application/javascript" || t == "application/xml" ||
         t == "image/svg+xml" || t == "application/xhtml+xml" || t.ends_with("+json");
}

namespace {

void putBody(httplib::Response& res, std::string body, bool gz, const std::string& type) {
  putHeader(res, "Vary", "Accept-Encoding");
  if (gz) {
    putHeader(res, "Content-Encoding", "gzip");
  } else {
    res.headers.erase("Content-Encoding");
  }
  res.status = 200;
  res.headers.erase("Content-Type");
  if (!type.empty()) putHeader(res, "Content-Type", type);
  res.body = std::move(body);
}

}  // namespace

bool takesGzip(const httplib::Request& req) {
  bool gzip = false, star = false, gzipNamed = false;
  const std::string accept = req.get_header_value("Accept-Encoding");
  std::string_view rest = accept;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    std::string_view item = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    const size_t semi = item.find(';');
    const std::string name = asciiLower(trimSpace(item.substr(0, semi)));
    bool refused = false;
    if (semi != std::string_view::npos) {
      std::string_view params = item.substr(semi + 1);
      while (!params.empty()) {
        const size_t s = params.find(';');
        const std::string p = asciiLower(trimSpace(params.substr(0, s)));
        params = s == std::string_view::npos ? std::string_view() : params.substr(s + 1);
        if (!p.starts_with("q=")) continue;
        // q is at most three decimals: only zero in every digit refuses.
        refused = p.substr(2).find_first_not_of("0.") == std::string::npos;
      }
    }
    if (name == "gzip" || name == "x-gzip") {
      gzipNamed = true;
      gzip = !refused;
    } else if (name == "*") {
      star = !refused;
    }
  }
  return gzipNamed ? gzip : star;
}

std::string gzipText(std::string_view bytes, int level) {
  const std::string d = deflateRawPiece(bytes, level, true);
  if (d.empty()) return {};
  return gzipMember({d}, crcOf(bytes), bytes.size());
}

const Encoded& encodedOnce(std::string_view bytes) {
  struct Slot {
    std::once_flag once;
    Encoded e;
  };
  static std::mutex mu;
  static std::unordered_map<const char*, std::unique_ptr<Slot>> slots;
  Slot* slot = nullptr;
  {
    std::lock_guard lock(mu);
    auto& s = slots[bytes.data()];
    if (!s) s = std::make_unique<Slot>();
    slot = s.get();
  }
  // Compressing takes the only lock of these bytes, not the table's.
  std::call_once(slot->once, [&] {
    slot->e.plain = bytes;
    slot->e.gz = gzipText(bytes, kOnceLevel);
    slot->e.tag = etagOf(bytes);
  });
  return slot->e;
}

void encodedOut(const httplib::Request& req, httplib::Response& res, const Encoded& e,
                const std::string& type) {
  // Images, fonts and archives are packed already.
  const bool gz = takesGzip(req) && !e.gz.empty() && compressibleType(type);
  putBody(res, gz ? e.gz : std::string(e.plain), gz, type);
}

GzSplice::GzSplice(std::string before, std::string after) {
  before_.deflated = deflateRawPiece(before, kOnceLevel, false);
  before_.crc = crcOf(before);
  before_.text = std::move(before);
  after_.deflated = deflateRawPiece(after, kOnceLevel, true);
  after_.crc = crcOf(after);
  after_.text = std::move(after);
}

std::string GzSplice::plain(std::string_view middle) const {
  std::string out;
  out.reserve(before_.text.size() + middle.size() + after_.text.size());
  out.append(before_.text).append(middle).append(after_.text);
  return out;
}

std::string GzSplice::gzip(std::string_view middle) const {
  const std::string mid = deflateRawPiece(middle, 6, false);
  unsigned long crc = crc32_combine(before_.crc, crcOf(middle), z_off_t(middle.size()));
  crc = crc32_combine(crc, after_.crc, z_off_t(after_.text.size()));
  return gzipMember({before_.deflated, mid, after_.deflated}, crc,
                    before_.text.size() + middle.size() + after_.text.size());
}

void GzSplice::out(const httplib::Request& req, httplib::Response& res, std::string_view middle,
                   const std::string& type) const {
  const bool gz = takesGzip(req) && !before_.deflated.empty() && !after_.deflated.empty();
  putBody(res, gz ? gzip(middle) : plain(middle), gz, type);
}

void finishEncoding(const httplib::Request& req, httplib::Response& res) {
  // Unset, the status becomes 200 (206 with a range, which is cut from the body as it stands).
  const bool ok = (res.status == -1 && req.ranges.empty()) || (res.status >= 200 && res.status < 300);
  if (ok && res.body.size() >= kMinCompressed &&
      !res.has_header("Content-Encoding") && compressibleType(res.get_header_value("Content-Type")) &&
      takesGzip(req)) {
    std::string gz = gzipText(res.body, kEachLevel);
    if (gz.size() > 18 && gz.size() < res.body.size()) {
      res.body = std::move(gz);
      putHeader(res, "Content-Encoding", "gzip");
      putHeader(res, "Vary", "Accept-Encoding");
    }
  }
  // The request object is the library's own, not const: with no Accept-Encoding left, the
  // library writes every reply as it stands.
  const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
}

}  // namespace brinmar
