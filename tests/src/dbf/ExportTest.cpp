// The export of datasets into the unload's dBase files: the six layouts, the rows as the accounting
// package reads them (dbfread), the folder and the replace question, the description, and a failed export.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <functional>

#include "DbfRead.h"
#include "ExportDS2dBaseTable.h"
#include "kv_Translator.h"
#include "platform/core/CodePage.h"
#include "platform/data/MemTable.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/os/Program.h"
#include "tests/support/ErrorText.h"

namespace {

using core::Variant;
using Dbf::TCodePage;
using namespace TolvDataDump;
using tolvtest::errorText;

// The case of the name is kept, so a test can spell a column differently from the field in the
// file.
struct Column {
    const char* name;
    data::DataType type;
};

// An in-memory table like the dump sets give: named, typed, nullable columns.
std::unique_ptr<data::MemTable> dataset(const std::vector<Column>& columns,
                                        const std::vector<std::vector<Variant>>& rows) {
    // Values go in by position, so a row must follow the order of the columns. A shorter row
    // leaves the rest unset: {4} against five columns fills the first and leaves four null. The
    // table comes back open and standing on the last row posted, so the export has to go to the
    // first row itself.
    auto t = std::make_unique<data::MemTable>();
    for (const Column& c : columns)
        t->addField(QString::fromUtf8(c.name), c.type, c.type == data::DataType::String ? 254 : 0);
    t->open();
    for (const auto& row : rows) {
        t->append();
        for (size_t i = 0; i < row.size(); ++i) t->field(int(i))->setValue(row[i]);
        t->post();
    }
    return t;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    // A file that cannot be opened looks the same as an empty one here, so callers compare a size
    // or exact bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The records of a DOS-page file as dbfread reads them.
QJsonArray oemRecords(const QString& path) {
    const QJsonObject read = tolvtest::dbfRead(path, QStringLiteral("cp866"));
    // EXPECT and not ASSERT, whose bare return does not compile in a function that returns a
    // value.
    EXPECT_FALSE(read.contains(QStringLiteral("error")))
        << read[QStringLiteral("error")].toString().toStdString();
    return read[QStringLiteral("records")].toArray();
}

// The row of debts() after it has been exported and read back. Numbers are text in the reader's
// own form, so 1500.00 in the file is "1500.0" here. Tests compare with it to tell whether a file
// came from that table.
const QJsonArray kDebtRecords{QJsonArray{"3", "1234", "2010-03-31", "1500.0", "12.35", "0.0", "0.0"}};

// Each test gets a temporary folder of its own and scripted dialogs in place of real boxes:
// answers holds the replies to give, and shown collects the boxes that were asked for.
class ExportTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ui::ScriptedDialogs dialogs;
    // Declared after dialogs because it takes its address; members are destroyed in reverse order,
    // so it is gone before the object it points to.
    ui::ScopedDialogs installed{&dialogs};
    // The date the files are written on.
    static QDate writtenOn() { return QDate(2010, 4, 1); }

    QString folder() const { return dir.path(); }
    QString file(const QString& name) const { return dir.filePath(name); }
    // Hidden files are listed too, so a leftover temporary file with a dotted name would be
    // noticed. Sorting by name makes the list independent of the order of writing.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    template <class Export>
    bool run(Export& e) {
        // The date goes into the file header, so the clock is fixed before the export; with
        // today's date the byte comparisons would fail from one day to the next.
        e.table().setClock(&ExportTest::writtenOn);
        return e.exportTable();
    }

    // One row with a value for each of the seven debt fields. Currency counts ten-thousandths, so
    // 15000000 stands for 1500.00.
    std::unique_ptr<data::MemTable> debts() {
        return dataset({{"FILIAL_N", data::DataType::Integer},
                        {"ID_CONTR", data::DataType::LargeInt},
                        {"DUMP_DATE", data::DataType::Date},
                        {"DBT_SUM", data::DataType::Currency},
                        {"DBT_PRC", data::DataType::Float},
                        {"DBT_STRG", data::DataType::Currency},
                        {"DBT_PEN", data::DataType::Float}},
                       {{3, qint64(1234), core::DateTime::encode(2010, 3, 31), core::Currency{15000000},
                         12.35, core::Currency{0}, 0.0}});
    }
};

TEST_F(ExportTest, TheDebtFileIsByteForByteTheOneTheAccountingPackageReads) {
    auto rows = debts();
    ExportDebts2DBF e(folder(), QStringLiteral("DEBT"), TCodePage::OEM, rows.get());
    ASSERT_TRUE(run(e));
    EXPECT_TRUE(dialogs.shown.empty());
    const QByteArray b = fileBytes(file(QStringLiteral("DEBT.DBF")));
    // A 32-byte header, seven field descriptors of 32 bytes and a terminator make 257; one record
    // of 99 and the end mark bring it to 357.
    ASSERT_EQ(b.size(), 357);
    // After the version byte 03 comes the date 6E 04 01, which is 1900 + 110, April, the 1st. Then
    // follow one record, the header length 01 01 = 257 and the record length 63 00 = 99, all low
    // byte first. The language driver 26 stands at offset 29.
    EXPECT_EQ(b.left(32), QByteArray::fromHex("036E04010100000001016300") + QByteArray(17, '\0') +
                              QByteArray::fromHex("260000"));
    // The terminator is the last byte of the header and the end mark the last byte of the file;
    // the record lies between them at 257 to 355.
    EXPECT_EQ(b[256], '\x0D');
    EXPECT_EQ(b[356], '\x1A');
    // The record opens with its deletion flag, a blank for a live record. Numbers are
    // right-aligned in 15 characters and the date takes 8 digits: 1 + 6 * 15 + 8 = 99.
    EXPECT_EQ(b.mid(257, 99), QByteArray(" ") + "              3" + "           1234" + "20100331" +
                                  "        1500.00" + "          12.35" + "           0.00" +
                                  "           0.00");
    // No temporary file stays, and no text file appears, because a description was not asked for.
    EXPECT_EQ(files(), QStringList{QStringLiteral("DEBT.DBF")});
    // The table stays open on the final file.
    EXPECT_TRUE(e.table().Active());
    EXPECT_EQ(e.table().TableName(), file(QStringLiteral("DEBT.DBF")));
    EXPECT_EQ(e.table().RecordCount(), 1);

    // The bytes above pin the format; this reads the same file through a separate reader, to show
    // that another implementation takes it the same way.
    const QJsonObject read = tolvtest::dbfRead(file(QStringLiteral("DEBT.DBF")), QStringLiteral("cp866"));
    ASSERT_FALSE(read.contains(QStringLiteral("error")))
        << read[QStringLiteral("error")].toString().toStdString();
    EXPECT_EQ(read[QStringLiteral("language_driver")].toInt(), 0x26);
    EXPECT_EQ(read[QStringLiteral("numrecords")].toInt(), 1);
    EXPECT_EQ(read[QStringLiteral("records")].toArray(), kDebtRecords);
}

// Exports a set with no columns and no rows through each of the six classes. The file is then just
// header and end mark, and its field list must still be complete, which shows that the layout
// comes from the class and not from the dataset.
TEST_F(ExportTest, EachFileHasItsLayout) {
    using Make =
        std::function<std::unique_ptr<ExportDS2dBaseTable>(const QString&, TCodePage, data::Dataset*)>;
    // The tag carries the exporter class as an argument, so that the lambda can deduce it. The
    // function returned hides that class behind the common base, which lets one table hold all
    // six.
    auto make = [](auto tag) -> Make {
        using T = typename decltype(tag)::type;
        return [](const QString& name, TCodePage cp, data::Dataset* ds) {
            // The empty folder sends the file to the folder of the program, which the test sets to
            // the temporary one before the loop.
            return std::make_unique<T>(QString(), name, cp, ds);
        };
    };
    // The form in which dbfRead reports a field: name, type letter, width, decimals. These four
    // helpers keep the table below readable.
    const auto N = [](const char* n) { return QJsonArray{n, "N", 15, 0}; };
    const auto M = [](const char* n) { return QJsonArray{n, "N", 15, 2}; };
    const auto D = [](const char* n) { return QJsonArray{n, "D", 8, 0}; };
    const auto C = [](const char* n, int size) { return QJsonArray{n, "C", size, 0}; };
    // A header is 32 + 32 per field + 1, a record is 1 plus the field widths, and the size is the
    // header plus the end mark. CONTRACTS has five fields: 32 + 160 + 1 = 193, then 1 + 15 + 15 +
    // 80 + 8 + 15 = 134, and 193 + 1 = 194.
    const struct {
        const char* name;
        Make make;
        TCodePage cp;
        int header, record, size;
        QJsonArray fields;
    } cases[] = {
        {"CONTRACTS",
         make(std::type_identity<ExportContracts2DBF>{}),
         TCodePage::OEM,
         193,
         134,
         194,
         {N("FILIAL_N"), N("ID_CONTR"), C("CONTR_N", 80), D("CONTR_DATE"), M("CONTR_SUM")}},
        {"OPERATIONS",
         make(std::type_identity<ExportOperations2DBF>{}),
         TCodePage::ANSI,
         417,
         174,
         418,
         {N("FILIAL_N"), N("ID_OP"), N("ID_CONTR"), D("OP_DATE"), M("PAY_SUM"), M("PAY_PRC"), M("PAY_STRG"),
          M("PAY_PEN"), M("DBT_SUM"), M("DBT_PRC"), M("DBT_STRG"), M("DBT_PEN")}},
        {"SERVICES",
         make(std::type_identity<ExportServices2DBF>{}),
         TCodePage::OEM,
         321,
         368,
         322,
         {N("FILIAL_N"), N("ID_SERV"), N("ID_CONTR"), N("ID_OP"), N("ID_EVENT"), N("ID_SERVICE"),
          D("SERV_DATE"), C("SERV_NAME", 254), M("SERV_SUM")}},
        {"SALE",
         make(std::type_identity<ExportSales2DBF>{}),
         TCodePage::ANSI,
         449,
         189,
         450,
         {N("FILIAL_N"), N("ID_CONTR"), D("SALE_DATE"), M("SALE_SUM"), M("BACK_SUM"), M("DBT_SUM"),
          M("DBT_PRC"), M("DBT_STRG"), M("DBT_PEN"), M("BASE_SUM"), M("PERC_SUM"), M("STRG_SUM"),
          M("PEN_SUM")}},
        {"DEBT",
         make(std::type_identity<ExportDebts2DBF>{}),
         TCodePage::OEM,
         257,
         99,
         258,
         {N("FILIAL_N"), N("ID_CONTR"), D("DUMP_DATE"), M("DBT_SUM"), M("DBT_PRC"), M("DBT_STRG"),
          M("DBT_PEN")}},
        {"CONTR_CLIENTS",
         make(std::type_identity<ExportClients2DBF>{}),
         TCodePage::ANSI,
         545,
         2689,
         546,
         {N("FILIAL_N"), N("ID_CONTR"), C("CONTR_N", 80), D("CONTR_DATE"), M("CONTR_SUM"),
          C("CONTR_NOTE", 254), N("ID_CLIENT"), C("CL_NAME", 254), C("CL_ADR", 254), C("CL_PHN", 254),
          C("CL_INF", 254), C("CL_INN", 254), C("CL_PSP_SN", 254), C("CL_PSP_NUM", 254), C("CL_PSP_INF", 254),
          C("CL_PSP_DAT", 254)}},
    };
    // Without a folder the files go beside the program.
    os::setProgramFile(file(QStringLiteral("tolvanix")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto empty = dataset({}, {});
        // The name goes in as lower case, and the file name is still expected in upper case.
        auto e = c.make(QString::fromLatin1(c.name).toLower(), c.cp, empty.get());
        const QString path = file(QLatin1String(c.name) + QStringLiteral(".DBF"));
        EXPECT_EQ(e->getFileName(), path);
        e->table().setClock(&ExportTest::writtenOn);
        ASSERT_TRUE(e->exportTable());
        const QByteArray b = fileBytes(path);
        ASSERT_EQ(b.size(), c.size);
        // Both lengths are 16-bit with the low byte first. The cast to quint8 keeps bytes from
        // 0x80 up from turning negative where char is signed: 2689 is stored as 81 0A.
        EXPECT_EQ(int(quint8(b[8]) | quint8(b[9]) << 8), c.header);
        EXPECT_EQ(int(quint8(b[10]) | quint8(b[11]) << 8), c.record);
        EXPECT_EQ(b.right(2), QByteArray("\x0D\x1A"));
        const QJsonObject read = tolvtest::dbfRead(
            path, c.cp == TCodePage::OEM ? QStringLiteral("cp866") : QStringLiteral("cp1251"));
        ASSERT_FALSE(read.contains(QStringLiteral("error")))
            << read[QStringLiteral("error")].toString().toStdString();
        EXPECT_EQ(read[QStringLiteral("fields")].toArray(), c.fields);
        EXPECT_EQ(read[QStringLiteral("numrecords")].toInt(), 0);
        // The driver byte has to follow the code page the exporter was given, or a reader that
        // relies on it would decode the text wrongly.
        EXPECT_EQ(read[QStringLiteral("language_driver")].toInt(), c.cp == TCodePage::OEM ? 0x26 : 0x57);
    }
    os::setProgramFile(QString());
}

// The columns differ from the file in order and one of them in case, so the match has to be by
// name and ignore case: ID_CONTR is last here and second in the file. The second row shows how
// missing values are written.
TEST_F(ExportTest, RowsAreCopiedColumnByColumnIntoTheFieldsOfTheSameName) {
    auto rows = dataset({{"filial_n", data::DataType::Integer},
                         {"CONTR_N", data::DataType::String},
                         {"CONTR_DATE", data::DataType::Date},
                         {"CONTR_SUM", data::DataType::Currency},
                         {"ID_CONTR", data::DataType::LargeInt}},
                        {{1, QStringLiteral("А-17/Ї"), core::DateTime::encode(1949, 1, 5),
                          core::Currency{15005000}, qint64(77)},
                         {2, QString(), Variant::null(), Variant::null(), Variant::null()}});
    ExportContracts2DBF e(folder() + QStringLiteral("/"), QStringLiteral("CONTRACTS"), TCodePage::OEM,
                          rows.get());
    ASSERT_TRUE(run(e));
    // The export walks the caller's own table, so it is left at its end and not where it stood
    // before.
    EXPECT_TRUE(rows->eof());
    const QString path = file(QStringLiteral("CONTRACTS.DBF"));
    const QJsonObject read = tolvtest::dbfRead(path, QStringLiteral("cp866"));
    EXPECT_EQ(read[QStringLiteral("records")].toArray(),
              (QJsonArray{QJsonArray{"1", "77", "А-17/Ї", "1949-01-05", "1500.5"},
                          QJsonArray{"2", QJsonValue(), "", QJsonValue(), QJsonValue()}}));
    // The last argument asks for the characters as stored, which shows the padding that the parsed
    // values above hide.
    const QJsonObject raw = tolvtest::dbfRead(path, QStringLiteral("cp866"), true);
    const QJsonArray second = raw[QStringLiteral("records")].toArray()[1].toArray();
    EXPECT_EQ(raw[QStringLiteral("records")].toArray()[0].toArray()[4].toString(),
              QStringLiteral("        1500.50"));
    // A missing number has to be 15 blanks and not a zero, and a missing date 8 blanks; the reader
    // gives both back as null, while blank text comes back as an empty string.
    EXPECT_EQ(second[1].toString(), QString(15, u' '));
    EXPECT_EQ(second[2].toString(), QString(80, u' '));
    EXPECT_EQ(second[3].toString(), QString(8, u' '));
    EXPECT_EQ(second[4].toString(), QString(15, u' '));
    // The contract number in code page 866.
    EXPECT_EQ(fileBytes(path).mid(193 + 1 + 30, 7), QByteArray::fromHex("802D31372FF420"));
}

// The rows written are the ones the set shows: its filter's, with their calculated values, and the row
// being edited as edited (posted first); the set ends on its last row as a walk through it leaves it.
TEST_F(ExportTest, TheRowsTheSetShowsAreWrittenAsItShowsThem) {
    auto rows = dataset({{"FILIAL_N", data::DataType::Integer},
                         {"ID_CONTR", data::DataType::Integer},
                         {"CONTR_DATE", data::DataType::Date},
                         {"CONTR_SUM", data::DataType::Float}},
                        {});
    // The helper returns an open table, and the calculated column is added while it is closed.
    rows->close();
    rows->addField(QStringLiteral("CONTR_N"), data::DataType::String, 80, data::FieldKind::Calculated);
    // Derived from ID_CONTR for whichever row is shown, so the row with id 3 gives "Д-3". The loop
    // below never sets this column itself.
    rows->onCalcFields = [](data::Dataset& ds) {
        ds[QStringLiteral("CONTR_N")].setValue(QStringLiteral("Д-") +
                                               ds[QStringLiteral("ID_CONTR")].asString());
    };
    rows->open();
    for (int id : {1, 2, 3}) {
        rows->append();
        (*rows)[QStringLiteral("FILIAL_N")].setValue(7);
        (*rows)[QStringLiteral("ID_CONTR")].setValue(id);
        (*rows)[QStringLiteral("CONTR_DATE")].setValue(core::DateTime::encode(2024, 5, id));
        (*rows)[QStringLiteral("CONTR_SUM")].setValue(id * 100.5);
        rows->post();
    }
    // Rows 1 and 3 pass, so a 2 in the file would mean that the filter was bypassed.
    rows->setFilter(QStringLiteral("ID_CONTR <> 2"));
    rows->setFiltered(true);
    rows->first();
    // The edit is deliberately left unposted. The export has to post it, or row 1 would go out
    // with its stored 100.50; the new 12.345 is expected in the file as 12.34.
    rows->edit();
    (*rows)[QStringLiteral("CONTR_SUM")].setValue(12.345);
    ExportContracts2DBF e(folder(), QStringLiteral("CONTRACTS"), TCodePage::OEM, rows.get());
    ASSERT_TRUE(run(e));
    EXPECT_EQ(oemRecords(file(QStringLiteral("CONTRACTS.DBF"))),
              (QJsonArray{QJsonArray{"7", "1", "Д-1", "2024-05-01", "12.34"},
                          QJsonArray{"7", "3", "Д-3", "2024-05-03", "301.5"}}));
    // Browse shows that the pending edit was posted and not left open.
    EXPECT_EQ(rows->state(), data::DatasetState::Browse);
    EXPECT_TRUE(rows->eof());
    // Counted among the rows the filter lets through: the table stores three, and the last one
    // shown is number 2.
    EXPECT_EQ(rows->recNo(), 2);
}

TEST_F(ExportTest, AFolderWithOrWithoutItsSeparatorGivesOnePath) {
    auto rows = dataset({}, {});
    const struct {
        const char* name;
        QString folder;
    } cases[] = {{"without", folder()}, {"with", folder() + QStringLiteral("/")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The name is given in mixed case, and the path is still expected to end in SALE.DBF, with
        // one separator whichever way the folder was spelled.
        ExportSales2DBF e(c.folder, QStringLiteral("Sale"), TCodePage::ANSI, rows.get());
        EXPECT_EQ(e.getFolder(), folder() + QStringLiteral("/"));
        EXPECT_EQ(e.getFileName(), file(QStringLiteral("SALE.DBF")));
        EXPECT_EQ(e.table().TableName(), file(QStringLiteral("SALE.DBF")));
    }
    // The constructor itself refuses a null dataset, so an exporter without a source never comes
    // into being.
    EXPECT_EQ(errorText([] { ExportDS2dBaseTable(QString(), QStringLiteral("X"), TCodePage::OEM, nullptr); }),
              QStringLiteral("Не передан набор данных."));
}

TEST_F(ExportTest, AnExistingFileIsReplacedOnlyWhenTheUserAgrees) {
    auto rows = debts();
    const QString path = file(QStringLiteral("DEBT.DBF"));
    {
        // The old content is not a table at all: the question depends on the file being there, not
        // on what it holds. The block closes the file before the export looks at it.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older unload");
    }
    // The question shows the name as it was given, 'Debt', although the file is DEBT.DBF.
    const QString question =
        QStringLiteral("В заданной папке уже существует таблица экспорта 'Debt'. \nЗаменить её?");
    {
        // A No is an ordinary outcome: the export returns false without throwing, its table stays
        // closed, and the old bytes must be untouched.
        dialogs.answers = {ui::ModalResult::No};
        ExportDebts2DBF e(folder(), QStringLiteral("Debt"), TCodePage::OEM, rows.get());
        EXPECT_FALSE(run(e));
        EXPECT_FALSE(e.table().Active());
    }
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, question);
    EXPECT_EQ(dialogs.shown[0].type, ui::MsgType::Warning);
    EXPECT_EQ(dialogs.shown[0].buttons, ui::Button::Yes | ui::Button::No);
    EXPECT_EQ(fileBytes(path), QByteArray("an older unload"));

    // The question in the interface language.
    KVLibTranslator::instance().set(QStringLiteral("u_zvit2dBase.Zvit2dBase.prepareFolder.Message3"),
                                    QStringLiteral("Замінити її?"));
    {
        // The Ukrainian text was set in the shared translator, so it is put back after this block;
        // otherwise later tests would meet it in their questions.
        dialogs.answers = {ui::ModalResult::Yes};
        ExportDebts2DBF e(folder(), QStringLiteral("Debt"), TCodePage::OEM, rows.get());
        EXPECT_TRUE(run(e));
    }
    KVLibTranslator::instance().set(QStringLiteral("u_zvit2dBase.Zvit2dBase.prepareFolder.Message3"),
                                    QStringLiteral("Заменить её?"));
    // The list of boxes is not cleared between the two exports, so it counts both questions.
    ASSERT_EQ(dialogs.shown.size(), 2u);
    // The replaced message covers the last line of the question alone, which is why the end of the
    // text is compared and not the whole.
    EXPECT_TRUE(dialogs.shown[1].text.endsWith(QStringLiteral("'Debt'. \nЗамінити її?")));
    EXPECT_EQ(fileBytes(path).size(), 357);
    EXPECT_EQ(oemRecords(path), kDebtRecords);
}

TEST_F(ExportTest, AFolderIsMadeOneLevelDeepOrRefusedWithABox) {
    auto rows = debts();
    // One missing level: the parent exists, so the export makes the folder itself, without a box.
    const QString made = file(QStringLiteral("unload"));
    {
        ExportDebts2DBF e(made, QStringLiteral("DEBT"), TCodePage::OEM, rows.get());
        EXPECT_TRUE(run(e));
    }
    EXPECT_EQ(oemRecords(made + QStringLiteral("/DEBT.DBF")), kDebtRecords);

    // Neither "a" nor "a/b" exists, so two levels would have to be made, and that is refused.
    const QString deep = file(QStringLiteral("a/b"));
    ExportDebts2DBF e(deep, QStringLiteral("DEBT"), TCodePage::OEM, rows.get());
    // The refusal comes back as false together with an error box, not as an exception.
    EXPECT_FALSE(run(e));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    // The box shows the folder with its separator added, as the exporter keeps it.
    EXPECT_EQ(dialogs.shown[0].text,
              QStringLiteral("Невозможно создать папку\n") + deep + QStringLiteral("/"));
    EXPECT_EQ(dialogs.shown[0].type, ui::MsgType::Error);
    EXPECT_EQ(dialogs.shown[0].buttons, ui::Buttons(ui::Button::Ok));
    // The refusal must not leave the first of the two levels behind.
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("a"))));
}

