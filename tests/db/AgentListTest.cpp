// The cashier's rules allow what the list of his flows names (AGENT_WRITES, db/rules/cashier.sql) and
// refuse the rest: every table of the catalogue is named in the list, the role holds exactly the rights
// the list gives, and a table or column added later is closed to him until the list names it.

#include <gtest/gtest.h>

#include <QFile>
#include <map>
#include <set>

#include "platform/fb/Script.h"
#include "tests/db/SchemaDb.h"

namespace {

using tolvtest::Params;
using tolvtest::Sql;

constexpr long kListNoPermission = 335544352;
constexpr long kListRefused = 335544517;

QString cashierRulesFile() {
    return tolvtest::TestDatabase::sourceDir() + QStringLiteral("/db/rules/cashier.sql");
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
    fb::runScriptFile(fresh.db(), cashierRulesFile());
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
    QFile f(cashierRulesFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString rules = QString::fromUtf8(f.readAll());
    const QString tail = QStringLiteral("'CLIENT_PASSPORT_INFO,CLIENT_PASSPORT_DATE', null);");
    ASSERT_EQ(rules.count(tail), 2) << "the clients' insert and update rows";
    rules.replace(tail, QStringLiteral("'CLIENT_PASSPORT_INFO,CLIENT_PASSPORT_DATE,CLIENT_LATER', null);"));
    fb::runScript(fresh.db(), rules, QStringLiteral("cashier.sql"));
    auto agent = tolvtest::connectAs(fresh.path(), QStringLiteral("TESTAGENT"), QStringLiteral("AGENTROLE"));
    Sql sql(*agent);
    EXPECT_EQ(sql.refusal(QStringLiteral("update CLIENTS set CLIENT_LATER = 'x' where CLIENT_ID = :K"), keys),
              0);
    EXPECT_EQ(sql.refusal(QStringLiteral("update CLIENTS set LATER_FLAG = 1 where CLIENT_ID = :K"), keys),
              kListRefused);
}

}  // namespace
