// The main window's actions on contracts and operations over the demo database: the questions they
// ask, what they write, what they refuse, the batch deletion being all or nothing, the windows of the
// desk reached through the contract dialogs, and the act lookups that decide a sale.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTabBar>
#include <QTest>

#include "AddServicesPopup.h"
#include "PenaltyContracts.h"
#include "PenaltyInfoFrameUnit.h"
#include "PenaltyOperationEdit.h"
#include "PenaltyReportsUnit.h"
#include "ToSaleReportUnit.h"
#include "ToSaleUnit.h"
#include "U_LoggedUser.h"
#include "f_FRNalogs.h"
#include "f_Main.h"
#include "f_PenaltyOrderEdit.h"
#include "f_Period.h"
#include "f_Sale.h"
#include "f_TakingSaleDown.h"
#include "f_Zayavleniya.h"
#include "kv_FbUtil.h"
#include "kv_ReportSystem.h"
#include "kv_fiscalRegister.h"
#include "platform/core/Exception.h"
#include "platform/core/Formats.h"
#include "platform/data/Dataset.h"
#include "platform/grid/GridView.h"
#include "platform/os/Shell.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Translations.h"
#include "tests/platform/preport/PdfText.h"
#include "tests/src/contracts/HooksRecording.h"
#include "tests/src/shell/ShellFixture.h"
#include "tests/support/SpreadsheetCheck.h"
#include "tests/support/StartRecorder.h"
#include "u_Act.h"
#include "u_ContractDialogs.h"
#include "u_DeskWindows.h"
#include "u_FiscalRegisterStart.h"
#include "u_TolvGlobal.h"
#include "u_VersionConfig.h"

namespace {

using contracttest::scalar;
using TolvMain::TFMain;
using ui::ModalResult;

// Takes everything after "from", so a caller passes a table name alone or with its condition:
// "SALES where CONTRACT_ID = 5" becomes "select count(*) as V from SALES where CONTRACT_ID = 5".
// The single column is named V, as in the other statements here given to scalar.
int count(const QString& sql) {
    return scalar(QStringLiteral("select count(*) as V from ") + sql).toInt();
}

// Finds a contract by the beginning of its client's name, so a surname is enough. The name goes
// through lit because some surnames used here hold an apostrophe, which would end a plain quoted
// literal. The query has no order, so a surname given here has to belong to one contract, or which
// id comes back is left open.
int contractOf(const QString& client) {
    return scalar(QStringLiteral("select C.CONTRACT_ID as V from PENALTY_CONTRACTS C join CLIENTS CL on "
                                 "CL.CLIENT_ID = C.CLIENT_ID where CL.CLIENT_NAME starting with %1")
                      .arg(contracttest::lit(client)))
        .toInt();
}

// Reads the state stored in the database, not the one in the list's row, so a check can tell a
// change that was written from one only shown. The codes the tests expect: 0 open, 1 closed, 2
// sold, 3 on sale.
int stateOf(int contractId) {
    return scalar(QStringLiteral("select CONTRACT_STATE as V from PENALTY_CONTRACTS where CONTRACT_ID = %1")
                      .arg(contractId))
        .toInt();
}

// The desk's windows as a test plays them: each call is written down and answered with `answer`.
struct RecordingDialogs {
    // One entry for each window call: the hook's name, the ids if it takes any, then the date if
    // it takes one. Tests compare whole entries, so a wrong contract or date fails as surely as a
    // wrong window.
    QStringList calls;
    // Read when a window is called, not when the hooks are installed, so a test may set it after
    // construction. For scNewContract it is not a dialog code: the main window takes it as the id
    // of the contract to show, and -1 as none.
    int answer = TolvMain::mrOk;
    // Fills the process-wide table of windows with lambdas that hold this object's address. The
    // recorder must therefore outlive each action triggered while its hooks are in place; a
    // recorder made later overwrites these hooks, and the fixture's TearDown empties the table.
    RecordingDialogs() {
        auto& d = TolvMain::contractDialogs();
        // Captured by value in the hooks below, because they run long after this local has gone
        // with the constructor.
        auto date = [](core::DateTime t) { return core::dateToStr(t); };
        // A new contract has no id yet, so the entry carries the date alone.
        d.scNewContract = [this, date](core::DateTime t, KassRegister::FiscalRegister*) {
            calls << QStringLiteral("scNewContract ") + date(t);
            return answer;
        };
        d.scEditContract = [this, date](int id, core::DateTime t) {
            calls << QStringLiteral("scEditContract %1 ").arg(id) + date(t);
            return answer;
        };
        d.scNewOperation = [this, date](int id, core::DateTime t, KassRegister::FiscalRegister*) {
            calls << QStringLiteral("scNewOperation %1 ").arg(id) + date(t);
            return answer;
        };
        d.scEditOperation = [this](int id, int opId) {
            calls << QStringLiteral("scEditOperation %1 %2").arg(id).arg(opId);
            return answer;
        };
        // This hook receives the date before the id, yet the entry is written with the id first,
        // like the others, so that the expected strings all have one form.
        d.TToSaleForm = [this, date](QWidget*, core::DateTime t, int id) {
            calls << QStringLiteral("TToSaleForm %1 ").arg(id) + date(t);
            return answer;
        };
        d.scTakeOffSale = [this, date](int id, core::DateTime t, KassRegister::FiscalRegister*) {
            calls << QStringLiteral("scTakeOffSale %1 ").arg(id) + date(t);
            return answer;
        };
        d.scShowZayavlenie = [this, date](int id, core::DateTime t) {
            calls << QStringLiteral("scShowZayavlenie %1 ").arg(id) + date(t);
            return answer;
        };
        d.scShowSale = [this, date](QWidget*, int id, core::DateTime t, KassRegister::FiscalRegister*) {
            calls << QStringLiteral("scShowSale %1 ").arg(id) + date(t);
            return answer;
        };
    }
};

// The cash layer refusing the orders of one contract.
class FailingWarrants : public TolvLogic::WarrantCalculationFactory {
public:
    // Takes the id of the one contract whose orders are to fail; the other contracts of a batch
    // pass through untouched, which lets a test choose how far the batch gets before it breaks.
    explicit FailingWarrants(int contractId) : contractId_(contractId) {}
    // Each calculation handed out keeps a reference to this factory, so the factory must live
    // until the deletion that uses it is over.
    std::unique_ptr<TolvLogic::WarrantCalculation> scCreate(core::DateTime, const TolvLogic::BranchKey&,
                                                            fb::Transaction*) override {
        return std::make_unique<Calculation>(*this);
    }
    // Counts the recalculations that met the failing contract. A test checks it is above zero;
    // otherwise a deletion refused for some earlier reason would look the same as one rolled back
    // after a failed order.
    int reached = 0;

private:
    struct Calculation : TolvLogic::WarrantCalculation {
        explicit Calculation(FailingWarrants& owner) : owner_(owner) {}
        // Does nothing for other contracts and throws for the chosen one. With contracts A, B, C
        // and B failing, A's orders pass, and the exception raised at B has to undo what was
        // already done for A.
        void recalc(core::DateTime, TolvLogic::TPenaltyContractInfo& contract, const QString&,
                    TolvLogic::TPenaltyOperationInfo*, TolvLogic::ServicesList*, const QString&) override {
            if (contract.getContractValue(TolvLogic::TPenaltyContractInfo::cCONTRACT_ID).toInt() !=
                owner_.contractId_)
                return;
            // Counted before the throw and in the factory, since the caller owns this calculation
            // and may have destroyed it by the time the test looks.
            ++owner_.reached;
            // The test expects this very text in the error box, so the message must reach the user
            // unchanged.
            throw core::Exception(QStringLiteral("касовий ордер не записано"));
        }
        FailingWarrants& owner_;
    };
    int contractId_;
};

// The main window over a fresh demo database, before any login. A test logs in, makes a contract
// current with select or reloadAtContract, queues the answers to the coming questions in
// boxes.answers, runs the action with trigger, and then compares the boxes shown, the stored rows
// and the list. Answers must be queued before trigger, because the boxes are answered while the
// action runs.
class ContractActionsTest : public tolvtest::MainWindowFixture {
protected:
    // Login is left to each test, because some must first install the desk's windows or write the
    // settings file that the program is to work with.
    void SetUp() override {
        folder.withDemoDatabase();
        makeWindow();
    }
    void TearDown() override {
        // The table of windows belongs to the process, and its hooks may point to a
        // RecordingDialogs whose scope has already ended. It is emptied before the window is torn
        // down, so that neither the closing window nor the next test can call them.
        TolvMain::contractDialogs() = {};
        MainWindowFixture::TearDown();
        // The document system is the process's: the events a test registered go with it.
        ReportSys::ReportSystem::releaseInstance();
    }
    // The steps depend on their order: rights follow from the user just checked, and showAll needs
    // the global lists. The assertion leaves only this helper, not the calling test, so after a
    // refused login the test runs on and fails at its later checks.
    void login(const QString& name = QStringLiteral("MANAGER")) {
        ASSERT_TRUE(main->loginDialog.checkUser(name, QStringLiteral("any")));
        main->applyRights();
        main->createGlobalLists();
        showAll();
    }
    // The whole list again, as the search panel's reopen would show it.
    void showAll() {
        // A reload at a contract's id leaves the list showing that contract alone, so the filter
        // is dropped first. The -1 names no contract, and the reload then brings all rows back.
        TolvMain::globalVersionConfig()->getContracts()->clearFilter();
        main->reloadAtContract(-1);
    }
    // Asks the data source for its dataset on each call instead of keeping a reference, so the
    // tests do not rely on the same object staying there through a new login or a reload.
    data::Dataset& rows() { return *main->ContractsDS->dataSet(); }
    // Makes the contract the current row of the list.
    void select(int contractId) { ASSERT_TRUE(rows().locate(QStringLiteral("CONTRACT_ID"), contractId)); }
    // The handlers keep their own checks whatever the enabled states, which the list sets after a
    // pause: each action is run as enabled.
    void trigger(const char* name) {
        QAction* a = main->action(QString::fromLatin1(name));
        // Qt ignores trigger() on a disabled action. Without this line a test of a handler's own
        // refusal could pass only because the handler was not run.
        a->setEnabled(true);
        a->trigger();
    }
    // Gives the window's own message for a key, so the checks say which message is shown and do
    // not break when its wording is edited.
    QString text(const char* key) { return main->message(QString::fromLatin1(key)); }

