// The file layout of a new table, field definitions, and how values are stored in the fields, read back
// by dbfread as well as by the component.
#include <QJsonArray>
#include <cmath>
#include <random>

#include "DbfFixture.h"
#include "DbfRead.h"
#include "platform/core/Formats.h"
#include "tests/support/ErrorText.h"

namespace {

using Dbf::TCodePage;
using Dbf::TFLDType;
using tolvtest::errorText;

// The tests share one shape: build a table with create() or define(), put values in, then compare
// the bytes on disk with hand-written ones. The bytes come from bytes() or record(). Several tests
// also open the file with a second TDbf or with dbfRead, so a mistake that the component makes in
// both writing and reading still shows. Record bytes start with the deletion flag, so the first
// field begins at offset 1, not 0.
class DbfFieldsTest : public tolvtest::DbfFixture {};

// One field of each of four types. A record takes 1 + 15 + 80 + 8 + 15 = 119 bytes, the leading 1
// being the deletion flag. Changing a width here changes the header bytes and the record length
// expected below.
const std::vector<tolvtest::FieldDef> kContractFields = {
    {"FILIAL_N", TFLDType::bfNumber, 15, 0},
    {"CONTR_N", TFLDType::bfString, 80},
    {"CONTR_DATE", TFLDType::bfDate, 8},
    {"CONTR_SUM", TFLDType::bfNumber, 15, 2},
};

TEST_F(DbfFieldsTest, ANewTableIsTheHeaderTheDescriptorsTheTerminatorAndTheEndByte) {
    auto t = create(kContractFields);
    EXPECT_TRUE(t->Active());
    EXPECT_EQ(t->FieldCount(), 4);
    EXPECT_EQ(t->RecordCount(), 0);
    EXPECT_EQ(t->RecNo(), 0);
    EXPECT_TRUE(t->IsEmpty());
    EXPECT_EQ(t->CodePage(), TCodePage::NONE);

    // The table is still open here, so a new table's header must already be in the file before
    // Close.
    const QByteArray b = bytes();
    // The size is 32 bytes of header, 4 descriptors of 32, the terminator and the end byte: 32 +
    // 128 + 1 + 1 = 162. The header length excludes the end byte, hence 161.
    ASSERT_EQ(b.size(), 162);
    // In order: the version byte 03; the date as year less 1900, month and day (6E is 110, so
    // 2010-04-01); a four-byte record count of 0; the header length A1 00 and the record length 77
    // 00, low byte first. The date is a fixed value, so the table's date must not follow the day
    // on which the test runs.
    EXPECT_EQ(b.left(12), QByteArray::fromHex("036E040100000000A1007700"));  // 161, 119
    EXPECT_EQ(b.mid(12, 20), QByteArray(20, '\0'));
    const struct {
        const char* name;
        char type;
        int size, precision;
    } descriptors[] = {{"FILIAL_N", 'N', 15, 0},
                       {"CONTR_N", 'C', 80, 0},
                       {"CONTR_DATE", 'D', 8, 0},
                       {"CONTR_SUM", 'N', 15, 2}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(descriptors[i].name);
        // Descriptors follow the 32-byte header with no gap, so descriptor i starts at 32 + 32 *
        // i; the third, CONTR_DATE, starts at 96. Here i counts from 0 while the component numbers
        // fields from 1, hence the i + 1 below.
        const QByteArray d = b.mid(32 + 32 * i, 32);
        EXPECT_EQ(d.left(11), QByteArray(descriptors[i].name).leftJustified(11, '\0'));
        EXPECT_EQ(d[11], descriptors[i].type);
        EXPECT_EQ(d.mid(12, 4), QByteArray(4, '\0'));
        // The size is an unsigned byte. Without the quint8 cast, a size above 127 would come out
        // negative where char is signed.
        EXPECT_EQ(int(quint8(d[16])), descriptors[i].size);
        EXPECT_EQ(int(quint8(d[17])), descriptors[i].precision);
        EXPECT_EQ(d.mid(18), QByteArray(14, '\0'));
        EXPECT_EQ(t->GetFieldName(i + 1), QLatin1String(descriptors[i].name));
        EXPECT_EQ(t->GetFieldSize(i + 1), descriptors[i].size);
        EXPECT_EQ(t->GetFieldPrecision(i + 1), descriptors[i].precision);
    }
    // The terminator comes right after the last descriptor, at 32 + 4 * 32 = 160. With no records,
    // the end byte is next.
    EXPECT_EQ(b[160], '\x0D');
    EXPECT_EQ(b[161], '\x1A');

    const QJsonObject read = tolvtest::dbfRead(path(), QStringLiteral("cp1251"));
    ASSERT_FALSE(read.contains(QStringLiteral("error")))
        << read[QStringLiteral("error")].toString().toStdString();
    EXPECT_EQ(read[QStringLiteral("numrecords")].toInt(), 0);
    EXPECT_EQ(read[QStringLiteral("headerlen")].toInt(), 161);
    EXPECT_EQ(read[QStringLiteral("recordlen")].toInt(), 119);
    EXPECT_EQ(read[QStringLiteral("language_driver")].toInt(), 0);
    EXPECT_EQ(read[QStringLiteral("date")].toString(), QStringLiteral("2010-04-01"));
    const QJsonArray expected{QJsonArray{"FILIAL_N", "N", 15, 0}, QJsonArray{"CONTR_N", "C", 80, 0},
                              QJsonArray{"CONTR_DATE", "D", 8, 0}, QJsonArray{"CONTR_SUM", "N", 15, 2}};
    EXPECT_EQ(read[QStringLiteral("fields")].toArray(), expected);
}

// Definitions are judged in AddFieldDefs, before a file is made. Members left out of a case are
// zero or empty, so a case without .error must be accepted and one without .storedPrecision must
// store 0 decimals. The limit is size - 2: at size 5, 3 decimals pass and 4 are refused, and at
// size 1 the limit is negative, so 1 decimal is refused.
TEST_F(DbfFieldsTest, FieldDefinitionsAreNamedSizedAndCheckedAsTheTypeWants) {
    const struct {
        const char* name;
        tolvtest::FieldDef def;
        QString error;  // empty: accepted
        QString storedName;
        int storedSize, storedPrecision;
    } cases[] = {
        {.name = "a long name is cut and upper-cased",
         .def = {"contract_number", TFLDType::bfString, 10},
         .storedName = "CONTRACT_N",
         .storedSize = 10},
        {.name = "a date is always 8", .def = {"D", TFLDType::bfDate, 3}, .storedName = "D", .storedSize = 8},
        {.name = "a logical is always 1",
         .def = {"L", TFLDType::bfBoolean, 9, 3},
         .storedName = "L",
         .storedSize = 1},
        {.name = "decimals up to size - 2",
         .def = {"N", TFLDType::bfNumber, 5, 3},
         .storedName = "N",
         .storedSize = 5,
         .storedPrecision = 3},
        {.name = "a float keeps its decimals",
         .def = {"F", TFLDType::bfFloat, 10, 4},
         .storedName = "F",
         .storedSize = 10,
         .storedPrecision = 4},
        {.name = "a text keeps no decimals",
         .def = {"C", TFLDType::bfString, 10, 4},
         .storedName = "C",
         .storedSize = 10},
        {.name = "decimals past size - 2",
         .def = {"N", TFLDType::bfNumber, 5, 4},
         .error = "AddFieldDefs: Недопустимое значение FldPrecision"},
        {.name = "a float's decimals past size - 2",
         .def = {"F", TFLDType::bfFloat, 1, 1},
         .error = "AddFieldDefs: Недопустимое значение FldPrecision"},
        {.name = "an empty text",
         .def = {"C", TFLDType::bfString, 0},
         .error = "AddFieldDefs: Недопустимый размер поля"},
        {.name = "an empty number",
         .def = {"N", TFLDType::bfNumber, 0},
         .error = "AddFieldDefs: Недопустимый размер поля"},
        {.name = "a type only read",
         .def = {"U", TFLDType::bfUnkown, 5},
         .error = "AddFieldDefs: Недопустимый тип поля"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The table starts without fields and the one definition is added inside errorText, so a
        // refusal is caught and compared as text. A new table for each case also keeps the field
        // number at 1.
        auto t = define({});
        const QString error = errorText([&] {
            t->AddFieldDefs(QString::fromUtf8(c.def.name), c.def.type, quint8(c.def.size),
                            quint8(c.def.precision));
        });
        if (!c.error.isEmpty()) {
            EXPECT_EQ(error, c.error);
            // A refused definition leaves the table with no fields, so the case ends before
            // CreateTable.
            continue;
        }
        ASSERT_EQ(error, QStringLiteral("<no error>"));
        t->CreateTable();
        EXPECT_EQ(t->GetFieldName(1), c.storedName);
        EXPECT_EQ(t->GetFieldSize(1), c.storedSize);
        EXPECT_EQ(t->GetFieldPrecision(1), c.storedPrecision);
        EXPECT_EQ(t->GetFieldType(1), c.def.type);
        // Names are found whatever their case: the stored name is upper-cased and looked up in
        // lower case. An unknown name gives 0, which cannot be mistaken for a field because
        // numbering starts at 1.
        EXPECT_EQ(t->GetFieldNo(c.storedName.toLower()), 1);
        EXPECT_EQ(t->GetFieldNo(QStringLiteral("NONE")), 0);
        EXPECT_EQ(bytes().mid(32, 11), c.storedName.toLatin1().leftJustified(11, '\0'));
        t->Close();
    }
}

// With the deletion flag at offset 0, the fields start at 1, 16, 24, 25, 35 and 50, and the record
// is 56 bytes long. The cases refer to these fields by number and the error texts quote their
// names and sizes, so order and widths must change together with them.
const std::vector<tolvtest::FieldDef> kValueFields = {
    {"SUM", TFLDType::bfNumber, 15, 2}, {"DAT", TFLDType::bfDate, 8},      {"FLAG", TFLDType::bfBoolean, 1},
    {"TXT", TFLDType::bfString, 10},    {"ID", TFLDType::bfNumber, 15, 0}, {"RATE", TFLDType::bfFloat, 6, 3},
};

// Numbers stand at the right of their field and texts at the left, with blanks filling the rest.
// Neither helper cuts a text longer than size, so an expected value that is too long fails the
// comparison and is not shortened to fit.
QByteArray right(int size, const QByteArray& text) {
    return text.rightJustified(size, ' ');
}

QByteArray left(int size, const QByteArray& text) {
    return text.leftJustified(size, ' ');
}

// SetFieldData takes text and converts it by the type of the field. The size is checked on what
// would be stored: 1234567890123 in SUM becomes 1234567890123.00, 16 characters for a field of 15,
// and the message quotes that converted text. Text is also where 2.5 for ID rounds up to 3,
// whereas the same number given as a double to SetFieldDataSmart rounds to 2.
TEST_F(DbfFieldsTest, TextsAreStoredInTheFormOfTheFieldsType) {
    // A four-digit year is refused for its length, 10 characters against 8, and the message quotes
    // the text as it was given. Only two-digit years fit, and they fall in 1951 to 2050: 51 is
    // stored as 1951 and 50 as 2050.
    const QString sizeError = QStringLiteral(
        "SetFieldData: Недопустимый размер данных\rТаблица: %1\rРяд: 1, \rПоле №2 - DAT\r    FieldSize:8\r"
        "    FieldType:D\r    Data: 05.01.2009\r    DataSize: 10");
    // Logical fields take words, not the stored letters: true and Yes give T, but a bare T fits
    // the field and is still stored as a blank. An unknown word longer than one byte is refused by
    // size. For Cyrillic text the size is in code page bytes, so the eight letters of the name
    // take 8 of the 10 bytes and leave two blanks.
    const struct {
        const char* name;
        int field;
        QString text;
        QByteArray stored;  // empty: refused with the error
        QString error;
        // This separator is in force while the case runs. The file holds a point in either
        // setting, and a point in the text is accepted even under a comma separator.
        QChar separator = u'.';
    } cases[] = {
        {.name = "money", .field = 1, .text = "12.5", .stored = right(15, "12.50")},
        {.name = "no money", .field = 1, .text = "", .stored = right(15, "")},
        {.name = "negative money", .field = 1, .text = "-0.5", .stored = right(15, "-0.50")},
        {.name = "money with trailing blanks", .field = 1, .text = "7   ", .stored = right(15, "7.00")},
        {.name = "money under a comma separator",
         .field = 1,
         .text = "12.5",
         .stored = right(15, "12.50"),
         .separator = u','},
        {.name = "not a number",
         .field = 1,
         .text = "abc",
         .error = "SetFieldData: Ошибка данных - Ряд: 1, Поле: 1"},
        {.name = "a comma where the separator is a point",
         .field = 1,
         .text = "12,5",
         .error = "SetFieldData: Ошибка данных - Ряд: 1, Поле: 1"},
        {.name = "a date this century", .field = 2, .text = "05.01.09", .stored = "20090105"},
        {.name = "a date of the last century", .field = 2, .text = "05.01.51", .stored = "19510105"},
        {.name = "the window's last year", .field = 2, .text = "31.12.50", .stored = "20501231"},
        {.name = "a four-digit year", .field = 2, .text = "05.01.2009", .error = sizeError.arg(path())},
        {.name = "a day that is not",
         .field = 2,
         .text = "32.01.09",
         .error = "SetFieldData: Ошибка данных - Ряд: 1, Поле: 2"},
        {.name = "a short date",
         .field = 2,
         .text = "5.1.09",
         .error = "SetFieldData: Ошибка данных - Ряд: 1, Поле: 2"},
        {.name = "true", .field = 3, .text = "true", .stored = "T"},
        {.name = "Yes", .field = 3, .text = "Yes", .stored = "T"},
        {.name = "False", .field = 3, .text = "False", .stored = "F"},
        {.name = "no", .field = 3, .text = "no", .stored = "F"},
        {.name = "a bare T", .field = 3, .text = "T", .stored = " "},
        {.name = "FALSE and a blank", .field = 3, .text = "FALSE ", .stored = "F"},
        {.name = "a longer logical text",
         .field = 3,
         .text = "maybe!",
         .error = "SetFieldData: Недопустимый размер данных\rТаблица: " + path() +
                  "\rРяд: 1, \rПоле №3 - FLAG\r    FieldSize:1\r    FieldType:L\r    Data: maybe!\r    "
                  "DataSize: 6"},
        {.name = "a text", .field = 4, .text = "abc", .stored = left(10, "abc")},
        {.name = "a text that fills the field", .field = 4, .text = "abcdefghij", .stored = "abcdefghij"},
        {.name = "a text too long",
         .field = 4,
         .text = "abcdefghijk",
         .error = "SetFieldData: Недопустимый размер данных\rТаблица: " + path() +
                  "\rРяд: 1, \rПоле №4 - TXT\r    FieldSize:10\r    FieldType:C\r    Data: abcdefghijk\r    "
                  "DataSize: 11"},
        {.name = "Cyrillic counts in bytes",
         .field = 4,
         .text = "Іваненко",
         .stored = QByteArray::fromHex("B2E2E0EDE5EDEAEE2020")},
        {.name = "an identifier", .field = 5, .text = "1234", .stored = right(15, "1234")},
        {.name = "decimals of an identifier rounded", .field = 5, .text = "2.5", .stored = right(15, "3")},
        {.name = "a number the decimals push past the field",
         .field = 1,
         .text = "1234567890123",
         .error = "SetFieldData: Недопустимый размер данных\rТаблица: " + path() +
                  "\rРяд: 1, \rПоле №1 - SUM\r    FieldSize:15\r    FieldType:N\r    Data: "
                  "1234567890123.00\r    DataSize: 16"},
        {.name = "a float", .field = 6, .text = "1.5", .stored = " 1.500"},
        {.name = "a float too large",
         .field = 6,
         .text = "123",
         .error = "SetFieldData: Недопустимый размер данных\rТаблица: " + path() +
                  "\rРяд: 1, \rПоле №6 - RATE\r    FieldSize:6\r    FieldType:F\r    Data: 123.000\r    "
                  "DataSize: 7"},
        {.name = "a field that is not",
         .field = 7,
         .text = "1",
         .error = "SetFieldData: Неверный номер поля: 7"},
        {.name = "field zero", .field = 0, .text = "1", .error = "SetFieldData: Неверный номер поля: 0"},
    };
    auto t = create(kValueFields);
    // One record serves all the cases, which is why the expected messages name row 1 throughout.
    t->Append();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The separator has to be in place before SetFieldData parses the text. It is scoped to
        // one pass of the loop, so a comma set by one case does not reach the next.
        core::ScopedDecimalSeparator separator(c.separator);
        // Clearing first keeps a value from an earlier case, or from a refused one that never got
        // to Post, out of this one.
        t->ClearFields();
        t->SetFieldData(2, QStringLiteral("01.01.01"));  // something to be replaced or kept
        const QString error = errorText([&] { t->SetFieldData(c.field, c.text); });
        if (!c.error.isEmpty()) {
            EXPECT_EQ(error, c.error);
            continue;
        }
        ASSERT_EQ(error, QStringLiteral("<no error>"));
        EXPECT_TRUE(t->Modified());
        t->Post();
        EXPECT_FALSE(t->Modified());
        // The offset starts at 1 to pass the deletion flag, then adds the widths of the fields
        // before this one: for field 4, 1 + 15 + 8 + 1 = 25.
        int offset = 1;
        for (int f = 1; f < c.field; ++f) offset += t->GetFieldSize(f);
        EXPECT_EQ(record(1).mid(offset, t->GetFieldSize(c.field)), c.stored);
        // The record keeps its 56 bytes whatever was stored; a value that stretched or shortened
        // it would shift the fields after it.
        EXPECT_EQ(record(1).size(), 1 + 15 + 8 + 1 + 10 + 15 + 6);
    }
}

// SetFieldDataSmart takes typed values and finds the field by name, in any case, as the lower-case
// "sum" shows. Doubles on a half go to the even neighbour: 2.5 gives 2 and 3.5 gives 4; with two
// decimals 0.125 is 12.5 hundredths and gives 0.12, while 0.375 is 37.5 and gives 0.38. These
// halves are exact in binary, so no representation error blurs the result.
TEST_F(DbfFieldsTest, ValuesOfEveryKindAreRoundedAndWrittenByTheField) {
    // A date given as a value keeps its full year, so 1949 and 2051 are stored as they are
    // although two-digit text cannot reach them. In a text field the same 1949 date becomes
    // 05.01.49 and loses its century. A currency counts ten-thousandths: 15005000 is 1500.5. The
    // size check again sees the decimals: 1e13 in SUM is 14 digits, a point and two zeros, 17
    // characters for 15.
    const struct {
        const char* name;
        const char* field;
        core::Variant value;
        QByteArray stored;
        QString error;
    } cases[] = {
        {.name = "a half to the even below", .field = "ID", .value = 2.5, .stored = right(15, "2")},
        {.name = "a half to the even above", .field = "ID", .value = 3.5, .stored = right(15, "4")},
        {.name = "money", .field = "SUM", .value = 2.5, .stored = right(15, "2.50")},
        {.name = "a half cent down", .field = "SUM", .value = 0.125, .stored = right(15, "0.12")},
        {.name = "a half cent up", .field = "SUM", .value = 0.375, .stored = right(15, "0.38")},
        {.name = "a loan sum", .field = "SUM", .value = 1500.5, .stored = right(15, "1500.50")},
        {.name = "a currency",
         .field = "sum",
         .value = core::Currency{15005000},
         .stored = right(15, "1500.50")},
        {.name = "an integer", .field = "ID", .value = 1234, .stored = right(15, "1234")},
        {.name = "a large integer",
         .field = "ID",
         .value = qint64(123456789012345),
         .stored = "123456789012345"},
        {.name = "an integer in money", .field = "SUM", .value = -7, .stored = right(15, "-7.00")},
        {.name = "a numeric text", .field = "SUM", .value = "12.5", .stored = right(15, "12.50")},
        {.name = "a date", .field = "DAT", .value = core::DateTime::encode(2009, 1, 5), .stored = "20090105"},
        {.name = "a date before the window",
         .field = "DAT",
         .value = core::DateTime::encode(1949, 1, 5),
         .stored = "19490105"},
        {.name = "a date with a time",
         .field = "DAT",
         .value = core::DateTime::encode(2051, 12, 31, 23, 59),
         .stored = "20511231"},
        {.name = "a date in a text field",
         .field = "TXT",
         .value = core::DateTime::encode(1949, 1, 5),
         .stored = left(10, "05.01.49")},
        {.name = "false", .field = "FLAG", .value = false, .stored = "F"},
        {.name = "true", .field = "FLAG", .value = true, .stored = "T"},
        {.name = "a text",
         .field = "TXT",
         .value = "Іванов",
         .stored = QByteArray::fromHex("B2E2E0EDEEE220202020")},
        {.name = "a field that is not",
         .field = "NOPE",
         .value = 1,
         .error = "SetFieldData: Неверное имя поля: NOPE"},
        {.name = "a number past the field",
         .field = "ID",
         .value = 1e15,
         .error = "SetFieldData: Недопустимый размер данных\rТаблица: " + path() +
                  "\rРяд: 1, \rПоле №5 - ID\r    FieldSize:15\r    FieldType:N\r    Data: 1000000000000000\r "
                  "   DataSize: 16"},
        {.name = "money whose decimals pass the field",
         .field = "SUM",
         .value = 1e13,
         .error =
             "SetFieldData: Недопустимый размер данных\rТаблица: " + path() +
             "\rРяд: 1, \rПоле №1 - SUM\r    FieldSize:15\r    FieldType:N\r    Data: 10000000000000.00\r "
             "   DataSize: 17"},
        {.name = "an integer in a float", .field = "RATE", .value = 12, .stored = "12.000"},
        {.name = "an integer past a float",
         .field = "RATE",
         .value = 123,
         .error = "SetFieldData: Недопустимый размер данных\rТаблица: " + path() +
                  "\rРяд: 1, \rПоле №6 - RATE\r    FieldSize:6\r    FieldType:F\r    Data: 123.000\r "
                  "   DataSize: 7"},
    };
    auto t = create(kValueFields, TCodePage::ANSI);
    t->Append();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        t->ClearFields();
        const QString error = errorText([&] { t->SetFieldDataSmart(QString::fromUtf8(c.field), c.value); });
        if (!c.error.isEmpty()) {
            EXPECT_EQ(error, c.error);
            continue;
        }
        ASSERT_EQ(error, QStringLiteral("<no error>"));
        t->Post();
        // GetFieldNo turns the name into the number that the offset loop needs. Only accepted
        // cases get here, so the name is known and the result is not 0.
        const int i = t->GetFieldNo(QString::fromUtf8(c.field));
        int offset = 1;
        for (int f = 1; f < i; ++f) offset += t->GetFieldSize(f);
        EXPECT_EQ(record(1).mid(offset, t->GetFieldSize(i)), c.stored);
    }
}

