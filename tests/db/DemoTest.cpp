// The demo database a new user opens: schema, seed and demo files together.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <set>

#include "platform/core/Exception.h"
#include "tests/db/SchemaDb.h"

namespace {

using tolvtest::Sql;

class DemoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<QTemporaryDir>();
        const QString path = dir_->filePath(QStringLiteral("demo.fdb"));
        try {
            tolvtest::TestDatabase::build(path, true);
            // As the first login of a new database: the seed's manager.
            db_ = tolvtest::connectAs(path, QStringLiteral("MANAGER"), QStringLiteral("MASTERROLE"));
        } catch (const core::Exception& e) {
            buildError_ = e.message();
        }
    }
    static void TearDownTestSuite() {
        db_.reset();
        dir_.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(db_) << "the demo database did not build: " << buildError_.toStdString();
    }

    static inline std::unique_ptr<QTemporaryDir> dir_;
    static inline std::unique_ptr<fb::Database> db_;
    static inline QString buildError_;
};

TEST_F(DemoTest, TheContractListShowsEveryStateInBothLanguages) {
    Sql sql(*db_);
    const int contracts = sql.count(QStringLiteral("select count(*) from PENALTY_CONTRACTS"));
    for (int lang : {1, 2}) {
        SCOPED_TRACE(lang);
        // The list joins a contract to its state and pledge type in the interface language; a
        // missing name would hide the contract.
        const auto rows = sql.rows(
            QStringLiteral(
                "select PC.CONTRACT_STATE, CS.STATE_NAME, DT.NAME, C.CLIENT_NAME "
                "from PENALTY_CONTRACTS PC "
                "join PENALTY_DEPOSITS PD on PD.CONTRACT_ID = PC.CONTRACT_ID "
                "join CONTRACT_STATES_LANGS CS on CS.ID_REC = PC.CONTRACT_STATE and CS.ID_LANG = :LANG "
                "join DEPOSIT_TYPES_LANGS DT on DT.ID_REC = PD.DEPOSIT_TYPE and DT.ID_LANG = :LANG "
                "left join CLIENTS C on C.CLIENT_ID = PC.CLIENT_ID "
                "order by PC.CONTRACT_DATE desc, PC.CONTRACT_ID desc"),
            {{"LANG", lang}});
        EXPECT_EQ(static_cast<int>(rows.size()), contracts);
        std::set<int> states;
        for (const tolvtest::Row& row : rows) {
            states.insert(row[0].toInt());
            EXPECT_FALSE(row[1].toText().isEmpty());
            EXPECT_FALSE(row[2].toText().isEmpty());
            EXPECT_FALSE(row[3].toText().isEmpty());
        }
        EXPECT_EQ(states, (std::set<int>{0, 1, 2, 3}));
    }
}

TEST_F(DemoTest, NamesWithApostrophesReadBackUnchanged) {
    Sql sql(*db_);
    for (const char16_t* name : {u"Дем'яненко Олександра Вікторівна", u"Мар'яненко Василь Степанович"}) {
        const QString text = QString::fromUtf16(name);
        EXPECT_EQ(sql.count(QStringLiteral("select count(*) from CLIENTS C join PENALTY_CONTRACTS PC "
                                           "on PC.CLIENT_ID = C.CLIENT_ID where C.CLIENT_NAME = :N"),
                            {{"N", text}}),
                  1)
            << text.toStdString();
        EXPECT_EQ(sql.value(QStringLiteral(
                                "select CLIENT_NAME from CLIENTS where UPCASE(CLIENT_NAME) starting with :N"),
                            {{"N", text.left(10).toUpper()}})
                      .toText(),
                  text);
    }
}

// Every day with money moved has its one day marker, and the day's expense orders pay out exactly
// the loans of the contracts made that day.
// Contract numbers are unique per branch and year, which the database's unique index holds; the demo's
// rows keep it and its branch counter knows the date of the number taken last.
TEST_F(DemoTest, ContractNumbersAreUniquePerBranchAndYear) {
    Sql sql(*db_);
    EXPECT_TRUE(sql.rows(QStringLiteral("select FILIAL_ID, extract(year from CONTRACT_DATE), CONTRACT_NUM "
                                        "from PENALTY_CONTRACTS where CONTRACT_NUM <> '' group by 1, 2, 3 "
                                        "having count(*) > 1"))
                    .empty());
    EXPECT_EQ(sql.count(QStringLiteral("select count(*) from RDB$INDICES where RDB$INDEX_NAME = "
                                       "'UNQ_PENALTY_CONTRACTS_NUM' and RDB$UNIQUE_FLAG = 1 and "
                                       "coalesce(RDB$INDEX_INACTIVE, 0) = 0")),
              1);
    EXPECT_EQ(sql.count(QStringLiteral(
                  "select count(*) from DIR_FILIAL F where F.IS_CURENT = 1 and F.ORDER_NUM_DATE = (select "
                  "CONTRACT_DATE from PENALTY_CONTRACTS where CONTRACT_ID = (select max(CONTRACT_ID) from "
                  "PENALTY_CONTRACTS where FILIAL_ID = F.ID))")),
              1);
}

