#!/usr/bin/env python3
"""Writes the user guides (brinmar-mail/guides/*.pdf and guides.json) from the texts below.

Each guide is HTML printed to PDF by Debian's chromium (fonts subset and embedded), one page per
section. Run it after changing a text or the version below and commit what it writes.
With --check it writes nothing and fails when the committed guides differ from what the texts
make now: each PDF's text and page count, and guides.json but for the PDFs' sizes (the printer
stamps each PDF with its time, so the bytes differ from run to run).
"""
import html, json, os, subprocess, sys, tempfile

VERSION = "1.6"
DATE = "2026-12-27"
ONLINE = ""  # empty: the program's built-in address
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "brinmar-mail", "guides")

# (title, overview paragraphs, steps), English then Russian.
TOPICS = [
    (("Today", ["The Today screen gathers what needs the officer now: open tasks from mail, "
                "reports due, certificates running out and replies waiting."],
      ["Open Today from the top bar.", "Press a card to go to its screen.",
       "Dismiss a card you have dealt with."]),
     ("Сегодня", ["Экран «Сегодня» собирает то, что требует внимания: задачи из почты, "
                  "отчёты к сроку, истекающие сертификаты и ожидающие ответы."],
      ["Откройте «Сегодня» в верхней панели.", "Нажмите карточку, чтобы перейти к её экрану.",
       "Скройте карточку, когда дело сделано."])),
    (("Mail", ["The program reads the ship's mailbox without changing it and finds tasks, "
               "deadlines and port-call letters."],
      ["Press Scan to read new mail.", "Open a letter to see its tasks.",
       "Reply with a draft: it opens in your mail program."]),
     ("Почта", ["Программа читает судовую почту, ничего в ней не меняя, и находит задачи, "
                "сроки и письма по заходам."],
      ["Нажмите «Проверить», чтобы прочитать новую почту.", "Откройте письмо, чтобы увидеть задачи.",
       "Ответ готовится черновиком в вашей почтовой программе."])),
    (("Reports", ["Noon, arrival and departure reports are filled from the ship's own figures."],
      ["Choose New report.", "Check the highlighted fields.", "Send it as a mail draft."]),
     ("Отчёты", ["Полуденные отчёты, отчёты о приходе и отходе заполняются по судовым данным."],
      ["Выберите «Новый отчёт».", "Проверьте выделенные поля.", "Отправьте черновиком письма."])),
    (("Attachments", ["Large files are compressed and split so that they pass the ship's mail "
                      "size limit."],
      ["Drop files on the Attachments screen.", "Press Compress.", "Make the drafts."]),
     ("Вложения", ["Крупные файлы сжимаются и делятся, чтобы пройти ограничение судовой почты."],
      ["Перетащите файлы на экран «Вложения».", "Нажмите «Сжать».", "Создайте черновики."])),
    (("Port calls", ["Each port call keeps its agent, times and documents."],
      ["Add the port and the ETA.", "Pick the agent.", "Follow the call's checklist."]),
     ("Заходы", ["Каждый заход хранит агента, время и документы."],
      ["Добавьте порт и ETA.", "Выберите агента.", "Следуйте списку дел захода."])),
    (("Crew and certificates", ["The crew list and the ship's and crew's certificates with their "
                                "expiry dates."],
      ["Import the crew list from a table.", "Add certificates.", "Watch the warnings."]),
     ("Экипаж и сертификаты", ["Судовая роль и сертификаты судна и экипажа со сроками."],
      ["Загрузите судовую роль из таблицы.", "Добавьте сертификаты.",
       "Следите за предупреждениями."])),
    (("Documents", ["The documents module fills agents' forms from the ship's data."],
      ["Open Docs.", "Drop a form.", "Check and save the filled copy."]),
     ("Документы", ["Модуль документов заполняет формы агентов по судовым данным."],
      ["Откройте «Документы».", "Перетащите форму.", "Проверьте и сохраните заполненную копию."])),
    (("Engine room", ["Tanks, soundings, fuel and the machinery's running hours."],
      ["Enter the soundings.", "Check the fuel on board.", "Record running hours."]),
     ("Машинное отделение", ["Танки, замеры, топливо и наработка механизмов."],
      ["Введите замеры.", "Проверьте запас топлива.", "Запишите наработку."])),
    (("Oil Record Book", ["Entries of the Oil Record Book in the required codes."],
      ["Choose the operation.", "Fill the quantities.", "Print the page for signature."]),
     ("Журнал нефтяных операций", ["Записи журнала нефтяных операций по установленным кодам."],
      ["Выберите операцию.", "Заполните количества.", "Распечатайте страницу на подпись."])),
    (("Safety", ["Life-saving and fire-fighting equipment, drills and their reports."],
      ["Keep the equipment list.", "Plan drills.", "Write the drill report."]),
     ("Безопасность", ["Спасательное и противопожарное снабжение, учения и отчёты о них."],
      ["Ведите перечень снабжения.", "Планируйте учения.", "Составьте отчёт об учении."])),
    (("Hours of rest", ["Work and rest hours of every crew member, checked against the rules."],
      ["Mark the hours.", "Look at the warnings.", "Print the monthly sheet."]),
     ("Часы отдыха", ["Часы работы и отдыха каждого члена экипажа с проверкой по правилам."],
      ["Отметьте часы.", "Посмотрите предупреждения.", "Распечатайте месячный лист."])),
    (("Voyage and weather", ["Position, route, ETA and the weather along the way."],
      ["Connect the GPS.", "Set the route.", "Check the weather ahead."]),
     ("Рейс и погода", ["Позиция, маршрут, ETA и погода по пути."],
      ["Подключите GPS.", "Задайте маршрут.", "Проверьте погоду впереди."])),
    (("Ship folders", ["Documents from the ship's folders are read and filed by themselves."],
      ["Choose the folders.", "Start the scan.", "Apply what was found."]),
     ("Судовые папки", ["Документы из судовых папок читаются и раскладываются сами."],
      ["Выберите папки.", "Запустите проверку.", "Примените найденное."])),
    (("Web sources", ["Tables from company portals go into the registers."],
      ["Open the portal page.", "Pick its table.", "Check the comparison and accept."]),
     ("Веб-источники", ["Таблицы из порталов компании переносятся в реестры."],
      ["Откройте страницу портала.", "Выберите таблицу.", "Проверьте сравнение и примите."])),
    (("AI assistant", ["Answers questions about the ship's mail and data and drafts replies."],
      ["Turn the assistant on in Settings.", "Ask a question.", "Check every answer."]),
     ("ИИ-помощник", ["Отвечает на вопросы о судовой почте и данных и готовит ответы."],
      ["Включите помощника в настройках.", "Задайте вопрос.", "Проверяйте каждый ответ."])),
    (("Translation", ["Letters are translated on the ship's computer, without internet."],
      ["Download a language pack.", "Open a letter.", "Press Translate."]),
     ("Перевод", ["Письма переводятся на судовом компьютере, без интернета."],
      ["Загрузите языковой пакет.", "Откройте письмо.", "Нажмите «Перевести»."])),
    (("Settings", ["The ship profile, mail connection and reminders."],
      ["Fill the ship's particulars.", "Check the mail connection.", "Set the reminders."]),
     ("Настройки", ["Профиль судна, подключение почты и напоминания."],
      ["Заполните данные судна.", "Проверьте подключение почты.", "Настройте напоминания."])),
    (("Support", ["Write to the maker from any screen: a problem, an idea or a question."],
      ["Press Support.", "Write what happened; blur what must not be seen.",
       "Send, or send via ship e-mail."]),
     ("Поддержка", ["Напишите разработчику с любого экрана: о проблеме, идее или вопросе."],
      ["Нажмите «Поддержка».", "Опишите, что случилось; скройте лишнее на снимке.",
       "Отправьте напрямую или через судовую почту."])),
    (("Updates", ["The program checks for new versions and installs them when asked."],
      ["Open Settings, Updates.", "Download the new version.", "Install and restart."]),
     ("Обновления", ["Программа проверяет новые версии и ставит их по команде."],
      ["Откройте «Настройки», «Обновления».", "Загрузите новую версию.",
       "Установите и перезапустите."])),
    (("Backups and data", ["Every data file keeps its 30 last copies in the backups folder."],
      ["Export the settings.", "Keep the file ashore.", "Import it on a new computer."]),
     ("Копии и данные", ["Каждый файл данных хранит 30 последних копий в папке backups."],
      ["Выгрузите настройки.", "Сохраните файл на берегу.", "Загрузите его на новом компьютере."])),
]

