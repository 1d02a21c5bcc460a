// The unload dialog offscreen: the month and period, the checks of period and folder, building and
// writing the six files (read back by dbfread), replacing declined, every branch under the progress
// window, the clients of 2,000 contracts, the rebuild for a changed choice, the debt cache cleared, and
// the remembered settings.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include "DbfRead.h"
#include "DumpRows.h"
#include "f_DataDump.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Database.h"
#include "platform/os/Shell.h"
#include "platform/ui/ButtonEdit.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/LookupCombo.h"
#include "tests/KVLib/uForms/ModalHelper.h"

namespace {

using namespace dumptest;
using TolvDataDump::TFDataDump;

// Drives the unload dialog through its own widgets and checks the message boxes, the sets behind
// the grids and the DBF files read back from a temporary folder. A test seeds branches and
// contracts, picks a branch, a period and a folder, then clicks bt_Choose to build the sets or
// bt_Dump to build and write them. The fixture takes over the message boxes, the user settings and
// the opening of folders, so nothing waits for a person. The order of these names matters: entry i
// is the file of the dialog's set(i), and the comparison of files with sets relies on that.
const char* const kFiles[] = {"CONTRACTS", "OPERATIONS", "SERVICES", "SALE", "DEBT", "CONTR_CLIENTS"};

// The progress windows' captions, instead of windows.
class RecordingProgress : public ui::NoProgress {
public:
    // Keeps a reference, not a copy, so the list must outlive each progress object the factory
    // makes.
    explicit RecordingProgress(QStringList& captions) : captions_(captions) {}
    // Just the caption is recorded; the other two arguments are ignored.
    void init(const QString& caption, int, bool) override { captions_ << caption; }

private:
    QStringList& captions_;
};

// Joins the seeded database of DumpSuite with scripted dialogs and a temporary output folder.
// Members are destroyed in reverse order, so the scripted boxes outlive the guard that points at
// them.
class DataDumpDialog : public DumpSuite {
protected:
    void SetUp() override {
        DumpSuite::SetUp();
        // The expectations below compare Russian texts, so the language is fixed before a test
        // creates its dialog.
        ui::Form::setLanguage(ui::kLanguageRussian);
        // The handler notes the path instead of opening a window, and returns true so that the
        // caller sees success. What the call returns is kept for TearDown to put back.
        opened_ = os::setOpenHandler([this](const QString& path) {
            opened << path;
            return true;
        });
    }
    void TearDown() override {
        // The handler set in SetUp captures this fixture, so it has to go before the fixture is
        // destroyed.
        os::setOpenHandler(opened_);
        DumpSuite::TearDown();
    }
    // Looks directly under the temporary folder; tests that unload into a subfolder build their
    // paths themselves.
    QString file(const char* name) const { return QDir(out.path()).filePath(QLatin1String(name) + ".DBF"); }
    // Keeps the texts of error boxes in the order shown and drops the other kinds, so a test can
    // compare the whole list at once.
    static QStringList errors(const ui::ScriptedDialogs& b) {
        QStringList out;
        for (const auto& s : b.shown)
            if (s.type == ui::MsgType::Error) out << s.text;
        return out;
    }

