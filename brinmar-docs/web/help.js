// Help: the steps and texts of the screens' tips and of the step-by-step guide with drawn
// screens, and what this page does otherwise; the web kit draws them.
'use strict';

// ---- tips ----

// Steps of each screen's tips: the element's selector (in the whole page: the chrome counts)
// and the text key; a key with a ".hub" variant shows it when the host's AI is in use.
const TOURS = {
  home: [['[data-tip="drop"]', 'tip.home.1'], ['[data-tip="outlook"]', 'tip.home.2'], ['#shipCard', 'tip.home.3'],
    ['[data-tip="rows"]', 'tip.home.4'], ['[data-tip="savebar"]', 'tip.home.5'], ['#statusChip', 'tip.home.6'],
    ['#langSwitch', 'tip.home.7'], ['#btnHelp', 'tip.home.8']],
  doc: [['[data-tip="preview"]', 'tip.doc.1'], ['[data-tip="fields"]', 'tip.doc.2'], ['[data-tip="keypick"]', 'tip.doc.3'],
    ['[data-tip="value"]', 'tip.doc.4'], ['[data-tip="remember"]', 'tip.doc.5'], ['[data-tip="datefmt"]', 'tip.doc.6'],
    ['[data-tip="askai"]', 'tip.doc.7'], ['[data-tip="save"]', 'tip.doc.8'], ['[data-tip="draft"]', 'tip.doc.9']],
  ship: [['[data-tip="complete"]', 'tip.ship.1'], ['[data-tip="groups"]', 'tip.ship.2'], ['[data-tip="value"]', 'tip.ship.3'],
    ['[data-tip="mail"]', 'tip.ship.4'], ['[data-tip="crew"]', 'tip.ship.5'], ['[data-tip="custom"]', 'tip.ship.6'],
    ['[data-tip="bundle"]', 'tip.ship.7']],
  learned: [['#v-learned .tiles', 'tip.learned.1'], ['#v-learned .tabs', 'tip.learned.2'],
    ['#v-learned .ln-body', 'tip.learned.3'], ['#lnExport', 'tip.learned.4']],
  outlook: [['[data-tip="mails"]', 'tip.outlook.1'], ['[data-tip="take"]', 'tip.outlook.2']],
  settings: [['[data-tip="output"]', 'tip.settings.1'], ['[data-tip="dates"]', 'tip.settings.2'],
    ['[data-tip="ai"]', 'tip.settings.3'], ['[data-tip="auto"]', 'tip.settings.4'], ['[data-tip="save"]', 'tip.settings.5']],
};

// A text key or, when the host's AI is in use and one exists, its host variant; `suffix` is the
// member that must exist (".t" for a step's title).
function hubKey(key, suffix) {
  return BKX.hubAI && has(key + '.hub' + (suffix || '')) ? key + '.hub' : key;
}

// An element counts when it is there and shown.
function tipShown(n) {
  if (!n) return false;
  if (n.closest && n.closest('[hidden]')) return false;
  return !n.getClientRects || n.getClientRects().length > 0;
}

// Tip steps are looked for in the whole page: the chrome counts.
function tipRoot() {
  return document;
}

function tipState(n) {
  return tipShown(n) ? 'ok' : 'absent';
}

// ---- step-by-step guide ----

