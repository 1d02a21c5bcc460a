#pragma once
// Writes the rows of one dataset into a new dBase file of the accounting unload: the folder is prepared,
// replacing an existing file is confirmed, the fields are defined by the subclass of the file's kind, and
// the rows are copied column by column into fields of the same names. The file appears under its name
// only once every row is in it; optionally a plain-text description of the table is written beside it.

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <memory>
#include <utility>
#include <vector>

#include "DBF.h"
#include "kv_Translator.h"
#include "platform/data/Dataset.h"

namespace TolvDataDump {

// The questions about the export's folder and table, which the regulatory report's dBase export asks
// too: prepareFolderTexts("Message") ... under the keys that report's export has always used.
extern const kvtr::Texts prepareFolderTexts;

class ExportDS2dBaseTable {
public:
    // Raises core::Exception when no dataset is given. The folder may be empty (the program's folder).
    ExportDS2dBaseTable(const QString& folder, const QString& tableName, Dbf::TCodePage codePage,
                        data::Dataset* dataSet);
    virtual ~ExportDS2dBaseTable();
    ExportDS2dBaseTable(const ExportDS2dBaseTable&) = delete;
    ExportDS2dBaseTable& operator=(const ExportDS2dBaseTable&) = delete;

    // The folder, then the upper-cased table name and ".DBF".
    virtual QString getFileName() const;
    // The folder given, or the program's own folder; with a trailing separator.
    QString getFolder() const;
    // False (after an error box) when the folder neither exists nor can be made.
    bool prepareFolder();
    // False when the file exists and the user declines replacing it.
    bool confirmReplace();
    // True when the file was written; false when the folder or the user said no.
    bool exportTable();

    // The steps of the export, for a set written whole (exportSet): the rows written under a temporary
    // name beside the final one (a failure removes it), that file put under the final name (with its
    // description), or the temporary files removed.
    void writePartial();
    void putInPlace();
    void discardPartial();
    // The names the export puts in place: the table, and its description when one is written.
    QStringList finalFileNames() const;

    bool writeDescription() const { return writeDescription_; }
    void setWriteDescription(bool on) { writeDescription_ = on; }
    const QString& tableName() const { return tableName_; }
    Dbf::TCodePage codePage() const { return codePage_; }
    Dbf::TDbf& table() { return *table_; }

    // The word the description writes for a field type.
    static QString fieldTypeName(Dbf::TFLDType type);

protected:
    // Adds the file's field definitions; every file kind has its own.
    virtual void defineFields() {}

    void addIdField(const QString& name);
    void addStringField(const QString& name, int size);
    void addMoneyField(const QString& name);
    void addDateField(const QString& name);

    // Creates the description with its table and field part, under a name of its own beside the final
    // one until the export puts it in place; null when it cannot be created.
    std::unique_ptr<QTemporaryFile> writeDescriptionHeader(Dbf::TDbf& table);
    void writeDescriptionData(QFile* file, Dbf::TDbf* table);

private:
    QString descriptionFileName() const;
    void copyRows();

    QString folder_;
    QString tableName_;
    Dbf::TCodePage codePage_;
    std::unique_ptr<Dbf::TDbf> table_;
    data::Dataset* dataSet_;
    bool writeDescription_ = false;
    // Written and not yet in place.
    std::unique_ptr<QTemporaryFile> partial_;
    std::unique_ptr<QTemporaryFile> description_;
};

// Writes the files as one set, so that the folder never holds files of two unloads: every folder made
// and every replace question asked first (one No writes nothing), then every file written under a
// temporary name, then the older files moved aside and the new ones renamed into place. A failure at
// any step removes the temporary files and leaves the older set as it was. False when a folder or the
// user said no.
bool exportSet(const std::vector<ExportDS2dBaseTable*>& files);

// Contracts concluded in the period.
class ExportContracts2DBF : public ExportDS2dBaseTable {
public:
    using ExportDS2dBaseTable::ExportDS2dBaseTable;

protected:
    void defineFields() override;
};

// Operations of the period with the debts left after each.
class ExportOperations2DBF : public ExportDS2dBaseTable {
public:
    using ExportDS2dBaseTable::ExportDS2dBaseTable;

protected:
    void defineFields() override;
};

// Additional services paid in the period.
class ExportServices2DBF : public ExportDS2dBaseTable {
public:
    using ExportDS2dBaseTable::ExportDS2dBaseTable;

protected:
    void defineFields() override;
};

// Sales of the period.
class ExportSales2DBF : public ExportDS2dBaseTable {
public:
    using ExportDS2dBaseTable::ExportDS2dBaseTable;

protected:
    void defineFields() override;
};

// Debts at the end of the period.
class ExportDebts2DBF : public ExportDS2dBaseTable {
public:
    using ExportDS2dBaseTable::ExportDS2dBaseTable;

protected:
    void defineFields() override;
};

// The contracts of the other files with their clients.
class ExportClients2DBF : public ExportDS2dBaseTable {
public:
    using ExportDS2dBaseTable::ExportDS2dBaseTable;

protected:
    void defineFields() override;
};

}  // namespace TolvDataDump
