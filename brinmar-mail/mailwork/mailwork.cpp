#include "mailwork/mailwork.h"

#include "bridge/eml_write.h"
#include "core/clock.h"
#include "core/state.h"
#include "platform/regex.h"
#include "platform/text.h"

namespace brinmar {

const std::vector<LinkPreset>& linkPresets() {
  static const std::vector<LinkPreset> presets = {{"vsat", 2000},      {"fbb", 400},
                                                  {"vsat1", 1000},     {"vsat4", 4000},
                                                  {"starlink", 20000}, {"custom", 0}};
  return presets;
}

namespace {

// The subject without its leading reply and forward prefixes.
std::string bareSubject(std::string_view s) {
  static const Regex prefix("^\\s*(re|fw|fwd|aw|wg|отв|пересл)\\s*(\\[\\d+\\])?\\s*:\\s*",
                            Regex::kCaseless);
  std::string out(s);
  for (int i = 0; i < 10; i++) {
    auto m = prefix.find(out);
    if (!m) break;
    out.erase(0, m->end());
  }
  return std::string(trimSpace(out));
}

}  // namespace

const MailItem* findMail(const App& a, std::string_view id) {
  for (const auto* list : {&a.cache.inbox, &a.cache.sent, &a.files})
    for (const MailItem& m : *list)
      if (m.id == id) return &m;
  return nullptr;
}

std::string markAnswered(App& a, std::string_view id, std::string_view via) {
  const MailItem* m = findMail(a, id);
  if (!m) return {};
  const std::string key = "t:" + shortHash(m->id + "|" + m->messageId);
  return markTaskAnswered(a, key, via, "RE: " + bareSubject(m->subject), {m->senderAddr});
}

std::string markTaskAnswered(App& a, std::string_view key, std::string_view via,
                             std::string_view subject, std::vector<std::string> recipients) {
  if (key.empty()) return {};
  auto it = a.tasks.find(std::string(key));
  if (it != a.tasks.end() && it->second.state == "done" && it->second.via.empty())
    return std::string(key);  // done by hand: the user's word stands
  a.tasks[std::string(key)] = TaskState{.state = "done",
                                        .at = now(),
                                        .via = std::string(via),
                                        .subj = std::string(subject),
                                        .to = std::move(recipients)};
  (void)a.save("tasks.json");  // logged by save; the draft it records exists already
  return std::string(key);
}

}  // namespace brinmar
