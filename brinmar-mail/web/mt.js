// Offline translation in the page: language names and the offline detector, the maritime
// abbreviations and glossaries, and the pipeline around the translation worker (mt-worker.js):
// wrapped lines rejoined, addresses, the ship's name, abbreviations and glossary terms kept out
// of the engine's reach as numbered placeholders, a pivot through English, retries of lines
// whose placeholders were lost, and a check of the numbers.
'use strict';

var MT = {w: null, ready: null, loaded: {}, loading: {}, packs: null, n: 0, P: {},
  queue: Promise.resolve(), lastRough: false};

// ---- language names and detection ----

var LANG_NAMES = {
  af: ['африкаанс', 'Afrikaans'], sq: ['албанский', 'Albanian'], ar: ['арабский', 'Arabic'],
  az: ['азербайджанский', 'Azerbaijani'], eu: ['баскский', 'Basque'], be: ['белорусский', 'Belarusian'],
  bn: ['бенгальский', 'Bengali'], bs: ['боснийский', 'Bosnian'], bg: ['болгарский', 'Bulgarian'],
  ca: ['каталанский', 'Catalan'], 'zh-Hans': ['китайский (упрощ.)', 'Chinese (Simplified)'],
  'zh-Hant': ['китайский (традиц.)', 'Chinese (Traditional)'], hr: ['хорватский', 'Croatian'],
  cs: ['чешский', 'Czech'], da: ['датский', 'Danish'], nl: ['нидерландский', 'Dutch'], en: ['английский', 'English'],
  et: ['эстонский', 'Estonian'], fi: ['финский', 'Finnish'], fr: ['французский', 'French'],
  gl: ['галисийский', 'Galician'], de: ['немецкий', 'German'], el: ['греческий', 'Greek'],
  gu: ['гуджарати', 'Gujarati'], he: ['иврит', 'Hebrew'], hi: ['хинди', 'Hindi'], hu: ['венгерский', 'Hungarian'],
  is: ['исландский', 'Icelandic'], id: ['индонезийский', 'Indonesian'], it: ['итальянский', 'Italian'],
  ja: ['японский', 'Japanese'], kn: ['каннада', 'Kannada'], ko: ['корейский', 'Korean'], lv: ['латышский', 'Latvian'],
  lt: ['литовский', 'Lithuanian'], ms: ['малайский', 'Malay'], ml: ['малаялам', 'Malayalam'],
  mt: ['мальтийский', 'Maltese'], mr: ['маратхи', 'Marathi'], nb: ['норвежский', 'Norwegian'],
  nn: ['норвежский (нюнорск)', 'Norwegian Nynorsk'], fa: ['персидский', 'Persian'], pl: ['польский', 'Polish'],
  pt: ['португальский', 'Portuguese'], ro: ['румынский', 'Romanian'], ru: ['русский', 'Russian'],
  sr: ['сербский', 'Serbian'], sk: ['словацкий', 'Slovak'], sl: ['словенский', 'Slovenian'],
  es: ['испанский', 'Spanish'], sv: ['шведский', 'Swedish'], tl: ['филиппинский', 'Filipino'],
  ta: ['тамильский', 'Tamil'], te: ['телугу', 'Telugu'], th: ['тайский', 'Thai'], tr: ['турецкий', 'Turkish'],
  uk: ['украинский', 'Ukrainian'], ur: ['урду', 'Urdu'], ug: ['уйгурский', 'Uyghur'], vi: ['вьетнамский', 'Vietnamese'],
};

function langName(code) {
  const n = LANG_NAMES[code];
  return n ? n[L === 'ru' ? 0 : 1] : String(code || '');
}

function langShort(code) {
  const c = String(code || '');
  return c.startsWith('zh') ? 'ZH' : c.slice(0, 2).toUpperCase();
}

// The profile's own language, else the interface language.
function myLang() {
  return P().myLang || L;
}

// Stop words by language, in rank order: ties go to the earlier row.
var STOP = [
  ['en', 'the and of to is are please be for with that we your will this you by on as at from have has kindly regards dear'],
  ['es', 'el la los las de que y en por para con una del se su nos le estimado saludos favor muy'],
  ['pt', 'o os as de que e em por para com uma do da não seu prezado cumprimentos favor obrigado são'],
  ['fr', 'le la les des et en pour avec une est nous vous votre que du au sur cordialement merci bonjour'],
  ['de', 'der die das und ist nicht mit für den dem ein eine bitte wir sie ihre zu auf grüßen vielen'],
  ['it', 'il lo la gli le di che e per con una del della sono non distinti saluti cortesemente vostro'],
  ['nl', 'de het een en van is niet met voor dat wij u uw op te graag groeten vriendelijke'],
  ['pl', 'i w na się nie z że do jest od przez proszę pozdrawiam dla oraz jak statku kapitan'],
  ['tr', 've bir bu için ile da de olarak lütfen saygılarımızla gemi kaptan değil çok'],
  ['id', 'dan yang di ke dari untuk dengan ini itu kami anda tidak kapal mohon terima kasih'],
  ['tl', 'ang ng sa na mga at ay po salamat kayo kami ito para'],
  ['ro', 'și în la de cu pentru este nu vă rugăm mulțumim navei căpitan'],
  ['sv', 'och att det är som för med på inte av vi ni hälsningar'],
  ['nb', 'og det er som for med på ikke av vi dere hilsen vennlig'],
  ['da', 'og det er som for med på ikke af vi jer hilsen venlig'],
  ['fi', 'ja on ei se että kuin olla myös kiitos ystävällisin terveisin'],
  ['hu', 'és a az hogy nem egy van meg köszönöm üdvözlettel kérem'],
  ['cs', 'a je na se že s v do pro jsme děkuji prosím pozdravem'],
  ['hr', 'i je u na se da za s su molimo hvala lijepi pozdrav'],
  ['lv', 'un ir ka no par ar uz lūdzu paldies kuģa'],
  ['lt', 'ir yra kad su į iš už prašome ačiū laivo'],
  ['et', 'ja on et ei see kui palun aitäh laeva'],
].map(([code, words]) => [code, new Set(words.split(' '))]);