    // Its warrants factory is the one to put back after a test has swapped in a failing one, and
    // its recorder's log shows for which day the cash orders were calculated again.
    contracttest::RecordingHooks hooks;
};

// Runs the same deletion twice, answered No and then Yes. The first run shows that the question
// comes before any write; the second that the list loses one row and the cursor stays at the same
// row number, now on the following contract. That last check needs a contract that is not the last
// in the list.
TEST_F(ContractActionsTest, DeletingOneContractAsksItsNumberAndKeepsTheRowNumber) {
    login();
    const int rowsBefore = rows().recordCount();
    const int id = contractOf(QStringLiteral("Іваненко"));
    select(id);
    const int recNo = rows().recNo();
    // Read before the deletion: afterwards there is no row left from which the number could be
    // looked up.
    const QString number = TolvLogic::TPenaltyContracts::NumberById(id);
    boxes.answers = {ModalResult::No};
    trigger("DeleteContractAct");
    ASSERT_EQ(boxes.texts(), QStringList{text("IDS_41") + number + u'?'});
    EXPECT_EQ(count(QStringLiteral("PENALTY_CONTRACTS where CONTRACT_ID = %1").arg(id)), 1);

    boxes.shown.clear();
    boxes.answers = {ModalResult::Yes};
    trigger("DeleteContractAct");
    EXPECT_EQ(boxes.texts(), QStringList{text("IDS_41") + number + u'?'});
    EXPECT_EQ(count(QStringLiteral("PENALTY_CONTRACTS where CONTRACT_ID = %1").arg(id)), 0);
    EXPECT_EQ(rows().recordCount(), rowsBefore - 1);
    EXPECT_EQ(rows().recNo(), recNo);
}

// Marks two rows and deletes them with one answer. The question for several contracts is another
// message than the one for a single contract and carries no number.
TEST_F(ContractActionsTest, DeletingSeveralContractsAsksOnceAndDeletesThemAll) {
    login();
    const int first = contractOf(QStringLiteral("Мар'яненко"));
    const int second = contractOf(QStringLiteral("Дем'яненко"));
    for (int id : {first, second}) {
        select(id);
        // The bookmark is that of the current row, so each contract has to be selected first and
        // marked right after.
        main->gr_Contracts->selectBookmark(rows().bookmark());
    }
    boxes.answers = {ModalResult::Yes};
    trigger("DeleteContractAct");
    EXPECT_EQ(boxes.texts(), QStringList{text("IDS_24")});
    EXPECT_EQ(count(QStringLiteral("PENALTY_CONTRACTS where CONTRACT_ID in (%1, %2)").arg(first).arg(second)),
              0);
    // Marks left behind would refer to rows that are gone, and the next deletion would start from
    // them.
    EXPECT_TRUE(main->gr_Contracts->selectedBookmarks().empty());
    EXPECT_FALSE(rows().locate(QStringLiteral("CONTRACT_ID"), first));
}

// Everything a batch deletion could touch.
QString snapshot() {
    // Joins the row counts of nine tables into one string, such as "PENALTY_CONTRACTS=12
    // PENALTY_DEPOSITS=12 ...", so a single comparison covers them and a failure prints which
    // count differs. It sees rows added or removed, not values changed within a row.
    QStringList parts;
    for (const char* table : {"PENALTY_CONTRACTS", "PENALTY_DEPOSITS", "PENALTY_OPERATIONS", "SUBJECTS",
                              "SALES", "TOSALE", "ZAYAVLENIYA", "WARRANTES", "ADD_SERVICES"})
        parts
            << QStringLiteral("%1=%2").arg(QString::fromLatin1(table)).arg(count(QString::fromLatin1(table)));
    return parts.join(u' ');
}

// The refusal comes from the last contract of three, so the two before it may already have been
// deleted inside the batch. The equal snapshots show that the refusal took them back as well.
TEST_F(ContractActionsTest, ABatchWhoseThirdContractIsInAnActDeletesNone) {
    login();
    // Ascending ids: the sold, the on-sale and the closed contract, the last of them in an act.
    const int ids[] = {contractOf(QStringLiteral("Сидоров")), contractOf(QStringLiteral("Шевчук")),
                       contractOf(QStringLiteral("Коваленко"))};
    // The order is part of the case: with the refused contract first, the batch could stop before
    // deleting anything, and the test would no longer show that earlier deletions are undone.
    ASSERT_TRUE(ids[0] < ids[1] && ids[1] < ids[2]);
    udb::execSql(
        QStringLiteral("insert into ACT (ID, NUM, ACT_DATE, ID_WARE_FROM, ID_WARE_TO) "
                       "values (901, 'А-7', current_date, 1, 2)"));
    // This row ties the third contract to the act, and it is the reason the contract may not be
    // deleted; the act alone would not refuse it.
    udb::execSql(
        QStringLiteral("insert into ACT_SUBJ (ID, ID_ACT, ID_CONTRACT) values (901, 901, %1)").arg(ids[2]));
    const QString before = snapshot();
    for (int id : ids) {
        select(id);
        main->gr_Contracts->selectBookmark(rows().bookmark());
    }
    boxes.answers = {ModalResult::Yes};
    trigger("DeleteContractAct");
    // The question and then one error. Checked with ASSERT because the lines below read the second
    // box, which would not exist if the batch had gone through.
    ASSERT_EQ(boxes.shown.size(), 2u) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(boxes.shown[1].type, ui::MsgType::Error);
    EXPECT_TRUE(boxes.shown[1].text.contains(QStringLiteral("Этот договор добавлен в акт №")))
        << boxes.shown[1].text.toStdString();
    EXPECT_EQ(snapshot(), before);
}

// Three rounds, with the cash order failing at the first, the second and the third contract in
// turn, so that the batch is broken before, between and after the other deletions. Each round must
// leave the tables as they were, which also makes the next round start from the same data.
TEST_F(ContractActionsTest, ACashOrderFailingAtAnyContractOfABatchKeepsAllThree) {
    login();
    const int ids[] = {contractOf(QStringLiteral("Іваненко")), contractOf(QStringLiteral("Дем'яненко")),
                       contractOf(QStringLiteral("Мар'яненко"))};
    const QString before = snapshot();
    for (int failing : ids) {
        FailingWarrants warrants(failing);
        // The factory is process-wide and held by address, while this one lives only for the
        // round.
        TolvLogic::setWarrantCalculationFactory(&warrants);
        // Drops the marks a failed batch may have left, so each round deletes exactly the three
        // contracts marked below.
        main->gr_Contracts->clearSelectedBookmarks();
        for (int id : ids) {
            select(id);
            main->gr_Contracts->selectBookmark(rows().bookmark());
        }
        boxes.shown.clear();
        boxes.answers = {ModalResult::Yes};
        trigger("DeleteContractAct");
        // Put back before the checks, because a failed ASSERT leaves the test at once and the
        // failing factory is destroyed with the round; later code must not find its address still
        // installed.
        TolvLogic::setWarrantCalculationFactory(&hooks.warrants);
        EXPECT_GT(warrants.reached, 0) << failing;
        ASSERT_EQ(boxes.shown.size(), 2u) << boxes.texts().join(u'|').toStdString();
        EXPECT_EQ(boxes.shown[1].text, QStringLiteral("касовий ордер не записано"));
        EXPECT_EQ(snapshot(), before) << failing;
    }
}

// Tries the earlier operation first, which is refused, then the last one, which is deleted after a
// question. Besides the rows it checks what follows a deletion: the orders of that day, the
// operations grid and the debt are renewed, while the contract list is left as it was read.
TEST_F(ContractActionsTest, OnlyTheLastOperationIsDeletedAndTheListIsNotReloaded) {
    login();
    const int id = contractOf(QStringLiteral("Іваненко"));
    const core::DateTime lastDay = core::DateTime::today().addDays(-5);
    // Adds a second operation five days back, later than the contract's own, so that there is both
    // a last operation and one that is not. The date is kept in lastDay because the orders to be
    // regenerated are looked for by it.
    udb::execSql(
        QStringLiteral("insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_SUM, OP_PERC_SUM, OP_DATE) "
                       "values (gen_id(GEN_OPERATIONS_ID, 1), %1, 100000, 0, %2)")
            .arg(id)
            .arg(contracttest::lit(lastDay)));
    main->reloadAtContract(id);
    data::Dataset& ops = *main->OpsDS->dataSet();
    ASSERT_EQ(ops.recordCount(), 2);

    // The first row is the older operation: one box with the refusal, no question, and both rows
    // still stored.
    ops.first();
    trigger("DeleteOpAct");
    EXPECT_EQ(boxes.texts(), QStringList{text("IDS_94")});
    EXPECT_EQ(count(QStringLiteral("PENALTY_OPERATIONS where DEPOSIT_ID = %1").arg(id)), 2);

    // The contract's number changes behind the window: a reloaded list would show the new one.
    const QString number = rows().fieldByName(QStringLiteral("CONTRACT_NUM")).asString();
    udb::execSql(
        QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_NUM = 'X-1' where CONTRACT_ID = %1").arg(id));
    QStringList steps;
    // The recorder is static and refers to the local list of steps, so it has to be cleared again
    // before the test ends, as is done right after the action.
    TFMain::setStepRecorder([&](const QString& s) { steps << s; });
    // Cleared here so that a calculation found in it below can come only from this deletion.
    hooks.recorder.log.clear();
    boxes.shown.clear();
    ops.last();
    boxes.answers = {ModalResult::Yes};
    trigger("DeleteOpAct");
    TFMain::setStepRecorder({});
    EXPECT_EQ(boxes.texts(), QStringList{text("IDS_3")});
    EXPECT_EQ(count(QStringLiteral("PENALTY_OPERATIONS where DEPOSIT_ID = %1").arg(id)), 1);
    // The orders of its day were regenerated.
    EXPECT_TRUE(QStringList(hooks.recorder.log.begin(), hooks.recorder.log.end())
                    .join(u'|')
                    .contains(QStringLiteral("calc ") + core::dateToStr(lastDay)))
        << QStringList(hooks.recorder.log.begin(), hooks.recorder.log.end()).join(u'|').toStdString();
    EXPECT_EQ(main->OpsDS->dataSet()->recordCount(), 1);
    // The stored number is X-1 by now. The old number still in the row proves that the contract
    // list was not read again.
    EXPECT_EQ(rows().fieldByName(QStringLiteral("CONTRACT_NUM")).asString(), number);
    EXPECT_TRUE(steps.contains(QStringLiteral("recalcDebt")));
}

// Each case logs in as its own user and sends one contract to the archive. Closed and sold
// contracts go without a question, whoever asks; an open one needs a manager's OK, and a cashier
// gets a refusal instead of a question.
TEST_F(ContractActionsTest, ArchivingAClosedContractAsksNothingAnOpenOneNeedsAManagersOk) {
    struct Case {
        const char* user;
        const char* client;
        std::vector<ModalResult> answers;
        QStringList keys;  // the boxes shown
        int archived;
    };
    // The third case, for example: a manager, an open contract, the answer Cancel, so the one box
    // is IDS_56 and IS_ARCHIVE stays 0. In the fourth the cashier has no answer queued, because
    // IDS_58 only informs.
    const Case cases[] = {
        {"MANAGER", "Коваленко", {}, {}, 1},
        {"MANAGER", "Дем'яненко", {ModalResult::Ok}, {"IDS_56"}, 1},
        {"MANAGER", "Дем'яненко", {ModalResult::Cancel}, {"IDS_56"}, 0},
        {"KASSA1", "Дем'яненко", {}, {"IDS_58"}, 0},
        {"KASSA1", "Сидоров", {}, {}, 1},
    };
    for (const Case& c : cases) {
        login(QString::fromLatin1(c.user));
        const int id = contractOf(QString::fromUtf8(c.client));
        // The cases share one database and some share a contract, so the flag is reset and the
        // list read again before each; otherwise one case could pass on the result of another.
        udb::execSql(
            QStringLiteral("update PENALTY_CONTRACTS set IS_ARCHIVE = 0 where CONTRACT_ID = %1").arg(id));
        showAll();
        select(id);
        boxes.shown.clear();
        boxes.answers.assign(c.answers.begin(), c.answers.end());
        trigger("SendToArchive");
        QStringList expected;
        for (const QString& key : c.keys) expected << main->message(key);
        EXPECT_EQ(boxes.texts(), expected) << c.user << " " << c.client;
        EXPECT_EQ(
            scalar(QStringLiteral("select IS_ARCHIVE as V from PENALTY_CONTRACTS where CONTRACT_ID = %1")
                       .arg(id))
                .toInt(),
            c.archived)
            << c.user << " " << c.client;
        // The list shows just that contract.
        EXPECT_EQ(rows().recordCount(), 1);
        // Takes the contract out of the archive by the program's own action. The count covers the
        // whole table, so it also shows that no other contract was left archived.
        if (c.archived) {
            trigger("GetFormArchive");
            EXPECT_EQ(count(QStringLiteral("PENALTY_CONTRACTS where IS_ARCHIVE = 1")), 0);
        }
        // Pairs with the login at the top of the loop, which creates the lists anew for the next
        // user.
        main->freeGlobalLists();
    }
}

// A sold contract asks two questions. Yes then No changes nothing: state 2, and the sale is still
// stored. Yes twice removes the sale and puts the pledge back on sale, state 3, not open. A closed
// contract asks only the first question and returns to state 0.
TEST_F(ContractActionsTest, ASoldContractReopenedWithNoStaysAndWithYesGoesBackOnSale) {
    login();
    const int id = contractOf(QStringLiteral("Сидоров"));
    select(id);
    // Answers are used in the order of the questions, so the No here meets the second one.
    boxes.answers = {ModalResult::Yes, ModalResult::No};
    trigger("a_ReopenContractManual");
    EXPECT_EQ(boxes.texts(), (QStringList{text("IDS_27"), text("IDS_80")}));
    EXPECT_EQ(stateOf(id), 2);
    EXPECT_EQ(count(QStringLiteral("SALES where CONTRACT_ID = %1").arg(id)), 1);

    boxes.shown.clear();
    boxes.answers = {ModalResult::Yes, ModalResult::Yes};
    trigger("a_ReopenContractManual");
    EXPECT_EQ(stateOf(id), 3);
    EXPECT_EQ(count(QStringLiteral("SALES where CONTRACT_ID = %1").arg(id)), 0);
    EXPECT_EQ(rows().recordCount(), 1);

    // A closed one opens again.
    const int closed = contractOf(QStringLiteral("Коваленко"));
    // The list now shows the sold contract alone, so the closed one is brought in by a reload;
    // selecting it would not find its row.
    main->reloadAtContract(closed);
    boxes.shown.clear();
    boxes.answers = {ModalResult::Yes};
    trigger("a_ReopenContractManual");
    EXPECT_EQ(boxes.texts(), QStringList{text("IDS_27")});
    EXPECT_EQ(stateOf(closed), 0);
}

// No leaves the contract open. Yes stores state 1 together with the window's working date as the
// closing date, and the list then shows this contract alone with its new state.
TEST_F(ContractActionsTest, ClosingByHandStoresTheStateAndTheWorkDateInItsOwnTransaction) {
    login();
    const int id = contractOf(QStringLiteral("Дем'яненко"));
    select(id);
    boxes.answers = {ModalResult::No};
    trigger("a_CloseContractManual");
    EXPECT_EQ(boxes.texts(), QStringList{text("IDS_28")});
    EXPECT_EQ(stateOf(id), 0);

    boxes.answers = {ModalResult::Yes};
    trigger("a_CloseContractManual");
    EXPECT_EQ(stateOf(id), 1);
    EXPECT_EQ(
        scalar(QStringLiteral("select CONTRACT_CLOSE as V from PENALTY_CONTRACTS where CONTRACT_ID = %1")
                   .arg(id))
            .toDateTime(),
        main->workDate());
    ASSERT_EQ(rows().recordCount(), 1);
    EXPECT_EQ(rows().fieldByName(QStringLiteral("CONTRACT_STATE")).asInteger(), 1);
}

// A contract with a deferral is asked about before it is put on sale, but agreeing is not enough:
// the application must stay until the sale window returns OK. The window is played by
// RecordingDialogs, which stores nothing, so the contract's state remains 0 throughout.
TEST_F(ContractActionsTest, TheDeferralGoesOnlyWhenThePledgeIsReallyPutOnSale) {
    login();
    const int id = contractOf(QStringLiteral("Іваненко"));
    // The demo application of this contract runs until twelve days from today, and the question
    // quotes that date between two messages.
    const QString until = core::dateToStr(core::DateTime::today().addDays(12));
    const QString question = text("IDS_44") + until + text("IDS_45");
    struct Case {
        ModalResult answer;
        int dialogAnswer;
        bool dialogShown;
        int applications;
    };
    // No: no window, the application stays. Yes, then Cancel in the window: it was shown, the
    // application stays. Yes and OK: the application is gone. The last case must stay last, since
    // it removes the row the others count.
    const Case cases[] = {
        {ModalResult::No, TolvMain::mrOk, false, 1},
        {ModalResult::Yes, TolvMain::mrCancel, true, 1},
        {ModalResult::Yes, TolvMain::mrOk, true, 0},
    };
    for (const Case& c : cases) {
        RecordingDialogs dialogs;
        dialogs.answer = c.dialogAnswer;
        main->reloadAtContract(id);
        boxes.shown.clear();
        boxes.answers = {c.answer};
        trigger("AddToSaleAct");
        EXPECT_EQ(boxes.texts(), QStringList{question});
        EXPECT_EQ(dialogs.calls.size(), c.dialogShown ? 1 : 0);
        EXPECT_EQ(count(QStringLiteral("ZAYAVLENIYA where CONTRACT_ID = %1").arg(id)), c.applications);
        EXPECT_EQ(stateOf(id), 0);
    }
}

// For each action the table gives the window's answer, the exact call expected and the rows listed
// afterwards. A reload at a contract leaves one row, while no reload leaves the whole list, so the
// row count alone tells whether the result was acted on.
TEST_F(ContractActionsTest, EachWindowIsCalledWithItsContractAndTheResultDecidesTheReload) {
    login();
    const QString today = core::dateToStr(core::DateTime::today());
    const int open = contractOf(QStringLiteral("Дем'яненко"));
    const int onSale = contractOf(QStringLiteral("Шевчук"));
    const int sold = contractOf(QStringLiteral("Сидоров"));
    struct Case {
        const char* action;
        int contract;
        int answer;
        QString call;  // empty: no window
        int listed;    // rows after, -1: the whole list
    };
    // In the first case the new-contract window answers with the id of an existing contract, which
    // stands for the one just created, and the list then shows one row; answered with -1, it keeps
    // all rows. The deferral window does not narrow the list even on OK, hence the -1 in the last
    // case.
    const Case cases[] = {
        {"CreateContractAct", open, sold, QStringLiteral("scNewContract ") + today, 1},
        {"CreateContractAct", open, -1, QStringLiteral("scNewContract ") + today, -1},
        {"EditContractAct", open, TolvMain::mrOk, QStringLiteral("scEditContract %1 ").arg(open) + today, 1},
        {"EditContractAct", open, TolvMain::mrCancel, QStringLiteral("scEditContract %1 ").arg(open) + today,
         -1},
        {"AddOpAct", open, TolvMain::mrOk, QStringLiteral("scNewOperation %1 ").arg(open) + today, 1},
        {"AddOpAct", open, TolvMain::mrCancel, QStringLiteral("scNewOperation %1 ").arg(open) + today, -1},
        {"DeleteToSaleAct", onSale, TolvMain::mrOk, QStringLiteral("scTakeOffSale %1 ").arg(onSale) + today,
         1},
        {"DeleteToSaleAct", onSale, 0, QStringLiteral("scTakeOffSale %1 ").arg(onSale) + today, -1},
        {"AddSaleAct", sold, TolvMain::mrOk, QStringLiteral("scShowSale %1 ").arg(sold) + today, 1},
        {"ZayavlAct", open, TolvMain::mrOk, QStringLiteral("scShowZayavlenie %1 ").arg(open) + today, -1},
    };
    for (const Case& c : cases) {
        RecordingDialogs dialogs;
        dialogs.answer = c.answer;
        // The case before may have left one row in the list; the next contract could not be
        // selected in it, nor the full count taken.
        showAll();
        const int all = rows().recordCount();
        select(c.contract);
        boxes.shown.clear();
        trigger(c.action);
        EXPECT_TRUE(boxes.shown.empty()) << c.action << " " << boxes.texts().join(u'|').toStdString();
        EXPECT_EQ(dialogs.calls, QStringList{c.call}) << c.action;
        EXPECT_EQ(rows().recordCount(), c.listed == -1 ? all : c.listed) << c.action << " " << c.answer;
    }
}

// Runs actions the list would normally have disabled. Contracts in a wrong state get one box and
// no window. Imported contracts are then tried: a payment and the deletion of an operation pass
// over them without a word, and the sale steps and reopening show a warning.
TEST_F(ContractActionsTest, TheWindowsOwnRefusalsHoldWhateverTheEnabledStates) {
    login();
    RecordingDialogs dialogs;
    struct Case {
        const char* action;
        const char* client;
        const char* key;  // the box shown
        ui::MsgType type;
    };
    const Case cases[] = {
        // A payment on a contract on sale, run before the enabled states caught up.
        {"AddOpAct", "Шевчук", "IDS_4", ui::MsgType::Error},
        {"ZayavlAct", "Коваленко", "IDS_59", ui::MsgType::Information},
    };
    for (const Case& c : cases) {
        showAll();
        select(contractOf(QString::fromUtf8(c.client)));
        boxes.shown.clear();
        trigger(c.action);
        ASSERT_EQ(boxes.shown.size(), 1u) << c.action;
        // The message holds a line break as a backslash and the letter n, and the box shows it as
        // a real one, so the expected text is converted before it is compared.
        EXPECT_EQ(boxes.shown[0].text, text(c.key).replace(QStringLiteral("\\n"), QStringLiteral("\n")))
            << c.action;
        EXPECT_EQ(boxes.shown[0].type, c.type) << c.action;
    }
    EXPECT_TRUE(dialogs.calls.isEmpty()) << dialogs.calls.join(u'|').toStdString();

    // Imported contracts: no payment and no operation deleted, silently; sale steps and reopening warn.
    const int id = contractOf(QStringLiteral("Дем'яненко"));
    // A row in CONTRACT_IMPORT is what makes a contract an imported one; the list carries this as
    // IS_IMPORT, which is why it is reloaded and checked before the actions.
    udb::execSql(
        QStringLiteral("insert into CONTRACT_IMPORT (CONTRACT_ID, CLIENT_NAME) values (%1, 'Імпорт')")
            .arg(id));
    main->reloadAtContract(id);
    ASSERT_EQ(rows().fieldByName(QStringLiteral("IS_IMPORT")).asInteger(), 1);
    // The second value is the key of the expected warning; a null pointer stands for no box at
    // all.
    const std::pair<const char*, const char*> imported[] = {{"AddOpAct", nullptr},
                                                            {"DeleteOpAct", nullptr},
                                                            {"AddToSaleAct", "IDS_40"},
                                                            {"DeleteToSaleAct", "IDS_46"}};
    for (const auto& [name, key] : imported) {
        boxes.shown.clear();
        trigger(name);
        EXPECT_EQ(boxes.texts(), key ? QStringList{text(key)} : QStringList{}) << name;
    }
    boxes.shown.clear();
    // Reopening asks its usual question first, and only after Yes does the warning about the
    // import follow.
    boxes.answers = {ModalResult::Yes};
    trigger("a_ReopenContractManual");
    EXPECT_EQ(boxes.texts(), (QStringList{text("IDS_27"), text("IDS_90")}));
    EXPECT_TRUE(dialogs.calls.isEmpty()) << dialogs.calls.join(u'|').toStdString();
}

// No windows are installed in this test, so the action finds no hook to call. It must tell the
// user which window is absent, in the language chosen at that moment, instead of failing.
TEST_F(ContractActionsTest, AWindowNotInstalledSaysSoInTheInterfaceLanguage) {
    login();
    select(contractOf(QStringLiteral("Дем'яненко")));
    const std::pair<int, QString> languages[] = {
        {1, QStringLiteral("Окно «Новая операция» в этой программе не подключено.")},
        {2, QStringLiteral("Вікно «Нова операція» у цій програмі не підключено.")},
    };
    for (const auto& [language, expected] : languages) {
        ui::Translations::setLanguage(language);
        // The action texts are switched along with the translations, so that the whole sentence is
        // checked in one language.
        main->applyActionTexts(language);
        boxes.shown.clear();
        trigger("AddOpAct");
        EXPECT_EQ(boxes.texts(), QStringList{expected});
    }
    // The language belongs to the process and would carry over into later tests.
    ui::Translations::setLanguage(1);
}

// Uses the real windows in place of the recorder. It checks that the contract frame sits in its
// place and follows the current contract, that its date sets the working date, and that the
// payment and contract dialogs open from their actions and store nothing when rejected.
TEST_F(ContractActionsTest, TheInstalledOperationDialogOpensFromTheActionAndTheFrameSitsInItsPlace) {
    TolvMain::installDeskWindows();
    login();
    // The dialog offers the documents of its event.
    main->createDocumentEvents(false);
    auto* frame = qobject_cast<TPenaltyContractInfoFrame*>(main->contractInfoFrame());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->parentWidget(), main->InfoFramePlace);
    const int id = contractOf(QStringLiteral("Дем'яненко"));
    main->reloadAtContract(id);
    EXPECT_EQ(frame->dbl_ContractNum->text(), TolvLogic::TPenaltyContracts::NumberById(id));

    // A manager works as of the frame's date.
    const core::DateTime earlier = core::DateTime::today().addDays(-7);
    // The date in the frame becomes the working date at once; an empty field means today again.
    frame->DebtDateEdit->setDate(earlier);
    EXPECT_EQ(main->workDate(), earlier);
    frame->DebtDateEdit->clear();
    EXPECT_EQ(main->workDate(), core::DateTime::today());

    // The checks inside onModal run only if the dialog opens. The flag makes the test fail when it
    // does not, where otherwise nothing in the handler would have been checked.
    bool shown = false;
    // Registered before the action, because a modal dialog holds trigger until it closes; the
    // handler has to be waiting to close it.
    tolvtest::onModal<TAddPenaltyOpForm>([&](TAddPenaltyOpForm& form) {
        shown = true;
        form.reject();
    });
    trigger("AddOpAct");
    EXPECT_TRUE(shown);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(count(QStringLiteral("PENALTY_OPERATIONS where DEPOSIT_ID = %1").arg(id)), 0);

    // The contract editor behind "Новый договор" and "Редактировать договор".
    const int contracts = count(QStringLiteral("PENALTY_CONTRACTS"));
    for (const char* act : {"CreateContractAct", "EditContractAct"}) {
        shown = false;
        tolvtest::onModal<TolvMain::TPenaltyOrderEditForm>([&](TolvMain::TPenaltyOrderEditForm& form) {
            shown = true;
            form.reject();
        });
        main->reloadAtContract(id);
        trigger(act);
        EXPECT_TRUE(shown) << act;
        EXPECT_TRUE(boxes.shown.empty()) << act << boxes.texts().join(u'|').toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("PENALTY_CONTRACTS")), contracts);
}

