/*
 * Collects the values and datasets that document templates print, and keeps the registry of report
 * events together with its XML settings file. ReportParameters stores non-empty values as text and
 * gives them back by name. The shared ReportSystem is made and loaded on the first instance()
 * call; its document may be used only while documentActive_ is set, which load() does and
 * requireActive() checks. Saving goes from the output path through the events to writeDocument(),
 * which encodes the XML as Windows-1251. Notices about new and lost templates gather as text until
 * the two check functions show them.
 */
#include "kv_ReportSystem.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringEncoder>
#include <cmath>

#include "kv_DBRecord.h"
#include "kv_Money100.h"
#include "kv_Translator.h"
#include "kv_Valuta.h"
#include "platform/core/Exception.h"
#include "platform/core/Formats.h"
#include "platform/data/Dataset.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/os/Program.h"

namespace ReportSys {

namespace {

// Kept in hundredths of a percent in the database; templates print percents.
bool isStoredPercent(const QString& column) {
    // Matching is exact and case-sensitive. A column listed here is divided by 100 in
    // addRecordFields, so a stored 1250 reaches the template as 12.5.
    static const QStringList names{QStringLiteral("DEPOSIT_PERC"), QStringLiteral("PENALTY_PERC"),
                                   QStringLiteral("DEPOSIT_DAY_PERC"), QStringLiteral("DEPOSIT_PERC_SUM"),
                                   QStringLiteral("DEPOSIT_DAY_PERC_SUM")};
    return names.contains(column);
}

// Four decimals of a value first taken to ten significant digits.
QString fixed4(double amount) {
    // From 1e10 on, the whole part alone has more than ten digits, and rounding to ten would
    // change it: 12345678901 would turn into 12345678900. Such amounts, and infinities or NaN,
    // take the general conversion.
    if (!std::isfinite(amount) || std::fabs(amount) >= 1e10) return core::floatToStr(amount);
    // The detour through text drops digits beyond the tenth, binary noise included: 1234567.89125
    // becomes 1234567.891 before the four decimals are written.
    return Money100::toStr(QString::number(amount, 'g', 10).toDouble(), 4);
}

}  // namespace

ReportParameters::ReportParameters(const QString& code) : code_(code) {}

// Only the pointers to datasets are dropped; the datasets themselves are not destroyed. The code
// used as a prefix stays.
void ReportParameters::clear() {
    values_.clear();
    datasets_.clear();
}

QString ReportParameters::valueToText(const core::Variant& value) {
    return value.toText();
}

// Empty values are not stored at all, so a name may be absent even though it was added. emplace
// does not overwrite, so the value first given to a name stays. With qualify set, code A and name
// SUM make the key A@SUM.
void ReportParameters::addParam(const QString& name, const core::Variant& value, bool qualify) {
    if (value.isEmpty()) return;
    values_.emplace(qualify ? code_ + QLatin1Char('@') + name : name, valueToText(value));
}

// One amount becomes a family of names that differ by suffix: plain, _F with two decimals, _F4
// with four, _T in words, and the _E and _FE forms, which are blank for a zero amount. Templates
// refer to these names, so a changed suffix breaks them.
void ReportParameters::addMoneyParam(const QString& name, double amount) {
    const QString fixed = Money100::toStr(amount, 2);
    addParam(name, amount);
    addParam(name + QStringLiteral("_F"), fixed);
    addParam(name + QStringLiteral("_F4"), fixed4(amount));
    addParam(name + QStringLiteral("_T"), utl::Valuta::sumToText(amount, utl::Valuta::getValutaLanguage()));
    // The test is for exact zero. An amount of 0.001 still gives _E the text 0 and _FE its
    // two-decimal form.
    addParam(name + QStringLiteral("_E"), amount == 0 ? QString() : QStringLiteral("0"));
    addParam(name + QStringLiteral("_FE"), amount == 0 ? QString() : fixed);
}

void ReportParameters::addRecordFields(const ufb::TDBRecord& record) {
    for (const auto& [column, value] : record.values()) {
        // An empty percent takes the plain branch, where addParam drops it, instead of being
        // converted to a number and divided.
        if (isStoredPercent(column) && !value.isEmpty())
            addParam(column, value.toDouble() / 100.0);
        else
            addParam(column, value);
    }
}

// A null dataset is ignored. Others are held by pointer without ownership, so the caller must keep
// them alive as long as this object may look them up.
void ReportParameters::addDataSet(data::Dataset* dataset) {
    if (dataset) datasets_.push_back(dataset);
}

QStringList ReportParameters::getNames() const {
    QStringList names;
    for (const auto& [name, value] : values_) names << name;
    return names;
}

// An unknown name gives a null string, not an error. As addParam skips empty values, a skipped one
// looks the same here as one that was never added.
QString ReportParameters::getValue(const QString& name) const {
    const auto it = values_.find(name);
    return it == values_.end() ? QString() : it->second;
}

QStringList ReportParameters::getDataSetNames() const {
    QStringList names;
    for (const data::Dataset* d : datasets_) names << d->objectName();
    return names;
}

// Lookup goes by objectName, so the name must be set on the dataset beforehand. With duplicates
// the one added first wins; null means no match.
data::Dataset* ReportParameters::getDataSet(const QString& name) const {
    for (data::Dataset* d : datasets_)
        if (d->objectName() == name) return d;
    return nullptr;
}

}  // namespace ReportSys
// ---------------------------------------------------------------------------------------------------
// The system