// Letters peculiar to a language, counted case-sensitively, with their weight.
var LANG_MARKS = [
  ['vi', 'ơưđĐạảấầẩẫậắằẳẵặẹẻẽếềểễệỉịọỏốồổỗộớờởỡợụủứừửữựỳỵỷỹ', 3], ['pl', 'ąęłńśźż', 2], ['tr', 'ğışİ', 2],
  ['de', 'ßäöü', 1], ['pt', 'ãõç', 1.5], ['es', 'ñ¿¡', 2], ['fr', 'èêëàùûœç', 0.7], ['ro', 'ăâîșț', 2],
  ['cs', 'ěřůčšž', 1.5], ['hu', 'őű', 3], ['lv', 'āēīūģķļņ', 2], ['lt', 'ąčęėįšųūž', 1], ['et', 'õäöü', 0.6],
  ['da', 'æø', 1], ['nb', 'æø', 1], ['sv', 'åäö', 0.8],
];

var SCRIPTS = [
  ['cyr', /[\u0400-\u04ff]/g], ['lat', /[A-Za-z\u00c0-\u024f]/g], ['han', /[\u4e00-\u9fff]/g],
  ['kana', /[\u3040-\u30ff]/g], ['hangul', /[\uac00-\ud7af]/g], ['arab', /[\u0600-\u06ff]/g],
  ['hebr', /[\u0590-\u05ff]/g], ['greek', /[\u0370-\u03ff]/g], ['thai', /[\u0e00-\u0e7f]/g],
  ['deva', /[\u0900-\u097f]/g], ['ta', /[\u0b80-\u0bff]/g], ['te', /[\u0c00-\u0c7f]/g],
  ['kn', /[\u0c80-\u0cff]/g], ['ml', /[\u0d00-\u0d7f]/g], ['gu', /[\u0a80-\u0aff]/g], ['bn', /[\u0980-\u09ff]/g],
];

function countOf(s, re) {
  return (s.match(re) || []).length;
}

// The language of a text, from its first 4,000 characters: the script, then letters peculiar
// to a language and stop words; "en" when nothing tells.
function detectLang(text) {
  const s = String(text || '').slice(0, 4000);
  let best = null, top = 0;
  for (const [name, re] of SCRIPTS) {
    const n = countOf(s, re);
    if (n > top) {
      best = name;
      top = n;
    }
  }
  if (top < 2) return 'en';
  switch (best) {
    case 'han': case 'kana':
      if (countOf(s, /[\u3040-\u30ff]/g) > 2) return 'ja';
      return /[們個這來說時對會過還與點]/.test(s) && !/[们个这来说时对会过还与点]/.test(s) ? 'zh-Hant' : 'zh-Hans';
    case 'hangul': return 'ko';
    case 'arab': return /[پچژگ]/.test(s) ? 'fa' : /[ٹڈڑںے]/.test(s) ? 'ur' : 'ar';
    case 'hebr': return 'he';
    case 'greek': return 'el';
    case 'thai': return 'th';
    case 'deva': return /ळ/.test(s) ? 'mr' : 'hi';
    case 'ta': case 'te': case 'kn': case 'ml': case 'gu': case 'bn': return best;
    case 'cyr':
      if (countOf(s, /[іїєґ]/gi) > 1 && !/[ыэъ]/i.test(s)) return 'uk';
      if (/ў/i.test(s)) return 'be';
      if (/[ђћџљњ]/i.test(s)) return 'sr';
      if (countOf(s, /ъ/g) > 2 && !/[ыэ]/.test(s)) return 'bg';
      return 'ru';
    default: break;
  }
  const words = s.toLowerCase().split(/[^a-z\u00c0-\u024f]+/).filter(Boolean);
  const score = new Map(STOP.map(([code]) => [code, 0]));
  score.set('vi', 0);
  for (const w of words) for (const [code, set] of STOP) if (set.has(w)) score.set(code, score.get(code) + 1);
  for (const [code, letters, weight] of LANG_MARKS) {
    let n = 0;
    for (const ch of s) if (letters.includes(ch)) n++;
    score.set(code, score.get(code) + n * weight);
  }
  let win = 'en', hi = -1;
  for (const [code, v] of score) {  // the rows' order, Vietnamese last: ties keep the earlier
    if (v > hi) {
      win = code;
      hi = v;
    }
  }
  return hi < 2 ? 'en' : win;
}

// ---- abbreviations and glossaries ----

var CYR_LAT = {А: 'A', В: 'B', Е: 'E', К: 'K', М: 'M', Н: 'H', О: 'O', Р: 'P', С: 'C', Т: 'T', Х: 'X'};