    // Dialogs opened within one test share these settings, which is how a second dialog can show
    // what the first one left.
    tolvtest::ScopedUserIni userIni;
    ui::ScriptedDialogs boxes;
    ui::ScopedDialogs scoped{&boxes};
    QTemporaryDir out;
    QStringList opened;
    os::OpenHandler opened_;
};

// Every file's rows as dbfread reads them equal the rows of its grid's set, field by field.
void expectFilesEqualSets(TFDataDump& d, const QString& folder) {
    // The index picks both the file name and the dialog's set, so the two orders must stay the
    // same.
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(kFiles[i]);
        // The files are decoded as cp866, which fits the dialog's default OEM choice; after an
        // ANSI unload the Cyrillic texts would not match.
        const QJsonObject f = tolvtest::dbfRead(QDir(folder).filePath(QLatin1String(kFiles[i]) + ".DBF"),
                                                QStringLiteral("cp866"));
        // A fatal assertion in a helper leaves the helper alone: the calling test goes on after
        // it.
        ASSERT_FALSE(f.contains(QStringLiteral("error")))
            << f.value(QStringLiteral("error")).toString().toStdString();
        data::Dataset& t = *d.set(i).getDataSet();
        // Checked before the rows are walked, so that index k below stays within the records.
        ASSERT_EQ(f.value(QStringLiteral("numrecords")).toInt(), t.recordCount());
        const QJsonArray fields = f.value(QStringLiteral("fields")).toArray();
        const QJsonArray records = f.value(QStringLiteral("records")).toArray();
        int k = 0;
        // The cursor and k advance together, so the file must hold the rows in the set's own
        // order, not merely the same rows. The walk leaves the set's cursor at the end.
        for (t.first(); !t.eof(); t.next(), ++k) {
            const QJsonArray rec = records.at(k).toArray();
            for (int c = 0; c < fields.size(); ++c) {
                // The column is looked up in the set by the name stored in the file, so the two
                // may order their columns differently.
                const QString name = fields.at(c).toArray().at(0).toString();
                const data::Field& field = t.fieldByName(name);
                const QJsonValue v = rec.at(c);
                SCOPED_TRACE(name.toStdString());
                // A null may come back from the file as null, as blanks or as a zero, depending on
                // the column; each of these counts as equal.
                if (field.isNull()) {
                    EXPECT_TRUE(v.isNull() || v.toString().trimmed().isEmpty() || v.toString() == "0.0" ||
                                v.toString() == "0");
                } else if (field.dataType() == data::DataType::Date) {
                    EXPECT_EQ(v.toString(), field.asDateTime().date().toString(Qt::ISODate));
                } else if (field.dataType() == data::DataType::Float ||
                           field.dataType() == data::DataType::Integer) {
                    // Numbers are compared by value and not by text, with a tolerance well below
                    // one hundredth.
                    EXPECT_NEAR(v.toString().toDouble(), field.asFloat(), 0.001);
                } else {
                    // Character fields in a DBF are padded with blanks to their width, so both
                    // sides are trimmed.
                    EXPECT_EQ(v.toString().trimmed(), field.asString().trimmed());
                }
            }
        }
    }
}

// The constructor's date gives the month and the year. Picking a month keeps the year: index 1 is
// February, and with a dialog opened for June 2008 it ends on the 29th.
TEST_F(DataDumpDialog, MonthChoiceSetsTheWholeMonth) {
    TFDataDump march(day(17, 3));
    EXPECT_EQ(march.cBx_Month->currentText(), QStringLiteral("Март"));
    EXPECT_EQ(march.dt_BeginDate->date(), day(1, 3));
    EXPECT_EQ(march.dt_EndDate->date(), day(31, 3));
    TFDataDump leap(day(10, 6, 2008));
    leap.cBx_Month->setCurrentIndex(1);
    EXPECT_EQ(leap.dt_BeginDate->date(), day(1, 2, 2008));
    EXPECT_EQ(leap.dt_EndDate->date(), day(29, 2, 2008));
    EXPECT_EQ(march.windowTitle(), QStringLiteral("Выгрузка данных (для бухгалтерских программ)"));
}

TEST_F(DataDumpDialog, ReversedPeriodAndMissingFolderStopWithTheirMessages) {
    TFDataDump d(day(17, 3));
    // Just the start moves: 2 April now lies after the end, still 31 March from the constructor's
    // date.
    d.dt_BeginDate->setDate(day(2, 4));
    d.dire_DumpDir->setText(out.path());
    d.bt_Choose->click();
    d.bt_Dump->click();
    const QString ids9 = QStringLiteral("Дата начала периода задана позже даты окончания.\nИзмените дату.");
    // Both buttons check the period, so the same message comes twice, once for each click.
    EXPECT_EQ(errors(boxes), QStringList({ids9, ids9}));
    EXPECT_FALSE(QFileInfo::exists(file("CONTRACTS")));

    boxes.shown.clear();
    d.show();
    // A folder of blanks counts as none. The period is still reversed here, yet the folder's
    // message is the one expected, so the folder is checked first and the click stops there.
    d.dire_DumpDir->setText(QStringLiteral("   "));
    // Focus starts on the button, so the last expectation proves that the dialog moved it to the
    // folder edit.
    d.bt_Dump->setFocus();
    d.bt_Dump->click();
    EXPECT_EQ(errors(boxes),
              QStringList(QStringLiteral("Папка для выгрузки данных не указана либо не существует.")));
    EXPECT_EQ(d.focusWidget(), d.dire_DumpDir);
}

