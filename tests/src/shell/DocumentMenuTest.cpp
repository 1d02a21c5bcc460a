// The document entries of the main window's menu "Отчеты" over the demo database and rows of the test's
// own: which entries a contract gets and in what order, the order entries and their own events, the
// fills at a template's click, and the documents printed from them read back by LibreOffice.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <map>

#include "PenaltyDirectories.h"
#include "f_Main.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_ReportSystem.h"
#include "platform/core/DateTime.h"
#include "platform/core/Formats.h"
#include "platform/grid/GridView.h"
#include "platform/os/Shell.h"
#include "platform/ui/Translations.h"
#include "tests/src/shell/ShellFixture.h"
#include "tests/support/ErrorText.h"
#include "tests/support/WriterText.h"
#include "u_TolvReportSystem.h"

// GoogleTest finds this overload by argument-dependent lookup, so it has to stand in QString's own
// namespace, the global one. It makes a failed comparison of names or captions print readable
// text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

using TolvMain::TFMain;

// Switches every template of the registered event off, in the settings file.
void switchOff(const char* code) {
    // The code must be one the report system knows, as the pointer is used at once. The change
    // reaches events that read their templates later; one that already holds them keeps its state.
    ReportSys::ReportEvnt* event = ReportSys::ReportSystem::instance().getEventByCode(QLatin1String(code));
    for (int i = 0; i < event->getTemplatesCount(); ++i) event->getTemplate(i)->setActive(false);
    event->save();
}