var ABBR = {
  ETA: ['ожидаемое время прихода', 'estimated time of arrival'],
  ETB: ['ожидаемое время постановки к причалу', 'estimated time of berthing'],
  ETD: ['ожидаемое время отхода', 'estimated time of departure'],
  ETC: ['ожидаемое время окончания', 'estimated time of completion'],
  ATA: ['фактическое время прихода', 'actual time of arrival'],
  ATB: ['фактическое время постановки к причалу', 'actual time of berthing'],
  ATD: ['фактическое время отхода', 'actual time of departure'],
  NOR: ['нотис о готовности', 'notice of readiness'],
  ROB: ['остаток на борту', 'remaining on board'],
  POB: ['лоцман на борту', 'pilot on board'],
  PS: ['лоцманская станция', 'pilot station'],
  EOSP: ['окончание морского перехода', 'end of sea passage'],
  COSP: ['начало морского перехода', 'commencement of sea passage'],
  SOF: ['таймшит (акт учёта стояночного времени)', 'statement of facts'],
  'B/L': ['коносамент', 'bill of lading'],
  BL: ['коносамент', 'bill of lading'],
  'C/P': ['чартер-партия', 'charter party'],
  CP: ['чартер-партия', 'charter party'],
  LT: ['местное время', 'local time'],
  UTC: ['всемирное координированное время', 'coordinated universal time'],
  SMT: ['судовое время', 'ship\'s mean time'],
  DWT: ['дедвейт', 'deadweight tonnage'],
  GT: ['валовая вместимость', 'gross tonnage'],
  NT: ['чистая вместимость', 'net tonnage'],
  LOA: ['наибольшая длина', 'length overall'],
  IMO: ['Международная морская организация', 'International Maritime Organization'],
  ISPS: ['Кодекс по охране судов и портовых средств', 'International Ship and Port Facility Security Code'],
  ISM: ['Международный кодекс по управлению безопасностью', 'International Safety Management Code'],
  SMC: ['свидетельство об управлении безопасностью', 'safety management certificate'],
  DOC: ['документ о соответствии', 'document of compliance'],
  ISSC: ['международное свидетельство об охране судна', 'international ship security certificate'],
  MLC: ['Конвенция о труде в морском судоходстве', 'Maritime Labour Convention'],
  PSC: ['контроль государства порта', 'port state control'],
  'P&I': ['клуб взаимного страхования', 'protection & indemnity club'],
  VLSFO: ['малосернистое топливо', 'very low sulphur fuel oil'],
  HFO: ['тяжёлое топливо', 'heavy fuel oil'],
  IFO: ['промежуточное топливо', 'intermediate fuel oil'],
  MGO: ['морское дизельное топливо (газойль)', 'marine gas oil'],
  MDO: ['морское дизельное топливо', 'marine diesel oil'],
  LSMGO: ['малосернистый газойль', 'low sulphur marine gas oil'],
  ULSFO: ['топливо со сверхнизким содержанием серы', 'ultra low sulphur fuel oil'],
  BDN: ['накладная на бункер', 'bunker delivery note'],
  MARPOL: ['Конвенция по предотвращению загрязнения с судов', 'International Convention for the Prevention of Pollution from Ships'],
  SOLAS: ['Конвенция по охране человеческой жизни на море', 'International Convention for the Safety of Life at Sea'],
  ECDIS: ['электронная картографическая система', 'electronic chart display and information system'],
  AIS: ['автоматическая идентификационная система', 'automatic identification system'],
  VDR: ['регистратор данных рейса', 'voyage data recorder'],
  ECA: ['район контроля выбросов', 'emission control area'],
  MSDS: ['паспорт безопасности вещества', 'material safety data sheet'],
  IMDG: ['Кодекс перевозки опасных грузов', 'International Maritime Dangerous Goods Code'],
  LOI: ['гарантийное письмо', 'letter of indemnity'],
  PDA: ['предварительный расчёт портовых расходов', 'proforma disbursement account'],
  FDA: ['окончательный расчёт портовых расходов', 'final disbursement account'],
  CTM: ['наличные капитану', 'cash to master'],
  OPL: ['за пределами портовых вод', 'outside port limits'],
  WWD: ['погожие рабочие дни', 'weather working days'],
  SHINC: ['включая воскресенья и праздники', 'Sundays and holidays included'],
  SHEX: ['исключая воскресенья и праздники', 'Sundays and holidays excepted'],
  WIBON: ['причал свободен или нет', 'whether in berth or not'],
  WIPON: ['в порту или нет', 'whether in port or not'],
  WP: ['если позволит погода', 'weather permitting'],
  AGW: ['все идёт хорошо', 'all going well'],
  FIOS: ['погрузка, выгрузка и штивка за счёт фрахтователя', 'free in, out and stowed'],
  MDH: ['морская санитарная декларация', 'maritime declaration of health'],
  SSCEC: ['свидетельство об освобождении от санитарного контроля', 'ship sanitation control exemption certificate'],
  BWM: ['управление балластными водами', 'ballast water management'],
  DTG: ['оставшееся расстояние', 'distance to go'],
  NM: ['морская миля', 'nautical mile'],
  MT: ['метрическая тонна', 'metric tonne'],
  OOW: ['вахтенный помощник', 'officer of the watch'],
  'C/O': ['старший помощник', 'chief officer'],
  'C/E': ['старший механик', 'chief engineer'],
  AB: ['матрос первого класса', 'able seaman'],
  ASAP: ['как можно скорее', 'as soon as possible'],
  PIC: ['ответственное лицо', 'person in charge'],
  ETR: ['ожидаемое время готовности', 'estimated time of readiness'],
};