LABELS = {
    "en": {"manual": "Brinmar Mail — User guide", "quick": "Brinmar Mail — Quick start",
           "version": "Version", "contents": "Contents", "steps": "Step by step",
           "about": "What it is for"},
    "ru": {"manual": "Brinmar Mail — Руководство пользователя",
           "quick": "Brinmar Mail — Быстрый старт", "version": "Версия",
           "contents": "Содержание", "steps": "Шаг за шагом", "about": "Для чего это"},
}

CSS = """@page { size: A4; margin: 22mm 20mm; }
body { font-family: 'DejaVu Sans', sans-serif; font-size: 11pt; line-height: 1.45; color: #111; }
section { page-break-after: always; } section:last-child { page-break-after: auto; }
h1 { font-size: 22pt; margin-top: 60mm; } h2 { font-size: 16pt; } h3 { font-size: 12pt; }
.muted { color: #555; }"""


def page(inner):
    return "<section>" + inner + "</section>"


def esc(s):
    return html.escape(s)


def manual(lang):
    i = 0 if lang == "en" else 1
    L = LABELS[lang]
    pages = [page(f"<h1>{esc(L['manual'])}</h1><p class=muted>{L['version']} {VERSION} · {DATE}</p>")]
    pages.append(page(f"<h2>{L['contents']}</h2><ol>" +
                      "".join(f"<li>{esc(t[i][0])}</li>" for t in TOPICS) + "</ol>"))
    for t in TOPICS:
        title, about, steps = t[i]
        pages.append(page(f"<h2>{esc(title)}</h2><h3>{L['about']}</h3>" +
                          "".join(f"<p>{esc(p)}</p>" for p in about)))
        pages.append(page(f"<h2>{esc(title)}</h2><h3>{L['steps']}</h3><ol>" +
                          "".join(f"<li>{esc(s)}</li>" for s in steps) + "</ol>"))
    return pages


