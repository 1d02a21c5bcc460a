/*
 * Exports a stored report as two dBase tables, one with its company details and one with its
 * balance lines. exportFiles drives the work: it settles the folder, gets the user's consent for a
 * table already there, fills both tables under temporary names, closes them and then renames them.
 * The report object supplies the row ids and the period dates; the other values are read from the
 * database by those ids. A refusal comes back as false, whereas a missing row, a failed rename or
 * a temporary file that cannot be created raises core::Exception.
 */
#include "u_zvit2dBase.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <memory>

#include "ExportDS2dBaseTable.h"
#include "kv_DBRecord.h"
#include "kv_Exception.h"
#include "kv_MainDb.h"
#include "kv_Translator.h"
#include "platform/core/Exception.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/os/FileStream.h"
#include "u_ZvitLines.h"
#include "u_zvit.h"

namespace TolvZvit {

using core::Variant;

namespace {

const kvtr::Text kTexts[] = {
    {"u_zvit2dBase.Zvit2dBase.addNumericFieldDeff.Exception",
     u"Не найден формат полей для переданного типа экспорта числового поля",
     u"Не знайдено формату полів для переданого типу експорту числового поля"},
    {"u_zvit2dBase.Zvit2dBase.createCompanyTable.Exception",
     u"Невозможно загрузить информацию о предприятии ", u"Неможливо завантажити інформацію про підприємство"},
    {"u_zvit2dBase.Zvit2dBase.createBalanceTable.Exception", u"Невозможно загрузить информацию о балансе ",
     u"Неможливо завантажити інформацію про баланс"},
};

// raiseExport passes keys without this prefix, so a key in kTexts has to start with it exactly or
// the message is not found.
constexpr kvtr::Texts zvit2dBaseTexts{kTexts, "u_zvit2dBase.Zvit2dBase."};

[[noreturn]] void raiseExport(const char* key, const char* function, int line) {
    throw core::Exception(zvit2dBaseTexts(key) + utl::placeTrailer(QString::fromLatin1(function),
                                                                   QStringLiteral("u_zvit2dBase"), line));
}

// The text columns of ZVIT_COMPANY with their lengths, in the table's order.
struct TextColumn {
    const char* name;
    quint8 size;
};
// createCompanyTable walks this list twice, to define the fields and to copy the values. A name
// serves both as database column and as dBase field, so it may not pass ten letters; a longer one
// needs its own handling, as kCountField has.
const TextColumn kCompanyColumns[] = {
    {"EDR_CD", 12},    {"FULL_NM", 150},  {"REG_NM", 30},  {"POST_CD", 5},   {"REG_PART", 25},
    {"CITY_NM", 100},  {"STR_NM", 100},   {"BULD_N", 20},  {"ICTEL_CD", 7},  {"PHN_N", 7},
    {"FAX_N", 7},      {"SN_SVIS", 100},  {"N_SVIS", 100}, {"MN_SVIS", 100}, {"CHACC_SN", 100},
    {"CHACC_NM", 100}, {"CHACC_MN", 100},
};

// A dBase III field name holds ten letters: the column SUB_DEP_CNT goes by its first ten.
const QString kCountField = QStringLiteral("SUB_DEP_CN");

const Dbf::TCodePage kCodePage = Dbf::TCodePage::OEM;

// A table being written under a name of its own in the folder until it is complete.
struct PartialTable {
    // open() creates the file and fixes its unique name, and close() then leaves it for the table
    // to write by that name. The members are destroyed in reverse order, table before file, so the
    // automatic removal of the file comes last.
    explicit PartialTable(const QString& folder, const QString& name)
        : file(folder + QStringLiteral(".") + name + QStringLiteral(".XXXXXX.DBF")) {
        if (!file.open()) throw core::Exception(QStringLiteral("Невозможно создать файл в папке ") + folder);
        file.close();
        table.SetTableName(file.fileName());
    }
    QTemporaryFile file;
    Dbf::TDbf table;
};

void moveInPlace(const QString& from, const QString& to) {
    if (!os::renameOver(from, to))
        throw core::Exception(QStringLiteral("Невозможно переименовать файл ") + from +
                              QStringLiteral(" в ") + to);
}

}  // namespace

Zvit2dBase::Zvit2dBase(const ZvitReportBase& report, const QString& folder)
    : report_(report), folder_(folder) {
    // getFileName joins folder and table name directly, so the separator must be there. On Windows
    // both kinds of slash are accepted as already present.
    if (!folder_.endsWith(u'/') && !folder_.endsWith(QDir::separator())) folder_ += QDir::separator();
}

std::vector<std::pair<QString, QString>> Zvit2dBase::texts(int language) {
    // The folder questions are the dBase export's, asked under this export's keys.
    std::vector<std::pair<QString, QString>> out = zvit2dBaseTexts.in(language);
    for (auto& text : TolvDataDump::prepareFolderTexts.in(language)) out.push_back(std::move(text));
    return out;
}

QString Zvit2dBase::getFileName(const QString& table) const {
    return folder_ + table.toUpper() + QStringLiteral(".DBF");
}

bool Zvit2dBase::prepareFolder() {
    if (QFileInfo(folder_).isDir()) return true;
    // mkdir makes one level only: with the parent folder missing too it fails and the user gets
    // the error box.
    if (QDir().mkdir(folder_)) return true;
    ui::showError(TolvDataDump::prepareFolderTexts("Message") + folder_);
    return false;
}

bool Zvit2dBase::confirmReplace(const QString& table) {
    if (!QFileInfo::exists(getFileName(table))) return true;
    const QString question = TolvDataDump::prepareFolderTexts("Message2") + QStringLiteral(" '") + table +
                             QStringLiteral("'. \n") + TolvDataDump::prepareFolderTexts("Message3");
    // Only an explicit Yes allows the replacement; any other result counts as a refusal.
    return ui::dialogs().message(question, ui::MsgType::Warning, ui::Button::Yes | ui::Button::No,
                                 QString()) == ui::ModalResult::Yes;
}

void Zvit2dBase::addNumericFieldDeff(Dbf::TDbf& table, const QString& name, NumericKind kind) {
    switch (kind) {
        case NumericKind::Count:
            table.AddFieldDefs(name, Dbf::TFLDType::bfNumber, 15, 0);
            return;
        case NumericKind::Money:
            // The width of 15 includes the decimal point and a sign, so the largest amount that
            // fits is 999999999999.99.
            table.AddFieldDefs(name, Dbf::TFLDType::bfNumber, 15, 2);
            return;
    }
    // Reached only by a value cast from outside the enumeration, or by a new kind that was given
    // no case above.
    raiseExport("addNumericFieldDeff.Exception", "Zvit2dBase::addNumericFieldDeff", __LINE__);
}

QString Zvit2dBase::moneyText(qint64 hundredths) {
    // Whole integers, no floating point: a balance of hundredths may pass what a double holds exactly.
    const quint64 magnitude =
        hundredths < 0 ? 0 - static_cast<quint64>(hundredths) : static_cast<quint64>(hundredths);
    // The sign is written separately because the whole part may be 0: -5 has magnitude 5 and gives
    // "-0.05". The magnitude is negated as unsigned, which also holds for the lowest qint64, and
    // the remainder is padded to two digits.
    return (hundredths < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) +
           QStringLiteral(".") + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

bool Zvit2dBase::exportFiles() {
    if (!prepareFolder()) return false;
    const QString company = QString::fromLatin1(kCompanyTable);
    const QString balance = QString::fromLatin1(kBalanceTable);
    // Both questions come before any file is created, and declining the first skips the second.
    if (!confirmReplace(company) || !confirmReplace(balance)) return false;

    // The two tables appear under their names together and only when both are whole: the other
    // programs never read a company without its balance, and a failure leaves older tables as they were.
    PartialTable companyFile(folder_, company);
    PartialTable balanceFile(folder_, balance);
    // If either fill raises, no rename has happened yet and the destructors remove both temporary
    // files.
    createCompanyTable(companyFile.table);
    createBalanceTable(balanceFile.table);
    // The rename works on the file by name, so the tables must have finished with their files
    // first; Windows may also refuse to rename an open file.
    companyFile.table.Close();
    balanceFile.table.Close();
    moveInPlace(companyFile.file.fileName(), getFileName(company));
    // After the move nothing is left under the temporary name to remove. Until then removal stays
    // on, so a failed rename still cleans up.
    companyFile.file.setAutoRemove(false);
    moveInPlace(balanceFile.file.fileName(), getFileName(balance));
    balanceFile.file.setAutoRemove(false);
    return true;
}

void Zvit2dBase::createCompanyTable(Dbf::TDbf& table) {
    ufb::TDBRecord rec;
    rec.setDatabase(TolvMain::getZarvelDb());
    rec.setTableName(QStringLiteral("ZVIT_COMPANY"));
    rec.SetKey(QStringLiteral("ID"), report_.getCompanyRecId());
    if (rec.Select() == 0)
        raiseExport("createCompanyTable.Exception", "Zvit2dBase::createCompanyTable", __LINE__);
    for (const TextColumn& c : kCompanyColumns)
        table.AddFieldDefs(QString::fromLatin1(c.name), Dbf::TFLDType::bfString, c.size, 0);
    addNumericFieldDeff(table, kCountField, NumericKind::Count);
    table.AddFieldDefs(QStringLiteral("B_DATE"), Dbf::TFLDType::bfDate, 8, 0);
    table.AddFieldDefs(QStringLiteral("E_DATE"), Dbf::TFLDType::bfDate, 8, 0);
    table.CreateTable();
    // The code page has to be chosen before the first text is set, since the values are Cyrillic.
    table.SetCodePage(kCodePage);
    table.Append();
    for (const TextColumn& c : kCompanyColumns) {
        const QString name = QString::fromLatin1(c.name);
        const QString value = rec.GetField(name).toText().trimmed();
        // A value that is blank after trimming is not set at all.
        if (!value.isEmpty()) table.SetFieldDataSmart(name, Variant(value));
    }
    const Variant count = rec.GetField(QStringLiteral("SUB_DEP_CNT"));
    // The database column has its full name, the dBase field the shortened one. An empty count
    // leaves the field unset instead of writing 0.
    if (!count.isEmpty()) table.SetFieldDataSmart(kCountField, Variant(QString::number(count.toInt())));
    table.SetFieldDataSmart(QStringLiteral("B_DATE"), Variant(report_.getBeginDate()));
    table.SetFieldDataSmart(QStringLiteral("E_DATE"), Variant(report_.getEndDate()));
    table.Post();
}

void Zvit2dBase::createBalanceTable(Dbf::TDbf& table) {
    ufb::TDBRecord rec;
    rec.setDatabase(TolvMain::getZarvelDb());
    rec.setTableName(QStringLiteral("ZVIT_BALANCE"));
    rec.SetKey(QStringLiteral("ID"), report_.getBalanceRecId());
    if (rec.Select() == 0)
        raiseExport("createBalanceTable.Exception", "Zvit2dBase::createBalanceTable", __LINE__);
    table.AddFieldDefs(QStringLiteral("CODE"), Dbf::TFLDType::bfString, 3, 0);
    addNumericFieldDeff(table, QStringLiteral("BEG_SUM"), NumericKind::Money);
    addNumericFieldDeff(table, QStringLiteral("END_SUM"), NumericKind::Money);
    table.CreateTable();
    table.SetCodePage(kCodePage);
    // One database row fans out into a record per line: the line's _03 column becomes BEG_SUM and
    // its _04 column END_SUM, so a stored 150000 is written as "1500.00".
    for (const ZvitLine& line : zvitBalanceLines()) {
        table.Append();
        table.SetFieldDataSmart(QStringLiteral("CODE"), Variant(QString::fromLatin1(line.code)));
        table.SetFieldDataSmart(QStringLiteral("BEG_SUM"),
                                Variant(moneyText(rec.GetField(line.column("_03")).toInt64())));
        table.SetFieldDataSmart(QStringLiteral("END_SUM"),
                                Variant(moneyText(rec.GetField(line.column("_04")).toInt64())));
        table.Post();
    }
}

}  // namespace TolvZvit
