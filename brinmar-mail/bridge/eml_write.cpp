/*
 * Writes a draft as the bytes of an .eml file and builds the draft of a reply to a mail. BuildEML
 * loads the attachments, writes the header fields and then picks one of three layouts: a single
 * text, a plain and HTML pair, or a mixed entity whose first part is either of these and whose
 * other parts are the files. The small helpers append to one shared output string, so the order of
 * the calls is the order of the bytes. replyDraft fills the fields that BuildEML later reads and
 * writes nothing itself.
 */
#include "bridge/eml_write.h"

#include <fmt/format.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <map>

#include "core/addrs.h"
#include "core/clock.h"
#include "platform/base64.h"
#include "platform/files.h"
#include "platform/mime_text.h"
#include "platform/regex.h"
#include "platform/text.h"
#include "platform/time.h"

namespace brinmar {
namespace {

// Indexed by the weekday of a Civil, so Sunday must stay at 0.
constexpr const char* kLongWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                         "Thursday", "Friday", "Saturday"};

// The sign is taken off first, as division would carry it into both parts: -330 gives 330, then 5
// and 30, hence "-0530".
std::string offsetText(int offsetMin) {
  const int a = offsetMin < 0 ? -offsetMin : offsetMin;
  return fmt::format("{}{:02}{:02}", offsetMin < 0 ? '-' : '+', a / 60, a % 60);
}

// 60 lower-case hex characters from 30 random bytes.
std::string newBoundary() {
  unsigned char b[30];
  if (RAND_bytes(b, sizeof b) != 1) {
    // The boundary must only be unlikely to occur in the content.
    for (unsigned char& c : b) c = static_cast<unsigned char>(std::rand());
  }
  std::string out;
  for (unsigned char c : b) out += fmt::format("{:02x}", c);
  return out;
}

// An empty value writes no line at all, which lets callers pass optional fields unchecked. The
// value goes out as given, so line breaks must be gone before the call.
void header(std::string& out, std::string_view name, std::string_view value) {
  if (value.empty()) return;
  out += name;
  out += ": ";
  out += value;
  out += "\r\n";
}

// True for control characters other than tab, for DEL and for bytes outside ASCII. A subject that
// gives false therefore holds no CR or LF and can be written unchanged.
bool needsWords(std::string_view s) {
  for (unsigned char c : s)
    if ((c < 0x20 && c != '\t') || c > 0x7E) return true;
  return false;
}

std::string baseName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Starts at the part's own header; the delimiter line must already be written.
void textPart(std::string& out, std::string_view type, std::string_view text) {
  out += "Content-Transfer-Encoding: quoted-printable\r\nContent-Type: ";
  out += type;
  out += "; charset=utf-8\r\n\r\n";
  writeQP(out, text);
}

// Plain text comes first because readers prefer the last form they can show. The caller must have
// announced this same boundary.
void alternative(std::string& out, const std::string& boundary, const Draft& d) {
  out += "--" + boundary + "\r\n";
  textPart(out, "text/plain", d.body);
  out += "\r\n--" + boundary + "\r\n";
  textPart(out, "text/html", "<html><body>" + d.html + "</body></html>");
  out += "\r\n--" + boundary + "--\r\n";
}

}  // namespace

// An entry that does not parse, such as "Ship's agent", is kept trimmed instead of being lost.
// Blank entries leave no stray comma.
std::string addrList(const std::vector<std::string>& list) {
  std::string out;
  for (const std::string& raw : list) {
    const std::string entry = headerSafe(raw);
    std::string one;
    if (auto a = parseAddress(entry, false)) {
      one = formatAddress(*a);
    } else {
      one = std::string(trimSpace(entry));
    }
    if (one.empty()) continue;
    if (!out.empty()) out += ", ";
    out += one;
  }
  return out;
}