TEST_F(ExportTest, AFailedExportLeavesNoFileUnderTheFinalNameAndAnOlderOneAsItWas) {
    // The third row has a value in a column the file has no field for.
    auto rows =
        dataset({{"FILIAL_N", data::DataType::Integer}, {"EXTRA", data::DataType::String}},
                {{1, Variant::null()}, {2, QString()}, {3, QStringLiteral("x")}, {4, Variant::null()}});
    // The message names the offending column, so the test can tell this failure from another one
    // on the way.
    const QString message = QStringLiteral("SetFieldData: Неверное имя поля: EXTRA");
    // The description is a second output file, so the clean-up is checked both with it and without
    // it.
    for (const bool description : {false, true}) {
        SCOPED_TRACE(description ? "with its description" : "without a description");
        ExportDebts2DBF e(folder(), QStringLiteral("DEBT"), TCodePage::OEM, rows.get());
        e.setWriteDescription(description);
        // A bad row leaves the export as an exception, unlike a No or a refused folder, which
        // return false.
        EXPECT_EQ(errorText([&] { run(e); }), message);
        EXPECT_FALSE(e.table().Active());
        // Nothing existed before, so nothing may exist now: no table, no text file and no hidden
        // temporary one.
        EXPECT_EQ(files(), QStringList());
    }

    {
        // Puts a good table and its description in place, to serve as the older pair that the next
        // failure must not harm.
        auto good = debts();
        ExportDebts2DBF e(folder(), QStringLiteral("DEBT"), TCodePage::OEM, good.get());
        e.setWriteDescription(true);
        ASSERT_TRUE(run(e));
    }
    const QByteArray written = fileBytes(file(QStringLiteral("DEBT.DBF")));
    const QByteArray described = fileBytes(file(QStringLiteral("DEBT.txt")));
    ASSERT_EQ(written.size(), 357);
    ASSERT_TRUE(described.contains("\r\n1:\t3\t1234\t"));
    // The table exists by now, so without a Yes the export would stop at the question and never
    // reach the failing row.
    dialogs.answers = {ui::ModalResult::Yes};
    {
        ExportDebts2DBF e(folder(), QStringLiteral("DEBT"), TCodePage::OEM, rows.get());
        e.setWriteDescription(true);
        EXPECT_EQ(errorText([&] { run(e); }), message);
    }
    // The older table and its description stay a pair; nothing unfinished stays beside them.
    EXPECT_EQ(fileBytes(file(QStringLiteral("DEBT.DBF"))), written);
    EXPECT_EQ(fileBytes(file(QStringLiteral("DEBT.txt"))), described);
    EXPECT_EQ(oemRecords(file(QStringLiteral("DEBT.DBF"))), kDebtRecords);
    // Again both names and nothing else, so the failed run has removed what it had begun.
    EXPECT_EQ(files(), (QStringList{QStringLiteral("DEBT.DBF"), QStringLiteral("DEBT.txt")}));
}