// Short forms of correspondence, spelled out in every English source line.
var EN_NORM = [
  [/\b(?:pls|plz)\b/gi, 'please'], [/\b(?:thx|tks)\b/gi, 'thanks'], [/\bvsl\b/gi, 'vessel'],
  [/w\/o/gi, 'without'], [/w\/\s/gi, 'with '], [/\bb4\b/gi, 'before'], [/\btmrw\b/gi, 'tomorrow'],
  [/\babt\b/gi, 'about'], [/\bdocs\b/gi, 'documents'], [/\binfo\b/gi, 'information'],
  [/Kindly/g, 'Please'], [/kindly/g, 'please'], [/\b(please) forward\b/gi, '$1 send'],
  [/\badvise (?=(?:updated|revised|new)\b)/gi, 'advise the '], [/asap/g, 'ASAP'], [/\bhrs\b/gi, 'hours'],
];

// English to Russian: each match becomes a placeholder holding the Russian text.
var GLOSS_EN_RU = [
  [/(?:[A-Z][\w&'-]*\.? ){0,4}[A-Z][\w&'-]* (?:Ltd\.?|Limited|LLC|Inc\.?|Pte\.? Ltd\.?|GmbH|S\.A\.|Co\.|Corp\.?|Agencies|Shipping|Management)(?!\w)/g, (m) => m],
  [/\bDear (?:Captain|Capt|Master)\b/gi, 'Уважаемый капитан'],
  [/\bDear Sirs?\b/gi, 'Уважаемые господа'],
  [/\bDear (?=[A-Z][a-z])/g, 'Уважаемый(ая) '],
  [/\bDear All\b/gi, 'Уважаемые коллеги'],
  [/\bGood day\b/gi, 'Добрый день'],
  [/\b(?:Please|Kindly) (?:be kindly|be|note) (?:advised|informed)(?: that)?\b/gi, 'Сообщаем, что'],
  [/\bPlease note that\b/gi, 'Обращаем внимание, что'],
  [/\b(?:(?:With )?(?:Best|Kind|Warm) regards|B\.?\s?(?:Rgds|Regards)|BRGDS|Rgds)\b/gi, 'С уважением'],
  [/\bThanks? (?:and|&) (?:best )?regards\b/gi, 'Спасибо, с уважением'],
  [/\b(?:by|before|not later than|no later than|NLT)(?= \d{3,4} ?(?:LT|UTC|hr|h|LMT)\b)/gi, 'до'],
  [/\b(?:not|no) later than\b/gi, 'не позднее'],
  [/\bprior to arrival\b/gi, 'до прихода'],
  [/\bupon arrival\b/gi, 'по прибытии'],
  [/\bwithin (\d+) hours\b/gi, (m, n) => 'в течение ' + n + ' ч'],
  [/\b(?:the )?vessel'?s (?:expected )?arrival draft\b/gi, 'ожидаемая осадка судна по приходу'],
  [/\b(?:Voy\.?|Voyage) (?=\d)/g, 'рейс '],
  [/\bcall sign\b/gi, 'позывной'],
  [/\bwell received\b/gi, 'получено'],
  [/\bnoted and will comply\b/gi, 'принято к исполнению'],
  [/\b(?:please|kindly) acknowledge receipt\b/gi, 'просим подтвердить получение'],
  [/\bURGENT\b/g, 'СРОЧНО'],
  [/\bberthing schedule\b/gi, 'график постановки к причалу'],
  [/\bline-?up\b/gi, 'очерёдность постановки'],
  [/\bpre-?arrival info(?:rmation)?\b/gi, 'предварительная информация о приходе'],
  [/\bpre-?arrival documents\b/gi, 'документы к приходу'],
  [/\bpre-?arrival requirements\b/gi, 'требования к приходу'],
  [/\bpre-?arrival notification\b/gi, 'уведомление о приходе'],
  [/\bLoad Line(?: Certificate)?\b/gi, 'Свидетельство о грузовой марке'],
  [/\bSafety Equipment(?: Certificate)?\b/gi, 'Свидетельство о безопасности по оборудованию'],
  [/\bSafety Construction(?: Certificate)?\b/gi, 'Свидетельство о безопасности по конструкции'],
  [/\bSafety Management Certificate\b/gi, 'Свидетельство об управлении безопасностью'],
  [/\bShip Sanitation(?: Control)?(?: Exemption)? Certificate\b/gi, 'Свидетельство о санитарном контроле судна'],
  [/\bCertificate of Registry\b/gi, 'Свидетельство о праве плавания под флагом'],
  [/(?:\bP&I )?\bCertificate of Entry\b/gi, 'Свидетельство о членстве в клубе P&I'],
  [/\b(?:Maritime|Master'?s) Declaration of Health\b/gi, 'Морская санитарная декларация'],
  [/\bcrew lists?\b/gi, 'судовая роль'],
  [/\blast (?:10|ten) ports(?: of call)?\b/gi, 'последние 10 портов захода'],
  [/\b(?:ship'?s|vessel'?s|vessel) particulars\b/gi, 'судовые данные'],
  [/\bpilot boarding\b/gi, 'посадка лоцмана'],
  [/\bpilot station\b/gi, 'лоцманская станция'],
  [/\b(?:expected )?arrival draft\b/gi, 'осадка по приходу'],
  [/\bdeparture draft\b/gi, 'осадка на отход'],
  [/\bdraft fore and aft\b/gi, 'осадка носом и кормой'],
  [/\bmax(?:imum)? draft\b/gi, 'максимальная осадка'],
  [/\bfree pratique\b/gi, 'свободная практика'],
  [/\bnotice of readiness\b/gi, 'нотис о готовности'],
  [/\blaytime\b/gi, 'сталийное время'],
  [/\blaycan\b/gi, 'лейкен'],
  [/\bdemurrage\b/gi, 'демередж'],
  [/\bstatement of facts\b/gi, 'таймшит'],
  [/\bbills? of lading\b/gi, 'коносамент'],
  [/\bmate'?s receipt\b/gi, 'штурманская расписка'],
  [/\bletter of protest\b/gi, 'письмо-протест'],
  [/\bcharter party\b/gi, 'чартер-партия'],
  [/\bCharterers\b/gi, 'фрахтователи'],
  [/\breceivers\b/gi, 'грузополучатели'],
  [/\bShippers\b/gi, 'грузоотправители'],
  [/\bOwners\b/g, 'судовладельцы'],
  [/\bstevedores\b/gi, 'стивидоры'],
  [/\bhatch covers\b/gi, 'люковые крышки'],
  [/\bdraft survey\b/gi, 'драфт-сюрвей'],
  [/\bbunker survey\b/gi, 'бункерный сюрвей'],
  [/\bballast water\b/gi, 'балластные воды'],
  [/\bport state control\b/gi, 'контроль государства порта'],
  [/\bship'?s stores\b/gi, 'судовое снабжение'],
  [/\bship chandler\b/gi, 'шипчандлер'],
  [/\bnoon report\b/gi, 'полуденный отчёт'],
  [/\barrival report\b/gi, 'отчёт о приходе'],
  [/\bdeparture report\b/gi, 'отчёт об отходе'],
  [/\bberthing prospects\b/gi, 'перспективы постановки к причалу'],
  [/\bsubject to (availability|line-?up)\b/gi, (m, w) => (/^a/i.test(w) ? 'при наличии возможности' : 'в порядке очерёдности')],
  [/\bcash to master\b/gi, 'наличные капитану'],
  [/\bcrew change\b/gi, 'смена экипажа'],
  [/\boff-?signers\b/gi, 'списывающиеся члены экипажа'],
  [/\bon-?signers\b/gi, 'прибывающие члены экипажа'],
  [/\bvetting inspection\b/gi, 'инспекция вэттинг'],
  [/\bMaster's/g, 'капитана'],
  [/\bMaster\b/g, 'капитан'],
  [/(?<![{\d])\b(\d+(?:[.,]\d+)?) ?(?:MTS|MT|mt)\b/g, (m, n) => n + ' т'],
];

// Russian to English: each match becomes a placeholder holding the English text.
var RU_END = '(?=[\\s,.;:!?)»]|$)';
var GLOSS_RU_EN = [
  ['(?<![а-яёa-z])т/х(?![а-яёa-z])', 'MV'],
  ['(?<![а-яё])рейс(?:ами|ах|ам|ом|ов|а|у|е|ы)?' + RU_END, 'voyage'],
  ['(?<![а-яё])сер(?:ой|а|ы|у|е)(?![а-яё])', 'sulphur'],
  ['(?<![а-яё])малосернист(?:ое|ого|ым|ом) топлив(?:ом|о|а|е)', 'VLSFO'],
  ['(?<=^|\\s)до(?=\\s\\d{1,2}[:.]?\\d{2})', 'by'],
  ['посадк(?:ой|а|и|у|е) лоцман(?:ов|а)?', 'pilot boarding'],
  ['(?<![а-яё])осадк(?:ой|а|и|у|е)(?: судна)? по приходу', 'arrival draft'],
  ['(?<![а-яё])осадк(?:ой|а|и|у|е)(?: судна)? на отход', 'departure draft'],
  ['(?<![а-яё])осадк(?:ой|а|и|у|е)(?: судна)?\\s+носом', 'draft fore'],
  ['(?<=\\s)кормой', 'aft'],
  ['(?<![а-яё])осадк(?:ой|а|и|у|е)(?: судна)?', 'draft'],
  ['(?<![а-яё])судов(?:ая|ой|ую|ою) рол(?:ью|ь|и)', 'crew list'],
  ['(?<![а-яё])лоцман(?:ами|ах|ам|ом|ов|а|у|е|ы)?' + RU_END, 'pilot'],
  ['(?<![а-яё])причал(?:ами|ах|ам|ом|ов|а|у|е|ы)?' + RU_END, 'berth'],
  ['(?<![а-яё])якорн(?:ая|ой|ую|ою) стоянк(?:ой|ою|а|и|у|е)', 'anchorage'],
  ['нотис(?:ом|а)?(?: о готовности)?', 'NOR'],
  ['(?<![а-яё])остат(?:ками|ков|кам|ках|ком|ок|ка|ку|ке|ки)(?: топлива)?(?: на борту)?', 'ROB'],
  ['(?<![а-яё])таймшит(?:ом|ов|а|у|е|ы)?(?![а-яё])', 'SOF'],
  ['(?<![а-яё])коносамент(?:ами|ах|ам|ом|ов|а|у|е|ы)?' + RU_END, 'B/L'],
  ['сталийн(?:ое|ого|ым) врем(?:ени|енем|я)', 'laytime'],
  ['(?<![а-яё])(?:морск(?:ая|ой|ую|ою) )?санитарн(?:ая|ой|ую|ою) декларац(?:ией|иею|ия|ии|ию)', 'Maritime Declaration of Health'],
  ['(?<![а-яё])свободн(?:ая|ой|ую|ою) практик(?:ой|а|и|у|е)', 'free pratique'],
  ['судов(?:ые|ых) данн(?:ые|ых)', 'ship\'s particulars'],
  ['(?<![а-яё])полуденн(?:ый|ого|ому|ым|ом) отч[её]т(?:ом|а|у|е)?', 'noon report'],
  ['(?<![а-яё])бункеровк(?:ой|ою|а|и|у|е)(?![а-яё])', 'bunkering'],
  ['(?<![а-яё])смен(?:ой|а|ы|у|е) экипажа', 'crew change'],
  ['(?<![а-яё])грузов(?:ыми|ые|ых|ым) операци(?:ями|ях|ям|и|й)', 'cargo operations'],
].map(([re, en]) => [new RegExp(re, 'giu'), en]);

// Whole Russian lines with a fixed English rendering.
var FIXED_RU_EN = [
  [/^с уважением[,.!]*$/iu, 'Best regards,'], [/^с наилучшими пожеланиями[,.!]*$/iu, 'Best regards,'],
  [/^заранее спасибо[,.!]*$/iu, 'Thanks in advance.'], [/^спасибо[,.!]*$/iu, 'Thank you.'],
  [/^уважаем(?:ый|ая|ые) капитан[,!]*$/iu, 'Dear Captain,'], [/^добрый день[,!]*$/iu, 'Good day,'],
];

// The known abbreviations of a text: each once, in order of appearance, at most 14.
function findAbbr(text) {
  const out = [];
  for (const m of String(text || '').matchAll(/(?<![A-Za-z0-9/&])[A-Z][A-Z/&]{1,6}(?![A-Za-z0-9/&])/g)) {
    if (Object.prototype.hasOwnProperty.call(ABBR, m[0]) && !out.includes(m[0])) out.push(m[0]);
    if (out.length === 14) break;
  }
  return out;
}

// ---- placeholders ----

var LITE_KEEP = new Set(['ETA', 'ETB', 'ETD', 'ETC', 'ETS', 'ETR', 'NOR', 'ROB', 'SOF', 'B/L']);

function isLatinCaps(tok) {
  return /^[A-Z][A-Z0-9/&.-]+$/.test(tok) && /[A-Z]{2}/.test(tok);
}

function escRe(s) {
  return s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

// The line with kept values as "{n}" placeholders; glossary values carry U+0001 in front.
function protect(line, from, to, lite) {
  const kept = [];
  const keep = (v) => {
    kept.push(v);
    return '{' + kept.length + '}';
  };
  const gloss = (rows) => {
    for (const [re, r] of rows) s = s.replace(re, (...m) => keep('\u0001' + (typeof r === 'function' ? r(...m) : r)));
  };
  let s = String(line);
  s = s.replace(/[\w.+-]+@[\w-]+(?:\.[\w-]+)+|https?:\/\/\S+|www\.\S+/gi, (m) => keep(m));
  const ship = String((P() && P().vessel) || '').trim();
  if (ship.length > 2) {
    const re = new RegExp('(?<![\\p{L}\\p{N}_])(?:(?:MV|MT|M/V|M/T|MS)\\s+)?' + escRe(ship) + '(?![\\p{L}\\p{N}_])', 'giu');
    s = s.replace(re, (m) => keep(m.toUpperCase()));
  }
  if (from === 'ru') {
    s = s.replace(/(?<!\p{L})[АВЕКМНОРСТХ]{2,5}(?!\p{L})/gu, (m) => {
      const lat = [...m].map((c) => CYR_LAT[c]).join('');
      return Object.prototype.hasOwnProperty.call(ABBR, lat) && lat !== 'CP' && lat !== 'AB' ? lat : m;
    });
    if (to === 'en') gloss(GLOSS_RU_EN);
  }
  if (from === 'zh-Hans' || from === 'zh-Hant') {
    s = s.replace(/轮船|輪船/g, '船舶');
    s = s.replace(/(?<=[A-Za-z0-9"”」』\u4e00-\u9fff])[轮輪](?![机機胎廓流换換班次])/g, '船');
  }
  if (from === 'en') {
    for (const [re, r] of EN_NORM) s = s.replace(re, r);
    if (to === 'ru') gloss(GLOSS_EN_RU);
  }
  const toks = s.split(/\s+/).filter((w) => /[A-Za-z]/.test(w));
  if (toks.length >= 3 && toks.filter((w) => w === w.toUpperCase()).length / toks.length > 0.6) {
    s = s.replace(/[A-Z][A-Z']+/g, (m) => (Object.prototype.hasOwnProperty.call(ABBR, m) ? m : m[0] + m.slice(1).toLowerCase()));
  }
  s = s.replace(/(?<![A-Za-z0-9/&{])[A-Z][A-Z0-9]*(?:[/&][A-Z0-9]+)*(?![A-Za-z0-9/&}])/g, (m) => {
    if (lite) return LITE_KEEP.has(m) ? keep(m) : m;
    return Object.prototype.hasOwnProperty.call(ABBR, m) || (isLatinCaps(m) && m.length <= 6) ? keep(m) : m;
  });
  return {text: s, kept};
}

// The translation with its placeholders put back; `sound` when every kept value came back.
function unprotect(text, kept) {
  const seen = new Set();
  let s = String(text).replace(/\{\s*(\d{1,2})\s*\}/g, (m, d) => {
    const n = Number(d);
    if (!(n >= 1 && n <= kept.length)) return m;
    seen.add(n);
    return '\u0002' + n + '\u0003' + kept[n - 1].replace(/^\u0001/, '') + '\u0004';
  });
  s = s.replace(/(\u0002(\d+)\u0003[^\u0004]*\u0004)(?:[ ,]*\u0002\2\u0003[^\u0004]*\u0004)+/g, '$1');
  s = s.replace(/\u0002\d+\u0003/g, '').replace(/\u0004/g, '').replace(/ +([,.;:])/g, '$1');
  return {text: s, sound: seen.size === kept.length};
}

// ---- lines, quotes and numbers ----

function lfLines(text) {
  return String(text || '').replace(/\r\n?/g, '\n').split('\n');
}

var QUOTE_START = /^\s*(?:(?:from|от|sent|отправлено|de|von|发件人)\s*:|-{2,}\s*(?:original message|forwarded message|исходное сообщение)|on .{6,80} wrote:\s*$|_{8,}\s*$|>)/i;

// The text before the quoted thread, and the thread.
function splitQuote(text) {
  const lines = lfLines(text);
  const at = lines.findIndex((l, i) => i > 0 && QUOTE_START.test(l));
  if (at < 0) return {main: lines.join('\n').replace(/\s+$/, ''), quote: ''};
  return {main: lines.slice(0, at).join('\n').replace(/\s+$/, ''), quote: lines.slice(at).join('\n')};
}

// Lines that mail wrapping broke, joined again.
function mtLines(text) {
  const out = [];
  for (const line of lfLines(text)) {
    const prev = out.length ? out[out.length - 1] : null;
    if (prev !== null && prev.trim() && line.trim() && !/[.!?:;。！？：)\]»"]\s*$/.test(prev) &&
      /^\s*[a-zа-яё]/.test(line) && prev.length > 40) {
      out[out.length - 1] = prev.replace(/\s+$/, '') + ' ' + line.trim();
    } else out.push(line);
  }
  return out;
}

// The numbers of a text: thousands separators removed, decimal commas as points, no leading zeros.
function nums(text) {
  const s = String(text || '').replace(/(\d)[,\u00a0\u202f ](?=\d{3}\b)/g, '$1');
  return (s.match(/\d+(?:[.,]\d+)?/g) || []).map((n) => n.replace(',', '.').replace(/^0+(?=\d)/, ''));
}

// The source's numbers that the translation lost.
function numCheck(src, tr) {
  const a = nums(src), b = nums(tr);
  const miss = [];
  for (const n of a) {
    const i = b.indexOf(n);
    if (i >= 0) b.splice(i, 1);
    else if (!miss.includes(n)) miss.push(n);
  }
  return {total: a.length, miss};
}

// ---- the engine ----

async function mtPacks(force) {
  if (!MT.packs || force) MT.packs = await api('/api/mt');
  return MT.packs;
}

function mtHas(pair) {
  return !!(MT.packs && (MT.packs.packs || []).some((p) => p && p.pair === pair));
}

// The pairs a translation needs: one, or two through English.
function mtRoute(from, to) {
  if (!from || !to || from === to) return [];
  if (from === 'en' || to === 'en') return [from + '_' + to];
  return [from + '_en', 'en_' + to];
}

async function mtMissing(from, to) {
  if (!MT.packs) await mtPacks(false);
  return mtRoute(from, to).filter((p) => !mtHas(p));
}

// One message to the worker; the reply's promise.
function mtCall(msg, transfer) {
  const id = ++MT.n;
  return new Promise((resolve, reject) => {
    MT.P[id] = {resolve, reject};
    MT.w.postMessage({...msg, id}, transfer || []);
  });
}

function mtInit() {
  if (!MT.ready) {
    MT.ready = (async () => {
      if (!MT.w) {
        MT.w = new Worker('mt-worker.js');
        MT.w.onmessage = (e) => {
          const r = e.data || {};
          const p = MT.P[r.id];
          if (!p) return;
          delete MT.P[r.id];
          if (r.ok) p.resolve(r);
          else p.reject(new Error(r.error || 'engine'));
        };
      }
      const res = await fetch('mt/engine.wasm');
      if (!res.ok) throw new Error('engine');
      const wasm = await res.arrayBuffer();
      await mtCall({type: 'init', wasm}, [wasm]);
    })();
    MT.ready.catch(() => { MT.ready = null; });
  }
  return MT.ready;
}

function mtLoad(pair) {
  if (MT.loaded[pair]) return Promise.resolve();
  if (!MT.loading[pair]) {
    const p = (async () => {
      await mtInit();
      await mtPacks(false);
      const pack = (MT.packs.packs || []).find((x) => x && x.pair === pair);
      if (!pack) throw new Error('nopack');
      const files = {};
      for (const type of Object.keys(pack.files || {})) {
        const r = await fetch('mt/m/' + pair + '/' + type);
        if (!r.ok) throw new Error('file ' + type);
        files[type] = await r.arrayBuffer();
      }
      await mtCall({type: 'load', key: pair, from: pack.from, to: pack.to, files}, Object.values(files));
      MT.loaded[pair] = true;
    })();
    MT.loading[pair] = p;
    p.then(() => { if (MT.loading[pair] === p) delete MT.loading[pair]; },
      () => { if (MT.loading[pair] === p) delete MT.loading[pair]; });
  }
  return MT.loading[pair];
}

// The translations of `texts` with one pair, one request at a time through the queue.
function mtRaw(pair, texts) {
  const link = MT.queue.then(async () => {
    await mtLoad(pair);
    if (!texts.length) return [];
    return (await mtCall({type: 'tr', key: pair, texts})).out;
  });
  MT.queue = link.catch(() => {});
  return link;
}

var CLOSING = /^(?:(?:with )?(?:(?:best|kind|warm) )?regards|b\.?\s?r(?:gds|egards)?|brgds|rgds|br|thanks?(?: (?:and|&) (?:best )?regards)?|cheers|yours faithfully|yours sincerely|sincerely)[,.!]*$/i;
var LEAD_CAPS = /^(?:I\b|ETA|ETB|ETD|NOR|ROB|MV|[A-Z]{2,})/;

// One step with one pair: the lines' translations, lines that need no engine kept.
async function mtStep(lines, from, to) {
  const pair = from + '_' + to;
  const rows = lines.map((line) => {
    const m = /^(\s*(?:(?:[-•*]|\d{1,2}[.)]|[a-z][.)])\s+)?)([\s\S]*?)(\s*)$/.exec(line);
    return {pre: m[1], body: m[2], post: m[3], send: true};
  });
  let closed = false;
  for (const r of rows) {
    const b = r.body;
    if (!b || !/\p{L}/u.test(b) || /^[\d\s\p{P}\p{S}]*$/u.test(b)) r.send = false;
    else if (from !== 'en' && from !== 'ru' && /^[\x00-\x7f]*$/.test(b) &&
      (/^[\w.+-]+@/.test(b) || /^(?:tel|fax|mob)/i.test(b))) r.send = false;
    if (r.send && from === 'ru' && to === 'en') {
      const m = /^(?:Сообщи|Передай|Ответь|Напиши|Скажи)(?:те)?,?\s+что\s+/iu.exec(b);
      if (m) {
        r.lead = 'Please be advised that ';
        r.body = b.slice(m[0].length);
        r.body = r.body.charAt(0).toUpperCase() + r.body.slice(1);
      }
      const fixed = FIXED_RU_EN.find(([re]) => re.test(r.body.trim()));
      if (fixed) {
        r.fixed = fixed[1];
        r.send = false;
      }
    }
    if (from !== 'ru') {
      if (closed && r.send && b.length < 70 && !/[.!?]\s/.test(b) && /^[\x00-\x7f\u00c0-\u024f]*$/.test(b)) r.send = false;
      if (!closed && CLOSING.test(b.trim())) closed = true;
    }
  }
  const sent = rows.filter((r) => r.send);
  for (const r of sent) r.p = protect(r.body, from, to, false);
  let rough = false;
  const out = sent.length ? await mtRaw(pair, sent.map((r) => r.p.text)) : [];
  for (let i = 0; i < sent.length; i++) {
    const r = sent[i];
    let u = unprotect(out[i] || '', r.p.kept);
    if (!u.sound) {
      u = unprotect((await mtRaw(pair, [r.p.text]))[0] || '', r.p.kept);
      if (!u.sound) {
        const lite = protect(r.body, from, to, true);
        u = unprotect((await mtRaw(pair, [lite.text]))[0] || '', lite.kept);
      }
    }
    if (!u.sound || !u.text.trim() || /\{\d/.test(u.text)) {
      u = {text: ((await mtRaw(pair, [r.body.replace(/[{}]/g, '')]))[0] || '')};
      rough = true;
    }
    r.tr = u.text;
  }
  MT.lastRough = rough;
  return rows.map((r) => {
    if (r.fixed) return r.pre + r.fixed + r.post;
    if (!r.send) return r.pre + r.body + r.post;
    let s = r.tr;
    if (to === 'en') {
      s = s.replace(/(\d),(\d{1,2})(?!\d)/g, '$1.$2').replace(/(\d)\s?\bt\b\.?/g, '$1 MT');
    }
    if (r.lead) s = r.lead + (LEAD_CAPS.test(s) ? s : s.charAt(0).toLowerCase() + s.slice(1));
    else if (/^\p{Lu}/u.test(r.body) && /^\p{Ll}/u.test(s)) s = s.charAt(0).toUpperCase() + s.slice(1);
    return r.pre + s + r.post;
  });
}

// A whole translation: {text, from, to, ms, miss, nums, abbr, en, rough}, or {…, same: true}.
async function mtTranslate(text, from, to) {
  const t0 = Date.now();
  const src = !from || from === 'auto' ? detectLang(text) : from;
  const input = String(text || '');
  if (src === to) return {text: input, from: src, to, ms: 0, miss: [], abbr: findAbbr(input), same: true};
  const missing = await mtMissing(src, to);
  if (missing.length) {
    const e = new Error('nopack');
    e.missing = missing;
    e.from = src;
    throw e;
  }
  const lines = mtLines(input);
  let out, en = null, rough = false;
  if (src !== 'en' && to !== 'en') {
    const mid = await mtStep(lines, src, 'en');
    rough = MT.lastRough;
    en = mid.join('\n');
    out = await mtStep(mid, 'en', to);
  } else out = await mtStep(lines, src, to);
  rough = rough || MT.lastRough;
  const result = out.join('\n');
  const nc = numCheck(input, result);
  const abbr = findAbbr(src === 'en' ? input : en !== null ? en : result);
  return {text: result, from: src, to, ms: Date.now() - t0, miss: nc.miss, nums: nc.total, abbr, en, rough};
}

// Imports the language packs of the zip chosen in `file` and says what came in, or the error;
// true when they came in.
async function mtImportZip(file) {
  const f = file.files && file.files[0];
  file.value = '';
  if (!f) return false;
  const form = new FormData();
  form.append('file', f, f.name);
  try {
    const r = await api('/api/mt/import', {form});
    toast(t('st.mtAdded', ((r && r.added) || []).join(', ')));
    return true;
  } catch (e) {
    toastErr(e);
    return false;
  }
}