// The test's own contracts, beside the demo ones (ids below 9000), all of the current branch:
// 9201 closed with its debt unpaid; 9202 open with a loan increase; 9203 sold, with a deferral
// application, one repayment and all eight automatic orders (numbers "Т-1" to "Т-8"); 9204 a copy of
// closed, without charges, its principal repaid in three parts; 9205 open under the pledge type of key 3.
QStringList fixtureRows() {
    // These two subselects are pasted into the statements as values, so the rows follow whatever
    // keys the demo database gave its current branch and its TECH type.
    const QString own = QStringLiteral("(select ID from DIR_FILIAL where IS_CURENT = 1)");
    const QString tech = QStringLiteral("(select ID from DEPOSIT_TYPES where CODE = 'TECH')");
    // The close date %3 stands without quotes because it takes either null or a date expression,
    // while the number %4 is quoted. The row comes from a select over AGENTS: without an agent
    // MANAGER the statement would insert nothing and raise no error.
    const QString contract = QStringLiteral(
        "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, CONTRACT_STATE, "
        "CONTRACT_CLOSE, CONTRACT_NUM, FILIAL_ID, IS_ARCHIVE) select %1, 9001, AGENT_ID, current_date - 30, "
        "%2, %3, '%4', %5, 0 from AGENTS where AGENT_LOGIN = 'MANAGER'");
    // Sums are whole hundredths: a DEPOSIT_SUM of 100000 is 1000.00 in a printed document.
    const QString terms = QStringLiteral(
        "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS, DEPOSIT_PERC, PENALTY_PERC, "
        "MIN_ACCRUAL_DAYS, DEPOSIT_TYPE) values (%1, 100000, 30, 1500, 100, 30, %2)");
    // The list puts a parent before the rows that name it: the client, then a contract and its
    // terms, then operations, then orders.
    QStringList rows = {
        QStringLiteral("insert into CLIENTS (CLIENT_ID, CLIENT_NAME) values (9001, "
                       "'Олексійченко Ігор')")};
    const struct {
        int id, state;
        const char* close;
        const char* type;
    } contracts[] = {{9201, 1, "current_date - 10", "TECH"},
                     {9202, 0, "null", "TECH"},
                     {9203, 2, "current_date - 2", "TECH"},
                     {9205, 0, "null", "3"}};
    // The number is built from the last two digits of the id, padded to two: 9201 % 100 is 1 and
    // gives "9.01", and 9203 gives the "9.03" that the print test looks for.
    for (const auto& c : contracts) {
        // TECH is a marker to be replaced by the subselect on the code; anything else is taken as
        // a literal key, as with the 3 of contract 9205.
        const QString type =
            QLatin1String(c.type) == QLatin1String("TECH") ? tech : QString::fromLatin1(c.type);
        rows << contract.arg(c.id)
                    .arg(c.state)
                    .arg(QString::fromLatin1(c.close))
                    .arg(QStringLiteral("9.%1").arg(c.id % 100, 2, 10, QChar(u'0')))
                    .arg(own)
             << terms.arg(c.id).arg(type);
    }
    // DEPOSIT_ID takes the contract's id here, so an operation is tied to its contract without a
    // key of its own terms row.
    const QString operation = QStringLiteral(
        "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_SUM, OP_PERC_SUM, OP_INFO, OP_DATE) "
        "values (%1, %2, %3, %4, '%5', current_date - %6)");
    // The sign of OP_SUM tells the kind of operation: -50000 on 9202 lends more and gives the
    // entry OP_INC, while 10000 on 9203 repays and gives OP_PAY.
    rows << operation.arg(9302).arg(9202).arg(-50000).arg(0).arg(QStringLiteral("Увеличение")).arg(5)
         << operation.arg(9303).arg(9203).arg(10000).arg(15000).arg(QStringLiteral("Погашение")).arg(15)
         << QStringLiteral(
                "insert into ZAYAVLENIYA (CONTRACT_ID, DATE_CUR, DATE_TO, NOTE) "
                "values (9203, current_date - 20, current_date - 10, 'Отсрочка')");
    // The eight orders of 9203: its own orders of its date, its sale order of another day and the
    // orders of its operation.
    const QString order = QStringLiteral(
        "insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, NUMBER, W_DATE, W_TYPE, ACCOUNT_NUMBER, W_SUM, "
        "OPERATION_SUBJECT, FOUNDATION, ADDITION, IDENTIFICATION_DATA, ID_CONTRACT, ID_OPERATION) "
        "select ID, %1, '%2', current_date - %3, W_TYPE, ACCOUNT_NUMBER, %4, 'Олексійченко Ігор', "
        "'Основа %2', '', '', 9203, %5 from DIR_WARRANTES where CODE = '%6'");
    // Several orders share a code and differ in ID_OPERATION alone: Т-1 and Т-7 are both
    // EXPENSE_DEPOSIT, the first of the contract, the second of operation 9303. The number also
    // goes into the ground text, "Основа Т-1", which lets the print test tell whose order a
    // document shows.
    const struct {
        const char* number;
        int daysAgo, sum;
        const char* operation;
        const char* code;
    } orders[] = {
        {"Т-1", 30, 100000, "null", "EXPENSE_DEPOSIT"}, {"Т-2", 15, 2100, "9303", "RECEIPT_SERVICE"},
        {"Т-3", 15, 3200, "9303", "EXPENSE_SERVICE"},   {"Т-4", 30, 4300, "null", "RECEIPT_SERVICE"},
        {"Т-5", 30, 5400, "null", "EXPENSE_SERVICE"},   {"Т-6", 2, 60500, "null", "RECEIPT_SALE"},
        {"Т-7", 15, 7600, "9303", "EXPENSE_DEPOSIT"},   {"Т-8", 15, 8700, "9303", "RECEIPT_DEPOSIT"}};
    for (const auto& o : orders)
        rows << order.arg(own)
                    .arg(QString::fromUtf8(o.number))
                    .arg(o.daysAgo)
                    .arg(o.sum)
                    .arg(QString::fromLatin1(o.operation))
                    .arg(QString::fromLatin1(o.code));
    // 9204: no charges at all, so that three repayments of the principal leave nothing owed.
    rows << QStringLiteral(
                "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, "
                "CONTRACT_STATE, "
                "CONTRACT_CLOSE, CONTRACT_NUM, FILIAL_ID, IS_ARCHIVE) select 9204, 9001, AGENT_ID, "
                "current_date - 60, 1, current_date - 35, '9.04', %1, 0 from AGENTS where AGENT_LOGIN = "
                "'MANAGER'")
                .arg(own)
         << QStringLiteral(
                "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS, DEPOSIT_PERC, "
                "PENALTY_PERC, "
                "MIN_ACCRUAL_DAYS, DEPOSIT_TYPE) values (9204, 100000, 30, 0, 0, 0, %1)")
                .arg(tech)
         << operation.arg(9311).arg(9204).arg(25000).arg(0).arg(QStringLiteral("Часть")).arg(55)
         << operation.arg(9312).arg(9204).arg(35000).arg(0).arg(QStringLiteral("Часть")).arg(45)
         << operation.arg(9313).arg(9204).arg(40000).arg(0).arg(QStringLiteral("Выкуп")).arg(35);
    // The repayments of 9204 make 25000 + 35000 + 40000 = 100000, its whole principal, and the
    // last one falls on the closing day, 35 days ago. Changing one of these sums would leave a
    // debt and take the entry CNTR_CLOSE away.
    return rows;
}

// The entries a rebuild puts above the menu's own items, top first.
const QStringList kFullOrder = {
    "CNTR_OPEN",        "CNTR_FORSALE",     "CNTR_SALE",          "CNTR_PROLONG",       "operSep",
    "OP_PAY",           "warrSep",          "CB_WarRecOper",      "CB_WarExpOper",      "CB_WarRecSALE",
    "CB_WarExpServCnt", "CB_WarRecServCnt", "CB_WarRecServOpExp", "CB_WarRecServOpRec", "CB_WarExpCred"};

