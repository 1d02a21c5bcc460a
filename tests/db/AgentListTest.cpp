// The cashier's rules allow what the list of his flows names (AGENT_WRITES, db/rules/010_list.sql) and
// refuse the rest: every table of the catalogue is named in the list, the role holds exactly the rights
// the list gives, a table or column added later is closed to him until the list names it, a column
// added to a table whose rows freeze is frozen with the rest, and a past day's picture holds every
// column of its rows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "platform/fb/Script.h"
#include "tests/db/SchemaDb.h"
#include "u_NumberColumns.h"

namespace {

using tolvtest::Params;
using tolvtest::Sql;

constexpr long kListNoPermission = 335544352;
constexpr long kListRefused = 335544517;

// The rules' files with one text of the list replaced by another; the count of the text found.
int applyRulesWith(fb::Database& db, const QString& text, const QString& by) {
    int found = 0;
    tolvtest::applyRules(db, [&](const QString& rules) {
        found += static_cast<int>(rules.count(text));
        return QString(rules).replace(text, by);
    });
    return found;
}

TEST(AgentListTest, EveryTableIsListedAndTheRoleHoldsWhatTheListGives) {
    tolvtest::TestDatabase fresh;
    Sql sql(fresh.db());
    const auto tables = sql.rows(QStringLiteral(
        "select trim(RDB$RELATION_NAME) from RDB$RELATIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
        "and RDB$RELATION_TYPE = 0"));
    ASSERT_GT(tables.size(), 40u);
    std::map<QString, std::set<QString>> listed;
    for (const auto& row :
         sql.rows(QStringLiteral("select trim(TABLE_NAME), trim(ACTION) from AGENT_WRITES")))
        listed[row[0].toText()].insert(row[1].toText());
    std::map<QString, std::set<QString>> held;
    for (const auto& row : sql.rows(
             QStringLiteral("select trim(RDB$RELATION_NAME), RDB$PRIVILEGE, RDB$FIELD_NAME from "
                            "RDB$USER_PRIVILEGES where RDB$USER = 'AGENTROLE' and RDB$OBJECT_TYPE = 0"))) {
        EXPECT_TRUE(row[2].isNull()) << "a column grant on " << row[0].toText().toStdString();
        held[row[0].toText()].insert(row[1].toText().trimmed());
    }
    const std::map<QString, QString> privilege = {
        {"read", "S"}, {"insert", "I"}, {"update", "U"}, {"delete", "D"}};
    for (const auto& row : tables) {
        const QString table = row[0].toText();
        SCOPED_TRACE(table.toStdString());
        ASSERT_TRUE(listed.count(table)) << "a table the cashier's list does not name";
        std::set<QString> expected;
        for (const QString& action : listed[table])
            if (privilege.count(action)) expected.insert(privilege.at(action));
        EXPECT_EQ(held[table], expected);
        const bool written = expected.count("I") || expected.count("U") || expected.count("D");
        EXPECT_EQ(sql.count(QStringLiteral("select count(*) from RDB$TRIGGERS where RDB$RELATION_NAME = :T "
                                           "and trim(RDB$TRIGGER_NAME) = :T || '_AGENT_LIST' "
                                           "and RDB$TRIGGER_INACTIVE = 0"),
                            {{"T", table}}),
                  written ? 1 : 0);
    }
}

// The cashier's role may call exactly the routines of his list (AGENT_CALLS), every other user routine
// being closed to him, the rules' own ones (the day's bookkeeping, the charges' notes and holds) among
// them; a routine added later is closed until the list names it. The rules' routines are granted to the
// triggers and routines that call them, to no role.
TEST(AgentListTest, TheRoleCallsExactlyTheRoutinesOfItsList) {
    tolvtest::TestDatabase fresh;
    {
        Sql owner(fresh.db());
        owner.exec(QStringLiteral("create procedure LATER_ROUTINE as begin end"));
        owner.commit();
    }
    tolvtest::applyRules(fresh.db(), [](const QString& rules) { return rules; });
    Sql sql(fresh.db());
    std::set<QString> listed;
    for (const auto& row : sql.rows(QStringLiteral("select trim(ROUTINE_NAME) from AGENT_CALLS")))
        listed.insert(row[0].toText());
    EXPECT_TRUE(listed.count(QStringLiteral("AGENT_TAKE_CASH_DAY")));
    std::set<QString> held;
    for (const auto& row : sql.rows(QStringLiteral(
             "select trim(RDB$RELATION_NAME) from RDB$USER_PRIVILEGES where RDB$USER = 'AGENTROLE' "
             "and RDB$PRIVILEGE = 'X' and RDB$OBJECT_TYPE in (5, 15)")))
        held.insert(row[0].toText());
    EXPECT_EQ(held, listed);
    EXPECT_FALSE(held.count(QStringLiteral("LATER_ROUTINE")));
    for (const char* own : {"SERVICE_OBJECT_BROUGHT", "SERVICE_CHARGE_COUNTS", "HOLD_SERVICE_TYPE",
                            "AGENT_CASH_MOVE", "AGENT_NOTE_SERVICE", "AGENT_TODAY"}) {
        SCOPED_TRACE(own);
        EXPECT_EQ(
            sql.count(QStringLiteral("select count(*) from RDB$USER_PRIVILEGES where RDB$RELATION_NAME = :R "
                                     "and RDB$PRIVILEGE = 'X' "
                                     "and RDB$USER in ('AGENTROLE', 'MASTERROLE', 'PUBLIC')"),
                      {{"R", QString::fromLatin1(own)}}),
            0)
            << "a role or every user may call a routine of the rules";
        EXPECT_GT(
            sql.count(QStringLiteral("select count(*) from RDB$USER_PRIVILEGES where RDB$RELATION_NAME = :R "
                                     "and RDB$PRIVILEGE = 'X' and RDB$USER_TYPE in (2, 5, 15)"),
                      {{"R", QString::fromLatin1(own)}}),
            0)
            << "no trigger or routine is granted the call";
    }
}

// A column and a table added by a later build, and a column with a default: the cashier may not write
// the first two until the list names them; a row of his that leaves them empty or at their default
// still goes in. Applying the rules again over themselves changes nothing else.
TEST(AgentListTest, AColumnOrTableAddedLaterIsClosedUntilTheListNamesIt) {
    tolvtest::TestDatabase fresh;
    {
        Sql owner(fresh.db());
        owner.exec(QStringLiteral("alter table CLIENTS add CLIENT_LATER varchar(20)"));
        owner.exec(QStringLiteral("alter table CLIENTS add LATER_FLAG smallint default 0"));
        owner.exec(QStringLiteral("create table LATER_TABLE (ID integer)"));
        owner.exec(QStringLiteral("grant AGENTROLE to TESTAGENT"));
        owner.commit();
    }
    tolvtest::applyRules(fresh.db());
    const Params keys{{"K", tolvtest::freshKey()}};
    {
        auto agent =
            tolvtest::connectAs(fresh.path(), QStringLiteral("TESTAGENT"), QStringLiteral("AGENTROLE"));
        Sql sql(*agent);
        struct Case {
            const char* statement;
            long refusal;
        };
        const Case cases[] = {
            {"insert into CLIENTS (CLIENT_ID, CLIENT_NAME) values (:K, 'Бойко Ольга')", 0},
            {"update CLIENTS set CLIENT_NAME = 'Бойко Олена' where CLIENT_ID = :K", 0},
            {"insert into CLIENTS (CLIENT_NAME, CLIENT_LATER) values ('Бойко Ольга', 'x')", kListRefused},
            {"insert into CLIENTS (CLIENT_NAME, LATER_FLAG) values ('Бойко Ольга', 1)", kListRefused},
            {"update CLIENTS set CLIENT_LATER = 'x' where CLIENT_ID = :K", kListRefused},
            {"update CLIENTS set LATER_FLAG = 1 where CLIENT_ID = :K", kListRefused},
            {"insert into LATER_TABLE (ID) values (1)", kListNoPermission},
            {"select count(*) from LATER_TABLE", kListNoPermission},
        };
        for (const Case& c : cases) {
            QString text;
            EXPECT_EQ(sql.refusal(QString::fromUtf8(c.statement), keys, &text), c.refusal)
                << c.statement << "\n"
                << text.toStdString();
            if (c.refusal == kListRefused)
                EXPECT_TRUE(text.contains(QStringLiteral("WRITE_CLOSED"))) << text.toStdString();
        }
        sql.commit();
    }
    // Named in the list, the column opens.
    ASSERT_EQ(
        applyRulesWith(fresh.db(), QStringLiteral("'CLIENT_PASSPORT_INFO,CLIENT_PASSPORT_DATE', null);"),
                       QStringLiteral("'CLIENT_PASSPORT_INFO,CLIENT_PASSPORT_DATE,CLIENT_LATER', null);")),
        2)
        << "the clients' insert and update rows";
    auto agent = tolvtest::connectAs(fresh.path(), QStringLiteral("TESTAGENT"), QStringLiteral("AGENTROLE"));
    Sql sql(*agent);
    EXPECT_EQ(sql.refusal(QStringLiteral("update CLIENTS set CLIENT_LATER = 'x' where CLIENT_ID = :K"), keys),
              0);
    EXPECT_EQ(sql.refusal(QStringLiteral("update CLIENTS set LATER_FLAG = 1 where CLIENT_ID = :K"), keys),
              kListRefused);
}

// A column a later build adds to a contract's terms, listed for the cashier's new contracts as the
// header of the rules says: a stored contract's terms keep it, as they keep the rest, while a new
// contract of his carries it.
TEST(AgentListTest, AColumnAddedToFrozenRowsIsFrozenWithThem) {
    tolvtest::TestDatabase fresh;
    const Params keys = tolvtest::freshKeys(3);
    {
        Sql owner(fresh.db());
        owner.exec(QStringLiteral("alter table PENALTY_DEPOSITS add LATER_TERM integer"));
        owner.exec(QStringLiteral("grant AGENTROLE to TESTAGENT"));
        owner.commit();
    }
    ASSERT_EQ(applyRulesWith(fresh.db(), QStringLiteral("|| 'DEPOSIT_TYPE', null);"),
                             QStringLiteral("|| 'DEPOSIT_TYPE,LATER_TERM', null);")),
              2)
        << "the terms' insert and update rows";
    {
        Sql owner(fresh.db());
        owner.exec(QStringLiteral(
                       "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, "
                       "FILIAL_ID) select :K0, -1, current_date - 1, '1.26.701', ID from DIR_FILIAL where "
                       "IS_CURENT = 1"),
                   keys);
        owner.exec(
            QStringLiteral("insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM) values (:K0, 100000)"),
            keys);
        owner.exec(QStringLiteral("insert into AGENTS (AGENT_ID, AGENT_NAME, AGENT_LOGIN, GROUP_ID) values "
                                  "(:K2, 'Касир', 'TESTAGENT', 0)"),
                   keys);
        owner.commit();
    }
    auto agent = tolvtest::connectAs(fresh.path(), QStringLiteral("TESTAGENT"), QStringLiteral("AGENTROLE"));
    Sql sql(*agent);
    QString text;
    EXPECT_EQ(
        sql.refusal(QStringLiteral("update PENALTY_DEPOSITS set LATER_TERM = 5 where CONTRACT_ID = :K0"),
                    keys, &text),
        kListRefused);
    EXPECT_TRUE(text.contains(QStringLiteral("CONTRACT_CHANGE"))) << text.toStdString();
    for (const char* statement :
         {"insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, CONTRACT_NUM, "
          "FILIAL_ID) select :K1, -1, :K2, current_date, '1.26.702', ID from DIR_FILIAL where IS_CURENT = 1",
          "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, LATER_TERM) values (:K1, 100000, 5)",
          "update PENALTY_DEPOSITS set LATER_TERM = 6 where CONTRACT_ID = :K1"}) {
        EXPECT_EQ(sql.refusal(QString::fromUtf8(statement), keys, &text), 0) << statement << "\n"
                                                                             << text.toStdString();
    }
}

// What a number of the cashier's means is said once, in the program's catalogue (TolvLogic::NumberColumns),
// and held by the server's 'number' rows: for every number column his flows write, the two agree on each
// value at the edges of the program's rule (its least and largest, a step past each, one decimal more
// than it keeps) and on two within it, as the column's storage takes them: a sum in whole hundredths, a
// weight as the double it is typed as. A server rule the program does not say, or a column of the
// catalogue the server lets past its rule, is told by name.
TEST(AgentListTest, TheServerHoldsEveryNumberAsTheProgramSaysIt) {
    tolvtest::TestDatabase fresh;
    Sql sql(fresh.db());
    std::map<QString, QStringList> server;
    for (const auto& row :
         sql.rows(QStringLiteral("select trim(W.TABLE_NAME) || '.' || trim(X.PART), W.ROW_CONDITION from "
                                 "AGENT_WRITES W left join AGENT_SPLIT(W.COLUMNS) X on 1 = 1 where "
                                 "W.ACTION = 'number'")))
        server[row[0].toText()] << row[1].toText();
    const auto columns = sql.rows(QStringLiteral(
        "select distinct trim(W.TABLE_NAME), trim(X.PART), F.RDB$FIELD_TYPE, F.RDB$FIELD_SCALE from "
        "AGENT_WRITES "
        "W left join AGENT_SPLIT(W.COLUMNS) X on 1 = 1 join RDB$RELATION_FIELDS R on R.RDB$RELATION_NAME = "
        "W.TABLE_NAME and trim(R.RDB$FIELD_NAME) = trim(X.PART) join RDB$FIELDS F on F.RDB$FIELD_NAME = "
        "R.RDB$FIELD_SOURCE where W.ACTION in ('insert', 'update') and F.RDB$FIELD_TYPE in (7, 8, 10, 16, "
        "27)"));
    ASSERT_GT(columns.size(), 30u);
    std::set<QString> compared;
    for (const auto& row : columns) {
        const QString table = row[0].toText();
        const QString column = row[1].toText();
        const QString key = table + u'.' + column;
        SCOPED_TRACE(key.toStdString());
        const data::NumberRule rule = TolvLogic::NumberColumns::of(table, column);
        const auto found = server.find(key);
        const QStringList held = found == server.end() ? QStringList() : found->second;
        if (!rule.said()) {
            EXPECT_TRUE(held.isEmpty()) << "the server holds a number the program does not say";
            continue;
        }
        compared.insert(key);
        ASSERT_GE(rule.decimals(), 0);
        // Exact types keep the typed number in its smallest unit (a sum in hundredths), floating ones as
        // typed.
        const int type = row[2].toInt();
        const bool exact = type != 10 && type != 27;
        ASSERT_EQ(row[3].toInt(), 0) << "a scaled column: its storage unit is its own";
        const QString castTo = type == 7    ? QStringLiteral("smallint")
                               : type == 8  ? QStringLiteral("integer")
                               : type == 16 ? QStringLiteral("bigint")
                                            : QStringLiteral("double precision");
        const double most = type == 7 ? 32767.0 : type == 8 ? 2147483647.0 : 9.2e18;
        const double unit = std::pow(10.0, rule.decimals());
        const double step = 1.0 / unit;
        const double mid =
            std::round((rule.lowest() + (rule.highest() - rule.lowest()) * 0.37) * unit) / unit;
        const double typical = std::min(rule.highest(), std::round((rule.lowest() + 12.34) * unit) / unit);
        const struct {
            double value;
            int decimals;
        } probes[] = {{rule.lowest(), rule.decimals()},
                      {rule.highest(), rule.decimals()},
                      {mid, rule.decimals()},
                      {typical, rule.decimals()},
                      {rule.lowest() - step, rule.decimals()},
                      {rule.highest() + step, rule.decimals()},
                      {mid + step / 10, rule.decimals() + 1}};
        for (const auto& probe : probes) {
            const QString typed = QString::number(probe.value, 'f', probe.decimals);
            SCOPED_TRACE(typed.toStdString());
            const bool taken = rule.read(typed).verdict == data::NumberRule::Verdict::Taken;
            QString stored = typed;
            if (exact) {
                // A decimal more than the column's unit is not a value it can hold at all.
                if (probe.decimals > rule.decimals()) {
                    EXPECT_FALSE(taken);
                    continue;
                }
                const double units = std::round(probe.value * unit);
                if (std::abs(units) > most) {
                    EXPECT_FALSE(taken) << "the program takes what the column cannot hold";
                    continue;
                }
                stored = QString::number(static_cast<qint64>(units));
            }
            QString all = QStringLiteral("1 = 1");
            for (const QString& condition : held) {
                all += QStringLiteral(" and (") +
                       QString(condition).replace(QStringLiteral("VALUE"),
                                                  QStringLiteral("cast('%1' as %2)").arg(stored, castTo)) +
                       u')';
            }
            const bool holds =
                sql.count(QStringLiteral("select iif(%1, 1, 0) from RDB$DATABASE").arg(all)) == 1;
            EXPECT_EQ(holds, taken) << (taken ? "the server refuses what the program takes"
                                              : "the server lets the cashier store what the program refuses");
        }
    }
    for (const auto& [key, conditions] : server) {
        EXPECT_TRUE(compared.count(key)) << key.toStdString() << ": a number row no column of his flows has";
    }
    ASSERT_TRUE(compared.count(QStringLiteral("SUBJECTS_GOLD.WEIGHT")));
}

// As the cashier, a number his column cannot mean is refused naming the column, on a new row and where an
// update changes it; an old value left as it stands, a manager's and the import's rows are not his to
// answer for.
TEST(AgentListTest, ANumberTheCashierStoresKeepsWhatItsColumnMeans) {
    tolvtest::TestDatabase fresh;
    const Params keys = tolvtest::freshKeys(7);
    {
        Sql owner(fresh.db());
        owner.exec(QStringLiteral("grant AGENTROLE to TESTAGENT"));
        owner.exec(QStringLiteral("insert into AGENTS (AGENT_ID, AGENT_NAME, AGENT_LOGIN, GROUP_ID) values "
                                  "(:K2, 'Касир', 'TESTAGENT', 0)"),
                   keys);
        owner.exec(QStringLiteral("insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT, ORDER_NUM_AUTOINC) "
                                  "values (:K3, 803, 'Філія 803', 1, -4)"),
                   keys);
        owner.exec(QStringLiteral(
            "update INI set VAL = '1' where SECTION = 'PERMISSION' and NAME in ('CanAgentImportData', "
            "'CanAgentEditGoldTarif', 'CanAgentMakeActs')"));
        owner.commit();
    }
    auto agent = tolvtest::connectAs(fresh.path(), QStringLiteral("TESTAGENT"), QStringLiteral("AGENTROLE"));
    Sql sql(*agent);
    struct Case {
        const char* statement;
        const char* refused;  // the column the refusal names; null where it runs
    };
    const Case cases[] = {
        {"insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, CONTRACT_NUM, "
         "FILIAL_ID) select :K0, -1, :K2, current_date, '1.26.801', ID from DIR_FILIAL where IS_CURENT = 1",
         nullptr},
        {"insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, STORAGE_VAL) values (:K0, 100000, -500)",
         "PENALTY_DEPOSITS.STORAGE_VAL"},
        {"insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, STORAGE_MIN_DAYS) values (:K0, 100000, -5)",
         "PENALTY_DEPOSITS.STORAGE_MIN_DAYS"},
        {"insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, STORAGE_VAL, STORAGE_SUM) "
         "values (:K0, 100000, 500, 500)",
         nullptr},
        {"update PENALTY_DEPOSITS set STORAGE_SUM = -500 where CONTRACT_ID = :K0",
         "PENALTY_DEPOSITS.STORAGE_SUM"},
        {"update PENALTY_DEPOSITS set DEPOSIT_PERC = -1 where CONTRACT_ID = :K0",
         "PENALTY_DEPOSITS.DEPOSIT_PERC"},
        {"insert into SUBJECTS (ID, ID_CONTRACT, NAME, ITEMS_COUNT, PRICE, DEPOSIT_SUM) "
         "values (:K1, :K0, 'Каблучка', 1, -100, 100000)",
         "SUBJECTS.PRICE"},
        {"insert into SUBJECTS (ID, ID_CONTRACT, NAME, ITEMS_COUNT, PRICE, DEPOSIT_SUM) "
         "values (:K1, :K0, 'Каблучка', 1, 150000, 100000)",
         nullptr},
        {"insert into SUBJECTS_GOLD (ID, WEIGHT) values (:K1, 20000000)", "SUBJECTS_GOLD.WEIGHT"},
        {"insert into SUBJECTS_GOLD (ID, WEIGHT) values (:K1, 2.123456)", "SUBJECTS_GOLD.WEIGHT"},
        {"insert into SUBJECTS_GOLD (ID, WEIGHT, WEIGHT_GEM) values (:K1, 12.34, 0.25)", nullptr},
        {"update SUBJECTS_GOLD set WEIGHT_GEM = -0.25 where ID = :K1", "SUBJECTS_GOLD.WEIGHT_GEM"},
        {"insert into GOLD_TARIF (ID, PROB_NAME, PRICE_PER_GRAM, DEPOSIT_PER_GRAM, ID_ME_TYPE) "
         "values (:K4, '585', -500, 100, 1)",
         "GOLD_TARIF.PRICE_PER_GRAM"},
        {"update DIR_FILIAL set ORDER_NUM_AUTOINC = -1 where IS_CURENT = 1", "DIR_FILIAL.ORDER_NUM_AUTOINC"},
        {"insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT, ARTICLE_NUM) values (:K6, 'Оцінка', 1, -1)",
         "DIR_ADD_SERVICES.ARTICLE_NUM"},
        {"insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT, ARTICLE_NUM) values (:K6, 'Оцінка', 1, 0)",
         nullptr},
        {"update DIR_FILIAL set ORDER_NUM_AUTOINC = ORDER_NUM_AUTOINC + 1 where IS_CURENT = 1", nullptr},
        {"update DIR_FILIAL set ACT_AUTOINC = 2147483647 where IS_CURENT = 1", "DIR_FILIAL.ACT_AUTOINC"},
        // An act's item: its valuation and a gold item's price and gems never below zero, its pieces one at
        // least.
        {"insert into ACT (ID, NUM, ACT_DATE, ID_FILIAL) select :K6, 'А-803', current_date, ID from "
         "DIR_FILIAL "
         "where IS_CURENT = 1",
         nullptr},
        {"insert into ACT_SUBJ (ID, ID_ACT, TO_SALE_SUM) values (:K6, :K6, -100)", "ACT_SUBJ.TO_SALE_SUM"},
        {"insert into ACT_SUBJ (ID, ID_ACT, TO_SALE_SUM, DEB_SUM) values (:K6, :K6, 100, -100)",
         "ACT_SUBJ.DEB_SUM"},
        {"insert into ACT_SUBJ (ID, ID_ACT, TO_SALE_SUM) values (:K6, :K6, 100)", nullptr},
        {"update ACT_SUBJ set DEB_SUM = -1 where ID = :K6", "ACT_SUBJ.DEB_SUM"},
        {"insert into ACT_SUBJ_GOLD (ID, QUANTITY) values (:K6, 0)", "ACT_SUBJ_GOLD.QUANTITY"},
        {"insert into ACT_SUBJ_GOLD (ID, QUANTITY, WEIGHT_GEM, PRICE_PER_GRAM) values (:K6, 1, 0.5, 100)",
         nullptr},
        {"update ACT_SUBJ_GOLD set WEIGHT_GEM = -1 where ID = :K6", "ACT_SUBJ_GOLD.WEIGHT_GEM"},
        {"update ACT_SUBJ_GOLD set WEIGHT = -1 where ID = :K6", "ACT_SUBJ_GOLD.WEIGHT"},
        {"update ACT_SUBJ_GOLD set PRICE_PER_GRAM = -1 where ID = :K6", "ACT_SUBJ_GOLD.PRICE_PER_GRAM"},
        // A counter some earlier hand left below zero: the cashier's write of another column keeps it.
        {"update DIR_FILIAL set GUID = 'x803' where ID = :K3", nullptr},
        // The import's rows are the branch's, as it sent them.
        {"insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, CONTRACT_NUM, "
         "FILIAL_ID) values (:K5, -1, :K2, current_date - 30, '803.26.1', :K3)",
         nullptr},
        {"insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, STORAGE_VAL) values (:K5, 100000, -500)",
         nullptr},
    };
    for (const Case& c : cases) {
        QString text;
        const long got = sql.refusal(QString::fromUtf8(c.statement), keys, &text);
        if (!c.refused) {
            EXPECT_EQ(got, 0) << c.statement << "\n" << text.toStdString();
            continue;
        }
        EXPECT_EQ(got, kListRefused) << c.statement;
        EXPECT_TRUE(text.contains(QStringLiteral("NUMBER_RANGE: ") + QString::fromLatin1(c.refused)))
            << c.statement << "\n"
            << text.toStdString();
    }
    EXPECT_EQ(
        sql.count(QStringLiteral("select STORAGE_SUM from PENALTY_DEPOSITS where CONTRACT_ID = :K0"), keys),
        500);
    // The new contract's money has no cash orders here: the day's rule would refuse the commit.
    sql.transaction().rollback();
}

// A past day rebuilt by deleting and inserting its rows reads as before on every column but the keys,
// the register's key and the moment of the change: each other column of the cash tables stands in the
// day's picture and in its comparison.
TEST(AgentListTest, APastDaysPictureHoldsEveryColumnOfItsRows) {
    tolvtest::TestDatabase fresh;
    Sql sql(fresh.db());
    const struct {
        const char* table;
        const char* picture;
        QStringList outside;
    } tables[] = {
        {"WARRANTES", "AGENT_PAST_WARRANTES", {"ID", "ID_REGISTER", "MODIFY_DATE", "W_DATE"}},
        {"REGISTERS", "AGENT_PAST_REGISTERS", {"ID", "R_NUMBER", "R_DATE"}},
    };
    for (const auto& t : tables) {
        const Params names{{"T", QString::fromLatin1(t.table)}, {"P", QString::fromLatin1(t.picture)}};
        for (const auto& row : sql.rows(QStringLiteral("select trim(RDB$FIELD_NAME) from RDB$RELATION_FIELDS "
                                                       "where RDB$RELATION_NAME = :T"),
                                        names)) {
            const QString column = row[0].toText();
            if (t.outside.contains(column)) continue;
            SCOPED_TRACE((QString::fromLatin1(t.table) + u'.' + column).toStdString());
            Params c = names;
            c["C"] = column;
            EXPECT_EQ(sql.count(QStringLiteral("select count(*) from RDB$RELATION_FIELDS where "
                                               "RDB$RELATION_NAME = :P and RDB$FIELD_NAME = :C"),
                                c),
                      1);
            for (const char* routine : {"AGENT_TOUCH_DAY", "AGENT_DAY_CHANGED"}) {
                c["R"] = QString::fromLatin1(routine);
                EXPECT_GT(
                    sql.count(QStringLiteral("select count(*) from RDB$DEPENDENCIES where "
                                             "RDB$DEPENDENT_NAME = :R and RDB$DEPENDED_ON_NAME = :T and "
                                             "RDB$FIELD_NAME = :C"),
                              c),
                    0)
                    << routine;
            }
        }
    }
}

}  // namespace
