// The export of a report to dBase tables: both tables read back by dbfread, the replace question, the
// load messages of a report without its rows, the kept settings and the folder opened, and the dialog
// reached from the report's properties.

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include "ZvitFormsSuite.h"
#include "f_Zvit2dBase.h"
#include "f_ZvitRepProperties.h"
#include "platform/os/Shell.h"
#include "platform/ui/ButtonEdit.h"
#include "tests/src/dbf/DbfRead.h"
#include "tests/support/ErrorText.h"
#include "u_ZvitLines.h"
#include "u_zvit.h"
#include "u_zvit2dBase.h"

using namespace zvittest;
using TolvZvit::TFZvit2dBase;
using TolvZvit::Zvit2dBase;

namespace {

// Exports a stored quarter to ZVITCOMP.DBF and ZVITBAL.DBF in a temporary folder and reads the
// tables back to compare their structure and values with what was stored. The fixture fills the
// company and balance rows and catches requests to open a folder in a list, while the scripted
// boxes answer questions and folder choosers. companyText gives both the text written to the
// database and the text expected from the table. Some tests call Zvit2dBase directly; others go
// through its dialog or reach that from the report's properties.
const char* const kTextColumns[] = {"EDR_CD", "FULL_NM", "REG_NM",   "POST_CD",  "REG_PART", "CITY_NM",
                                    "STR_NM", "BULD_N",  "ICTEL_CD", "PHN_N",    "FAX_N",    "SN_SVIS",
                                    "N_SVIS", "MN_SVIS", "CHACC_SN", "CHACC_NM", "CHACC_MN"};
// Entry i is the width of column i above, so the two arrays must change together, and with them
// the loops that run to 17.
const int kTextSizes[] = {12, 150, 30, 5, 25, 100, 100, 20, 7, 7, 7, 100, 100, 100, 100, 100, 100};

class Zvit2dBaseExport : public ZvitFormsSuite {
protected:
    void SetUp() override {
        ZvitFormsSuite::SetUp();
        // The handler replaces one that outlives the test and captures this fixture, so the
        // previous one is kept for TearDown. Returning true reports the folder as opened.
        previousOpen_ = os::setOpenHandler([this](const QString& path) {
            opened << path;
            return true;
        });
    }
    void TearDown() override {
        os::setOpenHandler(previousOpen_);
        // Clears the hook set by ReachedFromTheReportsProperties, so it does not carry over into a
        // later test.
        TolvZvit::TFZvitRepProperties::setExportHook({});
        ZvitFormsSuite::TearDown();
    }
    // A stored quarter whose company row holds a text per column (the column's name in Cyrillic) and
    // whose balance holds the sums given ({"BP010_03", hundredths}).
    std::unique_ptr<TolvZvit::ZvitReportBase> storedReport(
        std::initializer_list<std::pair<const char*, qint64>> sums) {
        // A report copies the office's own row at its first save.
        udb::execSql(QStringLiteral("update or insert into ZVIT_COMPANY (ID) values (1) matching (ID)"));
        auto q = quarter(2010, 2);
        storeWithLines(*q, {});
        // Starting with the number column lets each text column be appended with a leading comma.
        // The texts go between quotes unescaped, so companyText must not produce an apostrophe.
        QString set = QStringLiteral("SUB_DEP_CNT = 7");
        for (int i = 0; i < 17; ++i)
            set += QStringLiteral(", %1 = '%2'").arg(QLatin1String(kTextColumns[i]), companyText(i));
        udb::execSql(
            QStringLiteral("update ZVIT_COMPANY set %1 where ID_REPORT = %2").arg(set).arg(q->getId()));
        // Columns not listed keep what the first save stored. Values are whole hundredths: 12345
        // is 123.45.
        for (const auto& [column, value] : sums)
            udb::execSql(QStringLiteral("update ZVIT_BALANCE set %1 = %2 where ID_REPORT = %3")
                             .arg(QLatin1String(column))
                             .arg(value)
                             .arg(q->getId()));
        return q;
    }
    // A text of the column's whole length where it is short, Cyrillic otherwise.
    static QString companyText(int i) {
        // Width 12 takes the whole text with its two Cyrillic letters, width 7 gives 1234567 and
        // width 5 gives 12345, so these fields are filled to the last character.
        if (kTextSizes[i] <= 12) return QStringLiteral("1234567890ЁЪ").left(kTextSizes[i]);
        // The text is 27 or 28 characters long, so widths 25 and 20 cut it: column 7 gets "Ломбард
        // Ёж 7 ул. Щор". Neither cut ends in a space, which would be lost among the padding of a
        // dBase character field.
        return QStringLiteral("Ломбард Ёж %1 ул. Щорса, дом").arg(i).left(kTextSizes[i]);
    }
    QString file(const char* table) const { return QDir(out.path()).filePath(QLatin1String(table) + ".DBF"); }
    // Hidden files count too, so a leftover temporary file would show. QDir sorts by name by
    // default, which puts ZVITBAL before ZVITCOMP in the expected lists.
    QStringList entries() const { return QDir(out.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir out;
    QStringList opened;
    os::OpenHandler previousOpen_;
};

TEST_F(Zvit2dBaseExport, BothTablesHoldTheStoredRowsInCp866) {
    const auto report =
        storedReport({{"BP010_03", 12345}, {"BP010_04", 5}, {"BP160_03", -250}, {"BP160_04", 98765432101}});
    // This folder does not exist yet, so the export has to make it, and being new it gives no
    // cause for the replace question.
    const QString folder = QDir(out.path()).filePath(QStringLiteral("новая"));
    {
        TFZvit2dBase d(*report);
        d.drEd_ExportDir->setText(folder);
        d.chBx_OpenFolder->setChecked(true);
        d.btn_Export->click();
        EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'\n').toStdString();
    }
    EXPECT_EQ(opened, QStringList(folder)) << "the folder made by the export is opened";
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("ZVITBAL.DBF"), QStringLiteral("ZVITCOMP.DBF")}))
        << "no file under a temporary name is left";

    const QJsonObject company =
        tolvtest::dbfRead(QDir(folder).filePath("ZVITCOMP.DBF"), QStringLiteral("cp866"));
    ASSERT_FALSE(company.contains(QStringLiteral("error")))
        << company.value("error").toString().toStdString();
    const QJsonArray fields = company.value("fields").toArray();
    // Seventeen texts, the department count and the two dates of the period.
    ASSERT_EQ(fields.size(), 20);
    ASSERT_EQ(company.value("numrecords").toInt(), 1);
    const QJsonArray record = company.value("records").toArray().at(0).toArray();
    for (int i = 0; i < 17; ++i) {
        SCOPED_TRACE(kTextColumns[i]);
        EXPECT_EQ(fields.at(i).toArray(),
                  QJsonArray({QLatin1String(kTextColumns[i]), "C", kTextSizes[i], 0}));
        EXPECT_EQ(record.at(i).toString(), companyText(i));
    }
    // A dBase field name holds at most ten characters, so the eleven of SUB_DEP_CNT lose their
    // last.
    EXPECT_EQ(fields.at(17).toArray(), QJsonArray({"SUB_DEP_CN", "N", 15, 0}));
    EXPECT_EQ(fields.at(18).toArray(), QJsonArray({"B_DATE", "D", 8, 0}));
    EXPECT_EQ(fields.at(19).toArray(), QJsonArray({"E_DATE", "D", 8, 0}));
    EXPECT_EQ(record.at(17).toString(), QStringLiteral("7"));
    // The bounds of the period set by quarter(2010, 2), first and last day included.
    EXPECT_EQ(record.at(18).toString(), QStringLiteral("2010-04-01"));
    EXPECT_EQ(record.at(19).toString(), QStringLiteral("2010-06-30"));

    const QJsonObject balance =
        tolvtest::dbfRead(QDir(folder).filePath("ZVITBAL.DBF"), QStringLiteral("cp866"));
    ASSERT_FALSE(balance.contains(QStringLiteral("error")))
        << balance.value("error").toString().toStdString();
    EXPECT_EQ(balance.value("fields").toArray(),
              QJsonArray({QJsonArray({"CODE", "C", 3, 0}), QJsonArray({"BEG_SUM", "N", 15, 2}),
                          QJsonArray({"END_SUM", "N", 15, 2})}));
    const QJsonArray lines = balance.value("records").toArray();
    ASSERT_EQ(lines.size(), 35);
    // Every line in the sheet's order, its sums those stored.
    for (int i = 0; i < 35; ++i) {
        const QString code = QLatin1String(TolvZvit::zvitBalanceLines()[static_cast<size_t>(i)].code);
        SCOPED_TRACE(code.toStdString());
        const QJsonArray line = lines.at(i).toArray();
        EXPECT_EQ(line.at(0).toString(), code);
        // k = 0 pairs column _03 with BEG_SUM, and k = 1 pairs _04 with END_SUM.
        for (int k = 0; k < 2; ++k) {
            const qint64 stored =
                scalar(QStringLiteral("select BP%1_0%2 from ZVIT_BALANCE where ID_REPORT = %3")
                           .arg(code)
                           .arg(k + 3)
                           .arg(report->getId()))
                    .toInt64();
            // The reader drops trailing zeros, so its number is formatted again with two decimals
            // before the comparison: -2.5 becomes -2.50, the form moneyText gives for -250.
            EXPECT_EQ(QString::number(line.at(k + 1).toString().toDouble(), 'f', 2),
                      Zvit2dBase::moneyText(stored));
        }
    }
    const struct {
        int line;
        const char* beg;
        const char* end;
    } sums[] = {{0, "123.45", "0.05"}, {34, "-2.5", "987654321.01"}, {1, "0.0", "0.0"}};
    for (const auto& s : sums) {
        SCOPED_TRACE(s.line);
        EXPECT_EQ(lines.at(s.line).toArray().at(1).toString(), QLatin1String(s.beg));
        EXPECT_EQ(lines.at(s.line).toArray().at(2).toString(), QLatin1String(s.end));
    }
}

