#pragma once
// One dBase III table file (no memo, no index) for the accounting package: created from field
// definitions, filled and read one current record at a time, packed and rewritten. Text fields are kept
// in the ANSI (cp1251) or the OEM (cp866) code page, marked in the header's language-driver byte.
// Buffered, appended records reach the file in batches and when the table closes (Close reports a failure
// to write them); unbuffered, every append and post reaches the file at once.

#include <QByteArray>
#include <QDate>
#include <QObject>
#include <QString>
#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "platform/os/FileStream.h"

namespace Dbf {

enum class TFLDType { bfBoolean = 0, bfDate = 1, bfFloat = 2, bfNumber = 3, bfString = 4, bfUnkown = 5 };

enum class TCodePage { ANSI = 0, OEM = 1, NONE = 2 };

// Every failure of the table.
class ED : public core::Exception {
public:
    using core::Exception::Exception;
};

class TDbf : public QObject {
    Q_OBJECT
public:
    // The record buffer's size, and so the longest record a table may have.
    static constexpr int kMaxRecordLength = 4000;
    // Up to this many decimals a number is stored from its scaled whole value.
    static constexpr int kExactDecimals = 15;
    // Today's date for the header's date of last update.
    using Clock = std::function<QDate()>;

    explicit TDbf(QObject* owner = nullptr);
    ~TDbf() override;

    const QString& TableName() const { return tableName_; }
    void SetTableName(const QString& name);
    bool Exclusive() const { return exclusive_; }
    void SetExclusive(bool on);
    bool Active() const { return active_; }
    void SetActive(bool on);
    bool Buffered() const { return buffered_; }
    // Holds appended records in memory for a table filled in one go; turned off, they are written.
    void SetBuffered(bool on);
    TCodePage CodePage() const { return codePage_; }
    int RecNo() const { return recNo_; }
    int FieldCount() const { return fieldCount_; }
    int RecordCount() const { return recordCount_; }
    bool Modified() const { return modified_; }
    void setClock(Clock clock);

    // Defining and creating (table closed).
    void AddFieldDefs(const QString& name, TFLDType type, quint8 size, quint8 precision);
    void CreateTable();

    void Open();
    void Close();
    void Refresh();

    // Moving: each writes a changed current record first.
    void First();
    void Last();
    void Next();
    void Prior();
    void GoToRecord(int n);
    bool IsBof() const { return recNo_ == 1; }
    bool IsEof() const { return recNo_ == recordCount_; }
    bool IsEmpty() const { return recordCount_ < 1; }

    void Append();
    void Insert();
    void Post();
    void Cancel();
    void ClearFields();
    void SetDeleteStatus(bool deleted);
    bool GetDeleteStatus() const;

    QString GetFieldName(int i) const;
    int GetFieldNo(const QString& name) const;
    TFLDType GetFieldType(int i) const;
    int GetFieldSize(int i) const;
    int GetFieldPrecision(int i) const;
    QString GetFieldData(int i) const;
    // The text is stored in the ANSI code page as it is (only its form is converted by the field type).
    void SetFieldData(int i, const QString& text);
    // A value of any kind; texts go into the table's code page.
    void SetFieldDataSmart(const QString& name, const core::Variant& value);
    // The same for the field of that number (1-based), as GetFieldNo gives it.
    void SetFieldDataSmart(int i, const core::Variant& value);

    QDate GetDbfDate() const;
    void SetDbfDate(const QDate& date);
    void SetCodePage(TCodePage cp);
    void EmptyTable();
    void PackTable();
    void RewriteTable();

    void ReadHeader();
    void WriteHeader();
    void ReadRecord();
    void WriteRecord();
    void ClearHeader();
    void clearFieldList();

    static QByteArray PadLeft(const QByteArray& text, int n);
    static QByteArray PadRight(const QByteArray& text, int n);
    static QByteArray TrimSpaces(const QByteArray& text);
    // Between the ANSI and the OEM bytes of a text, one byte for one.
    static void Translate(const QByteArray& source, QByteArray& result, bool toOem);

protected:
    // Puts the rewritten copy in place of the table; false when that failed.
    virtual bool replaceTableFile(const QString& copy, const QString& table);

private:
    using Descriptor = std::array<char, 32>;
    // The header's language-driver byte for each code page.
    static constexpr char kOemDriver = 0x26;
    static constexpr char kAnsiDriver = 0x57;

    void requireOpen(const char* operation) const;
    void requireRecords(const char* operation) const;
    void requireFieldNo(const char* operation, int i) const;
    int headerLength() const;
    int recordLength() const;
    void setRecordCountInImage(int count);
    qint64 recordOffset(int k) const;
    int fieldOffset(int i) const;
    QChar typeLetter(int i) const;
    QDate today() const;
    void readRecordAt(int k, char* buffer) const;
    bool writeRecordAt(int k, const char* buffer);
    // Writes the appended records held in memory, the file's end mark after them and the header with
    // the record count; the failure is the append's.
    void flushAppended();
    // Puts the date into the header image; raises for a date the header cannot hold.
    void stampDate(const QDate& date);
    void moveTo(int k);
    // Stores encoded bytes into a field (steps shared by both setters); `shown` is the text for messages.
    void setFieldBytes(int i, QByteArray bytes, const QString& shown);
    // Pads the bytes to the field's size by its type and puts them into the current record.
    void storeField(int i, const QByteArray& bytes);
    void storeField(int i, const char* data, qsizetype length);
    // Stores scaled / 10^decimals (scaled a whole number) into a numeric field in the digits the text
    // path gives that number, without formatting a double; false (nothing stored) where that path is
    // left to decide: a number of 15 digits or more, more decimals than kExactDecimals, a short field.
    bool storeScaled(int i, double scaled);
    // The field offsets within the record, from the field definitions.
    void layoutFields();
    // Stores a number into a numeric field formatted once, as the text path stores it after its round
    // trip through the text; false (nothing stored) where that path is left to decide or to refuse.
    bool storeNumber(int i, double value);
    QByteArray convertByType(int i, const QByteArray& bytes) const;
    [[noreturn]] void dataError(int i) const;

    QString tableName_;
    bool exclusive_ = false;
    bool buffered_ = false;
    bool active_ = false;
    TCodePage codePage_ = TCodePage::NONE;
    bool modified_ = false;
    int recNo_ = 0;
    int fieldCount_ = 0;
    int recordCount_ = 0;
    os::FileStream stream_;
    std::array<char, 32> header_{};
    std::vector<Descriptor> fields_;
    std::vector<int> offsets_;
    std::array<char, kMaxRecordLength> record_{};
    // The records appended and not yet written, from record appendedFrom_ on: an append costs no file
    // access of its own, and the header is written once per batch instead of once per record.
    QByteArray appended_;
    int appendedFrom_ = 1;
    // A held record was changed: the header's date follows the clock when the records are written.
    bool stampPending_ = false;
    Clock clock_;
};

}  // namespace Dbf
