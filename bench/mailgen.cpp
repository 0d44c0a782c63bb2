// Writes a folder of generated mail files for the mail readers' benchmark and
// fuzz seeds: plain, HTML and alternative mails, attachments, Cyrillic text in
// utf-8, windows-1251 and KOI8-R (bodies and encoded headers), and Outlook .msg
// files with Unicode or windows-1251 strings (attachments named every way
// Outlook names them, embedded messages among them). The same seed gives the
// same files.
//
//   mailgen FOLDER [COUNT=10000] [SEED=1]
//   mailgen --deadlines FOLDER [COUNT] [SEED]: plain UTF-8 mails of about 8 KB whose
//   bodies hold English and Russian deadline and request sentences (the tasks benchmark).
// Built in the test tree: a script test runs it.

#include <fmt/format.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-output.h>
#include <unicode/ucnv.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/base64.h"
#include "platform/text.h"
#include "platform/time.h"

namespace {

// Each word must exist in windows-1251 and KOI8-R as well as UTF-8, because eml() converts the
// same text to whichever charset it picks. Keep "<" and "&" out too: the HTML bodies paste these
// words without escaping.
constexpr const char* kWords[] = {
    "vessel", "arrival",  "cargo",  "port",      "agent",   "berth",  "pilot",  "bunker",
    "draft",  "noon",     "report", "ETA",       "crew",    "master", "survey", "holds",
    "судно",  "прибытие", "груз",   "порт",      "агент",   "причал", "лоцман", "бункер",
    "осадка", "отчёт",    "экипаж", "капитан",   "трюмы",   "Ёлка",   "счёт",   "документы",
    "stores", "fresh",    "water",  "clearance", "customs", "time",   "sheet",  "please",
};
constexpr const char* kNames[] = {"Port Agent", "Иван Петров",   "Chief Officer", "Ольга Смирнова",
                                  "Ops Desk",   "Судовой агент", "Harbour Master"};
// Names with spaces and two with Cyrillic letters, so that eml() takes its non-ASCII paths. A
// double quote in a name would end the quoted MIME parameter early, and writeMsg() needs the names
// to fit windows-1251.
constexpr const char* kFiles[] = {"crew list.xlsx", "Отчёт.pdf",    "noon_report.docx",
                                  "scan 001.jpg",   "счёт №12.pdf", "stowage.pdf"};

// Holds the random state of a run, passed by reference through the builders. Adding, removing or
// moving a draw changes all the content drawn after it for the same seed.
class Gen {
 public:
  explicit Gen(uint64_t seed) : rng_(seed) {}

  // Gives 0 to n - 1, so n must be above zero. The engine's sequence is fixed by the C++ standard;
  // a std distribution in place of the modulo could give other numbers with another standard
  // library.
  int pick(int n) { return int(rng_() % uint64_t(n)); }
  // Uses up one draw whatever the percentage, 0 and 100 included.
  bool chance(int percent) { return pick(100) < percent; }

  std::string words(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
      if (i) s += ' ';
      s += kWords[pick(std::size(kWords))];
    }
    return s;
  }
  // Lines of 3 to 12 words, about one in ten closed by a full stop and an empty line. The text
  // uses bare LF and ends with one, which the HTML part's line loop relies on.
  std::string text(int lines) {
    std::string s;
    for (int i = 0; i < lines; ++i) s += words(3 + pick(10)) + (chance(10) ? ".\n\n" : "\n");
    return s;
  }
  // Spends one 64-bit draw per byte and keeps its low 8 bits.
  std::string bytes(size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = char(rng_());
    return s;
  }

 private:
  std::mt19937_64 rng_;
};

// UTF-8 text in a charset ICU knows ("windows-1251", "KOI8-R").
std::string encode(const std::string& utf8, const char* charset) {
  UErrorCode st = U_ZERO_ERROR;
  // Two output bytes per input byte is ample for the single-byte charsets used here: Cyrillic
  // letters shrink from two bytes to one, so "груз" goes from 8 bytes to 4.
  std::string out(utf8.size() * 2 + 16, '\0');
  const int32_t n = ucnv_convert(charset, "UTF-8", out.data(), int32_t(out.size()), utf8.data(),
                                 int32_t(utf8.size()), &st);
  // A failed conversion, such as one to an unknown charset name, hands back the UTF-8 bytes, and
  // the caller gets no sign of it.
  if (U_FAILURE(st)) return utf8;
  out.resize(size_t(n));
  return out;
}

