// The settings dialog over the demo database: the defaults it shows and every key it stores, its
// database-page mode reached from a failed login, the cash-order method kept across days, the port
// box, the handlers of its controls, the settings action of the main window and the register.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <map>

#include "SettingsUnit.h"
#include "Warrantcalculation.h"
#include "f_Main.h"
#include "kv_FbDbIni.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_MainDb.h"
#include "kv_Valuta.h"
#include "kv_settingsFile.h"
#include "platform/ui/CurrencyEdit.h"
#include "tests/KVLib/uFiscalRegister/RegisterFixture.h"
#include "tests/src/shell/ShellFixture.h"
#include "tests/support/OwnSettingsFile.h"
#include "u_ContractDialogs.h"
#include "u_ContractEditor.h"
#include "u_FiscalRegisterStart.h"
#include "u_VersionConfig.h"
#include "u_filials.h"

namespace {

using TolvMain::TSettingsForm;
using Rows = std::map<QString, QString>;

// The rows of a section of table INI, read from the database, not from the settings cache.
Rows iniRows(const QString& section) {
    // Goes to the table itself, so a test that has just clicked OK sees what was really stored and
    // not what a reader may still hold in its cache.
    Rows rows;
    ufb::AutoQuery q(QStringLiteral("select NAME, VAL from INI where SECTION = :S"), nullptr);
    q->setParam(QStringLiteral("S"), section);
    q->open();
    // NAME is trimmed so that lookups by the bare key work even when the column comes back padded,
    // while VAL is kept as it is, so a stray blank in a stored value fails a comparison. Should a
    // name occur twice, the row read last wins.
    for (; !q->eof(); q->next())
        rows[q->fieldByName(QStringLiteral("NAME")).asString().trimmed()] =
            q->fieldByName(QStringLiteral("VAL")).asString();
    return rows;
}

// Every section and key of a settings file, as its text says.
std::map<QString, QString> fileKeys(const QString& path) {
    // The text is split by hand, without utl::SettingsFile, so that a comparison does not rest on
    // the same code that wrote the file.
    std::map<QString, QString> keys;
    QFile f(path);
    // A file that cannot be opened gives an empty map and no failure of its own. The caller
    // notices through its comparison, because it expects keys of its own.
    if (!f.open(QIODevice::ReadOnly)) return keys;
    QString section;
    for (const QString& raw : QString::fromUtf8(f.readAll()).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            // Takes the text between the brackets: for "[DB]" the size is 4, so mid(1, 2) gives
            // "DB". This counts on the closing bracket being the last character after trimming.
            section = line.mid(1, line.size() - 2);
        } else if (const qsizetype eq = line.indexOf(u'='); eq > 0) {
            // The split is at the first '=', so a value may hold further ones. "PATH=tolvanix.fdb"
            // under [DB] becomes "DB/PATH" with the value "tolvanix.fdb". Lines with no '=' or
            // with nothing before it are skipped, and a repeated key keeps its last value.
            keys[section + u'/' + line.left(eq).trimmed()] = line.mid(eq + 1).trimmed();
        }
    }
    return keys;
}

// Answers every login window that shows with the manager's login, counting them.
class LoginAnswerer {
public:
    // A login window blocks the code that shows it, so the answer has to come from a timer that
    // the window's own event loop serves. The lambda holds this object's pointer; that holds good
    // because timer_ is a member and its connection ends with it.
    LoginAnswerer() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* w = dynamic_cast<utl::TFKVLogin*>(QApplication::activeModalWidget());
            // The timer goes on ticking while a window is open, so a window already answered is
            // passed over. It follows that one and the same window object shown again is neither
            // answered nor counted a second time.
            if (!w || !w->isVisible() || w == answered_) return;
            // Marked before the login is typed, since typing may let the timer tick again while
            // this window is still the active one.
            answered_ = w;
            ++count;
            tolvtest::typeLogin(*w, QStringLiteral("MANAGER"));
        });
        timer_.start(10);
    }
    int count = 0;

private:
    QTimer timer_;
    // A QPointer turns null when its window is destroyed, so a later window that happens to get
    // the same address still counts as a new one.
    QPointer<QWidget> answered_;
};

// The fixture prepares the folder first and leaves the main window to login(). A test can
// therefore change the settings file or the INI table before anything has read them, and then log
// in, and then open the dialog through showSettings().
class SettingsTest : public tolvtest::MainWindowFixture {
protected:
    void SetUp() override { folder.withDemoDatabase(); }
    // Both hooks are static and would outlive the test. A recorder set by a test refers to a list
    // on that test's stack, which is gone by now, so the hooks are cleared before the base class
    // takes the window down.
    void TearDown() override {
        TolvMain::TFMain::setStepRecorder({});
        TolvMain::TFMain::setDbPathSettingsHook({});
        MainWindowFixture::TearDown();
    }
    // Checks the user directly, without showing a login window; the demo database accepts the
    // password "any". A failed assertion here leaves only this helper, before the rights are
    // applied, and the calling test runs on.
    void login() {
        makeWindow();
        ASSERT_TRUE(main->loginDialog.checkUser(QStringLiteral("MANAGER"), QStringLiteral("any")));
        main->applyRights();
    }
    // Works on the database file as the administrator, apart from the window's connection. Call it
    // before login(), so that the window starts on a table that already lacks both sections.
    void dropSections() {
        tolvtest::runAsAdministrator(
            folder.filePath(QStringLiteral("tolvanix.fdb")),
            {QStringLiteral("delete from INI where SECTION in ('DEFAULTS', 'PERMISSION')")});
    }
    // Shows the full dialog, runs the action inside it and answers its result.
    int showSettings(std::function<void(TSettingsForm&)> inside) {
        // The action has to be registered first, because the next call returns only when the
        // dialog is closed. For the same reason the actions passed here end with ok() or with a
        // click on btnCancel. A dialog closed by OK answers 1.
        tolvtest::onModal<TSettingsForm>(std::move(inside));
        return TSettingsForm::scShowAllSettings();
    }
    static void ok(TSettingsForm& f) { f.btnApply->click(); }
    QString settingsFile() const { return folder.filePath(QStringLiteral("db.ini")); }
};

