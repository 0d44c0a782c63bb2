#include "app/mailfile.h"

#include <openssl/rand.h>

#include <algorithm>
#include <map>

#include "platform/base64.h"
#include "platform/files.h"
#include "platform/mime.h"
#include "platform/mime_text.h"
#include "platform/msg_file.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

using brinmar::fail;
using brinmar::MailHeader;
using brinmar::Result;

constexpr int kMaxDepth = 32;     // multipart entities nested deeper are passed over
constexpr size_t kQPayload = 63;  // 75 characters of an encoded word less "=?utf-8?q?" and "?="

std::string baseName(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// 60 lower-case hex characters from 30 random bytes.
Result<std::string> newBoundary() {
  unsigned char b[30];
  if (RAND_bytes(b, sizeof b) != 1) return fail("write_fail", "no random bytes");
  return brinmar::hexEncode(std::string_view(reinterpret_cast<const char*>(b), sizeof b));
}

void header(std::string& out, std::string_view name, std::string_view value) {
  out += name;
  out += ": ";
  out += value;
  out += "\r\n";
}

// RFC 2047 Q encoding: characters safe in any header word stay, a blank becomes "_",
// every other byte "=XX"; words of at most 75 characters, never splitting a character.
std::string qWords(std::string_view text) {
  std::string out, word;
  auto flush = [&] {
    if (word.empty()) return;
    if (!out.empty()) out += ' ';
    out += "=?utf-8?q?" + word + "?=";
    word.clear();
  };
  for (size_t i = 0; i < text.size();) {
    size_t n = 1;  // bytes of this character
    const auto c0 = static_cast<unsigned char>(text[i]);
    if (c0 >= 0xC0) {
      while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
    }
    std::string enc;
    for (size_t k = i; k < i + n; ++k) {
      const auto c = static_cast<unsigned char>(text[k]);
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '!' ||
          c == '*' || c == '+' || c == '-' || c == '/') {
        enc += char(c);
      } else if (c == ' ') {
        enc += '_';
      } else {
        enc += '=';
        enc += brinmar::hexDigit(c >> 4, true);
        enc += brinmar::hexDigit(c, true);
      }
    }
    if (word.size() + enc.size() > kQPayload) flush();
    word += enc;
    i += n;
  }
  flush();
  return out;
}

bool allPrintable(std::string_view s, unsigned char lo, unsigned char hi) {
  for (unsigned char c : s)
    if (c < lo || c > hi) return false;
  return true;
}

bool isAtext(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'*+-/=?^_`{|}~").find(char(c)) != std::string_view::npos;
}

bool dotAtom(std::string_view s) {
  if (s.empty() || s.front() == '.' || s.back() == '.') return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '.' ? s[i + 1] == '.' : !isAtext(c)) return false;
  }
  return true;
}

std::string quotedStr(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string canonical(const brinmar::MailAddr& a) {
  const size_t at = a.addr.rfind('@');
  const std::string_view local = std::string_view(a.addr).substr(0, at);
  std::string addr = "<" + (dotAtom(local) ? std::string(local) : quotedStr(local)) +
                     std::string(std::string_view(a.addr).substr(at)) + ">";
  if (a.name.empty()) return addr;
  if (allPrintable(a.name, 0x20, 0x7E)) return quotedStr(a.name) + " " + addr;
  const bool special = a.name.find_first_of("\"(),.:;<>@[]#$%&'^`{|}~") != std::string::npos;
  return (special ? brinmar::encodeWords(a.name) : qWords(a.name)) + " " + addr;
}

// Every line end, a lone CR included, as LF.
std::string lfLines(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\r') {
      out += s[i];
    } else if (i + 1 >= s.size() || s[i + 1] != '\n') {
      out += '\n';
    }
  }
  return out;
}

bool isB64(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// The item and attachments of a .msg file's streams, read in one walk.
struct MsgRead {
  std::map<std::string, std::string> props;  // "IIIITTTT" → raw bytes
  std::string propStream;
  struct Att {
    std::string longName, shortName;  // "TTTT" + raw bytes
    std::optional<std::string> data;
    bool tooBig = false;
  };
  std::vector<Att> atts;
};

}  // namespace

std::string addrList(const std::vector<std::string>& list) {
  std::string out;
  for (const std::string& raw : list) {
    const std::string entry = brinmar::headerSafe(raw);
    std::string one;
    auto a = brinmar::parseAddress(entry, false);
    if (a && a->addr.find('@') != std::string::npos && !a->addr.starts_with('@')) {
      one = canonical(*a);
    } else {
      one = std::string(brinmar::trimSpace(entry));
    }
    if (one.empty()) continue;
    if (!out.empty()) out += ", ";
    out += one;
  }
  return out;
}