TEST_F(Zvit2dBaseExport, AnExistingTableIsReplacedOnlyOnYes) {
    const auto report = storedReport({{"BP010_03", 100}});
    QFile old(file("ZVITBAL"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older table");
    old.close();

    boxes.answers = {ui::ModalResult::No};
    EXPECT_FALSE(Zvit2dBase(*report, out.path()).exportFiles());
    // A single No ends the whole export: ZVITCOMP, which had nothing to replace, is not written
    // either.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].type, ui::MsgType::Warning);
    EXPECT_EQ(boxes.shown[0].text,
              QStringLiteral("В заданной папке уже существует таблица экспорта 'ZVITBAL'. \nЗаменить её?"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("an older table"));
    old.close();
    EXPECT_EQ(entries(), QStringList(QStringLiteral("ZVITBAL.DBF"))) << "neither table written";

    boxes.answers = {ui::ModalResult::Yes};
    EXPECT_TRUE(Zvit2dBase(*report, out.path()).exportFiles());
    // Thirty-five records show that a real table has taken the place of the plain text.
    EXPECT_EQ(tolvtest::dbfRead(file("ZVITBAL"), QStringLiteral("cp866")).value("numrecords").toInt(), 35);
    EXPECT_EQ(entries(), QStringList({QStringLiteral("ZVITBAL.DBF"), QStringLiteral("ZVITCOMP.DBF")}));
}

TEST_F(Zvit2dBaseExport, AReportWithoutItsRowGivesItsLoadMessageAndWritesNothing) {
    const struct {
        const char* table;
        const char* message;
    } cases[] = {{"ZVIT_COMPANY", "Невозможно загрузить информацию о предприятии"},
                 {"ZVIT_BALANCE", "Невозможно загрузить информацию о балансе"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        // Both passes store the same quarter. Without this delete the second would find the period
        // taken and storeWithLines would throw.
        udb::execSql(QStringLiteral("delete from ZVIT_REPORTS"));
        const auto report = storedReport({});
        // Just the one row goes; the report keeps its id, so the export gets as far as loading the
        // missing part.
        udb::execSql(QStringLiteral("delete from %1 where ID_REPORT = %2")
                         .arg(QLatin1String(c.table))
                         .arg(report->getId()));
        EXPECT_TRUE(tolvtest::errorText([&] {
                        Zvit2dBase(*report, out.path()).exportFiles();
                    }).startsWith(QString::fromUtf8(c.message)));
        // Both passes share the folder, so whichever row is missing, the failure must come before
        // the other table is left on disk.
        EXPECT_TRUE(entries().isEmpty()) << entries().join(u' ').toStdString();
    }
}

TEST_F(Zvit2dBaseExport, AFolderThatCannotBeMadeAndAKindWithoutFormatAreRefused) {
    const auto report = storedReport({});
    // Two levels are missing here, and the export refuses; a single missing level, as in the first
    // test, is made.
    const QString folder = QDir(out.path()).filePath(QStringLiteral("нет/такой"));
    EXPECT_FALSE(Zvit2dBase(*report, folder).exportFiles());
    EXPECT_EQ(boxes.texts(), QStringList(QStringLiteral("Невозможно создать папку\n") + folder + u'/'));

    Dbf::TDbf table;
    EXPECT_TRUE(
        tolvtest::errorText([&] {
            // A kind without a format raises an exception, unlike the folder above, which ends in
            // a message box and false.
            Zvit2dBase::addNumericFieldDeff(table, QStringLiteral("X"),
                                            static_cast<Zvit2dBase::NumericKind>(7));
        }).startsWith(QStringLiteral("Не найден формат полей для переданного типа экспорта числового поля")));
}

TEST_F(Zvit2dBaseExport, TheFolderAndTheBoxSurviveAReopen) {
    const auto report = storedReport({});
    {
        TFZvit2dBase d(*report);
        EXPECT_TRUE(d.drEd_ExportDir->text().isEmpty());
        EXPECT_FALSE(d.chBx_OpenFolder->isChecked());
        // The scripted answer for the folder chooser has to be in place before the button is
        // clicked, as the click opens it.
        boxes.chosenFolders = {out.path()};
        d.drEd_ExportDir->clickButton();
        ASSERT_EQ(boxes.choosers.size(), 1u);
        EXPECT_EQ(boxes.choosers[0].kind, ui::ScriptedDialogs::Chooser::Kind::Folder);
        d.chBx_OpenFolder->setChecked(true);
        // Cancel gives up the export but keeps the folder and the box. The dialog is destroyed
        // before the next is built, so the second must take them from what was kept.
        d.btn_Cancel->click();
    }
    TFZvit2dBase again(*report);
    EXPECT_EQ(again.drEd_ExportDir->text(), out.path());
    EXPECT_EQ(again.initialDir(), out.path());
    EXPECT_TRUE(again.chBx_OpenFolder->isChecked());
    EXPECT_TRUE(entries().isEmpty()) << "Cancel exports nothing";
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(Zvit2dBaseExport, ReachedFromTheReportsProperties) {
    const auto report = storedReport({{"BP020_04", 1}});
    // The properties form reaches the export through this hook, so it must be set before the
    // form's export button is clicked.
    TolvZvit::TFZvitRepProperties::setExportHook(&TFZvit2dBase::scExportReport);
    tolvtest::onModal<TolvZvit::TFZvitRepProperties>([this](TolvZvit::TFZvitRepProperties& p) {
        // Set from inside the outer handler, because the export dialog does not open until
        // p.btn_Export is clicked further down.
        tolvtest::onModal<TFZvit2dBase>([this](TFZvit2dBase& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Экспорт файлов отчетности"));
            EXPECT_EQ(d.Label1->text(), QStringLiteral("Папка экспорта"));
            d.drEd_ExportDir->setText(out.path());
            d.btn_Export->click();
            // An export that fails may leave the dialog open; closing it lets the test go on to
            // its checks instead of waiting in the modal loop.
            if (d.isVisible()) d.btn_Cancel->click();
        });
        p.btn_Export->click();
        // Runs once the export dialog has closed, and ends the properties form so that
        // scEditReport can return.
        p.bt_Out->click();
    });
    TolvZvit::TFZvitRepProperties::scEditReport(report->getId());
    EXPECT_EQ(entries(), QStringList({QStringLiteral("ZVITBAL.DBF"), QStringLiteral("ZVITCOMP.DBF")}));
    EXPECT_TRUE(opened.isEmpty()) << "the box unticked opens nothing";
}

}  // namespace