// A signed-in main window over a private copy of the demo database, with the rows above added. The
// hooks for opening a file, for the clock and for the steps are process-wide and write into this
// object: opened gets the printed files and fills the recorded parameter calls. A test selects a
// contract, opens the menu, and then reads the entries or clicks one.
class DocumentMenuTest : public tolvtest::MainWindowFixture {
protected:
    // The order matters: the rows and the document folder have to be in place before the report
    // system and the window read them, and the hooks before anything can be printed.
    void SetUp() override {
        folder.withDemoDatabase();
        tolvtest::runAsAdministrator(folder.filePath(QStringLiteral("tolvanix.fdb")), fixtureRows());
        // The shipped document folder beside the program.
        const QString source =
            tolvtest::TestDatabase::sourceDir() + QStringLiteral("/resources/reportSystem");
        // Subfolders are kept: a file a/b under the source lands in reportSystem/a/b. The target
        // folder is made first because QFile::copy does not create it.
        QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            const QString to =
                folder.filePath(QStringLiteral("reportSystem/")) + QDir(source).relativeFilePath(from);
            QDir().mkpath(QFileInfo(to).path());
            QFile::copy(from, to);
        }
        // The report system is shared by the whole process, so the instance left by an earlier
        // test is dropped here and the next use makes one over this test's folder.
        ReportSys::ReportSystem::releaseInstance();
        // The handler notes the path and reports success, so a click on a template starts no
        // viewer. The previous handler is kept for TearDown.
        oldOpener_ = os::setOpenHandler([this](const QString& path) {
            opened << path;
            return true;
        });
        // Each document gets a name of its own: one second later each time.
        oldClock_ = ReportSys::ReportTemplate::setClock([this] {
            ++printed_;
            // The count is split into minutes and seconds: the first call gives 10:00:01 and the
            // sixty-first 10:01:01.
            return core::DateTime::encode(2024, 5, 6, 10, printed_ / 60, printed_ % 60);
        });
        // This call is made for its effect on the cache, not for a value: field values looked up
        // in another test's database must not answer for this one. The test that changes type
        // codes makes it again for the same reason.
        udb::getFieldCache(QStringLiteral("!"), QString(), QString(), QString());
        makeWindow();
        // The test's contracts belong to the same agent, MANAGER. A failure here ends SetUp, and
        // GoogleTest then skips the test's body.
        ASSERT_TRUE(main->loginDialog.checkUser(QStringLiteral("MANAGER"), QStringLiteral("any")));
        // Rights are those of the signed-in user, so they come after the login; the list is filled
        // last, when the window has its lists and documents.
        main->applyRights();
        main->createGlobalLists();
        main->setDocumentLanguages();
        main->createDocumentEvents(false);
        showEverything();
    }
    // The recorder and both handlers hold a pointer to this object, so none of them may outlive
    // it. The clock and the open handler go back only after the base class has finished with the
    // window.
    void TearDown() override {
        TFMain::setStepRecorder({});
        MainWindowFixture::TearDown();
        ReportSys::ReportSystem::releaseInstance();
        ReportSys::ReportTemplate::setClock(oldClock_);
        os::setOpenHandler(oldOpener_);
        udb::getFieldCache(QStringLiteral("!"), QString(), QString(), QString());
    }
    // Lifts whatever filter an earlier step left, so that open, closed and sold contracts can all
    // be found by select. The search has to be clicked, as setting the filter fields alone does
    // not refill the list.
    void showEverything() {
        main->resetFilterPanel();
        main->cb_contrFilter->setCurrentIndex(0);
        main->bt_Search->click();
    }
    data::Dataset& shown() { return *main->ContractsDS->dataSet(); }
    // Reads the first field of the first row, so the query has to give one.
    static int scalar(const QString& sql) {
        ufb::AutoQuery q(sql, nullptr);
        q->open();
        return q->field(0)->asInteger();
    }
    static void exec(const QString& sql) {
        ufb::AutoQuery q(sql, nullptr);
        q->execSql();
        // Without the commit the window, which reads in transactions of its own, would not see the
        // change.
        q->transaction()->commit();
    }
    // Finds a contract by its client's name, so no test depends on the keys of the demo rows. The
    // bound of 9000 leaves out the test's own contracts. Apostrophes are doubled for the SQL
    // literal: "Дем'яненко" becomes "Дем''яненко".
    static int demoContract(const char* client) {
        return scalar(QStringLiteral("select PC.CONTRACT_ID from PENALTY_CONTRACTS PC join CLIENTS C on "
                                     "C.CLIENT_ID = PC.CLIENT_ID where C.CLIENT_NAME = '%1' and "
                                     "PC.CONTRACT_ID < 9000")
                          .arg(QString::fromUtf8(client).replace(u'\'', QStringLiteral("''"))));
    }
    // Moves to the contract and lets the pause end, so the operations grid shows its operations at
    // the last one.
    void select(int contractId) {
        // A failed ASSERT leaves this helper alone and not the test that called it; the message
        // carries the id so that the later failures can be traced to it.
        ASSERT_TRUE(shown().locate(QStringLiteral("CONTRACT_ID"), contractId)) << contractId;
        // QTimer::timeout is a private signal and cannot be emitted from outside, so it is invoked
        // by name. This ends the pause at once instead of waiting for the timer.
        ASSERT_TRUE(QMetaObject::invokeMethod(main->timeForCalcPercents, "timeout"));
    }
    // The rebuild hangs on this signal, so emitting it is enough and no menu has to appear on the
    // screen.
    void openMenu() { emit main->N_Reports->aboutToShow(); }
    // An entry with templates is a submenu and its name sits on the QMenu; a separator has no
    // submenu, so its name is read from the action itself.
    static QString nameOf(QAction* item) {
        QMenu* sub = item->menu<QMenu*>();
        return sub ? sub->objectName() : item->objectName();
    }
    // The names of the entries above the menu's own items, which begin with a separator of no name.
    QStringList entries() {
        QStringList names;
        const QList<QAction*> items = main->N_Reports->actions();
        for (QAction* item : items) {
            // The separators operSep and warrSep have names and count as entries; the first
            // nameless one ends the part that a rebuild makes.
            if (item->isSeparator() && item->objectName().isEmpty()) break;
            names << nameOf(item);
        }
        return names;
    }
    // Gives null when the menu has no such entry, which is why tests assert on it before they use
    // its title.
    QMenu* entry(const QString& name) {
        return main->N_Reports->findChild<QMenu*>(name, Qt::FindDirectChildrenOnly);
    }
    // Clicks the entry's first template.
    void click(const QString& name) {
        QMenu* sub = entry(name);
        ASSERT_TRUE(sub) << name.toStdString();
        ASSERT_FALSE(sub->actions().isEmpty());
        // The tests read fills and opened straight after this, relying on trigger() to run the
        // fill and the printing before it returns.
        sub->actions().first()->trigger();
    }
    // The recorder receives other steps of the window too; those that are not parameter fills are
    // dropped, so a test can compare the whole list. It starts empty, as nothing is recorded until
    // a test asks for it.
    void recordFills() {
        TFMain::setStepRecorder([this](const QString& s) {
            if (s.contains(QStringLiteral(".fillParams("))) fills << s;
        });
    }
    QString outFolder() const { return folder.filePath(QStringLiteral("reportsOut")); }

    // Paths in the order of printing, so back() is the document of the latest click.
    QStringList opened;
    QStringList fills;
    os::OpenHandler oldOpener_;
    ReportSys::ReportTemplate::Clock oldClock_;
    // Counts the calls of the test clock and thereby gives its time.
    int printed_ = 0;
};