// The installed put-on-sale dialog behind its action: Cancel keeps the contract open with its deferral;
// OK puts it on sale, drops the deferral the user agreed to drop, and shows the list at the contract.
TEST_F(ContractActionsTest, TheInstalledToSaleDialogPutsThePledgeOnSaleFromTheAction) {
    TolvMain::installDeskWindows();
    login();
    main->createDocumentEvents(false);
    const int id = contractOf(QStringLiteral("Іваненко"));
    ASSERT_EQ(count(QStringLiteral("ZAYAVLENIYA where CONTRACT_ID = %1").arg(id)), 1);
    struct Case {
        const char* name;
        bool ok;
        int state;
        int applications;
    };
    // The cancelled round comes first because the stored one changes the contract for good.
    // Cancelled: still open with its application. Stored: state 3, one TOSALE row and no
    // application.
    for (const Case& c : {Case{"cancelled", false, 0, 1}, Case{"stored", true, 3, 0}}) {
        SCOPED_TRACE(c.name);
        main->reloadAtContract(id);
        boxes.shown.clear();
        // Yes to dropping the deferral is given in both rounds. In the cancelled one the
        // application must survive all the same, since the pledge was not put on sale.
        boxes.answers = {ModalResult::Yes};
        bool shown = false;
        tolvtest::onModal<TToSaleForm>([&](TToSaleForm& form) {
            shown = true;
            EXPECT_EQ(form.NumEdit->text(), TolvLogic::TPenaltyContracts::NumberById(id));
            if (!c.ok) {
                form.CancelBtn->click();
                return;
            }
            form.SumEdit->setValue(1200);
            form.AddBtn->click();
        });
        trigger("AddToSaleAct");
        EXPECT_TRUE(shown);
        // The one box is the question about the deferral; a refusal by the dialog would add
        // another.
        EXPECT_EQ(boxes.shown.size(), 1u) << boxes.texts().join(u'|').toStdString();
        EXPECT_EQ(count(QStringLiteral("ZAYAVLENIYA where CONTRACT_ID = %1").arg(id)), c.applications);
        EXPECT_EQ(count(QStringLiteral("TOSALE where CONTRACT_ID = %1").arg(id)), c.ok ? 1 : 0);
        EXPECT_EQ(rows().fieldByName(QStringLiteral("CONTRACT_ID")).asInteger(), id);
        EXPECT_EQ(rows().fieldByName(QStringLiteral("CONTRACT_STATE")).asInteger(), c.state);
    }
}

