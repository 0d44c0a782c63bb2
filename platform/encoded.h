#pragma once
// Compressed replies. The HTTP library would compress every reply of a text type itself, on each
// request, with brotli at its slowest level when the browser takes br (seconds for the planner's
// page): here static bytes are gzipped once and kept, a page with one changing part is joined from
// pieces gzipped once, and every other reply is gzipped at a fast level. serveAll applies
// finishEncoding after each handler, so the library is never left a reply to compress.

#include <httplib.h>

#include <string>
#include <string_view>

namespace brinmar {

// Whether the request's Accept-Encoding takes gzip: "gzip" (or "*") with no q of 0.
bool takesGzip(const httplib::Request& req);

// Whether a reply of this Content-Type is worth compressing: text/* (not an event stream), JSON,
// JavaScript, XML, SVG.
bool compressibleType(std::string_view type);

// One block of immutable bytes with its gzip form and its strong tag (FNV-1a of the bytes and
// their length, quoted).
struct Encoded {
  std::string_view plain;
  std::string gz;
  std::string tag;
};

// The Encoded of bytes that stay where they are for the life of the process (a packed file),
// made on first use and kept, by their address; any thread (one first user builds it, others of
// the same bytes wait).
const Encoded& encodedOnce(std::string_view bytes);

// Answers status 200 of `type` with the gzip form when the request takes gzip and the type is
// text (as finishEncoding counts it; "Content-Encoding: gzip"), else the bytes; "Vary:
// Accept-Encoding" either way.
void encodedOut(const httplib::Request& req, httplib::Response& res, const Encoded& e,
                const std::string& type);

// A page of fixed text around one part that changes per request: the text before and after it
// are gzipped once (here), and each reply's gzip is one member joined from them and the part.
class GzSplice {
 public:
  GzSplice() = default;
  GzSplice(std::string before, std::string after);
  // The whole page, plain.
  std::string plain(std::string_view middle) const;
  // The whole page as one gzip member.
  std::string gzip(std::string_view middle) const;
  // Answers status 200 of `type`: gzip when the request takes it, else plain; Vary as above.
  void out(const httplib::Request& req, httplib::Response& res, std::string_view middle,
           const std::string& type) const;

 private:
  struct Piece {
    std::string text, deflated;  // raw deflate ending on a byte boundary (last: final block)
    unsigned long crc = 0;
  };
  Piece before_, after_;
};

// The gzip of `bytes` at zlib level `level`.
std::string gzipText(std::string_view bytes, int level);

// The rule for what a handler left uncompressed: a successful body of at least 1 KiB of a text
// type (text/*, JSON, JavaScript, XML, SVG) is gzipped at level 1 when the request takes gzip.
// Then the request's Accept-Encoding is dropped so the library compresses nothing. `req` must be
// the library's own request (not const itself).
void finishEncoding(const httplib::Request& req, httplib::Response& res);

}  // namespace brinmar