// Runs one table of contracts through the same menu. Its rows pin the conditions down in pairs:
// 9201 is closed but owes, so it lacks CNTR_CLOSE, while 9204 is closed and repaid and has it;
// 9202 and 9203 differ in the sign of their operation.
TEST_F(DocumentMenuTest, TheEntriesFollowTheSelectedContractItsOperationAndItsOrders) {
    const int sold = demoContract("Сидоров Алексей Петрович");
    const int onSale = demoContract("Шевчук Ольга Андріївна");
    const int repaidGold = demoContract("Коваленко Марія Іванівна");
    const int deferred = demoContract("Іваненко Петро Миколайович");
    const int goldNoOps = demoContract("Дем'яненко Олександра Вікторівна");
    const int detailedDay = demoContract("Мар'яненко Василь Степанович");
    const struct {
        const char* name;
        int contractId;  // 0: an empty list
        QStringList expected;
    } cases[] = {
        {"an empty list", 0, {}},
        {"open gold, no operations, its day kept by the summary method", goldNoOps, {"CNTR_OPEN_GOLD"}},
        {"open, its day kept by the detailed method",
         detailedDay,
         {"CNTR_OPEN", "warrSep", "CB_WarRecServCnt", "CB_WarExpCred"}},
        {"open with a deferral and a payment of interest alone",
         deferred,
         {"CNTR_OPEN", "CNTR_PROLONG", "operSep", "OP_PAY"}},
        {"open with a loan increase", 9202, {"CNTR_OPEN", "operSep", "OP_INC"}},
        {"closed with its debt unpaid", 9201, {"CNTR_OPEN"}},
        {"closed and repaid, gold", repaidGold, {"CNTR_OPEN_GOLD", "CNTR_CLOSE_GOLD", "operSep", "OP_PAY"}},
        {"closed and repaid", 9204, {"CNTR_OPEN", "CNTR_CLOSE", "operSep", "OP_PAY"}},
        {"on sale", onSale, {"CNTR_OPEN", "CNTR_FORSALE"}},
        {"sold", sold, {"CNTR_OPEN", "CNTR_FORSALE", "CNTR_SALE"}},
        {"everything", 9203, kFullOrder},
        {"a pledge type of key 3, not gold", 9205, {"CNTR_OPEN"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.contractId) {
            // An earlier case may have left a number filter that hides this contract, so the list
            // is filled anew before the row is looked for.
            showEverything();
            select(c.contractId);
        } else {
            main->NumFilterEdit->setText(QStringLiteral("нет такого"));
            main->bt_Search->click();
            ASSERT_TRUE(shown().isEmpty());
            // The pause is ended for an empty list as well, so the menu is built from the state
            // without a contract and not from the one selected before.
            ASSERT_TRUE(QMetaObject::invokeMethod(main->timeForCalcPercents, "timeout"));
        }
        // A second opening leaves the same entries, and the menu's own items stay below them.
        for (int opening = 1; opening <= 2; ++opening) {
            openMenu();
            EXPECT_EQ(entries(), c.expected) << "opening " << opening;
            const QList<QAction*> items = main->N_Reports->actions();
            // Guards the index below. A sold contract with three entries has them at 0 to 2, the
            // nameless separator at 3 and the first item of the menu itself at 4.
            ASSERT_GT(items.size(), c.expected.size() + 1);
            EXPECT_EQ(items[c.expected.size() + 1], main->action(QStringLiteral("A_genRep")));
        }
    }
    // No case may have raised a message, the empty list included.
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();

    // The captions: the events' display names and the order entries' texts.
    select(9203);
    openMenu();
    QStringList captions;
    for (QAction* item : main->N_Reports->actions()) {
        if (item->isSeparator() && item->objectName().isEmpty()) break;
        // A separator carries no text, which some styles would draw beside its line.
        if (item->isSeparator()) EXPECT_TRUE(item->text().isEmpty()) << item->objectName().toStdString();
        captions << (item->isSeparator() ? QStringLiteral("-") : item->text());
    }
    EXPECT_EQ(
        captions,
        (QStringList{
            "Договор - Заключение договора", "Договор - Выставление на реализацию", "Договор - Реализация",
            "Договор - Заявление об отсрочке", "-", "Операция - Погашение кредита", "-",
            "Касса - Приходный ордер (погашение кредита)", "Касса - Расходный ордер (увеличение займа)",
            "Касса - Приходный ордер (реализация)", "Касса - Расходный ордер (доп.услуги по договору)",
            "Касса - Приходный ордер (доп.услуги по договору)",
            "Касса - Расходный ордер (доп.услуги по операции)",
            "Касса - Приходный ордер (доп.услуги по операции)", "Касса - Расходный ордер (выдача кредита)"}));
    // The full contract has a repayment, not a loan increase, so the caption of OP_INC needs a
    // contract of its own.
    select(9202);
    openMenu();
    EXPECT_EQ(entry(QStringLiteral("OP_INC"))->title(), QStringLiteral("Операция - Увеличение займа"));
}

TEST_F(DocumentMenuTest, AnEventWithEveryTemplateOffGivesNoEntryWhileItsSeparatorStays) {
    // This has to come before the menu's first opening: once the order events have read their
    // templates, switching them off no longer changes them. The two CB_ events stand behind all
    // eight order entries, so these go together, yet both separators remain.
    for (const char* code : {"OP_PAY", "CB_WRECEIPT", "CB_WEXPENSE"}) switchOff(code);
    select(9203);
    openMenu();
    EXPECT_EQ(entries(),
              (QStringList{"CNTR_OPEN", "CNTR_FORSALE", "CNTR_SALE", "CNTR_PROLONG", "operSep", "warrSep"}));
}

// A database whose precious-metal type has the key 3 and whose key 1 is another type.
TEST_F(DocumentMenuTest, APreciousMetalIsToldByTheTypesCodeNotByItsKey) {
    // The type of key 1 gives up its code first, then key 3 takes GOLD, and only then does key 1
    // get AUTO, so GOLD does not stand on two rows at any moment.
    exec(QStringLiteral("update DEPOSIT_TYPES set CODE = 'SWAP' where ID = 1"));
    exec(QStringLiteral("update DEPOSIT_TYPES set CODE = 'GOLD' where ID = 3"));
    exec(QStringLiteral("update DEPOSIT_TYPES set CODE = 'AUTO' where ID = 1"));
    // The codes may already have been looked up while the window was made; the cached ones would
    // hide the updates above.
    udb::getFieldCache(QStringLiteral("!"), QString(), QString(), QString());
    const int repaidOfKey1 = demoContract("Коваленко Марія Іванівна");
    // The case below proves something only if this contract really is of key 1. The first test
    // expects gold entries for the same contract, and here the plain ones.
    ASSERT_EQ(scalar(QStringLiteral("select DEPOSIT_TYPE from PENALTY_DEPOSITS where CONTRACT_ID = %1")
                         .arg(repaidOfKey1)),
              1);
    const struct {
        const char* name;
        int contractId;
        QStringList expected;
    } cases[] = {
        {"gold of key 3", 9205, {"CNTR_OPEN_GOLD"}},
        {"key 1, closed and repaid", repaidOfKey1, {"CNTR_OPEN", "CNTR_CLOSE", "operSep", "OP_PAY"}},
    };
    // Both answers turn round against the first test: 9205 of key 3 now gets the gold entry, and
    // the contract of key 1 loses it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        select(c.contractId);
        openMenu();
        EXPECT_EQ(entries(), c.expected);
    }
    select(9205);
    openMenu();
    EXPECT_EQ(entry(QStringLiteral("CNTR_OPEN_GOLD"))->title(),
              QStringLiteral("Договор - Заключение договора (д.м.)"));
    select(repaidOfKey1);
    openMenu();
    EXPECT_EQ(entry(QStringLiteral("CNTR_OPEN"))->title(), QStringLiteral("Договор - Заключение договора"));
}

