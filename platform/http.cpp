#include "platform/http.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <utility>

#include "platform/gate.h"
#include "platform/heap.h"
#include "platform/log.h"
#include "platform/secure.h"

namespace brinmar {
namespace {

constexpr const char* kJSONType = "application/json; charset=utf-8";

// The token a request presents: the first of the headers that is set.
std::string presentedToken(const httplib::Request& req, const std::vector<std::string>& headers) {
  for (const std::string& name : headers) {
    std::string h = req.get_header_value(name);
    if (!h.empty()) return h;
  }
  return {};
}

// The token in a header, else (GET and HEAD only, and no header set) a live ticket in `dl`.
bool admits(const httplib::Request& req, const RouteGuard& g) {
  if (!g.token) return false;
  const std::string shown = presentedToken(req, g.tokenHeaders);
  if (!shown.empty()) return constEq(shown, *g.token);
  if (req.method != "GET" && req.method != "HEAD") return false;
  return g.tickets && req.has_param("dl") && g.tickets->take(req.get_param_value("dl"));
}

bool keepAsIs(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::strchr("-_.~$&+:=@", c) != nullptr && c != 0;
}

// A file name percent-encoded as the filename* of Content-Disposition writes it.
void appendName(std::string& v, std::string_view fileName) {
  for (unsigned char c : fileName) {
    if (keepAsIs(c)) {
      v += char(c);
    } else {
      appendPercent(v, c);
    }
  }
}

}  // namespace

int64_t wallMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void jsonOutText(httplib::Response& res, Result<std::string> text) {
  if (!text) return errOut(res, text.error());
  res.status = 200;
  putHeader(res, "Cache-Control", "no-store");
  res.headers.erase("Content-Type");
  // The text becomes the body as it is, rather than copied by set_content.
  text->push_back('\n');
  res.body = std::move(*text);
  res.set_header("Content-Type", kJSONType);
}

namespace {

constexpr std::string_view kJSONTag = "[json.exception.";

// The JSON library's message ("[json.exception.parse_error.101] parse error at line 1, column
// 2: …") as a reply's detail: "not valid JSON at line 1, column 2", "not valid JSON", "a value
// of the wrong type" or "a number out of range".
std::string jsonFault(std::string_view what) {
  const std::string_view kind = what.substr(what.find(kJSONTag) + kJSONTag.size());
  if (kind.starts_with("type_error")) return "a value of the wrong type";
  if (kind.starts_with("out_of_range")) return "a number out of range";
  std::string out = "not valid JSON";
  // The position the parser gives: "at line L, column C".
  if (const size_t p = what.find(" at line "); p != std::string_view::npos) {
    size_t end = what.find(':', p);
    if (end == std::string_view::npos) end = what.size();
    out.append(what.substr(p, end - p));
  }
  return out;
}

}  // namespace

void errOut(httplib::Response& res, const BErr& e) {
  std::string body;
  try {
    // No JSON library message reaches a reply, whichever call caught it.
    if (e.detail.find(kJSONTag) != std::string::npos) {
      BErr plain = e;
      plain.detail = jsonFault(e.detail);
      body = jsonText(Json{{"error", plain}});
    } else {
      body = jsonText(Json{{"error", e}});
    }
  } catch (const std::exception&) {
    body = R"({"error":{"code":"internal"}})";
  }
  res.status = 400;
  // An error reply is no more cacheable than any other answer.
  putHeader(res, "Cache-Control", "no-store");
  res.headers.erase("Content-Type");
  res.set_content(body + "\n", kJSONType);
}

int64_t qInt(const httplib::Request& req, const std::string& name, int64_t def) {
  if (!req.has_param(name)) return def;
  const std::string v = req.get_param_value(name);
  std::string_view s = v;
  if (s.empty()) return def;
  // from_chars takes "-" but not "+"; a sign must be followed by digits.
  const bool plus = s.front() == '+';
  if (plus) s.remove_prefix(1);
  if (s.empty() || (plus && s.front() == '-')) return def;
  int64_t n = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc{} || end != s.data() + s.size()) return def;
  if (s.front() == '-' && s.size() == 1) return def;
  return n;
}

bool qOn(const httplib::Request& req, const std::string& name) {
  return req.has_param(name) && req.get_param_value(name) == "1";
}