// bt_Choose is not clicked here: bt_Dump has to build the sets itself before it writes them.
TEST_F(DataDumpDialog, UnloadRightAfterOpeningBuildsAndWritesTheSixFiles) {
    const int b = branch();
    const int c = deal({.branch = b, .date = day(2, 3), .client = QStringLiteral("Ковальчук")});
    operation(c, {.date = day(12, 3), .perc = 5500});
    service(kContractService, c, day(2, 3), 1200);
    // None of these nested folders exists yet, so the unload must create the whole path.
    const QString nested = QDir(out.path()).filePath(QStringLiteral("a/b/c"));
    TFDataDump d(day(20, 3));
    d.dbcbox_Filials->setKeyValue(b);
    d.dire_DumpDir->setText(nested);
    d.chbox_OpenDumpDir->setChecked(true);
    d.bt_Dump->click();
    EXPECT_EQ(boxes.texts(), QStringList(QStringLiteral("Выгрузка данных прошла успешно.")));
    for (const char* name : kFiles)
        EXPECT_TRUE(QFileInfo::exists(QDir(nested).filePath(QLatin1String(name) + ".DBF")));
    // The folder is handed to the opener exactly once, because the check box was set.
    EXPECT_EQ(opened, QStringList(nested));
    EXPECT_EQ(d.set(0).getDataSet()->recordCount(), 1);
    // The contract also has an operation and a service in the period, yet its client takes one
    // row.
    EXPECT_EQ(d.set(5).getDataSet()->recordCount(), 1);
    expectFilesEqualSets(d, nested);
}

// Every contract is met in the contracts and the debts sets: the clients file still holds each once,
// the ids asked in chunks.
TEST_F(DataDumpDialog, TwoThousandContractsReachTheClientsFileOnce) {
    const int b = branch();
    const int client = contracttest::newClient(QStringLiteral("Оптовик"));
    // All contracts go in under one transaction, and the commit below has to come before the
    // dialog builds its sets, or its reading would not see them.
    fb::Transaction t(&testDb().db());
    t.start();
    for (int k = 0; k < 2000; ++k)
        contracttest::newContract(
            {.clientId = client, .date = day(2, 3), .number = QStringLiteral("M%1").arg(k), .filialId = b},
            &t);
    t.commit();
    TFDataDump d(day(20, 3));
    d.dbcbox_Filials->setKeyValue(b);
    d.dire_DumpDir->setText(out.path());
    d.bt_Dump->click();
    ASSERT_EQ(boxes.texts(), QStringList(QStringLiteral("Выгрузка данных прошла успешно.")));
    EXPECT_EQ(d.set(4).getDataSet()->recordCount(), 2000);
    EXPECT_EQ(d.set(5).getDataSet()->recordCount(), 2000);
    const QJsonObject f = tolvtest::dbfRead(file("CONTR_CLIENTS"), QStringLiteral("cp866"));
    const QJsonArray records = f.value(QStringLiteral("records")).toArray();
    EXPECT_EQ(records.size(), 2000);
    QSet<int> ids;
    // Column 1 of the clients file holds the contract's id. The set drops repeats, so 2000 records
    // and 2000 distinct ids together mean that no contract is written twice.
    for (const QJsonValue& r : records) ids.insert(r.toArray().at(1).toString().toInt());
    EXPECT_EQ(ids.size(), 2000);
    // Equal counts could still hide wrong ids, so they are also compared with those the contracts
    // set collected.
    EXPECT_EQ(ids, QSet<int>(d.set(0).contractIds().begin(), d.set(0).contractIds().end()));
}