// ---- defaults and the full store ------------------------------------------------------------------

TEST_F(SettingsTest, AnEmptyDatabaseShowsTheDefaultsAndOkStoresEveryKey) {
    // The rows go before the login; dropped after it, values read meanwhile could still be in the
    // cache and hide that the keys are absent.
    dropSections();
    login();
    // The folder's settings file kept the daily backup question off through the login; the dialog
    // then meets a file without the key, as a new installation has it.
    folder.writeIni("[DB]\nPATH=tolvanix.fdb\n[Backup]\n");
    main->createGlobalLists();
    // A new contract's grace-day box, as the contract editor sets it up.
    auto newContractGrace = [] {
        // Without this drop the editor could answer from a value cached earlier in the test. With
        // it, the call before OK meets an absent key and the call after OK meets the stored row.
        udb::dbIniDropCache();
        TolvLogic::ContractEditor editor(TolvMain::getZarvelDb(),
                                         TolvMain::globalVersionConfig()->getContracts());
        editor.setNew(core::DateTime::today(), nullptr);
        const bool grace = editor.privInExceed();
        // The cache keeps the reader's own default; the dialog must not see it.
        udb::dbIniDropCache();
        return grace;
    };
    // Its reader falls back on no grace while the key is absent.
    EXPECT_FALSE(newContractGrace());
    // For the same absent key the dialog shows the grace box ticked while the contract editor has
    // just read it as off. OK writes the dialog's view, "1", and from then on both agree.
    EXPECT_EQ(showSettings([](TSettingsForm& f) {
                  EXPECT_EQ(f.PageControl->count(), 8);
                  EXPECT_EQ(f.PageControl->currentIndex(), 0);
                  EXPECT_TRUE(f.chBx_IsPrivInExceed->isChecked());
                  // Box 0 is the one permission granted by default, which is why the loop below
                  // starts at 1. In the table it is the row CanAgentOpIncBaseSum, the only one of
                  // the 18 expected to hold "1".
                  EXPECT_TRUE(f.permissionBoxes[0]->isChecked());
                  EXPECT_EQ(f.permissionBoxes.size(), 18);
                  for (int i = 1; i < f.permissionBoxes.size(); ++i)
                      EXPECT_FALSE(f.permissionBoxes[i]->isChecked());
                  EXPECT_EQ(f.ce_parcelPacketPieceCount->value(), 50);
                  // The radio index counts from 0 and the stored method from 1: index 0 is stored
                  // as "1", the summary method, and index 1 as "2", the detailed one.
                  EXPECT_EQ(f.rg_WarrCalcMethod->itemIndex(), 0);
                  EXPECT_TRUE(f.rb_NotUsingPercCalc->isChecked());
                  EXPECT_EQ(f.rgr_ResetContractNum->itemIndex(), 0);
                  EXPECT_TRUE(f.cb_NumSheets->isChecked());
                  EXPECT_FALSE(f.cb_groupAutoOrdersInRegister->isEnabled());
                  EXPECT_TRUE(f.chBx_checkYesterdayBackup->isChecked());
                  // The file written above has no [FISCAL_MARIYA] section, so the timeout and the
                  // port shown here are the dialog's own defaults.
                  EXPECT_EQ(f.se_FRTimeOut->value(), 2000);
                  EXPECT_EQ(f.comcb_FR->currentText(), QStringLiteral("COM1"));
                  ok(f);
              }),
              1);
    const Rows expectedDefaults = {
        {"IncludeCurDayInPercCalc", "1"},
        {"ResetContractNumOn_", "0"},
        {"StPrmDeposType", "1"},
        {"StPrmPlace", "1"},
        {"StPrmPenaltyDays", "1"},
        {"StPrmDollarPrice", "1"},
        {"OpStPrmOpVid", "1"},
        {"ValutaName", utl::Valuta::getValutaName()},
        {"ValutaKopName", utl::Valuta::getValutaKopName()},
        {"ValutaGender", "0"},
        {"ValutaLanguage", "0"},
        {"isCalcSaleSumWithPerc", "1"},
        {"isCalcSaleSumWithPenalty", "1"},
        {"UseAutoPercCalcDays", "0"},
        {"UseAutoPercCalcSum", "0"},
        {"AutoPerc_InclClientOpenedContracts", "0"},
        {"AutoPerc_RoundSubjCredit", "0"},
        {"AutoPerc_AutoCalcCredit4GoldMetod", "0"},
        {"repExceedDays", "0"},
        {"isPrivInExceed", "1"},
        {"CalcExchange", "0"},
        {"CalcExchangeIfIncrease", "0"},
        {"isCalcPercForToSaleDate", "1"},
        {"CreateAutoWarrantAfterRealisation", "0"},
        {"OrderNumberTemplate", ""},
        {"actNumTemplate", ""},
        {"parcelNumTemplate", ""},
        {"autoincParcel", "0"},
        {"parcelPacketPieceCount", "50"},
        {"WarrantCalculationMethod", "1"},
        {"INI_DFLT_NumCashBookSheets", "1"},
        {"groupAutoOrdersInRegister", "0"},
    };
    const Rows defaults = iniRows(QStringLiteral("DEFAULTS"));
    // Goes through the expected keys, so further rows in the section would not fail the test. The
    // count is asserted first because at() throws on a missing key. The templates show why
    // presence matters: their rows must exist, although their value is empty.
    for (const auto& [name, value] : expectedDefaults) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_EQ(defaults.count(name), 1u);
        EXPECT_EQ(defaults.at(name), value);
    }
    const Rows permissions = iniRows(QStringLiteral("PERMISSION"));
    // One row for each permission box. Unlike the check of DEFAULTS, this one also fails on a row
    // too many.
    EXPECT_EQ(permissions.size(), 18u);
    for (const auto& [name, value] : permissions) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(value, name == QLatin1String("CanAgentOpIncBaseSum") ? "1" : "0");
    }
    // The readers elsewhere see the stored keys now, not their own defaults.
    EXPECT_TRUE(newContractGrace());
    udb::dbIniDropCache();
    EXPECT_FALSE(TolvLogic::CashSettings::groupAutoOrdersInRegister());
    EXPECT_EQ(TolvLogic::CashSettings::warrantCalculationMethod(), 1);
}