TEST_F(DocumentMenuTest, TheClosingDocumentRecordsTheLastOperationWhateverTheGridShows) {
    recordFills();
    select(9204);
    data::Dataset& ops = *main->OpsDS->dataSet();
    // Selecting leaves the grid at the last operation, 9313, which would hide the difference, so
    // it is moved to the first one, 9311.
    ops.first();
    ASSERT_EQ(ops.fieldByName(QStringLiteral("OP_ID")).asInteger(), 9311);
    openMenu();
    click(QStringLiteral("CNTR_CLOSE"));
    // The second argument is the operation: the last of the contract, although the grid stands on
    // 9311.
    EXPECT_EQ(fills, QStringList{"CNTR_CLOSE.fillParams(9204, 9313)"});
    ASSERT_EQ(opened.size(), 1);
    const QString text = testsupport::writerText(opened[0], folder.path());
    const core::DateTime repaid = core::DateTime::today().addDays(-35);
    EXPECT_TRUE(text.contains(core::dateToStr(repaid))) << text.toStdString();
    // The 40000 of operation 9313. The two checks that follow look for the 25000 and the day of
    // 9311, which would show up if the document had been filled from the grid's row.
    EXPECT_TRUE(text.contains(QStringLiteral("400.00"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("250.00"))) << text.toStdString();
    EXPECT_FALSE(text.contains(core::dateToStr(core::DateTime::today().addDays(-55)))) << text.toStdString();
}

TEST_F(DocumentMenuTest, AnOrderGoneSinceTheMenuWasBuiltPrintsNothing) {
    const int contractId = demoContract("Мар'яненко Василь Степанович");
    select(contractId);
    openMenu();
    ASSERT_TRUE(entry(QStringLiteral("CB_WarExpCred")));
    // The row is deleted behind the menu's back: the entry built above still stands and can be
    // clicked, which is the situation under test.
    exec(QStringLiteral("delete from WARRANTES where ID_CONTRACT = %1 and ID_DIR_WARRANTES = "
                        "(select ID from DIR_WARRANTES where CODE = 'EXPENSE_DEPOSIT')")
             .arg(contractId));
    click(QStringLiteral("CB_WarExpCred"));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].type, ui::MsgType::Error);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Ордер не найден: документ не сформирован"));
    EXPECT_TRUE(opened.isEmpty());
    // Nothing opened is not enough: a document written and then left in the folder would show
    // here.
    EXPECT_TRUE(QDir(outFolder()).entryList(QDir::Files).isEmpty());
    // The next opening no longer offers it.
    openMenu();
    EXPECT_EQ(entries(), (QStringList{"CNTR_OPEN", "warrSep", "CB_WarRecServCnt"}));
}