// The installed take-off-sale dialog behind its action: Cancel leaves the pledge on sale and the list as
// it was; OK takes it off sale and the list is reloaded at the contract, now open.
TEST_F(ContractActionsTest, TheInstalledTakeOffSaleDialogOpensTheContractFromTheAction) {
    TolvMain::installDeskWindows();
    login();
    main->createDocumentEvents(false);
    const int id = contractOf(QStringLiteral("Шевчук"));
    ASSERT_EQ(stateOf(id), TolvLogic::csONSALE);
    struct Case {
        const char* name;
        bool ok;
        int state;
        int onSale;
    };
    for (const Case& c :
         {Case{"cancelled", false, TolvLogic::csONSALE, 1}, Case{"stored", true, TolvLogic::csOPENED, 0}}) {
        SCOPED_TRACE(c.name);
        showAll();
        const int all = rows().recordCount();
        // With a single contract in the list, a reload at that contract and no reload would look
        // alike, and the row count below would prove nothing.
        ASSERT_GT(all, 1);
        select(id);
        boxes.shown.clear();
        bool shown = false;
        tolvtest::onModal<TFTakingSaleDown>([&](TFTakingSaleDown& form) {
            shown = true;
            EXPECT_EQ(form.l_ContractNum->text(), TolvLogic::TPenaltyContracts::NumberById(id));
            (c.ok ? form.b_OK : form.b_Cancel)->click();
        });
        trigger("DeleteToSaleAct");
        EXPECT_TRUE(shown);
        EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
        EXPECT_EQ(count(QStringLiteral("TOSALE where CONTRACT_ID = %1").arg(id)), c.onSale);
        EXPECT_EQ(stateOf(id), c.state);
        // After Cancel the list keeps all its rows; after OK it is reloaded and holds this
        // contract only.
        EXPECT_EQ(rows().recordCount(), c.ok ? 1 : all);
        EXPECT_EQ(rows().fieldByName(QStringLiteral("CONTRACT_ID")).asInteger(), id);
        EXPECT_EQ(rows().fieldByName(QStringLiteral("CONTRACT_STATE")).asInteger(), c.state);
    }
}