// The six files are one set: every question comes before any file is written, and a No to one of them
// (here the second, and then the fourth) leaves all six as they were.
TEST_F(DataDumpDialog, DecliningOperationsLeavesTheRestUntouched) {
    const int b = branch();
    deal({.branch = b, .date = day(2, 3)});
    for (const char* name : kFiles) {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Three bytes under each of the six names make the dialog ask before replacing, and give a
        // size that shows later whether a file was touched.
        f.write("old");
    }
    TFDataDump d(day(20, 3));
    d.dbcbox_Filials->setKeyValue(b);
    d.dire_DumpDir->setText(out.path());
    // The number is the place of the question answered No: for 4 the script is Yes, Yes, Yes, No.
    // The same dialog serves both rounds.
    for (const int no : {2, 4}) {
        SCOPED_TRACE(no);
        boxes.shown.clear();
        boxes.answers = {};
        for (int k = 1; k < no; ++k) boxes.answers.push_back(ui::ModalResult::Yes);
        boxes.answers.push_back(ui::ModalResult::No);
        d.bt_Dump->click();
        // As many boxes as answers: the first No ends the unload, with no further question and no
        // success message.
        EXPECT_EQ(boxes.shown.size(), size_t(no)) << boxes.texts().join(u'\n').toStdString();
        for (const char* name : kFiles) EXPECT_EQ(QFileInfo(file(name)).size(), 3) << name;
        // Hidden files are counted too, so a leftover temporary file would also show up as a
        // seventh entry.
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 6)
            << "nothing written beside";
    }
}

TEST_F(DataDumpDialog, ChangedChoiceIsBuiltBeforeUnloading) {
    const int b1 = branch();
    const int b2 = branch();
    deal({.branch = b1, .date = day(3, 3)});
    const int april = deal({.branch = b2, .date = day(7, 4)});
    TFDataDump d(day(20, 3));
    d.dbcbox_Filials->setKeyValue(b1);
    d.dire_DumpDir->setText(out.path());
    // Builds the sets for the first branch and March, so that the unload below starts from sets
    // that no longer fit the choice.
    d.bt_Choose->click();
    ASSERT_EQ(d.set(0).getDataSet()->recordCount(), 1);
    d.dbcbox_Filials->setKeyValue(b2);
    // Index 3 is April. bt_Choose is not clicked again, so bt_Dump must notice both changes
    // itself.
    d.cBx_Month->setCurrentIndex(3);
    d.bt_Dump->click();
    const QJsonObject f = tolvtest::dbfRead(file("CONTRACTS"), QStringLiteral("cp866"));
    const QJsonArray records = f.value(QStringLiteral("records")).toArray();
    ASSERT_EQ(records.size(), 1);
    // Column 1 is the contract's id and column 0 the branch's number; both must belong to the
    // second branch, whose contract is dated 7 April.
    EXPECT_EQ(records.at(0).toArray().at(1).toString().toDouble(), april);
    EXPECT_EQ(records.at(0).toArray().at(0).toString().toInt(), branchNumber(b2));
}

TEST_F(DataDumpDialog, PaymentCommittedElsewhereCountsOnTheNextBuild) {
    const int b = branch();
    const int c = deal({.branch = b, .date = day(1, 3)});
    TFDataDump d(day(20, 3));
    d.dbcbox_Filials->setKeyValue(b);
    d.bt_Choose->click();
    // Fills the sets, and with them possibly cached debts, before the payment exists.
    const QStringList before = rows(d.set(4), {QStringLiteral("DBT_PRC")});
    EXPECT_EQ(before, QStringList(QStringLiteral("150.00")));
    // Another workstation's payment, committed on its own connection.
    {
        // The inner block closes this connection before the next build, so the payment can reach
        // the dialog only through the database.
        fb::Database other(testDb().path());
        other.open();
        fb::Transaction t(&other);
        t.start();
        operation(c, {.date = day(10, 3), .perc = 5000}, &t);
        t.commit();
    }
    d.bt_Choose->click();
    // The expected figure is computed directly from the contract for the last day of the period,
    // in hundredths, and so divided by 100.
    const double owed = TolvLogic::PercCalc(c, nullptr).getDebt(day(31, 3), false, false).perc / 100.0;
    EXPECT_EQ(rows(d.set(4), {QStringLiteral("DBT_PRC")}), QStringList(QString::number(owed, 'f', 2)));
    // Needed beside the equality above: if both sides came from the same stale cache they would
    // agree, but they would also still equal the first figure.
    EXPECT_NE(rows(d.set(4), {QStringLiteral("DBT_PRC")}), before);
}

