/*
 * Checks a draft for things worth a second look and works out what it costs to send over the link.
 * precheck fills in the sender's own text and the current port, then hands over to precheckDraft,
 * which appends its findings in a fixed order. There wireSize has to run before the limit check,
 * airSeconds and the cost, since they all work from its result. savings passes the application's
 * events to savingsOf, which leans on weekStart and airSeconds.
 */
#include "mailwork/precheck.h"

#include <fmt/format.h>

#include <algorithm>
#include <tuple>
#include <utility>

#include "core/clock.h"
#include "core/state.h"
#include "core/tables.h"
#include "mailwork/mailwork.h"
#include "platform/text.h"
#include "reports/portcalls.h"

namespace brinmar {

void to_json(Json& j, const Issue& i) {
  j = Json::object();
  j["code"] = i.code;
  j["level"] = i.level;
  j["args"] = i.args;
  if (!i.fix.empty()) j["fix"] = i.fix;
}

void to_json(Json& j, const CheckOut& c) {
  j = Json::object();
  j["issues"] = c.issues;
  j["wire"] = c.wire;
  j["seconds"] = c.seconds;
  j["cost"] = c.cost;
  j["cur"] = c.cur;
  j["link"] = c.link;
}

void to_json(Json& j, const Savings& s) {
  j = Json::object();
  j["minutes"] = s.minutes;
  j["bytes"] = s.bytes;
  j["money"] = s.money;
  j["airSec"] = s.airSec;
  j["count"] = s.count;
  j["byKind"] = s.byKind;
  j["since"] = s.since;
  j["allMin"] = s.allMin;
  j["allBytes"] = s.allBytes;
  j["cur"] = s.cur;
  j["rates"] = s.rates;
}

// The English words stand between \b so that "unattached" does not count; the Russian ones are
// stems without it, since \b knows only ASCII letters unless kUCP is set.
const Regex attachRe(
    "\\b(attached|attachments?|enclosed|please find (attached|enclosed)|pfa)\\b|"
    "(прилага(ю|ем|ется|ются)|во вложении|в приложении|вложени[еия]|прикрепл)",
    Regex::kCaseless);
const Regex cyrRe("[А-Яа-яЁё][А-Яа-яЁё-]*");
const Regex tokenRe("\\{[A-Z_]{2,}\\}");

namespace {

// An empty result stands for no match, which works because none of the patterns used here can
// match empty text.
std::string firstMatch(const Regex& re, std::string_view s) {
  auto m = re.find(s);
  return m ? std::string((*m)[0]) : std::string();
}

// `n` as humanSize writes it with `more` decimals beyond its own.
std::string sizeText(int64_t n, int more) {
  constexpr int64_t kKB = 1024, kMB = kKB * 1024, kGB = kMB * 1024;
  if (n < kKB) return fmt::format("{} B", n);
  const auto [unit, name, own] = n >= kGB   ? std::tuple(kGB, "GB", 1)
                                 : n >= kMB ? std::tuple(kMB, "MB", 1)
                                            : std::tuple(kKB, "KB", 0);
  return fmt::format("{:.{}f} {}", double(n) / double(unit), own + more, name);
}

// Two sizes as humanSize writes them, with as many more decimals as it takes for
// different sizes to read differently, at last in bytes.
std::pair<std::string, std::string> sizesApart(int64_t a, int64_t b) {
  // Sizes in different units already differ in the first round. For 2097252 and 2097152 it takes
  // more = 3, giving "2.0001 MB" and "2.0000 MB".
  for (int more = 0; more <= 3; ++more) {
    std::pair<std::string, std::string> t{sizeText(a, more), sizeText(b, more)};
    if (a == b || t.first != t.second) return t;
  }
  return {fmt::format("{} B", a), fmt::format("{} B", b)};
}

Issue warn(std::string code, std::vector<std::string> args = {}, std::string fix = {}) {
  return {.code = std::move(code), .level = "warn", .args = std::move(args), .fix = std::move(fix)};
}

}  // namespace

int64_t wireSize(int64_t n) {
  // Sizes come from the page: keep them where the arithmetic cannot overflow.
  n = std::clamp<int64_t>(n, 0, int64_t(1) << 50);
  return int64_t(double(n) * 1.37) + 0x3000;
}

double airSeconds(const Profile& p, int64_t wire) {
  // A speed of zero would divide by zero and a negative one would give a negative time, so such
  // values count as 400.
  const double kbps = p.linkKbps < 1 ? 400 : p.linkKbps;
  return 8 * double(wire) / (1000 * kbps) * 1.15;
}

CheckOut precheckDraft(const Profile& p, std::string_view callPort, const DraftCheck& d) {
  CheckOut out;
  const bool reply = d.kind == "reply";

  if (d.files == 0) {
    // A reply's subject usually comes from the mail being answered and may say "attached" without
    // any promise by the sender.
    const std::string where = reply ? d.ownText : d.subject + " " + d.ownText;
    if (std::string m = firstMatch(attachRe, where); !m.empty())
      out.issues.push_back(warn("pc.attachWords", {m}));
  }

  if (d.to.empty() && !reply) out.issues.push_back(warn("pc.noTo"));

  std::string port(trimSpace(d.port));
  // A blank draft port falls back to the call's; with both empty the agent check is skipped.
  if (port.empty()) port = callPort;
  if (!port.empty()) {
    const std::string lport = toLower(port);
    std::vector<std::string> rcpts = d.to;
    rcpts.insert(rcpts.end(), d.cc.begin(), d.cc.end());
    for (const std::string& r : rcpts) {
      for (const Group& g : p.groups) {
        if (g.kind != "agent" || g.port.empty() || equalFold(g.port, port)) continue;
        // A port that contains the group's port counts as the same place: "Novorossiysk roads"
        // keeps the Novorossiysk agent.
        if (lport.find(toLower(g.port)) != std::string::npos) continue;
        for (const std::string& a : g.emails)
          if (equalFold(a, r))
            out.issues.push_back(warn("pc.prevAgent", {r, g.port, port}, "remove:" + r));
      }
    }
  }

  const std::string vessel(trimSpace(p.vessel));
  // Only the bare name is looked for, in any case, while the proposed subject puts VesselFull in
  // front.
  if (!vessel.empty() && !reply && toUpper(d.subject).find(toUpper(vessel)) == std::string::npos) {
    const std::string full = p.VesselFull();
    out.issues.push_back(
        warn("pc.noVessel", {full}, "subject:" + full + " / " + std::string(trimSpace(d.subject))));
  }

  if (d.kind == "report")
    if (std::string w = firstMatch(cyrRe, d.subject + " " + d.body); !w.empty())
      out.issues.push_back(warn("pc.cyr", {w}));

  if (std::string t = firstMatch(tokenRe, d.subject + d.body); !t.empty())
    out.issues.push_back(warn("pc.token", {t}));

  // Clamped before the sum, as INT64_MAX plus the body's size would overflow before wireSize gets
  // to clamp it.
  out.wire = wireSize(int64_t(d.body.size()) + std::clamp<int64_t>(d.bytes, 0, int64_t(1) << 50));
  const int64_t limit = int64_t(p.limitKB) * 1024;
  if (limit < out.wire) {
    auto [wire, lim] = sizesApart(out.wire, limit);
    out.issues.push_back(
        {.code = "pc.overLimit", .level = "bad", .args = {wire, lim}, .fix = "attach"});
  }

  out.seconds = airSeconds(p, out.wire);
  out.cost = double(out.wire) / 1048576.0 * p.tariffPerMB;
  out.cur = p.currency;
  out.link = p.link;
  return out;
}

Time weekStart(const Time& now, int tzMin) {
  const Time local = now.in(tzLoc(tzMin).offsetMin);
  // Days since Friday: Thursday (4) gives 6, Friday gives 0, Saturday (6) gives 8 % 7 = 1.
  const int back = (local.civil().weekday - 5 + 7) % 7;  // Friday is 5
  const Time day = local.startOfDay();
  const Civil c = day.civil();
  // Early in a month c.day - back is zero or less, so this relies on fromCivil carrying into the
  // month before.
  return Time::fromCivil(c.year, c.month, c.day - back, 0, 0, 0, 0, local.offsetMin);
}

CheckOut precheck(App& a, DraftCheck d) {
  // Overwrites any ownText the caller passed; d is a copy, so the caller's draft stays as it was.
  d.ownText = cleanBody(d.body, true);
  const PortCall* c = currentPort(a);
  return precheckDraft(a.profile, c ? std::string_view(c->port) : std::string_view(), d);
}

Savings savings(const App& a) {
  return savingsOf(a.profile, now(), a.stats, actionMinutes(), reportMinutes());
}

}  // namespace brinmar