// The values set here differ from the defaults that the test above expects, for example 7 days
// against 0 and grace off against on, so a control whose value was lost on the way does not pass
// by falling back on its default.
TEST_F(SettingsTest, StoredValuesComeBackAndCurrencyWordsApplyAtOnce) {
    login();
    showSettings([](TSettingsForm& f) {
        f.ce_ExceedDays->setValue(7);
        f.chBx_IsPrivInExceed->setChecked(false);
        f.rgr_ResetContractNum->setItemIndex(2);
        f.ed_OrderNumberTemplate->setText(QStringLiteral("[POINT_NO]-[AUTOINC]"));
        f.le_valutaName->setText(QStringLiteral("руб"));
        f.le_KopName->setText(QStringLiteral("коп"));
        f.cbx_ValutaGender->setCurrentIndex(1);
        f.permissionBoxes[17]->setChecked(true);
        ok(f);
    });
    // Checked before the cache is dropped and without a new login: OK itself has to hand the new
    // words to utl::Valuta, and sumToText has to use them at once.
    EXPECT_EQ(utl::Valuta::getValutaName(), QStringLiteral("руб"));
    EXPECT_TRUE(utl::Valuta::sumToText(1234.56).contains(QStringLiteral("руб")))
        << utl::Valuta::sumToText(1234.56).toStdString();
    // Makes the second dialog read the table, so that its values prove the store and not the
    // cache.
    udb::dbIniDropCache();
    showSettings([](TSettingsForm& f) {
        EXPECT_EQ(f.ce_ExceedDays->value(), 7);
        EXPECT_FALSE(f.chBx_IsPrivInExceed->isChecked());
        EXPECT_EQ(f.rgr_ResetContractNum->itemIndex(), 2);
        EXPECT_EQ(f.ed_OrderNumberTemplate->text(), QStringLiteral("[POINT_NO]-[AUTOINC]"));
        EXPECT_EQ(f.cbx_ValutaGender->currentIndex(), 1);
        EXPECT_TRUE(f.permissionBoxes[17]->isChecked());
        f.btnCancel->click();
    });
    // Box 17, the last one, was ticked above; this ties it to the permission that the cash code
    // really asks for.
    EXPECT_TRUE(TolvLogic::CashSettings::canAgentSeeCashDate());
}

// ---- the database-page mode -------------------------------------------------------------------------

TEST_F(SettingsTest, AFailedLoginOpensTheDatabasePageWhichStoresOnlyItsThreeKeys) {
    // A normal login comes first, since the rows to compare with later have to be read through an
    // open connection.
    login();
    const Rows defaultsBefore = iniRows(QStringLiteral("DEFAULTS"));
    const Rows permissionsBefore = iniRows(QStringLiteral("PERMISSION"));
    // The first login's connection is closed, so that the next checkUser has to open the database
    // by the path in the settings file, which is about to name a missing one.
    TolvMain::getZarvelDb()->close();
    folder.writeIni(
        "[DB]\nPATH=missing.fdb\n[Backup]\nBackupDir=/old\ncheckYesterdayBackup=1\n"
        "[FISCAL_MARIYA]\nFRComPort=COM5\nFRTimeOut=300\nFRisEnabled=0\n");
    // The file was rewritten on disk behind the program's back. Reset followed by initSettingsFile
    // makes the program take up the new text; the port test does the same between its cases.
    utl::SettingsFile::reset();
    TolvGlobal::initSettingsFile();
    const auto before = fileKeys(settingsFile());
    // The argument is the name of the key in [DB] that holds the path, not the path itself.
    main->setDatabasePath(QStringLiteral("PATH"));
    // The failed open inside checkUser calls this hook, and the hook shows the dialog in its short
    // mode. Hook and modal action must both be in place before checkUser is called.
    TolvMain::TFMain::setDbPathSettingsHook([] { TSettingsForm::scShowDbPathSettings(); });
    tolvtest::onModal<TSettingsForm>([](TSettingsForm& f) {
        EXPECT_TRUE(f.dbPathOnly());
        for (int i = 0; i < f.PageControl->count(); ++i)
            EXPECT_EQ(f.PageControl->isTabEnabled(i), i == 0) << i;
        EXPECT_TRUE(f.grBx_Backup->isHidden());
        EXPECT_EQ(f.dbnameEdit->text(), QStringLiteral("missing.fdb"));
        f.dbnameEdit->setText(QStringLiteral("tolvanix.fdb"));
        // Setting the controls from code works whether or not they can be seen. The backup group
        // is hidden in this mode, yet the folder and the daily question are stored together with
        // the path.
        f.ed_BackupDir->setText(QStringLiteral("/new"));
        f.chBx_checkYesterdayBackup->setChecked(false);
        ok(f);
    });
    // The call still answers false although the path was corrected while it ran: the new path
    // counts from the next attempt.
    EXPECT_FALSE(main->checkUser(QStringLiteral("MANAGER"), QString()));
    // Starts from the whole file and changes three entries, so the comparison also catches a key
    // added, dropped or altered elsewhere, such as the register's port COM5 or its timeout 300.
    auto expected = before;
    expected[QStringLiteral("DB/PATH")] = QStringLiteral("tolvanix.fdb");
    expected[QStringLiteral("Backup/BackupDir")] = QStringLiteral("/new");
    expected[QStringLiteral("Backup/checkYesterdayBackup")] = QStringLiteral("0");
    EXPECT_EQ(fileKeys(settingsFile()), expected);
    // The next login takes the corrected path; the database kept every row.
    EXPECT_TRUE(main->checkUser(QStringLiteral("MANAGER"), QString()));
    EXPECT_EQ(iniRows(QStringLiteral("DEFAULTS")), defaultsBefore);
    EXPECT_EQ(iniRows(QStringLiteral("PERMISSION")), permissionsBefore);
}

// ---- the cash-order method across days ------------------------------------------------------------

