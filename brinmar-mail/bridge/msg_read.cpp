#include "bridge/msg_read.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "bridge/eml_read.h"
#include "core/addrs.h"
#include "core/clock.h"
#include "platform/mime.h"
#include "platform/mime_text.h"
#include "platform/msg_file.h"
#include "platform/text.h"
#include "platform/tz.h"

namespace brinmar {
namespace {

constexpr size_t kPropStreamCap = 1 << 20;
constexpr size_t kValueCap = 4 << 20;
constexpr size_t kAttachNameCap = 4096;
constexpr size_t kBodyRunes = 20000;
// Storages below an embedded message entered to count its streams: deeper ones count nothing.
constexpr size_t kEmbeddedDepth = 16;

constexpr uint16_t kUnicode = 0x001F;
constexpr uint16_t kLong = 0x0003;
constexpr uint16_t kTime = 0x0040;

// FILETIME of 1970-01-01 and of the last instant of 9999 (JSON times stop there).
constexpr int64_t kUnixEpochFT = 116444736000000000LL;
constexpr int64_t kYear10000FT = 2650467744000000000LL;

struct Prop {
  uint16_t type = 0;
  std::string data;
};

// What names one attachment, and its size.
struct Attachment {
  Prop longName, shortName, displayName, mimeTag, subject;  // subject: of an embedded message
  bool embedded = false;
  int64_t size = -1;          // of its data stream; -1 when it has none
  int64_t embeddedBytes = 0;  // the streams of an embedded message's storage
  std::string props;          // its property stream
};

struct Collected {
  std::string props;  // the property stream
  std::map<uint16_t, Prop> values;
  std::vector<Attachment> attachments;  // in the order met
};

// The streams the reader needs: the root's property streams, and the names of
// the attachments directly below the root (embedded messages are read only for
// their subject and the sizes of their streams). nullopt when a damaged entry
// breaks the reader.
std::optional<Collected> collect(std::string_view bytes, BErr& err) {
  Collected c;
  auto visit = [&](const CfbEntry& e, const CfbRead& read) {
    auto keep = [&](std::string& to, size_t cap) {
      auto data = read(cap);
      if (!data) return CfbNext::kFail;
      to = std::move(*data);
      return CfbNext::kSkip;
    };
    uint16_t id = 0, type = 0;
    const bool prop = msgPropName(e.name, id, type);
    if (e.parents.empty()) {
      if (e.storage) {
        if (!e.name.starts_with("__attach_version1.0_")) return CfbNext::kSkip;
        c.attachments.emplace_back();
        return CfbNext::kEnter;
      }
      if (e.name == "__properties_version1.0") return keep(c.props, kPropStreamCap);
      if (!prop) return CfbNext::kSkip;
      c.values[id].type = type;
      return keep(c.values[id].data, kValueCap);
    }
    if (!e.parents[0].starts_with("__attach_version1.0_")) return CfbNext::kSkip;
    Attachment& a = c.attachments.back();
    if (e.parents.size() >= 2) {  // inside an embedded message: its subject and sizes
      if (e.storage) return e.parents.size() < kEmbeddedDepth ? CfbNext::kEnter : CfbNext::kSkip;
      // A stream's size is what its directory entry claims: added without overflow.
      a.embeddedBytes += std::clamp<int64_t>(e.size, 0, INT64_MAX - a.embeddedBytes);
      if (e.parents.size() != 2 || !prop || id != 0x0037) return CfbNext::kSkip;
      a.subject.type = type;
      return keep(a.subject.data, kAttachNameCap);
    }
    if (e.name == "__properties_version1.0" && !e.storage) return keep(a.props, kAttachNameCap);
    if (!prop) return CfbNext::kSkip;
    if (id == 0x3701) {
      if (e.storage) {
        a.embedded = true;
        return CfbNext::kEnter;
      }
      a.size = e.size;
      return CfbNext::kSkip;
    }
    Prop* slot = id == 0x3707   ? &a.longName
                 : id == 0x3704 ? &a.shortName
                 : id == 0x3001 ? &a.displayName
                 : id == 0x370E ? &a.mimeTag
                                : nullptr;
    if (!slot || e.storage) return CfbNext::kSkip;
    slot->type = type;
    return keep(slot->data, kAttachNameCap);
  };
  if (auto st = cfbWalk(bytes, visit); !st) {
    err = st.error();
    return std::nullopt;
  }
  return c;
}

std::optional<Time> fromFiletime(uint64_t ft) {
  const int64_t v = int64_t(ft);
  if (v < kUnixEpochFT || v >= kYear10000FT) return std::nullopt;
  const int64_t micros = (v - kUnixEpochFT) / 10;
  return Time{SysMicros(Micros(micros)), 0}.in(localOffsetMin());
}

// An attachment's name: its long file name; an embedded message by its subject
// (else its display name) with ".msg"; else the short file name, the display
// name, or "attachment" with the extension of its media type.
template <class Text>
std::string attachmentName(const Attachment& a, const Text& text) {
  if (std::string n = text(a.longName); !n.empty()) return n;
  if (a.embedded) {
    std::string n = text(a.subject);
    if (n.empty()) n = text(a.displayName);
    if (n.empty()) n = "attachment";
    return asciiLower(n).ends_with(".msg") ? n : n + ".msg";
  }
  for (const Prop* p : {&a.shortName, &a.displayName})
    if (std::string n = text(*p); !n.empty()) return n;
  return "attachment" + extByMime(text(a.mimeTag));
}

// An attachment's size: of its data stream, else the size it gives itself
// (0x0E20, an embedded message's), else an embedded message's stream sizes, else 0.
int64_t attachmentSize(const Attachment& a) {
  if (a.size >= 0) return a.size;
  // An attachment's property stream: a header of 8 bytes, then entries of 16.
  for (const MsgFixed& f : msgFixedProps(a.props, 8))
    if (f.id == 0x0E20 && f.type == kLong && uint32_t(f.value) > 0)
      return int64_t(uint32_t(f.value));
  return a.embedded ? a.embeddedBytes : 0;
}

MailItem fill(const Collected& c, size_t fileSize, std::vector<int64_t>* sizes) {
  MailItem m{.folder = "file", .importance = 1, .source = "file"};

  // Fixed properties: entries of 16 bytes after a header of 32.
  const std::vector<MsgFixed> fixed = msgFixedProps(c.props, 32);
  const MsgCodePages cps = MsgCodePages::of(fixed);

  auto text = [&](const Prop& p) -> std::string {
    if (p.type == kUnicode) return utf16le(p.data);
    return cps.decode(trimNULs(p.data));
  };
  auto str = [&](uint16_t id) -> std::string {
    auto it = c.values.find(id);
    return it == c.values.end() ? std::string() : text(it->second);
  };

  m.subject = str(0x0037);
  m.senderName = str(0x0C1A);
  m.senderAddr = str(0x5D01);
  if (m.senderAddr.find('@') == std::string::npos) {
    const std::string alt = str(0x0C1F);
    if (alt.find('@') != std::string::npos) m.senderAddr = alt;
  }
  m.to = str(0x0E04);
  m.cc = str(0x0E03);
  m.messageId = str(0x1035);

  std::string body = str(0x1000);
  if (body.empty()) {
    if (auto h = c.values.find(0x1013); h != c.values.end()) {
      // The HTML body is stored in the internet code page.
      const std::string html = h->second.type == kUnicode
                                   ? utf16le(h->second.data)
                                   : cps.decode(trimNULs(h->second.data), true);
      body = htmlToText(html);
    }
  }
  m.body = std::string(firstRunes(crlfToLF(body), kBodyRunes));

  const std::string headers = str(0x007D);
  if (!headers.empty()) {
    const std::string lower = asciiLower(headers);
    m.bulk = lower.find("\nlist-unsubscribe:") != std::string::npos ||
             lower.find("\nprecedence: bulk") != std::string::npos ||
             lower.find("\nauto-submitted: auto") != std::string::npos;
    if (m.senderAddr.empty()) {
      size_t pos = 0;
      while (pos <= headers.size()) {
        const size_t nl = std::min(headers.find('\n', pos), headers.size());
        const std::string_view line = std::string_view(headers).substr(pos, nl - pos);
        if (asciiLower(line.substr(0, 5)) == "from:") {
          auto found = splitAddrs(line.substr(5));
          if (!found.empty()) m.senderAddr = found[0];
        }
        if (nl == headers.size()) break;
        pos = nl + 1;
      }
    }
  }

  std::optional<Time> created;
  for (const MsgFixed& f : fixed) {
    if (f.type == kTime && f.id == 0x3007) {
      created = fromFiletime(f.value);
    } else if (f.type == kTime && f.id == 0x0E06) {
      if (auto t = fromFiletime(f.value)) m.received = *t;
    } else if (f.type == kTime && f.id == 0x0039) {
      if (auto t = fromFiletime(f.value); t && m.received.isZero()) m.received = *t;
    } else if (f.type == kLong && f.id == 0x0017) {
      if (uint32_t(f.value) == 2) m.importance = 2;
    } else if (f.type == kLong && f.id == 0x0E07) {
      m.unread = (f.value & 1) == 0;
    }
  }
  // The creation time only when the mail tells no other.
  if (m.received.isZero() && created) m.received = *created;

  for (const Attachment& a : c.attachments) {
    m.attach.push_back(attachmentName(a, text));
    if (sizes) sizes->push_back(attachmentSize(a));
  }
  m.size = int64_t(fileSize);
  return m;
}

}  // namespace

Result<MailItem> ParseMSGSized(std::string_view bytes, std::vector<int64_t>* attachSizes) {
  try {
    BErr err;
    auto c = collect(bytes, err);
    if (!c) return fail("msg_bad", err.detail);
    if (attachSizes) attachSizes->clear();
    return fill(*c, bytes.size(), attachSizes);
  } catch (const std::exception&) {  // allocation failures of a hostile file
    return fail("msg_bad", "corrupt file");
  }
}

Result<MailItem> ParseMSG(std::string_view bytes) { return ParseMSGSized(bytes, nullptr); }

}  // namespace brinmar