Result<std::string> BuildEML(const brinmar::Time& when, const Draft& d) {
  // Attachments are read first, so a missing one leaves nothing written.
  std::vector<std::pair<std::string, std::string>> files;  // base name, content
  for (const std::string& path : d.attach) {
    auto content = brinmar::readFile(path);
    if (!content) return fail("attach_missing", baseName(path));
    files.emplace_back(baseName(path), std::move(*content));
  }
  auto boundary = newBoundary();
  if (!boundary) return std::unexpected(boundary.error());

  std::string out;
  header(out, "X-Unsent", "1");
  if (!d.account.empty())
    if (const std::string from = addrList({d.account}); !from.empty()) header(out, "From", from);
  if (const std::string to = addrList(d.to); !to.empty()) header(out, "To", to);
  if (const std::string cc = addrList(d.cc); !cc.empty()) header(out, "Cc", cc);
  const std::string subject = brinmar::headerSafe(d.subject);
  if (!subject.empty())
    header(out, "Subject", allPrintable(subject, 32, 127) ? subject : qWords(subject));
  header(out, "Date", brinmar::rfc5322Date(when));
  if (const std::string irt = brinmar::headerSafe(d.inReplyTo); !irt.empty())
    header(out, "In-Reply-To", irt);
  header(out, "MIME-Version", "1.0");
  header(out, "X-Mailer", "Brinmar Docs 1.0.0");
  out += "Content-Type: multipart/mixed; boundary=" + *boundary + "\r\n\r\n";

  out += "--" + *boundary + "\r\n";
  out += "Content-Transfer-Encoding: quoted-printable\r\n";
  out += "Content-Type: text/plain; charset=utf-8\r\n\r\n";
  brinmar::writeQP(out, lfLines(d.body));
  for (const auto& [name, content] : files) {
    out += "\r\n--" + *boundary + "\r\n";
    out += "Content-Disposition: attachment" + brinmar::formatParam("filename", name) + "\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    out += "Content-Type: " + brinmar::asciiLower(brinmar::mimeByExt(name)) +
           brinmar::formatParam("name", name) + "\r\n\r\n";
    brinmar::fold76(out, content);
  }
  out += "\r\n--" + *boundary + "--\r\n";
  return out;
}

Result<std::string> decodeBytes(std::string_view body, std::string_view encoding) {
  const std::string enc = brinmar::asciiLower(brinmar::trimSpace(encoding));
  if (enc == "base64") {
    // stripNL (tab, LF, CR and blank) is done by the lenient decoder; it is only called on
    // bodies that are whole base64: the alphabet, then at most two "=" at the end.
    size_t n = 0, pad = 0;
    for (char c : body) {
      if (c == '\t' || c == '\n' || c == '\r' || c == ' ') continue;
      if (c == '=') {
        ++pad;
      } else if (!isB64(c) || pad > 0) {
        return fail("bad_file", "broken base64");
      } else {
        ++n;
      }
    }
    if (pad > 2 || n % 4 == 1) return fail("bad_file", "broken base64");
    if (n / 4 * 3 + (n % 4 ? n % 4 - 1 : 0) > kMailPartLimit) return fail("too_big");
    return brinmar::base64Lenient(body);
  }
  std::string out = enc == "quoted-printable" ? brinmar::qpDecode(body) : std::string(body);
  if (out.size() > kMailPartLimit) return fail("too_big");
  return out;
}

void walkMIMEAtt(const MailHeader& h, std::string_view body, std::vector<mailAtt>& out, int depth) {
  const std::string ctText = h.has("Content-Type") ? h.get("Content-Type") : "text/plain";
  const brinmar::MediaType ct = brinmar::parseMediaType(ctText);
  const brinmar::MediaType cd = brinmar::parseMediaType(h.get("Content-Disposition"));
  if (ct.type.starts_with("multipart/")) {
    auto b = ct.params.find("boundary");
    if (depth >= kMaxDepth || b == ct.params.end() || b->second.empty()) return;
    for (const std::string_view part : brinmar::multipartParts(body, b->second)) {
      auto r = brinmar::readHeader(part);
      if (!r) return;  // a broken part ends this multipart
      walkMIMEAtt(r->first, part.substr(std::min(r->second, part.size())), out, depth + 1);
    }
    return;
  }
  std::string name;
  if (auto f = cd.params.find("filename"); f != cd.params.end()) name = f->second;
  if (name.empty())
    if (auto n = ct.params.find("name"); n != ct.params.end()) name = n->second;
  if (name.empty() && cd.type != "attachment") return;
  mailAtt a{.name = name.empty() ? "attachment" : brinmar::fixUTF8(brinmar::wordDec(name, true))};
  if (auto data = decodeBytes(body, h.get("Content-Transfer-Encoding"))) {
    a.data = std::move(*data);
  } else {
    a.err = data.error();
  }
  out.push_back(std::move(a));
}