// Works in two passes. First each entry is clicked and its recorded arguments are compared; then
// the collected documents are converted to text together and searched. The second pass needs the
// files of the first, so a click that prints nothing stops the test.
TEST_F(DocumentMenuTest, EachEntryFillsWithItsOwnArgumentsAndPrintsItsOwnContractOrOrder) {
    recordFills();
    select(9203);
    const int op = 9303;
    // The arguments show how an order is looked up. A contract's order carries 9203 and -1 for the
    // operation; an operation's order carries 9303, with 0 in the contract's place for services
    // and -1 for the loan itself. Swapping them would find the wrong one of two orders with the
    // same code.
    const struct {
        const char* entry;
        QString fill;
        const char* shows;  // what its document shows, "" for none checked
    } cases[] = {
        {"CNTR_OPEN", "CNTR_OPEN.fillParams(9203)", "9.03"},
        {"CNTR_FORSALE", "CNTR_FORSALE.fillParams(9203)", ""},
        {"CNTR_SALE", "CNTR_SALE.fillParams(9203)", ""},
        {"CNTR_PROLONG", "CNTR_PROLONG.fillParams(9203)", ""},
        {"OP_PAY", QStringLiteral("OP_PAY.fillParams(%1, 9203)").arg(op), ""},
        {"CB_WarExpCred", "CB_WEXPENSE.fillParams(0, 9203, -1, EXPENSE_DEPOSIT)", "Т-1"},
        {"CB_WarRecServOpRec", QStringLiteral("CB_WRECEIPT.fillParams(0, 0, %1, RECEIPT_SERVICE)").arg(op),
         "Т-2"},
        {"CB_WarRecServOpExp", QStringLiteral("CB_WEXPENSE.fillParams(0, 0, %1, EXPENSE_SERVICE)").arg(op),
         "Т-3"},
        {"CB_WarRecServCnt", "CB_WRECEIPT.fillParams(0, 9203, -1, RECEIPT_SERVICE)", "Т-4"},
        {"CB_WarExpServCnt", "CB_WEXPENSE.fillParams(0, 9203, -1, EXPENSE_SERVICE)", "Т-5"},
        {"CB_WarRecSALE", "CB_WRECEIPT.fillParams(0, 9203, -1, RECEIPT_SALE)", "Т-6"},
        {"CB_WarExpOper", QStringLiteral("CB_WEXPENSE.fillParams(0, -1, %1, EXPENSE_DEPOSIT)").arg(op),
         "Т-7"},
        {"CB_WarRecOper", QStringLiteral("CB_WRECEIPT.fillParams(0, -1, %1, RECEIPT_DEPOSIT)").arg(op),
         "Т-8"},
    };
    std::map<QString, QString> docs;  // entry, document
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        fills.clear();
        const qsizetype before = opened.size();
        openMenu();
        click(QString::fromLatin1(c.entry));
        EXPECT_EQ(fills, QStringList{c.fill});
        ASSERT_EQ(opened.size(), before + 1);
        // An empty text marks a case whose document is not read back, which keeps the conversion
        // to the ones checked below.
        if (*c.shows) docs[QString::fromLatin1(c.entry)] = opened.back();
    }
    // A demo contract of the detailed day: its contract and the order of its loan.
    const int demo = demoContract("Мар'яненко Василь Степанович");
    select(demo);
    const QString demoNumber = shown().fieldByName(QStringLiteral("CONTRACT_NUM")).asString();
    const QString demoOrder = udb::getField(QStringLiteral("WARRANTES"), QStringLiteral("NUMBER"), demo,
                                            QStringLiteral("ID_CONTRACT"))
                                  .toText();
    for (const char* name : {"CNTR_OPEN", "CB_WarExpCred"}) {
        openMenu();
        click(QString::fromLatin1(name));
        // The prefix keeps these two apart from the documents of 9203, which have the same entry
        // names.
        docs[QStringLiteral("demo ") + QLatin1String(name)] = opened.back();
    }
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();

    QStringList files;
    for (const auto& [name, file] : docs) files << file;
    // The texts come back in the order of the files. Both loops walk the same sorted map, so the
    // index i pairs each text with its entry.
    const QStringList texts = testsupport::writerTexts(files, folder.path());
    std::map<QString, QString> textOf;
    int i = 0;
    // value() gives an empty string for a missing text, so a short result fails the searches below
    // instead of reading past the end.
    for (const auto& [name, file] : docs) textOf[name] = texts.value(i++);
    for (const auto& c : cases) {
        if (!*c.shows) continue;
        const QString text = textOf[QString::fromLatin1(c.entry)];
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.shows))) << c.entry << ": " << text.toStdString();
        if (QString::fromLatin1(c.entry).startsWith(QStringLiteral("CB_"))) {
            // The order's own ground, and no other order's.
            EXPECT_TRUE(text.contains(QStringLiteral("Основа ") + QString::fromUtf8(c.shows))) << c.entry;
            // Equal counts mean that every ground in the document is this order's. The numbers
            // have one digit, so "Т-1" cannot match as the beginning of another.
            EXPECT_EQ(text.count(QStringLiteral("Основа Т-")),
                      text.count(QStringLiteral("Основа ") + QString::fromUtf8(c.shows)))
                << c.entry;
        }
    }
    EXPECT_TRUE(textOf[QStringLiteral("CNTR_OPEN")].contains(QStringLiteral("Олексійченко Ігор")));
    const QString demoContractText = textOf[QStringLiteral("demo CNTR_OPEN")];
    EXPECT_TRUE(demoContractText.contains(demoNumber)) << demoContractText.toStdString();
    EXPECT_TRUE(demoContractText.contains(QStringLiteral("Мар'яненко Василь Степанович")));
    // The sum of the demo contract's loan, expected in the contract and again in the order that
    // paid it out.
    EXPECT_TRUE(demoContractText.contains(QStringLiteral("1500.00")));
    const QString demoOrderText = textOf[QStringLiteral("demo CB_WarExpCred")];
    EXPECT_TRUE(demoOrderText.contains(demoNumber)) << demoOrderText.toStdString();
    EXPECT_TRUE(demoOrderText.contains(QStringLiteral("1500.00")));
    EXPECT_TRUE(demoOrderText.contains(demoOrder));
}