// Values the database holds that are longer than the set's or the file's fields never stop the unload:
// a phone of 40 characters is written whole, texts of 255 go in cut to their 254, in both code pages,
// and the report of the unload names each cut.
TEST_F(DataDumpDialog, LongStoredTextsAreCutToTheirFieldsAndLogged) {
    const int b = branch();
    const QString phone = QStringLiteral("+380 (44) 123-45-67, дом. 765-43-21 ext9");
    // 14 characters of prefix and 241 letters make 255, one more than the field's 254.
    const QString address = QStringLiteral("м. Київ, вул. ") + QString(241, u'Ш');
    // The odd letter stands last, so it is exactly the one a cut to 254 characters drops.
    const QString note = QString(254, u'н') + u'Ї';
    const QString passport = QString(255, u'7');
    const QString serviceName = QStringLiteral("Оценка ") + QString(248, u'є');
    // Guards the test's own data: with other lengths the expected report of 255 cut to 254 would
    // not hold.
    ASSERT_EQ(phone.size(), 40);
    for (const QString* text : {&address, &note, &passport, &serviceName}) ASSERT_EQ(text->size(), 255);
    const int c =
        deal({.branch = b, .date = day(2, 3), .client = QStringLiteral("Довгий"), .passportDate = passport});
    sql(QStringLiteral("update CLIENTS set CLIENT_PHONE = %1, CLIENT_ADDRESS = %2 where CLIENT_ID = (select "
                       "CLIENT_ID from PENALTY_CONTRACTS where CONTRACT_ID = %3)")
            .arg(lit(phone), lit(address))
            .arg(c));
    sql(QStringLiteral("update PENALTY_CONTRACTS set NOTE = %1 where CONTRACT_ID = %2")
            .arg(lit(note))
            .arg(c));
    const int s = service(kContractService, c, day(2, 3), 1200);
    sql(QStringLiteral("update ADD_SERVICES set NAME = %1 where ID = %2").arg(lit(serviceName)).arg(s));

    // The first number is the index in the code page box: 0 writes cp1251 and 1 writes cp866.
    for (const auto& [index, encoding] : {std::pair(0, "cp1251"), std::pair(1, "cp866")}) {
        SCOPED_TRACE(encoding);
        boxes.shown.clear();
        TFDataDump d(day(20, 3));
        d.dbcbox_Filials->setKeyValue(b);
        // Each encoding gets its own folder, so the second round meets no existing files and asks
        // no question about replacing.
        const QString folder = QDir(out.path()).filePath(QLatin1String(encoding));
        d.dire_DumpDir->setText(folder);
        d.cbox_CodeType->setCurrentIndex(index);
        d.bt_Dump->click();
        const QString contract = QString::number(c);
        const QString shown = boxes.texts().join(u'|');
        for (const char* field : {"SERV_NAME", "CONTR_NOTE", "CL_ADR", "CL_PSP_DAT"})
            EXPECT_TRUE(shown.contains(QStringLiteral("договор %1: поле %2 обрезано с 255 до 254 символов.")
                                           .arg(contract, QLatin1String(field))))
                << field << "\n"
                << shown.toStdString();
        // The cuts do not turn the unload into a failure: the success message comes first, then a
        // blank line, then the report.
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Выгрузка данных прошла успешно.\n\n")))
            << shown.toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("CL_PHN"))) << shown.toStdString();
        const QJsonObject clients = tolvtest::dbfRead(
            QDir(folder).filePath(QStringLiteral("CONTR_CLIENTS.DBF")), QLatin1String(encoding));
        ASSERT_FALSE(clients.contains(QStringLiteral("error")))
            << clients.value(QStringLiteral("error")).toString().toStdString();
        const QJsonArray fields = clients.value(QStringLiteral("fields")).toArray();
        const QJsonArray row = clients.value(QStringLiteral("records")).toArray().at(0).toArray();
        // Finds a value by column name. An absent column gives a marker text, so the comparison
        // fails readably.
        const auto value = [&](const char* name) {
            for (int i = 0; i < fields.size(); ++i)
                if (fields.at(i).toArray().at(0).toString() == QLatin1String(name))
                    return row.at(i).toString();
            return QStringLiteral("<no field>");
        };
        EXPECT_EQ(value("CL_PHN"), phone);
        EXPECT_EQ(value("CL_ADR"), address.left(254));
        EXPECT_EQ(value("CONTR_NOTE"), note.left(254));
        EXPECT_EQ(value("CL_PSP_DAT"), passport.left(254));
        const QJsonObject services =
            tolvtest::dbfRead(QDir(folder).filePath(QStringLiteral("SERVICES.DBF")), QLatin1String(encoding));
        const QJsonArray serviceFields = services.value(QStringLiteral("fields")).toArray();
        // Pins the service name to column 7 before the next check reads the value by that index.
        EXPECT_EQ(serviceFields.at(7).toArray().at(0).toString(), QStringLiteral("SERV_NAME"));
        EXPECT_EQ(services.value(QStringLiteral("records")).toArray().at(0).toArray().at(7).toString(),
                  serviceName.left(254));
    }
}