// A number is stored in the digits the platform's fixed format gives the value rounded to the field's
// decimals: checked for numbers of every magnitude below the 15 digits, both signs, halves and
// neighbours of halves, whole numbers and doubles, in fields of 0 to 6 decimals.
TEST_F(DbfFieldsTest, NumbersOfEveryMagnitudeAreStoredInTheirFixedDigits) {
    const std::vector<int> decimals = {0, 1, 2, 3, 4, 6};
    std::vector<tolvtest::FieldDef> defs;
    std::vector<QByteArray> names;
    // The names are N0, N1, N2, N3, N4 and N6. All of them are built before the definitions,
    // because constData() below points into their buffers; names must stay unchanged while defs is
    // in use.
    for (int d : decimals) names.push_back("N" + QByteArray::number(d));
    for (size_t f = 0; f < decimals.size(); ++f)
        defs.push_back({names[f].constData(), TFLDType::bfNumber, 20, decimals[f]});
    auto t = create(defs, TCodePage::ANSI);
    // The digits as the fixed format writes them, with the file's point.
    const auto expected = [](double value, int d) {
        const double scale = std::pow(10.0, d);
        // Rounding is done on the scaled double, with halves going to even in the default rounding
        // mode. The product itself can fall to one side of a half: 1.005 * 100 comes out just
        // under 100.5, so two decimals give 1.00. Rounding from the decimal digits instead would
        // give other results for such values.
        const double rounded = std::nearbyint(value * scale) / scale;
        QString text = core::formatFixed(rounded, d);
        // formatFixed writes the platform's separator but the file holds a point. With 0 decimals
        // there is no separator to change.
        if (d > 0) text.replace(core::formats().decimalSeparator, u'.');
        return QByteArray(20 - text.size(), ' ') + text.toLatin1();
    };
    // The seed is fixed so that a failing value turns up again on the next run.
    std::mt19937_64 random(20240531);
    // Picked by hand: both zeros, exact halves, decimals such as 2.675 that a double cannot hold
    // exactly, and a value with 14 nines. The entries without a point are ints, so the integer
    // path is tested along with the double one.
    std::vector<core::Variant> values = {0.0,   -0.0,  0.5,    -0.5,  0.005,         0.015,
                                         2.675, 1.005, -1.005, 0.125, 999999999.995, 99999999999999.0,
                                         1e-7,  123,   -123,   0,     2147483647};
    for (int n = 0; n < 3000; ++n) {
        // The exponent is drawn evenly, not the number, so small magnitudes appear as often as
        // large ones. Drawing evenly up to 1e14 would leave hardly any values below 1.
        const double magnitude = std::pow(10.0, std::uniform_real_distribution<double>(-7, 14)(random));
        const double v = (random() % 2 ? -1 : 1) * magnitude;
        values.push_back(v);
        // Neighbours of a half of the last decimal, where rounding turns.
        const double half = (std::floor(v * 100) + 0.5) / 100;
        // The closest double on the zero side of the half, so one step of precision separates it
        // from the value pushed next.
        values.push_back(std::nextafter(half, 0.0));
        values.push_back(half);
        // The remainder runs from 0 to 2000000, so the result lies between -1000000 and 1000000.
        // The cast comes before the subtraction because random() is unsigned and would wrap below
        // zero.
        values.push_back(static_cast<int>(random() % 2000001) - 1000000);
    }
    int k = 0;
    for (const core::Variant& value : values) {
        t->Append();
        ++k;
        for (size_t f = 0; f < decimals.size(); ++f) {
            // A number that takes more than the field is refused, never stored: only the others count.
            if (std::fabs(value.toDouble()) * std::pow(10.0, decimals[f]) >= 1e15) continue;
            t->SetFieldDataSmart(static_cast<int>(f) + 1, value);
        }
        t->Post();
    }
    // All records are written before any is checked, and the table is closed first, so the
    // comparison sees the finished file.
    t->Close();
    k = 0;
    for (const core::Variant& value : values) {
        ++k;
        SCOPED_TRACE(QString::number(value.toDouble(), 'g', 17).toStdString());
        const QByteArray stored = record(k);
        for (size_t f = 0; f < decimals.size(); ++f) {
            // This must be the same condition as in the writing loop, since a field skipped there
            // was never set and holds no digits to compare. For 99999999999999.0 the fields with 0
            // and 1 decimals count, and from 2 decimals on the product passes 1e15.
            if (std::fabs(value.toDouble()) * std::pow(10.0, decimals[f]) >= 1e15) continue;
            // Each field is 20 bytes wide, so field f, counted from 0, starts at 1 + 20 * f, after
            // the deletion flag.
            ASSERT_EQ(stored.mid(1 + 20 * static_cast<int>(f), 20), expected(value.toDouble(), decimals[f]))
                << decimals[f] << " decimals";
        }
    }
}