// The installed sale dialog behind its action: Cancel leaves the pledge on sale; OK sells it, and the
// list is reloaded at the contract, now sold, with its sale in the sales grid at once.
TEST_F(ContractActionsTest, TheInstalledSaleDialogSellsThePledgeFromTheAction) {
    TolvMain::installDeskWindows();
    login();
    main->createDocumentEvents(false);
    // Takes the newest contract on sale by its state, not by a client's name; the check that
    // follows stops the test if the database has none.
    const int id = scalar(QStringLiteral("select max(CONTRACT_ID) as V from PENALTY_CONTRACTS where "
                                         "CONTRACT_STATE = 3"))
                       .toInt();
    ASSERT_GT(id, 0);
    // Cancel is tried first, while the pledge is still on sale; once sold, it could not serve for
    // the other round.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "sold" : "cancelled");
        showAll();
        select(id);
        boxes.shown.clear();
        bool shown = false;
        tolvtest::onModal<TFSale>([&](TFSale& form) {
            shown = true;
            EXPECT_EQ(form.l_ContractNum->text(), TolvLogic::TPenaltyContracts::NumberById(id));
            // The demo's pledge may stand on sale without a price.
            form.ce_Sum->setValue(1500);
            (ok ? form.b_OK : form.b_Cancel)->click();
            // A refused sale keeps the dialog open: closed here, the refusal fails the checks below.
            if (form.isVisible()) form.b_Cancel->click();
        });
        trigger("AddSaleAct");
        EXPECT_TRUE(shown);
        EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
        EXPECT_EQ(stateOf(id), ok ? TolvLogic::csSALED : TolvLogic::csONSALE);
        EXPECT_EQ(count(QStringLiteral("SALES where CONTRACT_ID = %1").arg(id)), ok ? 1 : 0);
        if (!ok) continue;
        EXPECT_EQ(rows().recordCount(), 1);
        EXPECT_EQ(rows().fieldByName(QStringLiteral("CONTRACT_STATE")).asInteger(), TolvLogic::csSALED);
        // The sales grid's own dataset, looked at without a further move in the list: the sale
        // must already be there when the action returns.
        data::Dataset& sales = *TolvMain::globalVersionConfig()->getSales()->getDataSet();
        ASSERT_EQ(sales.recordCount(), 1);
        EXPECT_EQ(sales.fieldByName(QStringLiteral("CONTRACT_ID")).asInteger(), id);
    }
}