Result<MailFile> parseEMLFull(std::string_view bytes) {
  auto hb = brinmar::readHeader(bytes);
  if (!hb) return fail("eml_bad", hb.error().detail);
  const MailHeader& h = hb->first;
  MailFile f;
  MailItem& m = f.item;
  m.subject = brinmar::wordDec(h.get("Subject"), true);
  if (auto addrs = brinmar::parseAddressList(h.get("From"), true); addrs && !addrs->empty()) {
    m.senderName = (*addrs)[0].name;
    m.senderAddr = (*addrs)[0].addr;
  }
  m.to = brinmar::wordDec(h.get("To"), true);
  m.cc = brinmar::wordDec(h.get("Cc"), true);
  if (auto d = brinmar::parseMailDate(h.get("Date"))) m.received = *d;
  m.messageId = std::string(brinmar::trimSpace(h.get("Message-Id")));
  for (std::string* s : {&m.subject, &m.senderName, &m.senderAddr, &m.to, &m.cc, &m.messageId})
    *s = brinmar::fixUTF8(*s);
  walkMIMEAtt(h, bytes.substr(std::min(hb->second, bytes.size())), f.atts);
  return f;
}

Result<MailFile> parseMSGFull(std::string_view bytes) {
  MsgRead r;
  auto visit = [&](const brinmar::CfbEntry& e, const brinmar::CfbRead& read) {
    using brinmar::CfbNext;
    auto keep = [&](std::string& to) {
      auto data = read(kMailPartLimit);
      if (!data) return CfbNext::kFail;
      to = std::move(*data);
      return CfbNext::kSkip;
    };
    const bool prop = e.name.size() == 20 && e.name.starts_with("__substg1.0_");
    if (e.parents.empty()) {
      if (e.storage) {
        if (!e.name.starts_with("__attach")) return CfbNext::kSkip;
        r.atts.emplace_back();
        return CfbNext::kEnter;
      }
      if (e.name == "__properties_version1.0") return keep(r.propStream);
      if (!prop) return CfbNext::kSkip;
      return keep(r.props[e.name.substr(12)]);
    }
    if (e.parents.size() != 1 || e.storage || !prop) return CfbNext::kSkip;
    MsgRead::Att& a = r.atts.back();
    const std::string_view tag = std::string_view(e.name).substr(12);
    if (tag.starts_with("3707") || tag.starts_with("3704")) {
      std::string& to = tag.starts_with("3707") ? a.longName : a.shortName;
      const CfbNext next = keep(to);
      to.insert(0, tag.substr(4));
      return next;
    }
    if (tag != "37010102") return CfbNext::kSkip;
    if (size_t(e.size) > kMailPartLimit) {
      a.tooBig = true;
      a.data.emplace();
      return CfbNext::kSkip;
    }
    a.data.emplace();
    return keep(*a.data);
  };
  try {
    if (auto st = brinmar::cfbWalk(bytes, visit); !st) return fail("msg_bad", st.error().detail);
    const auto cps = brinmar::MsgCodePages::of(brinmar::msgFixedProps(r.propStream, 32));
    // decodeMSGStr: UTF-16LE for type 001F, else 8-bit by the message's code page.
    auto decode = [&](std::string_view type, std::string_view raw) {
      if (type == "001F") return brinmar::utf16le(raw);
      return cps.decode(brinmar::trimNULs(raw));
    };
    auto str = [&](std::string_view id) {
      for (std::string_view type : {"001F", "001E"})
        if (auto it = r.props.find(std::string(id) + std::string(type)); it != r.props.end())
          return decode(type, it->second);
      return std::string();
    };
    MailFile f;
    MailItem& m = f.item;
    m.subject = str("0037");
    m.senderName = str("0C1A");
    m.senderAddr = str("5D01");
    if (m.senderAddr.find('@') == std::string::npos)
      if (std::string alt = str("0C1F"); alt.find('@') != std::string::npos) m.senderAddr = alt;
    m.to = str("0E04");
    m.cc = str("0E03");
    for (MsgRead::Att& a : r.atts) {
      if (!a.data) continue;
      auto name = [&](const std::string& tagged) {
        return tagged.size() < 4 ? std::string()
                                 : decode(std::string_view(tagged).substr(0, 4),
                                          std::string_view(tagged).substr(4));
      };
      mailAtt out{.name = name(a.longName)};
      if (out.name.empty()) out.name = name(a.shortName);
      if (out.name.empty()) out.name = "attachment";
      if (a.tooBig) {
        out.err = brinmar::BErr{"too_big"};
      } else {
        out.data = std::move(*a.data);
      }
      f.atts.push_back(std::move(out));
    }
    return f;
  } catch (const std::exception&) {  // allocation failures of a hostile file
    return fail("msg_bad", "corrupt file");
  }
}

}  // namespace brinmar::docs
