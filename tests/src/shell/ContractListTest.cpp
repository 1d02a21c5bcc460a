// The main window's contract list over the demo database and a few rows of its own: the search panel's
// conditions as the list receives them and as the database answers them, the lists the state filter
// chooses, the reset and the pickers, sorting, the reload after a change, the pause before the
// per-contract work, the enabled states of the actions, the grid gestures and the row colours.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "Book.h"
#include "PenaltyContracts.h"
#include "U_LoggedUser.h"
#include "WinMain.h"
#include "f_Main.h"
#include "kvF_Login.h"
#include "kv_FbQueryGod.h"
#include "kv_MainDb.h"
#include "platform/fb/Database.h"
#include "platform/fb/Query.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/LookupCombo.h"
#include "platform/ui/Translations.h"
#include "tests/src/contracts/HooksRecording.h"
#include "tests/src/shell/ShellFixture.h"
#include "u_ContractDialogs.h"
#include "u_ContractListRules.h"
#include "u_VersionConfig.h"

namespace {

using TolvMain::TFMain;

// The fixture's own rows, beside the demo contracts (ids below 9000):
// 9001 a client "Олексійченко Ігор"; branch 3;
// 9101 closed, archived and imported (client "Олексій Імпортний"), 9102 open and long overdue in
// branch 3, 9103 on sale in an act between warehouses, 9104 on sale in an imported act, 9105 sold
// and in a parcel's act, 9106 open in the act between warehouses with one operation.
QStringList fixtureRows() {
    // The agent's key is selected by login instead of being written in, so the rows do not depend
    // on the ids of the demo database. The markers are, in order, contract, age in days, state,
    // number, branch and archive flag.
    const QString contract = QStringLiteral(
        "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, CONTRACT_STATE, "
        "CONTRACT_NUM, FILIAL_ID, IS_ARCHIVE) select %1, 9001, AGENT_ID, current_date - %2, %3, '%4', %5, %6 "
        "from AGENTS where AGENT_LOGIN = 'MANAGER'");
    // Every contract gets the same 30-day term, so its age alone decides whether it is overdue:
    // 9102, made 100 days ago, is far past it, while 9106, made 20 days ago, is still within it.
    const QString terms = QStringLiteral(
        "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS, DEPOSIT_PERC, PENALTY_PERC, "
        "MIN_ACCRUAL_DAYS) values (%1, 100000, 30, 1500, 100, 30)");
    // Used as a scalar subquery inside the insert, which works only while a single branch has
    // IS_CURENT = 1. That is why branch 3 is added with 0.
    const QString own = QStringLiteral("(select ID from DIR_FILIAL where IS_CURENT = 1)");
    // The branch and the client go first because the contracts inserted after them name their ids,
    // 3 and 9001.
    QStringList rows = {
        QStringLiteral(
            "insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT, IS_CURENT) values (3, 3, 'Третя', 0, 0)"),
        QStringLiteral("insert into CLIENTS (CLIENT_ID, CLIENT_NAME) values (9001, 'Олексійченко Ігор')"),
    };
    const struct {
        int id, daysAgo, state;
        const char* number;
        bool ownBranch, archived;
    } contracts[] = {{9101, 200, 1, "9.01", true, true}, {9102, 100, 0, "9.02", false, false},
                     {9103, 90, 3, "9.03", true, false}, {9104, 90, 3, "9.04", true, false},
                     {9105, 90, 2, "9.05", true, false}, {9106, 20, 0, "9.06", true, false}};
    for (const auto& c : contracts) {
        // Each arg() call fills the lowest marker still left, so the calls must keep the order of
        // %1 to %6. The branch is put in as SQL text, either the subquery or the literal 3.
        rows << contract.arg(c.id)
                    .arg(c.daysAgo)
                    .arg(c.state)
                    .arg(QString::fromLatin1(c.number))
                    .arg(c.ownBranch ? own : QStringLiteral("3"))
                    .arg(c.archived ? 1 : 0)
             << terms.arg(c.id);
    }
    // The parcel precedes act 93, which names it. Act 92 has no source warehouse, and this is what
    // sets the imported act apart from act 91, which goes from warehouse 1 to warehouse 2.
    rows
        << QStringLiteral(
               "insert into CONTRACT_IMPORT (CONTRACT_ID, CLIENT_NAME, AGENT_NAME) "
               "values (9101, 'Олексій Імпортний', 'Агент з філії')")
        << QStringLiteral("insert into PARCEL (ID, NUM_PARCEL) values (1, 'П-1')")
        << QStringLiteral("insert into ACT (ID, NUM, ID_WARE_FROM, ID_WARE_TO) values (91, 'А-91', 1, 2)")
        << QStringLiteral("insert into ACT (ID, NUM, ID_WARE_FROM, ID_WARE_TO) values (92, 'А-92', null, 2)")
        << QStringLiteral(
               "insert into ACT (ID, NUM, ID_WARE_FROM, ID_WARE_TO, ID_PARCEL) values (93, 'А-93', 1, 2, 1)");
    const std::pair<int, int> inActs[] = {{9103, 91}, {9104, 92}, {9105, 93}, {9106, 91}};
    // The contract's id serves as the row's own id too, since arg() replaces both occurrences of
    // %1. Contract 9103 becomes row 9103 of act 91.
    for (const auto& [contractId, actId] : inActs)
        rows << QStringLiteral("insert into ACT_SUBJ (ID, ID_ACT, ID_CONTRACT) values (%1, %2, %1)")
                    .arg(contractId)
                    .arg(actId);
    // The id comes from the generator, so it cannot be written into a test as a constant; the test
    // that needs it reads it back by DEPOSIT_ID 9106.
    rows << QStringLiteral(
        "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_SUM, OP_PERC_SUM, OP_DATE) "
        "values (gen_id(GEN_OPERATIONS_ID, 1), 9106, 0, 15000, current_date - 5)");
    return rows;
}

class ContractListTest : public tolvtest::MainWindowFixture {
protected:
    // The rows are written before the window is made, so whatever the window loads already finds
    // them.
    void SetUp() override {
        folder.withDemoDatabase();
        tolvtest::runAsAdministrator(folder.filePath(QStringLiteral("tolvanix.fdb")), fixtureRows());
        makeWindow();
    }
    // The user is checked first, because the rights applied next are those of the user logged in.
    // Tests that log in twice on the same window call freeGlobalLists between the two logins.
    void login(const QString& name) {
        ASSERT_TRUE(main->loginDialog.checkUser(name, QStringLiteral("any")));
        main->applyRights();
        main->createGlobalLists();
    }
    // The panel showing every contract of every branch.
    void showEverything() {
        // The reset must come first: it selects the open contracts and hides the archive, and the
        // two lines after it override just that. Only the panel changes here, so the caller still
        // has to start a search.
        main->resetFilterPanel();
        main->cb_contrFilter->setCurrentIndex(0);
        main->chBx_showArchive->setChecked(true);
    }
    // Asked of the data source at every call, so the helpers follow whichever list is bound after
    // a search instead of holding on to an earlier one.
    data::Dataset& shown() { return *main->ContractsDS->dataSet(); }
    // Fetches everything first, since otherwise the record count could cover only the rows loaded
    // so far. The ids are sorted to match idsOf, whatever order the grid shows.
    QList<int> shownIds() {
        QList<int> ids;
        data::Dataset& ds = shown();
        ds.fetchAll();
        for (int row = 0; row < ds.recordCount(); ++row)
            ids << ds.valueAt(row, ds.fieldByName(QStringLiteral("CONTRACT_ID")).index()).toInt();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Gives each client once however many contracts are listed, so a test can name the clients a
    // text should find without knowing how many contracts each has.
    QStringList shownClients() {
        QStringList names;
        data::Dataset& ds = shown();
        ds.fetchAll();
        for (int row = 0; row < ds.recordCount(); ++row)
            names << ds.valueAt(row, ds.fieldByName(QStringLiteral("CLIENT_NAME")).index()).toText();
        names.removeDuplicates();
        names.sort();
        return names;
    }
    // Asks the table directly and not through the list under test, which makes it an independent
    // expected value. The condition may use the alias C.
    static QList<int> idsOf(const QString& where) {
        ufb::AutoQuery q(QStringLiteral("select CONTRACT_ID from PENALTY_CONTRACTS C where ") + where +
                             QStringLiteral(" order by 1"),
                         nullptr);
        q->open();
        QList<int> ids;
        for (; !q->eof(); q->next()) ids << q->field(0)->asInteger();
        return ids;
    }
    // Reads the first field of the first row, so it suits queries that give one value, such as a
    // count or a key looked up by name.
    static int scalar(const QString& sql) {
        ufb::AutoQuery q(sql, nullptr);
        q->open();
        return q->field(0)->asInteger();
    }
    // Moves to the contract's row; false when the grid does not show it.
    bool select(int contractId) { return shown().locate(QStringLiteral("CONTRACT_ID"), contractId); }
    // The pause ends: the timer fires once.
    void firePause() {
        // Checks that a pause is running, then raises the timer's signal by name, so no test has
        // to wait in real time. The signal is private to QTimer and cannot simply be emitted.
        // Raising it does not stop the timer; tests that later find the timer inactive have
        // therefore seen its handler stop it.
        ASSERT_TRUE(main->timeForCalcPercents->isActive());
        ASSERT_TRUE(QMetaObject::invokeMethod(main->timeForCalcPercents, "timeout"));
    }
    // The rules are asked with empty facts merely to get the action names; the enabled states come
    // from the window's real actions, after both the facts and the user's rights have been
    // applied.
    QStringList enabledContractActions() {
        QStringList names;
        for (const TolvMain::ActionState& s : TolvMain::contractActionStates({}))
            if (main->action(s.name)->isEnabled()) names << s.name;
        return names;
    }
};

TEST_F(ContractListTest, ThePanelReachesTheListOnlyThroughItsFilters) {
    login(QStringLiteral("MANAGER"));
    // The keys are looked up by name or login, so the expected conditions hold whatever ids the
    // demo database gives these rows.
    const int ivanenko = scalar(
        QStringLiteral("select CLIENT_ID from CLIENTS where CLIENT_NAME = 'Іваненко Петро Миколайович'"));
    const int cashier = scalar(QStringLiteral("select AGENT_ID from AGENTS where AGENT_LOGIN = 'KASSA1'"));
    TFMain& w = *main;
    // The items of the state filter are positions and not state codes: item 1 asks for state 0,
    // item 2 for state 1, item 3 for state 3 and item 4 for state 2. Each case changes one part of
    // a panel that otherwise filters nothing, except "the example", which joins several
    // conditions.
    const struct {
        const char* name;
        std::function<void()> set;
        QString condition;
    } cases[] = {
        {"nothing", [] {}, QString()},
        {"the example",
         [&] {
             // The spaces around the number must disappear, and the number matches from its start:
             // " 1.24 " becomes like '1.24%'.
             w.NumFilterEdit->setText(QStringLiteral(" 1.24 "));
             w.FIOFilterEdit->setText(QStringLiteral("олексій"));
             w.cb_contrFilter->setCurrentIndex(2);
             w.combo_FilialFilter->setKeyValue(3);
             w.chBx_showArchive->setChecked(false);
         },
         // "ОЛЕКСІЙ" finds the client and the imported contract; a small "і" would have found neither.
         QStringLiteral("upper(C.CONTRACT_NUM) like '1.24%' and C.CLIENT_ID in (9001) or C.CONTRACT_ID in "
                        "(9101) and C.CONTRACT_STATE = '1' and C.FILIAL_ID = '3' and C.IS_ARCHIVE = '0'")},
        {"a picked client",
         [&] {
             // The key is set after the text, because a change of the text drops a key picked
             // before. With a key present the condition compares the key and leaves the name out.
             w.FIOFilterEdit->setText(QStringLiteral("Іваненко Петро Миколайович"));
             w.clientFilterId = ivanenko;
         },
         QStringLiteral("C.CLIENT_ID = %1").arg(ivanenko)},
        {"an agent's text, as typed", [&] { w.AgentFilterEdit->setText(QStringLiteral("О'Брайен")); },
         QStringLiteral("(A.AGENT_NAME like '%О''Брайен%' or I.agent_name like '%О''Брайен%')")},
        {"a picked agent",
         [&] {
             w.AgentFilterEdit->setText(QStringLiteral("Петренко Оксана Ігорівна"));
             w.agentFilterId = cashier;
         },
         QStringLiteral("C.AGENT_ID = %1").arg(cashier)},
        {"a date", [&] { w.DateFilterEdit->setText(QStringLiteral("05.03.2024")); },
         QStringLiteral("C.CONTRACT_DATE = '2024-03-05'")},
        {"the empty date mask", [&] { w.DateFilterEdit->setText(ui::DateEdit::emptyText()); }, QString()},
        {"open", [&] { w.cb_contrFilter->setCurrentIndex(1); }, QStringLiteral("C.CONTRACT_STATE = '0'")},
        {"closed", [&] { w.cb_contrFilter->setCurrentIndex(2); }, QStringLiteral("C.CONTRACT_STATE = '1'")},
        {"on sale", [&] { w.cb_contrFilter->setCurrentIndex(3); }, QStringLiteral("C.CONTRACT_STATE = '3'")},
        {"sold", [&] { w.cb_contrFilter->setCurrentIndex(4); }, QStringLiteral("C.CONTRACT_STATE = '2'")},
        {"with a deferral application", [&] { w.cb_contrFilter->setCurrentIndex(6); },
         QStringLiteral("z.date_to IS NOT NULL")},
        {"a branch", [&] { w.combo_FilialFilter->setKeyValue(3); }, QStringLiteral("C.FILIAL_ID = '3'")},
        {"archive hidden", [&] { w.chBx_showArchive->setChecked(false); },
         QStringLiteral("C.IS_ARCHIVE = '0'")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the panel back to no conditions, so nothing set by the previous case leaks into
        // this one's expected text.
        showEverything();
        c.set();
        w.bt_Search->click();
        // Compares the whole condition, so an extra or missing part fails as surely as a wrong
        // one. The check for an active dataset then shows that the database accepted that
        // condition.
        EXPECT_EQ(TolvMain::globalVersionConfig()->getContracts()->extraFilter(), c.condition);
        EXPECT_TRUE(shown().active());
    }
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
}

TEST_F(ContractListTest, TypedTextsFindWhatTheyNameAndNothingElse) {
    login(QStringLiteral("MANAGER"));
    const QString demyanenko = QStringLiteral("Дем'яненко Олександра Вікторівна");
    // The client's text is found anywhere in the name and without regard to case, so "іван" finds
    // both a surname and a patronymic. In "Дем_я" the underscore matches the apostrophe. The text
    // with quotes and "or" is searched for as plain text and finds nobody.
    const struct {
        const char* client;
        const char* agent;
        QStringList found;
    } cases[] = {
        {"Дем'я", "", {demyanenko}},
        {"іван",
         "",
         {QStringLiteral("Іваненко Петро Миколайович"), QStringLiteral("Коваленко Марія Іванівна")}},
        // Typed wildcards stay wildcards.
        {"Дем_я", "", {demyanenko}},
        {"x' or '1'='1", "", {}},
        {"", "О'Брайен", {}},
        {"", "Петренко", {}},  // the cashier's contracts, counted below
        {"", "петренко", {}},  // the agent's name is matched as typed
        {"олексій", "", {QStringLiteral("Олексій Імпортний"), QStringLiteral("Олексійченко Ігор")}},
    };
    // The cashier's clients are not spelled out in the table; for "Петренко" the number of
    // contracts is compared instead, with this count taken straight from the database.
    const int cashierContracts = scalar(QStringLiteral(
        "select count(*) from PENALTY_CONTRACTS C join AGENTS A on A.AGENT_ID = C.AGENT_ID where "
        "A.AGENT_LOGIN = 'KASSA1'"));
    // With a count of zero the comparison below would also hold for a search that finds nothing.
    ASSERT_GT(cashierContracts, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.client + std::string("|") + c.agent);
        showEverything();
        main->FIOFilterEdit->setText(QString::fromUtf8(c.client));
        main->AgentFilterEdit->setText(QString::fromUtf8(c.agent));
        // Return in the number field starts the search just as the button does, even when the text
        // was typed into another field.
        QTest::keyClick(main->NumFilterEdit, Qt::Key_Return);
        ASSERT_TRUE(shown().active());
        // The comparison is case-sensitive, so "петренко" takes the other branch and is expected
        // to find no clients.
        if (QString::fromUtf8(c.agent) == QStringLiteral("Петренко"))
            EXPECT_EQ(shownIds().size(), cashierContracts);
        else
            EXPECT_EQ(shownClients(), c.found);
    }
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
}

TEST_F(ContractListTest, EachStateItemListsItsContracts) {
    login(QStringLiteral("MANAGER"));
    // Each condition restates in plain SQL what an item should list. Item 5, the debtors, has a
    // test of its own. Item 7 carries no archive condition although the panel hides the archive,
    // because contracts in an act are listed whether archived or not.
    const struct {
        int item;
        QString where;
    } cases[] = {
        {0, QStringLiteral("C.IS_ARCHIVE = 0")},
        {1, QStringLiteral("C.CONTRACT_STATE = 0 and C.IS_ARCHIVE = 0")},
        {2, QStringLiteral("C.CONTRACT_STATE = 1 and C.IS_ARCHIVE = 0")},
        {3, QStringLiteral("C.CONTRACT_STATE = 3 and C.IS_ARCHIVE = 0")},
        {4, QStringLiteral("C.CONTRACT_STATE = 2 and C.IS_ARCHIVE = 0")},
        {6, QStringLiteral("exists (select 1 from ZAYAVLENIYA Z where Z.CONTRACT_ID = C.CONTRACT_ID and "
                           "Z.DATE_TO is not null) and C.IS_ARCHIVE = 0")},
        {7, QStringLiteral("exists (select 1 from ACT_SUBJ S where S.ID_CONTRACT = C.CONTRACT_ID)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        // The reset leaves the archive hidden, which is where IS_ARCHIVE = 0 in the expected
        // conditions comes from, even for item 0.
        main->resetFilterPanel();
        main->cb_contrFilter->setCurrentIndex(c.item);
        main->bt_Search->click();
        const QList<int> expected = idsOf(c.where);
        // Requires at least one contract per item; otherwise two empty lists would agree and prove
        // nothing.
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(shownIds(), expected);
    }
    // The loop ends on item 7, so the list still bound here is the one of contracts in acts, with
    // its own layout suffix.
    EXPECT_EQ(main->contractGridSuffix(), QStringLiteral("_contractsInAct"));
}

TEST_F(ContractListTest, TheDebtorsShowUnderTheirOwnLayoutAndTheOpenOnesGetTheirsBack) {
    login(QStringLiteral("MANAGER"));
    // Looks the column up by field name, since the two layouts need not hold it at the same
    // position; -1 means there is no such column.
    auto widthOf = [&](const char* field) {
        for (const grid::Column& c : main->gr_Contracts->columns())
            if (c.fieldName == QLatin1String(field)) return c.width;
        return -1;
    };
    // The grid has to be told through columnsChanged after the column's own data is altered. The
    // widths used, 123 and 77, are marks by which each layout is recognised later.
    auto setWidth = [&](const char* field, int width) {
        for (std::size_t i = 0; i < main->gr_Contracts->columns().size(); ++i)
            if (main->gr_Contracts->columns()[i].fieldName == QLatin1String(field))
                main->gr_Contracts->column(static_cast<int>(i)).width = width;
        main->gr_Contracts->columnsChanged();
    };
    main->resetFilterPanel();
    main->bt_Search->click();
    EXPECT_EQ(main->contractGridSuffix(), QStringLiteral("_contracts"));
    setWidth("CONTRACT_NUM", 123);

    main->cb_contrFilter->setCurrentIndex(5);
    main->bt_Search->click();
    EXPECT_EQ(main->contractGridSuffix(), QStringLiteral("_debitors"));
    TolvLogic::TPenaltyDebitors& debtors = *TolvMain::globalVersionConfig()->getDebitors();
    // The debt is reckoned as of the window's work date, not as of a date kept from an earlier use
    // of the list.
    EXPECT_EQ(debtors.getDebtDate(), main->workDate());
    EXPECT_TRUE(shownIds().contains(9102));
    EXPECT_FALSE(shownIds().contains(9106));
    // Each debtor must be an open contract as well: its id has to occur exactly once among the ids
    // with state 0.
    for (int id : shownIds()) EXPECT_EQ(idsOf(QStringLiteral("C.CONTRACT_STATE = 0")).count(id), 1) << id;
    // The width set for the contract list must not carry over to the debtors. From here on the
    // test goes back and forth and expects 123 and 77 to return, each with its own list.
    EXPECT_NE(widthOf("CONTRACT_NUM"), 123);
    setWidth("CONTRACT_NUM", 77);

    main->cb_contrFilter->setCurrentIndex(1);
    main->bt_Search->click();
    EXPECT_EQ(main->contractGridSuffix(), QStringLiteral("_contracts"));
    EXPECT_EQ(widthOf("CONTRACT_NUM"), 123);
    main->cb_contrFilter->setCurrentIndex(5);
    main->bt_Search->click();
    EXPECT_EQ(widthOf("CONTRACT_NUM"), 77);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
}

TEST_F(ContractListTest, AReloadOfTheBoundListDropsADeletedContractEvenFromTheDebtors) {
    login(QStringLiteral("MANAGER"));
    main->resetFilterPanel();
    main->cb_contrFilter->setCurrentIndex(5);
    main->bt_Search->click();
    ASSERT_TRUE(shownIds().contains(9102));
    {
        // The terms go before the contract they belong to, and the commit makes the deletion
        // visible outside this query's transaction, which the list needs when it reads again.
        ufb::AutoQuery q(QStringLiteral("delete from PENALTY_DEPOSITS where CONTRACT_ID = 9102"), nullptr);
        q->execSql();
        q->setSql(QStringLiteral("delete from PENALTY_CONTRACTS where CONTRACT_ID = 9102"));
        q->execSql();
        q->transaction()->commit();
    }
    // Minus one names no contract: the list that is bound, here the debtors, is read again and
    // stays bound.
    main->reloadAtContract(-1);
    EXPECT_EQ(main->contractGridSuffix(), QStringLiteral("_debitors"));
    EXPECT_FALSE(shownIds().contains(9102));

    // With a contract: just that contract, in the contract list, whatever the filter shows.
    main->reloadAtContract(9106);
    EXPECT_EQ(main->contractGridSuffix(), QStringLiteral("_contracts"));
    EXPECT_EQ(shownIds(), QList<int>{9106});
    // There is no firePause before this check: a reload at a contract must have its operations
    // open by the time it returns.
    EXPECT_EQ(main->OpsDS->dataSet()->recordCount(), 1);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
}

// A save, a payment, a sale or a reopening by hand leaves the list on the one contract it changed while the
// panel keeps its search: a line under the list says so in the interface language until the next search.
TEST_F(ContractListTest, AfterAnActionTheLineUnderTheListNamesTheOneContractShownUntilTheNextSearch) {
    login(QStringLiteral("MANAGER"));
    auto& windows = TolvMain::contractDialogs();
    // Both the table of dialogs and the interface language are shared by the whole process. The
    // guard puts them back even when a failed ASSERT leaves the test early, so later tests do not
    // inherit them.
    const auto restore = qScopeGuard([] {
        TolvMain::contractDialogs() = {};
        ui::Translations::setLanguage(ui::kLanguageRussian);
    });
    // The cash orders a reopening regenerates, written down instead.
    contracttest::RecordingHooks hooks;
    // These replacements report success at once, so each action goes on to its reload as if the
    // user had confirmed the window. The sale reports its success as 1 and the other two as mrOk.
    windows.scEditContract = [](int, core::DateTime) { return TolvMain::mrOk; };
    windows.scNewOperation = [](int, core::DateTime, KassRegister::FiscalRegister*) {
        return TolvMain::mrOk;
    };
    windows.scShowSale = [](QWidget*, int, core::DateTime, KassRegister::FiscalRegister*) { return 1; };
    const auto numberOf = [](int contractId) {
        ufb::AutoQuery q(QStringLiteral("select CONTRACT_NUM from PENALTY_CONTRACTS where CONTRACT_ID = %1")
                             .arg(contractId),
                         nullptr);
        q->open();
        return q->field(0)->asString().trimmed();
    };
    // The limit of 9000 keeps out the fixture's own sold contract 9105, whose act would rule the
    // sale out. value(0) gives 0 for an empty list, and the ASSERT below catches that.
    const int sold = idsOf(QStringLiteral("CONTRACT_STATE = 2 and CONTRACT_ID < 9000")).value(0);
    const int closed = scalar(QStringLiteral(
        "select first 1 C.CONTRACT_ID from PENALTY_CONTRACTS C join CLIENTS CL on CL.CLIENT_ID = "
        "C.CLIENT_ID where C.CONTRACT_STATE = 1 and CL.CLIENT_NAME starting with 'Коваленко'"));
    ASSERT_GT(sold, 0);
    ASSERT_GT(closed, 0);
    struct Case {
        const char* action;
        int contract;
    };
    // Every action is paired with a contract in a state that suits it: open for the edit and the
    // payment, sold for the sale, closed for the reopening. The closed one must stay last, since
    // the checks after the loop expect it to be the contract still shown.
    const Case cases[] = {{"EditContractAct", 9102},
                          {"AddOpAct", 9102},
                          {"AddSaleAct", sold},
                          {"a_ReopenContractManual", closed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        showEverything();
        main->bt_Search->click();
        EXPECT_TRUE(main->lb_ShownContract->isHidden()) << "the search decides the list";
        const int all = shown().recordCount();
        // The full list must hold more than one contract, or the single row expected after the
        // action would not show that the list was narrowed.
        ASSERT_GT(all, 1);
        ASSERT_TRUE(select(c.contract));
        // Set anew for each action, though only the reopening asks a question; the last line of
        // the test checks that no other box appeared.
        boxes.answers = {ui::ModalResult::Yes};
        QAction* a = main->action(QString::fromLatin1(c.action));
        // The pause after the move has not ended, so the action's state has not yet been worked
        // out for this row, and trigger() does nothing on a disabled action.
        a->setEnabled(true);
        a->trigger();
        EXPECT_EQ(shownIds(), QList<int>{c.contract});
        EXPECT_EQ(main->cb_contrFilter->currentText(), QStringLiteral("Все")) << "the panel as it was";
        EXPECT_FALSE(main->lb_ShownContract->isHidden());
        EXPECT_EQ(
            main->lb_ShownContract->text(),
            QStringLiteral("Показан договор № %1; «Искать» возвращает список").arg(numberOf(c.contract)));
    }
    // The line follows the interface language while it stays.
    ui::Translations::setLanguage(ui::kLanguageUkrainian);
    // Changing the language alone does not rewrite texts already on the window; this call does,
    // and the line under the list has to be among them.
    main->applyActionTexts(ui::kLanguageUkrainian);
    EXPECT_EQ(main->lb_ShownContract->text(),
              QStringLiteral("Показано договір № %1; «Шукати» повертає список").arg(numberOf(closed)));
    // A reload of the bound list keeps the one contract and the line; a search gives the list back.
    main->reloadAtContract(-1);
    EXPECT_FALSE(main->lb_ShownContract->isHidden());
    // Uses a real click, so the way back to the full list is tested as the user takes it. The
    // panel was never changed, hence a plain search is enough.
    QTest::mouseClick(main->bt_Search, Qt::LeftButton);
    EXPECT_TRUE(main->lb_ShownContract->isHidden());
    EXPECT_GT(shown().recordCount(), 1);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Принудительно открыть договор?")});
}

TEST_F(ContractListTest, TheResetChangesThePanelOnlyAndThePickersSetTextThenKey) {
    login(QStringLiteral("MANAGER"));
    TFMain& w = *main;
    w.NumFilterEdit->setText(QStringLiteral("1.2"));
    w.bt_Search->click();
    // Remembers the condition of the last search. The reset has to leave it standing, because the
    // list goes on showing that search until the next one.
    const QString condition = TolvMain::globalVersionConfig()->getContracts()->extraFilter();
    // Counts the resets of the bound dataset. A reset of the panel that also reloaded the list
    // would raise the count above zero.
    QSignalSpy reloads(&shown(), &data::Dataset::layoutReset);
    w.FIOFilterEdit->setText(QStringLiteral("x"));
    w.AgentFilterEdit->setText(QStringLiteral("y"));
    w.DateFilterEdit->setText(QStringLiteral("01.02.2024"));
    w.combo_FilialFilter->setKeyValue(3);
    w.cb_contrFilter->setCurrentIndex(4);
    w.chBx_showArchive->setChecked(true);
    // The keys come after the texts for the same reason as in a real pick: a later change of text
    // would drop them before the reset had anything to clear.
    w.clientFilterId = 5;
    w.agentFilterId = 6;
    w.bt_DefaultFilter->click();
    EXPECT_TRUE(w.NumFilterEdit->text().isEmpty());
    EXPECT_TRUE(w.FIOFilterEdit->text().isEmpty());
    EXPECT_TRUE(w.AgentFilterEdit->text().isEmpty());
    EXPECT_TRUE(w.DateFilterEdit->isEmpty());
    EXPECT_EQ(w.combo_FilialFilter->keyValue().toInt(), 0);
    // The default is the open contracts with the archive hidden, not an empty filter, so a search
    // straight after the reset still carries two conditions.
    EXPECT_EQ(w.cb_contrFilter->currentIndex(), 1);
    EXPECT_FALSE(w.chBx_showArchive->isChecked());
    EXPECT_EQ(w.clientFilterId, -1);
    EXPECT_EQ(w.agentFilterId, -1);
    EXPECT_EQ(reloads.count(), 0);
    EXPECT_EQ(TolvMain::globalVersionConfig()->getContracts()->extraFilter(), condition);

    // The client picker, positioned on the typed name, then on the picked key.
    const int ivanenko = scalar(
        QStringLiteral("select CLIENT_ID from CLIENTS where CLIENT_NAME = 'Іваненко Петро Миколайович'"));
    w.FIOFilterEdit->setText(QStringLiteral("Іваненко Петро Миколайович"));
    // The handler is registered before the click, because the click does not return until the
    // picker is closed. Pressing OK without moving shows that the picker opened on the client
    // typed in the field.
    tolvtest::onModal<ufb::TBookForm>([](ufb::TBookForm& book) { book.btn_OK->click(); });
    w.bt_Client->click();
    EXPECT_EQ(w.FIOFilterEdit->text(), QStringLiteral("Іваненко Петро Миколайович"));
    EXPECT_EQ(w.clientFilterId, ivanenko);
    int positioned = 0;
    // On the second opening the picker is read before it is cancelled, to see which client it
    // stands on while a key is already set.
    tolvtest::onModal<ufb::TBookForm>([&](ufb::TBookForm& book) {
        positioned = book.DataSource1.dataSet()->fieldByName(QStringLiteral("CLIENT_ID")).asInteger();
        book.bt_Cancel->click();
    });
    w.bt_Client->click();
    EXPECT_EQ(positioned, ivanenko);
    EXPECT_EQ(w.clientFilterId, ivanenko);  // a cancelled pick keeps the key
    // One typed key is enough to drop the picked client, since the text may no longer name the
    // client the key belongs to.
    QTest::keyClick(w.FIOFilterEdit, Qt::Key_Backspace);
    EXPECT_EQ(w.clientFilterId, -1);

    // The agent picker the same way.
    w.FIOFilterEdit->clear();
    // The client's field has just been emptied so that the condition checked further down holds
    // the agent alone beside the panel's defaults.
    const int cashier = scalar(QStringLiteral("select AGENT_ID from AGENTS where AGENT_LOGIN = 'KASSA1'"));
    w.AgentFilterEdit->setText(QStringLiteral("Петренко Оксана Ігорівна"));
    tolvtest::onModal<ufb::TBookForm>([](ufb::TBookForm& book) {
        book.DataSource1.dataSet()->locate(QStringLiteral("AGENT_LOGIN"), QStringLiteral("KASSA1"));
        book.btn_OK->click();
    });
    w.bt_Agent->click();
    EXPECT_EQ(w.AgentFilterEdit->text(), QStringLiteral("Петренко Оксана Ігорівна"));
    EXPECT_EQ(w.agentFilterId, cashier);
    w.bt_Search->click();
    // The picked key takes the place of the agent's text. The other two parts are the reset's
    // defaults, open contracts and no archive.
    EXPECT_EQ(
        TolvMain::globalVersionConfig()->getContracts()->extraFilter(),
        QStringLiteral("C.AGENT_ID = %1 and C.CONTRACT_STATE = '0' and C.IS_ARCHIVE = '0'").arg(cashier));
    // A text set by code drops the key too, not only one typed by the user. This is why text and
    // key have to be set in that order.
    w.AgentFilterEdit->setText(QStringLiteral("Петренко"));
    EXPECT_EQ(w.agentFilterId, -1);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
}

TEST_F(ContractListTest, TitleClicksSortWithMarkers) {
    login(QStringLiteral("MANAGER"));
    showEverything();
    main->bt_Search->click();
    ui::DbGrid& grid = *main->gr_Contracts;
    // The column is found by its field because its position depends on the layout; the ASSERT
    // below stops the test before -1 could be used as an index.
    int column = -1;
    for (std::size_t i = 0; i < grid.columns().size(); ++i)
        if (grid.columns()[i].fieldName == QLatin1String("CONTRACT_NUM")) column = static_cast<int>(i);
    ASSERT_GE(column, 0);
    auto numbers = [&] {
        QStringList out;
        data::Dataset& ds = shown();
        ds.fetchAll();
        for (int row = 0; row < ds.recordCount(); ++row)
            out << ds.valueAt(row, ds.fieldByName(QStringLiteral("CONTRACT_NUM")).index()).toText();
        return out;
    };
    // The header counts the model's columns, which need not match the grid's own column list, so
    // the position is converted before it is used as a section.
    const int section = grid.datasetModel()->modelColumn(column);
    // The first click sorts ascending and shows the Down marker; the second click on the same
    // title turns both round.
    const std::pair<grid::SortMarker, bool> clicks[] = {{grid::SortMarker::Down, true},
                                                        {grid::SortMarker::Up, false}};
    for (const auto& [marker, ascending] : clicks) {
        // Raises the header's signal directly, which spares the test from working out where the
        // title lies on the screen.
        emit grid.horizontalHeader()->sectionClicked(section);
        EXPECT_EQ(grid.columns()[column].marker, marker);
        const QStringList got = numbers();
        // The numbers are sorted as text, so "10.1" would stand before "9.01". The check on the
        // size afterwards keeps a list of a few rows from passing as sorted by chance.
        QStringList sorted = got;
        std::sort(sorted.begin(), sorted.end());
        if (!ascending) std::reverse(sorted.begin(), sorted.end());
        EXPECT_EQ(got, sorted);
        EXPECT_GT(got.size(), 5);
    }
}

TEST_F(ContractListTest, FiveMovesWithinThePauseGiveOneRecalculation) {
    login(QStringLiteral("MANAGER"));
    showEverything();
    main->bt_Search->click();
    QStringList steps;
    // The recorder is a static hook that holds a reference to the local list, so it has to be
    // cleared before the test ends.
    TFMain::setStepRecorder([&](const QString& s) { steps << s; });
    shown().first();
    for (int i = 0; i < 5; ++i) {
        // Every move leaves the timer running and the operations closed: while the pause lasts, no
        // action can reach the operations of the contract just left.
        shown().next();
        EXPECT_TRUE(main->timeForCalcPercents->isActive());
        EXPECT_FALSE(main->OpsDS->dataSet()->active());  // nothing acts on the details left behind
    }
    ASSERT_TRUE(select(9106));
    // The number and the client's name follow the cursor at once; only the debt, the operations
    // and the action states wait for the pause.
    EXPECT_EQ(main->DogNText->text(), QStringLiteral("9.06"));
    EXPECT_EQ(main->DBText1->text(), QStringLiteral("Олексійченко Ігор"));
    firePause();
    // Six moves after the first row, the five steps and the jump to 9106, end in a single
    // recalculation.
    EXPECT_EQ(steps, QStringList{"recalcDebt"});
    EXPECT_FALSE(main->timeForCalcPercents->isActive());
    // The operations of the contract, at the last one; the actions of an open contract in an act.
    data::Dataset& ops = *main->OpsDS->dataSet();
    ASSERT_TRUE(ops.active());
    EXPECT_EQ(ops.recordCount(), 1);
    EXPECT_EQ(ops.fieldByName(QStringLiteral("OP_ID")).asInteger(),
              scalar(QStringLiteral("select OP_ID from PENALTY_OPERATIONS where DEPOSIT_ID = 9106")));
    // Contract 9106 is open, so its operation may be edited, but it is in act 91, so the operation
    // cannot be deleted and no new one added. The application stays possible.
    EXPECT_TRUE(main->action(QStringLiteral("EditOpAct"))->isEnabled());
    EXPECT_FALSE(main->action(QStringLiteral("DeleteOpAct"))->isEnabled());
    EXPECT_FALSE(main->action(QStringLiteral("AddOpAct"))->isEnabled());
    EXPECT_TRUE(main->action(QStringLiteral("ZayavlAct"))->isEnabled());

    // With the connection closed the timer stops and nothing is done.
    steps.clear();
    // The move comes while the connection is still open and starts a new pause; the connection is
    // closed before that pause ends.
    shown().prior();
    TolvMain::getZarvelDb()->close();
    firePause();
    EXPECT_FALSE(main->timeForCalcPercents->isActive());
    EXPECT_TRUE(steps.isEmpty());
    // Takes the recorder away before the list it writes to goes out of scope.
    TFMain::setStepRecorder({});
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
}

TEST_F(ContractListTest, TheActionsFollowTheSelectedContractWithinTheRights) {
    const QStringList managerOnly = {"EditContractAct", "DeleteContractAct", "a_ReopenContractManual",
                                     "a_CloseContractManual"};
    // Both users go through the same window and the same contracts, so a difference in the result
    // can come only from their rights.
    for (const char* user : {"MANAGER", "KASSA1"}) {
        SCOPED_TRACE(user);
        login(QString::fromLatin1(user));
        const int withApplication = scalar(QStringLiteral("select first 1 CONTRACT_ID from ZAYAVLENIYA"));
        // The lists are the manager's. They cover each way the states can differ here: archived,
        // plainly open, with an application, and the four contracts held in acts.
        const struct {
            int id;
            QStringList enabled;
        } cases[] = {
            {9101, {"EditContractAct", "DeleteContractAct", "GetFormArchive", "a_ReopenContractManual"}},
            {9102,
             {"EditContractAct", "DeleteContractAct", "AddOpAct", "AddToSaleAct", "SendToArchive",
              "ZayavlAct", "a_CloseContractManual"}},
            {withApplication,
             {"EditContractAct", "DeleteContractAct", "AddOpAct", "AddToSaleAct", "SendToArchive",
              "ZayavlAct", "ZayavlDelAct", "a_CloseContractManual"}},
            {9103, {"EditContractAct", "AddSaleAct", "SendToArchive"}},
            {9104, {"EditContractAct", "SendToArchive"}},
            {9105, {"EditContractAct", "SendToArchive"}},
            {9106, {"EditContractAct", "SendToArchive", "ZayavlAct"}},
        };
        showEverything();
        main->bt_Search->click();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.id);
            ASSERT_TRUE(select(c.id));
            // The action states are worked out when the pause ends, so without this they would
            // still be those of the previous contract.
            firePause();
            QStringList expected = c.enabled;
            if (QLatin1String(user) == QLatin1String("KASSA1"))
                for (const QString& m : managerOnly) expected.removeAll(m);
            QStringList got = enabledContractActions();
            // Both lists are sorted because the window's lists follow the order of the rules,
            // while the expected ones are written in a freer order.
            expected.sort();
            got.sort();
            EXPECT_EQ(got, expected);
        }
        // An empty list: every contract action off.
        main->NumFilterEdit->setText(QStringLiteral("нема такого"));
        main->bt_Search->click();
        EXPECT_TRUE(shown().isEmpty());
        firePause();
        EXPECT_EQ(enabledContractActions(), QStringList());
        // Goes through all actions of the window, not only those of the contract: whatever carries
        // Tag 1 must be off for the cashier.
        for (QAction* a : main->actionList) {
            if (a->property("Tag").toInt() == 1 && QLatin1String(user) == QLatin1String("KASSA1")) {
                EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
            }
        }
        // Releases the lists made by login, since the next user's login creates them again.
        main->freeGlobalLists();
    }
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
}

TEST_F(ContractListTest, GesturesRunTheirActionOnlyWhenItIsOnAndShown) {
    for (const char* user : {"MANAGER", "KASSA1"}) {
        SCOPED_TRACE(user);
        const bool manager = QLatin1String(user) == QLatin1String("MANAGER");
        login(QString::fromLatin1(user));
        // Counts how often each action was triggered. A disabled action does not emit triggered,
        // so a gesture that was refused leaves its count unchanged.
        std::map<QString, int> runs;
        std::vector<QMetaObject::Connection> links;
        for (const char* name : {"EditContractAct", "EditOpAct", "DeleteOpAct", "AddSaleAct"}) {
            const QString n = QString::fromLatin1(name);
            links.push_back(
                QObject::connect(main->action(n), &QAction::triggered, [&runs, n] { ++runs[n]; }));
        }
        showEverything();
        main->bt_Search->click();
        // A contract with an application is open and in no act, so its actions for editing and
        // deleting are on for a manager. The two ASSERTs below make sure that it also has an
        // operation to act on.
        ASSERT_TRUE(select(scalar(QStringLiteral("select first 1 CONTRACT_ID from ZAYAVLENIYA"))));
        firePause();
        ASSERT_TRUE(main->OpsDS->dataSet()->active());
        ASSERT_FALSE(main->OpsDS->dataSet()->isEmpty());
        QTest::keyClick(main->gr_Contracts, Qt::Key_Return);
        emit main->gr_Contracts->doubleClicked(main->gr_Contracts->model()->index(0, 0));
        QTest::keyClick(main->gr_Ops, Qt::Key_Return);
        QTest::keyClick(main->gr_Ops, '.');
        // The manager's two runs are one from Return and one from the double click. The cashier
        // gets none, and none for the operations either, although the contract's state would allow
        // them.
        EXPECT_EQ(runs[QStringLiteral("EditContractAct")], manager ? 2 : 0);
        EXPECT_EQ(runs[QStringLiteral("EditOpAct")], manager ? 1 : 0);
        EXPECT_EQ(runs[QStringLiteral("DeleteOpAct")], manager ? 1 : 0);
        // "." on an operation of a contract in an act, and on a closed contract: nothing.
        for (int id : {9106, 9101}) {
            ASSERT_TRUE(select(id));
            firePause();
            QTest::keyClick(main->gr_Ops, '.');
        }
        EXPECT_EQ(runs[QStringLiteral("DeleteOpAct")], manager ? 1 : 0);
        // The sale's Enter: for a contract on sale in an act between warehouses, not for a parcel's.
        for (int id : {9103, 9105}) {
            ASSERT_TRUE(select(id));
            firePause();
            QTest::keyClick(main->gr_Sales, Qt::Key_Return);
        }
        // Contract 9103 gives the one run and 9105 adds nothing. The number is the same for both
        // users, because a sale is not kept for managers.
        EXPECT_EQ(runs[QStringLiteral("AddSaleAct")], 1);
        // The connected lambdas refer to the local map of counts while the actions outlive this
        // pass, so the links must go before the map does.
        for (const auto& l : links) QObject::disconnect(l);
        main->freeGlobalLists();
    }
}

TEST_F(ContractListTest, AnArchivedImportedContractIsGreyButForItsBranchNumber) {
    login(QStringLiteral("MANAGER"));
    showEverything();
    main->bt_Search->click();
    ASSERT_TRUE(select(9101));
    ui::DbGrid& grid = *main->gr_Contracts;
    // The dataset numbers its records from one and the model its rows from zero.
    const int row = shown().recNo() - 1;
    const QColor text = grid.palette().color(QPalette::Text);
    int cells = 0;
    for (int col = 0; col < grid.model()->columnCount(); ++col) {
        const QModelIndex index = grid.model()->index(row, col);
        // Model columns are converted back to grid columns to learn which field a cell shows,
        // since only the branch number has a colour of its own.
        const QString field = grid.columns()[grid.datasetModel()->gridColumn(col)].fieldName;
        SCOPED_TRACE(field.toStdString());
        const QColor expected =
            field == QLatin1String("FILIAL_NUMBER") ? QColor(166, 202, 240) : QColor(227, 227, 227);
        EXPECT_EQ(index.data(Qt::BackgroundRole).value<QColor>(), expected);
        // Only the background is special: the text must keep the grid's normal colour in every
        // cell.
        EXPECT_EQ(index.data(Qt::ForegroundRole).value<QColor>().rgb(), text.rgb());
        ++cells;
    }
    // Guards against a grid with hardly any columns, where the loop would check next to nothing.
    EXPECT_GT(cells, 5);
    // An own, current contract keeps the grid's colours.
    ASSERT_TRUE(select(9106));
    // An invalid value means the model names no colour of its own, so the grid's palette applies.
    EXPECT_FALSE(grid.model()->index(shown().recNo() - 1, 0).data(Qt::BackgroundRole).isValid());
}

// Pictures of the window to look at, in both languages: the list, a filtered list, the debtors and the
// menu "Договоры" over an open contract. Taken only when TOLV_SHOTS names a folder (run under a display
// with QT_QPA_PLATFORM=xcb to see what a user sees).
TEST(ContractListPictures, TheListAFilteredListTheDebtorsAndTheContractsMenu) {
    const QString shots = qEnvironmentVariable("TOLV_SHOTS");
    if (shots.isEmpty()) GTEST_SKIP() << "TOLV_SHOTS names no folder";
    // Set for the whole process because the program is started here outside the usual fixture; the
    // last line of the test clears it again.
    QCoreApplication::setApplicationVersion(QStringLiteral(TOLV_VERSION));
    for (const char* lang : {"ru", "uk"}) {
        // These objects live for one language only, so the second run starts the program with a
        // fresh folder, settings and database.
        tolvtest::ScopedUserIni user;
        tolvtest::ProgramFolder folder;
        ui::ScriptedDialogs boxes;
        ui::ScopedDialogs scoped{&boxes};
        folder.withDemoDatabase();
        tolvtest::runAsAdministrator(folder.filePath(QStringLiteral("tolvanix.fdb")), fixtureRows());
        // The language number is 2 for Ukrainian and 1 for Russian. The database path is given
        // relative to the program folder.
        folder.writeIni(
            QByteArray("[DB]\nPATH=tolvanix.fdb\n[LANG_MASTER]\nis_showed_once=1\ninterfeyce_lang=") +
            (QLatin1String(lang) == QLatin1String("uk") ? "2" : "1") + "\n");
        // The handlers for the login and the main window are registered before startProgram, since
        // that call returns only when the program has ended.
        tolvtest::onModal<utl::TFKVLogin>(
            [](utl::TFKVLogin& f) { tolvtest::typeLogin(f, QStringLiteral("MANAGER")); });
        // Set inside the handler, so the test fails if the program ended without showing its main
        // window, a case in which none of the pictures would be taken.
        bool shown = false;
        tolvtest::onMainWindow([&](TFMain& w) {
            shown = true;
            w.resize(1300, 820);
            const auto shot = [&](const char* name) {
                QCoreApplication::processEvents();
                // A real wait, unlike firePause in the tests above: the timer has to run out by
                // itself, or the picture would show the actions and details before they are filled
                // in.
                QTest::qWait(400);  // the pause: the actions and details of the selected contract
                const QString file =
                    shots + QStringLiteral("/%1-%2.png").arg(QLatin1String(lang), QLatin1String(name));
                EXPECT_TRUE(w.grab().save(file)) << file.toStdString();
            };
            w.resetFilterPanel();
            w.cb_contrFilter->setCurrentIndex(0);
            w.bt_Search->click();
            shot("list");
            w.FIOFilterEdit->setText(QStringLiteral("іван"));
            w.bt_Search->click();
            shot("filtered");
            // The name is taken out again so that the debtors are not narrowed to the clients
            // found by the previous search.
            w.FIOFilterEdit->clear();
            w.cb_contrFilter->setCurrentIndex(5);
            w.bt_Search->click();
            shot("debtors");
            w.cb_contrFilter->setCurrentIndex(1);
            w.bt_Search->click();
            QMenu* menu = w.findChild<QMenu*>(QStringLiteral("mContracts"));
            // popup returns at once, whereas exec would wait for a choice and hold up the picture.
            menu->popup(w.mapToGlobal(QPoint(60, 20)));
            QCoreApplication::processEvents();
            QTest::qWait(400);
            const QString file = shots + QStringLiteral("/%1-menu.png").arg(QLatin1String(lang));
            // Grabbing the window leaves out the menu, which is a window of its own, so the menu's
            // picture is painted over it below.
            QPixmap picture = w.grab();
            {
                // The inner block ends the painter before the picture is saved; a pixmap should
                // not be read while it is still being painted on.
                QPainter painter(&picture);
                // The menu's position is in screen coordinates and is converted to those of the
                // window, so it lands where the user would see it.
                painter.drawPixmap(w.mapFromGlobal(menu->pos()), menu->grab());
            }
            EXPECT_TRUE(picture.save(file));
            menu->hide();
        });
        EXPECT_EQ(tolvtest::startProgram(), 0);
        EXPECT_TRUE(shown) << boxes.texts().join(u'|').toStdString();
    }
    // The last run leaves the interface in Ukrainian for the whole process, so the language is set
    // back for the tests that follow.
    ui::Translations::setLanguage(ui::kLanguageRussian);
    QCoreApplication::setApplicationVersion(QString());
}

}  // namespace