// The installed deferral dialog behind its action: Cancel stores nothing, "Составить" stores the
// application of the selected contract.
TEST_F(ContractActionsTest, TheInstalledDeferralDialogOpensFromTheAction) {
    TolvMain::installDeskWindows();
    login();
    main->createDocumentEvents(false);
    const int id = contractOf(QStringLiteral("Дем'яненко"));
    // The contract must start without an application; otherwise the count of one after OK would
    // not show that the dialog stored it.
    ASSERT_EQ(count(QStringLiteral("ZAYAVLENIYA where CONTRACT_ID = %1").arg(id)), 0);
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "stored" : "cancelled");
        main->reloadAtContract(id);
        boxes.shown.clear();
        bool shown = false;
        tolvtest::onModal<TolvMain::TFZayavleniya>([&](TolvMain::TFZayavleniya& form) {
            shown = true;
            EXPECT_EQ(form.ed_Number->text(), TolvLogic::TPenaltyContracts::NumberById(id));
            (ok ? form.bt_Ok : form.bt_Cancel)->click();
        });
        trigger("ZayavlAct");
        EXPECT_TRUE(shown);
        EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
        EXPECT_EQ(count(QStringLiteral("ZAYAVLENIYA where CONTRACT_ID = %1").arg(id)), ok ? 1 : 0);
    }
}

// A stored service of a directory service of the event, made for the test.
void addService(int event, const QString& name, int objectId, core::DateTime date, int price) {
    // The id is drawn first because two rows need it: the directory entry, which carries the
    // event, and the stored service, which refers to it. What objectId means depends on the event:
    // the tests pass an operation's id for event 1 and a contract's id for events 0 and 3.
    const int service = udb::genId(QStringLiteral("GEN_DIR_ADD_SERVICES_ID"));
    udb::execSql(QStringLiteral("insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (%1, %2, %3)")
                     .arg(service)
                     .arg(contracttest::lit(name))
                     .arg(event));
    udb::execSql(QStringLiteral("insert into ADD_SERVICES (ID, ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values "
                                "(gen_id(GEN_ADD_SERVICES_ID, 1), %1, %2, %3, %4, %5)")
                     .arg(service)
                     .arg(contracttest::lit(name))
                     .arg(objectId)
                     .arg(contracttest::lit(date))
                     .arg(price));
}