// A date is stored as the calendar has its day: checked against QDate for the first and last years a
// date field holds, the zero date, leap days, times of day on either side of it (one that rounds up to
// midnight belongs to the next day) and random days between; a day outside those years is refused and
// the field keeps what it had.
TEST_F(DbfFieldsTest, DatesAreStoredAsTheCalendarHasTheirDays) {
    // TAG is never set. It only lengthens the record to 1 + 8 + 3 = 12 bytes, the step used when
    // the file is read back below.
    auto t = create({{"D", TFLDType::bfDate, 8}, {"TAG", TFLDType::bfString, 3}});
    std::vector<double> days;
    const auto span = [&days](QDate from, int count) {
        const double first = core::DateTime::fromDate(from).value();
        for (int d = 0; d < count; ++d) days.push_back(first + d);
    };
    // The runs cover the first years from 1000, the days around the zero date, and the end of
    // February in 1951 and 2100, which have no 29th, and in 2000, which has one. The last run is
    // 306 days from 1 March 9998 plus the 365 of 9999, 671 in all, so it ends exactly on
    // 31.12.9999.
    span(QDate(1000, 1, 1), 800);
    span(QDate(1899, 12, 1), 100);
    span(QDate(1951, 2, 20), 20);
    span(QDate(2000, 2, 20), 20);
    span(QDate(2100, 2, 20), 20);
    span(QDate(9998, 3, 1), 671);
    // Below zero the fraction is a time of day and does not move the day back: -328716.5 is still
    // the first day of year 1000. Rounding down would make it -328717, which is refused below.
    for (double v : {-1.25, -0.5, -0.0001, 0.9999999999, 45000.75, -328716.5, -328715.99999999999})
        days.push_back(v);
    std::mt19937_64 random(20261213);
    // The bounds are the first and last days a date field holds, so every random value must be
    // accepted.
    for (int n = 0; n < 20000; ++n)
        days.push_back(std::uniform_real_distribution<double>(-328716, 2958465)(random));
    int k = 0;
    for (double v : days) {
        t->Append();
        ++k;
        t->SetFieldDataSmart(1, core::DateTime(v));
        t->Post();
    }
    const struct {
        const char* name;
        double value;
    } refused[] = {{"the last day before year 1000", -328717},
                   {"that day with a time", -328717.5},
                   {"year 10000's first day", 2958466},
                   {"the last moment of 9999 rounded up to midnight", 2958465.9999999999}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        t->Append();
        // A known date goes in first, so that after the refusal the field can be seen to have kept
        // it; the last loop of the test looks for 19000101 in these records.
        t->SetFieldDataSmart(1, core::DateTime(2.0));  // 1.1.1900
        // Only the start of the message is compared, as the rest names the row, which differs from
        // case to case.
        EXPECT_TRUE(errorText([&] {
                        t->SetFieldDataSmart(1, core::DateTime(r.value));
                    }).startsWith(QStringLiteral("SetFieldData: Ошибка данных")));
        t->Post();
    }
    t->Close();
    const QByteArray file = bytes();
    // Bytes 8 and 9 hold the header length, low byte first: 32 + 2 * 32 + 1 = 97 here. The quint8
    // casts keep a byte above 127 from turning negative before the two are joined.
    const int header = quint8(file[8]) | quint8(file[9]) << 8;
    // Records count from 1 and are 12 bytes long; the extra 1 passes the deletion flag. The whole
    // file was read once above, so more than 20000 records are checked without opening it again.
    const auto stored = [&](int n) { return file.mid(header + (n - 1) * 12 + 1, 8); };
    k = 0;
    for (double v : days) {
        ++k;
        ASSERT_EQ(stored(k), core::DateTime(v).date().toString(QStringLiteral("yyyyMMdd")).toLatin1())
            << QString::number(v, 'g', 17).toStdString();
    }
    // k goes on from the last accepted day, since the refused records were appended straight after
    // those.
    for (size_t r = 0; r < std::size(refused); ++r) EXPECT_EQ(stored(++k), QByteArray("19000101"));
}