// Scenarios and the drawn screen of each step: the menu entry lit and its parts (see the kit's
// guideMock). A step with `tip` shows the tip text g.<id>.<k>.tip.
const GUIDES = [
  {id: 'fill', steps: [
    {nav: 'home', parts: [['z', 'gm.drop']]},
    {nav: 'home', parts: [['r', 'gm.form1', 'ok'], ['r', 'gm.form2', 'bad']], tip: true},
    {nav: 'home', parts: [['t', 'gm.form2'], ['f', 'gm.port', 'Rotterdam'], ['f', 'gm.eta', '', 'bad']]},
    {nav: 'home', parts: [['f', 'gm.eta', '14 Mar 2026'], ['b', 'gm.save', 'hi']]},
    {nav: 'home', parts: [['r', 'gm.saved', 'ok'], ['b', 'gm.draft', 'hi']], tip: true}]},
  {id: 'outlook', steps: [
    {nav: 'outlook', parts: [['r', 'gm.mail1', 'hi'], ['r', 'gm.mail2']]},
    {nav: 'outlook', parts: [['r', 'gm.att1', 'ok'], ['r', 'gm.att2', 'ok'], ['b', 'gm.take', 'hi']]},
    {nav: 'home', parts: [['r', 'gm.form1', 'ok'], ['r', 'gm.form2', 'ok']]},
    {nav: 'home', parts: [['b', 'gm.draft', 'hi'], ['n', 'gm.replyAll']], tip: true}]},
  {id: 'learn', steps: [
    {nav: 'home', parts: [['t', 'gm.form2'], ['f', 'gm.unknown', '', 'bad']]},
    {nav: 'home', parts: [['f', 'gm.unknown', 'gm.keyPicked'], ['b', 'gm.remember', 'hi']]},
    {nav: 'home', parts: [['b', 'gm.save', 'hi'], ['n', 'gm.remembered']]},
    {nav: 'learned', parts: [['r', 'gm.form2', 'hi'], ['b', 'gm.export']], tip: true}]},
  {id: 'ship', steps: [
    {nav: 'ship', parts: [['t', 'gm.complete'], ['r', 'gm.group1', 'ok'], ['r', 'gm.group2', 'bad']]},
    {nav: 'ship', parts: [['f', 'gm.imo', '9876543'], ['f', 'gm.callsign', '', 'bad']]},
    {nav: 'ship', parts: [['r', 'gm.fromMail', 'ok'], ['n', 'gm.fromMailNote']]},
    {nav: 'ship', parts: [['b', 'gm.export', 'hi'], ['b', 'gm.import']], tip: true}]},
  {id: 'ai', steps: [
    {nav: 'settings', parts: [['t', 'gm.aiHelper'], ['f', 'gm.aiKey', '••••'], ['b', 'gm.aiTest', 'hi']]},
    {nav: 'home', parts: [['f', 'gm.unknown', '', 'bad'], ['b', 'gm.askAI', 'hi']]},
    {nav: 'home', parts: [['f', 'gm.unknown', 'gm.keyPicked'], ['n', 'gm.aiCheck']]},
    {nav: 'home', parts: [['n', 'gm.aiOffline']], tip: true}]},
  {id: 'legacy', steps: [
    {nav: 'home', parts: [['z', 'gm.dropDoc']]},
    {nav: 'home', parts: [['r', 'gm.converting', 'hi'], ['n', 'gm.office']]},
    {nav: 'home', parts: [['r', 'gm.legacySaved', 'ok'], ['b', 'gm.save', 'hi']], tip: true}]},
];

// ---- what this page does otherwise ----

// Each step has a title and a text; the tips count as seen in this browser once ended, and do
// not start by themselves under a guide in the address; the guide is a dialog of its own.
kitHelp({
  titled: true,
  urlDelay: 450,
  guideKeys: true,
  unseen: (screen) => !QS.has('guide') && lsGet('bkx-tour-' + screen) !== '1',
  ended: (screen) => lsSet('bkx-tour-' + screen, '1'),
  guide: {win: 'Brinmar Docs', side: () => ['home', 'outlook', 'ship', 'learned', 'settings']},
});

function afterRender(r) {
  tourAfterDraw(r);
}