// A file whose final name lies in a folder that does not exist: written, then refused its place.
class Unplaceable : public ExportDebts2DBF {
public:
    using ExportDebts2DBF::ExportDebts2DBF;
    // The test never makes the folder "gone", so this name points to a place where the finished
    // file cannot be put.
    QString getFileName() const override {
        return getFolder() + QStringLiteral("gone/") + tableName() + ".DBF";
    }
};

// Six files written as one set: a failure at the fourth, in its writing or when it is put in place,
// leaves the older set whole and nothing unfinished beside it.
TEST_F(ExportTest, ASetFailingAtItsFourthFileKeepsTheOlderSetWhole) {
    // Counted from 0, index 3 is SALE, the fourth file, which the cases below make fail.
    const QStringList names = {"CONTRACTS", "OPERATIONS", "SERVICES", "SALE", "DEBT", "CONTR_CLIENTS"};
    // Builds six exporters and hands them over as one set. They share the debt layout, whatever
    // their file names say. The one at index failing reads rows instead of the debt table or, if
    // unplaceable, gets good rows and an impossible name, so that its writing succeeds and its
    // placing fails. With -1 no index matches, and all six write the debt row.
    const auto writeSet = [&](data::Dataset* rows, int failing, bool unplaceable) {
        std::vector<std::unique_ptr<ExportDS2dBaseTable>> set;
        auto good = debts();
        for (int i = 0; i < names.size(); ++i) {
            if (i == failing && unplaceable) {
                set.push_back(std::make_unique<Unplaceable>(folder(), names[i], TCodePage::OEM, good.get()));
            } else {
                set.push_back(std::make_unique<ExportDebts2DBF>(folder(), names[i], TCodePage::OEM,
                                                                i == failing ? rows : good.get()));
            }
            set.back()->table().setClock(&ExportTest::writtenOn);
        }
        // exportSet works on plain pointers; the vector above keeps the ownership and outlives the
        // call.
        std::vector<ExportDS2dBaseTable*> files;
        for (auto& f : set) files.push_back(f.get());
        return exportSet(files);
    };
    // This lone 7 goes into CONTRACTS, the file at index 0, and makes it differ from the debt row.
    // The replacement at the end can be seen by that.
    auto older = dataset({{"FILIAL_N", data::DataType::Integer}}, {{7}});
    ASSERT_TRUE(writeSet(older.get(), 0, false));
    // Sorted by name and not in the order of writing; bytes is filled in the same order, so one
    // index serves both.
    QStringList before = files();
    ASSERT_EQ(before.size(), 6);
    std::vector<QByteArray> bytes;
    for (const QString& f : before) bytes.push_back(fileBytes(file(f)));
    // EXTRA has no field in the debt layout, so its value in the second row makes the writing
    // fail. In the second case writeSet is given this table but does not use it.
    auto broken = dataset({{"FILIAL_N", data::DataType::Integer}, {"EXTRA", data::DataType::String}},
                          {{1, Variant::null()}, {3, QStringLiteral("x")}});
    struct Case {
        const char* name;
        bool unplaceable;
    };
    for (const Case& c :
         {Case{"the fourth file's rows fail", false}, Case{"the fourth file finds no place", true}}) {
        SCOPED_TRACE(c.name);
        // One Yes for each of the six names in the set, given afresh for each case, so that a
        // refusal cannot be what stops the export.
        dialogs.answers = {ui::ModalResult::Yes, ui::ModalResult::Yes, ui::ModalResult::Yes,
                           ui::ModalResult::Yes, ui::ModalResult::Yes, ui::ModalResult::Yes};
        // The two cases fail at different stages, so no message is compared here; what counts is
        // the state of the folder afterwards.
        EXPECT_ANY_THROW(writeSet(broken.get(), 3, c.unplaceable));
        EXPECT_EQ(files(), before) << "no temporary file stays";
        for (int i = 0; i < before.size(); ++i)
            EXPECT_EQ(fileBytes(file(before[i])), bytes[i]) << before[i].toStdString();
    }
    // The whole set is replaced once every answer is yes; one no before the last question writes nothing.
    dialogs.shown.clear();
    // The No is the fourth answer. The questions stop there, so four boxes are shown, and the
    // fifth and sixth files are not asked about.
    dialogs.answers = {ui::ModalResult::Yes, ui::ModalResult::Yes, ui::ModalResult::Yes, ui::ModalResult::No};
    EXPECT_FALSE(writeSet(older.get(), -1, false));
    EXPECT_EQ(dialogs.shown.size(), 4u);
    // The three files already agreed to keep their bytes as well, so the writing waits until the
    // questions are over.
    for (int i = 0; i < before.size(); ++i) EXPECT_EQ(fileBytes(file(before[i])), bytes[i]);
    dialogs.answers = {ui::ModalResult::Yes, ui::ModalResult::Yes, ui::ModalResult::Yes,
                       ui::ModalResult::Yes, ui::ModalResult::Yes, ui::ModalResult::Yes};
    ASSERT_TRUE(writeSet(older.get(), -1, false));
    EXPECT_EQ(files(), before);
    // CONTRACTS held the 7 until now, so finding the debt row there too proves that it was
    // replaced.
    for (const QString& f : before) EXPECT_EQ(oemRecords(file(f)), kDebtRecords) << f.toStdString();
}

