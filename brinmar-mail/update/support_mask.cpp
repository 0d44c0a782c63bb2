#include "update/support_mask.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/regex.h"
#include "platform/text.h"

namespace brinmar {
namespace {

// One rule: a pattern and either a fixed replacement ($n for groups) or a function of the
// whole match that gives its replacement.
struct MaskRule {
  Regex re;
  std::string repl;
  std::function<bool(std::string_view)> maskIf;  // set: "***" when true, else unchanged
};

size_t digits(std::string_view s) {
  return size_t(std::count_if(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

bool mixedCase(std::string_view s) {
  bool d = false, up = false, low = false;
  for (char c : s) {
    d |= c >= '0' && c <= '9';
    up |= c >= 'A' && c <= 'Z';
    low |= c >= 'a' && c <= 'z';
  }
  return d && up && low;
}

// \s, \d and \b stay ASCII (no kUCP); kAsciiSpace keeps the vertical tab out of \s.
const std::vector<MaskRule>& maskRules() {
  constexpr uint32_t A = Regex::kAsciiSpace, I = Regex::kAsciiSpace | Regex::kCaseless;
  static const std::vector<MaskRule> rules = [] {
    std::vector<MaskRule> r;
    const auto fixed = [&r](std::string_view p, uint32_t f, std::string repl) {
      r.push_back(MaskRule{Regex(p, f), std::move(repl), nullptr});
    };
    const auto when = [&r](std::string_view p, uint32_t f, std::function<bool(std::string_view)> g) {
      r.push_back(MaskRule{Regex(p, f), "", std::move(g)});
    };
    // A password in an address's user part (a proxy, a mail server).
    fixed(R"(\b([A-Za-z][A-Za-z0-9+.-]*://[^\s:/@]+:)[^\s/@]+@)", A, "$1***@");
    fixed(R"(\b(bearer|basic)\s+[A-Za-z0-9._~+/=-]{8,})", I, "$1 ***");
    fixed(R"(\b(?:sk-ant-|sk-|AIza|gsk_|ghp_|github_pat_|xapp-|xoxb-|xoxp-)[A-Za-z0-9_-]{10,})", A,
          "***");
    fixed(R"(\b(?:AKIA|ASIA)[A-Z0-9]{16}\b)", A, "***");  // cloud access key ids
    // The ship-LAN key as the settings card shows it (its 31-character alphabet).
    fixed(R"(\b[2-9A-HJKMNP-Z]{4}-[2-9A-HJKMNP-Z]{4}-[2-9A-HJKMNP-Z]{4}\b)", A, "***");
    // A cookie header's whole value, whatever its length.
    fixed(R"(\b((?:set-)?cookie"?\s*:\s*"?)[^\r\n"]+)", I, "$1***");
    // A sign-in's authorisation code and state, only as an address's parameters.
    fixed(R"(([?&#](?:code|state)=)[^\s&#"']+)", I, "$1***");
    fixed(R"(\b(token|key|k|t|apikey|api_key|access_token|refresh_token|secret|password|passwd|)"
          R"(pwd|pass|sig|signature|installsig|keyenc|gkeyenc|x-bqx)("?\s*[=:]\s*"?)[^\s"'&,;]{3,})",
          I, "$1$2***");
    fixed(R"(\b[0-9A-Fa-f]{24,}\b)", A, "***");
    when(R"([A-Za-z0-9+/_-]{32,}={0,2})", A, mixedCase);
    when(R"([A-Z0-9<]{30,})", A, [](std::string_view m) { return m.find("<<") != m.npos; });
    // Letters of any script in the local part and the domain.
    fixed(R"([\p{L}\p{N}._%+-]+@[\p{L}\p{N}.-]+\.\p{L}{2,})", A, "***@***");
    fixed(R"((passport|паспорт\p{L}*|seaman'?s?\s+book|книжк\p{L}*|cdc|coc|диплом\p{L}*|visa|)"
          R"(виз\p{L}*|№|no\.)(\s*[:#№]?\s*)[A-ZА-Я]{0,3}[\s-]?[0-9][0-9\s-]{3,}[0-9])",
          I, "$1$2***");
    // A document number of letters and digits (or with "/"), after a label that starts a word
    // and an optional "No", "Nr" or "number".
    fixed(R"((?<!\p{L})(passport|паспорт\p{L}*|seaman'?s?\s+book|книжк\p{L}*|cdc|coc|)"
          R"(диплом\p{L}*|visa|виз\p{L}*)(\s*(?:no\.?|nr\.?|number|номер|№|#)?\s*[:#№.]?\s*))"
          R"((?=[A-ZА-Я/-]*[0-9])[A-ZА-Я0-9][A-ZА-Я0-9/-]{4,}[A-ZА-Я0-9](?![\p{L}\p{N}]))",
          I, "$1$2***");
    fixed(R"(\b[A-Z]{1,3}[0-9]{6,9}\b)", A, "***");
    fixed(R"(\b[0-9]{2}\s?[0-9]{2}\s[0-9]{6}\b)", A, "***");
    when(R"(\+[0-9][0-9\s()-]{6,}[0-9])", A, [](std::string_view m) { return digits(m) >= 7; });
    // National numbers: an area code in brackets, or 3-3-4 with dashes.
    fixed(R"((?:\([0-9]{2,5}\)\s?|\b[0-9]{3}-)[0-9]{3,4}[\s-][0-9]{4}\b)", A, "***");
    fixed(R"(\b[0-9]{3}-[0-9]{2}-[0-9]{2}\b)", A, "***");
    when(R"(\b[0-9]{2,4}(?: [0-9]{2,4}){2,}\b)", A,
         [](std::string_view m) { return digits(m) >= 7; });
    fixed(R"([0-9]{7,})", A, "***");
    fixed(R"(\b([A-Z]:\\(?:Users|Documents and Settings)\\)[^\\/:*?"<>|\r\n]+)", I, "$1***");
    fixed(R"((/(?:home|Users)/)[^/\s"']+)", A, "$1***");
    return r;
  }();
  return rules;
}

// s with every match of a function rule replaced as the function says; false when none.
bool maskWhere(const MaskRule& rule, std::string& s) {
  const std::vector<Match> all = rule.re.findAll(s);
  bool changed = false;
  std::string out;
  size_t at = 0;
  for (const Match& m : all) {
    const std::string_view whole = m[0];
    if (!rule.maskIf(whole)) continue;
    out.append(s, at, m.pos() - at);
    out += "***";
    at = m.end();
    changed = true;
  }
  if (!changed) return false;
  out.append(s, at);
  s = std::move(out);
  return true;
}

}  // namespace

std::string supportMask(std::string_view text) {
  std::string s(text);
  for (const MaskRule& rule : maskRules()) {
    if (rule.maskIf) {
      (void)maskWhere(rule, s);  // false: nothing to change
    } else {
      (void)rule.re.replaceAllIn(s, rule.repl);
    }
  }
  return s;
}

bool supSecretKey(std::string_view key) {
  const std::string low = toLower(key);
  for (std::string_view w : {"key", "token", "secret", "pass", "sig", "auth", "cookie", "proxy"})
    if (low.find(w) != std::string::npos) return true;
  return false;
}

Json supMaskAny(const Json& v) {
  if (v.is_string()) return supportMask(v.get_ref<const std::string&>());
  if (v.is_array()) {
    Json out = Json::array();
    for (const Json& e : v) out.push_back(supMaskAny(e));
    return out;
  }
  if (!v.is_object()) return v;
  Json out = Json::object();
  for (const auto& [k, e] : v.items()) {
    if (k != "ownKey" && k != "proxyOn" && supSecretKey(k)) {
      out[k] = "***";
    } else {
      out[k] = supMaskAny(e);
    }
  }
  return out;
}

}  // namespace brinmar