TEST_F(SettingsTest, AMethodChosenForTomorrowSurvivesALaterOkToday) {
    login();
    // Method 1 is the summary one. Together with the marker row inserted next, it makes today a
    // day already worked by summary orders, and that is what makes the dialog question a change.
    udb::dbIniWrite(QStringLiteral("DEFAULTS"), QStringLiteral("WarrantCalculationMethod"), 1);
    // Today already has summary orders: its day marker.
    udb::execSql(QStringLiteral("insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) values "
                                "(gen_id(GEN_REGISTERS_ID, 1), %1, 0, -1, current_date)")
                     .arg(TolvLogic::FilialsDir::scGetCurentFilialId(false)));
    showSettings([this](TSettingsForm& f) {
        EXPECT_EQ(f.rg_WarrCalcMethod->itemIndex(), 0);
        // A click is used, as a user would make it, so that the button's handler runs and the
        // question about the day appears.
        f.rg_WarrCalcMethod->item(1)->click();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, f.message("IDS_8") + f.message("IDS_9") + f.message("IDS_10"));
        EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("с завтрашнего дня")));
        // The grouping box can be ticked here because the detailed method has just been chosen,
        // even though that choice holds from tomorrow.
        f.cb_groupAutoOrdersInRegister->click();
        ok(f);
    });
    const Rows afterChoice = iniRows(QStringLiteral("DEFAULTS"));
    EXPECT_EQ(afterChoice.at(QStringLiteral("WarrantCalculationMethod")), QStringLiteral("2"));
    EXPECT_EQ(afterChoice.at(QStringLiteral("groupAutoOrdersInRegister")), QStringLiteral("1"));
    // The risky case: the radio shows index 0 for today while the table already holds "2" for
    // tomorrow. An OK that wrote back what it shows would store "1" and lose the choice, and the
    // grouping flag could be lost in the same way.
    showSettings([](TSettingsForm& f) {
        // Today still works by the summary method.
        EXPECT_EQ(f.rg_WarrCalcMethod->itemIndex(), 0);
        f.le_valutaName->setText(QStringLiteral("грв"));
        ok(f);
    });
    const Rows afterOk = iniRows(QStringLiteral("DEFAULTS"));
    EXPECT_EQ(afterOk.at(QStringLiteral("WarrantCalculationMethod")), QStringLiteral("2"));
    EXPECT_EQ(afterOk.at(QStringLiteral("groupAutoOrdersInRegister")), QStringLiteral("1"));
    EXPECT_EQ(afterOk.at(QStringLiteral("ValutaName")), QStringLiteral("грв"));
}

// ---- the port box -----------------------------------------------------------------------------------

TEST_F(SettingsTest, ThePortBoxSelectsAndKeepsTheStoredPort) {
    // A real pseudo-terminal for the mapped port.
    frsim::RegisterSimulator sim;
    const QString pty = sim.path();
    struct Case {
        const char* name;
        QByteArray stored;
        QString selected;
        QString written;
    };
    // A bare number is turned into a port name, so a stored "0" is shown as COM1 and written back
    // as "COM1". The other three forms come back exactly as they were stored, also when no such
    // port is present.
    const Case cases[] = {
        {"a bare number", "0", "COM1", "COM1"},
        {"a mapped port", "COM3", "COM3", "COM3"},
        {"an absent port", "COM7", "COM7", "COM7"},
        {"a device path", "/dev/ttyUSB0", "/dev/ttyUSB0", "/dev/ttyUSB0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.writeIni("[DB]\nPATH=tolvanix.fdb\n[SERIAL_PORTS]\nCOM3=" + pty.toUtf8() +
                        "\n[FISCAL_MARIYA]\nFRComPort=" + c.stored + "\n");
        // The first case makes the window, which then finds that case's file already written.
        // Later cases keep the window and its login and only have the settings file read again.
        if (!main) {
            login();
        } else {
            utl::SettingsFile::reset();
            TolvGlobal::initSettingsFile();
        }
        showSettings([&c](TSettingsForm& f) {
            EXPECT_EQ(f.comcb_FR->currentText(), c.selected);
            // findText answers the first match, or -1 for none. Equality with the current index
            // therefore shows that the selected port is a real entry of the list and that no equal
            // entry stands before it.
            EXPECT_EQ(f.comcb_FR->findText(c.selected), f.comcb_FR->currentIndex());
            if (QString::fromLatin1(c.name) == QLatin1String("a mapped port"))
                EXPECT_EQ(f.comcb_FR->itemText(0), QStringLiteral("COM3"));
            ok(f);
        });
        EXPECT_EQ(
            utl::SettingsFile::readString(QStringLiteral("FISCAL_MARIYA"), QStringLiteral("FRComPort"), {}),
            c.written);
    }
}