def quick(lang):
    i = 0 if lang == "en" else 1
    L = LABELS[lang]
    first = TOPICS[:3]
    rest = TOPICS[3:]
    p1 = (f"<h2>{esc(L['quick'])}</h2><p class=muted>{L['version']} {VERSION} · {DATE}</p>" +
          "".join(f"<h3>{esc(t[i][0])}</h3><ol>" + "".join(f"<li>{esc(s)}</li>" for s in t[i][2]) +
                  "</ol>" for t in first))
    p2 = "<ul>" + "".join(f"<li><b>{esc(t[i][0])}</b>: {esc(t[i][1][0])}</li>" for t in rest) + "</ul>"
    return [page(p1), page(p2)]


def render(pages, lang, title, out):
    doc = (f"<!doctype html><html lang={lang}><meta charset=utf-8><title>{esc(title)}</title>"
           f"<style>{CSS}</style><body>")
    doc += "".join(pages) + "</body></html>"
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "g.html")
        with open(src, "w", encoding="utf-8") as f:
            f.write(doc)
        subprocess.run(["chromium", "--headless", "--no-sandbox", "--disable-gpu",
                        "--no-pdf-header-footer", f"--user-data-dir={tmp}/p",
                        f"--print-to-pdf={out}", "file://" + src],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def pages_of(path):
    info = subprocess.run(["pdfinfo", path], check=True, capture_output=True, text=True).stdout
    return int(next(l.split()[-1] for l in info.splitlines() if l.startswith("Pages:")))


def pdf_text(path):
    return subprocess.run(["pdftotext", "-layout", path, "-"], check=True, capture_output=True,
                          text=True).stdout


def check():
    with tempfile.TemporaryDirectory() as tmp:
        made = make(tmp)
        bad = []
        with open(os.path.join(OUT, "guides.json"), encoding="utf-8") as f:
            kept = json.load(f)
        strip = lambda g: {**g, "items": [{k: v for k, v in it.items() if k != "size"} for it in g["items"]]}
        if strip(kept) != strip(made):
            bad.append("guides.json")
        for it in made["items"]:
            old = os.path.join(OUT, it["file"])
            if not os.path.exists(old) or pdf_text(old) != pdf_text(os.path.join(tmp, it["file"])):
                bad.append(it["file"])
    if bad:
        print("make-guides: stale, run scripts/make-guides.py and commit: " + ", ".join(bad),
              file=sys.stderr)
        return 1
    print("make-guides: the guides are what their texts make")
    return 0


def make(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    items = []
    for gid, pages_for, name in (("manual", manual, "brinmar-guide"), ("quick", quick, "brinmar-quickstart")):
        for lang in ("en", "ru"):
            file = f"{name}-{lang}.pdf"
            path = os.path.join(out_dir, file)
            render(pages_for(lang), lang, LABELS[lang][gid], path)
            items.append({"id": gid, "lang": lang, "file": file, "title": LABELS[lang][gid],
                          "pages": pages_of(path), "size": os.path.getsize(path)})
    guides = {"version": VERSION, "date": DATE, "online": ONLINE, "items": items}
    with open(os.path.join(out_dir, "guides.json"), "w", encoding="utf-8") as f:
        json.dump(guides, f, ensure_ascii=False, indent=2)
        f.write("\n")
    return guides


def main():
    if sys.argv[1:] == ["--check"]:
        return check()
    for it in make(OUT)["items"]:
        print(it["file"], it["pages"], it["size"])
    return 0


if __name__ == "__main__":
    sys.exit(main())