// Expects text with bare LF: a line end that is already CR LF would come out as CR CR LF.
std::string crlf(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Quoted-printable for text with LF line ends. A newline becomes a real CR LF, while a CR in the
// input would be written as =0D.
std::string qp(const std::string& bytes) {
  std::string out;
  size_t line = 0;
  for (unsigned char c : bytes) {
    if (c == '\n') {
      out += "\r\n";
      line = 0;
      continue;
    }
    std::string piece = (c >= 33 && c <= 126 && c != '=') || c == ' ' ? std::string(1, char(c))
                                                                      : fmt::format("={:02X}", c);
    // The soft break's own "=" takes one more column, so 75 here keeps lines within the format's
    // limit of 76. A piece is added whole, so an escape is never split: 25 escapes fill a line and
    // the 26th starts the next.
    if (line + piece.size() > 75) {
      out += "=\r\n";
      line = 0;
    }
    out += piece;
    line += piece.size();
  }
  return out;
}

std::string b64lines(const std::string& bytes) {
  const std::string b = brinmar::base64Encode(bytes);
  std::string out;
  // 76 characters are 19 whole base64 groups, or 57 bytes, so each line also decodes by itself.
  // The last line may be shorter, and empty input gives no line at all.
  for (size_t i = 0; i < b.size(); i += 76) out += b.substr(i, 76) + "\r\n";
  return out;
}

// An encoded word in the charset, B or Q form.
std::string word(const std::string& utf8, const char* charset, bool b) {
  const std::string raw = std::string_view(charset) == "utf-8" ? utf8 : encode(utf8, charset);
  if (b) return fmt::format("=?{}?B?{}?=", charset, brinmar::base64Encode(raw));
  std::string q;
  for (unsigned char c : raw) {
    if (c == ' ') {
      q += '_';
    } else if (c < 128 && std::isalnum(c)) {
      // The test for c < 128 comes first so that only ASCII letters and digits stand as they are.
      // All other bytes except the space are escaped, among them "=", "?" and "_", which have a
      // meaning inside an encoded word.
      q += char(c);
    } else {
      q += fmt::format("={:02X}", c);
    }
  }
  return fmt::format("=?{}?Q?{}?=", charset, q);
}

std::string date(Gen& g) {
  // Days stop at 28 so that any month drawn is valid. The offset runs from -4 to +8 hours, given
  // in minutes.
  const brinmar::Time t =
      brinmar::Time::fromCivil(2025, 1 + g.pick(12), 1 + g.pick(28), g.pick(24), g.pick(60),
                               g.pick(60), 0, 60 * (g.pick(13) - 4));
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const brinmar::Civil c = t.civil();
  // The sign is printed apart from the digits, so the division works on the absolute value: -240
  // minutes gives "-0400" and 480 gives "+0800".
  const int off = t.offsetMin < 0 ? -t.offsetMin : t.offsetMin;
  return fmt::format("{}, {} {} {} {:02}:{:02}:{:02} {}{:02}{:02}", kDays[c.weekday], c.day,
                     kMonths[c.month - 1], c.year, c.hour, c.minute, c.second,
                     t.offsetMin < 0 ? '-' : '+', off / 60, off % 60);
}

std::string eml(Gen& g, int i) {
  static constexpr const char* kCharsets[] = {"utf-8", "windows-1251", "koi8-r"};
  // One charset serves the whole mail: its encoded headers and its text parts.
  const char* cs = kCharsets[g.pick(3)];
  const std::string subject = g.words(2 + g.pick(6));
  std::string h;
  h += fmt::format("Return-Path: <ops{}@fleet.example>\r\n", i);
  h +=
      fmt::format("Received: from mx{}.fleet.example by relay.example; {}\r\n", g.pick(9), date(g));
  h += fmt::format("From: {} <sender{}@port{}.example>\r\n",
                   word(kNames[g.pick(std::size(kNames))], cs, g.chance(50)), g.pick(500),
                   g.pick(40));
  h += fmt::format("To: master@ship.example, {} <ops@fleet.example>\r\n", word("Ops", cs, true));
  if (g.chance(40)) h += "Cc: chief@ship.example\r\n";
  // The 30 percent left unencoded put the subject's raw UTF-8 bytes in the header, whatever
  // charset the mail uses.
  h += "Subject: " + (g.chance(70) ? word(subject, cs, g.chance(60)) : subject) + "\r\n";
  h += "Date: " + date(g) + "\r\n";
  h += fmt::format("Message-ID: <{}.{}@fleet.example>\r\n", i, g.pick(1 << 30));
  if (g.chance(10)) h += "X-Priority: 1 (Highest)\r\n";
  if (g.chance(10)) h += "List-Unsubscribe: <mailto:leave@news.example>\r\n";
  h += "MIME-Version: 1.0\r\n";

  // Drawn once and shared, so the plain and HTML sides of an alternative mail carry the same text.
  const std::string body = g.text(5 + g.pick(50));
  // A part begins with its own Content-Type header and holds the blank line that ends the headers.
  // It can therefore follow the mail's headers directly, as a single-part mail, or follow a
  // boundary line.
  auto plainPart = [&](bool b64) {
    const std::string raw = std::string_view(cs) == "utf-8" ? body : encode(body, cs);
    return fmt::format(
        "Content-Type: text/plain; charset=\"{}\"\r\nContent-Transfer-Encoding: {}"
        "\r\n\r\n{}",
        cs, b64 ? "base64" : "quoted-printable", b64 ? b64lines(raw) : qp(raw));
  };
  auto htmlPart = [&]() {
    std::string html = "<html><head><style>p{margin:0}</style></head><body>";
    size_t pos = 0, nl;
    // Turns each LF-ended line into a paragraph. Text after the last LF would be dropped, but the
    // body always ends with one.
    while ((nl = body.find('\n', pos)) != std::string::npos) {
      html += "<p>" + body.substr(pos, nl - pos) + "&nbsp;</p>\n";
      pos = nl + 1;
    }
    html += "</body></html>";
    const std::string raw = std::string_view(cs) == "utf-8" ? html : encode(html, cs);
    return fmt::format(
        "Content-Type: text/html; charset={}\r\nContent-Transfer-Encoding: "
        "quoted-printable\r\n\r\n{}",
        cs, qp(raw));
  };
  // "=_" cannot occur in quoted-printable or base64 output, so no encoded body can hold a
  // boundary. The b1 and b2 prefixes keep the outer and inner boundaries apart even when both
  // draws are equal.
  const std::string b1 = fmt::format("=_b1_{:08x}", g.pick(1 << 30));
  const std::string b2 = fmt::format("=_b2_{:08x}", g.pick(1 << 30));
  // Out of 100: 45 plain, 10 HTML only, 20 alternative and 25 mixed with attachments. A draw of
  // 60, for example, passes the first two tests and returns the alternative mail.
  const int kind = g.pick(100);
  if (kind < 45) return h + plainPart(g.chance(30));
  if (kind < 55) return h + htmlPart();
  const std::string alt = fmt::format(
      "Content-Type: multipart/alternative; boundary=\"{0}\"\r\n\r\n--{0}\r\n{1}\r\n--{0}\r\n"
      "{2}\r\n--{0}--\r\n",
      b2, plainPart(false), htmlPart());
  if (kind < 75) return h + alt;
  std::string mixed = fmt::format(
      "Content-Type: multipart/mixed; boundary=\"{0}\"\r\n\r\nThis is a multi-part "
      "message in MIME format.\r\n\r\n--{0}\r\n{1}",
      b1, g.chance(50) ? alt : plainPart(false));
  // One to three attachments; n is drawn once, before the loop starts.
  for (int a = 0, n = 1 + g.pick(3); a < n; ++a) {
    const std::string name = kFiles[g.pick(std::size(kFiles))];
    std::string param;
    bool ascii = true;
    for (unsigned char c : name) ascii = ascii && c < 0x80;
    if (ascii) {
      param =
          fmt::format("name=\"{0}\"\r\nContent-Disposition: attachment; filename=\"{0}\"", name);
    } else if (g.chance(50)) {
      // The encoded word sits inside a quoted parameter, so a reader has to decode it there to get
      // the real name.
      param = fmt::format("name=\"{0}\"\r\nContent-Disposition: attachment; filename=\"{0}\"",
                          word(name, "utf-8", true));
    } else {
      std::string pct;
      for (unsigned char c : name)
        pct += std::isalnum(c) || c == '.' ? std::string(1, char(c)) : fmt::format("%{:02X}", c);
      // The real name is only in the percent-encoded filename* parameter; a reader that looks at
      // name alone gets "file".
      param = "name=\"file\"\r\nContent-Disposition: attachment; filename*=utf-8''" + pct;
    }
    // Each block opens with the CR LF that belongs to its boundary line, so the part before it
    // needs no line end of its own. The closing boundary after the loop works the same way.
    mixed += fmt::format(
        "\r\n--{}\r\nContent-Type: application/octet-stream; {}\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n{}",
        b1, param, b64lines(g.bytes(size_t(1000 + g.pick(40000)))));
  }
  return h + mixed + "\r\n--" + b1 + "--\r\n";
}

// The low n bytes of v, lowest first: le(0x30070040, 4) gives 40 00 07 30. n can be at most 8, the
// width of v.
std::string le(uint64_t v, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += char((v >> (8 * i)) & 0xFF);
  return s;
}

// UTF-16LE without a byte order mark or an end zero; callers add the two zero bytes themselves.
std::string utf16(const std::string& utf8) {
  std::string out;
  for (char32_t r : brinmar::toRunes(utf8)) {
    if (r >= 0x10000) {
      // Characters above U+FFFF become a surrogate pair. U+1F600 leaves 0xF600, whose upper bits
      // give D83D and whose low ten bits give DE00.
      r -= 0x10000;
      out += le(0xD800 + (r >> 10), 2) + le(0xDC00 + (r & 0x3FF), 2);
    } else {
      out += le(r, 2);
    }
  }
  return out;
}

// An Outlook .msg: Unicode strings, or 8-bit windows-1251 ones with the code page.
bool writeMsg(Gen& g, const std::string& path) {
  GError* err = nullptr;
  GsfOutput* file = gsf_output_stdio_new(path.c_str(), &err);
  if (!file) {
    if (err) g_error_free(err);
    return false;
  }
  GsfOutfile* ole = gsf_outfile_msole_new(file);
  // The container keeps its own reference to the file, so this one can go at once.
  g_object_unref(file);
  const bool unicode = g.chance(60);
  // Writes one whole stream and closes it, so no stream is left open when its storage closes.
  auto put = [](GsfOutfile* dir, const std::string& name, const std::string& data) {
    GsfOutput* s = gsf_outfile_new_child(dir, name.c_str(), FALSE);
    gsf_output_write(s, data.size(), reinterpret_cast<const guint8*>(data.data()));
    gsf_output_close(s);
    g_object_unref(s);
  };
  // The stream name's ending and the bytes must agree: 001F with UTF-16 and a two-byte zero, 001E
  // with windows-1251 and a one-byte zero.
  auto str = [&](GsfOutfile* dir, uint16_t id, const std::string& utf8) {
    if (unicode) {
      put(dir, fmt::format("__substg1.0_{:04X}001F", id), utf16(utf8) + std::string(2, '\0'));
    } else {
      put(dir, fmt::format("__substg1.0_{:04X}001E", id), encode(utf8, "windows-1251") + '\0');
    }
  };
  str(ole, 0x0037, g.words(3 + g.pick(5)));
  str(ole, 0x0C1A, kNames[g.pick(std::size(kNames))]);
  str(ole, 0x5D01, fmt::format("sender{}@port.example", g.pick(500)));
  str(ole, 0x0E04, "Master; Chief Officer");
  str(ole, 0x1035, fmt::format("<{}@outlook.example>", g.pick(1 << 30)));
  str(ole, 0x007D, "Received: from relay\r\nFrom: agent <agent@port.example>\r\n");
  if (g.chance(70)) {
    str(ole, 0x1000, crlf(g.text(5 + g.pick(50))));
  } else {
    // Goes through put, not str: the HTML is windows-1251 with no end zero even when the mail's
    // strings are UTF-16. Such a mail has no plain body stream.
    put(ole, "__substg1.0_10130102",
        encode("<html><body><p>" + g.text(5 + g.pick(30)) + "</p></body></html>", "windows-1251"));
  }
  // A head of 32 zero bytes, then entries of 16 bytes each: a 4-byte tag, 4 bytes of flags and an
  // 8-byte value field, which smaller numbers fill up with zeros.
  std::string props(32, '\0');
  // Times count 100 ns ticks, 10,000,000 to the second, so the draw spreads the mails over 365
  // days in whole seconds. The 600,000,000 taken off below is one minute.
  const uint64_t ft = 133800000000000000ULL + uint64_t(g.pick(365 * 86400)) * 10000000ULL;
  if (g.chance(10)) {  // only the creation time
    props += le(0x30070040, 4) + le(6, 4) + le(ft, 8);
  } else {
    props += le(0x0E060040, 4) + le(6, 4) + le(ft, 8);
    props += le(0x00390040, 4) + le(6, 4) + le(ft - 600000000ULL, 8);
  }
  props += le(0x00170003, 4) + le(6, 4) + le(g.chance(10) ? 2 : 1, 8);
  props += le(0x0E070003, 4) + le(6, 4) + le(g.pick(2), 8);
  props += le(0x3FFD0003, 4) + le(6, 4) + le(unicode ? 1252 : 1251, 8);
  // Stays 1251 for both kinds of mail, as the HTML stream does, while the entry before it follows
  // the string kind.
  props += le(0x3FDE0003, 4) + le(6, 4) + le(1251, 8);
  put(ole, "__properties_version1.0", props);
  // None, one or two attachments, their storages numbered from zero in eight hex digits.
  for (int a = 0, n = g.pick(3); a < n; ++a) {
    GsfOutfile* att = GSF_OUTFILE(
        gsf_outfile_new_child(ole, fmt::format("__attach_version1.0_#{:08X}", a).c_str(), TRUE));
    // Most by their long name; some by a short or display name or only their
    // media type; some an embedded message known by its subject.
    const int kind = g.pick(10);
    // Draw 0 embeds a message, 1 and 2 give a short or display name, 3 only a media type, and 4 to
    // 9 the long name.
    if (kind == 0) {
      GsfOutfile* sub = GSF_OUTFILE(gsf_outfile_new_child(att, "__substg1.0_3701000D", TRUE));
      str(sub, 0x0037, g.words(3));
      str(sub, 0x1000, g.text(3));
      // The embedded message's own attachment, its streams part of the message's size.
      GsfOutfile* inner =
          GSF_OUTFILE(gsf_outfile_new_child(sub, "__attach_version1.0_#00000000", TRUE));
      put(inner, "__substg1.0_3707001F", utf16("noon.txt") + std::string(2, '\0'));
      put(inner, "__substg1.0_37010102", "Lat 12N Lon 45E\r\n");
      // Storages close from the inside out: inner, sub, att and, at the end, the root.
      gsf_output_close(GSF_OUTPUT(inner));
      g_object_unref(inner);
      gsf_output_close(GSF_OUTPUT(sub));
      g_object_unref(sub);
    } else {
      if (kind > 3) {
        // Long names are UTF-16 even in a windows-1251 mail, so a reader must go by each stream's
        // own ending and not by one setting for the whole mail.
        put(att, "__substg1.0_3707001F",
            utf16(kFiles[g.pick(std::size(kFiles))]) + std::string(2, '\0'));
      } else if (kind < 3) {
        str(att, kind == 1 ? 0x3704 : 0x3001, kFiles[g.pick(std::size(kFiles))]);
      } else {
        str(att, 0x370E, "application/pkcs7-mime");
      }
      put(att, "__substg1.0_37010102", g.bytes(size_t(500 + g.pick(20000))));
    }
    // An attachment's property stream has a head of 8 bytes, not 32, and holds no entries here.
    put(att, "__properties_version1.0", std::string(8, '\0'));
    gsf_output_close(GSF_OUTPUT(att));
    g_object_unref(att);
  }
  // Closing the root completes the compound file, so its result is the one returned.
  const bool ok = gsf_output_close(GSF_OUTPUT(ole));
  g_object_unref(ole);
  return ok;
}

// Not all of these ask something of the reader: the third is the sender's own promise, and the
// last says that no reply is needed.
constexpr const char* kDeadlines[] = {
    "Please send the crew list no later than 12 March 1400 LT.",
    "Kindly confirm receipt by 0900 UTC tomorrow.",
    "We will send the documents by Friday.",
    "Please advise your ETA within 24 hours.",
    "Submit the pre-arrival notification 48 hours before arrival.",
    "Deadline for submission of documents is 15.03.",
    "URGENT: please provide the bunker figures ASAP.",
    "Просим направить судовые документы до 12:00 14 марта.",
    "Прошу подтвердить получение в течение 2 суток.",
    "Срочно сообщите время прибытия к 18:00 по местному времени.",
    "Документы необходимо предоставить до прихода судна.",
    "Ответ не требуется, для информации.",
};

// A plain UTF-8 mail of about 8 KB with deadline sentences among the words.
std::string deadlineEml(Gen& g, int i) {
  std::string body = "Dear Captain,\n\n";
  // Counts bytes before the CRs are added, a Cyrillic letter as two. The last sentence may run
  // past the limit.
  while (body.size() < 7600) {
    body += g.chance(25) ? std::string(kDeadlines[g.pick(std::size(kDeadlines))])
                         : g.words(6 + g.pick(12)) + ".";
    body += g.chance(15) ? "\n\n" : g.chance(50) ? "\n" : " ";
  }
  body += "\n\nBest regards,\nOps Desk\n";
  // Days 1 to 9 keep every mail in March, which the Date header below has as fixed text, and
  // before the 12, 14 and 15 March named in the sentences.
  const brinmar::Time t = brinmar::Time::fromCivil(2026, 3, 1 + g.pick(9), g.pick(24), g.pick(60));
  const brinmar::Civil c = t.civil();
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::string h =
      fmt::format("From: {} <sender{}@port{}.example>\r\n", "Ops Desk", g.pick(500), g.pick(40));
  h += "To: master@ship.example\r\n";
  h += "Subject: " + g.words(2 + g.pick(5)) + "\r\n";
  h += fmt::format("Date: {}, {} Mar 2026 {:02}:{:02}:00 +0000\r\n", kDays[c.weekday], c.day,
                   c.hour, c.minute);
  h += fmt::format("Message-ID: <dl{}.{}@port.example>\r\n", i, g.pick(1 << 30));
  h += "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n"
       "Content-Transfer-Encoding: 8bit\r\n\r\n";
  // Only the body is converted, since the headers already end in CR LF.
  return h + crlf(body);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string_view(argv[1]) == "--deadlines") {
    const std::filesystem::path dir = argv[2];
    const int count = argc > 3 ? std::atoi(argv[3]) : 2000;
    // One generator serves all the files, so a file depends on those before it; with the same
    // seed, a smaller COUNT gives the first files of a larger run.
    Gen g(argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1);
    std::filesystem::create_directories(dir);
    for (int i = 0; i < count; ++i) {
      std::ofstream out(dir / fmt::format("dl{:05}.eml", i), std::ios::binary);
      out << deadlineEml(g, i);
      if (!out) {
        std::fprintf(stderr, "mailgen: cannot write %s\n", dir.c_str());
        return 1;
      }
    }
    std::printf("mailgen: %d deadline mails in %s\n", count, dir.c_str());
    return 0;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: mailgen FOLDER [COUNT=10000] [SEED=1]\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  // Text that is not a number reads as 0, which writes no mails.
  const int count = argc > 2 ? std::atoi(argv[2]) : 10000;
  Gen g(argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1);
  // An existing folder is accepted: files of the same name are overwritten and others stay, so a
  // smaller run leaves the later files of a larger one.
  std::filesystem::create_directories(dir);
  int msgs = 0;
  for (int i = 0; i < count; ++i) {
    // About one mail in ten is a .msg. Both kinds share the index, so each number appears once in
    // a run, and five digits keep name order equal to writing order up to 99999.
    if (g.chance(10)) {
      if (!writeMsg(g, (dir / fmt::format("mail{:05}.msg", i)).string())) {
        std::fprintf(stderr, "mailgen: cannot write %s\n", dir.c_str());
        return 1;
      }
      ++msgs;
      continue;
    }
    std::ofstream out(dir / fmt::format("mail{:05}.eml", i), std::ios::binary);
    out << eml(g, i);
    if (!out) {
      std::fprintf(stderr, "mailgen: cannot write %s\n", dir.c_str());
      return 1;
    }
  }
  std::printf("mailgen: %d mails (%d eml, %d msg) in %s\n", count, count - msgs, msgs, dir.c_str());
  return 0;
}