// portEntries is static and needs neither window nor database; its input is the stored port, the
// list of devices found, and the [SERIAL_PORTS] section of the settings file.
TEST(SettingsPorts, EntriesListMappedThenDefaultDevicesThenOthersEachOnce) {
    QTemporaryDir devices;
    const QString mapped = devices.filePath(QStringLiteral("ttyMapped"));
    // Creates the file that COM2 points to. COM4 points to a path that does not exist, and it is
    // missing from the expected list.
    QFile(mapped).open(QIODevice::WriteOnly);
    tolvtest::OwnSettingsFile settings("[SERIAL_PORTS]\nCOM2=" + mapped.toUtf8() + "\nCOM4=/nowhere/tty\n");
    // COM2 comes first as a mapped port, and its device, found again in the list, is not repeated.
    // /dev/ttyS0 is COM1's default device and appears under that name. The devices without a name
    // follow under their paths, and the stored port, which was not found, closes the list.
    const QStringList entries = TSettingsForm::portEntries(
        QStringLiteral("/dev/ttyACM9"),
        {QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyS0"), mapped, QStringLiteral("/dev/ttyS1")});
    // ttyS1 is COM2's default path, but COM2 names another device: it is listed as itself.
    EXPECT_EQ(entries, (QStringList{"COM2", "COM1", "/dev/ttyUSB0", "/dev/ttyS1", "/dev/ttyACM9"}));
    // A failed enumeration leaves the mapped ports and the stored one.
    EXPECT_EQ(TSettingsForm::portEntries(QStringLiteral("COM2"), {}), QStringList{"COM2"});
}

// ---- the settings action and the change of database --------------------------------------------------

TEST_F(SettingsTest, TheActionRecalculatesTheDebtOnlyWhenTheDollarOptionChanged) {
    login();
    main->createGlobalLists();
    QStringList steps;
    TolvMain::TFMain::setStepRecorder([&steps](const QString& step) { steps << step; });
    QAction* act = main->action(QStringLiteral("ShowSettingsAct"));
    // Triggering a disabled QAction does nothing, so the action is enabled by hand to keep the
    // test independent of the user's rights.
    act->setEnabled(true);
    const bool stored = udb::dbIniReadBool(QStringLiteral("DEFAULTS"), QStringLiteral("CalcExchange"), false);
    // The unchanged pass comes first, so a recalculation made on any OK would show there. The
    // steps are cleared in each pass, which makes the counts below belong to one run of the
    // action.
    for (const bool change : {false, true}) {
        SCOPED_TRACE(change);
        steps.clear();
        tolvtest::onModal<TSettingsForm>([change](TSettingsForm& f) {
            if (change) f.chbx_CalcExchange->click();
            ok(f);
        });
        act->trigger();
        EXPECT_EQ(steps.count(QStringLiteral("recalcDebt")), change ? 1 : 0);
    }
    // The option was clicked in one of the two passes, so it must now be the opposite of what was
    // stored, whatever the demo database held at the start.
    EXPECT_NE(udb::dbIniReadBool(QStringLiteral("DEFAULTS"), QStringLiteral("CalcExchange"), false), stored);
}

TEST_F(SettingsTest, AChangedDatabasePathLogsInAgainOnce) {
    login();
    main->createGlobalLists();
    for (const bool change : {false, true}) {
        SCOPED_TRACE(change);
        // Made anew for each pass, so its count starts at 0, and before the dialog, because the
        // new login is expected to run before showSettings returns.
        LoginAnswerer logins;
        showSettings([change](TSettingsForm& f) {
            // The same file named another way is another path to the dialog.
            if (change) f.dbnameEdit->setText(QStringLiteral("./tolvanix.fdb"));
            ok(f);
        });
        EXPECT_EQ(logins.count, change ? 1 : 0);
        EXPECT_TRUE(TolvMain::getZarvelDb()->connected());
    }
    EXPECT_EQ(utl::SettingsFile::readString(QStringLiteral("DB"), QStringLiteral("PATH"), {}),
              QStringLiteral("./tolvanix.fdb"));
}

// ---- handlers -----------------------------------------------------------------------------------------

TEST_F(SettingsTest, TheContractTermsSourceEnablesItsOptions) {
    login();
    struct Case {
        const char* button;
        QString caption;
        bool clientContracts, roundCredit, goldMethod;
    };
    showSettings([](TSettingsForm& f) {
        const Case cases[] = {
            {"rb_DaysPercCalc", f.message("IDS_6"), false, true, true},
            {"rb_SumPercCalc", f.message("IDS_6"), true, false, false},
            {"rb_NotUsingPercCalc", f.message("IDS_5"), false, false, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.button);
            // The days scale leaves the rounding box ticked for the next source to untick.
            f.rb_DaysPercCalc->click();
            // Ticked before the source is chosen, so that the check below can tell a box that was
            // cleared from one that had never been set.
            f.chBx_RoundSubjCredit->setChecked(true);
            f.findChild<QRadioButton*>(QString::fromLatin1(c.button))->click();
            EXPECT_EQ(f.btn_TariffScale->text(), c.caption);
            EXPECT_EQ(f.chBx_InclClientOpenedContracts->isEnabled(), c.clientContracts);
            EXPECT_EQ(f.chBx_RoundSubjCredit->isEnabled(), c.roundCredit);
            // The same field serves for enabled and for ticked: when the source does not offer
            // rounding, the box must be both greyed and cleared, or a hidden leftover could be
            // stored by OK.
            EXPECT_EQ(f.chBx_RoundSubjCredit->isChecked(), c.roundCredit);
            EXPECT_EQ(f.rb_AutoCreditGold->isEnabled(), c.goldMethod);
        }
        f.btnCancel->click();
    });
}

TEST_F(SettingsTest, BothScalesStoredShowTheSumScaleAndOkStoresOneSource) {
    login();
    // Both flags cannot be set through the dialog, whose radio buttons exclude each other, so this
    // state is written straight to the settings.
    udb::dbIniWrite(QStringLiteral("DEFAULTS"), QStringLiteral("UseAutoPercCalcDays"), true);
    udb::dbIniWrite(QStringLiteral("DEFAULTS"), QStringLiteral("UseAutoPercCalcSum"), true);
    showSettings([](TSettingsForm& f) {
        EXPECT_TRUE(f.rb_SumPercCalc->isChecked());
        EXPECT_FALSE(f.rb_DaysPercCalc->isChecked());
        EXPECT_TRUE(f.chBx_InclClientOpenedContracts->isEnabled());
        ok(f);
    });
    // The sum scale wins, and OK repairs the pair: the days flag goes from 1 to 0 and the sum flag
    // stays 1.
    const Rows rows = iniRows(QStringLiteral("DEFAULTS"));
    EXPECT_EQ(rows.at(QStringLiteral("UseAutoPercCalcDays")), QStringLiteral("0"));
    EXPECT_EQ(rows.at(QStringLiteral("UseAutoPercCalcSum")), QStringLiteral("1"));
}

TEST_F(SettingsTest, TheControlsFollowWhatTheyDependOn) {
    login();
    showSettings([this](TSettingsForm& f) {
        // The rate option: its "only when rising" box follows it and is unticked with it.
        f.chbx_CalcExchange->setChecked(false);
        // The box was set to off just before, so this click turns it on whatever was stored, and
        // the next click turns it off again.
        f.chbx_CalcExchange->click();
        EXPECT_TRUE(f.chbx_CalcExchangeIfIncrease->isEnabled());
        f.chbx_CalcExchangeIfIncrease->setChecked(true);
        f.chbx_CalcExchange->click();
        EXPECT_FALSE(f.chbx_CalcExchangeIfIncrease->isEnabled());
        EXPECT_FALSE(f.chbx_CalcExchangeIfIncrease->isChecked());

        // The method: the register only with the summary method, grouping only with the detailed one.
        f.cb_enableFR->setChecked(true);
        // isHidden looks at the control's own state. isVisible would also be false for a control
        // that is shown but lies on a tab page not in front, and could not tell the two apart.
        EXPECT_FALSE(f.btn_FRSettings->isHidden());
        EXPECT_FALSE(f.se_FRTimeOut->isHidden());
        f.rg_WarrCalcMethod->item(1)->click();
        EXPECT_FALSE(f.cb_enableFR->isChecked());
        EXPECT_FALSE(f.cb_enableFR->isEnabled());
        EXPECT_TRUE(f.cb_groupAutoOrdersInRegister->isEnabled());
        for (QWidget* w : std::initializer_list<QWidget*>{
                 f.lb_FRType, f.cb_FRType, f.btn_FRSettings, f.lb_FRCom, f.comcb_FR, f.btn_FRNalogs,
                 f.btn_FRDefSettings, f.lb_FRTimeOut, f.se_FRTimeOut})
            EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
        // Ticked while the detailed method allows it, so that the return to the summary method has
        // something to clear.
        f.cb_groupAutoOrdersInRegister->click();
        f.rg_WarrCalcMethod->item(0)->click();
        EXPECT_TRUE(f.cb_enableFR->isEnabled());
        EXPECT_FALSE(f.cb_groupAutoOrdersInRegister->isEnabled());
        EXPECT_FALSE(f.cb_groupAutoOrdersInRegister->isChecked());
        // No marker today: neither choice is questioned.
        EXPECT_TRUE(boxes.shown.empty());

        // The parcel numbers and the days past due drop a minus, as a contract's days past due do.
        f.ce_ParcelAutoinc->setValue(-5);
        // Only the sign is dropped, the number is kept: -3 becomes 3 and does not jump to a lower
        // limit such as 0.
        f.ce_parcelPacketPieceCount->setValue(-3);
        f.ce_ExceedDays->setValue(-5);
        EXPECT_EQ(f.ce_ParcelAutoinc->value(), 5);
        EXPECT_EQ(f.ce_parcelPacketPieceCount->value(), 3);
        EXPECT_EQ(f.ce_ExceedDays->value(), 5);
        EXPECT_EQ(f.ce_ExceedDays->text(), QStringLiteral("5"));

        // A variable replaces the selection and leaves the caret after itself.
        f.ed_OrderNumberTemplate->setText(QStringLiteral("[POINT_NO].[YY]"));
        f.ed_OrderNumberTemplate->setFocus();
        // "[POINT_NO]." is 10 characters and a dot, so 11 are selected and "[YY]" is left.
        // "[AUTOINC]" has 9 characters, which is where the caret must stand afterwards.
        f.ed_OrderNumberTemplate->setSelection(0, 11);
        // A simulated mouse press passes through Qt's focus handling, which click() skips, so this
        // is closer to a user leaving the field for the button.
        QTest::mouseClick(f.bt_Autoinc, Qt::LeftButton);
        EXPECT_EQ(f.ed_OrderNumberTemplate->text(), QStringLiteral("[AUTOINC][YY]"));
        EXPECT_EQ(f.ed_OrderNumberTemplate->cursorPosition(), 9);
        EXPECT_FALSE(f.ed_OrderNumberTemplate->hasSelectedText());
        f.ed_parcelNumTemplate->clear();
        f.btn_autoParcel->click();
        EXPECT_EQ(f.ed_parcelNumTemplate->text(), QStringLiteral("[AUTOINC]"));

        // The backup folder comes from the folder choice, started at the folder typed.
        f.ed_BackupDir->setText(QStringLiteral("/old"));
        // Queues the answer of the folder chooser before the button asks for it. The recorded call
        // is then checked for the folder it was started at.
        boxes.chosenFolders.push_back(QStringLiteral("/chosen"));
        f.sb_BackupDir->click();
        ASSERT_EQ(boxes.choosers.size(), 1u);
        EXPECT_EQ(boxes.choosers[0].filterOrStart, QStringLiteral("/old"));
        EXPECT_TRUE(boxes.choosers[0].flag);
        EXPECT_EQ(f.ed_BackupDir->text(), QStringLiteral("/chosen"));
        f.btnCancel->click();
    });
}

// A whole number the field did not take as typed keeps the dialog open at OK in words naming the field,
// and stores nothing.
TEST_F(SettingsTest, OkRefusesANumberTheFieldDidNotTakeAsTyped) {
    login();
    const int before = udb::dbIniReadInt(QStringLiteral("DEFAULTS"), QStringLiteral("repExceedDays"), -1);
    bool stayed = false;
    showSettings([&stayed, this](TSettingsForm& f) {
        // The keys go to the line edit inside the number field. Calling setValue would pass a
        // finished number and skip the check of typed text that this test is about.
        QLineEdit* line = f.ce_ExceedDays->findChild<QLineEdit*>();
        line->setFocus();
        line->selectAll();
        QTest::keyClicks(line, QStringLiteral("3e5"));
        // Cleared after the typing, so that the one box counted below is the one OK shows.
        boxes.shown.clear();
        ok(f);
        stayed = f.isVisible();
        EXPECT_EQ(boxes.shown.size(), 1u) << boxes.texts().join(u'|').toStdString();
        // A plain condition and not an ASSERT, which would leave the lambda at once, before the
        // click on Cancel that closes the dialog.
        if (!boxes.shown.empty()) {
            EXPECT_TRUE(boxes.shown[0].text.startsWith(QStringLiteral("Значение «3e")))
                << boxes.shown[0].text.toStdString();
            EXPECT_TRUE(
                boxes.shown[0].text.contains(QStringLiteral("в поле «Дней просрочки» не является числом")))
                << boxes.shown[0].text.toStdString();
        }
        f.btnCancel->click();
    });
    EXPECT_TRUE(stayed);
    EXPECT_EQ(udb::dbIniReadInt(QStringLiteral("DEFAULTS"), QStringLiteral("repExceedDays"), -1), before);
}

// Days past due typed with a minus are stored without it, the number every new contract then opens with;
// the range the field states starts at zero.
TEST_F(SettingsTest, DaysPastDueTypedWithAMinusAreStoredWithoutIt) {
    login();
    QString range;
    showSettings([&range, this](TSettingsForm& f) {
        QLineEdit* line = f.ce_ExceedDays->findChild<QLineEdit*>();
        line->setFocus();
        line->selectAll();
        QTest::keyClicks(line, QStringLiteral("-5"));
        EXPECT_EQ(f.ce_ExceedDays->value(), 5);
        line->selectAll();
        // Eleven nines lie far beyond the largest 32-bit number, 2147483647, so the field refuses
        // them and lastRefusal gives the text that states the allowed range.
        QTest::keyClicks(line, QStringLiteral("99999999999"));
        range = f.ce_ExceedDays->lastRefusal();
        // A valid number is typed over the refused one, since OK would otherwise be stopped by it
        // and nothing would be stored.
        line->selectAll();
        QTest::keyClicks(line, QStringLiteral("-5"));
        boxes.shown.clear();
        ok(f);
        EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
    });
    EXPECT_TRUE(range.contains(QStringLiteral("(от 0 до 2 147 483 647)"))) << range.toStdString();
    EXPECT_EQ(udb::dbIniReadInt(QStringLiteral("DEFAULTS"), QStringLiteral("repExceedDays"), -1), 5);
}

TEST_F(SettingsTest, TheTariffButtonOpensTheEditorOfTheChosenSource) {
    login();
    showSettings([](TSettingsForm& f) {
        struct Case {
            QRadioButton* source;
            QString caption;  // empty: the constant terms dialog
        };
        const Case cases[] = {
            {f.rb_DaysPercCalc, f.message("IDS_2")},
            {f.rb_SumPercCalc, f.message("IDS_4")},
            {f.rb_NotUsingPercCalc, QString()},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.caption.toStdString());
            c.source->click();
            QString shown;
            // Registered before the click because the button opens a second modal window above the
            // settings dialog, and the click returns only when that window is closed.
            tolvtest::onModal<ui::Form>([&shown](ui::Form& w) {
                // The constant terms dialog is told by its object name, the two scale editors by
                // their window titles, which must equal the dialog's own messages IDS_2 and IDS_4.
                shown = w.objectName() == QLatin1String("FConstParams") ? QStringLiteral("const")
                                                                        : w.windowTitle();
                w.setModalResult(ui::ModalResult::Cancel);
            });
            f.btn_TariffScale->click();
            EXPECT_EQ(shown, c.caption.isEmpty() ? QStringLiteral("const") : c.caption);
        }
        f.btnCancel->click();
    });
}

TEST(SettingsTexts, TheDialogSpeaksBothLanguages) {
    // The language is shared by the whole program, so it is set back to 1 even if the test ends
    // early. Declared before the form, the guard runs after the form is gone.
    const auto restore = qScopeGuard([] { ui::Translations::setLanguage(1); });
    TSettingsForm f;
    struct Case {
        int language;
        QString firstTab, lastTab, ids0, scale, dataDump;
    };
    const Case cases[] = {
        {1, "База Данных", "Посылка", "Связь с фискальным регистратором отключена", "Тарифная сетка..",
         "Выгрузка данных для бухгалтерии"},
        {2, "База Даних", "Посилка", "Зв'язок з фіскальним реєстратором відключено", "Тарифна сітка..",
         "Вивантаження даних для бухгалтерії"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // The form was built once, before the loop, so each pass proves that an existing form
        // takes over the new language, both in its controls and in its messages.
        ui::Translations::setLanguage(c.language);
        EXPECT_EQ(f.PageControl->tabText(0), c.firstTab);
        EXPECT_EQ(f.PageControl->tabText(7), c.lastTab);
        EXPECT_EQ(f.message("IDS_0"), c.ids0);
        EXPECT_EQ(f.message("IDS_6"), c.scale);
        // The unload serves any accounting program: the permission names none.
        EXPECT_EQ(f.findChild<QAbstractButton*>(QStringLiteral("chBx_canAgentDoDataDump"))->text(),
                  c.dataDump);
    }
    ui::Translations::setLanguage(1);
    // The line break in front and the blank at the end belong to the text: the question about the
    // cash-order method is put together from IDS_8, IDS_9 and IDS_10 with nothing between them.
    EXPECT_EQ(f.message("IDS_9"), QStringLiteral("\nЕсли вы хотите применить метод с сегодняшнего дня, "));
}

// ---- the register against the simulator ----------------------------------------------------------------

class SettingsRegisterTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        KassRegister::FiscalRegister::setDialogs(&forms);
    }
    // The base class goes first, so the scripted dialogs are still in place while the window is
    // taken down. The pointer is then cleared because forms dies with the fixture.
    void TearDown() override {
        SettingsTest::TearDown();
        KassRegister::FiscalRegister::setDialogs(nullptr);
    }
    // The demo database, the register on the simulator's port, and the register object of the window.
    void start(bool enabled) {
        // The file has to be complete before login(), which makes the window. The port is the
        // simulator's own path, and the timeout of 100 replaces the default of 2000.
        folder.writeIni("[DB]\nPATH=tolvanix.fdb\n[FISCAL_MARIYA]\nFRComPort=" + sim.path().toUtf8() +
                        "\nFRTimeOut=100\nFRisEnabled=" + (enabled ? "1" : "0") + "\n");
        login();
        main->createGlobalLists();
        // Only creates the register object; no connection is opened here, also when the file says
        // the register is used. The menu is hidden on the next line, so a test that finds it
        // visible knows that a later start showed it.
        main->fiscalRegister = KassRegister::FiscalRegister::scCreateFR(0);
        main->mFR->menuAction()->setVisible(false);
        act = main->action(QStringLiteral("ShowSettingsAct"));
        act->setEnabled(true);
    }
    bool enabledInFile() const {
        return utl::SettingsFile::readBool(QStringLiteral("FISCAL_MARIYA"), QStringLiteral("FRisEnabled"),
                                           false);
    }
    bool connected() const { return main->fiscalRegister->isConnected(); }
    bool captionShowsRegister() const { return main->windowTitle().contains(main->message("IDS_50")); }

    frsim::RegisterSimulator sim;
    frtest::ScriptedForms forms;
    QAction* act = nullptr;
};

