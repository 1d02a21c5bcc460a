/*
 * Holds the Russian and Ukrainian wording of the messages, titles and statuses used by the import
 * and export code, and gives it out in two ways. Code of the exchange unit asks the shared object
 * texts for one message by a shortened id. exportImportTexts instead returns pairs of strings for
 * the language its caller names. Both draw on the same constant table, so the wording is changed
 * in one place. Neither holds any changing state, so no call has to come before another.
 */
#include "u_ExportImportTexts.h"

#include "kv_Translator.h"
#include "u_ExportImport.h"

namespace ExportImport {

namespace {

// An entry is the full id, the Russian text and the Ukrainian text, in that order. Callers join
// some of these pieces around a value, so leading and trailing spaces, quotes and line breaks
// belong to the message: the question about a repeated act puts the act's number right after the
// piece that ends in №. ExportImportCashBook.testUnique.result and result2 are also the statuses
// for contracts, acts and exchange rows, so rewording them for orders changes those as well. An id
// must stay equal to the one its callers ask for, apart from the prefix.
const kvtr::Text kTexts[] = {
    {"u_ExportImport.ExportImportManager.addTableInfo.Exception",
     u" должно быть задано при использовании refreshes",
     u" повинне бути зазначеним при викоритсуванні refreshes"},
    {"u_ExportImport.ExportImportManager.addTableInfo.Exception2",
     u"Не найдена информация о родительской таблице ", u"Не знайдена інформація про батьківську таблицю"},
    {"u_ExportImport.ExportImportManager.importFromString.Message", u"не найдена информация о таблице ",
     u"не знайдена інформація про таблицю"},
    {"u_ExportImport.ExportImportManager.importFromString.Exception",
     u"Недопустимое поле в записи файла экспорта: ", u"Неприпустиме поле в записі файлу експорту: "},
    {"u_ExportImport.ExportImportManager.scAddO2NKeyPair.Exception1_1", u"Переданный старый ключ '",
     u"Переданий старий ключ '"},
    {"u_ExportImport.ExportImportManager.scAddO2NKeyPair.Exception1_2",
     u"' уже определен в ассоциативном массиве соответствия",
     u"' вже визначено в асоціативному масиві відповідностей"},
    {"u_ExportImport.ExportImportManager.scGetNewKey.Exception1_2_",
     u"' для определения нового не найден в ассоциативном массиве соответствия",
     u"' для визначення нового не знайдено в асоціативному масиві відповідності"},
    {"u_ExportImport.FilialedEIManager.idFilial.Exception", u"Не задано id филиала в новой БД",
     u"Не зазначено id філії в новій БД"},
    {"u_ExportImport.FilialedEIManager.numberFilial.Exception", u"Не задан номер филиала в новой БД",
     u"Не зазначено номер філії в новій БД"},
    {"u_ExportImport.FilialedEIManager.nameFilial.Exception", u"Не задано имя филиала в новой БД",
     u"Не задано ім'я філії в новій БД"},
    {"u_ExportImport.ExportImportManager.doExport.Message",
     u"ExportImportManager::doExport - нет информации о таблице ",
     u"ExportImportManager::doExport - немає інформації про таблицю"},
    {"u_ExportImport.ExportImportManager.doExport.Message2",
     u"ExportImportManager::doExport - не задан внешний ключ для таблицы ",
     u"ExportImportManager::doExport - не зазначений зовнішній ключ для таблиці"},
    {"u_ExportImport.ExportImportContracts.funForServices.Exception",
     u"Установлено неправильное соответствие в справочнике доп.услуг.\nУбедитесь, что совпадают типы событий "
     u"доп.услуг.",
     u"Встановлено неправильну відповідність у довіднику дод.послуг.\nПереконайтеся, що збігаються типи "
     u"подій "
     u"дод.послуг."},
    {"u_ExportImport.ExportImportContracts.findPrevExportKey.Exception",
     u"Должно быть задано имя поля для 'родного' значения ID",
     u"Повинно бути зазначене ім'я поля для 'рідного' значення ID"},
    {"u_ExportImport.Correspondentor.MetTypeInfodescr", u"Справочник: типы драгметаллов",
     u"Довідник: типи дорогоцінних металів"},
    {"u_ExportImport.Correspondentor.ProbeInfodescr", u"Справочник: пробы драгметаллов",
     u"Довідник: проби дорогоцінних металів"},
    {"u_ExportImport.Correspondentor.getOfficeId.Exception",
     u"Не установлено соответствие записи справочника филиала: ",
     u"Не встановлено відповідність запису довідника філії: "},
    // The matching grid's titles.
    {"u_ExportImport.Correspondentor.initDataSet", u"Текущая база данных", u"Поточна база даних"},
    {"u_ExportImport.Correspondentor.initDataSet.NAME_FROM_FILIAL", u"Филиал", u"Філія"},
    {"u_ExportImport.Correspondentor.isAllHaveCorresp",
     u"DataSet не инициализирован. Для выполнения функции необходимо либо\nинициализировать DataSet, либо "
     u"ввести "
     u"название таблицы вручную.",
     u"DataSet не ініціалізовано. Для виконання функції необхідно або\nініціалізувати DataSet, або ввести "
     u"назву "
     u"таблиці вручну."},
    // The step after each section of an import.
    {"u_ExportImport.TestUnique", u"Проверка уникальности", u"Перевірка унікальності"},
    {"u_ExportImport.ExportImportContracts.importFromList", u"Договоры - импорт", u"Договори - імпорт"},
    {"u_ExportImport.ExportImportContracts.testUnique", u"Договоры - проверка уникальности",
     u"Договори - перевірка унікальності"},
    {"u_ExportImport.ExportImportContracts.Exception",
     u"Только что добавленный договор должен быть обязательно",
     u"Щойно доданий договір повинен бути обов'язково"},
    {"u_ExportImport.ExportImportCashBook.testUnique.result", u"Обновлен", u"Оновлений"},
    {"u_ExportImport.ExportImportCashBook.testUnique.result2", u"Добавлен", u"Доданий"},
    {"u_ExportImport.ExportImportCashBook.testUnique.Exception",
     u"Не удалось прочитать информацию о только что импортированном ордере",
     u"Не вдалося прочитати інформацію про щойно імпортований ордер"},
    {"u_ExportImport.ExportImportRegisters.testUnique.result", u"Обновлена", u"Оновлена"},
    {"u_ExportImport.ExportImportRegisters.testUnique.result2", u"Добавлена", u"Додана"},
    {"u_ExportImport.ExportImportRegisters.testUnique.Exception",
     u"Не удалось прочитать информацию о только что импортированной ведомости",
     u"Не вдалося прочитати інформацію про щойно імпортовану відомість"},
    {"u_ExportImport.ExportImportActs.testUnique.result", u"Не изменен", u"Не змінений"},
    {"u_ExportImport.ExportImportActs.testUnique.Exception",
     u"Не удалось прочитать информацию о только что импортированном акте",
     u"Не вдалося прочитати інформацію про щойно імпортований акт"},
    {"u_ExportImport.ExportImportActs.testUnique.Message1_1", u"Акт №", u"Акт №"},
    {"u_ExportImport.ExportImportActs.testUnique.changed",
     u"Акты филиала изменились на другом рабочем месте после вопросов импорта. Ничего не импортировано: "
     u"повторите импорт.",
     u"Акти філії змінилися на іншому робочому місці після питань імпорту. Нічого не імпортовано: "
     u"повторіть імпорт."},
    {"u_ExportImport.ExportImportActs.testUnique.Message1_2", u" (тип предметов залога -",
     u" (тип предметів застави -"},
    {"u_ExportImport.ExportImportActs.testUnique.Message1_3", u" был импортирован ранее.\n",
     u" був імпортований раніше.\n"},
    {"u_ExportImport.ExportImportActs.testUnique.Message1_4",
     u"При повторном импорте акта могут быть потеряны внесенные в акт изменения.\nИмпортировать акт и "
     u"заменить им старый?",
     u"При повторному імпорті акта можуть бути втрачені внесені в акт зміни.\nІмпортувати акт і замінити "
     u"ним старий?"},
    {"u_ExportImport.ExportImportActs.testUnique.Message2_1",
     u"В данный момент акт включен в посылку в ГосСокровищницу.\n",
     u"Наразі акт включено до посилки в Держскарбницю.\n"},
    {"u_ExportImport.ExportImportActs.testUnique.Message2_2",
     u"При повторном импорте акта посылка, в которую он добавлен будет расформирована.\n",
     u"При повторному імпорті акта посилку, до якої його додано, буде розформовано.\n"},
};

}  // namespace

// The prefix is put before the id a caller passes, so ExportImportActs.testUnique.result finds the
// entry u_ExportImport.ExportImportActs.testUnique.result, and passing the full id would double
// the prefix. constinit makes the build fail unless the object can be set up at compile time, so a
// static initialiser in another source file can already use it, whatever order the files are
// initialised in. A const object at namespace scope is private to its source file by default; the
// extern declaration in the included header gives this one the external linkage other files need.
constinit const kvtr::Texts texts{kTexts, "u_ExportImport."};

// Unlike texts(id), this takes the language from its caller. The ids that begin with
// u_ExportImport.Exporter are not in this table; exporterTexts in u_Exporter.cpp answers for
// those, so a caller that wants the wording of both import and export has to ask both functions.
std::vector<std::pair<QString, QString>> exportImportTexts(int language) {
    return texts.in(language);
}

}  // namespace ExportImport