// No pledged item stands in two acts, and the database refuses a second act row for one.
TEST_F(DemoTest, EveryPledgedItemIsInOneActAtMost) {
    Sql sql(*db_);
    EXPECT_TRUE(sql.rows(QStringLiteral("select ID_SUBJ_CONTR from ACT_SUBJ where ID_SUBJ_CONTR is not null "
                                        "group by 1 having count(*) > 1"))
                    .empty());
    EXPECT_EQ(sql.count(QStringLiteral("select count(*) from RDB$INDICES where RDB$INDEX_NAME = "
                                       "'UNQ_ACT_SUBJ_SUBJ' and RDB$UNIQUE_FLAG = 1 and "
                                       "coalesce(RDB$INDEX_INACTIVE, 0) = 0")),
              1);
}

TEST_F(DemoTest, EveryDayHasItsMarkerAndItsLoansPaidOut) {
    Sql sql(*db_);
    const auto days = sql.rows(QStringLiteral(
        "select D, "
        "(select count(*) from REGISTERS R where R.R_DATE = D and R.R_TYPE = 0 and R.R_NUMBER = -1), "
        "(select coalesce(sum(W.W_SUM), 0) from WARRANTES W where W.W_DATE = D and W.W_TYPE = 1), "
        "(select coalesce(sum(PD.DEPOSIT_SUM), 0) from PENALTY_DEPOSITS PD join PENALTY_CONTRACTS PC "
        "on PC.CONTRACT_ID = PD.CONTRACT_ID where PC.CONTRACT_DATE = D), "
        "(select list(R.R_TYPE, '') from (select R_TYPE from REGISTERS where R_DATE = D and R_TYPE <> 0 "
        "order by R_TYPE) R), "
        "(select count(*) from WARRANTES W where W.W_DATE = D and W.ID_DIR_WARRANTES is not null and not "
        "exists (select 1 from REGISTERS R where R.ID = W.ID_REGISTER and R.R_TYPE = iif(W.W_TYPE = 0, 1, 2) "
        "and R.R_DATE = D)) "
        "from (select CONTRACT_DATE as D from PENALTY_CONTRACTS union select OP_DATE from "
        "PENALTY_OPERATIONS) order by D"));
    ASSERT_GE(days.size(), 6u);
    for (const tolvtest::Row& day : days) {
        const std::string date = day[0].toDateTime().date().toString(Qt::ISODate).toStdString();
        // The newest contract's day is kept by the detailed method: a receipt and an expense register,
        // every automatic order in the register of its type, no marker.
        const bool detailed = day[0].toDateTime() == days.back()[0].toDateTime();
        EXPECT_EQ(day[1].toInt(), detailed ? 0 : 1) << date;
        EXPECT_EQ(day[4].toText(), detailed ? QStringLiteral("12") : QString()) << date;
        if (detailed) EXPECT_EQ(day[5].toInt(), 0) << date;
        EXPECT_EQ(day[2].toInt64(), day[3].toInt64()) << date;
    }
    EXPECT_GT(sql.count(QStringLiteral("select count(*) from WARRANTES where W_TYPE = 1 and W_SUM > 0")), 0);
    EXPECT_EQ(sql.count(QStringLiteral("select count(*) from LOG")), 0);
}

// A manual cash order finds the user's templates of both types, and the cash desk opens every demo
// day, and the day after the last, with money in it.
TEST_F(DemoTest, ManualOrdersHaveTemplatesAndTheCashDeskNeverStartsADayEmpty) {
    Sql sql(*db_);
    for (const int type : {0, 1}) {
        SCOPED_TRACE(type);
        EXPECT_GE(
            sql.count(QStringLiteral("select count(*) from DIR_WARRANTES W where W.CODE is null and "
                                     "W.W_TYPE = %1 and exists (select 1 from DIR_WARRANTES_LANGS L where "
                                     "L.ID_REC = W.ID and L.ID_LANG = 1) and exists (select 1 from "
                                     "DIR_WARRANTES_LANGS L where L.ID_REC = W.ID and L.ID_LANG = 2)")
                          .arg(type)),
            2);
    }
    const auto days = sql.rows(QStringLiteral(
        "select D, (select coalesce(sum(iif(W.W_TYPE = 0, W.W_SUM, -W.W_SUM)), 0) from WARRANTES W "
        "where W.W_DATE < D) from (select W_DATE as D from WARRANTES union select W_DATE + 1 from WARRANTES) "
        "order by 1"));
    ASSERT_GE(days.size(), 6u);
    for (const tolvtest::Row& day : days) {
        const std::string date = day[0].toDateTime().date().toString(Qt::ISODate).toStdString();
        if (day[0].toDateTime() == days.front()[0].toDateTime()) continue;  // the reinforcement's own day
        EXPECT_GT(day[1].toInt64(), 0) << date;
    }
}

}  // namespace