TEST_F(ExportTest, TheDescriptionListsTheFieldsAndTheRowsInTheAnsiPage) {
    // Five of the file's 16 fields get a column here, and the second row fills just the first of
    // them, so empty values appear in both rows.
    auto rows = dataset({{"FILIAL_N", data::DataType::Integer},
                         {"CL_NAME", data::DataType::String},
                         {"CL_PSP_DAT", data::DataType::Date},
                         {"CONTR_DATE", data::DataType::Date},
                         {"CONTR_SUM", data::DataType::Float}},
                        {{3, QStringLiteral("Іванов Петро"), core::DateTime::encode(2001, 2, 3),
                          core::DateTime::encode(2010, 3, 31), 1500.5},
                         {4}});
    // The mixed case stays in the title and in the name of the text file, while the table becomes
    // CONTR_CLIENTS.DBF.
    ExportClients2DBF e(folder(), QStringLiteral("Contr_Clients"), TCodePage::OEM, rows.get());
    e.setWriteDescription(true);
    ASSERT_TRUE(run(e));
    EXPECT_EQ(e.table().RecNo(), 1);

    const QString rule = QStringLiteral("---------------------------------------");
    QString expected = QStringLiteral("TABLE: 'Contr_Clients'\n") + rule + "\nFIELDS:\n" + rule + "\n";
    // The description lists the fields of the file and not of the source, so all 16 are expected.
    // CL_PSP_DAT is text of 254 characters here, although its source column is a date.
    const struct {
        const char* name;
        const char* type;
        int size, precision;
    } fields[] = {{"FILIAL_N", "bfNumber", 15, 0},    {"ID_CONTR", "bfNumber", 15, 0},
                  {"CONTR_N", "bfString", 80, 0},     {"CONTR_DATE", "bfDate", 8, 0},
                  {"CONTR_SUM", "bfNumber", 15, 2},   {"CONTR_NOTE", "bfString", 254, 0},
                  {"ID_CLIENT", "bfNumber", 15, 0},   {"CL_NAME", "bfString", 254, 0},
                  {"CL_ADR", "bfString", 254, 0},     {"CL_PHN", "bfString", 254, 0},
                  {"CL_INF", "bfString", 254, 0},     {"CL_INN", "bfString", 254, 0},
                  {"CL_PSP_SN", "bfString", 254, 0},  {"CL_PSP_NUM", "bfString", 254, 0},
                  {"CL_PSP_INF", "bfString", 254, 0}, {"CL_PSP_DAT", "bfString", 254, 0}};
    for (const auto& f : fields)
        expected += QStringLiteral("NAME:\t%1\nTYPE:\t%2\nSIZE:\t%3\nPREC:\t%4\n")
                        .arg(QLatin1String(f.name), QLatin1String(f.type))
                        .arg(f.size)
                        .arg(f.precision) +
                    rule + "\n";
    expected += "\nDATA:\n" + rule;
    // A tab follows each value: 3, two empty fields, the date with a two-digit year, 1500.50, two
    // empty fields, the name, seven empty fields, and the date from CL_PSP_DAT.
    expected += QStringLiteral("\n1:\t3\t\t\t31.03.10\t1500.50\t\t\tIванов Петро\t\t\t\t\t\t\t\t03.02.01\t");
    // The value 4 and its tab, then 15 bare tabs for the other 15 fields.
    expected += QStringLiteral("\n2:\t4\t") + QStringLiteral("\t").repeated(15);
    expected += "\n" + rule;
    // The text is built with plain line feeds and converted once here, since the file ends its
    // lines with CR LF.
    expected.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    EXPECT_EQ(fileBytes(file(QStringLiteral("Contr_Clients.txt"))), core::toAnsi(expected));
    // Whoever may read the table may read its description.
    const auto readers = QFileDevice::ReadGroup | QFileDevice::ReadOther;
    EXPECT_EQ(QFileInfo(file(QStringLiteral("Contr_Clients.txt"))).permissions() & readers,
              QFileInfo(file(QStringLiteral("CONTR_CLIENTS.DBF"))).permissions() & readers);

    // The name went into the table in code page 866, the Ukrainian І as the Latin I.
    const QJsonObject read =
        tolvtest::dbfRead(file(QStringLiteral("CONTR_CLIENTS.DBF")), QStringLiteral("cp866"));
    // Index 7 is CL_NAME. Code page 866 has a place for Ї but none for І, hence the Latin letter
    // in its stead.
    EXPECT_EQ(read[QStringLiteral("records")].toArray()[0].toArray()[7].toString(),
              QStringLiteral("Iванов Петро"));
    // Index 15 is CL_PSP_DAT: a date going into a text field is written as day, month and
    // two-digit year, so 2001-02-03 becomes "03.02.01".
    EXPECT_EQ(read[QStringLiteral("records")].toArray()[0].toArray()[15].toString(),
              QStringLiteral("03.02.01"));
}

// Two words differ from their enumerators: bfBoolean is written without its prefix, and bfUnkown
// as bfUnknown.
TEST_F(ExportTest, FieldTypesHaveTheirWordsInTheDescription) {
    const struct {
        Dbf::TFLDType type;
        QString word;
    } cases[] = {{Dbf::TFLDType::bfBoolean, "Boolean"}, {Dbf::TFLDType::bfDate, "bfDate"},
                 {Dbf::TFLDType::bfFloat, "bfFloat"},   {Dbf::TFLDType::bfNumber, "bfNumber"},
                 {Dbf::TFLDType::bfString, "bfString"}, {Dbf::TFLDType::bfUnkown, "bfUnknown"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word.toStdString());
        EXPECT_EQ(ExportDS2dBaseTable::fieldTypeName(c.type), c.word);
    }
    // A value outside the enumeration throws and does not yield an empty word.
    EXPECT_EQ(errorText([] { ExportDS2dBaseTable::fieldTypeName(static_cast<Dbf::TFLDType>(9)); }),
              QStringLiteral("DB field type not found."));
}

}  // namespace
