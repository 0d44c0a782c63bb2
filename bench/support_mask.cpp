// The support redaction over log-like text (2 MiB: timestamps, addresses, paths, tokens, numbers)
// and over 1 MiB of "a1A" repeats (one long run for rules 5 and 13 to chew on), in MB/s, beside
// perl -pe running the same substitutions on the same files in one run.
//
//   support_mask [RUNS=5]

#include <fmt/format.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "update/support_mask.h"

namespace {

using Clock = std::chrono::steady_clock;

double secsSince(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string logText(size_t bytes) {
  std::string s;
  for (int i = 0; s.size() < bytes; i++) {
    s += fmt::format(
        "2026/03/{:02d} 12:{:02d}:{:02d} mail: scan of ivan.petrov{}@ship-mail.com took {} ms, "
        "GET /api/x?t=abcdef{:06d}&n=1 Bearer Tk{:08d}xYz C:\\Users\\Ivan Petrov\\Documents "
        "/home/ivan/.config passport: 72 {:07d} +7 (812) {:07d} ref AB{:07d} "
        "aB3dEfGhIjKlMnOpQrStUvWxYz{:06d}\n",
        i % 28 + 1, i % 60, i % 60, i, i % 977, i, i, i, i, i, i);
  }
  s.resize(bytes);
  return s;
}

// The rules in Perl, in order, on each line (-CSD: UTF-8 in and out; -Mutf8: the script).
constexpr const char* kPerl = R"PERL(
s/\b([A-Za-z][A-Za-z0-9+.-]*:\/\/[^ \t\n\f\r:\/\@]+:)[^ \t\n\f\r\/\@]+\@/$1***\@/g;
s/\b(bearer|basic)[ \t\n\f\r]+[A-Za-z0-9._~+\/=-]{8,}/$1 ***/gi;
s/\b(?:sk-ant-|sk-|AIza|gsk_|ghp_|github_pat_|xapp-|xoxb-|xoxp-)[A-Za-z0-9_-]{10,}/***/g;
s/\b(?:AKIA|ASIA)[A-Z0-9]{16}\b/***/g;
s/\b[2-9A-HJKMNP-Z]{4}-[2-9A-HJKMNP-Z]{4}-[2-9A-HJKMNP-Z]{4}\b/***/g;
s/\b((?:set-)?cookie"?[ \t\n\f\r]*:[ \t\n\f\r]*"?)[^\r\n"]+/$1***/gi;
s/([?&#](?:code|state)=)[^ \t\n\f\r&#"']+/$1***/gi;
s/\b(token|key|k|t|apikey|api_key|access_token|refresh_token|secret|password|passwd|pwd|pass|sig|signature|installsig|keyenc|gkeyenc|x-bqx)("?[ \t\n\f\r]*[=:][ \t\n\f\r]*"?)[^ \t\n\f\r"'&,;]{3,}/$1$2***/gi;
s/\b[0-9A-Fa-f]{24,}\b/***/g;
s/([A-Za-z0-9+\/_-]{32,}={0,2})/my $m=$1; ($m=~\/[0-9]\/ && $m=~\/[A-Z]\/ && $m=~\/[a-z]\/) ? "***" : $m/ge;
s/([A-Z0-9<]{30,})/my $m=$1; index($m,"<<")>=0 ? "***" : $m/ge;
s/[\p{L}\p{N}._%+-]+\@[\p{L}\p{N}.-]+\.\p{L}{2,}/***\@***/g;
s/(passport|паспорт\p{L}*|seaman'?s?[ \t\n\f\r]+book|книжк\p{L}*|cdc|coc|диплом\p{L}*|visa|виз\p{L}*|№|no\.)([ \t\n\f\r]*[:#№]?[ \t\n\f\r]*)[A-ZА-Я]{0,3}[ \t\n\f\r-]?[0-9][0-9 \t\n\f\r-]{3,}[0-9]/$1$2***/gi;
s/(?<!\p{L})(passport|паспорт\p{L}*|seaman'?s?[ \t\n\f\r]+book|книжк\p{L}*|cdc|coc|диплом\p{L}*|visa|виз\p{L}*)([ \t\n\f\r]*(?:no\.?|nr\.?|number|номер|№|#)?[ \t\n\f\r]*[:#№.]?[ \t\n\f\r]*)(?=[A-ZА-Я\/-]*[0-9])[A-ZА-Я0-9][A-ZА-Я0-9\/-]{4,}[A-ZА-Я0-9](?![\p{L}\p{N}])/$1$2***/gi;
s/\b[A-Z]{1,3}[0-9]{6,9}\b/***/g;
s/\b[0-9]{2}[ \t\n\f\r]?[0-9]{2}[ \t\n\f\r][0-9]{6}\b/***/g;
s/(\+[0-9][0-9 \t\n\f\r()-]{6,}[0-9])/my $m=$1; (($m=~tr\/0-9\/\/)>=7) ? "***" : $m/ge;
s/(?:\([0-9]{2,5}\)[ \t\n\f\r]?|\b[0-9]{3}-)[0-9]{3,4}[ \t\n\f\r-][0-9]{4}\b/***/g;
s/\b[0-9]{3}-[0-9]{2}-[0-9]{2}\b/***/g;
s/(\b[0-9]{2,4}(?: [0-9]{2,4}){2,}\b)/my $m=$1; (($m=~tr\/0-9\/\/)>=7) ? "***" : $m/ge;
s/[0-9]{7,}/***/g;
s/\b([A-Z]:\\(?:Users|Documents and Settings)\\)[^\\\/:*?"<>|\r\n]+/$1***/gi;
s/(\/(?:home|Users)\/)[^\/ \t\n\f\r"']+/$1***/g;
)PERL";

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "support_mask_bench";
  fs::create_directories(dir);
  struct Input {
    const char* name;
    std::string text;
  };
  std::string runsText;
  for (size_t i = 0; runsText.size() < (size_t(1) << 20); i++) runsText += "a1A";
  runsText.resize(size_t(1) << 20);
  const Input inputs[] = {{"log 2 MiB", logText(size_t(2) << 20)}, {"a1A 1 MiB", runsText}};
  {
    std::ofstream(dir / "rules.pl") << kPerl;
  }
  fmt::print("{:<10} {:>12} {:>12} {:>10}\n", "input", "ours MB/s", "perl MB/s", "same");
  for (const Input& in : inputs) {
    const fs::path file = dir / "in.txt";
    std::ofstream(file, std::ios::binary) << in.text;
    std::string out;
    std::vector<double> ours, perl;
    for (int r = 0; r < runs; r++) {
      const auto t0 = Clock::now();
      out = brinmar::supportMask(in.text);
      ours.push_back(secsSince(t0));
    }
    const std::string cmd = fmt::format("perl -CSD -Mutf8 -p {} {} > {}", (dir / "rules.pl").string(),
                                        file.string(), (dir / "out.txt").string());
    for (int r = 0; r < runs; r++) {
      const auto t0 = Clock::now();
      if (std::system(cmd.c_str()) != 0) return 1;
      perl.push_back(secsSince(t0));
    }
    std::ifstream pf(dir / "out.txt", std::ios::binary);
    const std::string perlOut((std::istreambuf_iterator<char>(pf)), {});
    const double mb = double(in.text.size()) / 1e6;
    fmt::print("{:<10} {:>12.1f} {:>12.1f} {:>10}\n", in.name, mb / median(ours), mb / median(perl),
               perlOut == out ? "yes" : "no");
  }
  fs::remove_all(dir);
  return 0;
}