TEST_F(SettingsRegisterTest, SwitchedOnTheRegisterStartsAndTheCaptionSaysSo) {
    start(false);
    tolvtest::onModal<TSettingsForm>([](TSettingsForm& f) {
        EXPECT_TRUE(f.btn_FRSettings->isHidden());
        f.cb_enableFR->click();
        EXPECT_FALSE(f.btn_FRSettings->isHidden());
        ok(f);
    });
    // The whole round runs inside this call: the dialog opens, the action above ticks the register
    // and clicks OK, and the register is started. The checks below therefore see the finished
    // state.
    act->trigger();
    EXPECT_TRUE(connected());
    EXPECT_TRUE(enabledInFile());
    EXPECT_TRUE(main->mFR->menuAction()->isVisible());
    EXPECT_TRUE(captionShowsRegister());

    // Switched off again: closed, told, the menu hidden and the caption without the register.
    boxes.shown.clear();
    tolvtest::onModal<TSettingsForm>([](TSettingsForm& f) {
        EXPECT_TRUE(f.cb_enableFR->isChecked());
        f.cb_enableFR->click();
        ok(f);
    });
    act->trigger();
    EXPECT_FALSE(connected());
    EXPECT_FALSE(enabledInFile());
    EXPECT_FALSE(main->mFR->menuAction()->isVisible());
    EXPECT_FALSE(captionShowsRegister());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Связь с фискальным регистратором отключена"));
}