// The inner block destroys the first dialog before the second is made, so what the second one
// shows has come through the stored settings.
TEST_F(DataDumpDialog, SettingsSurviveAReopenAndOemIsTheDefault) {
    {
        TFDataDump d(day(20, 3));
        EXPECT_EQ(d.cbox_CodeType->currentText(), QStringLiteral("OEM"));
        EXPECT_EQ(d.selectedCodePage(), Dbf::TCodePage::OEM);
        EXPECT_FALSE(d.chbox_OpenDumpDir->isChecked());
        EXPECT_TRUE(d.dire_DumpDir->text().isEmpty());
        // The folder comes from the folder chooser behind the edit's button.
        boxes.chosenFolders = {out.path()};
        d.dire_DumpDir->clickButton();
        // One click opens one chooser, and it asks for a folder rather than a file.
        ASSERT_EQ(boxes.choosers.size(), 1u);
        EXPECT_EQ(boxes.choosers[0].kind, ui::ScriptedDialogs::Chooser::Kind::Folder);
        d.cbox_CodeType->setCurrentIndex(0);
        d.chbox_OpenDumpDir->setChecked(true);
    }
    TFDataDump again(day(20, 3));
    EXPECT_EQ(again.dire_DumpDir->text(), out.path());
    EXPECT_EQ(again.selectedCodePage(), Dbf::TCodePage::ANSI);
    EXPECT_TRUE(again.chbox_OpenDumpDir->isChecked());
}

TEST_F(DataDumpDialog, ShownModallyThroughTheEntry) {
    // The action is registered before the dialog is shown, because showDataDump runs it modally.
    // The click on Cancel ends that modal run.
    tolvtest::onModal<TFDataDump>([](TFDataDump& d) {
        EXPECT_EQ(d.pc_dumpData->currentIndex(), 0);
        EXPECT_EQ(d.pc_dumpData->tabText(5), QStringLiteral("Клиенты"));
        EXPECT_GE(d.minimumWidth(), 750);
        d.bt_Cancel->click();
    });
    TolvDataDump::showDataDump(day(20, 3));
}

// A database of its own: the office's branch and two more.
class DataDumpEveryBranch : public DataDumpDialog {};

TEST_F(DataDumpEveryBranch, EveryBranchIsLoadedInTurnUnderItsNumber) {
    const int b1 = branch();
    const int b2 = branch();
    deal({.branch = b1, .date = day(3, 3)});
    deal({.branch = b2, .date = day(4, 3)});
    // No branch is named here, so this contract goes to the office's own branch, which makes three
    // branches with one contract each.
    deal({.date = day(5, 3)});
    QStringList captions;
    ui::setProgressFactory([&captions](QObject*) { return std::make_unique<RecordingProgress>(captions); });
    TFDataDump d(day(20, 3));
    data::Dataset& list = *d.dbcbox_Filials->listSource();
    ASSERT_EQ(list.recordCount(), 3);
    // Key 0 stands for all branches, as the three captions and three contracts expected below
    // show.
    d.dbcbox_Filials->setKeyValue(0);
    // Building walks this same list, so the cursor is put on a middle row to show that the dialog
    // returns to it.
    list.setRecNo(2);
    d.bt_Choose->click();
    // The factory refers to the local caption list and must not stay installed after the test
    // ends.
    ui::setProgressFactory(nullptr);
    EXPECT_EQ(list.recNo(), 2);
    QStringList expected;
    // This loop moves the list's cursor, so it has to come after the check of recNo.
    for (list.first(); !list.eof(); list.next())
        expected << QStringLiteral("Филиал №") + list.fieldByName(QStringLiteral("NUMBER")).asString();
    EXPECT_EQ(captions, expected);
    EXPECT_EQ(d.set(0).getDataSet()->recordCount(), 3);
    EXPECT_EQ(rows(d.set(0), {QStringLiteral("FILIAL_N")}).size(), 3);
}

}  // namespace