std::string qText(const httplib::Request& req, std::string_view name) {
  const size_t q = req.target.find('?');
  if (q == std::string::npos) return {};
  const auto unhex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  const auto decode = [&](std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
      if (s[i] == '+') {
        out += ' ';
      } else if (s[i] == '%' && i + 2 < s.size() && unhex(s[i + 1]) >= 0 && unhex(s[i + 2]) >= 0) {
        out += char(unhex(s[i + 1]) * 16 + unhex(s[i + 2]));
        i += 2;
      } else {
        out += s[i];
      }
    }
    return out;
  };
  std::string_view rest = std::string_view(req.target).substr(q + 1);
  while (!rest.empty()) {
    const size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    const size_t eq = pair.find('=');
    if (decode(pair.substr(0, eq)) == name)
      return eq == std::string_view::npos ? std::string() : decode(pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return {};
}

void attachmentHeader(httplib::Response& res, std::string_view fileName) {
  // An ASCII fallback for clients without RFC 5987: one "_" per character it cannot carry.
  std::string v = "attachment; filename=\"";
  for (size_t i = 0; i < fileName.size();) {
    const auto c = static_cast<unsigned char>(fileName[i]);
    v += c >= 0x20 && c < 0x7f && c != '"' && c != '\\' ? char(c) : '_';
    i++;
    if (c >= 0xC0)  // the continuation bytes of this character
      while (i < fileName.size() && (static_cast<unsigned char>(fileName[i]) & 0xC0) == 0x80) i++;
  }
  v += "\"; filename*=UTF-8''";
  appendName(v, fileName);
  putHeader(res, "Content-Disposition", v);
  putHeader(res, "Cache-Control", "no-store");  // crew lists and passports stay off the disk cache
}

void inlineHeader(httplib::Response& res, std::string_view fileName) {
  std::string v = "inline; filename*=UTF-8''";
  appendName(v, fileName);
  putHeader(res, "Content-Disposition", v);
}

void textError(httplib::Response& res, int status, std::string_view text) {
  res.status = status;
  putHeader(res, "X-Content-Type-Options", "nosniff");
  res.headers.erase("Content-Type");
  res.set_content(std::string(text) + "\n", "text/plain; charset=utf-8");
}

bool hostOK(const httplib::Request& req) {
  return LocalHost(req.get_header_value("Host"), req.local_port);
}

bool bodyInto(std::optional<httplib::Request>& full, const httplib::Request& req,
              httplib::Response& res, size_t limit) {
  if (!bodyPending()) return true;
  full.emplace(req);
  if (auto st = readBody(*full, limit); !st) {
    if (st.error().code != "read_fail") errOut(res, st.error());
    return false;
  }
  return true;
}

std::string DownloadTickets::issue(Clock::time_point now) {
  std::string t = hexEncode(randomBytes(16));
  std::lock_guard lock(mu_);
  std::erase_if(live_, [now](const auto& e) { return now - e.second >= kLife; });
  while (live_.size() >= kMaxLive) {
    auto oldest = std::min_element(live_.begin(), live_.end(), [](const auto& a, const auto& b) {
      return a.second < b.second;
    });
    live_.erase(oldest);
  }
  live_.emplace(t, now);
  return t;
}

bool DownloadTickets::take(std::string_view ticket, Clock::time_point now) {
  std::lock_guard lock(mu_);
  const auto it = live_.find(ticket);
  if (it == live_.end()) return false;
  const bool live = now - it->second < kLife;
  live_.erase(it);
  return live;
}

DownloadTickets& downloadTickets() {
  static DownloadTickets t;
  return t;
}

void ticketRoute(const httplib::Request& req, httplib::Response& res) {
  if (req.method != "POST") return textError(res, 405, "method not allowed");
  jsonOut(res, Json{{"dl", downloadTickets().issue()}});
}

Handler guardRoute(std::string path, Handler h, RouteGuard g) {
  return [path = std::move(path), h = std::move(h), g = std::move(g)](const httplib::Request& req,
                                                                      httplib::Response& res) {
    if (!hostOK(req) || !admits(req, g)) return textError(res, 403, "forbidden");
    if (g.closed && g.closed->load()) return textError(res, 503, "closed");
    std::optional<httplib::Request> full;
    if (!bodyInto(full, req, res, g.bodyLimit)) return;
    if (g.admitted) g.admitted();
    markBusy();
    const httplib::Headers before = res.headers;
    try {
      h(full ? *full : req, res);
    } catch (const std::exception& e) {
      logf("panic {}: {}", path, e.what());
      res.headers = before;
      errOut(res, BErr{.code = "internal", .detail = e.what()});
    } catch (...) {
      logf("panic {}: {}", path, g.unknownFault);
      res.headers = before;
      errOut(res, BErr{.code = "internal", .detail = g.unknownFault});
    }
    markBusy();  // a long call's end starts the quiet spell, not its start
  };
}

}  // namespace brinmar