addI18n({
  'tip.of': ['Подсказка {0} из {1}', 'Tip {0} of {1}'],
  'tip.next': ['Далее', 'Next'],
  'tip.back': ['Назад', 'Back'],
  'tip.done': ['Понятно', 'Got it'],
  'tip.skip': ['Пропустить', 'Skip'],
  'tip.guide': ['Пошаговое руководство', 'Step-by-step guide'],
  'tip.none': ['Для этого экрана подсказок нет.', 'There are no tips for this screen.'],

  'tip.home.1.t': ['Бланки сюда', 'Drop forms here'],
  'tip.home.1.x': ['Перетащите бланки Excel, Word или PDF, письмо или архив — программа заполнит их из судового файла.',
    'Drop Excel, Word or PDF forms, an e-mail or an archive — the program fills them from the ship file.'],
  'tip.home.2.t': ['Из Outlook', 'From Outlook'],
  'tip.home.2.x': ['Возьмите бланки прямо из последних писем агента.', 'Take the forms straight from the agent’s recent e-mails.'],
  'tip.home.3.t': ['Ваше судно', 'Your ship'],
  'tip.home.3.x': ['Данные судна, из которых заполняются бланки.', 'The ship’s data the forms are filled from.'],
  'tip.home.4.t': ['Результаты', 'Results'],
  'tip.home.4.x': ['Зелёные поля заполнены уверенно, жёлтые стоит проверить, красные — без данных.',
    'Green fields are sure, yellow ones are worth a check, red ones have no data.'],
  'tip.home.5.t': ['Сохранить', 'Save'],
  'tip.home.5.x': ['Сохраните заполненные бланки и подготовьте ответ агенту.', 'Save the filled forms and prepare the reply to the agent.'],
  'tip.home.6.t': ['Связь с Outlook', 'Outlook connection'],
  'tip.home.6.x': ['Здесь видно, подключён ли Outlook. Нажмите, чтобы проверить.', 'Shows whether Outlook is connected. Click to check.'],
  'tip.home.7.t': ['Язык', 'Language'],
  'tip.home.7.x': ['Переключает язык программы.', 'Switches the program’s language.'],
  'tip.home.8.t': ['Справка', 'Help'],
  'tip.home.8.x': ['Руководство, подсказки и диагностика всегда здесь.', 'The guide, the tips and diagnostics are always here.'],

  'tip.doc.1.t': ['Бланк', 'The form'],
  'tip.doc.1.x': ['Так выглядит бланк; выбранное поле подсвечено.', 'The form as it looks; the chosen field is highlighted.'],
  'tip.doc.2.t': ['Поля', 'Fields'],
  'tip.doc.2.x': ['Все поля бланка с их значениями и уверенностью.', 'Every field of the form with its value and confidence.'],
  'tip.doc.3.t': ['Ключ', 'Key'],
  'tip.doc.3.x': ['Выберите, какие данные судна идут в это поле.', 'Choose which ship data goes into this field.'],
  'tip.doc.4.t': ['Значение', 'Value'],
  'tip.doc.4.x': ['Значение можно исправить вручную.', 'You can correct the value by hand.'],
  'tip.doc.5.t': ['Запомнить', 'Remember'],
  'tip.doc.5.x': ['Программа запомнит выбор для всех бланков.', 'The program remembers the choice for all forms.'],
  'tip.doc.6.t': ['Формат даты', 'Date format'],
  'tip.doc.6.x': ['Как писать даты в этом бланке.', 'How dates are written in this form.'],
  'tip.doc.7.t': ['Спросить ИИ', 'Ask the AI'],
  'tip.doc.7.x': ['ИИ подскажет ключи для незнакомых полей.', 'The AI suggests keys for unknown fields.'],
  'tip.doc.8.t': ['Сохранить', 'Save'],
  'tip.doc.8.x': ['Сохраняет заполненный бланк и обучает программу.', 'Saves the filled form and teaches the program.'],
  'tip.doc.9.t': ['Черновик', 'Draft'],
  'tip.doc.9.x': ['Готовит ответ агенту с бланками. Отправляете вы сами.', 'Prepares the reply to the agent with the forms. You send it yourself.'],

  'tip.ship.1.t': ['Заполненность', 'Completeness'],
  'tip.ship.1.x': ['Сколько данных судна уже известно.', 'How much of the ship’s data is known.'],
  'tip.ship.2.t': ['Группы', 'Groups'],
  'tip.ship.2.x': ['Данные разбиты по группам: судно, рейс, экипаж…', 'The data in groups: vessel, voyage, crew…'],
  'tip.ship.3.t': ['Значения', 'Values'],
  'tip.ship.3.x': ['Впишите значение один раз — оно попадёт во все бланки.', 'Enter a value once — it goes into every form.'],
  'tip.ship.4.t': ['Из Brinmar Mail', 'From Brinmar Mail'],
  'tip.ship.4.x': ['Данные почтовой программы подставляются сами.', 'The mail program’s data comes in by itself.'],
  'tip.ship.5.t': ['Экипаж', 'Crew'],
  'tip.ship.5.x': ['Список экипажа для судовых ролей.', 'The crew list for crew lists and declarations.'],
  'tip.ship.6.t': ['Свои поля', 'Own fields'],
  'tip.ship.6.x': ['Добавьте поля, которых нет в словаре.', 'Add fields the dictionary lacks.'],
  'tip.ship.7.t': ['Файл судна', 'Ship file'],
  'tip.ship.7.x': ['Выгрузите данные судна или загрузите их на другом компьютере.', 'Export the ship’s data or load it on another computer.'],

  'tip.learned.1.t': ['Память', 'Memory'],
  'tip.learned.1.x': ['Сколько бланков, полей, подписей и ответов программа помнит.',
    'How many forms, fields, labels and answers the program remembers.'],
  'tip.learned.2.t': ['Вкладки', 'Tabs'],
  'tip.learned.2.x': ['Бланки, подписи и ответы — отдельно.', 'Forms, labels and answers apart.'],
  'tip.learned.3.t': ['Список', 'The list'],
  'tip.learned.3.x': ['Лишнее можно удалить; удаление отменяется.', 'Delete what is wrong; a deletion can be undone.'],
  'tip.learned.4.t': ['Флот', 'The fleet'],
  'tip.learned.4.x': ['Выгрузите обучение и загрузите его на другом судне.', 'Export the learning and import it on another ship.'],

  'tip.outlook.1.t': ['Письма', 'E-mails'],
  'tip.outlook.1.x': ['Последние письма с бланками во вложениях.', 'Recent e-mails with forms attached.'],
  'tip.outlook.2.t': ['Взять', 'Take'],
  'tip.outlook.2.x': ['Выбранные вложения сразу заполняются.', 'The chosen attachments are filled at once.'],

  'tip.settings.1.t': ['Папка', 'Folder'],
  'tip.settings.1.x': ['Куда сохраняются заполненные бланки.', 'Where the filled forms are saved.'],
  'tip.settings.2.t': ['Даты', 'Dates'],
  'tip.settings.2.x': ['Формат дат и времени по умолчанию.', 'The default date and time style.'],
  'tip.settings.3.t': ['ИИ-помощник', 'AI helper'],
  'tip.settings.3.x': ['Подключите ИИ своим ключом API — или работайте без него.', 'Connect the AI with your API key — or work without it.'],
  'tip.settings.3.hub.t': ['ИИ-помощник', 'AI helper'],
  'tip.settings.3.hub.x': ['ИИ настраивается в Brinmar: Настройки → ИИ-помощник.', 'The AI is set up in Brinmar: Settings → AI helper.'],
  'tip.settings.4.t': ['Автоматический режим', 'Automatic mode'],
  'tip.settings.4.x': ['Бланки из новых писем заполняются сами.', 'Forms from new e-mails are filled by themselves.'],
  'tip.settings.5.t': ['Сохранить', 'Save'],
  'tip.settings.5.x': ['Не забудьте сохранить настройки.', 'Remember to save the settings.'],

  'g.head': ['Пошаговое руководство', 'Step-by-step guide'],
  'g.pick': ['Выберите тему:', 'Pick a topic:'],
  'g.steps': [(n) => n + ' ' + ruPl(n, 'шаг', 'шага', 'шагов'), (n) => n + (n === 1 ? ' step' : ' steps')],
  'g.stepOf': ['Шаг {0} из {1}', 'Step {0} of {1}'],
  'g.all': ['Все темы', 'All topics'],
  'g.finish': ['Готово', 'Finish'],
  'g.fill': ['Заполнить бланки', 'Fill forms'],
  'g.outlook': ['Бланки из Outlook', 'Forms from Outlook'],
  'g.learn': ['Как программа учится', 'How the program learns'],
  'g.ship': ['Судовой файл', 'Ship file'],
  'g.ai': ['ИИ-помощник', 'AI helper'],
  'g.legacy': ['Старые .doc и .xls', 'Legacy .doc and .xls'],

  'g.fill.1.t': ['Перетащите бланки', 'Drop the forms'],
  'g.fill.1.x': ['Перетащите бланки агента на экран «Документы».', 'Drop the agent’s forms onto the Documents screen.'],
  'g.fill.2.t': ['Заполнено', 'Filled'],
  'g.fill.2.x': ['Программа заполнила бланки из судового файла.', 'The program filled the forms from the ship file.'],
  'g.fill.2.tip': ['Красная отметка — поля без данных.', 'A red mark means fields without data.'],
  'g.fill.3.t': ['Проверьте', 'Check'],
  'g.fill.3.x': ['Откройте бланк и впишите недостающее.', 'Open the form and enter what is missing.'],
  'g.fill.4.t': ['Сохраните', 'Save'],
  'g.fill.4.x': ['Сохранение запоминает бланк на будущее.', 'Saving remembers the form for next time.'],
  'g.fill.5.t': ['Ответ агенту', 'Reply to the agent'],
  'g.fill.5.x': ['Черновик с бланками откроется в Outlook.', 'A draft with the forms opens in Outlook.'],
  'g.fill.5.tip': ['Программа ничего не отправляет сама.', 'The program never sends anything itself.'],
  'g.outlook.1.t': ['Письмо', 'The e-mail'],
  'g.outlook.1.x': ['Выберите письмо агента в «Из Outlook».', 'Pick the agent’s e-mail under From Outlook.'],
  'g.outlook.2.t': ['Вложения', 'Attachments'],
  'g.outlook.2.x': ['Отметьте бланки и нажмите «Взять».', 'Tick the forms and press Take.'],
  'g.outlook.3.t': ['Готово', 'Done'],
  'g.outlook.3.x': ['Бланки заполнены, как при перетаскивании.', 'The forms are filled as if dropped.'],
  'g.outlook.4.t': ['Ответить всем', 'Reply all'],
  'g.outlook.4.x': ['Черновик отвечает всем на письмо агента.', 'The draft replies to all on the agent’s e-mail.'],
  'g.outlook.4.tip': ['Без Outlook черновик сохраняется как .eml.', 'Without Outlook the draft is saved as .eml.'],
  'g.learn.1.t': ['Незнакомая подпись', 'Unknown label'],
  'g.learn.1.x': ['Поле, которого программа не знает, выделено красным.', 'A field the program does not know shows in red.'],
  'g.learn.2.t': ['Выберите ключ', 'Choose the key'],
  'g.learn.2.x': ['Укажите данные судна для поля и оставьте «Запомнить».', 'Pick the ship data for it and keep Remember on.'],
  'g.learn.3.t': ['Сохраните', 'Save'],
  'g.learn.3.x': ['Подпись запомнена для всех бланков.', 'The label is remembered for all forms.'],
  'g.learn.4.t': ['Выучено', 'Learned'],
  'g.learn.4.x': ['Всё выученное видно на странице «Выучено».', 'Everything learned is on the Learned page.'],
  'g.learn.4.tip': ['Выгрузите обучение для других судов флота.', 'Export the learning for the fleet’s other ships.'],
  'g.ship.1.t': ['Заполненность', 'Completeness'],
  'g.ship.1.x': ['Сразу видно, каких данных не хватает.', 'See at once what data is missing.'],
  'g.ship.2.t': ['Значения', 'Values'],
  'g.ship.2.x': ['Впишите значение один раз.', 'Enter each value once.'],
  'g.ship.3.t': ['Из почты', 'From the mail'],
  'g.ship.3.x': ['Данные Brinmar Mail подставляются сами.', 'Brinmar Mail’s data comes in by itself.'],
  'g.ship.4.t': ['Выгрузка', 'Export'],
  'g.ship.4.x': ['Файл судна переносится на другой компьютер.', 'The ship file moves to another computer.'],
  'g.ship.4.tip': ['Храните копию файла судна.', 'Keep a copy of the ship file.'],
  'g.ai.1.t': ['Подключите ИИ', 'Connect the AI'],
  'g.ai.1.x': ['В настройках впишите ключ API и проверьте связь.', 'Enter the API key in Settings and test the connection.'],
  'g.ai.1.hub.t': ['ИИ Brinmar', 'Brinmar’s AI'],
  'g.ai.1.hub.x': ['ИИ настраивается в Brinmar: Настройки → ИИ-помощник.', 'The AI is set up in Brinmar: Settings → AI helper.'],
  'g.ai.2.t': ['Спросите ИИ', 'Ask the AI'],
  'g.ai.2.x': ['«Спросить ИИ» подбирает ключи незнакомым полям.', 'Ask AI picks keys for unknown fields.'],
  'g.ai.3.t': ['Проверьте', 'Check'],
  'g.ai.3.x': ['Предложения ИИ отмечены — проверьте их.', 'The AI’s suggestions are marked — check them.'],
  'g.ai.4.t': ['Без интернета', 'Offline'],
  'g.ai.4.x': ['Без связи всё остальное работает как прежде.', 'Without a connection everything else works as before.'],
  'g.ai.4.tip': ['ИИ не видит личных данных экипажа.', 'The AI does not see the crew’s personal data.'],
  'g.legacy.1.t': ['Старый формат', 'Legacy format'],
  'g.legacy.1.x': ['Перетащите бланк .doc или .xls как обычно.', 'Drop a .doc or .xls form as usual.'],
  'g.legacy.2.t': ['Преобразование', 'Conversion'],
  'g.legacy.2.x': ['Office или LibreOffice преобразует файл.', 'Office or LibreOffice converts the file.'],
  'g.legacy.3.t': ['Сохранение', 'Saving'],
  'g.legacy.3.x': ['Бланк сохраняется в исходном формате.', 'The form is saved in its own format.'],
  'g.legacy.3.tip': ['Без Office сохраните бланк как .docx или .xlsx.', 'Without Office, save the form as .docx or .xlsx.'],

  'gm.drop': ['Перетащите бланки сюда', 'Drop forms here'],
  'gm.dropDoc': ['crew_list.doc', 'crew_list.doc'],
  'gm.form1': ['Crew list.xlsx — 24 поля', 'Crew list.xlsx — 24 fields'],
  'gm.form2': ['Port declaration.docx', 'Port declaration.docx'],
  'gm.port': ['Порт', 'Port'],
  'gm.eta': ['ETA', 'ETA'],
  'gm.save': ['Сохранить', 'Save'],
  'gm.draft': ['Черновик', 'Draft'],
  'gm.saved': ['Сохранено: 2 бланка', 'Saved: 2 forms'],
  'gm.mail1': ['Agent — Pre-arrival documents', 'Agent — Pre-arrival documents'],
  'gm.mail2': ['Owners — Noon report', 'Owners — Noon report'],
  'gm.att1': ['Crew list.xlsx', 'Crew list.xlsx'],
  'gm.att2': ['Port declaration.docx', 'Port declaration.docx'],
  'gm.take': ['Взять', 'Take'],
  'gm.replyAll': ['Ответ всем с бланками', 'Reply all with the forms'],
  'gm.unknown': ['Last port of call', 'Last port of call'],
  'gm.keyPicked': ['Последний порт', 'Last port'],
  'gm.remember': ['Запомнить', 'Remember'],
  'gm.remembered': ['Запомнено для всех бланков', 'Remembered for all forms'],
  'gm.export': ['Выгрузить', 'Export'],
  'gm.import': ['Загрузить', 'Import'],
  'gm.complete': ['Заполнено 86%', '86% complete'],
  'gm.group1': ['Судно', 'Vessel'],
  'gm.group2': ['Рейс', 'Voyage'],
  'gm.imo': ['IMO', 'IMO'],
  'gm.callsign': ['Позывной', 'Call sign'],
  'gm.fromMail': ['12 значений из Brinmar Mail', '12 values from Brinmar Mail'],
  'gm.fromMailNote': ['Обновляются сами', 'They update by themselves'],
  'gm.aiHelper': ['ИИ-помощник', 'AI helper'],
  'gm.aiKey': ['Ключ API', 'API key'],
  'gm.aiTest': ['Проверить', 'Test'],
  'gm.askAI': ['Спросить ИИ', 'Ask AI'],
  'gm.aiCheck': ['Предложено ИИ — проверьте', 'Suggested by AI — check it'],
  'gm.aiOffline': ['Нет связи — ИИ подождёт', 'No connection — the AI waits'],
  'gm.converting': ['Преобразование crew_list.doc…', 'Converting crew_list.doc…'],
  'gm.office': ['Через Office или LibreOffice', 'Through Office or LibreOffice'],
  'gm.legacySaved': ['crew_list.doc сохранён', 'crew_list.doc saved'],
});