// Follows the window's order events through their life: they keep the templates and the language
// they were made with, and a reconnect replaces them.
TEST_F(DocumentMenuTest, OrderCaptionsFollowTheLanguageAndAReconnectMakesNewOrderEvents) {
    const int demo = demoContract("Мар'яненко Василь Степанович");
    select(demo);
    openMenu();
    ASSERT_TRUE(entry(QStringLiteral("CB_WarRecServCnt")));
    // The window's own receipt event read its templates when it was made: switching the template off
    // afterwards changes nothing for it until it is made anew.
    switchOff("CB_WRECEIPT");
    openMenu();
    EXPECT_TRUE(entry(QStringLiteral("CB_WarRecServCnt")));

    ui::Translations::setLanguage(ui::kLanguageUkrainian);
    // The events are made anew here, so the language must already be Ukrainian, and the receipt
    // event now finds its template switched off.
    main->ReconnectActExecute();
    // The list is filled again after the reconnect before the contract can be selected in it.
    showEverything();
    select(demo);
    openMenu();
    // The language belongs to the whole process and is put back before the checks. The captions
    // were set at the opening above and keep their Ukrainian text.
    ui::Translations::setLanguage(ui::kLanguageRussian);
    // The receipt entry is gone now, whereas the opening before the reconnect still had it.
    EXPECT_EQ(entries(), (QStringList{"CNTR_OPEN", "warrSep", "CB_WarExpCred"}));
    EXPECT_EQ(entry(QStringLiteral("CB_WarExpCred"))->title(),
              QStringLiteral("Каса - Видатковий ордер (видача кредиту)"));
    // A contract entry takes its title from the event's display name, which stays Russian while
    // the order captions change.
    EXPECT_EQ(entry(QStringLiteral("CNTR_OPEN"))->title(), QStringLiteral("Договор - Заключение договора"));

    // The new event prints.
    recordFills();
    click(QStringLiteral("CB_WarExpCred"));
    EXPECT_EQ(fills,
              QStringList{QStringLiteral("CB_WEXPENSE.fillParams(0, %1, -1, EXPENSE_DEPOSIT)").arg(demo)});
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
}

