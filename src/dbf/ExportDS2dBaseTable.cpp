#include "ExportDS2dBaseTable.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include "kv_Translator.h"
#include "platform/core/CodePage.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/os/FileStream.h"
#include "platform/os/Program.h"

namespace TolvDataDump {

namespace {

const kvtr::Text kTexts[] = {
    {"u_zvit2dBase.Zvit2dBase.prepareFolder.Message", u"Невозможно создать папку\n",
     u"Неможливо створити папку \n"},
    {"u_zvit2dBase.Zvit2dBase.prepareFolder.Message2", u"В заданной папке уже существует таблица экспорта",
     u"В зазначеній папці вже існує таблиця експорту "},
    {"u_zvit2dBase.Zvit2dBase.prepareFolder.Message3", u"Заменить её?", u"Замінити її?"},
};

const QString kRule = QStringLiteral("---------------------------------------");

// Puts a finished file under its final name, replacing an older one.
void moveInPlace(const QString& from, const QString& to) {
    if (!os::renameOver(from, to))
        throw core::Exception(QStringLiteral("Невозможно переименовать файл ") + from +
                              QStringLiteral(" в ") + to);
}

bool endsWithSeparator(const QString& folder) {
    return folder.endsWith(QDir::separator()) || folder.endsWith(u'/');
}

// The description is a text file of the ANSI code page with CR LF line ends.
void writeText(QFile& file, const QString& text) {
    QString crlf = text;
    crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    const QByteArray bytes = core::toAnsi(crlf);
    if (file.write(bytes) != bytes.size())
        throw core::Exception(QStringLiteral("Ошибка записи в файл ") + file.fileName());
}

}  // namespace

constinit const kvtr::Texts prepareFolderTexts{kTexts, "u_zvit2dBase.Zvit2dBase.prepareFolder."};

ExportDS2dBaseTable::ExportDS2dBaseTable(const QString& folder, const QString& tableName,
                                         Dbf::TCodePage codePage, data::Dataset* dataSet)
    : folder_(folder), tableName_(tableName), codePage_(codePage), dataSet_(dataSet) {
    if (!dataSet_) throw core::Exception(QStringLiteral("Не передан набор данных."));
    if (!folder_.isEmpty() && !endsWithSeparator(folder_)) folder_ += QDir::separator();
    table_ = std::make_unique<Dbf::TDbf>();
    table_->SetTableName(getFileName());
}

ExportDS2dBaseTable::~ExportDS2dBaseTable() = default;  // the table closes itself

QString ExportDS2dBaseTable::getFolder() const {
    return folder_.isEmpty() ? os::programDir() + QDir::separator() : folder_;
}

QString ExportDS2dBaseTable::getFileName() const {
    return getFolder() + tableName_.toUpper() + QStringLiteral(".DBF");
}

bool ExportDS2dBaseTable::prepareFolder() {
    const QString folder = getFolder();
    if (QFileInfo(folder).isDir()) return true;
    if (QDir().mkdir(folder)) return true;
    ui::showError(prepareFolderTexts("Message") + folder);
    return false;
}

bool ExportDS2dBaseTable::confirmReplace() {
    if (!QFileInfo::exists(getFileName())) return true;
    const QString question = prepareFolderTexts("Message2") + QStringLiteral(" '") + tableName_ +
                             QStringLiteral("'. \n") + prepareFolderTexts("Message3");
    return ui::dialogs().message(question, ui::MsgType::Warning, ui::Button::Yes | ui::Button::No,
                                 QString()) == ui::ModalResult::Yes;
}

bool ExportDS2dBaseTable::exportTable() {
    if (!prepareFolder()) return false;
    if (!confirmReplace()) return false;
    writePartial();
    putInPlace();
    return true;
}

void ExportDS2dBaseTable::writePartial() {
    discardPartial();
    defineFields();
    // The rows go into a file of their own beside the final one, which takes its place only when
    // complete: a file the accounting package finds under the final name is always whole, and a failed
    // export leaves an older file of that name as it was.
    const QString fileName = getFileName();
    partial_ = std::make_unique<QTemporaryFile>(getFolder() + QStringLiteral(".") + tableName_.toUpper() +
                                                QStringLiteral(".XXXXXX.DBF"));
    if (!partial_->open()) {
        partial_.reset();
        throw core::Exception(QStringLiteral("Невозможно создать файл в папке ") + getFolder());
    }
    partial_->close();
    try {
        table_->SetTableName(partial_->fileName());
        table_->CreateTable();
        table_->SetCodePage(codePage_);
        // Filled in one go: the records go out in batches, the header once per batch.
        table_->SetBuffered(true);
        if (writeDescription_) description_ = writeDescriptionHeader(*table_);
        copyRows();
        if (description_) {
            writeDescriptionData(description_.get(), table_.get());
            description_->close();
        }
        table_->Close();
    } catch (...) {
        // The unfinished files go with their temporary names; records still held go with them, and a
        // failure to write them must not hide the first one.
        try {
            if (table_->Active()) table_->Close();
        } catch (const Dbf::ED&) {
        }
        table_->SetTableName(fileName);
        discardPartial();
        throw;
    }
    table_->SetTableName(fileName);
}

QStringList ExportDS2dBaseTable::finalFileNames() const {
    QStringList names{getFileName()};
    if (writeDescription_) names << descriptionFileName();
    return names;
}

void ExportDS2dBaseTable::putInPlace() {
    if (!partial_) throw core::Exception(QStringLiteral("Нет записанного файла ") + getFileName());
    const QString fileName = getFileName();
    moveInPlace(partial_->fileName(), fileName);
    partial_->setAutoRemove(false);
    partial_.reset();
    // The table and its description go in together: an older description left beside the new table
    // would describe other rows, so it goes when the new one cannot take its place.
    if (description_) {
        try {
            moveInPlace(description_->fileName(), descriptionFileName());
        } catch (...) {
            QFile::remove(descriptionFileName());
            description_.reset();
            throw;
        }
        description_->setAutoRemove(false);
        description_.reset();
    }
    table_->SetTableName(fileName);
    table_->Open();
}

void ExportDS2dBaseTable::discardPartial() {
    // A temporary file removes itself when it goes.
    description_.reset();
    partial_.reset();
}

// ---- the set

namespace {

// A file of the set moved aside under a name of its own while the new set goes in.
struct Aside {
    QString name;
    QString moved;
};

// Moves the existing files aside; on failure the ones moved come back and the error passes on.
std::vector<Aside> moveAside(const QStringList& names) {
    std::vector<Aside> aside;
    try {
        for (const QString& name : names) {
            if (!QFileInfo::exists(name)) continue;
            QTemporaryFile slot(name + QStringLiteral(".XXXXXX.old"));
            if (!slot.open()) throw core::Exception(QStringLiteral("Невозможно создать файл ") + name);
            slot.close();
            moveInPlace(name, slot.fileName());
            slot.setAutoRemove(false);
            aside.push_back({name, slot.fileName()});
        }
    } catch (...) {
        for (const Aside& a : aside) os::renameOver(a.moved, a.name);
        throw;
    }
    return aside;
}

}  // namespace

bool exportSet(const std::vector<ExportDS2dBaseTable*>& files) {
    // Every question first: one No stops before anything is written.
    for (ExportDS2dBaseTable* f : files)
        if (!f->prepareFolder()) return false;
    for (ExportDS2dBaseTable* f : files)
        if (!f->confirmReplace()) return false;
    const auto discardAll = [&files] {
        for (ExportDS2dBaseTable* f : files) f->discardPartial();
    };
    try {
        for (ExportDS2dBaseTable* f : files) f->writePartial();
    } catch (...) {
        discardAll();
        throw;
    }
    // All written: the older set steps aside whole, the new one comes in whole, or the older one comes
    // back.
    QStringList names;
    for (ExportDS2dBaseTable* f : files) names << f->finalFileNames();
    std::vector<Aside> aside;
    try {
        aside = moveAside(names);
    } catch (...) {
        discardAll();
        throw;
    }
    try {
        for (ExportDS2dBaseTable* f : files) f->putInPlace();
    } catch (...) {
        discardAll();
        for (const QString& name : names) QFile::remove(name);
        for (const Aside& a : aside) os::renameOver(a.moved, a.name);
        throw;
    }
    for (const Aside& a : aside) QFile::remove(a.moved);
    return true;
}

void ExportDS2dBaseTable::copyRows() {
    // Each column's table field is found once, not by its name for every value. The rows are read in
    // place, by position, without a copy of a value and without moving the current row through them;
    // the views of the rows do not follow.
    const int columns = dataSet_->fieldCount();
    std::vector<int> fieldNo(columns, 0);
    for (int c = 0; c < columns; ++c) fieldNo[c] = table_->GetFieldNo(dataSet_->field(c)->fieldName());
    const data::ControlsDisabled quiet(*dataSet_);
    dataSet_->checkBrowseMode();
    dataSet_->fetchAll();
    const int rows = dataSet_->recordCount();
    for (int r = 0; r < rows; ++r) {
        table_->Append();
        const core::Variant* values = dataSet_->rowValuesAt(r);
        for (int c = 0; c < columns; ++c) {
            const core::Variant& value = values[c];
            const QString* text = value.textIf();
            if (value.isEmpty() || (text && text->isEmpty())) continue;
            if (fieldNo[c] > 0)
                table_->SetFieldDataSmart(fieldNo[c], value);
            else
                table_->SetFieldDataSmart(dataSet_->field(c)->fieldName(),
                                          value);  // refuses the unknown name
        }
        table_->Post();
    }
    // The set ends where a walk through it ends, as its callers have always found it.
    dataSet_->last();
}

QString ExportDS2dBaseTable::fieldTypeName(Dbf::TFLDType type) {
    switch (type) {
        case Dbf::TFLDType::bfBoolean:
            return QStringLiteral("Boolean");
        case Dbf::TFLDType::bfDate:
            return QStringLiteral("bfDate");
        case Dbf::TFLDType::bfFloat:
            return QStringLiteral("bfFloat");
        case Dbf::TFLDType::bfNumber:
            return QStringLiteral("bfNumber");
        case Dbf::TFLDType::bfString:
            return QStringLiteral("bfString");
        case Dbf::TFLDType::bfUnkown:
            return QStringLiteral("bfUnknown");
    }
    throw core::Exception(QStringLiteral("DB field type not found."));
}

QString ExportDS2dBaseTable::descriptionFileName() const {
    return getFolder() + tableName_ + QStringLiteral(".txt");
}

std::unique_ptr<QTemporaryFile> ExportDS2dBaseTable::writeDescriptionHeader(Dbf::TDbf& table) {
    auto file = std::make_unique<QTemporaryFile>(getFolder() + QStringLiteral(".") + tableName_ +
                                                 QStringLiteral(".XXXXXX.txt"));
    // Without its description the export is still whole.
    if (!file->open()) return nullptr;
    // A temporary file is private to its owner; the description is read by whoever reads the table.
    file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                         QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    QString out = QStringLiteral("TABLE: '%1'").arg(tableName_) + QStringLiteral("\n") + kRule +
                  QStringLiteral("\nFIELDS:\n") + kRule + QStringLiteral("\n");
    for (int i = 1; i <= table.FieldCount(); ++i) {
        out += QStringLiteral("NAME:\t%1\n").arg(table.GetFieldName(i));
        out += QStringLiteral("TYPE:\t%1\n").arg(fieldTypeName(table.GetFieldType(i)));
        out += QStringLiteral("SIZE:\t%1\n").arg(table.GetFieldSize(i));
        out += QStringLiteral("PREC:\t%1\n").arg(table.GetFieldPrecision(i));
        out += kRule + QStringLiteral("\n");
    }
    writeText(*file, out);
    return file;
}

void ExportDS2dBaseTable::writeDescriptionData(QFile* file, Dbf::TDbf* table) {
    if (!file || !table) return;
    QString out = QStringLiteral("\nDATA:\n") + kRule;
    for (int k = 1; k <= table->RecordCount(); ++k) {
        table->GoToRecord(k);
        out += QStringLiteral("\n%1:\t").arg(k);
        for (int i = 1; i <= table->FieldCount(); ++i) out += table->GetFieldData(i).trimmed() + u'\t';
    }
    out += QStringLiteral("\n") + kRule;
    writeText(*file, out);
    if (table->RecordCount() > 0) table->First();
}

void ExportDS2dBaseTable::addIdField(const QString& name) {
    table_->AddFieldDefs(name, Dbf::TFLDType::bfNumber, 15, 0);
}

void ExportDS2dBaseTable::addStringField(const QString& name, int size) {
    table_->AddFieldDefs(name, Dbf::TFLDType::bfString, static_cast<quint8>(size), 0);
}

void ExportDS2dBaseTable::addMoneyField(const QString& name) {
    table_->AddFieldDefs(name, Dbf::TFLDType::bfNumber, 15, 2);
}

void ExportDS2dBaseTable::addDateField(const QString& name) {
    table_->AddFieldDefs(name, Dbf::TFLDType::bfDate, 8, 0);
}

// ---- the six files

void ExportContracts2DBF::defineFields() {
    addIdField(QStringLiteral("FILIAL_N"));
    addIdField(QStringLiteral("ID_CONTR"));
    addStringField(QStringLiteral("CONTR_N"), 80);
    addDateField(QStringLiteral("CONTR_DATE"));
    addMoneyField(QStringLiteral("CONTR_SUM"));
}

void ExportOperations2DBF::defineFields() {
    addIdField(QStringLiteral("FILIAL_N"));
    addIdField(QStringLiteral("ID_OP"));
    addIdField(QStringLiteral("ID_CONTR"));
    addDateField(QStringLiteral("OP_DATE"));
    for (const char* name :
         {"PAY_SUM", "PAY_PRC", "PAY_STRG", "PAY_PEN", "DBT_SUM", "DBT_PRC", "DBT_STRG", "DBT_PEN"})
        addMoneyField(QLatin1String(name));
}

void ExportServices2DBF::defineFields() {
    for (const char* name : {"FILIAL_N", "ID_SERV", "ID_CONTR", "ID_OP", "ID_EVENT", "ID_SERVICE"})
        addIdField(QLatin1String(name));
    addDateField(QStringLiteral("SERV_DATE"));
    addStringField(QStringLiteral("SERV_NAME"), 254);
    addMoneyField(QStringLiteral("SERV_SUM"));
}

void ExportSales2DBF::defineFields() {
    addIdField(QStringLiteral("FILIAL_N"));
    addIdField(QStringLiteral("ID_CONTR"));
    addDateField(QStringLiteral("SALE_DATE"));
    for (const char* name : {"SALE_SUM", "BACK_SUM", "DBT_SUM", "DBT_PRC", "DBT_STRG", "DBT_PEN", "BASE_SUM",
                             "PERC_SUM", "STRG_SUM", "PEN_SUM"})
        addMoneyField(QLatin1String(name));
}

void ExportDebts2DBF::defineFields() {
    addIdField(QStringLiteral("FILIAL_N"));
    addIdField(QStringLiteral("ID_CONTR"));
    addDateField(QStringLiteral("DUMP_DATE"));
    for (const char* name : {"DBT_SUM", "DBT_PRC", "DBT_STRG", "DBT_PEN"}) addMoneyField(QLatin1String(name));
}

void ExportClients2DBF::defineFields() {
    addIdField(QStringLiteral("FILIAL_N"));
    addIdField(QStringLiteral("ID_CONTR"));
    addStringField(QStringLiteral("CONTR_N"), 80);
    addDateField(QStringLiteral("CONTR_DATE"));
    addMoneyField(QStringLiteral("CONTR_SUM"));
    addStringField(QStringLiteral("CONTR_NOTE"), 254);
    addIdField(QStringLiteral("ID_CLIENT"));
    for (const char* name : {"CL_NAME", "CL_ADR", "CL_PHN", "CL_INF", "CL_INN", "CL_PSP_SN", "CL_PSP_NUM",
                             "CL_PSP_INF", "CL_PSP_DAT"})
        addStringField(QLatin1String(name), 254);
}

}  // namespace TolvDataDump
