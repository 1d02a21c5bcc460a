// Today's cash follows today's money at the server: a cashier (AGENTROLE) changes, adds or deletes an
// automatic cash order only together with the money it follows, under either calculation method, while
// his manual orders stay his (an automatic order's texts are the program's); he leaves no key of a day
// further from even than he found it, so a day found uneven lets his correct work through; a day that holds
// automatic orders keeps its method; one transaction at a time writes a day. Checked when his transaction
// commits. Each test has a database of its own; the charges of services are AgentChargesTest's.

#include "tests/db/AgentCashFixture.h"

namespace {

using tolvtest::AgentCashTest;
using tolvtest::busy;
using tolvtest::committed;
using tolvtest::Params;
using tolvtest::ServerRefusal;
using tolvtest::Sql;

// An automatic order cut, deleted, invented, turned to the other side of the book or passed for a manual
// one, and money taken without its order, whatever the method of the day; a day's method switched
// while it holds orders, in either direction, with its orders or alone.
TEST_F(AgentCashTest, AnOrderApartFromItsMoneyOrADaysMethodChangedIsRefusedAtTheCommit) {
    const QString receiptRegister = QStringLiteral(
        "insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE, R_SUBJ_TYPE) values "
        "(gen_id(GEN_REGISTERS_ID, 1), :F, 1, 1, current_date, 1)");
    const struct {
        const char* what;
        QStringList statements;
        ServerRefusal refusal;
    } cases[] = {
        {"the interest receipt cut",
         {"update WARRANTES set W_SUM = 1 where ID = :K6"},
         ServerRefusal::CashOrders},
        {"the interest receipt deleted", {"delete from WARRANTES where ID = :K6"}, ServerRefusal::CashOrders},
        // Invented with the day's words, or with none: its texts name no loan of the day.
        {"a loan paid out that nothing issued",
         {"insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM, "
          "OPERATION_SUBJECT, FOUNDATION, ADDITION) values (:T_EXPENSE_DEPOSIT, :F, :K4, 1, current_date, "
          "500000, " +
          tolvtest::dayOrderWords(QStringLiteral("EXPENSE_DEPOSIT"), QStringLiteral("1.26.801")) + ")"},
         ServerRefusal::OrderShares},
        {"a loan paid out that nothing issued, of no words",
         {"insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM) values "
          "(:T_EXPENSE_DEPOSIT, :F, :K4, 1, current_date, 500000)"},
         ServerRefusal::OrderShares},
        {"a second interest receipt of the day's words that no money follows",
         {"insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM, "
          "OPERATION_SUBJECT, FOUNDATION, ADDITION) values (:T_RECEIPT_PERCENT, :F, :K4, 0, current_date, "
          "500000, " +
          tolvtest::dayOrderWords(QStringLiteral("RECEIPT_PERCENT"), QStringLiteral("1.26.801")) + ")"},
         ServerRefusal::CashOrders},
        {"a receipt turned to an expense",
         {"update WARRANTES set W_TYPE = 1 where ID = :K6"},
         ServerRefusal::CashOrders},
        {"an automatic order made manual, then deleted",
         {"update WARRANTES set ID_DIR_WARRANTES = null, ID_REGISTER = null where ID = :K6",
          "delete from WARRANTES where ID = :K6"},
         ServerRefusal::CashOrders},
        {"a manual order passed for an automatic one",
         {"update WARRANTES set ID_DIR_WARRANTES = :T_RECEIPT_PERCENT, W_TYPE = 0, OPERATION_SUBJECT = "
          "'Заемщики по договорам № 1.26.801', FOUNDATION = 'Оплата процентов за пользование займом' where "
          "ID "
          "= :K7"},
         ServerRefusal::CashOrders},
        // An automatic order's words are the program's, its register the one of its day.
        {"an automatic order's texts rewritten",
         {"update WARRANTES set OPERATION_SUBJECT = 'Олійник П.', FOUNDATION = 'Сплата відсотків' where ID = "
          ":K6"},
         ServerRefusal::OrderShares},
        {"an automatic order made manual in its register",
         {"update WARRANTES set ID_DIR_WARRANTES = null where ID = :K6"},
         ServerRefusal::OrderShares},
        {"a payment without its orders",
         {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values "
          "(gen_id(GEN_OPERATIONS_ID, 1), :K2, current_date, 5000)"},
         ServerRefusal::CashOrders},
        {"a service charged without its order",
         {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (:K16, :K2, "
          "current_date, 0)",
          "insert into ADD_SERVICES (ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:K15, 'Оцінка', :K16, "
          "current_date, 2000)"},
         ServerRefusal::CashOrders},
        // A stored repayment's order is its repayment's, whatever the day's sums.
        {"money moved between two repayments' orders",
         {"update WARRANTES set W_SUM = W_SUM - 100 where ID = :K13",
          "update WARRANTES set W_SUM = W_SUM + 100 where ID = :K14"},
         ServerRefusal::OrderChange},
        {"a repayment's order passed to the other repayment",
         {"update WARRANTES set ID_OPERATION = :K11 where ID = :K13"},
         ServerRefusal::OrderChange},
        // The summary day read per movement, where its interest receipt stands for no movement and
        // could go; the detailed day read per category.
        {"the summary day switched to the detailed method and its interest receipt deleted",
         {"delete from REGISTERS where ID = :K4", receiptRegister, "delete from WARRANTES where ID = :K6"},
         ServerRefusal::CashMethod},
        {"the summary day switched to the detailed method",
         {"delete from REGISTERS where ID = :K4", receiptRegister},
         ServerRefusal::CashMethod},
        {"the summary day's marker dropped",
         {"delete from REGISTERS where ID = :K4"},
         ServerRefusal::CashMethod},
        {"a receipt register beside the summary day's marker", {receiptRegister}, ServerRefusal::CashMethod},
        {"the detailed day given a marker",
         {"insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) values (gen_id(GEN_REGISTERS_ID, "
          "1), "
          ":K8, 0, -1, current_date)"},
         ServerRefusal::CashMethod},
        {"the detailed day's register dropped",
         {"delete from REGISTERS where ID = :K12"},
         ServerRefusal::CashMethod},
        {"a register of no kind the program writes",
         {"insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE, R_SUBJ_TYPE) values "
          "(gen_id(GEN_REGISTERS_ID, 1), :F, 5, 1, current_date, 1)"},
         ServerRefusal::NoPermission},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString text;
        EXPECT_EQ(asCashier(c.statements, &text), c.refusal) << text.toStdString();
    }
    EXPECT_EQ(
        value(QStringLiteral("select sum(W_SUM) from WARRANTES where ID in (:K5, :K6, :K7, :K13, :K14)")),
        10000 + 30000 + 2000 + 6500 + 7000);
    EXPECT_EQ(value(QStringLiteral("select count(*) from PENALTY_OPERATIONS where DEPOSIT_ID = :K2")), 1);
    EXPECT_EQ(value(QStringLiteral("select count(*) from REGISTERS where ID in (:K4, :K12)")), 2);
    EXPECT_EQ(value(QStringLiteral("select count(*) from REGISTERS where R_DATE = current_date")), 2);
}

// What the program does commits: money with its orders (summary and per movement), a manual order of
// today written, changed and deleted, an automatic order's texts, services with their order; a day's
// first registers and the registers of a day left without orders.
TEST_F(AgentCashTest, MoneyWithItsOrdersManualOrdersAndTheProgramsRegistersCommit) {
    asOwner(QStringLiteral(
        "insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT) values (:K40, 840, 'Філія 840', 0)"));
    const struct {
        const char* what;
        QStringList statements;
    } cases[] = {
        {"a payment with the day's principal order grown by it",
         {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (:K16, :K2, "
          "current_date, 5000)",
          "update WARRANTES set W_SUM = W_SUM + 5000 where ID = :K5"}},
        {"a repayment of the second branch with an order of its own",
         {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PENALTY_SUM) values (:K17, "
          ":K9, current_date, 1000, 200)",
          "insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, ID_CONTRACT, ID_OPERATION, "
          "W_TYPE, W_DATE, W_SUM, CREDIT_SUM, PENALTY, OPERATION_SUBJECT, FOUNDATION, ADDITION) values "
          "(:T_RECEIPT_DEPOSIT, :K8, :K12, :K9, :K17, 0, current_date, 1200, 1000, 200, 'Олійник Павло', " +
              tolvtest::repaymentGround({{QStringLiteral("RECEIPT_DEPOSIT"), QStringLiteral("10")},
                                         {QStringLiteral("RECEIPT_PENALTY"), QStringLiteral("2")}},
                                        QStringLiteral("808.26.1"), 3) +
              ", " + tolvtest::noPassport() + ")"}},
        {"a payment's service with the day's services order grown by it",
         {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (:K41, :K2, "
          "current_date, 0)",
          "insert into ADD_SERVICES (ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:K15, 'Оцінка', :K41, "
          "current_date, 2000)",
          "update WARRANTES set W_SUM = W_SUM + 2000 where ID = :K21"}},
        {"a manual order written, changed and deleted",
         {"insert into WARRANTES (ID, ID_FILIAL, W_TYPE, W_DATE, W_SUM) values (:K18, :F, 1, current_date, "
          "70000)",
          "update WARRANTES set W_SUM = 65000, OPERATION_SUBJECT = 'Інкасація' where ID = :K18",
          "delete from WARRANTES where ID = :K18", "update WARRANTES set W_SUM = 2500 where ID = :K7"}},
        {"an automatic order's number and account corrected",
         {"update WARRANTES set NUMBER = '77', ACCOUNT_NUMBER = '301' where ID = :K6"}},
        // A branch's day without registers yet: the first marker of the summary method, as the program
        // writes it, and dropped again with the day left without orders.
        {"a day's first marker",
         {"insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) values (:K19, :K40, 0, -1, "
          "current_date)"}},
        {"the marker of a day without orders dropped", {"delete from REGISTERS where ID = :K19"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString text;
        EXPECT_EQ(asCashier(c.statements, &text), ServerRefusal::None) << text.toStdString();
    }
    EXPECT_EQ(value(QStringLiteral("select W_SUM from WARRANTES where ID = :K5")), 10000 + 5000);
    EXPECT_EQ(value(QStringLiteral("select count(*) from REGISTERS where ID_FILIAL = :K40")), 0);
}

// A day left uneven by someone else, as an owner's repair leaves one: a second interest receipt of
// 100.00 that no money follows. The cashier's correct payments pass, whether the program grows the first
// receipt or writes the day's interest whole; he may mend the day, but not make it more uneven, nor
// past even the other way.
TEST_F(AgentCashTest, ADayFoundUnevenLetsCorrectWorkThroughAndIsMadeNoWorse) {
    asOwner(
        QStringLiteral("insert into WARRANTES (ID, ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, "
                       "W_SUM) values (:K22, :T_RECEIPT_PERCENT, :F, :K4, 0, current_date, 10000)"));
    const struct {
        const char* what;
        QStringList statements;
        ServerRefusal refusal;
    } cases[] = {
        {"a payment with the first interest receipt grown by it",
         {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM) values (:K16, "
          ":K2, "
          "current_date, 0, 5000)",
          "update WARRANTES set W_SUM = W_SUM + 5000 where ID = :K6"},
         ServerRefusal::None},
        {"the uneven receipt grown",
         {"update WARRANTES set W_SUM = W_SUM + 1 where ID = :K22"},
         ServerRefusal::CashOrders},
        {"the day's interest cut past even",
         {"update WARRANTES set W_SUM = W_SUM - 20000 where ID = :K6"},
         ServerRefusal::CashOrders},
        {"a payment whose interest is written whole: one receipt of the day's interest",
         {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM) values (:K17, "
          ":K2, "
          "current_date, 0, 7000)",
          "update WARRANTES set W_SUM = 30000 + 5000 + 7000 where ID = :K6",
          "delete from WARRANTES where ID = :K22"},
         ServerRefusal::None},
        // Even again: now as any even day.
        {"the mended day's receipt cut",
         {"update WARRANTES set W_SUM = W_SUM - 1 where ID = :K6"},
         ServerRefusal::CashOrders},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString text;
        EXPECT_EQ(asCashier(c.statements, &text), c.refusal) << text.toStdString();
    }
    EXPECT_EQ(value(QStringLiteral("select sum(W_SUM) from WARRANTES where W_DATE = current_date and "
                                   "ID_DIR_WARRANTES = :T_RECEIPT_PERCENT and ID_FILIAL = :F")),
              30000 + 5000 + 7000);
}

// One transaction at a time writes a day's cash: a cashier's second transaction of the day meets the
// first's at its first write and may go on only once the first has ended, and its commit then judges
// the day as the first left it. A day found over by 100.00 with two surplus receipts of 100.00 each:
// the first transaction's delete of one commits; the second's, tried while the first is open, is told
// at once, and done after it, leaves the day short and is refused. A transaction that would judge from
// its snapshot may not write a day's cash at all.
TEST_F(AgentCashTest, TwoTransactionsOfADayFollowOneAnotherAndTheLaterJudgesWhatTheFirstLeft) {
    asOwner(QStringLiteral("update WARRANTES set W_SUM = 20000 where ID = :K6"));
    for (const char* key : {"K22", "K23"}) {
        asOwner(QStringLiteral("insert into WARRANTES (ID, ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, "
                               "W_DATE, W_SUM) values (:%1, :T_RECEIPT_PERCENT, :F, :K4, 0, current_date, "
                               "10000)")
                    .arg(QLatin1String(key)));
    }
    auto first = tolvtest::connectAs(fresh.path(), QStringLiteral("TESTAGENT"), QStringLiteral("AGENTROLE"));
    auto second = tolvtest::connectAs(fresh.path(), QStringLiteral("TESTAGENT"), QStringLiteral("AGENTROLE"));
    {
        Sql a(*first);
        Sql b(*second);
        ASSERT_EQ(a.refusal(QStringLiteral("delete from WARRANTES where ID = :K22"), keys), 0);
        EXPECT_TRUE(busy(b, QStringLiteral("delete from WARRANTES where ID = :K23"), keys));
        // Not even an order of the day that is none of the first's.
        EXPECT_TRUE(busy(b, QStringLiteral("update WARRANTES set W_SUM = W_SUM where ID = :K7"), keys));
        EXPECT_EQ(committed(a), ServerRefusal::None);
        ASSERT_EQ(b.refusal(QStringLiteral("delete from WARRANTES where ID = :K23"), keys), 0);
        EXPECT_EQ(committed(b), ServerRefusal::CashOrders);
    }
    EXPECT_EQ(value(QStringLiteral("select sum(W_SUM) from WARRANTES where W_DATE = current_date and "
                                   "ID_DIR_WARRANTES = :T_RECEIPT_PERCENT and ID_FILIAL = :F")),
              30000);
    // A snapshot, the default of a plain client, is refused its first write of a day's cash.
    fb::Transaction snapshot(second.get());
    snapshot.setParams({QStringLiteral("concurrency"), QStringLiteral("nowait")});
    snapshot.setDefaultAction(fb::TransactionAction::Rollback);
    snapshot.start();
    fb::Statement st(&snapshot);
    st.setSql(QStringLiteral("delete from WARRANTES where ID = %1").arg(keys["K23"].toInt()));
    try {
        st.execute();
        ADD_FAILURE() << "a snapshot wrote a day's cash";
    } catch (const fb::Error& e) {
        EXPECT_EQ(TolvMain::serverRefusalOf(e), ServerRefusal::NoPermission) << e.fullText().toStdString();
    }
    snapshot.rollback();
    EXPECT_EQ(value(QStringLiteral("select count(*) from WARRANTES where ID = :K23")), 1);
}

// What a transaction found is what the day held when it took the day, and the kinds of the day's
// registers stay as found but for the program's two writes. A branch's empty day: a cashier's register
// taken first holds the day, so the day's first payment waits for it; a transaction opened before that
// payment but writing after it finds the payment's marker and orders and may not drop the marker; the
// first registers of an empty day are of one kind, the setting's.
TEST_F(AgentCashTest, ADaysRegistersAreJudgedAsTheDayWasWhenTaken) {
    for (const char* row :
         {"insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT) values (:K30, 830, 'Філія 830', 0)",
          "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID) "
          "values (:K31, :K1, current_date - 2, '830.26.1', :K30)",
          "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS) values (:K31, 200000, 30)"})
        asOwner(QString::fromUtf8(row));
    const QString marker = QStringLiteral(
        "insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) values (:K32, :K30, 0, -1, "
        "current_date)");
    const QStringList payment = {
        "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM) values (:K33, "
        ":K31, "
        "current_date, 0, 30000)",
        "insert into WARRANTES (ID, ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM, "
        "OPERATION_SUBJECT, FOUNDATION, ADDITION) values (:K34, :T_RECEIPT_PERCENT, :K30, :K32, 0, "
        "current_date, "
        "30000, " +
            tolvtest::dayOrderWords(QStringLiteral("RECEIPT_PERCENT"), QStringLiteral("830.26.1")) + ")"};
    auto cashier =
        tolvtest::connectAs(fresh.path(), QStringLiteral("TESTAGENT"), QStringLiteral("AGENTROLE"));
    auto paying = tolvtest::connectAs(fresh.path(), QStringLiteral("TESTAGENT"), QStringLiteral("AGENTROLE"));
    {
        // His register first: the payment waits for his transaction.
        Sql a(*cashier);
        Sql b(*paying);
        ASSERT_EQ(a.refusal(marker, keys), 0);
        EXPECT_TRUE(busy(b, payment[0], keys));
        EXPECT_EQ(committed(a), ServerRefusal::None);
        for (const QString& s : payment) ASSERT_EQ(b.refusal(s, keys), 0);
        EXPECT_EQ(committed(b), ServerRefusal::None);
    }
    asOwner(QStringLiteral("delete from WARRANTES where ID = :K34"));
    asOwner(QStringLiteral("delete from PENALTY_OPERATIONS where OP_ID = :K33"));
    asOwner(QStringLiteral("delete from REGISTERS where ID = :K32"));
    {
        // Opened before the day's first payment, written after it: the day holds orders by then.
        Sql a(*cashier);
        ASSERT_EQ(a.count(QStringLiteral("select count(*) from REGISTERS where ID_FILIAL = :K30"), keys), 0);
        Sql b(*paying);
        for (const QString& s : QStringList{marker} + payment) ASSERT_EQ(b.refusal(s, keys), 0);
        EXPECT_EQ(committed(b), ServerRefusal::None);
        ASSERT_EQ(a.refusal(QStringLiteral("delete from REGISTERS where ID = :K32"), keys), 0);
        EXPECT_EQ(committed(a), ServerRefusal::CashMethod);
    }
    EXPECT_EQ(value(QStringLiteral("select count(*) from REGISTERS where ID = :K32")), 1);
    EXPECT_EQ(value(QStringLiteral("select W_SUM from WARRANTES where ID = :K34")), 30000);

    // An empty day's first registers, alone: of the setting's kind only, and of one kind.
    asOwner(QStringLiteral(
        "insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT) values (:K41, 841, 'Філія 841', 0)"));
    const QString receiptRegister = QStringLiteral(
        "insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE, R_SUBJ_TYPE) values "
        "(gen_id(GEN_REGISTERS_ID, 1), :K41, 1, 1, current_date, 1)");
    const QString emptyDaysMarker = QStringLiteral(
        "insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) values (gen_id(GEN_REGISTERS_ID, "
        "1), :K41, 0, -1, current_date)");
    const struct {
        const char* what;
        const char* method;
        QStringList statements;
        ServerRefusal refusal;
    } cases[] = {
        {"a receipt register under the summary setting", "1", {receiptRegister}, ServerRefusal::CashMethod},
        {"a marker and a receipt register",
         "1",
         {emptyDaysMarker, receiptRegister},
         ServerRefusal::CashMethod},
        {"a marker under the detailed setting", "2", {emptyDaysMarker}, ServerRefusal::CashMethod},
        {"a receipt register under the detailed setting", "2", {receiptRegister}, ServerRefusal::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        asOwner(QStringLiteral("update INI set VAL = '%1' where SECTION = 'DEFAULTS' and NAME = "
                               "'WarrantCalculationMethod'")
                    .arg(QLatin1String(c.method)));
        QString text;
        EXPECT_EQ(asCashier(c.statements, &text), c.refusal) << text.toStdString();
    }
    asOwner(
        QStringLiteral("update INI set VAL = '1' where SECTION = 'DEFAULTS' and NAME = "
                       "'WarrantCalculationMethod'"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from REGISTERS where ID_FILIAL = :K41 and R_DATE = "
                                   "current_date and R_TYPE = 1")),
              1);
    EXPECT_EQ(value(QStringLiteral("select count(*) from REGISTERS where ID_FILIAL = :K41 and R_DATE = "
                                   "current_date and R_TYPE = 0")),
              0);
}

// A day's first registers are judged by the method the setting gave when the transaction took the day:
// the manager's switch committed meanwhile applies to the days taken after, and the program reads the
// method noted for a taken day.
TEST_F(AgentCashTest, ADaysFirstRegistersKeepTheMethodNotedWhenTheDayWasTaken) {
    // Two branches whose today holds no register yet.
    asOwner(QStringLiteral(
        "insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT) values (:K42, 942, 'Філія 942', 0)"));
    asOwner(QStringLiteral(
        "insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT) values (:K43, 943, 'Філія 943', 0)"));
    auto cashier =
        tolvtest::connectAs(fresh.path(), QStringLiteral("TESTAGENT"), QStringLiteral("AGENTROLE"));
    const auto method = [&](Sql& sql, const char* branch) {
        return sql.count(QStringLiteral("select AGENT_TAKEN_METHOD(:%1, current_date) from RDB$DATABASE")
                             .arg(QLatin1String(branch)),
                         keys);
    };
    {
        Sql a(*cashier);
        ASSERT_EQ(
            a.refusal(QStringLiteral("insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) values "
                                     "(:K19, :K42, 0, -1, current_date)"),
                      keys),
            0);
        asOwner(
            QStringLiteral("update INI set VAL = '2' where SECTION = 'DEFAULTS' and NAME = "
                           "'WarrantCalculationMethod'"));
        EXPECT_EQ(method(a, "K42"), 1);
        EXPECT_EQ(method(a, "K43"), 2);
        EXPECT_EQ(committed(a), ServerRefusal::None);
    }
    // The next day taken after the switch: a marker of the old method is the one refused.
    EXPECT_EQ(asCashier({"insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) values "
                         "(gen_id(GEN_REGISTERS_ID, 1), :K43, 0, -1, current_date)"}),
              ServerRefusal::CashMethod);
    asOwner(
        QStringLiteral("update INI set VAL = '1' where SECTION = 'DEFAULTS' and NAME = "
                       "'WarrantCalculationMethod'"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from REGISTERS where ID = :K19")), 1);
}

// A day of no branch and the day of branch -1 are two days: taking the first (an import's rows, which the
// commit leaves) does not leave the second unjudged.
TEST_F(AgentCashTest, NoBranchAndBranchMinusOneAreTwoDays) {
    asOwner(QStringLiteral(
        "insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT) values (-1, 899, 'Філія -1', 0)"));
    asOwner(QStringLiteral(
        "update INI set VAL = '1' where SECTION = 'PERMISSION' and NAME = 'CanAgentImportData'"));
    // Branch -1's day holds an interest receipt no money follows.
    asOwner(QStringLiteral(
        "insert into WARRANTES (ID, ID_DIR_WARRANTES, ID_FILIAL, W_TYPE, W_DATE, W_SUM) values "
        "(:K32, :T_RECEIPT_PERCENT, -1, 0, current_date, 10000)"));
    QString text;
    EXPECT_EQ(
        asCashier({"insert into WARRANTES (ID, ID_FILIAL, W_TYPE, W_DATE, W_SUM) values (:K33, null, 1, "
                   "current_date, 100)",
                   "update WARRANTES set W_SUM = W_SUM + 100 where ID = :K32"},
                  &text),
        ServerRefusal::CashOrders)
        << text.toStdString();
    EXPECT_EQ(value(QStringLiteral("select W_SUM from WARRANTES where ID = :K32")), 10000);
}

// A day of no branch (a contract of none: an early release's, or an import's before it stamps its branch)
// is judged like any branch's day: an automatic order with more in it than the money behind it is refused,
// in the no-branch day's first register, after the day of branch -1 was taken too, and with the import's key;
// a payment on a contract of no branch with its order goes through.
TEST_F(AgentCashTest, ADayOfNoBranchIsJudgedLikeAnyOther) {
    asOwner(QStringLiteral(
        "insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT) values (-1, 899, 'Філія -1', 0)"));
    asOwner(
        QStringLiteral("insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM) "
                       "values (:K34, :K1, current_date - 5, '1.26.834')"));
    asOwner(
        QStringLiteral("insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS) values (:K34, "
                       "400000, 30)"));
    // An interest receipt of 1,000.00 of the day's words, in the day's marker, for 120.00 of interest paid.
    const QString marker = QStringLiteral(
        "insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) values (:K36, null, 0, -1, "
        "current_date)");
    const QStringList unbacked = {
        "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM) values (:K35, "
        ":K34, "
        "current_date, 0, 12000)",
        "insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM, "
        "OPERATION_SUBJECT, "
        "FOUNDATION, ADDITION) values (:T_RECEIPT_PERCENT, null, :K36, 0, current_date, 100000, " +
            tolvtest::dayOrderWords(QStringLiteral("RECEIPT_PERCENT"), QStringLiteral("1.26.834")) + ")"};
    const struct {
        const char* what;
        QStringList before;
    } cases[] = {
        {"after the day's first register", {marker}},
        {"after branch -1's day was taken",
         {"execute procedure AGENT_TAKE_CASH_DAY(-1, current_date)", marker}},
    };
    for (const bool importKey : {false, true}) {
        asOwner(QStringLiteral("update INI set VAL = '%1' where SECTION = 'PERMISSION' and NAME = "
                               "'CanAgentImportData'")
                    .arg(importKey ? 1 : 0));
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.what << (importKey ? ", with the import's key" : ""));
            QString text;
            EXPECT_EQ(asCashier(c.before + unbacked, &text), ServerRefusal::CashOrders) << text.toStdString();
        }
    }
    EXPECT_EQ(value(QStringLiteral("select count(*) from WARRANTES where ID_FILIAL is null")), 0);
    QString text;
    EXPECT_EQ(
        asCashier(
            {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM) values "
             "(:K35, :K34, current_date, 0, 12000)",
             "insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) values (:K36, null, 0, "
             "-1, current_date)",
             "insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM, "
             "OPERATION_SUBJECT, FOUNDATION, ADDITION) values (:T_RECEIPT_PERCENT, null, :K36, 0, "
             "current_date, 12000, " +
                 tolvtest::dayOrderWords(QStringLiteral("RECEIPT_PERCENT"), QStringLiteral("1.26.834")) +
                 ")"},
            &text),
        ServerRefusal::None)
        << text.toStdString();
}

// An operation holds its contract until its transaction ends: a manager's move of the contract to another
// branch meanwhile is told the contract is busy, and once the payment is stored the move takes the
// operation along, so no stored operation stands in a branch its contract is not in.
TEST_F(AgentCashTest, AnOperationFollowsItsContractToAnotherBranch) {
    auto cashier =
        tolvtest::connectAs(fresh.path(), QStringLiteral("TESTAGENT"), QStringLiteral("AGENTROLE"));
    const QString move =
        QStringLiteral("update PENALTY_CONTRACTS set FILIAL_ID = :K8 where CONTRACT_ID = :K2");
    {
        Sql paying(*cashier);
        ASSERT_EQ(paying.refusal(QStringLiteral("insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, "
                                                "OP_SUM) values (:K39, :K2, current_date, 5000)"),
                                 keys),
                  0);
        ASSERT_EQ(
            paying.refusal(QStringLiteral("update WARRANTES set W_SUM = W_SUM + 5000 where ID = :K5"), keys),
            0);
        {
            Sql manager(fresh.db());
            EXPECT_NE(manager.refusal(move, keys), 0);
        }
        paying.commit();
    }
    asOwner(move);
    EXPECT_EQ(value(QStringLiteral(
                  "select count(*) from PENALTY_OPERATIONS where DEPOSIT_ID = :K2 and FILIAL_ID is "
                  "distinct from :K8")),
              0);
}

// A cashier takes only the days his flows write: no day ahead, no branch the office lacks; a past day,
// without the key that opens past days, is judged at his commit but makes no lock and holds nothing;
// with the key it is taken as today is.
TEST_F(AgentCashTest, ACashierTakesOnlyTheDaysHisFlowsWrite) {
    const struct {
        const char* what;
        const char* take;
        ServerRefusal refusal;
    } refused[] = {
        {"a day ahead", "execute procedure AGENT_TAKE_CASH_DAY(:F, current_date + 1)",
         ServerRefusal::NoPermission},
        {"a branch the office lacks", "execute procedure AGENT_TAKE_CASH_DAY(:K8 + 100000, current_date)",
         ServerRefusal::NoPermission},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        QString text;
        EXPECT_EQ(asCashier({QString::fromLatin1(r.take)}, &text), r.refusal) << text.toStdString();
    }
    const QString locks = QStringLiteral(
        "select count(*) from AGENT_CASH_LOCKS where CASH_DAY > current_date or CASH_DAY = current_date - 3");
    const int before = value(locks);
    EXPECT_EQ(asCashier({"execute procedure AGENT_TAKE_CASH_DAY(:F, current_date - 3)"}),
              ServerRefusal::None);
    EXPECT_EQ(value(locks), before);
    // Held by nobody, a past day takes no money of his: not even a charge dated back onto a day whose
    // order waits for just that money, which the day's sums alone would let by; his charges are dated
    // his day.
    asOwner(
        QStringLiteral("insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, W_TYPE, W_DATE, W_SUM, "
                       "ID_SERVICE_EVENT) values (:T_RECEIPT_SERVICE, :F, 0, current_date - 3, 2000, 1)"));
    QString text;
    EXPECT_EQ(asCashier({"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (:K44, "
                         ":K2, current_date, 0)",
                         "insert into ADD_SERVICES (ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:K15, "
                         "'Оцінка', :K44, current_date - 3, 2000)"},
                        &text),
              ServerRefusal::ChargeChange)
        << text.toStdString();
    EXPECT_EQ(value(QStringLiteral("select count(*) from ADD_SERVICES where DATA = current_date - 3")), 0);
    asOwner(QStringLiteral(
        "update INI set VAL = '1' where SECTION = 'PERMISSION' and NAME = 'CanAgentSeeCashDate'"));
    EXPECT_EQ(asCashier({"execute procedure AGENT_TAKE_CASH_DAY(:F, current_date - 3)"}),
              ServerRefusal::None);
    EXPECT_EQ(value(locks), before + 1);
}

}  // namespace