// A text fills its field from the left in the table's code page, padded with blanks; its trailing
// blanks and control characters go, so a longer text whose tail they are fits; a longer one is refused
// and leaves the field as it was. Its neighbours are never touched.
TEST_F(DbfFieldsTest, TextsFillTheirFieldsToTheirSize) {
    // Each code page has its own bytes for the same letters, and a letter it lacks is replaced: in
    // OEM ґ is stored as A3, the byte of г. The character outside the basic plane is two UTF-16
    // units and becomes two question marks. A null text is not a refusal: it stores five blanks,
    // so its expected bytes are not empty.
    const struct {
        const char* name;
        QString text;
        QByteArray ansi, oem;  // the field's bytes; empty: refused
    } cases[] = {
        {.name = "shorter",
         .text = QStringLiteral("Їжак"),
         .ansi = "\xAF\xE6\xE0\xEA ",
         .oem = "\xF4\xA6\xA0\xAA "},
        {.name = "the field's size",
         .text = QStringLiteral("ґудзи"),
         .ansi = "\xB4\xF3\xE4\xE7\xE8",
         .oem = "\xA3\xE3\xA4\xA7\xA8"},
        {.name = "trailing blanks and controls",
         .text = QStringLiteral("Їж \t\r"),
         .ansi = "\xAF\xE6   ",
         .oem = "\xF4\xA6   "},
        {.name = "longer by its blanks",
         .text = QStringLiteral("ab   \n  "),
         .ansi = "ab   ",
         .oem = "ab   "},
        {.name = "a control inside", .text = QStringLiteral("a\tb"), .ansi = "a\tb  ", .oem = "a\tb  "},
        {.name = "outside the basic plane",
         .text = QString::fromUtf8("\xF0\x9F\x98\x80x"),
         .ansi = "??x  ",
         .oem = "??x  "},
        {.name = "nothing", .text = QString(), .ansi = "     ", .oem = "     "},
        {.name = "longer", .text = QStringLiteral("Їжачок"), .ansi = {}, .oem = {}},
    };
    for (TCodePage cp : {TCodePage::ANSI, TCodePage::OEM}) {
        auto t = create(
            {{"A", TFLDType::bfString, 3}, {"B", TFLDType::bfString, 5}, {"C", TFLDType::bfString, 3}}, cp);
        for (const auto& c : cases) {
            t->Append();
            t->SetFieldDataSmart(1, QStringLiteral("aaa"));
            t->SetFieldDataSmart(3, QStringLiteral("ccc"));
            // Field B starts out full, so a shorter text that failed to blank the tail would leave
            // some b's behind, and a refused text has something to keep.
            t->SetFieldDataSmart(2, QStringLiteral("bbbbb"));
            const QByteArray& expected = cp == TCodePage::ANSI ? c.ansi : c.oem;
            // The else further down belongs to this if: the gtest macro brings its own inner else,
            // so it does not capture the one written here.
            if (expected.isEmpty())
                EXPECT_TRUE(errorText([&] {
                                t->SetFieldDataSmart(2, c.text);
                            }).startsWith(QStringLiteral("SetFieldData: Недопустимый размер данных")))
                    << c.name;
            else
                t->SetFieldDataSmart(2, c.text);
            t->Post();
        }
        t->Close();
        int k = 0;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const QByteArray& expected = cp == TCodePage::ANSI ? c.ansi : c.oem;
            // The whole 12-byte record is compared, so a text in B that ran over into A or C would
            // fail here too.
            EXPECT_EQ(record(++k), " aaa" + (expected.isEmpty() ? QByteArray("bbbbb") : expected) + "ccc");
        }
    }
}