TEST_F(DocumentMenuTest, AFailedRebuildReachesTheHandlerAndKeepsWhatItAdded) {
    // Each case breaks the database for good: the contract gone first, as the other needs the templates.
    const struct {
        const char* name;
        int contractId;
        // Statements run between two openings of the menu, so the first one succeeds and the
        // second fails.
        QStringList breakIt;
        QString error;
        // A rebuild adds its entries from the bottom up. The failure at RECEIPT_SALE therefore
        // leaves the five entries that stand below CB_WarRecSALE in the full order and none above
        // it; a contract that cannot be loaded stops the rebuild before the first entry.
        QStringList kept;
    } cases[] = {
        {"a contract gone",
         9201,
         {"delete from PENALTY_DEPOSITS where CONTRACT_ID = 9201",
          "delete from PENALTY_CONTRACTS where CONTRACT_ID = 9201"},
         "Невозможно загрузить информацию о договоре. ID=9201",
         {}},
        {"a missing order template",
         9203,
         {"update DIR_WARRANTES set CODE = 'RECEIPT_SALE_' where CODE = 'RECEIPT_SALE'"},
         "Невозможно загрузить автоматический ордер RECEIPT_SALE",
         {"CB_WarExpServCnt", "CB_WarRecServCnt", "CB_WarRecServOpExp", "CB_WarRecServOpRec",
          "CB_WarExpCred"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The error of the case before must not count towards the single box expected here.
        boxes.shown.clear();
        select(c.contractId);
        openMenu();
        for (const QString& statement : c.breakIt) exec(statement);
        openMenu();
        ASSERT_EQ(boxes.shown.size(), 1u) << boxes.texts().join(u'|').toStdString();
        EXPECT_EQ(boxes.shown[0].type, ui::MsgType::Error);
        // The message goes on after this beginning, so the rest is not compared.
        EXPECT_TRUE(boxes.shown[0].text.startsWith(c.error)) << boxes.shown[0].text.toStdString();
        EXPECT_EQ(entries(), c.kept);
    }
}

TEST_F(DocumentMenuTest, ATemplateOfAnotherKindOfEventIsRefused) {
    select(9203);
    ReportSys::ReportSystem& documents = ReportSys::ReportSystem::instance();
    ReportSys::ReportTemplate* cashBook =
        documents.getEventByCode(QStringLiteral("CB_CASHBOOK"))->getTemplate(0);
    ReportSys::ReportTemplate* payment = documents.getEventByCode(QStringLiteral("OP_PAY"))->getTemplate(0);
    // Two lines: what could not be done, then the reason, which ends with the display name of the
    // refused template.
    const QString refused = QStringLiteral(
        "Невозможно инициализировать параметры события-отчета\nНеизвестный вид события-отчета для "
        "переданного шаблона отчета: ");
    TFMain& w = *main;
    const struct {
        const char* name;
        std::function<void()> fill;
        QString error;
    } cases[] = {
        {"a cash book template for a contract", [&] { w.fillContractEventParams(cashBook); },
         refused + cashBook->getDisplayName()},
        {"a payment template for an order", [&] { w.fillOperationOrderParams(payment); },
         refused + payment->getDisplayName()},
        {"a receipt template for the credit's expense order",
         [&] {
             // A receipt template does belong to an order event, yet the credit's order is an
             // expense, so this fill has to refuse it as well.
             w.fillCreditExpenseOrderParams(
                 documents.getEventByCode(QStringLiteral("CB_WRECEIPT"))->getTemplate(0));
         },
         refused + QStringLiteral("[ru] Приходный ордер")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // errorText runs the call and hands back the text of its error, which lets the table hold
        // the calls as functions.
        EXPECT_EQ(tolvtest::errorText(c.fill), c.error);
    }
}

}  // namespace
