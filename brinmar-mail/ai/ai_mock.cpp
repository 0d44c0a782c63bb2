#include <mutex>

#include "ai/certmatch.h"
#include "ai/demo_parse.h"
#include "ai/tasks.h"
#include "bridge/sample_mail.h"
#include "core/clock.h"
#include "core/demo.h"
#include "core/state.h"
#include "mailwork/mailwork.h"
#include "platform/regex.h"
#include "platform/text.h"

namespace brinmar {
namespace {

constexpr std::string_view kInbox = "m:inbox:";

// The English or the Russian text.
struct Tr {
  std::string_view en, ru;
  std::string operator()(bool ruLang) const { return std::string(ruLang ? ru : en); }
};

// The reference code of a demo mail in the refs table: T before M, then the smaller in byte
// order; empty when none.
std::string refOf(const aiExtra& extra, std::string_view name) {
  auto it = extra.find("refs");
  if (it == extra.end() || !it->second.is_object()) return {};
  const std::string id = std::string(kInbox) + std::string(name);
  std::string best;
  for (const auto& [code, target] : it->second.items()) {
    if (!target.is_object() || !target.contains("id") || target["id"] != id) continue;
    if (code.empty()) continue;
    if (best.empty() || (code[0] == 'T' && best[0] != 'T') || (code[0] == best[0] && code < best))
      best = code;
  }
  return best;
}

Json queriesFor(std::string_view question) {
  const std::string q = toLower(question);
  struct Rule {
    std::vector<std::string_view> triggers;
    std::vector<std::string> queries;
  };
  const Rule rules[] = {
      {{"bunker", "бункер"}, {"bunker", "VLSFO"}},
      {{"agent", "агент"}, {"agent", "Straits Meridian"}},
      {{"berth", "причал"}, {"berth", "berthing"}},
      {{"crew change", "смен"}, {"crew change"}},
      {{"cylinder oil", "масл"}, {"cylinder oil"}},
      {{"b/l", "коносамент"}, {"B/L"}},
      {{"certificate", "сертификат"}, {"certificate"}},
  };
  for (const Rule& r : rules)
    for (std::string_view t : r.triggers)
      if (q.find(t) != std::string::npos) return r.queries;
  Json out = Json::array();
  static const std::string_view kTrim[] = {"?", "!", ".",  ",", ";", ":",
                                           "«", "»", "\"", "'", "(", ")"};
  size_t i = 0;
  while (i < question.size() && out.size() < 3) {
    while (i < question.size() && std::isspace(static_cast<unsigned char>(question[i]))) i++;
    size_t j = i;
    while (j < question.size() && !std::isspace(static_cast<unsigned char>(question[j]))) j++;
    std::string_view w = question.substr(i, j - i);
    i = j;
    for (bool cut = true; cut && !w.empty();) {
      cut = false;
      for (std::string_view t : kTrim) {
        if (w.starts_with(t)) w.remove_prefix(t.size()), cut = true;
        if (w.ends_with(t)) w.remove_suffix(t.size()), cut = true;
      }
    }
    if (runeCount(w) > 3) out.push_back(std::string(w));
  }
  return out;
}

Json answerFor(const aiIn& in, const aiExtra& extra, bool ru, const Time& t) {
  auto it = extra.find("sources");
  const bool any = it != extra.end() && it->second.is_array() && !it->second.empty();
  if (!any)
    return {{"answer", Tr{"No answer found in the read e-mail.",
                          "В прочитанной почте ответа не нашлось."}(ru)},
            {"sources", Json::array()}};
  const std::string q = toLower(in.text);
  std::string answer;
  if (q.find("бункер") != std::string::npos || q.find("bunker") != std::string::npos) {
    answer = expandDates(
        ru ? "Бункеровка в Сингапуре: 600 MT VLSFO с баржи, окно поставки {D+4}–{D+5}. Поставщик "
             "просит подтвердить максимальную производительность и приёмные танки до 0900 LT "
             "{D+3} [S1]."
           : "Bunkering at Singapore: 600 MT VLSFO by barge, delivery window {D+4}–{D+5}. The "
             "supplier asks to confirm the maximum pumping rate and the receiving tanks by 0900 LT "
             "{D+3} [S1].",
        t);
  } else {
    const Json& title = it->second[0].is_object() && it->second[0].contains("title")
                            ? it->second[0]["title"]
                            : Json("");
    const std::string ttl = title.is_string() ? title.get<std::string>() : title.dump();
    answer = ru ? "Ближайшее по теме — письмо «" + ttl +
                      "» [S1]. (Демо-ответ: с ключом ИИ здесь будет точный ответ по письмам.)"
                : "The closest match is “" + ttl +
                      "” [S1]. (Demo answer: with an AI key you get a precise answer from your "
                      "e-mails.)";
  }
  return {{"answer", answer}, {"sources", {"S1"}}};
}

Json briefFor(const aiExtra& extra, bool ru, const Time& t) {
  struct Item {
    std::string_view mail;
    Tr title, detail;
    std::string_view due;
    Tr from, action;
  };
  const Item items[] = {
      {"chr-eta",
       {"Send the updated ETA Singapore — urgent", "Отправить обновлённый ETA Сингапур — срочно"},
       {"Charterers need the ETA at the pilot station: receivers are waiting for the berthing "
        "schedule.",
        "Фрахтователям нужен ETA на лоцманскую станцию: получатели ждут график постановки."},
       "ASAP",
       {"Lena Haas, Corvina Chartering", "Lena Haas, Corvina Chartering"},
       {"Reports → ETA, then reply to charterers", "Отчёты → ETA, затем ответ фрахтователям"}},
      {"wx-noon",
       {"Noon position and weather to SeaWise Routing",
        "Полуденная позиция и погода для SeaWise Routing"},
       {"The weather desk asks for position and weather by 0800 UTC.",
        "Метеослужба просит позицию и погоду к 0800 UTC."},
       "0800 UTC",
       {"SeaWise Routing Desk", "SeaWise Routing Desk"},
       {"Noon report: add SeaWise Routing to the recipients",
        "Полуденный отчёт: добавить SeaWise Routing в получатели"}},
      {"ops-docs",
       {"Pre-arrival documents to the Singapore agent",
        "Предприходовые документы агенту в Сингапуре"},
       {"Crew list, last 10 ports, ISPS info — by 1200 LT {D+1}; confirm the arrival draft.",
        "Судовая роль, последние 10 портов, данные ISPS — до 1200 LT {D+1}; подтвердить осадку "
        "по приходу."},
       "1200 LT {D+1}",
       {"Marta Lind, Halvard Operations", "Marta Lind, Halvard Operations"},
       {"Port call → Build package", "Судозаход → Собрать пакет"}},
      {"chr-bl",
       {"Check the draft Bills of Lading", "Проверить проект коносаментов"},
       {"Charterers sent the draft B/L — comments within 12 hours.",
        "Фрахтователи прислали проект B/L — замечания в течение 12 часов."},
       "within 12 h",
       {"Lena Haas, Corvina Chartering", "Lena Haas, Corvina Chartering"},
       {"Open the attachment and reply", "Открыть вложение и ответить"}},
      {"cn-recv",
       {"Cargo receivers (China) ask for ETA Port Hedland",
        "Получатели груза (Китай) просят ETA Порт-Хедленд"},
       {"E-mail in Chinese — the rules could not read it. By {D+2:dm} advise ETA Port Hedland and "
        "the cargo quantity; after loading send scans of the documents.",
        "Письмо на китайском — правила его не прочли. До {D+2:dm} сообщить ETA Порт-Хедленд и "
        "количество груза; после погрузки прислать сканы документов."},
       "{D+2:dm}",
       {"Wang Li, Huaxin Energy", "Wang Li, Huaxin Energy"},
       {"Translate the e-mail and reply", "Перевести письмо и ответить"}},
      {"bunker",
       {"Bunkers: confirm pumping rate and tanks",
        "Бункер: подтвердить производительность и танки"},
       {"Lion Bunkers — 600 MT VLSFO, confirm by 0900 LT {D+3}.",
        "Lion Bunkers — 600 MT VLSFO, подтвердить до 0900 LT {D+3}."},
       "0900 LT {D+3}",
       {"Lion Bunkers Operations", "Lion Bunkers Operations"},
       {"Quick replies → reply", "Быстрые ответы → ответ"}},
  };
  Json list = Json::array();
  for (const Item& i : items)
    list.push_back({{"title", i.title(ru)},
                    {"detail", expandDates(i.detail(ru), t)},
                    {"due", expandDates(i.due, t)},
                    {"from", i.from(ru)},
                    {"action", i.action(ru)},
                    {"ref", refOf(extra, i.mail)}});
  return {
      {"headline",
       Tr{"Today: the ETA for charterers and the pre-arrival documents for the agent by 12:00 "
          "tomorrow.",
          "Сегодня: ETA для фрахтователей и предприходовые документы агенту до 12:00 завтра."}(ru)},
      {"items", std::move(list)},
      {"fyi",
       {expandDates(ru ? "Агент: постановка ожидается {D+5} утром, в зависимости от очереди."
                       : "Agent: berthing expected {D+5} AM, subject to line-up.",
                    t),
        expandDates(ru ? "Обслуживание почтового сервера {D+2} 0200–0400 UTC — действий не "
                         "требуется."
                       : "Mail server maintenance {D+2} 0200–0400 UTC — no action needed.",
                    t)}}};
}

Json portReqFor(const aiExtra& extra, bool ru, const Time& t) {
  struct Item {
    std::string_view mail;
    Tr what;
    std::string_view due;
    std::string_view from;
  };
  const Item items[] = {
      {"ops-docs",
       {"Pre-arrival documents to the agent: crew list, last 10 ports, ISPS",
        "Предприходовые документы агенту: судовая роль, последние 10 портов, ISPS"},
       "1200 LT {D+1}",
       "Halvard Operations (Marta Lind)"},
      {"agt-prearr",
       {"Ship's particulars, crew list, ISPS information to the agent",
        "Судовые данные, судовая роль, информация ISPS агенту"},
       "within 24 h",
       "Straits Meridian Agencies"},
      {"agt-prearr",
       {"Maritime Declaration of Health", "Морская санитарная декларация"},
       "prior to arrival",
       "Straits Meridian Agencies"},
      {"agt-prearr",
       {"Certificate copies for the agent (incl. P&I and sanitation)",
        "Копии сертификатов для агента (включая P&I и санитарный)"},
       "prior to arrival",
       "Straits Meridian Agencies"},
      {"port-isps",
       {"Pre-arrival notification via the port system",
        "Предприходовое уведомление через портовую систему"},
       "24 h before arrival",
       "Port Clearance Office"},
      {"bunker",
       {"Bunkers: confirm max pumping rate and receiving tanks",
        "Бункер: подтвердить макс. производительность и приёмные танки"},
       "0900 LT {D+3}",
       "Lion Bunkers"},
      {"crew",
       {"Crew change: confirm off-signers and passports",
        "Смена экипажа: подтвердить списываемых и паспорта"},
       "{WD+2}",
       "Baltic Crew Link"},
      {"ctm",
       {"Cash to master request", "Заявка на наличные капитану"},
       "within 48 h",
       "Halvard Accounts"},
      {"vetting",
       {"Vetting: prepare the vessel and all certificates before berthing",
        "Vetting: подготовить судно и все сертификаты до постановки"},
       "before berthing",
       "Veritas Vetting"},
      {"tech-oil",
       {"Land ME cylinder oil samples with the courier",
        "Сдать курьеру пробы цилиндрового масла ГД"},
       "in Singapore",
       "James Morrow, Technical Superintendent"},
  };
  Json list = Json::array();
  for (const Item& i : items)
    list.push_back({{"what", i.what(ru)},
                    {"due", expandDates(i.due, t)},
                    {"from", std::string(i.from)},
                    {"ref", refOf(extra, i.mail)},
                    {"done", false}});
  return {{"items", std::move(list)},
          {"restrictions",
           {expandDates(ru ? "Постановка в зависимости от очереди, ожидается {D+5} утром."
                           : "Berthing subject to line-up, expected {D+5} AM.",
                        t)}},
          {"contacts",
           {std::string(ru ? "Агент: " : "Agent: ") + "Daniel Tan, Straits Meridian Agencies, " +
            std::string(demo::kAgentSinAddr)}}};
}

std::string handoverFor(bool ru, const Time& t) {
  const std::string name = std::string(ru ? "ЗАПИСКА ДЛЯ СМЕНЩИКА — MV " : "HANDOVER NOTES — MV ") +
                           toUpper(demo::kVessel);
  const std::string_view en =
      "\n\nSituation\n- Laden passage Richards Bay – Singapore for bunkers, crew change and a "
      "vetting inspection, then Port Hedland to load iron ore.\n- ETA Singapore PS {D+3} 0600 LT.\n"
      "- Berthing subject to line-up, expected {D+5}.\n\nPending, with deadlines\n- Pre-arrival "
      "documents to the agent by 1200 LT {D+1}.\n- Updated ETA to the charterers — urgent.\n- "
      "Draft bills of lading — comments within 12 hours.\n- Bunkers: pumping rate and tanks by "
      "0900 LT {D+3}.\n- Cargo receivers: ETA Port Hedland and cargo quantity by {D+2:dm}.\n\n"
      "Certificates\n- Ship Sanitation certificate has expired — sort it out with the agent.\n- "
      "Safety Equipment expires in 25 days, Load Line in 58, IOPP in 85.\n\nContacts\n- Agent: "
      "Daniel Tan, sin.ops@straitsmeridian.example\n- Operations: Marta Lind, "
      "ops@halvard-sm.example\n- Charterers: Lena Haas, chartering@corvina-chr.example";
  const std::string_view rus =
      "\n\nОбстановка\n- Рейс в грузу Ричардс-Бей – Сингапур: бункеровка, смена экипажа и "
      "vetting-инспекция, затем Порт-Хедленд под погрузку железной руды.\n- ETA Сингапур PS {D+3} "
      "0600 LT.\n- Постановка в зависимости от очереди, ожидается {D+5}.\n\nВ работе, со сроками\n"
      "- Предприходовые документы агенту до 1200 LT {D+1}.\n- Обновлённый ETA фрахтователям — "
      "срочно.\n- Проект коносаментов — замечания в течение 12 часов.\n- Бункер: "
      "производительность и танки до 0900 LT {D+3}.\n- Получатели груза: ETA Порт-Хедленд и "
      "количество груза до {D+2:dm}.\n\nСертификаты\n- Санитарное свидетельство просрочено — "
      "решить с агентом.\n- Safety Equipment истекает через 25 дней, Load Line через 58, IOPP "
      "через "
      "85.\n\nКонтакты\n- Агент: Daniel Tan, sin.ops@straitsmeridian.example\n- Операционный "
      "отдел: Marta Lind, ops@halvard-sm.example\n- Фрахтователи: Lena Haas, "
      "chartering@corvina-chr.example";
  return name + expandDates(ru ? rus : en, t);
}

Json explainFor(App& a, const aiIn& in, bool ru, const Time& t) {
  if (in.id == "m:inbox:cn-recv")
    return {
        {"summary",
         Tr{"The cargo receivers (Wang Li, Huaxin Energy) write in Chinese about the cargo "
            "documents and the ETA Port Hedland.",
            "Получатели груза (Wang Li, Huaxin Energy) пишут по-китайски о грузовых документах "
            "и ETA Порт-Хедленд."}(ru)},
        {"asks",
         {Tr{"After loading at Port Hedland send scans via the agent: draft survey, cargo "
             "stowage plan, copy of the B/L",
             "После погрузки в Порт-Хедленде прислать через агента сканы: драфт-сюрвей, "
             "грузовой план, копию B/L"}(ru),
          expandDates(ru ? "До {D+2:dm} сообщить ETA Порт-Хедленд и планируемое количество груза"
                         : "By {D+2:dm} advise ETA Port Hedland and the planned cargo quantity",
                      t)}},
        {"due", expandDates("{D+2:dm}", t)},
        {"attach", {"draft survey report", "cargo stowage plan", "copy of the B/L"}},
        {"reply", Tr{"Reply in English: ETA Port Hedland and the cargo quantity; documents after "
                     "loading via the agent.",
                     "Ответить по-английски: ETA Порт-Хедленд и количество груза; документы после "
                     "погрузки через агента."}(ru)},
        {"lang", "zh-Hans"}};
  if (in.id == "m:inbox:ops-docs")
    return {
        {"summary", Tr{"Owners' operations department sends instructions for Singapore.",
                       "Операционный отдел судовладельца прислал указания по Сингапуру."}(ru)},
        {"asks",
         {Tr{"Send the pre-arrival documents to the agent: crew list, last 10 ports of call, "
             "ISPS info",
             "Отправить агенту предприходовые документы: судовую роль, последние 10 портов "
             "захода, данные ISPS"}(ru),
          Tr{"Confirm the expected arrival draft", "Подтвердить ожидаемую осадку по приходу"}(ru)}},
        {"due", expandDates("1200 LT {D+1}", t)},
        {"attach", {"crew list", "last 10 ports of call", "ISPS"}},
        {"reply",
         Tr{"Confirm the documents went to the agent and give the arrival draft fore/aft.",
            "Подтвердить отправку документов агенту и дать осадку по приходу нос/корма."}(ru)},
        {"lang", "en"}};
  if (in.id == "m:inbox:chr-eta")
    return {{"summary",
             Tr{"Charterers urgently ask for the updated ETA Singapore (pilot station).",
                "Фрахтователи срочно просят обновлённый ETA Сингапур (лоцманская станция)."}(ru)},
            {"asks",
             {Tr{"Advise the updated ETA Singapore PS as soon as possible",
                 "Как можно скорее сообщить обновлённый ETA Сингапур PS"}(ru)}},
            {"due", "ASAP"},
            {"attach", Json::array()},
            {"reply", Tr{"Short: ETA PS date and time LT, WP/AGW.",
                         "Коротко: ETA PS дата и время LT, WP/AGW."}(ru)},
            {"lang", "en"}};
  std::string subject, sender;
  {
    std::lock_guard lock(a.mu);
    if (const MailItem* m = findMail(a, in.id)) {
      subject = m->subject;
      sender = m->senderName;
    }
  }
  std::string summary = ru ? "Письмо «" + subject + "»." : "E-mail “" + subject + "”.";
  if (!sender.empty()) summary = sender + " — " + summary;
  return {
      {"summary", summary},
      {"asks",
       {Tr{"A full analysis appears once an AI key is entered in Settings (demo answer).",
           "Подробный разбор появится после ввода ключа ИИ в Настройках (это демо-ответ)."}(ru)}},
      {"due", ""},
      {"attach", Json::array()},
      {"reply", ""},
      {"lang", "en"}};
}

std::string greetNameFor(App& a, std::string_view id) {
  std::lock_guard lock(a.mu);
  const MailItem* m = findMail(a, id);
  return m ? salutationName(m->senderName, m->senderAddr, m->body) : std::string("Sirs");
}

Json replyFor(App& a, const aiIn& in, bool ru, const Time& t) {
  const std::string text(trimSpace(in.text));
  auto wrap = [&](std::string_view body) {
    return "Dear " + greetNameFor(a, in.id) + ",\n\nGood day.\n\n" + std::string(body) +
           "\n\nBest regards,";
  };
  if (in.mode == "polish") {
    static const Regex rePls(R"((?i)\bpls\b)", Regex::kNone);
    static const Regex reI(R"((?i)\bi\b)", Regex::kNone);
    std::string s = reI.replaceAll(rePls.replaceAll(text, "please"), "I");
    if (!s.empty()) {
      const std::string_view first = firstRunes(s, 1);
      s = toUpper(first) + s.substr(first.size());
    }
    return {{"reply", wrap(s)},
            {"back", Tr{"(demo) Text tidied: capitals, greeting and closing.",
                        "(демо) Текст выровнен: заглавные буквы, приветствие и подпись."}(ru)},
            {"notes", Json::array()}};
  }
  std::string_view id = in.id;
  if (id.starts_with(kInbox)) id.remove_prefix(kInbox.size());
  if (id == "chr-eta") {
    const std::string en = expandDates(
        "Dear Lena,\n\nGood day.\n\nOur updated ETA Singapore PS is {D+3} 0600 LT, weather and "
        "current permitting. We will advise any change without delay.\n\nBest regards,",
        t);
    const std::string back = expandDates(
        "Уважаемая Лена,\n\nДобрый день.\n\nНаш обновлённый ETA Сингапур PS — {D+3} 0600 LT, "
        "если позволят погода и течение. О любых изменениях сообщим без задержки.\n\nС уважением,",
        t);
    return {{"reply", en},
            {"back", ru ? back : en},
            {"notes",
             {Tr{"Check the ETA against the last noon report.",
                 "Сверьте ETA с последним полуденным отчётом."}(ru)}}};
  }
  if (id == "cn-recv") {
    const std::string en = expandDates(
        "Dear Ms Wang,\n\nGood day.\n\nThank you for your message. Our ETA Port Hedland will "
        "follow after the bunkering and crew change at Singapore, not later than {D+2}. After "
        "loading we will send the draft survey report, the cargo stowage plan and a copy of the "
        "bills of lading via the agent.\n\nBest regards,",
        t);
    const std::string back = expandDates(
        "Уважаемая г-жа Ван,\n\nДобрый день.\n\nБлагодарим за письмо. ETA Порт-Хедленд сообщим "
        "после бункеровки и смены экипажа в Сингапуре, не позднее {D+2}. После погрузки "
        "направим через агента драфт-сюрвей, грузовой план и копию коносаментов.\n\nС уважением,",
        t);
    return {{"reply", en},
            {"back", ru ? back : en},
            {"notes",
             {Tr{"They also ask for the planned cargo quantity — it is not in the reply.",
                 "Они также просят планируемое количество груза — в ответе его нет."}(ru)}}};
  }
  return {{"reply", wrap(text)},
          {"back", Tr{"[Demo answer] With an AI key you get a finished English reply and a "
                      "back-translation.",
                      "[Демо-ответ] С ключом ИИ здесь будет готовый английский текст и обратный "
                      "перевод."}(ru)},
          {"notes", Json::array()}};
}

std::string translateFor(const aiIn& in, const Time& t) {
  if (in.id != "m:inbox:cn-recv" && in.text.find("尊敬的船长") == std::string::npos)
    return Tr{
        "[Demo answer] AI translation works once a key is entered in Settings. Without the "
        "internet, translation needs a language pack (Settings → Language packs).",
        "[Демо-ответ] Перевод ИИ работает после ввода ключа в «Настройках». Без интернета для "
        "перевода нужен языковой пакет («Настройки» → «Языковые пакеты»)."}(in.to == "ru");
  const std::string vessel = demo::vesselFull();
  if (in.to == "ru")
    return expandDates(
        "Тема: Документы порта погрузки и ожидаемое время прихода — " + vessel +
            "\n\nУважаемый капитан!\n\nПосле завершения погрузки в Порт-Хедленде просим "
            "направить через агента сканы следующих документов:\n1. отчёт о драфт-сюрвее;\n2. "
            "грузовой план;\n3. копию коносамента.\n\nПросим до {D+2:dm} сообщить ожидаемое время "
            "прихода в Порт-Хедленд и планируемое количество груза.\n\nЕсли возникнут вопросы, "
            "свяжитесь с нами.\n\nС уважением,\nВан Ли\nHuaxin Energy, отдел логистики\nТел.: +86 "
            "21 5550 0188",
        t);
  return expandDates(
      "Subject: Loading port documents and ETA — " + vessel +
          "\n\nDear Captain,\n\nAfter loading is completed at Port Hedland, please send us via the "
          "agent scans of the following documents:\n1. the draft survey report;\n2. the cargo "
          "stowage plan;\n3. a copy of the bill of lading.\n\nPlease advise by {D+2:dm} your ETA "
          "Port Hedland and the planned cargo quantity.\n\nShould you have any questions, please "
          "contact us.\n\nBest regards,\nWang Li\nHuaxin Energy, Logistics Department\nTel.: +86 "
          "21 5550 0188",
      t);
}

Json mailboxFor(const aiIn& in, bool ru) {
  static const Regex reAd("offer|promo|newsletter|webinar|news|deal", Regex::kNone);
  Json items = Json::array();
  for (size_t i = 0; i < in.items.size(); i++) {
    const Json& o = in.items[i].is_object() ? in.items[i] : Json::object();
    auto str = [&](const char* k) {
      auto it = o.find(k);
      return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    bool attach = false;
    if (auto it = o.find("attach"); it != o.end() && it->is_array()) attach = !it->empty();
    std::string action = "keep",
                why = Tr{"Working correspondence — keep.", "Рабочая переписка — оставить."}(ru);
    if (reAd.search(toLower(str("subject") + " " + str("who")))) {
      action = "delete";
      why =
          Tr{"Advert or newsletter — safe to delete.", "Реклама или рассылка — можно удалить."}(ru);
    } else if (attach) {
      action = "disk";
      why = Tr{"Documents are needed but not in Outlook — save attachments to disk.",
               "Документы нужны, но не в Outlook — сохранить вложения на диск."}(ru);
    }
    items.push_back({{"i", i}, {"action", action}, {"why", why}});
  }
  return {{"items", std::move(items)},
          {"tips",
           {Tr{"Once a month save attachments older than 3 months to disk.",
               "Раз в месяц сохраняйте на диск вложения старше 3 месяцев."}(ru),
            Tr{"Keep the Outlook data file under 10 GB — it stays fast.",
               "Держите файл данных Outlook меньше 10 ГБ — так он работает быстро."}(ru)}}};
}

Json coverFor(App& a, const aiIn& in) {
  std::string vessel;
  {
    std::lock_guard lock(a.mu);
    vessel = toUpper(trimSpace(a.profile.vessel));
  }
  const std::string port(trimSpace(in.port));
  std::string subject = vessel;
  if (!port.empty()) subject += " / " + toUpper(port);
  subject += " / Documents";
  std::string body = "Dear Sirs,\n\nGood day.\n\nPlease find attached the following documents";
  if (!port.empty()) body += " for our port call at " + port;
  body += ":\n";
  std::string lines;
  for (const aiFile& f : in.files) lines += (lines.empty() ? "- " : "\n- ") + f.name;
  body += lines + "\n\nKindly acknowledge receipt.\n\nBest regards,";
  return {{"subject", subject}, {"body", body}};
}

Json certMatchFor(App& a, const aiIn& in, bool ru) {
  std::vector<certRow> rows;
  {
    std::lock_guard lock(a.mu);
    std::string text = in.text;
    if (const MailItem* m = findMail(a, in.id))
      text = m->subject + "\n" + cleanBody(m->body, false) + "\n" + in.text;
    rows = certMatch(a, text);
  }
  Json requested = Json::array();
  for (const certRow& r : rows) requested.push_back(r);
  return {{"requested", std::move(requested)},
          {"note", Tr{"The sanitation certificate has expired — ask the agent about renewal. The "
                      "P&I certificate is not on file — add it in Certificates.",
                      "Санитарный сертификат просрочен — запросите продление у агента. "
                      "Свидетельства P&I в программе нет — добавьте его в «Сертификаты»."}(ru)}};
}

std::string enTextFor(const aiIn& in, bool ru) {
  static const Regex reWeather("(?i)ветер|зыб|weather|волн", Regex::kNone);
  static const Regex reCyr("[А-Яа-яЁё]", Regex::kNone);
  if (reWeather.search(in.text))
    return "Vessel experiencing rough weather: SW wind BF 6-7, heavy swell 3.5 m, speed reduced to "
           "maintain safe navigation.";
  if (reCyr.search(in.text))
    return Tr{"[Demo answer] With an AI key the English text appears here.",
              "[Демо-ответ] С ключом ИИ здесь будет английский текст."}(ru);
  return std::string(trimSpace(in.text));
}

// The check's log explained: a failing or warning step is named, never called working.
std::string diagFor(std::string_view log, bool ru) {
  std::vector<std::string> fails, warns;
  for (size_t at = 0; at < log.size();) {
    const size_t end = std::min(log.find('\n', at), log.size());
    const std::string_view line = trimSpace(log.substr(at, end - at));
    at = end + 1;
    if (line.starts_with("[FAIL]")) fails.emplace_back(trimSpace(line.substr(6)));
    if (line.starts_with("[WARN]")) warns.emplace_back(trimSpace(line.substr(6)));
  }
  const auto list = [](const std::vector<std::string>& v) {
    std::string out;
    for (const std::string& l : v) out += "— " + l + "\n";
    return out;
  };
  if (!fails.empty())
    return Tr{"The Outlook connection does not work: the check failed at\n",
              "Связь с Outlook не работает: проверка не прошла на шагах\n"}(ru) +
           list(fails) +
           Tr{"\nWhat to do:\n1. Make sure Outlook is installed, opened once with the ship's "
              "profile and not waiting in a dialog.\n2. Allow the program's access if Outlook "
              "asks.\n3. Run the check again; if the step still fails, send the log to support.",
              "\nЧто сделать:\n1. Убедитесь, что Outlook установлен, хотя бы раз открыт с "
              "профилем судна и не ждёт ответа в окне.\n2. Разрешите программе доступ, если "
              "Outlook спросит.\n3. Повторите проверку; если шаг снова не проходит, пришлите "
              "журнал в поддержку."}(ru);
  if (!warns.empty())
    return Tr{"The Outlook connection works, with warnings:\n",
              "Связь с Outlook работает, но есть предупреждения:\n"}(ru) +
           list(warns) +
           Tr{"\nWhat to do: look at these steps; if mail or drafts misbehave, run the check "
              "again and send the log.",
              "\nЧто сделать: посмотрите на эти шаги; если почта или черновики ведут себя "
              "странно, повторите проверку и пришлите журнал."}(ru);
  return Tr{"The Outlook connection works: Outlook, the profile and the accounts "
            "are seen, the Inbox is read and drafts are created.\n\nWhat to do:\n1. Nothing "
            "needs changing.\n2. If Outlook later shows its prompt that a program is trying to "
            "access it, tick the permission for 10 minutes and allow.\n3. If drafts stop being "
            "created, run the check again and send the log.",
            "Связь с Outlook работает: Outlook, профиль и учётные записи видны, "
            "«Входящие» читаются, черновики создаются.\n\nЧто сделать:\n1. Ничего менять не "
            "нужно.\n2. Если позже Outlook спросит, разрешить ли программе доступ, отметьте "
            "разрешение на 10 минут и нажмите «Разрешить».\n3. Если черновики перестанут "
            "создаваться, повторите проверку и пришлите журнал."}(ru);
}

}  // namespace

Result<aiResp> aiMock(App& a, const aiExtra& extra, const aiIn& in) {
  const Time t = now();
  const bool ru = in.lang == "ru";
  aiResp r{.model = aiCur().id, .demo = true};
  auto data = [&](const Json& j) {
    r.data = j.dump(-1, ' ', false, Json::error_handler_t::replace);
  };
  const std::string& task = in.task;
  if (task == "ask") {
    data({{"queries", queriesFor(in.text)}});
  } else if (task == "answer") {
    data(answerFor(in, extra, ru, t));
  } else if (task == "diag") {
    r.text = diagFor(in.text, ru);
  } else if (task == "brief") {
    data(briefFor(extra, ru, t));
  } else if (task == "cover") {
    data(coverFor(a, in));
  } else if (task == "reply") {
    data(replyFor(a, in, ru, t));
  } else if (task == "en_text") {
    r.text = enTextFor(in, ru);
  } else if (task == "explain") {
    data(explainFor(a, in, ru, t));
  } else if (task == "mailbox") {
    data(mailboxFor(in, ru));
  } else if (task == "handover") {
    r.text = handoverFor(ru, t);
  } else if (task == "port_req") {
    data(portReqFor(extra, ru, t));
  } else if (task == "translate") {
    r.text = translateFor(in, t);
  } else if (task == "cert_match") {
    data(certMatchFor(a, in, ru));
  } else if (task == "crew_parse") {
    data(mockCrewParse(in.text, in.lang));
  } else if (task == "report_fill") {
    const ReportParse p = mockReportParse(in.text);
    Json notes = Json::array();
    if (!p.unrecognised.empty()) {
      std::string joined;
      for (const std::string& u : p.unrecognised) joined += (joined.empty() ? "" : ", ") + u;
      notes.push_back(std::string(ru ? "Не распознано: " : "Not recognised: ") + joined);
    }
    Json fields = Json::object();
    for (const auto& [k, v] : p.fields) fields[k] = v;
    data({{"fields", std::move(fields)}, {"notes", std::move(notes)}});
  } else {
    return fail("bad_request", "task");
  }
  return r;
}

}  // namespace brinmar