// What a code page lacks is lost on writing, not on reading. OEM has no Ukrainian І and stores a
// Latin I (49), and its euro sign becomes a question mark (3F); ANSI keeps both, as B2 and 88.
// That is why readBack differs between the cases and why reopening the table cannot bring the
// letter back.
TEST_F(DbfFieldsTest, TextsGoIntoTheTablesCodePageAndComeBackFromIt) {
    const struct {
        const char* name;
        TCodePage cp;
        int driver;
        const char* encoding;
        QByteArray stored;
        QString readBack;
    } cases[] = {
        {.name = "OEM",
         .cp = TCodePage::OEM,
         .driver = 0x26,
         .encoding = "cp866",
         .stored = QByteArray::fromHex("49A2A0ADAEA2") + "    " + QByteArray::fromHex("3F20") + "  " +
                   QByteArray::fromHex("87A5ACABEF"),
         .readBack = QStringLiteral("Iванов")},
        {.name = "ANSI",
         .cp = TCodePage::ANSI,
         .driver = 0x57,
         .encoding = "cp1251",
         .stored = QByteArray::fromHex("B2E2E0EDEEE2") + "    " + QByteArray::fromHex("8820") + "  " +
                   QByteArray::fromHex("C7E5ECEBFF"),
         .readBack = QStringLiteral("Іванов")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            auto t = create({{"NAME", TFLDType::bfString, 10},
                             {"SIGN", TFLDType::bfString, 4},
                             {"LAND", TFLDType::bfString, 5}},
                            c.cp);
            EXPECT_EQ(t->CodePage(), c.cp);
            t->Append();
            t->SetFieldDataSmart(QStringLiteral("NAME"), QStringLiteral("Іванов"));
            t->SetFieldDataSmart(QStringLiteral("SIGN"), QStringLiteral("€ "));
            t->SetFieldDataSmart(QStringLiteral("LAND"), QStringLiteral("Земля"));
            t->Post();
            // The replaced letter shows right after Post, before the table is reopened: the field
            // is read from its stored bytes, not from the text that was given.
            EXPECT_EQ(t->GetFieldData(1), c.readBack);
        }
        // Byte 29 of the header is the language driver, the only mark of the code page in the
        // file.
        EXPECT_EQ(int(quint8(bytes()[29])), c.driver);
        EXPECT_EQ(record(1), ' ' + c.stored);

        // No code page is set on this second table, so CodePage() can only come from the driver
        // byte in the file.
        Dbf::TDbf reopened;
        reopened.SetTableName(path());
        reopened.Open();
        EXPECT_EQ(reopened.CodePage(), c.cp);
        EXPECT_EQ(reopened.GetFieldData(1), c.readBack);
        EXPECT_EQ(reopened.GetFieldData(3), QStringLiteral("Земля"));
        reopened.Close();

        const QJsonObject read = tolvtest::dbfRead(path(), QLatin1String(c.encoding));
        ASSERT_FALSE(read.contains(QStringLiteral("error")))
            << read[QStringLiteral("error")].toString().toStdString();
        EXPECT_EQ(read[QStringLiteral("language_driver")].toInt(), c.driver);
        EXPECT_EQ(read[QStringLiteral("records")].toArray(),
                  (QJsonArray{QJsonArray{c.readBack, c.cp == TCodePage::OEM ? "?" : "€", "Земля"}}));
    }
}

