#pragma once
// The rows a branch export selects: contracts, orders and acts of one branch changed at given moments,
// and its earlier exports, on a fresh database per test.

#include <gtest/gtest.h>

#include "kv_FbQueryGod.h"
#include "platform/core/DateTime.h"
#include "platform/fb/Script.h"
#include "tests/support/TestDatabase.h"

namespace exporttest {

using core::DateTime;
using core::Variant;

constexpr int kBranch = 5;

inline DateTime day(int y, int m, int d, int h = 0, int min = 0) {
    return DateTime::encode(y, m, d, h, min);
}

// A fresh database per test with the branch 5 (number 3, current) and a storage place; rows of the
// branch changed at given moments.
class ExportRows : public ::testing::Test {
protected:
    void SetUp() override {
        run(
            QStringLiteral("insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT, IS_CURENT) values (5, 3, "
                           "'Філія 3', 0, 1);\n"
                           "insert into PLACES (PLACE_ID, PLACE_NAME) values (1, 'Склад 1');\n"));
    }
    void run(const QString& script) { fb::runScript(db_.db(), script + QStringLiteral("commit;\n")); }
    static Variant scalar(const QString& sql) {
        ufb::AutoQuery q(sql, nullptr);
        q->open();
        return q->eof() ? Variant::null() : q->field(0)->value();
    }
    static QString stamp(DateTime at) {
        return at.toQDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }

    // Rows of the branch changed at the given moments (the trigger keeps an explicit change date).
    void contract(int id, const QString& number, DateTime changed, int archive = 0, int year = 2010) {
        run(QStringLiteral(
                "insert into PENALTY_CONTRACTS (CONTRACT_ID, CONTRACT_NUM, CONTRACT_DATE, FILIAL_ID, "
                "IS_ARCHIVE) values (%1, '%2', '%5-01-10', 5, %3);\n"
                "update PENALTY_CONTRACTS set MODIFY_DATE = '%4' where CONTRACT_ID = %1;\n")
                .arg(id)
                .arg(number)
                .arg(archive)
                .arg(stamp(changed))
                .arg(year));
    }
    void order(int id, int type, DateTime changed) {
        run(QStringLiteral("insert into WARRANTES (ID, ID_FILIAL, NUMBER, W_DATE, W_TYPE, W_SUM) values "
                           "(%1, 5, '%1', '2010-01-10', %2, 100);\n"
                           "update WARRANTES set MODIFY_DATE = '%3' where ID = %1;\n")
                .arg(id)
                .arg(type)
                .arg(stamp(changed)));
    }
    // A given act has no destination warehouse.
    void act(int id, bool given, DateTime changed, int blocked = 0) {
        run(QStringLiteral("insert into ACT (ID, NUM, ACT_DATE, ID_SUBJTYPE, ID_FILIAL, ID_WARE_FROM, "
                           "ID_WARE_TO, IS_BLOCKED) "
                           "values (%1, 'А-%1', '2010-01-10', 1, 5, 1, %2, %3);\n"
                           "update ACT set MODIFY_DATE = '%4' where ID = %1;\n")
                .arg(id)
                .arg(given ? QStringLiteral("NULL") : QStringLiteral("1"))
                .arg(blocked)
                .arg(stamp(changed)));
    }
    void exported(int id, const QString& start, const QString& end) {
        run(QStringLiteral(
                "insert into EXPORT_HISTORY (ID, ID_FILIAL, DATE_START, DATE_END) values (%1, 5, '%2', "
                "'%3');\n")
                .arg(id)
                .arg(start, end));
    }

    tolvtest::TestDatabase db_;
};

}  // namespace exporttest