// The services page under the contract list follows the selected contract, before and after a
// reconnect and an operation's deletion; its popup deletes only a take-off-sale service, after OK.
TEST_F(ContractActionsTest, TheServicesPageFollowsTheSelectedContractAndItsPopupDeletesATakeOffSaleService) {
    // Follows one services page through its life: moving between contracts, the popup's deletion,
    // a reconnect, the deletion of an operation and at last the window's end. The steps build on
    // each other: the services left by one are what the next expects to see.
    TolvMain::installDeskWindows();
    TolvGlobal::applyInterfaceLanguage(1);
    login();
    main->createAddServices();
    auto* services = qobject_cast<TolvMain::AddServicesPopup*>(main->addServicesList());
    ASSERT_NE(services, nullptr);
    ui::DbGrid& grid = *main->greh_AddServices;

    // Only the services added below remain, so the names shown can be compared exactly.
    udb::execSql(QStringLiteral("delete from ADD_SERVICES"));
    const int first = contractOf(QStringLiteral("Дем'яненко"));
    const int second = contractOf(QStringLiteral("Іваненко"));
    const core::DateTime today = core::DateTime::today();
    addService(0, QStringLiteral("Оцінка"), first, today.addDays(-20), 2000);
    // Drawn ahead of the insert, because the repayment service further down is attached to this
    // operation, not to the contract.
    const int payment = udb::genId(QStringLiteral("GEN_OPERATIONS_ID"));
    udb::execSql(
        QStringLiteral("insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_SUM, OP_PERC_SUM, OP_DATE) "
                       "values (%1, %2, 100000, 0, %3)")
            .arg(payment)
            .arg(second)
            .arg(contracttest::lit(today.addDays(-5))));
    addService(3, QStringLiteral("Зберігання"), second, today.addDays(-2), 30000);
    addService(1, QStringLiteral("Погашення"), payment, today.addDays(-5), 1500);

    // The names the grid shows, in its order.
    const auto shown = [&] {
        // Returns "closed" when there is no open dataset, so that this cannot be mistaken for an
        // open but empty page, which gives an empty string. Reading the names moves the cursor, so
        // the row is put back; the popup works on the current row.
        data::Dataset* ds = grid.dataSet();
        if (!ds || !ds->active()) return QStringLiteral("closed");
        QStringList names;
        const int recNo = ds->recNo();
        for (ds->first(); !ds->eof(); ds->next()) names << ds->fieldByName(QStringLiteral("NAME")).asString();
        if (recNo > 0) ds->setRecNo(recNo);
        return names.join(u',');
    };
    // The pause after a move in the list ends.
    const auto follow = [&](int id) {
        // Fires the list's delay timer by hand, so the test need not wait out the pause. QTimer's
        // timeout is a private signal and cannot be emitted from here directly, hence the call by
        // name.
        select(id);
        ASSERT_TRUE(QMetaObject::invokeMethod(main->timeForCalcPercents, "timeout"));
    };
    // The popup over the grid; whether its item may be chosen.
    const auto deletable = [&] {
        // Sends the event a right click would cause. The item's state is read while the menu is
        // open, as it is set for the row current at that time, and the menu is then hidden so that
        // it does not stay over the next step.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                grid.viewport()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(grid.viewport(), &event);
        EXPECT_TRUE(services->menu()->isVisible());
        const bool enabled = services->mi_Del->isEnabled();
        services->menu()->hide();
        return enabled;
    };

    // Each contract is visited twice, so a page that was filled once and not read again would fail
    // on the way back. The second contract shows the service of five days ago before the one of
    // two days ago, although they were stored the other way round.
    for (const auto& [id, names] : {std::pair{first, QStringLiteral("Оцінка")},
                                    std::pair{second, QStringLiteral("Погашення,Зберігання")},
                                    std::pair{first, QStringLiteral("Оцінка")},
                                    std::pair{second, QStringLiteral("Погашення,Зберігання")}}) {
        follow(id);
        EXPECT_EQ(shown(), names) << id;
    }
    ASSERT_EQ(grid.columns().size(), 3u);
    EXPECT_EQ(grid.columns()[1].title, QStringLiteral("Цена, грн"));
    EXPECT_EQ(services->mi_Del->text(), QStringLiteral("Удалить"));

    // The first row is the repayment, of event 1, and the last the storage service, of event 3.
    // Only the latter may be deleted by hand, so the item must change its state with the row.
    grid.dataSet()->first();
    EXPECT_FALSE(deletable()) << "a repayment service";
    grid.dataSet()->last();
    EXPECT_TRUE(deletable()) << "a take-off-sale service";

    const QString question = QStringLiteral("Удалить \"Зберігання\"  по договору №") +
                             TolvLogic::TPenaltyContracts::NumberById(second) + u'?';
    // Cancel goes first and must leave the row, or the second round would have nothing to ask
    // about. The cursor still stands on the last row from the check above, and the question names
    // that service.
    for (const ModalResult answer : {ModalResult::Cancel, ModalResult::Ok}) {
        boxes.shown.clear();
        boxes.answers = {answer};
        services->mi_Del->trigger();
        EXPECT_EQ(boxes.texts(), QStringList{question});
    }
    EXPECT_EQ(shown(), QStringLiteral("Погашення"));
    // Counts by the contract's id, so the repayment service, stored under the operation's id, is
    // not included and may remain.
    EXPECT_EQ(count(QStringLiteral("ADD_SERVICES where ID_OBJ = %1").arg(second)), 0);

    // After a reconnect the page still follows the list.
    boxes.shown.clear();
    // A reconnect makes the program's lists again; the page must be tied to the new ones, which
    // the two moves below show.
    main->ReconnectActExecute();
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
    follow(first);
    EXPECT_EQ(shown(), QStringLiteral("Оцінка"));
    follow(second);
    EXPECT_EQ(shown(), QStringLiteral("Погашення"));

    // The operation deleted takes its service with it.
    main->OpsDS->dataSet()->last();
    ASSERT_EQ(main->OpsDS->dataSet()->fieldByName(QStringLiteral("OP_ID")).asInteger(), payment);
    boxes.answers = {ModalResult::Yes};
    trigger("DeleteOpAct");
    // An empty string and not "closed": the page is still open, with no services left in it.
    EXPECT_EQ(shown(), QString());

    // The window frees the list; a load after that finds nothing.
    main->freeGlobalLists();
    // The window is destroyed here, ahead of TearDown, while the installed hook is still in the
    // table. The hook has to notice that its list is gone and answer false without touching it.
    main.reset();
    EXPECT_FALSE(TolvMain::contractDialogs().loadAddServices(second));
}

// The two lookups are independent: an act without a source warehouse brought the goods in, one
// without a destination sent them to the central one. The last case has neither, and both are
// true.
TEST_F(ContractActionsTest, AnActWithoutASourceOrADestinationWarehouseMovedTheGoods) {
    login();
    struct Case {
        const char* from;
        const char* to;
        bool imported;
        bool toCentral;
    };
    const Case cases[] = {{"1", "2", false, false},
                          {"null", "2", true, false},
                          {"1", "null", false, true},
                          {"null", "null", true, true}};
    int id = 900;
    for (const Case& c : cases) {
        ++id;
        // The warehouses are put into the statement as text, so "null" becomes SQL's NULL and not
        // a string. The id fills both places marked %1, giving act 901 the number '901'.
        udb::execSql(
            QStringLiteral("insert into ACT (ID, NUM, ID_WARE_FROM, ID_WARE_TO) values (%1, '%1', %2, %3)")
                .arg(id)
                .arg(QString::fromLatin1(c.from), QString::fromLatin1(c.to)));
        EXPECT_EQ(TolvLogic::Act::scGetWareFrom(id), c.imported) << id;
        EXPECT_EQ(TolvLogic::Act::scGetWareTo(id), c.toCentral) << id;
    }
}

// "Залоги к реализации" opens the list of pledges on sale at the working date, modally over the window.
TEST_F(ContractActionsTest, ThePledgesOnSaleOpenAtTheWorkingDate) {
    login();
    // Taken before the action, so the date the window shows is compared with the one in force when
    // the user asked for it.
    const core::DateTime workDate = main->workDate();
    bool shown = false;
    tolvtest::onModal<TolvReports::TToSaleReportForm>([&](TolvReports::TToSaleReportForm& form) {
        shown = true;
        EXPECT_EQ(form.listDate(), workDate);
        EXPECT_EQ(form.parentWidget(), main.get());
        EXPECT_GT(form.list().recordCount(), 0);
        form.btn_Close->click();
    });
    trigger("ShowDebitorsRep");
    EXPECT_TRUE(shown);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
}

// "Другие" opens the period reports window modally over the main window and frees it once it closed.
TEST_F(ContractActionsTest, TheOtherReportsOpenTheirWindow) {
    login();
    // A QPointer turns null when its object is destroyed, which is how the test sees after the
    // action that the window was freed and not merely hidden.
    QPointer<TolvReports::TPenaltyReportsForm> window;
    bool shown = false;
    tolvtest::onModal<TolvReports::TPenaltyReportsForm>([&](TolvReports::TPenaltyReportsForm& form) {
        shown = true;
        window = &form;
        EXPECT_EQ(form.parentWidget(), main.get());
        EXPECT_EQ(form.TabControl->count(), 6);
        form.bt_Close->click();
    });
    trigger("OtherReportsAct");
    EXPECT_TRUE(shown);
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
}