// Without a mark the component still reads and writes Cyrillic as cp1251. The driver byte is
// changed in the file by hand, and the same text must come back each time.
TEST_F(DbfFieldsTest, AnUnmarkedTableReadsItsTextsAsStored) {
    {
        auto t = create({{"NAME", TFLDType::bfString, 6}});
        t->Append();
        t->SetFieldData(1, QStringLiteral("Іванов"));
        t->Post();
    }
    // Any driver byte other than the two marks leaves the table unmarked.
    for (const char driver : {'\0', '\x65', '\xC9'}) {
        SCOPED_TRACE(int(quint8(driver)));
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Only the driver byte is overwritten. The file has to be closed before the table is
        // opened, or the byte could still sit in QFile's buffer.
        f.seek(29);
        f.write(&driver, 1);
        f.close();
        Dbf::TDbf t;
        t.SetTableName(path());
        t.Open();
        EXPECT_EQ(t.CodePage(), TCodePage::NONE);
        EXPECT_EQ(t.GetFieldData(1), QStringLiteral("Іванов"));
        t.Close();
        // The encoding is passed explicitly, so the text that dbfread returns does not depend on
        // the driver byte under test.
        const QJsonObject read = tolvtest::dbfRead(path(), QStringLiteral("cp1251"));
        EXPECT_EQ(read[QStringLiteral("language_driver")].toInt(), int(quint8(driver)));
        EXPECT_EQ(read[QStringLiteral("records")].toArray(), QJsonArray{QJsonArray{"Іванов"}});
    }
}

