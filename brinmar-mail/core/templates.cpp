#include "core/templates.h"

#include <fmt/format.h>

#include "core/clock.h"
#include "core/numbers.h"
#include "core/state.h"
#include "platform/names.h"
#include "platform/text.h"
#include "platform/time.h"

namespace brinmar {

void to_json(Json& j, const Template& t) {
  j = Json::object();
  j["id"] = t.id;
  j["titleRu"] = t.titleRu;
  j["titleEn"] = t.titleEn;
  j["text"] = t.text;
  if (!t.cat.empty()) j["cat"] = t.cat;
  if (t.builtin) j["builtin"] = true;
}

void from_json(const Json& j, Template& t) {
  jread(j, "id", t.id);
  jread(j, "titleRu", t.titleRu);
  jread(j, "titleEn", t.titleEn);
  jread(j, "text", t.text);
  jread(j, "cat", t.cat);
  jread(j, "builtin", t.builtin);
}

namespace {

// The common frame: greeting, optional "Good day.", the paragraphs, the close.
std::string frame(std::string_view greeting, bool goodDay,
                  std::initializer_list<std::string_view> paras) {
  std::string s = fmt::format("{}\n\n", greeting);
  if (goodDay) s += "Good day.\n\n";
  for (std::string_view p : paras) s += fmt::format("{}\n\n", p);
  s += "Best regards,\n{SIGNATURE}";
  return s;
}

Template builtin(std::string id, std::string cat, std::string en, std::string ru,
                 std::string text) {
  return {.id = std::move(id),
          .titleRu = std::move(ru),
          .titleEn = std::move(en),
          .text = std::move(text),
          .cat = std::move(cat),
          .builtin = true};
}

}  // namespace

std::vector<Template> builtinTemplates() {
  constexpr std::string_view dear = "Dear {NAME},";
  return {
      builtin("noted", "ack", "Noted and will comply", "Принято, выполним",
              frame(dear, true, {"Well noted and will comply."})),
      builtin("received", "ack", "Well received, thanks", "Получено, спасибо",
              frame(dear, false, {"Well received, thanks."})),
      builtin("revert", "ack", "Noted, will revert shortly", "Проверим и ответим",
              frame(dear, false,
                    {"Thank you for your message. The matter is being checked on board and "
                     "we will revert shortly."})),
      builtin("eta-later", "eta", "Will advise ETA in due course", "ETA сообщим позже",
              frame(dear, false, {"Well noted. We will advise our ETA {PORT} in due course."})),
      builtin("eta-confirm", "eta", "Confirm ETA", "Подтверждаю ETA",
              frame(dear, true, {"Please be advised that our ETA {PORT} is {ETA}, WP/AGW."})),
      builtin(
          "attached", "docs", "Please find attached", "Во вложении",
          frame(dear, false,
                {"Please find attached the requested documents.", "Kindly acknowledge receipt."})),
      builtin("nor-ack", "nor", "NOR acknowledgement request", "Прошу подтвердить NOR",
              frame("Dear Sirs,", false,
                    {"Please acknowledge receipt of our Notice of Readiness tendered at {PORT} "
                     "on {NOR}."})),
      builtin("berth", "port", "Request berthing prospects", "Запрос по постановке к причалу",
              frame(dear, true, {"Please advise berthing prospects and line-up at {PORT}."})),
      builtin("docs-pre", "docs", "Pre-arrival documents", "Предприходовые документы",
              frame(dear, false,
                    {"Please find attached the pre-arrival documents for {PORT}: ship's "
                     "particulars, crew list, last 10 ports of call and ISPS information.",
                     "Kindly confirm receipt and advise if anything further is required."})),
      builtin("weather", "eta", "Weather delay notice", "Задержка из-за погоды",
              frame(dear, false,
                    {"Please be advised that due to adverse weather the vessel has reduced "
                     "speed. Revised ETA {PORT} is {ETA}, WP/AGW.",
                     "Will keep you updated."})),
      builtin("chief", "ack", "Passed to Chief Engineer", "Передано старшему механику",
              frame(dear, false,
                    {"Thank you for your message. It has been passed to the Chief Engineer "
                     "and his comments will follow."})),
      builtin("complied", "ack", "Complied with", "Выполнено",
              frame(dear, false, {"Please be advised that the above has been complied with."})),
  };
}

void giveTemplateIDs(std::vector<Template>& list) {
  for (Template& t : list)
    if (t.id.empty()) t.id = newID();
}

std::string capsDate(const Time& t, int offsetMin) {
  const Civil c = t.in(offsetMin).civil();
  return fmt::format("{:02d} {} {:04d}", c.day, toUpper(monthAbbr(c.month)), c.year);
}

std::string capsDateTime(const Time& t, int offsetMin) {
  const Civil c = t.in(offsetMin).civil();
  return fmt::format("{} {:02d}{:02d}", capsDate(t, offsetMin), c.hour, c.minute);
}

std::map<std::string, std::string> tokenValues(const TokenInputs& in) {
  const Profile& p = in.profile;
  std::map<std::string, std::string> m;
  m["VESSEL"] = p.VesselFull();
  m["IMO"] = p.imo;
  m["CALLSIGN"] = toUpper(p.callSign);
  m["MASTER"] = p.master;
  m["SIGNATURE"] = p.SignatureText();
  m["COMPANY"] = p.company;
  m["DATE"] = capsDate(in.now, tzLoc(p.tz).offsetMin);
  if (in.call) {
    m["PORT"] = toUpper(in.call->port);
    if (in.call->eta) m["ETA"] = capsDateTime(*in.call->eta, in.call->tz) + " LT";
  }
  if (in.nor) m["NOR"] = capsDateTime(in.nor->when, tzText(in.nor->tzField, p.tz)) + " LT";
  if (in.nextPort) m["NEXTPORT"] = toUpper(*in.nextPort);
  return m;
}

Status replaceTemplates(App& a, std::optional<std::vector<Template>> list, bool reset) {
  std::vector<Template> was = a.templates;  // what templates.json holds
  if (list) {
    giveTemplateIDs(*list);
    a.templates = std::move(*list);
    if (auto st = a.save("templates.json"); st) {
      was = a.templates;
    } else if (!reset) {
      a.templates = std::move(was);
      return st;
    }
  }
  if (reset) {
    a.templates = builtinTemplates();
    if (auto st = a.save("templates.json"); !st) {
      a.templates = std::move(was);
      return st;
    }
  }
  return {};
}

}  // namespace brinmar