// The period reports of "Отчеты": each asks for the period in the period dialog, writes its PDF and
// starts the viewer on it; the pledged-items workbook of the contracts the list shows is opened by the
// desktop. A cancelled period dialog starts nothing.
TEST_F(ContractActionsTest, ThePeriodReportsReachTheViewerAndThePledgedItemsTheDesktop) {
    // A viewer that starts, a documents folder, and the templates in "reports" beside the program.
    const QString out = folder.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    // Written before the login, with a viewer that starts and ends at once, so that a report goes
    // its whole way without a real program opening. The documents folder is the test's own, where
    // the workbook is looked for later.
    folder.writeIni(
        "[DB]\nPATH=tolvanix.fdb\n[Reports]\nVIEWER=/bin/true\n[WordReports]\nPATH=" + out.toUtf8() + "\n");
    const QDir shipped(QStringLiteral(TOLV_REPORT_TEMPLATES));
    QDir().mkpath(folder.filePath(QStringLiteral("reports")));
    for (const QString& name : shipped.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(shipped.filePath(name), folder.filePath(QStringLiteral("reports/") + name)));
    login();
    tolvtest::StartRecorder starts;
    QStringList opened;
    // Stands in for the desktop: it notes the path and reports success, so no spreadsheet program
    // is started. The guard below puts the former handler back even when an ASSERT leaves the test
    // early, since this one refers to a local list.
    const os::OpenHandler previousOpen = os::setOpenHandler([&opened](const QString& path) {
        opened << path;
        return true;
    });
    const auto restoreOpen = qScopeGuard([&previousOpen] { os::setOpenHandler(previousOpen); });

    // The demo contracts go back 120 days from the day the database was made.
    const core::DateTime end = core::DateTime::today();
    // A hundred and fifty days leave thirty to spare beyond the oldest demo contract, so the
    // reports have data to show.
    const core::DateTime begin = end.addDays(-150);
    const QString period =
        QStringLiteral("за период с %1 по %2").arg(core::dateToStr(begin), core::dateToStr(end));
    const auto answerPeriod = [](core::DateTime from, core::DateTime to, bool ok) {
        // The dates and the choice are captured by value because the handler runs only when the
        // dialog opens, after answerPeriod has returned.
        tolvtest::onModal<Common::TFPeriod>([from, to, ok](Common::TFPeriod& d) {
            // Types both dates as a user would: select all, delete, go to the start, then eight
            // digits without separators, so 5 March 2024 goes in as 05032024. This exercises the
            // field's own input and not just a setter.
            for (auto [edit, date] : {std::pair{d.deBeg, from}, std::pair{d.deEnd, to}}) {
                QLineEdit* line = edit->lineEdit();
                line->setFocus();
                line->selectAll();
                QTest::keyClick(line, Qt::Key_Delete);
                QTest::keyClick(line, Qt::Key_Home);
                QTest::keyClicks(line, date.date().toString(QStringLiteral("ddMMyyyy")));
            }
            (ok ? d.btn_OK : d.btn_Cancel)->click();
        });
    };
    // Cancelled first, while the list of started programs is still empty: no line in it afterwards
    // means that no viewer was started.
    answerPeriod(begin, end, false);
    trigger("A_repBookOps");
    EXPECT_TRUE(starts.lines.isEmpty()) << starts.lines.join(u'|').toStdString();

    const struct {
        const char* action;
        const char16_t* title;
    } reports[] = {
        {"A_repBookOps", u"Книга операций"},
        {"A_repAccruals", u"Начисления за пользование займом"},
        {"A_repAccrualsPerc", u"Налоговые начисления процентов"},
        {"A_genRep", u"Общий отчет"},
    };
    for (const auto& r : reports) {
        SCOPED_TRACE(r.action);
        // The recorder gathers the starts of all four reports, so each round checks that exactly
        // one more line was added and reads the last.
        const qsizetype before = starts.lines.size();
        answerPeriod(begin, end, true);
        trigger(r.action);
        EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
        ASSERT_EQ(starts.lines.size(), before + 1);
        // The start is recorded as a quoted command line. The pattern allows the viewer and a
        // single PDF path, nothing else, and captures the path so that the file itself can be
        // opened and read.
        const auto m = QRegularExpression(QStringLiteral("^\"/bin/true\" \"([^\"]+\\.pdf)\"$"))
                           .match(starts.lines.last());
        ASSERT_TRUE(m.hasMatch()) << starts.lines.last().toStdString();
        const QString text = preporttest::pdfText(m.captured(1));
        EXPECT_TRUE(text.contains(QString::fromUtf16(r.title))) << text.toStdString();
        EXPECT_TRUE(text.contains(period)) << text.toStdString();
    }

    // The workbook lists the pledged items of exactly the contracts the list shows.
    QSet<QString> listed;
    // Collected from the list just before the export, in a set, because the workbook is to cover
    // the contracts shown and their order does not matter.
    for (rows().first(); !rows().eof(); rows().next())
        listed << rows().fieldByName(QStringLiteral("CONTRACT_NUM")).asString();
    ASSERT_FALSE(listed.isEmpty());
    trigger("a_Export2ExcelSubjs");
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(QFileInfo(opened[0]).absolutePath(), QFileInfo(out).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(opened[0]).fileName().startsWith(QStringLiteral("depositList")));
    QString error;
    // The script takes the second column from the third row down, skips blanks and keeps each
    // number once, so a contract with several pledged items counts as one, as it does in the list.
    const QJsonValue numbers = tolvtest::openpyxl(QStringLiteral(R"(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(json.dumps(sorted({str(r[1]) for r in ws.iter_rows(min_row=3, max_col=2, values_only=True) if r[1]})))
)"),
                                                  {opened[0]}, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    QSet<QString> exported;
    for (const QJsonValue& n : numbers.toArray()) exported << n.toString();
    EXPECT_EQ(exported, listed);
}

// "Настройки ПО" of the menu "Регистратор" says the window is not connected until the desk's windows
// are installed; then the menu and a direct call open the same dialog, over the directory's services.
TEST_F(ContractActionsTest, TheReceiptTextsDialogOpensFromTheMenuOnceInstalledAndDirectly) {
    // The hook is emptied first so that the refusal can be seen, whatever ran before in this
    // process; the guard empties it again on any way out.
    TolvMain::contractDialogs().showRegisterPoSettings = nullptr;
    const auto uninstall = qScopeGuard([] { TolvMain::contractDialogs().showRegisterPoSettings = nullptr; });
    login();
    KassRegister::FRMariya fr;
    TolvMain::FiscalActions a;
    a.a_registerPoSettings = main->action(QStringLiteral("a_registerPoSettings"));
    ASSERT_NE(a.a_registerPoSettings, nullptr);
    TolvMain::bindFiscalActions(a, fr, true, ui::runGuarded, [] { return false; });

    boxes.shown.clear();
    a.a_registerPoSettings->trigger();
    // The text names the class of the window that is not connected, and nothing else is shown.
    EXPECT_EQ(boxes.texts(),
              QStringList{QStringLiteral("Окна фискального регистратора не подключены: TFRNalogs")});

    TolvMain::installDeskWindows();
    const int services = count(QStringLiteral("DIR_ADD_SERVICES"));
    // Both ways must lead to the same dialog: the menu through the hook just installed, the direct
    // call without it.
    const struct {
        const char* name;
        std::function<void()> open;
    } ways[] = {
        {"menu", [&] { a.a_registerPoSettings->trigger(); }},
        {"direct", [] { KassRegister::TFRNalogs::scShowNalogs(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        boxes.shown.clear();
        QString shown;
        // Starts at -1, which no count of services can equal, so a dialog that did not open fails
        // the comparison below.
        int rows = -1;
        tolvtest::onModal<KassRegister::TFRNalogs>([&](KassRegister::TFRNalogs& d) {
            shown = d.metaObject()->className();
            rows = d.gridEh_AddServices->dataSet()->recordCount();
            d.btn_Cancel->click();
        });
        way.open();
        EXPECT_EQ(shown, QStringLiteral("KassRegister::TFRNalogs"));
        EXPECT_EQ(rows, services);
        EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
    }
    // With an empty directory the row counts would agree at zero and say nothing about the grid
    // being filled.
    EXPECT_GT(services, 0);
}
}  // namespace