// What is shown differs from what is stored. The blanks around x go on both sides for display,
// while the file keeps the leading two. The typed year 49 is stored as 2049 and shown as 49 again.
// A field never set is shown as an empty text, and numbers use the platform's separator at the
// moment of reading.
TEST_F(DbfFieldsTest, FieldsReadForDisplay) {
    auto t = create(kValueFields);
    t->Append();
    t->SetFieldData(1, QStringLiteral("1500.5"));
    t->SetFieldData(2, QStringLiteral("05.01.49"));
    t->SetFieldData(3, QStringLiteral("yes"));
    t->SetFieldData(4, QStringLiteral("  x  "));
    t->Post();
    EXPECT_EQ(t->GetFieldData(1), QStringLiteral("1500.50"));
    EXPECT_EQ(t->GetFieldData(2), QStringLiteral("05.01.49"));
    EXPECT_EQ(t->GetFieldData(3), QStringLiteral("True"));
    EXPECT_EQ(t->GetFieldData(4), QStringLiteral("x"));
    EXPECT_EQ(t->GetFieldData(5), QString());
    {
        core::ScopedDecimalSeparator comma(u',');
        EXPECT_EQ(t->GetFieldData(1), QStringLiteral("1500,50"));
    }
    // The table has six fields, so 9, 0, 7 and -1 cover both sides of the range 1 to 6. Each
    // getter puts its own name in front of the message.
    EXPECT_EQ(errorText([&] { t->GetFieldData(9); }), QStringLiteral("GetFieldData: Неверный номер поля: 9"));
    EXPECT_EQ(errorText([&] { t->GetFieldName(0); }), QStringLiteral("GetFieldName: Неверный номер поля: 0"));
    EXPECT_EQ(errorText([&] { t->GetFieldType(7); }), QStringLiteral("GetFieldType: Неверный номер поля: 7"));
    EXPECT_EQ(errorText([&] { t->GetFieldSize(-1); }),
              QStringLiteral("GetFieldSize: Неверный номер поля: -1"));
    EXPECT_EQ(errorText([&] { t->GetFieldPrecision(7); }),
              QStringLiteral("GetFieldPrecision: Неверный номер поля: 7"));
    t->Close();

    const QJsonObject read = tolvtest::dbfRead(path(), QStringLiteral("cp1251"));
    // dbfread drops only the trailing blanks, so it returns the two leading ones that the display
    // hides. The two numeric fields left blank come back as null, not as 0.
    EXPECT_EQ(read[QStringLiteral("records")].toArray(),
              (QJsonArray{QJsonArray{"1500.5", "2049-01-05", true, "  x", QJsonValue(), QJsonValue()}}));
    // The third argument asks for the fields unparsed, with their padding, which shows that blank
    // numbers are stored as 15 and 6 blanks.
    const QJsonObject raw = tolvtest::dbfRead(path(), QStringLiteral("cp1251"), true);
    EXPECT_EQ(raw[QStringLiteral("records")].toArray(),
              (QJsonArray{QJsonArray{"        1500.50", "20490105", "T", "  x       ", QString(15, u' '),
                                     "      "}}));
}

// The logical letters the file may hold, whoever wrote it.
TEST_F(DbfFieldsTest, LogicalLettersReadAsTrueFalseOrBlank) {
    auto t = create({{"FLAG", TFLDType::bfBoolean, 1}});
    // Append and Close, with no Post between them, must leave one record in the file for the
    // letters to be written into.
    t->Append();
    t->Close();
    // Upper and lower case letters mean the same. A question mark is shown as one blank, whereas a
    // blank in the file is shown as an empty text, so the two can still be told apart.
    const struct {
        char letter;
        QString shown;
    } cases[] = {{'T', "True"}, {'y', "True"}, {'F', "False"}, {'n', "False"}, {'?', " "}, {' ', ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letter);
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // One field makes the header 32 + 32 + 1 = 65 bytes, so the record starts at 65 with the
        // deletion flag and the letter is at 66.
        f.seek(65 + 1);
        f.write(&c.letter, 1);
        f.close();
        // A new table object for each letter, so that the value comes from the changed file and
        // not from a record read earlier.
        Dbf::TDbf r;
        r.SetTableName(path());
        r.Open();
        EXPECT_EQ(r.GetFieldData(1), c.shown);
    }
}

}  // namespace
