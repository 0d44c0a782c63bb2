// Dictionary data: base keys, table kinds, certificate and waste tables.
#include "fill/keys.h"

namespace brinmar::docs {
namespace {

KeyDef derived(KeyDef d) {
  d.derived = true;
  return d;
}

KeyDef withCtx(KeyDef d, std::string_view ctx) {
  d.ctx = ctx;
  return d;
}

}  // namespace

std::vector<KeyDef> baseKeyRows() {
  std::vector<KeyDef> v;
  v.reserve(160);
  v.push_back(
      k("vessel.name", "vessel", "Название судна", "Name of ship", 10, "text",
        "name of ship|ship name|ship's name|ships name|vessel name|vessel's name|name of "
        "vessel|name of the vessel|name of the ship|vessel|ship|vsl name|vsl|vessels "
        "name|m/v|mv|m/v name|nombre del buque|nombre del barco|buque|nombre de la nave|nome do "
        "navio|navio|nome da embarcação|embarcação|船名|船舶名称|gemi adı|gemi adi|gemi "
        "ismi|gemi|название судна|наименование судна|судно|nom du navire|navire"));
  v.push_back(k("vessel.prefix", "vessel", "Префикс (MV, MT)", "Prefix (MV, MT)", 2, "text",
                "prefix|vessel prefix|ship prefix|name prefix|prefix of ship|prefix mv "
                "mt|prefijo|prefixo|船名前缀|ön ek|on ek|префикс|префикс судна|préfixe"));
  v.push_back(derived(
      k("vessel.full_name", "vessel", "Название с префиксом", "Name with prefix", 3, "text",
        "full name of vessel|vessel full name|name of ship with prefix|ship name with prefix")));
  v.push_back(derived(k(
      "vessel.name_type", "vessel", "Название и тип судна", "Name and type of ship", 4, "text",
      "name and type of ship|name and type of vessel|ship name and type|vessel name and type|name "
      "type of ship|name and type|nombre y tipo del buque|nome e tipo do navio|船名和船型|gemi adı "
      "ve tipi|gemi adi ve tipi|название и тип судна|nom et type du navire")));
  v.push_back(k("vessel.imo", "vessel", "Номер ИМО", "IMO number", 10, "text",
                "imo number|imo no|imo no.|imo nr|imo|imo #|imo ship number|imo ship "
                "identification number|ship imo number|vessel imo|imo code|número imo|numero "
                "imo|nº imo|número omi|numero omi|número da imo|imo编号|imo号|imo numarası|imo "
                "numarasi|номер имо|номер imo|numéro omi|numéro imo"));
  v.push_back(
      k("vessel.callsign", "vessel", "Позывной", "Call sign", 9, "text",
        "call sign|callsign|call sign of ship|call letters|radio call sign|distinctive number or "
        "letters|distinctive letters|call sign / mmsi|indicativo de llamada|distintivo de "
        "llamada|indicativo|indicativo de chamada|呼号|船舶呼号|çağrı işareti|cagri "
        "isareti|позывной|позывной сигнал|позывные|indicatif d'appel"));
  v.push_back(
      k("vessel.mmsi", "vessel", "MMSI", "MMSI", 5, "text",
        "mmsi|mmsi number|mmsi no|maritime mobile service identity|número mmsi|numero mmsi|número "
        "de mmsi|mmsi号码|mmsi numarası|mmsi numarasi|номер mmsi|идентификатор mmsi|numéro mmsi"));
  v.push_back(
      k("vessel.flag", "vessel", "Флаг", "Flag", 9, "text",
        "flag|flag state|flag of ship|flag of vessel|nationality of ship|ship flag|vessel "
        "flag|flag country|bandera|estado de abanderamiento|pabellón|bandeira|estado de "
        "bandeira|船旗|船籍|bayrak|bayrak devleti|флаг|флаг судна|государство флага|pavillon"));
  v.push_back(
      k("vessel.port_reg", "vessel", "Порт регистрации", "Port of registry", 7, "text",
        "port of registry|port of registration|registry port|home port|port of reg|place of "
        "registry|port registry|puerto de registro|puerto de matrícula|porto de registro|porto de "
        "registo|船籍港|登记港|bağlama limanı|baglama limani|sicil limanı|sicil limani|порт "
        "регистрации|порт приписки|port d'immatriculation|port d'attache"));
  v.push_back(k("vessel.official_no", "vessel", "Регистровый номер", "Official number", 4, "text",
                "official number|official no|official ship number|registration number|registry "
                "number|register number|número oficial|numero oficial|número de registro|número de "
                "matrícula|官方编号|登记号|resmi numara|sicil numarası|sicil numarasi|регистровый "
                "номер|официальный номер|numéro officiel"));
  v.push_back(k("vessel.type", "vessel", "Тип судна", "Type of ship", 7, "text",
                "type of ship|ship type|vessel type|type of vessel|kind of ship|ship's type|ships "
                "type|tipo de buque|tipo de barco|tipo do navio|tipo de navio|船舶类型|船型|gemi "
                "tipi|gemi cinsi|тип судна|type de navire"));
  v.push_back(k("vessel.gt", "vessel", "Валовая вместимость (GT)", "Gross tonnage (GT)", 8, "num",
                "gross tonnage|gt|grt|gross register tonnage|gross registered tonnage|gross "
                "tons|gross|gross tonnage itc 69|itc gross tonnage|arqueo bruto|tonelaje "
                "bruto|tonelaje de registro bruto|trb|arqueação bruta|ab|总吨|总吨位|gros "
                "tonaj|grt tonaj|валовая вместимость|вместимость брутто|валовая|jauge brute"));
  v.push_back(k(
      "vessel.nt", "vessel", "Чистая вместимость (NT)", "Net tonnage (NT)", 7, "num",
      "net tonnage|nt|nrt|net register tonnage|net registered tonnage|net tons|net|net tonnage itc "
      "69|arqueo neto|tonelaje neto|tonelaje de registro neto|trn|arqueação "
      "líquida|al|净吨|净吨位|net tonaj|чистая вместимость|вместимость нетто|чистая|jauge nette"));
  v.push_back(
      derived(k("vessel.gt_nt", "vessel", "Валовая / чистая вместимость (GT / NT)", "", 3, "text",
                "gt/nt|gt / nt|grt/nrt|grt / nrt|gross/net tonnage|gross and net tonnage|gross / "
                "net tonnage|tonnage gross/net|arqueo bruto/neto|arqueação "
                "bruta/líquida|总吨/净吨|gros/net tonaj|валовая/чистая вместимость")));
  v.push_back(k("vessel.dwt", "vessel", "Дедвейт, т", "Deadweight", 7, "num",
                "deadweight|dwt|deadweight tonnage|summer deadweight|sdwt|dead weight|dwat|peso "
                "muerto|tonelaje de peso muerto|porte bruto|载重吨|载重量|dwt tonaj|ölü "
                "ağırlık|olu agirlik|дедвейт|полный дедвейт|port en lourd"));
  v.push_back(k("vessel.loa", "vessel", "Длина наибольшая (LOA), м", "Length overall (LOA), m", 8,
                "num",
                "length overall|loa|overall length|length o.a.|length oa|length|eslora "
                "total|eslora|comprimento total|comprimento fora a fora|总长|船长|tam boy|toplam "
                "boy|длина наибольшая|длина|longueur hors tout"));
  v.push_back(
      k("vessel.lbp", "vessel", "Длина между перпендикулярами (LBP), м",
        "Length between perpendiculars (LBP), m", 2, "num",
        "length between perpendiculars|lbp|lpp|length bp|eslora entre perpendiculares|comprimento "
        "entre perpendiculares|垂线间长|dikmeler arası boy|dikmeler arasi boy|длина между "
        "перпендикулярами|longueur entre perpendiculaires"));
  v.push_back(
      k("vessel.breadth", "vessel", "Ширина, м", "Breadth, m", 7, "num",
        "breadth|beam|breadth moulded|moulded breadth|breadth extreme|extreme "
        "breadth|width|manga|boca|船宽|型宽|genişlik|genislik|ширина|ширина судна|largeur"));
  v.push_back(k("vessel.depth", "vessel", "Высота борта, м", "Depth moulded, m", 2, "num",
                "depth moulded|moulded depth|depth|depth of ship|puntal|pontal|型深|derinlik|kalıp "
                "derinliği|высота борта|creux"));
  v.push_back(
      k("vessel.draft_summer", "vessel", "Осадка по летнюю марку, м", "Summer draft, m", 5, "num",
        "summer draft|summer draught|max draft|maximum draft|maximum draught|summer load line "
        "draft|design draft|calado de verano|calado máximo|calado de verão|夏季吃水|yaz draftı|yaz "
        "drafti|осадка по летнюю марку|летняя осадка|максимальная осадка|tirant d'eau d'été"));
  v.push_back(k(
      "vessel.air_draft", "vessel", "Надводный габарит, м", "Air draft, m", 3, "num",
      "air draft|air draught|height above waterline|max height above waterline|air draft on "
      "arrival|calado aéreo|altura sobre la línea de flotación|calado aéreo do navio|净空高度|hava "
      "draftı|hava drafti|надводный габарит|высота надводного габарита|tirant d'air"));
  v.push_back(k("vessel.year", "vessel", "Год постройки", "Year built", 6, "text",
                "year built|year of build|built|date built|year of construction|build year|date of "
                "build|when built|año de construcción|año de construccion|ano de construção|ano de "
                "construcao|建造年份|建造日期|inşa yılı|insa yili|год постройки|построено|année de "
                "construction"));
  v.push_back(k("vessel.builder", "vessel", "Строитель (верфь)", "Builder (shipyard)", 3, "text",
                "builder|shipbuilder|shipyard|ship builder|yard|place of build|where built|built "
                "by|astillero|constructor|estaleiro|construtor|造船厂|建造厂|tersane|inşa "
                "eden|insa eden|строитель|верфь|судоверфь|chantier naval"));
  v.push_back(
      k("vessel.class", "vessel", "Классификационное общество", "Classification society", 5, "text",
        "classification society|class society|class|classed with|classification|sociedad de "
        "clasificación|sociedad clasificadora|sociedade classificadora|船级社|klas kuruluşu|klas "
        "kurulusu|классификационное общество|класс|société de classification"));
  v.push_back(k("vessel.class_no", "vessel", "Номер в классе", "Class number", 2, "text",
                "class number|class no|class id|class identification number|register number in "
                "class|número de clase|número de clasificación|número de classe|船级号|klas "
                "numarası|klas numarasi|номер в классе|регистровый номер класса|numéro de classe"));
  v.push_back(
      k("vessel.engine", "vessel", "Главный двигатель", "Main engine", 2, "text",
        "main engine|main engine type|main engine make|main engine make and type|engine|engine "
        "type|propulsion|motor principal|máquina principal|主机|主机型号|ana makine|главный "
        "двигатель|тип главного двигателя|moteur principal"));
  v.push_back(k("vessel.power", "vessel", "Мощность главного двигателя, кВт",
                "Main engine power, kW", 2, "num",
                "main engine power|engine power|power|propulsion power|total power|mcr|kw|potencia "
                "del motor principal|potencia|potência do motor principal|主机功率|功率|ana makine "
                "gücü|ana makine gucu|мощность главного двигателя|мощность|puissance"));
  v.push_back(k("vessel.speed", "vessel", "Эксплуатационная скорость, уз", "Service speed, kn", 2,
                "num",
                "service speed|speed|speed in knots|max speed|maximum speed|design speed|velocidad "
                "de servicio|velocidad|velocidade de serviço|velocidade|航速|服务航速|servis "
                "hızı|servis hizi|эксплуатационная скорость|скорость|vitesse de service"));
  v.push_back(k(
      "vessel.holds", "vessel", "Трюмы / люки", "Holds / hatches", 2, "text",
      "holds / hatches|holds/hatches|holds and hatches|number of holds|number of "
      "hatches|holds|hatches|bodegas / escotillas|bodegas|porões / "
      "escotilhas|porões|货舱/舱口|ambar / kapak|ambarlar|трюмы / люки|трюмы|cales / écoutilles"));
  v.push_back(
      k("vessel.gear", "vessel", "Грузовое устройство", "Cargo gear", 2, "text",
        "cargo gear|cargo handling gear|gear|cranes|derricks|ship's gear|ships gear|geared|aparejo "
        "de carga|grúas|aparelho de carga|guindastes|起货设备|vinç|vinc|грузовое "
        "устройство|краны|грузовые краны|apparaux de levage"));
  v.push_back(k("vessel.hull", "vessel", "Тип корпуса", "Hull type", 1, "text",
                "hull type|type of hull|hull|single hull / double hull|double hull|single or "
                "double hull|tipo de casco|casco|tipo de casco do navio|船体类型|gövde tipi|govde "
                "tipi|тип корпуса|корпус|type de coque"));
  v.push_back(
      k("vessel.yard_no", "vessel", "Строительный номер", "Hull / yard number", 1, "text",
        "hull / yard number|yard number|hull number|yard no|hull no|newbuilding number|número de "
        "construcción|número de casco|número de construção|船厂编号|tersane numarası|tersane "
        "numarasi|строительный номер|заводской номер|numéro de coque"));
  v.push_back(k("vessel.class_notation", "vessel", "Символ класса", "Class notation", 1, "text",
                "class notation|class notations|notation|class symbol|notación de clase|notação de "
                "classe|船级符号|klas notasyonu|символ класса|notation de classe"));
  v.push_back(k("vessel.freeboard", "vessel", "Летний надводный борт, м", "Summer freeboard, m", 1,
                "num",
                "summer freeboard|freeboard|freeboard summer|francobordo de "
                "verano|francobordo|borda livre de verão|borda livre|夏季干舷|干舷|yaz "
                "fribordu|fribord|летний надводный борт|надводный борт|franc-bord d'été"));
  v.push_back(k(
      "vessel.displacement", "vessel", "Водоизмещение по летнюю марку, т", "Summer displacement, t",
      1, "num",
      "summer displacement|displacement|displacement summer|full load displacement|desplazamiento "
      "de verano|desplazamiento|deslocamento de verão|deslocamento|夏季排水量|排水量|yaz "
      "deplasmanı|deplasman|водоизмещение по летнюю марку|водоизмещение|déplacement"));
  v.push_back(
      k("vessel.lightship", "vessel", "Водоизмещение порожнем, т", "Lightship, t", 1, "num",
        "lightship|lightship weight|light ship|light displacement|lightweight|desplazamiento en "
        "rosca|peso en rosca|deslocamento leve|空船重量|boş gemi ağırlığı|bos gemi "
        "agirligi|водоизмещение порожнем|вес порожнем|poids lège"));
  v.push_back(
      k("vessel.aux_engines", "vessel", "Вспомогательные двигатели", "Auxiliary engines", 1, "text",
        "auxiliary engines|aux engines|auxiliary engine|generators|diesel generators|aux engine "
        "type|motores auxiliares|motores auxiliares do navio|辅机|yardımcı makineler|yardimci "
        "makineler|вспомогательные двигатели|дизель-генераторы|moteurs auxiliaires"));
  v.push_back(
      k("vessel.cargo_capacity", "vessel", "Грузовместимость, м³", "Cargo capacity, m³", 1, "num",
        "cargo capacity|cargo capacity cbm|grain capacity|bale capacity|cubic capacity|total cargo "
        "capacity|capacidad de carga|capacidade de carga|载货容积|舱容|kargo "
        "kapasitesi|грузовместимость|киповая вместимость|capacité de chargement"));
  v.push_back(k("vessel.cargo_tanks", "vessel", "Грузовые танки (количество, тип)",
                "Cargo tanks (number, type)", 1, "text",
                "cargo tanks (number, type)|cargo tanks|number of cargo tanks|cargo tank "
                "type|cargo tanks number and type|tanques de carga|tanques de carga do "
                "navio|货舱柜|kargo tankları|kargo tanklari|грузовые танки|citernes à cargaison"));
  v.push_back(k("vessel.lifeboats", "vessel", "Спасательные шлюпки", "Lifeboats", 1, "text",
                "lifeboats|lifeboat|number of lifeboats|lifeboats number and capacity|life "
                "boats|botes salvavidas|embarcações salva-vidas|救生艇|filika|can "
                "filikası|спасательные шлюпки|шлюпки|embarcations de sauvetage"));
  v.push_back(k("vessel.liferafts", "vessel", "Спасательные плоты", "Liferafts", 1, "text",
                "liferafts|liferaft|life rafts|number of liferafts|inflatable liferafts|balsas "
                "salvavidas|balsas salva-vidas|救生筏|can salı|can sali|спасательные "
                "плоты|плоты|radeaux de sauvetage"));
  v.push_back(k("vessel.rescue_boat", "vessel", "Дежурная шлюпка", "Rescue boat", 1, "text",
                "rescue boat|rescue boats|fast rescue boat|bote de rescate|barco de "
                "resgate|救助艇|kurtarma botu|дежурная шлюпка|canot de secours"));
  v.push_back(k("vessel.lsa_persons", "vessel", "Спасательные средства на (чел.)",
                "Life-saving appliances for (persons)", 1, "num",
                "life-saving appliances for (persons)|life saving appliances for persons|lsa "
                "capacity|lsa for persons|life-saving appliances capacity|total capacity of "
                "life-saving appliances|capacidad de los dispositivos de salvamento|capacidade dos "
                "meios de salvação|救生设备定员|can kurtarma araçları kapasitesi|спасательные "
                "средства на|engins de sauvetage pour"));
  v.push_back(k("vessel.email", "vessel", "E-mail судна", "Ship e-mail", 6, "text",
                "ship e-mail|ship email|vessel email|vessel e-mail|ship's email|ships email|master's "
                "e-mail|master's email|email "
                "of ship|email of vessel|e-mail address of ship|correo electrónico del "
                "buque|correo del buque|e-mail do navio|船舶邮箱|gemi e-posta|электронная почта "
                "судна|e-mail судна|courriel du navire"));
  v.push_back(withCtx(
      k("vessel.email_generic", "vessel", "E-mail (судно)", "E-mail (ship)", 0, "text",
        "email|e-mail|e mail|correo electrónico|correo|邮箱|e-posta|электронная почта|эл. почта"),
      "ship"));
  v.push_back(k("vessel.phone", "vessel", "Телефон судна (спутниковый)", "Ship phone (satellite)",
                5, "text",
                "ship phone|ship's phone|ships phone|vessel phone|ship telephone|satellite "
                "phone|sat phone|satphone|fleet broadband|vsat phone|phone of ship|teléfono del "
                "buque|teléfono satelital|telefone do navio|船舶电话|卫星电话|gemi "
                "telefonu|телефон судна|спутниковый телефон|téléphone du navire"));
  v.push_back(k("vessel.inmarsat", "vessel", "Инмарсат-C", "Inmarsat-C", 4, "text",
                "inmarsat-c|inmarsat c|inmarsat|inmarsat number|inmarsat c number|inmarsat "
                "id|telex|número inmarsat|número inmarsat-c|海事卫星c|inmarsat "
                "numarası|инмарсат|инмарсат-c|numéro inmarsat"));
  v.push_back(k("vessel.pi", "vessel", "P&I клуб", "P&I club", 5, "text",
                "p&i club|p and i club|p&i|p & i club|p&i insurer|p&i insurance|protection and "
                "indemnity club|p&i association|club de p&i|club p&i|clube de p&i|保赔协会|p&i "
                "kulübü|p&i kulubu|клуб p&i|клуб взаимного страхования|club p&i"));
  v.push_back(
      k("vessel.hm", "vessel", "Страховщик корпуса (H&M)", "H&M insurer", 3, "text",
        "h&m insurer|h&m|hull and machinery insurer|hull and machinery|hull insurer|hull & "
        "machinery|hull underwriters|h&m underwriters|aseguradora de casco y máquinas|seguro de "
        "casco e máquinas|船壳险保险人|tekne makine sigortası|страховщик корпуса|страхование "
        "корпуса и машин|assureur corps et machines"));
  v.push_back(
      k("owner.name", "company", "Зарегистрированный владелец", "Registered owner", 7, "text",
        "registered owner|owner|owners|shipowner|ship owner|name of owner|owner name|name of "
        "registered owner|registered owner name|ship's owner|ships owner|name of "
        "shipowner|armador|propietario|propietario registrado|armador "
        "registrado|proprietário|proprietário registrado|船东|船舶所有人|armatör|armator|gemi "
        "sahibi|судовладелец|владелец|зарегистрированный владелец|propriétaire|armateur"));
  v.push_back(withCtx(k("owner.address", "company", "Адрес владельца", "Owner's address", 5, "text",
                        "owner address|owner's address|owners address|address of owner|address of "
                        "registered owner|registered owner address|shipowner address|dirección del "
                        "armador|dirección del propietario|endereço do armador|endereço do "
                        "proprietário|船东地址|armatör adresi|адрес судовладельца|адрес владельца"),
                      "owner"));
  v.push_back(derived(k("owner.name_address", "company", "Наименование и адрес владельца",
                        "Owner's name and address", 3, "text",
                        "name and address of owner|name and address of the owner|owner's name "
                        "and address|owners name and address|owner name and address|name and "
                        "address of registered owner|name and address of the registered "
                        "owner|name and address of shipowner|name and address of the "
                        "shipowner|registered owner name and address|наименование и адрес "
                        "судовладельца|наименование и адрес владельца|название и адрес "
                        "судовладельца|имя и адрес владельца|owner (name and address)|owner "
                        "(name, address)|судовладелец (наименование, адрес)|судовладелец "
                        "(наименование и адрес)")));
  v.push_back(
      withCtx(k("owner.phone", "company", "Телефон владельца", "Owner's phone", 2, "text",
                "owner phone|owner's phone|owners phone|owner telephone|phone of owner|shipowner "
                "phone|teléfono del armador|telefone do armador|船东电话|armatör telefonu|телефон "
                "судовладельца|телефон владельца"),
              "owner"));
  v.push_back(withCtx(
      k("owner.email", "company", "E-mail владельца", "Owner's e-mail", 2, "text",
        "owner email|owner's email|owners email|owner e-mail|email of owner|shipowner email|correo "
        "del armador|e-mail do armador|船东邮箱|armatör e-posta|e-mail владельца|почта владельца"),
      "owner"));
  v.push_back(k(
      "manager.name", "company", "Менеджер / оператор", "Manager / operator", 7, "text",
      "manager / operator|manager|managers|operator|ship manager|ship operator|technical "
      "manager|managing company|management company|name of manager|name of operator|manager "
      "operator|operador|gestor|empresa gestora|operador do navio|gestor do "
      "navio|船舶管理人|管理公司|işletmeci|isletmeci|gemi işletmecisi|менеджер|оператор|судоходная "
      "компания|управляющая компания|gestionnaire|opérateur"));
  v.push_back(
      withCtx(k("manager.address", "company", "Адрес менеджера", "Manager's address", 4, "text",
                "manager address|manager's address|managers address|address of manager|operator "
                "address|address of operator|dirección del gestor|dirección del operador|endereço "
                "do operador|管理公司地址|işletmeci adresi|isletmeci adresi|адрес оператора|адрес "
                "менеджера|adresse du gestionnaire"),
              "manager"));
  v.push_back(derived(k("manager.name_address", "company", "Наименование и адрес оператора",
                        "Manager's / operator's name and address", 3, "text",
                        "name and address of operator|name and address of the operator|name and "
                        "address of manager|name and address of the manager|operator's name and "
                        "address|manager's name and address|name and address of the "
                        "company|наименование и адрес оператора|наименование и адрес "
                        "менеджера|наименование и адрес компании")));
  v.push_back(
      withCtx(k("manager.phone", "company", "Телефон менеджера", "Manager's phone", 3, "text",
                "manager phone|manager's phone|managers phone|operator phone|phone of "
                "manager|manager telephone|teléfono del operador|telefone do "
                "operador|管理公司电话|işletmeci telefonu|телефон оператора|телефон менеджера"),
              "manager"));
  v.push_back(
      withCtx(k("manager.email", "company", "E-mail менеджера", "Manager's e-mail", 3, "text",
                "manager email|manager's email|managers email|operator email|email of "
                "manager|manager e-mail|correo del operador|e-mail do "
                "operador|管理公司邮箱|işletmeci e-posta|e-mail оператора|e-mail менеджера"),
              "manager"));
  v.push_back(k(
      "ism.name", "company", "Компания ISM (держатель DOC)", "ISM company (DOC holder)", 4, "text",
      "ism company|ism manager|company (ism)|ism company name|doc holder|document of compliance "
      "holder|company responsible under ism|name of ism company|empresa ism|compañía ism|companhia "
      "ism|ism公司|ism şirketi|ism sirketi|компания ism|компания по мкуб|compagnie ism"));
  v.push_back(
      k("ism.imo", "company", "Номер компании ИМО", "IMO company number", 3, "text",
        "imo company number|company imo number|ism company imo number|imo company no|company imo "
        "no|owner imo number|número imo de la compañía|número imo da companhia|公司imo编号|şirket "
        "imo numarası|sirket imo numarasi|номер компании imo|номер имо компании"));
  v.push_back(
      withCtx(k("ism.address", "company", "Адрес компании ISM", "ISM company address", 2, "text",
                "ism company address|address of ism company|ism address|company address|doc holder "
                "address|dirección de la compañía ism|endereço da companhia ism|ism公司地址|ism "
                "şirketi adresi|адрес компании ism|adresse de la compagnie ism"),
              "ism"));
  v.push_back(k("company.dpa", "company", "DPA (назначенное лицо на берегу)",
                "DPA (designated person ashore)", 3, "text",
                "dpa|designated person ashore|dpa name|dpa contact|designated person|dpa name and "
                "contact|persona designada en tierra|pessoa designada em terra|指定人员|dpa 24 "
                "hour phone|karadaki belirlenmiş kişi|назначенное лицо|назначенное лицо на "
                "берегу|personne désignée à terre"));
  v.push_back(k("charterer.name", "company", "Фрахтователь", "Charterer", 3, "text",
                "charterer|charterers|name of charterer|time charterer|voyage charterer|charterer "
                "name|fletador|afretador|租船人|承租人|kiracı|kiraci|фрахтователь|affréteur"));
  v.push_back(k("agent.name", "company", "Агент", "Agent", 4, "text",
                "agent|agents|ship agent|ship's agent|ships agent|local agent|port agent|shipping "
                "agent|name of agent|agent name|agente|agente marítimo|agente do "
                "navio|代理|船舶代理|acente|gemi acentesi|агент|судовой агент|agent maritime"));
  v.push_back(
      withCtx(k("agent.email", "company", "E-mail агента", "Agent's e-mail", 2, "text",
                "agent email|agent's email|agents email|agent e-mail|email of agent|correo del "
                "agente|e-mail do agente|代理邮箱|acente e-posta|e-mail агента|почта агента"),
              "agent"));
  v.push_back(derived(
      k("agent.contact", "company", "Агент и контакты", "Agent and contact details", 3, "text",
        "agent and contact details|agent contact details|agent details|agent contact|agent name "
        "and contact|agent name and address|agent's name and contact details|datos del "
        "agente|contacto del agente|dados do agente|代理联系方式|acente iletişim|acente "
        "iletisim|агент и контакты|контакты агента|coordonnées de l'agent")));
  v.push_back(
      k("master.name", "master", "Капитан (ФИО)", "Master's name", 9, "text",
        "master's name|master name|masters name|name of master|master|captain|captain's name|name "
        "of the master|master's full name|full name of master|nombre del capitán|capitán|nome do "
        "comandante|comandante|capitão|船长姓名|船长|kaptan adı|kaptan adi|kaptan|капитан|фамилия "
        "капитана|имя капитана|nom du capitaine|capitaine"));
  v.push_back(derived(
      k("master.nationality", "master", "Гражданство капитана", "Master's nationality", 4, "text",
        "master's nationality|master nationality|nationality of master|captain "
        "nationality|nacionalidad del capitán|nacionalidade do comandante|船长国籍|kaptanın "
        "uyruğu|kaptanin uyrugu|гражданство капитана|nationalité du capitaine")));
  v.push_back(derived(
      k("master.dob", "master", "Дата рождения капитана", "Master's date of birth", 1, "date",
        "master's date of birth|master date of birth|master dob|date of birth of master|fecha de "
        "nacimiento del capitán|data de nascimento do comandante|船长出生日期|kaptanın doğum "
        "tarihi|дата рождения капитана|date de naissance du capitaine")));
  v.push_back(
      derived(k("master.passport", "master", "Паспорт капитана", "Master's passport", 1, "text",
                "master's passport|master passport|master passport number|passport of "
                "master|master's passport no|pasaporte del capitán|passaporte do "
                "comandante|船长护照|kaptanın pasaportu|паспорт капитана|passeport du capitaine")));
  v.push_back(derived(k(
      "master.coc", "master", "Диплом капитана (CoC)", "Master's CoC", 1, "text",
      "master's coc|master coc|master's certificate of competency|master certificate of "
      "competency|coc of master|certificado de competencia del capitán|certificado de competência "
      "do comandante|船长适任证书|kaptan yeterlik belgesi|диплом капитана|brevet du capitaine")));
  v.push_back(k("isps.level", "isps", "Уровень охраны", "Security level", 6, "level",
                "security level|isps level|isps security level|current security level|security "
                "level at which the ship is operating|ship "
                "security level|present security level|level of security|security level of "
                "ship|nivel de protección|nivel de seguridad|nível de proteção|保安等级|güvenlik "
                "seviyesi|guvenlik seviyesi|уровень охраны|niveau de sûreté"));
  v.push_back(k("isps.sso", "isps", "Лицо командного состава, ответственное за охрану (SSO)",
                "Ship security officer (SSO)", 4, "text",
                "ship security officer|sso|sso name|name of sso|ship security officer name|oficial "
                "de protección del buque|oficial de proteção do navio|船舶保安员|gemi güvenlik "
                "zabiti|gemi guvenlik zabiti|помощник капитана по охране|лицо командного состава "
                "ответственное за охрану|agent de sûreté du navire"));
  v.push_back(k("isps.sso_contact", "isps", "Контакты SSO", "SSO contact", 2, "text",
                "sso contact|sso contact details|sso phone|sso email|ship security officer "
                "contact|contacto del oficial de protección del buque|contato do oficial de "
                "proteção|船舶保安员联系方式|gemi güvenlik zabiti iletişim|контакты sso"));
  v.push_back(
      k("isps.cso", "isps", "Должностное лицо компании, ответственное за охрану (CSO)",
        "Company security officer (CSO)", 5, "text",
        "company security officer|cso|cso name|name of cso|company security officer name|oficial "
        "de la compañía para la protección marítima|oficial de protección de la compañía|oficial "
        "de proteção da companhia|公司保安员|şirket güvenlik sorumlusu|sirket guvenlik "
        "sorumlusu|лицо компании ответственное за охрану|agent de sûreté de la compagnie"));
  v.push_back(k("isps.cso_phone", "isps", "Телефон CSO (24 часа)", "CSO 24-hour phone", 4, "text",
                "cso 24-hour phone|cso phone|cso 24 hour phone|cso telephone|cso 24h contact|cso "
                "contact number|cso mobile|24 hour contact of cso|teléfono del cso|telefone do "
                "cso|公司保安员电话|cso telefonu|телефон cso"));
  v.push_back(k("isps.cso_email", "isps", "E-mail CSO", "CSO e-mail", 2, "text",
                "cso e-mail|cso email|email of cso|company security officer email|correo del "
                "cso|e-mail do cso|公司保安员邮箱|cso e-posta|e-mail cso"));
  v.push_back(k("isps.issc_no", "isps", "Номер ISSC", "ISSC number", 4, "text",
                "issc number|issc no|issc|international ship security certificate number|issc "
                "certificate number|number of issc|número del cipb|número do cips|issc编号|issc "
                "numarası|номер мсос|номер issc"));
  v.push_back(k("isps.issc_issuer", "isps", "ISSC — кем выдан", "ISSC issued by", 3, "text",
                "issc issued by|issc issuing authority|issuer of issc|issc issuer|issc issued by "
                "administration or rso|issuing authority of issc|cipb expedido por|cips emitido "
                "por|issc签发机构|issc veren kuruluş|мсос выдано|issc выдан"));
  v.push_back(k("isps.issc_issued", "isps", "ISSC — дата выдачи", "ISSC date of issue", 2, "date",
                "issc date of issue|issc issue date|issc issued on|date of issue of issc|issc "
                "issued|fecha de expedición del cipb|data de emissão do cips|issc签发日期|issc "
                "veriliş tarihi|дата выдачи мсос|дата выдачи issc"));
  v.push_back(k("isps.issc_expiry", "isps", "ISSC — действует до", "ISSC expiry date", 4, "date",
                "issc expiry date|issc expiry|issc valid until|issc expiration date|expiry date of "
                "issc|issc date of expiry|validity of issc|issc validity|fecha de vencimiento del "
                "cipb|validade do cips|issc有效期|срок действия мсос"));
  v.push_back(derived(
      k("isps.issc_valid", "isps", "Действующее ISSC на борту", "Valid ISSC on board", 3, "bool",
        "valid issc on board|does the ship have a valid issc|valid international ship security "
        "certificate|issc valid|is issc valid|valid issc|cipb válido a bordo|cips válido a "
        "bordo|有效的issc|geçerli issc|действующее мсос на борту")));
  v.push_back(k("isps.ssp", "isps", "Одобренный план охраны (SSP) на борту",
                "Approved SSP on board", 2, "bool",
                "approved ssp on board|ship security plan on board|does the ship have an approved "
                "ship security plan|approved ship security plan|ssp on board|is an approved ssp on "
                "board|ship security plan|plan de protección del buque a bordo"));
  v.push_back(
      k("isps.measures", "isps", "Особые меры охраны", "Special security measures", 3, "text",
        "special security measures|special or additional security measures|additional security "
        "measures|security measures taken|special measures|security measures|medidas especiales de "
        "protección|medidas de protección adicionales|medidas especiais de "
        "proteção|特别保安措施|özel güvenlik önlemleri|ozel guvenlik onlemleri|особые меры "
        "охраны|дополнительные меры охраны|mesures de sûreté spéciales"));
  v.push_back(k("isps.incidents", "isps", "Инциденты охраны", "Security incidents", 2, "bool",
                "security incidents|security incident|any security incidents|security "
                "breaches|security threats|security incidents during last 10 port calls|incidentes "
                "de protección|incidentes de proteção|保安事件|güvenlik olayları|guvenlik "
                "olaylari|инциденты охраны|нарушения охраны|incidents de sûreté"));
  v.push_back(k("isps.sts", "isps", "Операции судно-судно", "Ship-to-ship activities", 2, "text",
                "ship-to-ship activities|ship to ship activities|ship to ship activity|sts "
                "activities|sts operations|ship to ship transfer|sts|ship-to-ship activity during "
                "the last 10 port calls|ship to ship activity during last 10 calls|any ship to ship "
                "activity|actividades buque a "
                "buque|atividades navio a navio|船对船活动|gemiden gemiye faaliyetler|операции "
                "судно-судно|операции sts|activités navire-navire"));
  v.push_back(derived(
      k("ports.last10", "isps", "Последние 10 портов (текст)", "Last 10 ports (text)", 1, "text",
        "last 10 ports|last ten ports|last 10 ports of call|last ten ports of call|list of last 10 "
        "ports|previous 10 ports|last 10 port calls|last 10 calls at port facilities|últimos 10 "
        "puertos|últimos 10 puertos de escala|últimos 10 portos|最近10个港口|son 10 "
        "liman|последние 10 портов|dix derniers ports")));
  v.push_back(k("voyage.no", "voyage", "Номер рейса", "Voyage number", 6, "text",
                "voyage number|voyage no|voyage|voy no|voyage nr|voyage reference|voyage id|número "
                "de viaje|viaje|número da viagem|viagem|航次|航次号|sefer numarası|sefer "
                "numarasi|sefer no|номер рейса|рейс|numéro de voyage"));
  v.push_back(k(
      "voyage.port", "voyage", "Порт прихода (этот порт)", "Port of arrival (this port)", 8, "text",
      "port of arrival|arrival port|port|this port|port of call|current port|present port|submitted "
      "at the port of|port "
      "name|port of destination|destination port|destination|name of port|puerto de "
      "llegada|puerto|puerto de escala|porto de chegada|porto|到达港|港口|varış limanı|varis "
      "limani|liman|порт прихода|порт прибытия|порт|порт назначения|port d'arrivée"));
  v.push_back(
      k("voyage.berth", "voyage", "Причал / терминал", "Berth / terminal", 4, "text",
        "berth / terminal|berth|terminal|berth name|berth no|berth "
        "number|quay|wharf|jetty|anchorage|berth or anchorage|berth / anchorage|position in "
        "port|position of the ship in port|position of the ship in the port|место "
        "стоянки|причал или якорная стоянка|якорная стоянка|muelle|atraque|terminal "
        "portuario|berço|cais|泊位|码头|rıhtım|rihtim|iskele|причал|терминал|poste à quai|quai"));
  v.push_back(k("voyage.last_port", "voyage", "Последний порт захода", "Last port of call", 9,
                "text",
                "last port of call|last port|previous port|previous port of call|port of "
                "departure|departure port|sailed from|coming from|arrived from|arriving from|last port "
                "country|port from|puerto de procedencia|último puerto|ultimo puerto|porto de "
                "procedência|último porto|上一港|上一挂靠港|son liman|önceki liman|onceki "
                "liman|последний порт захода|предыдущий порт|порт отхода|dernier port d'escale"));
  v.push_back(derived(k("voyage.last_port_level", "voyage",
                        "Уровень охраны в последнем порту захода",
                        "Security level at last port of call", 3, "level",
                        "security level at last port of call|security level at last port|security "
                        "level at the last port of call|security level in last port|security level "
                        "in the last port of call|last port security level|isps level at last "
                        "port|security level of last port|уровень охраны в последнем порту "
                        "захода|уровень охраны в последнем порту")));
  v.push_back(k("voyage.last_port_dep", "voyage", "Дата отхода из последнего порта",
                "Departure from last port (date)", 4, "date",
                "departure from last port (date)|departure from last port|date of departure from "
                "last port|last port departure date|sailed from last port|date sailed|atd last "
                "port|date of departure last port|fecha de salida del último puerto|data de saída "
                "do último porto|上一港离港日期|son limandan kalkış tarihi|son limandan kalkis "
                "tarihi|дата отхода из последнего порта|date de départ du dernier port"));
  v.push_back(k("voyage.next_port", "voyage", "Следующий порт захода", "Next port of call", 7,
                "text",
                "next port of call|next port|next destination|port of next call|sailing to|bound "
                "for|next port of destination|próximo puerto|siguiente puerto de escala|próximo "
                "porto|下一港|下一挂靠港|sonraki liman|следующий порт захода|следующий "
                "порт|prochain port d'escale"));
  v.push_back(
      k("voyage.eta", "voyage", "ETA (дата и время, местное)", "ETA (date and time, LT)", 9,
        "datetime",
        "eta|estimated time of arrival|expected time of arrival|eta date and time|date and time of "
        "arrival|arrival date and time|eta lt|eta local time|estimated arrival|expected "
        "arrival|fecha y hora estimada de llegada|hora estimada de llegada|eta (fecha y hora)|data "
        "prevista de chegada|hora prevista de chegada|预计到港时间|预抵时间|tahmini varış|tahmini "
        "varis|ожидаемое время прихода|время прибытия|ожидаемая дата и время прибытия|дата и "
        "время прибытия|дата и время прихода|ожидаемые дата и время прихода|heure prévue "
        "d'arrivée"));
  v.push_back(derived(
      k("voyage.eta_date", "voyage", "ETA — дата", "ETA date", 6, "date",
        "eta date|date of arrival|arrival date|expected date of arrival|estimated date of "
        "arrival|date of eta|fecha de llegada|fecha estimada de llegada|data de "
        "chegada|到港日期|varış tarihi|varis tarihi|дата прихода|дата прибытия|date d'arrivée")));
  v.push_back(derived(
      k("voyage.eta_time", "voyage", "ETA — время", "ETA time", 4, "text",
        "eta time|time of arrival|arrival time|expected time|estimated arrival time|hora de "
        "llegada|hora de chegada|到港时间|varış saati|varis saati|время прихода|heure d'arrivée")));
  v.push_back(k("voyage.etb", "voyage", "ETB (дата и время)", "ETB (date and time)", 3, "datetime",
                "etb|estimated time of berthing|expected time of berthing|etb date and "
                "time|expected berthing|berthing time|fecha y hora estimada de atraque|hora "
                "prevista de atracação|预计靠泊时间|tahmini yanaşma|tahmini yanasma|ожидаемое "
                "время швартовки|heure prévue d'accostage"));
  v.push_back(
      k("voyage.etd", "voyage", "ETD (дата и время)", "ETD (date and time)", 6, "datetime",
        "etd|estimated time of departure|expected time of departure|etd date and time|expected "
        "departure|estimated departure|date and time of departure|departure date and time|fecha y "
        "hora estimada de salida|hora estimada de salida|data prevista de "
        "saída|预计离港时间|tahmini kalkış|ожидаемое время отхода|дата и время отхода|ожидаемые "
        "дата и время отхода|heure prévue de départ"));
  v.push_back(
      derived(k("voyage.etd_date", "voyage", "ETD — дата", "ETD date", 2, "date",
                "etd date|date of departure|departure date|expected date of departure|estimated "
                "date of departure|sailing date|fecha de salida|data de saída|离港日期|kalkış "
                "tarihi|kalkis tarihi|дата отхода|date de départ")));
  v.push_back(
      k("voyage.purpose", "voyage", "Цель захода", "Purpose of call", 6, "text",
        "purpose of call|purpose of visit|reason for call|purpose|purpose of port call|reason for "
        "calling|nature of call|motivo de la escala|propósito de la escala|objeto de la "
        "escala|finalidade da escala|motivo da escala|挂靠目的|来港目的|uğrama amacı|ugrama "
        "amaci|цель захода|цель визита|objet de l'escale"));
  v.push_back(k("voyage.direction", "voyage", "Приход / отход", "Arrival / departure", 3, "dir",
                "arrival/departure|arrival or departure|arrival / "
                "departure|llegada/salida|chegada/partida|приход/отход"));
  v.push_back(k("voyage.stay", "voyage", "Продолжительность стоянки", "Period of stay", 2, "text",
                "period of stay|duration of stay|length of stay|expected stay|intended stay|stay "
                "in port|estimated period of stay|duración de la estancia|tiempo de "
                "estancia|período de permanência|停留时间|停泊期|kalış süresi|kalis "
                "suresi|продолжительность стоянки|срок стоянки|durée de l'escale"));
  v.push_back(derived(
      k("voyage.particulars", "voyage", "Краткие сведения о рейсе", "Brief particulars of voyage",
        3, "text",
        "brief particulars of voyage|brief particulars of the voyage|particulars of voyage|voyage "
        "particulars|voyage details|previous and subsequent ports of call|breves datos del "
        "viaje|datos del viaje|dados da viagem|航次简况|sefer bilgileri|краткие сведения о "
        "рейсе|сведения о рейсе|renseignements sur le voyage")));
  v.push_back(derived(k("voyage.last_next", "voyage", "Последний / следующий порт захода",
                        "Last / next port of call", 3, "text",
                        "last / next port of call|last/next port of call|last and next port of "
                        "call|last / next port|last and next port|previous and next port|último y "
                        "próximo puerto|último e próximo porto|上一港和下一港|son ve sonraki "
                        "liman|последний и следующий порт|dernier et prochain port")));
  v.push_back(
      k("voyage.cargo", "voyage", "Груз (описание)", "Cargo (description)", 7, "text",
        "cargo|cargo description|description of cargo|brief description of cargo|nature of "
        "cargo|cargo on board|type of cargo|cargo type|kind of cargo|commodity|carga|descripción "
        "de la carga|mercancía|descrição da carga|货物|货物名称|货名|yük|yuk|yük cinsi|yuk "
        "cinsi|груз|описание груза|род груза|cargaison|marchandise"));
  v.push_back(
      k("voyage.cargo_qty", "voyage", "Количество груза", "Cargo quantity", 6, "text",
        "cargo quantity|quantity of cargo|cargo qty|amount of cargo|cargo weight|cargo "
        "tonnage|quantity|cantidad de carga|cantidad de la carga|quantidade de "
        "carga|货物数量|货量|yük miktarı|yuk miktari|количество груза|quantité de cargaison"));
  v.push_back(
      k("voyage.cargo_bl", "voyage", "Номер коносамента", "B/L number", 3, "text",
        "b/l number|bl number|b/l no|cargo b/l number|cargo b/l no|bill of lading number|bill of lading no|bills of lading|bill "
        "of lading|b/l|número de conocimiento de embarque|conocimiento de embarque|número do "
        "conhecimento de embarque|提单号|提单|konşimento numarası|konsimento numarasi|номер "
        "коносамента|коносамент|numéro de connaissement"));
  v.push_back(k("voyage.shipper", "voyage", "Грузоотправитель", "Shipper", 2, "text",
                "shipper|shippers|name of shipper|consignor|shipper "
                "name|embarcador|cargador|remitente|embarcador da "
                "carga|发货人|托运人|gönderici|gonderici|yükleten|грузоотправитель|отправитель|"
                "chargeur|expéditeur"));
  v.push_back(k("voyage.consignee", "voyage", "Грузополучатель", "Consignee", 2, "text",
                "consignee|consignees|name of consignee|receiver|consignee name|notify "
                "party|consignatario|destinatario|consignatário|destinatário|收货人|alıcı|alici|"
                "грузополучатель|получатель|destinataire"));
  v.push_back(k("voyage.dg", "voyage", "Опасные грузы на борту", "Dangerous goods on board", 4,
                "bool",
                "dangerous goods on board|dangerous goods|dangerous cargo|hazardous "
                "cargo|hazardous materials|imdg cargo|dangerous or hazardous goods|dg on board|any "
                "dangerous goods on board|mercancías peligrosas|mercancías peligrosas a "
                "bordo|mercadorias perigosas|危险货物|危险品|tehlikeli yük|tehlikeli madde|опасные "
                "грузы|опасный груз|marchandises dangereuses"));
  v.push_back(k("voyage.crew_count", "voyage", "Количество членов экипажа", "Number of crew", 8,
                "num",
                "number of crew|crew number|number of crew members|total crew|crew|crew count|crew "
                "persons|экипаж чел|численность экипажа|crew "
                "on board|total number of crew|no of crew|crew members|número de "
                "tripulantes|tripulantes|tripulación|número de tripulantes a "
                "bordo|tripulação|船员人数|船员|mürettebat sayısı|murettebat sayisi|количество "
                "членов экипажа|численность экипажа|экипаж|nombre de membres d'équipage|équipage"));
  v.push_back(k("voyage.pax_count", "voyage", "Количество пассажиров", "Number of passengers", 6,
                "num",
                "number of passengers|passengers|passenger number|pax|total passengers|passenger "
                "count|number of pax|passengers on board|no of passengers|número de "
                "pasajeros|pasajeros|número de passageiros|passageiros|旅客人数|乘客人数|yolcu "
                "sayısı|yolcu sayisi|количество пассажиров|пассажиры|nombre de passagers"));
  v.push_back(derived(
      k("voyage.pob", "voyage", "Всего людей на борту", "Persons on board", 3, "num",
        "persons on board|total persons on board|pob|number of persons on board|total on "
        "board|people on board|souls on board|total number of persons on board|personas a "
        "bordo|total de personas a bordo|pessoas a bordo|船上人数|gemideki kişi sayısı|gemideki "
        "kisi sayisi|всего людей на борту|людей на борту|personnes à bord")));
  v.push_back(
      k("voyage.stowaways", "voyage", "Безбилетники на борту", "Stowaways on board", 3, "bool",
        "stowaways on board|stowaways|any stowaways|stowaway|are there stowaways on board|number "
        "of stowaways|polizones a bordo|polizones|clandestinos a bordo|clandestinos|偷渡者|kaçak "
        "yolcu|kacak yolcu|безбилетники|безбилетники на борту|passagers clandestins"));
  // Bonded stores as the ship's stores list holds them: the quantity of the one row whose
  // article's first word names the kind.
  v.push_back(derived(k("stores.cigarettes", "voyage", "Сигареты (судовые припасы)",
                        "Cigarettes (ship's stores)", 1, "text",
                        "cigarettes|number of cigarettes|сигареты|cigarrillos|cigarros|香烟|sigara")));
  v.push_back(derived(k("stores.cigars", "voyage", "Сигары (судовые припасы)",
                        "Cigars (ship's stores)", 1, "text", "cigars|сигары|puros|charutos|雪茄|puro")));
  v.push_back(derived(k("stores.tobacco", "voyage", "Табак (судовые припасы)",
                        "Tobacco (ship's stores)", 1, "text",
                        "tobacco|pipe tobacco|табак|tabaco|烟草|tütün|tutun")));
  v.push_back(derived(k("stores.spirits", "voyage", "Крепкие напитки (судовые припасы)",
                        "Spirits (ship's stores)", 1, "text",
                        "spirits|liquor|spirits liquor|hard liquor|спиртные напитки|крепкие "
                        "напитки|licores|bebidas espirituosas|destilados|烈酒|sert içki")));
  v.push_back(derived(k("stores.beer", "voyage", "Пиво (судовые припасы)", "Beer (ship's stores)",
                        1, "text", "beer|пиво|cerveza|cerveja|啤酒|bira")));
  v.push_back(derived(k("stores.wine", "voyage", "Вино (судовые припасы)", "Wine (ship's stores)",
                        1, "text", "wine|wines|вино|vino|vinho|葡萄酒|şarap|sarap")));
  v.push_back(derived(k("doc.date", "voyage", "Дата документа (сегодня)", "Document date (today)",
                        5, "date",
                        "date|today's date|date of declaration|date of issue of this "
                        "form|fecha|data|日期|tarih|дата|date du document")));
  v.push_back(
      k("rob.draft_fwd", "rob", "Осадка носом, м", "Draft forward, m", 6, "num",
        "draft forward|forward draft|fore draft|draft fwd|fwd draft|draft f|draft fore|draught "
        "forward|forward draught|draught fwd|arrival draft forward|arrival draft fwd|draft on "
        "arrival forward|calado de proa|calado proa|calado a proa|calado avante|艏吃水|前吃水|baş "
        "draft|baş su çekimi|осадка носом|tirant d'eau avant"));
  v.push_back(
      k("rob.draft_aft", "rob", "Осадка кормой, м", "Draft aft, m", 6, "num",
        "draft aft|aft draft|draft a|draught aft|aft draught|arrival draft aft|draft on arrival "
        "aft|stern draft|calado de popa|calado popa|calado a popa|艉吃水|后吃水|kıç draft|kic "
        "draft|kıç su çekimi|осадка кормой|tirant d'eau arrière"));
  v.push_back(
      derived(k("rob.draft_fa", "rob", "Осадка нос / корма", "Draft fwd / aft", 3, "text",
                "draft fwd / aft|draft fwd/aft|draft forward / aft|draft forward and aft|arrival "
                "draft fwd/aft|draft f/a|draughts fwd/aft|drafts|draft|draught|calado "
                "proa/popa|calados|calado proa / popa|calado vante/ré|吃水|艏/艉吃水|draft "
                "baş/kıç|draft bas/kic|осадка нос/корма|осадка|tirant d'eau avant/arrière")));
  v.push_back(
      derived(k("rob.draft_max", "rob", "Максимальная осадка на приходе, м",
                "Max draft on arrival, m", 3, "num",
                "max draft on arrival|maximum draft on arrival|max arrival draft|maximum arrival "
                "draft|arrival draft|max draft|maximum present draft|deepest draft|calado máximo a "
                "la llegada|calado máximo de llegada|calado máximo na chegada|最大到港吃水|varışta "
                "azami draft|varista azami draft|максимальная осадка на приходе|осадка на "
                "приходе|tirant d'eau maximal à l'arrivée")));
  v.push_back(k("rob.hfo", "rob", "Остаток HFO, т", "ROB HFO, MT", 3, "num",
                "rob hfo|hfo|hfo on board|heavy fuel oil|hfo rob|ifo|ifo 380|fuel oil hfo|hfo "
                "remaining on board|fuelóleo pesado|hfo a bordo|óleo combustível "
                "pesado|重油|重油存量|ağır yakıt|agir yakit|остаток мазута|мазут|fioul lourd"));
  v.push_back(k("rob.vlsfo", "rob", "Остаток VLSFO, т", "ROB VLSFO, MT", 4, "num",
                "rob vlsfo|vlsfo|vlsfo on board|vlsfo rob|very low sulphur fuel oil|lsfo|ulsfo|low "
                "sulphur fuel oil|vlsfo remaining on board|fuelóleo de muy bajo azufre|vlsfo a "
                "bordo|óleo combustível de baixo enxofre|低硫燃油|düşük kükürtlü yakıt|остаток "
                "vlsfo|малосернистое топливо"));
  v.push_back(derived(
      k("rob.fo", "rob", "Остаток топлива, т", "ROB fuel oil, MT", 5, "num",
        "rob fuel oil|fuel oil|fuel on board|fuel oil on board|fuel oil rob|rob fuel|bunkers on "
        "board|bunkers rob|fuel|total fuel oil|combustible a bordo|combustible|combustível a "
        "bordo|燃油存量|燃油|yakıt|yakit|остаток топлива|топливо|combustible à bord")));
  v.push_back(k("rob.mgo", "rob", "Остаток MGO/MDO, т", "ROB MGO/MDO, MT", 5, "num",
                "rob mgo/mdo|mgo/mdo|mgo|mdo|rob mgo|rob mdo|marine gas oil|marine diesel "
                "oil|diesel oil|gas oil|mgo on board|do|gasóleo marino|diésel marino|óleo diesel "
                "marítimo|船用轻油|柴油|motorin|dizel|остаток дизельного топлива|дизельное "
                "топливо|gazole marin"));
  v.push_back(k("rob.lo", "rob", "Остаток смазочного масла", "ROB lube oil", 4, "text",
                "rob lube oil|lube oil|lubricating oil|lub oil|lo|lube oil on board|lub oils|rob "
                "lo|cylinder oil|aceite lubricante|lubricante|óleo lubrificante|润滑油|yağlama "
                "yağı|yaglama yagi|остаток масла|смазочное масло|huile de graissage"));
  v.push_back(
      k("rob.fw", "rob", "Остаток пресной воды, т", "ROB fresh water, MT", 5, "num",
        "rob fresh water|fresh water|fw|fresh water on board|fw rob|potable water|drinking "
        "water|water on board|agua dulce|agua potable|água doce|água potável|淡水|淡水存量|tatlı "
        "su|tatli su|остаток пресной воды|пресная вода|eau douce"));
  v.push_back(k("bw.capacity", "bw", "Общая вместимость балластных танков, м³",
                "Total ballast water capacity, m³", 3, "num",
                "total ballast water capacity|ballast water capacity|total ballast "
                "capacity|ballast capacity|total ballast tank capacity|capacidad total de agua de "
                "lastre|capacidad de lastre|capacidade total de água de lastro|压载水总容量|toplam "
                "balast suyu kapasitesi|общая вместимость балластных танков|вместимость балластных "
                "танков|capacité totale d'eau de ballast"));
  v.push_back(k("bw.tanks_total", "bw", "Общее количество балластных танков",
                "Total number of ballast tanks", 2, "num",
                "total number of ballast tanks|number of ballast tanks|number of ballast tanks on "
                "board|total ballast tanks|total "
                "no of tanks on board|ballast tanks total|número total de tanques de lastre|número "
                "de tanques de lastro|压载舱总数|toplam balast tankı sayısı|общее количество "
                "балластных танков|nombre total de citernes à ballast"));
  v.push_back(k("bw.on_board", "bw", "Балластные воды на борту, м³", "Ballast water on board, m³",
                4, "num",
                "ballast water on board|total ballast water on board|ballast on board|bw on "
                "board|amount of ballast water on board|total quantity of ballast water on "
                "board|agua de lastre a bordo|água de lastro a bordo|船上压载水|gemideki balast "
                "suyu|балластные воды на борту|балласт на борту|eau de ballast à bord"));
  v.push_back(k("bw.tanks_ballast", "bw", "Танков в балласте", "Tanks in ballast", 2, "num",
                "tanks in ballast|number of tanks in ballast|no of tanks in ballast|ballasted "
                "tanks|tanks ballasted|tanques con lastre|tanques em lastro|压载舱数|balastlı tank "
                "sayısı|танков в балласте|citernes sous ballast"));
  v.push_back(k("bw.exchanged", "bw", "Замена балластных вод произведена",
                "Ballast water exchanged", 3, "bool",
                "ballast water exchanged|ballast water exchange conducted|was ballast water "
                "exchange conducted|bw exchange conducted|ballast exchanged|exchange conducted|has "
                "ballast been exchanged|cambio de agua de lastre realizado|troca de água de lastro "
                "realizada|已进行压载水置换|balast değişimi yapıldı|замена балластных вод "
                "произведена|échange des eaux de ballast effectué"));
  v.push_back(
      k("bw.method", "bw", "Метод управления балластными водами", "BW management method", 2, "text",
        "bw management method|ballast water management method|method of ballast water "
        "management|bwm method|exchange method|treatment method|método de gestión del agua de "
        "lastre|método de gestão da água de lastro|压载水管理方法|balast suyu yönetim "
        "yöntemi|метод управления балластными водами|méthode de gestion des eaux de ballast"));
  v.push_back(
      k("bw.bwms", "bw", "Система BWMS (марка / тип)", "BWMS make / type", 2, "text",
        "bwms make / type|bwms|bwms type|bwms make|ballast water management system|ballast water "
        "management system installed|bwms installed|ballast water "
        "treatment system|bwts|type of bwms|sistema de gestión del agua de lastre|sistema de "
        "tratamento de água de lastro|压载水处理系统|balast suyu arıtma sistemi|система управления "
        "балластными водами|système de gestion des eaux de ballast"));
  v.push_back(
      k("bw.bwmp", "bw", "План управления балластными водами на борту", "BWM plan on board", 2,
        "bool",
        "bwm plan on board|ballast water management plan on board|bwm plan|ballast water "
        "management plan|bwmp|is bwm plan on board|approved bwm plan|plan de gestión del agua de "
        "lastre|plano de gestão da água de lastro|压载水管理计划|balast suyu yönetim planı|план "
        "управления балластными водами|plan de gestion des eaux de ballast"));
  v.push_back(
      k("bw.discharge", "bw", "Балластные воды к сбросу, м³", "Ballast water to be discharged, m³",
        3, "num",
        "ballast water to be discharged|ballast to be discharged|bw to be discharged|total ballast "
        "water to be discharged|amount of ballast water to be discharged|ballast discharge|agua de "
        "lastre a descargar|água de lastro a descarregar|拟排放压载水|boşaltılacak balast "
        "suyu|балластные воды к сбросу|eau de ballast à rejeter"));
  v.push_back(
      k("bw.source", "bw", "Источник балластных вод", "Ballast water source", 2, "text",
        "ballast water source|source of ballast water|bw source|ballast source|port of "
        "uptake|uptake port|origen del agua de lastre|origem da água de lastro|压载水来源|balast "
        "suyu kaynağı|источник балластных вод|origine des eaux de ballast"));
  v.push_back(
      k("bw.last_exchange", "bw", "Последняя замена балласта", "Last ballast exchange", 2, "text",
        "last ballast exchange|last ballast water exchange|date of last ballast exchange|last bw "
        "exchange|last exchange|último cambio de lastre|última troca de lastro|上次压载水置换|son "
        "balast değişimi|последняя замена балласта|dernier échange de ballast"));
  v.push_back(k("waste.last_port", "waste", "Порт последней сдачи отходов",
                "Last port of waste delivery", 3, "text",
                "last port of waste delivery|last port where waste was delivered|last port of "
                "delivery|port of last delivery|port of last waste delivery|last port where "
                "ship-generated waste was delivered|último puerto de entrega de desechos|último "
                "porto de entrega de resíduos|上次交付废物港口|son atık teslim limanı|порт "
                "последней сдачи отходов|dernier port de dépôt des déchets"));
  v.push_back(
      k("waste.last_date", "waste", "Дата последней сдачи отходов", "Date of last waste delivery",
        3, "date",
        "date of last waste delivery|date of last delivery|last delivery date|last waste delivery "
        "date|date of last delivery of waste|date when waste was last delivered|fecha de la última "
        "entrega de desechos|data da última entrega de resíduos|上次交付废物日期|son atık teslim "
        "tarihi|дата последней сдачи отходов|date du dernier dépôt des déchets"));
  v.push_back(k(
      "waste.deliver_all", "waste", "Сдача всех отходов", "Delivering all waste", 2, "text",
      "delivering all waste|are you delivering all waste|all waste to be delivered|delivery of all "
      "waste|delivering all|entrega de todos los desechos|entrega de todos os "
      "resíduos|交付全部废物|tüm atıkların teslimi|сдача всех отходов|dépôt de tous les déchets"));
  v.push_back(k("health.died", "health", "Смерти на борту (не от несчастного случая)",
                "Death on board (not by accident)", 3, "bool",
                "has any person died on board during the voyage otherwise than as a result of "
                "accident|person died on board|умер ли кто-либо на борту во время рейса не в "
                "результате несчастного случая|умер ли кто-либо на борту|any person died on board "
                "during the voyage|any deaths on board|death on board|died on "
                "board|¿ha fallecido alguna persona a bordo|alguma pessoa morreu a "
                "bordo|有人在船上死亡|смерть на борту"));
  v.push_back(k("health.infectious", "health", "Подозрение на инфекционное заболевание",
                "Suspected infectious disease", 3, "bool",
                "suspected infectious disease|any case of infectious disease on board|infectious "
                "disease on board|имеются ли на борту случаи заболевания, которые вы подозреваете "
                "как инфекционные|случаи инфекционного заболевания|инфекционные заболевания на "
                "борту|is there on board any case of disease which you "
                "suspect to be of an infectious nature|infectious disease|case of infectious "
                "disease|suspected case of infectious disease|enfermedad infecciosa|doença "
                "infecciosa|传染病|bulaşıcı hastalık|подозрение на инфекционное "
                "заболевание|инфекционное заболевание|maladie infectieuse"));
  v.push_back(k("health.ill_greater", "health", "Больных пассажиров больше обычного",
                "Ill passengers more than normal", 2, "bool",
                "ill passengers more than normal|has the total number of ill passengers during the "
                "voyage been greater than normal|ill passengers greater than normal|number of ill "
                "passengers greater than normal|más pasajeros enfermos de lo normal|mais "
                "passageiros doentes do que o normal|病人数高于正常|больных больше обычного"));
  v.push_back(
      k("health.ill_now", "health", "Больной на борту сейчас", "Ill person on board now", 3, "bool",
        "ill person on board now|is there any ill person on board now|any ill person on board|имеются "
        "ли на борту больные в настоящее время|больные на борту в настоящее время|ill "
        "person on board|sick person on board|persona enferma a bordo|pessoa doente a "
        "bordo|船上有病人|gemide hasta var mı|больной на борту|personne malade à bord"));
  v.push_back(k("health.practitioner", "health", "Консультация врача",
                "Medical practitioner consulted", 2, "bool",
                "medical practitioner consulted|was a medical practitioner consulted|medical "
                "practitioner|doctor consulted|medical advice|se consultó a un médico|consultou um "
                "médico|咨询过医生|doktora danışıldı|консультация врача|médecin consulté"));
  v.push_back(k("health.condition", "health", "Условия, ведущие к заражению",
                "Condition leading to infection", 2, "bool",
                "condition leading to infection|are you aware of any condition on board which may "
                "lead to infection or spread of disease|condition which may lead to "
                "infection|spread of disease|condición que pueda causar infección|condição que "
                "possa causar infecção|可导致感染的情况|условия ведущие к заражению|condition "
                "pouvant entraîner une infection"));
  v.push_back(k("health.sanitary", "health", "Применена санитарная мера",
                "Sanitary measure applied", 2, "bool",
                "sanitary measure applied|has any sanitary measure been applied on board|sanitary "
                "measure|sanitary measures applied|quarantine measure|medida sanitaria "
                "aplicada|medida sanitária aplicada|采取卫生措施|sıhhi önlem uygulandı|применена "
                "санитарная мера|санитарная мера|mesure sanitaire appliquée"));
  v.push_back(k("health.stowaways", "health", "Обнаружены безбилетники", "Stowaways found", 2,
                "bool",
                "stowaways found|have any stowaways been found on board|any stowaways found on "
                "board|обнаружены ли на борту безбилетники|stowaways found on "
                "board|stowaways found on board the ship|se han encontrado polizones|foram "
                "encontrados clandestinos|发现偷渡者|kaçak yolcu bulundu|обнаружены "
                "безбилетники|passagers clandestins découverts"));
  v.push_back(
      k("health.animal", "health", "Больное животное на борту", "Sick animal or pet on board", 2,
        "bool",
        "sick animal or pet on board|is there a sick animal or pet on board|sick animal on "
        "board|sick pet on board|sick animal|animal enfermo a bordo|animal doente a "
        "bordo|船上有病动物|gemide hasta hayvan|больное животное на борту|animal malade à bord"));
  v.push_back(k("health.affected", "health", "Заход в пострадавший район (ВОЗ)",
                "Visited WHO-affected area", 2, "bool",
                "visited who-affected area|have you visited any port in an affected area "
                "identified by who|affected area|visited affected area|who affected area|port in "
                "an affected area|visited an affected area|has the ship visited an affected area|visit to an "
                "affected area|visits to affected areas|affected area visited|visited an affected area "
                "within the last 30 days|visit to an affected area within the last 30 days|заход в "
                "пострадавший район|zona afectada|área afetada|疫区|etkilenen bölge|пострадавший "
                "район|район по данным воз|zone affectée"));
  v.push_back(k("health.doctor", "health", "Судовой врач на борту", "Ship's doctor on board", 1,
                "bool",
                "ship's doctor on board|ships doctor on board|doctor on board|ship's doctor|ship "
                "doctor|medical officer on board|médico a bordo|médico de bordo|船医|gemi "
                "doktoru|судовой врач|врач на борту|médecin de bord"));
  v.push_back(
      k("health.ssc", "health", "Действующее санитарное свидетельство на борту",
        "Valid sanitation certificate on board", 3, "bool",
        "valid sanitation certificate on board|ship sanitation certificate on board|valid ship "
        "sanitation certificate|valid sanitation certificate|is a valid sanitation control "
        "certificate carried on board|sscec on board|certificado de sanidad válido a "
        "bordo|certificado de saneamento válido|有效卫生证书|geçerli sağlık "
        "sertifikası|действующее санитарное свидетельство|certificat sanitaire valide à bord"));
  v.push_back(k("health.ssc_place", "health", "Санитарное свидетельство — место выдачи",
                "Sanitation certificate: place of issue", 2, "text",
                "sanitation certificate: place of issue|sanitation certificate place of "
                "issue|place of issue of sanitation certificate|ssc issued at|sscec issued at|ship "
                "sanitation certificate issued at|sanitation certificate issued at|ssc "
                "place of issue|lugar de expedición del certificado de sanidad|local de emissão do "
                "certificado|卫生证书签发地点|sağlık sertifikası veriliş yeri|место выдачи "
                "санитарного свидетельства|lieu de délivrance du certificat sanitaire"));
  v.push_back(k("health.ssc_date", "health", "Санитарное свидетельство — дата выдачи",
                "Sanitation certificate: date of issue", 2, "date",
                "sanitation certificate: date of issue|sanitation certificate date of issue|date "
                "of issue of sanitation certificate|ssc date of issue|sscec date|ssc issued "
                "on|fecha de expedición del certificado de sanidad|data de emissão do certificado "
                "de saneamento|卫生证书签发日期|sağlık sertifikası tarihi|дата выдачи санитарного "
                "свидетельства|date de délivrance du certificat sanitaire"));
  v.push_back(
      k("health.reinspect", "health", "Требуется повторная инспекция", "Re-inspection required", 1,
        "bool",
        "re-inspection required|reinspection required|is re-inspection required|re inspection "
        "required|reinspection|se requiere reinspección|reinspeção necessária|需要复查|yeniden "
        "denetim gerekli|требуется повторная инспекция|réinspection requise"));
  v.push_back(derived(
      k("health.ports30", "health", "Порты захода за 30 дней", "Ports of call within 30 days", 2,
        "text",
        "ports of call within 30 days|list ports of call within last 30 days|ports of call in the "
        "last 30 days|last 30 days ports|ports visited in the last 30 days|puertos de escala en "
        "los últimos 30 días|portos de escala nos últimos 30 dias|30天内挂靠港|son 30 gün içindeki "
        "limanlar|порты захода за 30 дней|ports d'escale des 30 derniers jours")));
  v.push_back(
      derived(k("crew.responsible_officer", "crew", "Ответственное лицо (имя и должность)",
                "Responsible officer (name and title)", 2, "text",
                "responsible officer (name and title)|responsible officer|name and title of "
                "responsible officer|name and rank of responsible officer|officer in "
                "charge|responsible person|oficial responsable|oficial responsável|负责人|sorumlu "
                "zabit|ответственное лицо|officier responsable")));
  v.push_back(
      derived(k("crew.chief_officer", "crew", "Старший помощник", "Chief officer", 2, "text",
                "chief officer|chief mate|c/o|first officer|1st officer|chief officer name|primer "
                "oficial|jefe de cubierta|imediato|primeiro oficial|大副|birinci zabit|старший "
                "помощник|старпом|second capitaine")));
  v.push_back(
      derived(k("crew.chief_engineer", "crew", "Старший механик", "Chief engineer", 2, "text",
                "chief engineer|c/e|chief eng|ch eng|chief engineer name|jefe de máquinas|primer "
                "maquinista|chefe de máquinas|轮机长|başmühendis|basmuhendis|старший "
                "механик|стармех|chef mécanicien")));
  return v;
}

std::vector<TableDef> tableDefRows() {
  std::vector<TableDef> v;
  {
    TableDef t{.kind = "crew",
               .ru = "Судовая роль",
               .en = "Crew list",
               .min = 2,
               .need = {"crew.family", "crew.given", "crew.full_name", "crew.rank"}};
    t.cols.push_back(
        k("crew.no", "crew", "№", "No.", 0, "num",
          "no|no.|nr|nr.|s/n|sn|sr no|sr|#|item|seq|number|№|n°|nº|序号|sıra|п/п|№ п/п"));
    t.cols.push_back(k("crew.family", "crew", "Фамилия", "Family name", 0, "text",
                       "family name|surname|last name|family "
                       "names|surnames|apellido|apellidos|sobrenome|apelido|姓|姓氏|soyadı|soyadi|"
                       "фамилия|nom de famille|nom"));
    t.cols.push_back(k("crew.given", "crew", "Имя", "Given names", 0, "text",
                       "given names|given name|first name|first names|forename|forenames|christian "
                       "name|nombre|nombres|nome|prenome|名|名字|adı|adi|ad|имя|prénom|prénoms"));
    t.cols.push_back(k("crew.full_name", "crew", "Фамилия, имя", "Full name", 0, "text",
                       "full name|name|name of crew member|crew member name|family name and given "
                       "names|surname and given names|surname and first name|name and "
                       "surname|names|nombre completo|nombre y apellidos|nome completo|姓名|adı "
                       "soyadı|adi soyadi|ad soyad|фамилия имя|ф.и.о.|фио|nom et prénoms"));
    t.cols.push_back(k("crew.rank", "crew", "Должность", "Rank", 0, "text",
                       "rank|rank or "
                       "rating|rating|position|capacity|title|rank/"
                       "rating|cargo|rango|função|posto|职务|职位|rütbe|rutbe|görev|gorev|"
                       "должность|звание|grade|fonction"));
    t.cols.push_back(k("crew.nationality", "crew", "Гражданство", "Nationality", 0, "text",
                       "nationality|citizenship|nation|nacionalidad|nacionalidade|国籍|uyruk|"
                       "uyruğu|гражданство|национальность|nationalité"));
    t.cols.push_back(
        k("crew.dob", "crew", "Дата рождения", "Date of birth", 0, "date",
          "date of birth|birth date|dob|birthdate|born|fecha de nacimiento|data de "
          "nascimento|出生日期|doğum tarihi|dogum tarihi|дата рождения|date de naissance"));
    t.cols.push_back(
        k("crew.pob", "crew", "Место рождения", "Place of birth", 0, "text",
          "place of birth|birth place|pob|birthplace|lugar de nacimiento|local de "
          "nascimento|出生地点|出生地|doğum yeri|dogum yeri|место рождения|lieu de naissance"));
    t.cols.push_back(
        k("crew.dob_pob", "crew", "Дата и место рождения", "Date and place of birth", 0, "text",
          "date and place of birth|place and date of birth|dob / pob|dob and pob|date & place of "
          "birth|fecha y lugar de nacimiento|data e local de nascimento|出生日期和地点|doğum "
          "tarihi ve yeri|дата и место рождения|date et lieu de naissance"));
    t.cols.push_back(k("crew.sex", "crew", "Пол", "Sex", 0, "text",
                       "sex|gender|m/f|male/female|sexo|género|gênero|性别|cinsiyet|пол|sexe"));
    t.cols.push_back(
        k("crew.doc_type", "crew", "Тип документа", "Type of ID document", 0, "text",
          "type of id document|type of identity document|id document type|document type|nature of "
          "identity document|type of document|tipo de documento de identidad|tipo de "
          "documento|tipo de documento de identidade|证件类型|kimlik belgesi türü|belge türü|тип "
          "документа|вид документа|type de pièce d'identité"));
    t.cols.push_back(
        k("crew.doc_no", "crew", "Номер паспорта / документа", "Passport / ID number", 0, "text",
          "passport / id number|passport number|passport no|passport|id number|id no|identity "
          "document number|number of identity document|document number|serial number of identity "
          "document|número de pasaporte|pasaporte|número do "
          "passaporte|passaporte|护照号码|护照|pasaport numarası|pasaport numarasi|pasaport|номер "
          "паспорта|паспорт|numéro de passeport|passeport"));
    t.cols.push_back(
        k("crew.doc_type_no", "crew", "Тип и номер документа", "ID document type and number", 0,
          "text",
          "id document type and number|nature and number of identity document|type and number of "
          "identity document|type and number of id document|document type and number|identity "
          "document type and number|naturaleza y número del documento de identidad|tipo y número "
          "de documento|natureza e número do documento de identidade|证件类型和号码|kimlik belgesi "
          "türü ve numarası|тип и номер документа|nature et numéro de la pièce d'identité"));
    t.cols.push_back(k(
        "crew.doc_state", "crew", "Государство выдачи", "Issuing state", 0, "text",
        "issuing state|issuing state of identity document|issuing country|state of issue|country "
        "of issue|place of issue|issued by|estado expedidor|país de expedición|estado emissor|país "
        "emissor|签发国|veren devlet|государство выдачи|страна выдачи|état de délivrance"));
    t.cols.push_back(
        k("crew.doc_exp", "crew", "Срок действия документа", "ID document expiry", 0, "date",
          "id document expiry|expiry date of identity document|expiration date of identity "
          "document|passport expiry|passport expiry date|document expiry|expiry date|date of "
          "expiry|valid until|fecha de vencimiento del documento|fecha de caducidad|data de "
          "validade|证件有效期|护照有效期|son geçerlilik tarihi|son gecerlilik tarihi|срок "
          "действия документа|срок действия паспорта|date d'expiration"));
    t.cols.push_back(k(
        "crew.sb_no", "crew", "Номер мореходной книжки", "Seaman's book No.", 0, "text",
        "seaman's book no.|seaman's book number|seamans book no|seaman book|seaman's book|seamans "
        "book|seafarer's identity document|sid number|discharge book|cdc number|libreta de "
        "embarque|libreta de marino|caderneta de inscrição marítima|海员证|gemiadamı "
        "cüzdanı|gemiadami cuzdani|мореходная книжка|номер мореходной книжки|livret maritime"));
    t.cols.push_back(k("crew.sb_exp", "crew", "Срок действия мореходной книжки",
                       "Seaman's book expiry", 0, "date",
                       "seaman's book expiry|seamans book expiry|seaman book expiry|seaman's book "
                       "expiry date|sid expiry|discharge book expiry|vencimiento de la libreta de "
                       "embarque|validade da caderneta marítima|海员证有效期|gemiadamı cüzdanı "
                       "geçerlilik|срок действия мореходной книжки|expiration du livret maritime"));
    t.cols.push_back(k("crew.coc", "crew", "Диплом (CoC)", "CoC", 0, "text",
                       "coc|certificate of competency|coc number|coc no|competency "
                       "certificate|licence|license|certificado de competencia|título|certificado "
                       "de competência|适任证书|yeterlik belgesi|диплом|рабочий диплом|brevet"));
    t.cols.push_back(k("crew.coc_exp", "crew", "Срок действия диплома", "CoC expiry", 0, "date",
                       "coc expiry|coc expiry date|certificate of competency expiry|coc valid "
                       "until|coc validity|vencimiento del certificado de competencia|validade do "
                       "certificado de competência|适任证书有效期|yeterlik belgesi geçerlilik|срок "
                       "действия диплома|expiration du brevet"));
    t.cols.push_back(
        k("crew.embark_date", "crew", "Дата посадки", "Date of embarkation", 0, "date",
          "date of embarkation|embarkation date|date embarked|date joined|joining date|sign on "
          "date|date of joining|fecha de embarque|data de embarque|上船日期|gemiye katılma "
          "tarihi|дата посадки|дата прибытия на судно|date d'embarquement"));
    t.cols.push_back(
        k("crew.embark_port", "crew", "Порт посадки", "Port of embarkation", 0, "text",
          "port of embarkation|embarkation port|place of embarkation|port joined|joining "
          "port|place joined|sign on port|puerto de embarque|porto de embarque|上船港口|katılma "
          "limanı|katilma limani|порт посадки|место посадки|port d'embarquement"));
    t.cols.push_back(k(
        "crew.effects", "crew", "Личные вещи экипажа (FAL 4)", "Crew's effects (FAL 4)", 0, "text",
        "crew's effects (fal 4)|crew's effects|crew effects|effects ineligible for relief from "
        "customs duties|effects declaration|crew effects declaration|efectos de la "
        "tripulación|bens da tripulação|船员物品|mürettebat eşyası|личные вещи экипажа|effets de "
        "l'équipage"));
    v.push_back(std::move(t));
  }
  {
    TableDef t{.kind = "ports",
               .ru = "Последние 10 портов",
               .en = "Last 10 ports",
               .min = 2,
               .need = {"port.name", "port.port_country"}};
    t.cols.push_back(k("port.no", "isps", "№", "No.", 0, "num",
                       "no|no.|nr|nr.|s/n|sn|sr no|#|item|seq|number|№|n°|nº|序号|sıra|п/п|№ п/п"));
    t.cols.push_back(
        k("port.name", "isps", "Порт", "Port", 0, "text",
          "port|port of call|port name|name of port|port visited|ports|puerto|puerto de "
          "escala|porto|porto de escala|港口|港口名称|liman|liman adı|порт|порт захода"));
    t.cols.push_back(k("port.country", "isps", "Страна", "Country", 0, "text",
                       "country|country name|state|país|pais|国家|ülke|ulke|страна|pays"));
    t.cols.push_back(k(
        "port.port_country", "isps", "Порт, страна", "Port, country", 0, "text",
        "port, country|port and country|port / country|port country|port of call and "
        "country|puerto y país|porto e país|港口和国家|liman ve ülke|порт и страна|port et pays"));
    t.cols.push_back(k("port.locode", "isps", "UN/LOCODE", "UN/LOCODE", 0, "text",
                       "un/locode|unlocode|locode|port code|un locode|código locode|código del "
                       "puerto|código do porto|港口代码|liman kodu|код порта|code du port"));
    t.cols.push_back(k("port.arr", "isps", "Дата прихода", "Arrival date", 0, "date",
                       "date of arrival|arrival date|arrival|arrived|date arrived|from|date "
                       "from|eta/ata|ata|fecha de llegada|llegada|data de "
                       "chegada|chegada|到港日期|到达日期|varış tarihi|varış|дата прихода|приход"));
    t.cols.push_back(k("port.dep", "isps", "Дата отхода", "Departure date", 0, "date",
                       "date of departure|departure date|departure|departed|date departed|to|date "
                       "to|etd/atd|atd|fecha de salida|salida|data de "
                       "saída|saída|离港日期|离开日期|kalkış tarihi|kalkış|дата отхода|отход"));
    t.cols.push_back(k(
        "port.level", "isps", "Уровень охраны", "Security level", 0, "text",
        "security level|isps level|level|ship security level|security level of ship|nivel de "
        "protección|nível de proteção|保安等级|güvenlik seviyesi|уровень охраны|niveau de sûreté"));
    t.cols.push_back(k("port.facility", "isps", "Портовое средство", "Port facility", 0, "text",
                       "port facility|facility|terminal|port facility name|name of port "
                       "facility|berth|instalación portuaria|instalação portuária|港口设施|liman "
                       "tesisi|портовое средство|терминал|installation portuaire"));
    t.cols.push_back(
        k("port.measures", "isps", "Особые меры охраны", "Special security measures", 0, "text",
          "special security measures|special or additional security measures|additional security "
          "measures|security measures|measures|special measures|medidas especiales de "
          "protección|medidas especiais de proteção|特别保安措施|özel güvenlik önlemleri|особые "
          "меры охраны|mesures de sûreté spéciales"));
    v.push_back(std::move(t));
  }
  {
    TableDef t{.kind = "certs",
               .ru = "Сертификаты",
               .en = "Certificates",
               .min = 3,
               .need = {"certrow.name"}};
    t.cols.push_back(k("certrow.no", "certs", "№", "No.", 0, "num",
                       "no|no.|nr|nr.|s/n|sn|sr no|#|item|seq|№|n°|nº|序号|sıra|п/п|№ п/п"));
    t.cols.push_back(
        k("certrow.name", "certs", "Свидетельство", "Certificate", 0, "text",
          "certificate|certificates|name of certificate|certificate name|document|title of "
          "certificate|type of certificate|description|certificado|nombre del "
          "certificado|certificado|nome do certificado|证书|证书名称|sertifika|sertifika "
          "adı|свидетельство|наименование свидетельства|certificat"));
    t.cols.push_back(
        k("certrow.number", "certs", "Номер", "Number", 0, "text",
          "number|certificate number|certificate no|cert no|no of certificate|número|número del "
          "certificado|número do certificado|证书编号|编号|numara|sertifika numarası|номер|номер "
          "свидетельства|numéro"));
    t.cols.push_back(
        k("certrow.issuer", "certs", "Кем выдано", "Issued by", 0, "text",
          "issued by|issuing authority|issuer|authority|place of issue|issued at|expedido "
          "por|autoridad expedidora|emitido por|autoridade emissora|签发机构|veren kuruluş|veren "
          "kurulus|кем выдано|орган выдачи|délivré par"));
    t.cols.push_back(k("certrow.issued", "certs", "Дата выдачи", "Date of issue", 0, "date",
                       "date of issue|issue date|issued on|issued|date issued|fecha de "
                       "expedición|fecha de emisión|data de emissão|签发日期|veriliş "
                       "tarihi|verilis tarihi|дата выдачи|date de délivrance"));
    t.cols.push_back(k("certrow.expires", "certs", "Действует до", "Expiry date", 0, "date",
                       "expiry date|date of expiry|expiry|expires|valid until|valid "
                       "till|expiration date|validity|fecha de vencimiento|válido hasta|data de "
                       "validade|válido até|有效期|有效期至|geçerlilik tarihi|gecerlilik "
                       "tarihi|действует до|срок действия|date d'expiration"));
    v.push_back(std::move(t));
  }
  {
    TableDef t{.kind = "stores",
               .ru = "Судовые припасы (FAL 3)",
               .en = "Ship's stores (FAL 3)",
               .min = 2,
               .need = {"store.item"}};
    t.cols.push_back(k("store.no", "crew", "№", "No.", 0, "num",
                       "no|no.|nr|nr.|s/n|sn|sr no|#|item no|seq|№|n°|nº|序号|sıra|п/п|№ п/п"));
    t.cols.push_back(
        k("store.item", "crew", "Наименование", "Name of article", 0, "text",
          "name of article|article|articles|item|items|description|description of "
          "article|stores|name of item|denominación del artículo|artículo|artigo|designação do "
          "artigo|物品名称|物品|eşyanın adı|esyanin adi|наименование|наименование "
          "предмета|désignation de l'article"));
    t.cols.push_back(k(
        "store.qty", "crew", "Количество", "Quantity", 0, "text",
        "quantity|qty|amount|number of items|cantidad|quantidade|数量|miktar|количество|quantité"));
    t.cols.push_back(
        k("store.location", "crew", "Место на борту", "Location on board", 0, "text",
          "location on board|location|place on board|stowage|where stored|location of "
          "stores|ubicación a bordo|lugar a bordo|localização a bordo|船上位置|存放地点|gemideki "
          "yeri|место на борту|расположение|emplacement à bord"));
    v.push_back(std::move(t));
  }
  return v;
}

std::vector<CertCode> certCodeRows() {
  return {
      {"reg",
       "Свидетельство о регистрации",
       "Certificate of Registry",
       {"registry", "registration"},
       {"certificate of registry", "registry certificate", "certificate of registration",
        "registration certificate", "cor", "certificado de registro", "certificado de matrícula",
        "registro", "国籍证书", "свидетельство о праве плавания", "свидетельство о регистрации"}},
      {"smc",
       "SMC",
       "Safety Management Certificate",
       {"safety management", "smc"},
       {"safety management certificate", "smc", "certificado de gestión de la seguridad",
        "安全管理证书", "свидетельство об управлении безопасностью"}},
      {"doc",
       "DOC",
       "Document of Compliance",
       {"document of compliance"},
       {"document of compliance", "doc", "documento de cumplimiento"}},
      {"issc",
       "ISSC",
       "International Ship Security Certificate",
       {"ship security", "issc"},
       {"international ship security certificate", "issc", "cipb"}},
      {"sc",
       "Свидетельство о безопасности конструкции",
       "Safety Construction Certificate",
       {"safety construction"},
       {"safety construction certificate", "cargo ship safety construction certificate",
        "sc certificate", "certificado de seguridad de construcción"}},
      {"se",
       "Свидетельство о безопасности по оборудованию",
       "Safety Equipment Certificate",
       {"safety equipment"},
       {"safety equipment certificate", "cargo ship safety equipment certificate", "se certificate",
        "certificado de seguridad del equipo"}},
      {"sr",
       "Свидетельство о безопасности радиооборудования",
       "Safety Radio Certificate",
       {"safety radio"},
       {"safety radio certificate", "cargo ship safety radio certificate"}},
      {"ll",
       "Свидетельство о грузовой марке",
       "International Load Line Certificate",
       {"load line"},
       {"international load line certificate", "load line certificate", "illc",
        "certificado de francobordo", "载重线证书"}},
      {"iopp",
       "IOPP",
       "IOPP Certificate",
       {"iopp", "oil pollution prevention"},
       {"iopp certificate", "iopp", "international oil pollution prevention certificate",
        "certificado iopp"}},
      {"mlc",
       "MLC",
       "Maritime Labour Certificate",
       {"maritime labour", "mlc"},
       {"maritime labour certificate", "mlc certificate", "mlc"}},
      {"ssc",
       "Санитарное свидетельство",
       "Ship Sanitation Certificate",
       {"sanitation"},
       {"ship sanitation control exemption certificate", "ship sanitation certificate",
        "sanitation certificate", "sscec", "ssc",
        "certificado de exención del control de sanidad a bordo"}},
      {"msm",
       "Минимальный состав экипажа",
       "Minimum Safe Manning Document",
       {"safe manning"},
       {"minimum safe manning document", "safe manning certificate", "msmd", "safe manning",
        "documento de dotación mínima de seguridad"}},
      {"tonnage",
       "Мерительное свидетельство",
       "International Tonnage Certificate",
       {"tonnage"},
       {"international tonnage certificate", "tonnage certificate", "itc"}},
      {"class",
       "Классификационное свидетельство",
       "Certificate of Class",
       {"class"},
       {"certificate of class", "class certificate", "classification certificate"}},
      {"iapp",
       "IAPP",
       "IAPP Certificate",
       {"air pollution", "iapp"},
       {"iapp certificate", "iapp", "international air pollution prevention certificate"}},
      {"bwm",
       "Свидетельство об управлении балластными водами",
       "Ballast Water Management Certificate",
       {"ballast water"},
       {"international ballast water management certificate",
        "ballast water management certificate", "bwm certificate", "ibwmc"}},
      {"cof",
       "Свидетельство о пригодности (IGC/IBC)",
       "Certificate of Fitness",
       {"fitness"},
       {"international certificate of fitness for the carriage of liquefied gases in bulk",
        "certificate of fitness", "cof", "igc certificate of fitness"}},
      {"clc",
       "Свидетельство CLC (нефть)",
       "CLC Certificate (oil)",
       {"civil liability", "clc"},
       {"civil liability certificate", "clc certificate",
        "certificate of insurance in respect of civil liability for oil pollution damage",
        "clc 1992 certificate"}},
      {"bclc",
       "Свидетельство Bunker CLC",
       "Bunker CLC Certificate",
       {"bunker"},
       {"bunker clc certificate", "bunker convention certificate", "bunkers convention certificate",
        "certificate of insurance in respect of civil liability for bunker oil pollution damage",
        "bunker clc"}},
      {"pi",
       "Свидетельство P&I (Certificate of Entry)",
       "P&I Certificate of Entry",
       {"certificate of entry", "p&i", "protection and indemnity"},
       {"p&i certificate of entry", "certificate of entry", "p&i certificate",
        "p and i certificate"}},
  };
}

std::vector<SubField> certFieldRows() {
  return {
      {"no",
       "номер",
       "number",
       "text",
       {"{c} number", "{c} no", "{c} nr", "number of {c}", "{c} certificate number", "{c}"}},
      {"issuer",
       "кем выдан",
       "issued by",
       "text",
       {"{c} issued by", "{c} issuing authority", "issuing authority of {c}", "{c} issuer"}},
      {"issued",
       "дата выдачи",
       "date of issue",
       "date",
       {"{c} date of issue", "{c} issue date", "{c} issued on", "date of issue of {c}",
        "{c} issued"}},
      {"exp",
       "действует до",
       "expiry date",
       "date",
       {"{c} expiry date", "{c} expiry", "{c} valid until", "{c} date of expiry",
        "expiry date of {c}", "{c} expires", "validity of {c}", "{c} validity"}},
  };
}

std::vector<WasteCat> wasteCatRows() {
  return {
      {"oily_bilge",
       "Льяльные нефтесодержащие воды",
       "Oily bilge water",
       {"oily bilge water", "bilge water", "oily water", "oily bilge", "bilge",
        "aguas oleosas de sentina", "agua de sentina", "água oleosa", "舱底油污水", "sintine suyu",
        "льяльные воды"}},
      {"oily_sludge",
       "Нефтяные остатки (шлам)",
       "Oily residues (sludge)",
       {"oily residues (sludge)", "oily residues sludge", "sludge", "oil residues",
        "oil residue sludge", "fuel oil sludge", "oily residues", "lodos", "residuos oleosos",
        "borra", "油泥", "çamur", "нефтяные остатки", "шлам"}},
      {"oily_wash",
       "Нефтесодержащие промывочные воды",
       "Oily tank washings",
       {"oily tank washings", "tank washings oily", "tank washings", "dirty ballast water",
        "lavazas oleosas"}},
      {"oily_other",
       "Прочие нефтесодержащие",
       "Other oily waste",
       {"other oily waste", "other oil waste", "oil other specify"}},
      {"sewage",
       "Сточные воды",
       "Sewage",
       {"sewage", "annex iv sewage", "black water", "aguas sucias", "aguas residuales", "esgoto",
        "生活污水", "pis su", "сточные воды"}},
      {"garb_a",
       "A. Пластик",
       "A. Plastics",
       {"plastics", "plastic", "a plastics", "plásticos", "plasticos", "塑料", "plastik",
        "пластик"}},
      {"garb_b",
       "B. Пищевые отходы",
       "B. Food waste",
       {"food waste", "food wastes", "b food waste", "food", "restos de comida",
        "desechos de alimentos", "resíduos alimentares", "食品废弃物", "yiyecek atıkları",
        "пищевые отходы"}},
      {"garb_c",
       "C. Бытовые отходы",
       "C. Domestic waste",
       {"domestic waste", "domestic wastes", "c domestic wastes",
        "domestic wastes (e.g. paper products, rags, glass, metal, bottles, crockery, etc.)",
        "domestic", "desechos domésticos", "resíduos domésticos", "生活废弃物", "evsel atık",
        "бытовые отходы"}},
      {"garb_d",
       "D. Пищевое масло",
       "D. Cooking oil",
       {"cooking oil", "d cooking oil", "aceite de cocina", "óleo de cozinha", "食用油",
        "yemeklik yağ", "пищевое масло"}},
      {"garb_e",
       "E. Зола инсинератора",
       "E. Incinerator ashes",
       {"incinerator ashes", "incinerator ash", "e incinerator ashes", "ashes",
        "cenizas del incinerador", "cinzas", "焚烧炉灰", "yakma fırını külü", "зола"}},
      {"garb_f",
       "F. Эксплуатационные отходы",
       "F. Operational waste",
       {"operational waste", "operational wastes", "f operational wastes", "desechos operacionales",
        "resíduos operacionais", "操作废弃物", "operasyonel atık", "эксплуатационные отходы"}},
      {"garb_g",
       "G. Туши животных",
       "G. Animal carcass(es)",
       {"animal carcass(es)", "animal carcasses", "animal carcass", "g animal carcasses",
        "cadáveres de animales"}},
      {"garb_h",
       "H. Рыболовные снасти",
       "H. Fishing gear",
       {"fishing gear", "h fishing gear", "artes de pesca"}},
      {"garb_i",
       "I. Электронные отходы",
       "I. E-waste",
       {"e-waste", "e waste", "electronic waste", "i e-waste", "residuos electrónicos"}},
      {"garb_j",
       "J. Остатки груза (не HME)",
       "J. Cargo residues (non-HME)",
       {"cargo residues (non-hme)", "cargo residues non-hme", "cargo residues non hme",
        "j cargo residues non-hme", "non-hme cargo residues"}},
      {"garb_k",
       "K. Остатки груза (HME)",
       "K. Cargo residues (HME)",
       {"cargo residues (hme)", "cargo residues hme", "k cargo residues hme",
        "hme cargo residues"}},
      {"egcs",
       "Остатки скрубберов",
       "Exhaust gas cleaning residues",
       {"exhaust gas-cleaning residues", "exhaust gas cleaning residues", "scrubber residues",
        "egcs residues", "egcs sludge"}},
      {"ods",
       "Озоноразрушающие вещества",
       "Ozone-depleting substances",
       {"ozone-depleting substances", "ozone depleting substances", "ods",
        "ozone-depleting substances and equipment containing such substances"}},
  };
}

std::vector<SubField> wasteMeasureRows() {
  return {
      {"deliver",
       "к сдаче, м³",
       "to be delivered, m³",
       "num",
       {"waste to be delivered", "to be delivered", "amount to be delivered",
        "quantity to be delivered", "to be discharged", "quantity to be discharged", "to be landed",
        "delivery", "a entregar", "desechos a entregar", "a descarregar", "交付量",
        "teslim edilecek", "к сдаче"}},
      {"capacity",
       "макс. ёмкость хранения, м³",
       "max storage capacity, m³",
       "num",
       {"maximum dedicated storage capacity", "max dedicated storage capacity",
        "maximum storage capacity", "max storage capacity", "storage capacity",
        "dedicated storage capacity", "capacity", "capacidad máxima de almacenamiento",
        "capacidade máxima de armazenamento", "最大储存能力", "azami depolama kapasitesi",
        "ёмкость хранения"}},
      {"rob",
       "на борту, м³",
       "retained on board, m³",
       "num",
       {"amount of waste retained on board", "waste retained on board", "retained on board",
        "amount retained on board", "quantity retained on board", "quantity on board",
        "amount on board", "on board", "rob", "remaining on board", "cantidad retenida a bordo",
        "quantidade retida a bordo", "留存船上", "gemide kalan", "остаётся на борту"}},
      {"port",
       "порт сдачи остатка",
       "port of delivery of remaining waste",
       "text",
       {"port at which remaining waste will be delivered",
        "port where remaining waste will be delivered", "port of delivery of remaining waste",
        "next port of delivery", "next delivery port", "port for remaining waste",
        "puerto en el que se entregarán los desechos restantes",
        "porto de entrega dos resíduos restantes", "剩余废物交付港口",
        "kalan atığın teslim edileceği liman", "порт сдачи остатка"}},
      {"gen",
       "образуется до след. порта, м³",
       "estimated generation to next port, m³",
       "num",
       {"estimated amount of waste to be generated between notification and next port of call",
        "estimated amount of waste to be generated", "estimated waste to be generated",
        "to be generated", "estimated generation", "estimated generation until next port",
        "waste generated until next port", "cantidad estimada de desechos que se generarán",
        "quantidade estimada de resíduos a gerar", "预计产生量", "tahmini üretilecek atık",
        "образуется до следующего порта"}},
  };
}

}  // namespace brinmar::docs