namespace ReportSys {

using kvtr::tr;

namespace {

constexpr auto kCodePage = "windows-1251";

// The pointer is returned by reference because instance() fills it and releaseInstance() empties
// the same one.
std::unique_ptr<ReportSystem>& theSystem() {
    static std::unique_ptr<ReportSystem> system;
    return system;
}

// The settings file's bytes: Windows-1251, with the characters that code page lacks as numeric
// references, so that no name a user typed is lost.
QByteArray toWin1251Xml(const QString& text) {
    // The common case ends here: if the whole text fits the code page, no character has to be
    // examined singly.
    QStringEncoder whole(kCodePage);
    QByteArray bytes = whole.encode(text);
    if (!whole.hasError()) return bytes;
    QString escaped;
    escaped.reserve(text.size());
    // Going by code points keeps a surrogate pair together, so a character outside the basic plane
    // yields one reference, not two broken halves. For example, é is missing from Windows-1251 and
    // becomes &#233;.
    for (const char32_t c : text.toUcs4()) {
        const QString ch = QString::fromUcs4(&c, 1);
        // A fresh encoder for each character, since the error state stays set once raised and
        // would mark all later characters as unencodable.
        QStringEncoder one(kCodePage);
        const QByteArray b = one.encode(ch);
        if (one.hasError())
            escaped += QStringLiteral("&#%1;").arg(static_cast<uint>(c));
        else
            escaped += ch;
    }
    QStringEncoder again(kCodePage);
    return again.encode(escaped);
}

void appendLine(QString& text, const QString& templateName, const QString& eventName) {
    // A lone dot means the list has already been shown to the user; from then on new lines are
    // dropped. An empty text still accepts them.
    if (text == QLatin1String(".")) return;
    if (!text.isEmpty()) text += u'\n';
    text += QStringLiteral("- ") + templateName + QStringLiteral(" [") + eventName + u']';
}

}  // namespace

ReportSystem::ReportSystem() {
    languages_[QStringLiteral("no")] = QString();
}

ReportSystem::~ReportSystem() {
    // The document is closed first, then the events are destroyed by hand while the system's other
    // members still exist.
    documentActive_ = false;
    events_.clear();
}

ReportSystem& ReportSystem::instance() {
    auto& system = theSystem();
    if (!system) {
        // Registered only once loaded: a failed load leaves no half-made system behind.
        std::unique_ptr<ReportSystem> made(new ReportSystem());
        // While this runs theSystem() is still empty, so code reached from load() must not call
        // instance(): that would start building a second system.
        made->load();
        system = std::move(made);
    }
    return *system;
}

// Nothing is saved here. References and event pointers taken earlier become invalid, and the next
// instance() call reads the settings file anew.
void ReportSystem::releaseInstance() {
    theSystem().reset();
}

QString ReportSystem::getFolder() const {
    return os::programDir() + QStringLiteral("/reportSystem/");
}

QString ReportSystem::getSettingsFileName() const {
    return getFolder() + QStringLiteral("ReportSettings.xml");
}

// An empty path selects reportsOut beside the program. The choice lives in memory until save()
// writes it to the document.
void ReportSystem::setOutPath(const QString& path) {
    outPath_ = path.isEmpty() ? os::programDir() + QStringLiteral("/reportsOut") : path;
}

void ReportSystem::requireActive() const {
    if (!documentActive_)
        throw core::Exception(
            tr("kv_ReportSystem.ReportSystem.save.Exception", u"XML-документ должен быть активирован"));
}

// QDomElement is a handle to the shared node, so attributes set on the returned copy change
// document_ itself. Throws when no document is active.
QDomElement ReportSystem::getSystemNode() const {
    requireActive();
    return document_.documentElement();
}

void ReportSystem::writeDocument() {
    requireActive();
    // Our own declaration: Qt's writer knows no Windows-1251, and the document keeps none of its own.
    const QByteArray bytes = toWin1251Xml(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\n") + document_.toString(2));
    const QString path = getSettingsFileName();
    QSaveFile file(path);
    // Normally the data goes to a temporary file that replaces the old one on commit, so a failed
    // write leaves the old settings intact. Where the folder does not allow a temporary file, the
    // fallback writes straight into the target and that protection is lost.
    file.setDirectWriteFallback(true);
    // The order matters: commit() is reached only after a complete write, since a short count
    // already ends the chain.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw core::Exception(QStringLiteral("Unable to write to %1 (%2)").arg(path, file.errorString()));
}

void ReportSystem::load() {
    const QString fileName = getSettingsFileName();
    if (QFile::exists(fileName)) {
        // Cleared before reading, so if the file cannot be opened or parsed, a later save() throws
        // instead of overwriting it with stale or empty content.
        documentActive_ = false;
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            throw core::Exception(tr("kv_ReportSystem.ReportSystem.load.Exception",
                                     u"Невозможно открыть xml файл с параметрами системы документов\n") +
                                  fileName);
        QDomDocument document;
        QString error;
        int line = 0;
        int column = 0;
        if (!document.setContent(file.readAll(), &error, &line, &column))
            throw core::Exception(
                QStringLiteral("%1 (line %2, column %3)\n%4").arg(error).arg(line).arg(column).arg(fileName));
        if (document.documentElement().isNull())
            throw core::Exception(tr("kv_ReportSystem.ReportSystem.load.Exception",
                                     u"Невозможно открыть xml файл с параметрами системы документов\n") +
                                  fileName);
        // writeDocument() puts its own declaration in front of the text, so the one that was read
        // must go, or the next saved file would carry two.
        for (QDomNode n = document.firstChild(); !n.isNull(); n = n.nextSibling()) {
            if (n.isProcessingInstruction() && n.nodeName() == QLatin1String("xml")) {
                document.removeChild(n);
                break;
            }
        }
        // The parsed document is taken over only after every check has passed. Activation must
        // precede the next lines, because getSystemNode() throws without it, and events load last
        // so that they find the new document in place.
        document_ = document;
        documentActive_ = true;
        setOutPath(getSystemNode().attribute(QStringLiteral("outPath")));
        for (const auto& event : events_) event->load();
        return;
    }
    // First start: the folder (one level) and a settings file with an empty system element.
    const QString folder = getFolder();
    // mkdir's result is not used; the second exists() check decides. The program's own directory
    // must already exist, as just one level is created.
    if (!QDir(folder).exists()) QDir().mkdir(folder);
    if (!QDir(folder).exists())
        throw core::Exception(
            tr("kv_ReportSystem.ReportSystem.load.Exception2",
               u"Не удаётся создать директорию для файлов настроек и шаблонов документов: ") +
            folder + u'.');
    document_ = QDomDocument();
    document_.appendChild(document_.createElement(QStringLiteral("system")));
    documentActive_ = true;
    // The file is written twice on this path: first with the bare system element, then by save()
    // with the output path and the events. setOutPath() has to come before save(), which stores
    // whatever outPath_ holds.
    writeDocument();
    setOutPath(QString());
    save();
}

// Throws before any event is touched if the document is inactive. The file is written once, after
// all events have saved, so an exception from an event leaves the file on disk as it was.
void ReportSystem::save() {
    getSystemNode().setAttribute(QStringLiteral("outPath"), outPath_);
    for (const auto& event : events_) event->save();
    writeDocument();
}

namespace {
ReportSystem::SettingsDialogHook& settingsDialogHook() {
    static ReportSystem::SettingsDialogHook hook;
    return hook;
}
}  // namespace

// The window itself is supplied from outside through setSettingsDialogHook(); without a hook the
// call ends in an exception.
void ReportSystem::showSettingsDialog() {
    if (!settingsDialogHook())
        throw core::Exception(tr("kv_ReportSystem.ReportSystem.showSettingsDialog.Exception",
                                 u"Окно настройки документов не подключено к программе."));
    settingsDialogHook()();
}

// Returns the previous hook, so a caller can put it back later. Passing an empty function
// disconnects the window.
ReportSystem::SettingsDialogHook ReportSystem::setSettingsDialogHook(SettingsDialogHook hook) {
    std::swap(settingsDialogHook(), hook);
    return hook;
}

// Codes must be unique because getEventByCode() returns the first match. The comparison is
// case-sensitive, so codes differing only in case count as different.
void ReportSystem::requireNewEventCode(const QString& code) const {
    for (const auto& e : events_)
        if (e->getCode() == code)
            throw core::Exception(tr("kv_ReportSystem.ReportSystem.addReportEvent.Exception",
                                     u"Событие-документ с таким кодом уже существует:") +
                                  QStringLiteral(" '") + code + QStringLiteral("'."));
}

// Does not return null: an unknown code throws, which lets callers use the result unchecked. The
// event stays owned by the system.
ReportEvnt* ReportSystem::getEventByCode(const QString& code) const {
    for (const auto& e : events_)
        if (e->getCode() == code) return e.get();
    throw core::Exception(
        tr("kv_ReportSystem.ReportSystem.getEventByCode.Exception1_1", u"Событие с кодом") +
        QStringLiteral(" \"") + code + QStringLiteral("\" ") +
        tr("kv_ReportSystem.ReportSystem.getEventByCode.Exception1_2", u"не содержится в системе."));
}

// Pointers obtained from getEvent() or getEventByCode() are invalid after this. The XML document
// is not changed here.
void ReportSystem::deleteEvents() {
    events_.clear();
}

// Valid indexes run from 0 to getEventsCount() - 1; anything else throws before the container is
// accessed.
ReportEvnt* ReportSystem::getEvent(int index) const {
    if (index < 0 || index >= getEventsCount())
        throw core::Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return events_[index].get();
}

void ReportSystem::addNewTemplateText(const QString& templateName, const QString& eventName) {
    appendLine(newTemplatesText_, templateName, eventName);
}

void ReportSystem::addLostTemplateText(const QString& templateName, const QString& eventName) {
    appendLine(lostTemplatesText_, templateName, eventName);
}

void ReportSystem::addLanguage(const QString& code, const QString& name) {
    languages_[code] = name;
}

// An unregistered code gives the text 0, whereas the entry "no" is registered by the constructor
// with an empty name. Callers can thus tell the two apart.
QString ReportSystem::getLanguageName(const QString& code) const {
    const auto it = languages_.find(code);
    return it == languages_.end() ? QStringLiteral("0") : it->second;
}

QStringList ReportSystem::getLanguageCodes() const {
    QStringList codes;
    for (const auto& [code, name] : languages_) codes << code;
    return codes;
}

// An unknown code is ignored silently and the current language stays, so languages must be added
// before one is selected.
void ReportSystem::setCurrentLanguage(const QString& code) {
    if (code == QLatin1String("no") || languages_.count(code)) currentLanguage_ = code;
}

// Shows the gathered list once. With nothing gathered the text stays empty, so templates found
// later are still collected for a later call; after a message it becomes a dot, which closes the
// list for good. The resetActive_ flag is cleared in both cases.
void checkForNewReports(ReportSystem& system) {
    QString& text = system.newTemplatesText_;
    if (text.size() > 1) {
        ui::showInfo(
            tr("kv_ReportSystem.checkForNewReports.Message_1",
               u"В системе документов обнаружены новые шаблоны:\n") +
            text + QStringLiteral(".\n\n") +
            tr("kv_ReportSystem.checkForNewReports.Message_2",
               u"Используйте настройки документов для их просмотра (Программа->Настройки документов)."));
        text = QStringLiteral(".");
    }
    system.resetActive_ = false;
}

void checkForLostedReports(ReportSystem& system) {
    QString& text = system.lostTemplatesText_;
    // A size above 1 rules out both the empty list and the dot left after an earlier warning.
    if (text.size() > 1) {
        ui::showWarning(tr("kv_ReportSystem.checkForLostedReports.Message_1",
                           u"В системе документов не обнаружены следующие файлы:\n") +
                        text + QStringLiteral(".\n\n") +
                        tr("kv_ReportSystem.checkForLostedReports.Message_2",
                           u"Используйте настройки системы документов для их просмотра (Программа->Настройки "
                           u"документов)."));
        text = QStringLiteral(".");
    }
    system.resetActive_ = false;
}

Translit& Translit::instance() {
    static Translit translit;
    return translit;
}

// Replaces each listed character with an underscore and leaves the rest, including spaces and
// dots, so the length stays the same. a/b:c becomes a_b_c. Different texts can meet in one key:
// a/b and a:b both give a_b.
QString Translit::toKey(const QString& text) const {
    static const QString replaced = QStringLiteral("[]:;\\|/?,}{~`");
    QString key = text;
    for (QChar& c : key)
        if (replaced.contains(c)) c = u'_';
    return key;
}

// Each row holds an identifier, the Russian text and the Ukrainian one. Identifiers must match
// those passed to tr() exactly. Placeholders such as %1 have to appear in both languages, and line
// breaks or spaces at the ends must be kept, because callers join some texts directly to a file
// name or a list.
std::vector<std::pair<QString, QString>> reportSystemTexts(int language) {
    static const kvtr::Text texts[] = {
        {"kv_ReportSystem.ReportSystem.load.Exception",
         u"Невозможно открыть xml файл с параметрами системы документов\n",
         u"Неможливо відкрити xml файл з параметрами системи документів\n"},
        {"kv_ReportSystem.ReportSystem.load.Exception2",
         u"Не удаётся создать директорию для файлов настроек и шаблонов документов: ",
         u"Не вдається створити директорію для файлів налаштувань та шаблонів документів: "},
        {"kv_ReportSystem.ReportSystem.save.Exception", u"XML-документ должен быть активирован",
         u"XML-документ повинен бути активований"},
        {"kv_ReportSystem.ReportSystem.getEventByCode.Exception1_1", u"Событие с кодом", u"Подія з кодом"},
        {"kv_ReportSystem.ReportSystem.getEventByCode.Exception1_2", u"не содержится в системе.",
         u"не міститься в системі."},
        {"kv_ReportSystem.ReportSystem.addReportEvent.Exception",
         u"Событие-документ с таким кодом уже существует:", u"Подія-документ з таким кодом вже існує:"},
        {"kv_ReportSystem.ReportSystem.showSettingsDialog.Exception",
         u"Окно настройки документов не подключено к программе.",
         u"Вікно налаштування документів не підключено до програми."},
        {"kv_ReportSystem.ReportEvnt.findMyNode.Exception", u"Не найден узел события-документа в XML файле",
         u"Не знайдено вузол події-документа в XML файлі"},
        {"kv_ReportSystem.checkForNewReports.Message_1", u"В системе документов обнаружены новые шаблоны:\n",
         u"У системі документів виявлено нові шаблони:\n"},
        {"kv_ReportSystem.checkForNewReports.Message_2",
         u"Используйте настройки системы документов для их просмотра (Программа->Настройка документов).",
         u"Використовуйте налаштування системи документів для їх перегляду (Програма->Налаштування "
         u"документів)."},
        {"kv_ReportSystem.checkForLostedReports.Message_1",
         u"В системе документов не обнаружены следующие файлы документов:\n",
         u"У системі документів не виявлено наступні файли документів:\n"},
        {"kv_ReportSystem.checkForLostedReports.Message_2",
         u"Используйте настройки системы документов для их просмотра (Программа->Настройка документов).",
         u"Використовуйте налаштування системи документів для їх перегляду (Програма->Налаштування "
         u"документів)."},
        {"kv_ReportSystem.ReportEvnt.moveTemplates.Message", u"Удалить файл-шаблон документа",
         u"Видалити файл-шаблон документа"},
        {"kv_ReportSystem.ReportEvnt.saveTemplate.CopyError",
         u"Не удаётся скопировать файл шаблона документа \"%1\" в \"%2\":\n%3",
         u"Не вдається скопіювати файл шаблону документа \"%1\" до \"%2\":\n%3"},
        {"kv_ReportSystem.ReportEvnt.saveTemplate.RenameError",
         u"Не удаётся переименовать файл шаблона документа \"%1\" в \"%2\":\n%3",
         u"Не вдається перейменувати файл шаблону документа \"%1\" на \"%2\":\n%3"},
        {"kv_ReportSystem.ReportEvnt.addParameter.Exception",
         u"Параметры с таким кодом в этом событии-документе уже существуют:",
         u"Параметри з таким кодом у цій події-документі вже існують:"},
        {"kv_ReportSystem.ReportEvnt.getTemplateByIndxNotDestroy.Exception1_1",
         u"Значение индекса превышает количество шаблонов в наборе события. \nИндекс: ",
         u"Значення індексу перевищує кількість шаблонів у наборі події. \nІндекс: "},
        {"kv_ReportSystem.ReportEvnt.getTemplateByIndxNotDestroy.Exception1_2", u"\nКоличество шаблонов: ",
         u"\nКількість шаблонів: "},
        {"kv_ReportSystem.ReportTemplate.showReportByMenuClick.Exception",
         u"Не задана внешняя функция инициализации параметров события для шаблона документа ",
         u"Не задано зовнішню функцію ініціалізації параметрів події для шаблону документа "},
        {"kv_ReportSystem.ReportTemplate.showReport.Message",
         u"Для формирования документа не загружены необходимые значения.",
         u"Для формування документа не завантажено необхідні значення."},
        {"kv_ReportSystem.ReportTemplate.showReport.NotInFolder",
         u"Шаблон документа \"%1\" должен лежать в папке своего события, а не в \"%2\".",
         u"Шаблон документа \"%1\" має лежати в папці своєї події, а не в \"%2\"."},
        {"kv_ReportSystem.ReportTemplate.showReport.Exception",
         u"Не удаётся создать директорию для сформированных документов: ",
         u"Не вдається створити директорію для сформованих документів: "},
        {"kv_ReportSystem.ReportTemplate.showReport.Exception3",
         u"Ошибка при формировании документа.\nВозможно формат файла шаблона документа не соответствует "
         u"формату "
         u"RTF!\nПроверьте формат файла либо пересохраните его, указав требуемый формат.\n\nИсходное "
         u"сообщение "
         u"об ошибке:\n",
         u"Помилка при формуванні документа.\nМожливо формат файлу шаблону документа не відповідає формату "
         u"RTF!\nПеревірте формат файлу або перезбережіть його, вказавши потрібний формат.\n\nВихідне "
         u"повідомлення про помилку:\n"},
        {"kv_ReportSystem.TFrKVReportList.N_SelectAll.Caption", u"Выбрать все", u"Вибрати всі"},
        {"kv_ReportSystem.TFrKVReportList.N_DeselectAll.Caption", u"Отменить все", u"Скасувати всі"},
    };
    return kvtr::textsIn(texts, language);
}

}  // namespace ReportSys