Result<std::string> BuildEML(const Time& when, const Draft& d) {
  // Attachments are read first, so a missing one leaves nothing written.
  std::vector<std::pair<std::string, std::string>> files;  // base name, content
  for (const std::string& path : d.attach) {
    auto content = readFile(path);
    // The error carries the base name, not the full path.
    if (!content) return fail("attach_missing", baseName(path));
    files.emplace_back(baseName(path), std::move(*content));
  }

  std::string out;
  header(out, "X-Unsent", "1");
  header(out, "To", addrList(d.to));
  header(out, "Cc", addrList(d.cc));
  header(out, "Bcc", addrList(d.bcc));
  header(out, "Subject", needsWords(d.subject) ? encodeWords(headerSafe(d.subject)) : d.subject);
  header(out, "Date", rfc5322Date(when));
  header(out, "In-Reply-To", headerSafe(d.inReplyTo));
  header(out, "References", headerSafe(d.refs));
  header(out, "MIME-Version", "1.0");
  header(out, "X-Mailer", "Brinmar Mail " BRINMAR_VERSION);

  if (files.empty() && d.html.empty()) {
    out += "Content-Type: text/plain; charset=utf-8\r\n";
    out += "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
    writeQP(out, d.body);
    return out;
  }
  if (files.empty()) {
    const std::string alt = newBoundary();
    out += "Content-Type: multipart/alternative; boundary=" + alt + "\r\n\r\n";
    alternative(out, alt, d);
    return out;
  }
  const std::string mixed = newBoundary();
  out += "Content-Type: multipart/mixed; boundary=" + mixed + "\r\n\r\n";
  out += "--" + mixed + "\r\n";
  if (d.html.empty()) {
    textPart(out, "text/plain", d.body);
  } else {
    // The inner entity needs a boundary of its own, or its closing line would end the mixed one.
    const std::string alt = newBoundary();
    out += "Content-Type: multipart/alternative; boundary=" + alt + "\r\n\r\n";
    alternative(out, alt, d);
  }
  for (const auto& [name, content] : files) {
    out += "\r\n--" + mixed + "\r\n";
    out += "Content-Disposition: attachment" + formatParam("filename", name) + "\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    MediaType mt = parseMediaType(mimeByExt(name));
    // Set after parsing, so the file name joins any parameters the type brought along.
    mt.params["name"] = name;
    out += "Content-Type: " + mt.type;
    for (const auto& [k, v] : mt.params) out += formatParam(k, v);
    out += "\r\n\r\n";
    fold76(out, content);
  }
  out += "\r\n--" + mixed + "--\r\n";
  return out;
}

Draft replyDraft(const MailItem& item, std::string_view text, std::string_view self) {
  // Matches "Re:" and " RE :" but not "Regarding:", so prefixes do not pile up.
  static const Regex kRe(R"(^\s*re\s*:)", Regex::kCaseless);
  Draft d;
  d.subject = kRe.search(item.subject) ? item.subject : "RE: " + item.subject;

  std::vector<std::string> to{item.senderAddr};
  for (std::string& a : splitAddrs(item.to)) to.push_back(std::move(a));
  d.to = cleanAddrs(to);
  d.cc = splitAddrs(item.cc);
  if (!self.empty()) {
    // Takes the user's own address out of both lists, ignoring case, so that a reply to all does
    // not come back.
    auto drop = [&](std::vector<std::string>& list) {
      std::erase_if(list, [&](const std::string& a) { return equalFold(a, self); });
    };
    drop(d.to);
    drop(d.cc);
  }

  // Trailing newlines go, so exactly one empty line separates the reply from the quoted mail.
  std::string_view reply = text;
  while (!reply.empty() && reply.back() == '\n') reply.remove_suffix(1);
  const Civil c = item.received.civil();
  const std::string zone =
      item.received.offsetMin == 0 ? "UTC" : offsetText(item.received.offsetMin);
  // Without a name the text starts with a blank, which the trim removes to leave "<a@x>".
  const std::string sender = std::string(trimSpace(item.senderName + " <" + item.senderAddr + ">"));
  d.body = fmt::format(
      "{}\n\n-----Original Message-----\nFrom: {}\nSent: {}, {} {} {:04} {:02}:{:02} {}\n"
      "Subject: {}\n\n{}",
      reply, sender, kLongWeekdays[c.weekday], c.day, monthName(c.month), c.year, c.hour, c.minute,
      zone, item.subject, item.body);
  // With no message id both fields stay empty, and BuildEML leaves their lines out.
  d.inReplyTo = item.messageId;
  d.refs = item.messageId;
  return d;
}

std::string safeName(std::string_view s) { return safeFileName(s, 80, "draft"); }

// An empty result means no free path was found; callers must test for it.
std::string uniquePath(std::string_view dir, std::string_view name) {
  return freePath(dir, name).value_or(std::string());
}

}  // namespace brinmar