TEST_F(SettingsRegisterTest, AFailedStartStoresTheRegisterAsUnused) {
    start(false);
    // The scripted reply to UPAS makes the start fail. The box was ticked at OK, yet the file must
    // end with the register off, so the stored flag follows the result of the start and not the
    // tick.
    sim.script(QStringLiteral("UPAS"), frsim::Script{.packets = {"SOFTPARAM"}});
    showSettings([](TSettingsForm& f) {
        f.cb_enableFR->click();
        ok(f);
    });
    EXPECT_FALSE(enabledInFile());
    EXPECT_FALSE(main->mFR->menuAction()->isVisible());
}

TEST_F(SettingsRegisterTest, TheDefaultsAskTwiceAndTheVatAnswerChoosesTheTaxes) {
    start(true);
    ASSERT_TRUE(main->startFiscalRegister());
    struct Case {
        const char* name;
        ui::ModalResult vat;
        int sellingTax;  // -1: nothing programmed
    };
    const Case cases[] = {
        {"not a VAT payer", ui::ModalResult::No, 1},
        {"a VAT payer", ui::ModalResult::Yes, 2},
        {"cancelled", ui::ModalResult::Cancel, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set back to -1 before each case, so that a tax left by the case before cannot pass for a
        // new one. For "cancelled" the -1 has to survive.
        utl::SettingsFile::writeInt(QStringLiteral("FISCAL_MARIYA"), QStringLiteral("SELLING_TAX1"), -1);
        boxes.shown.clear();
        // The answers are used in order: Yes to setting the defaults, then the case's answer about
        // VAT. No gives tax 1, Yes gives tax 2, and Cancel stops before anything is programmed.
        boxes.answers = {ui::ModalResult::Yes, c.vat};
        // The simulator's log grows over the whole test, so only the growth since this point
        // counts. In the cancelled case it must be none, which also means that opening and closing
        // the dialog send nothing.
        const qsizetype sent = sim.log().size();
        showSettings([](TSettingsForm& f) {
            f.btn_FRDefSettings->click();
            f.btnCancel->click();
        });
        EXPECT_EQ(
            utl::SettingsFile::readInt(QStringLiteral("FISCAL_MARIYA"), QStringLiteral("SELLING_TAX1"), -1),
            c.sellingTax);
        QStringList expected = {
            QStringLiteral("Установить параметры фискального регистратора в значения по умолчанию?"),
            QStringLiteral("Ломбард является плательщиком НДС?")};
        if (c.sellingTax != -1) expected << QStringLiteral("Выполнено");
        EXPECT_EQ(boxes.texts(), expected);
        // Cancel sends the register nothing.
        EXPECT_EQ(sim.log().size() > sent, c.sellingTax != -1);
        // The file says the register is used: Cancel keeps it.
        EXPECT_TRUE(connected());
    }
}

TEST_F(SettingsRegisterTest, CancelClosesARegisterTheSettingsButtonStartedWhileItIsUnused) {
    start(false);
    showSettings([this](TSettingsForm& f) {
        f.cb_enableFR->click();
        f.btn_FRSettings->click();
        EXPECT_TRUE(connected());
        EXPECT_EQ(forms.calls, QStringList{QStringLiteral("settings")});
        // The file says the register is unused, so the connection opened just for the settings
        // button must not outlive a cancelled dialog. With the register marked as used, as in the
        // test above, Cancel leaves the connection open.
        f.btnCancel->click();
    });
    EXPECT_FALSE(connected());
    EXPECT_FALSE(main->mFR->menuAction()->isVisible());
    EXPECT_FALSE(enabledInFile());
}

TEST_F(SettingsRegisterTest, TheSoftwareSettingsButtonOpensTheMenusWindow) {
    start(false);
    int shown = 0;
    // contractDialogs() is shared, and this function refers to a local counter, so it is taken out
    // again before the test ends. Its removal also sets up the second half of the test.
    TolvMain::contractDialogs().showRegisterPoSettings = [&shown] { ++shown; };
    showSettings([](TSettingsForm& f) {
        f.cb_enableFR->click();
        f.btn_FRNalogs->click();
        f.btnCancel->click();
    });
    TolvMain::contractDialogs().showRegisterPoSettings = nullptr;
    EXPECT_EQ(shown, 1);
    // Without the window installed the button raises the menu's clear error.
    boxes.shown.clear();
    showSettings([](TSettingsForm& f) {
        f.cb_enableFR->click();
        f.btn_FRNalogs->click();
        f.btnCancel->click();
    });
    // An empty function must end in one message box naming the window TFRNalogs, and the dialog
    // must still be there to take the click on Cancel.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("TFRNalogs")));
}

}  // namespace
