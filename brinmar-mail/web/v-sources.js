// Seam: the web sources' screens replace this view. Its two columns, in which the subsystems'
// cards take their places (the left column is the first .stack of .src-cols), and the texts of
// its comparisons that other screens share.
'use strict';

VIEWS.sources = {
  title: () => t('nav.sources'),
  sub: () => t('src.sub'),
  render(root) {
    root.innerHTML = '<div class="src-cols"><div class="stack"></div><div class="stack"></div></div>';
  },
  leave() {},
};

addI18n({
  'src.sub': ['Откуда программа берёт данные судна: папки, система компании, таблицы',
    'Where the program takes the ship’s data from: folders, the company system, tables'],
  'src.d.crew': ['Список экипажа: добавить {0}, изменить {1}, без изменений {2}.',
    'Crew list: {0} to add, {1} to change, {2} unchanged.'],
  'src.d.certs': ['Сертификаты: добавить {0}, изменить {1}, без изменений {2}.',
    'Certificates: {0} to add, {1} to change, {2} unchanged.'],
  'src.d.table': ['Новых строк {0}, изменённых {1}, без изменений {2}, исчезло {3}.',
    'New rows {0}, changed {1}, unchanged {2}, gone {3}.'],
  'src.d.addedL': ['Новые', 'New'],
  'src.d.changedL': ['Изменятся', 'Will change'],
  'src.k.crew': ['Список экипажа', 'Crew list'],
  'src.k.crewdocs': ['Документы экипажа', 'Crew documents'],
  'src.k.certs': ['Сертификаты', 'Certificates'],
  'src.k.pms': ['Работы ППО', 'PMS jobs'],
  'src.k.reqs': ['Заявки', 'Requisitions'],
  'src.k.defects': ['Дефекты', 'Defects'],
  'src.k.other': ['Таблица', 'Table'],
  'src.c.name': ['Название', 'Name'],
  'src.c.kind': ['Что это', 'What it is'],
});
