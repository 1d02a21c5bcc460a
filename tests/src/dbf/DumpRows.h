/*
 * Seeds a test database through SQL and turns a loaded dump set into plain strings that a test can
 * compare. The suite opens one transaction at its start and hands it to TolvMain, while the free
 * functions insert rows and return ids. Those ids chain: a branch id goes into a deal, and the
 * deal's contract id into operations. A test then calls loadInto to fill a set for a branch and a
 * period, and rows to read it.
 */
#pragma once
// The unload tests' database: a fresh one with the shared read transaction, branches of their own, and
// the contracts, operations, services and sales the dump sets read.

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "platform/data/Dataset.h"
#include "tests/src/contracts/ContractRows.h"
#include "u_DataDump.h"
#include "u_PercCalc.h"

namespace dumptest {

using contracttest::day;
using contracttest::lit;
using core::DateTime;

inline void sql(const QString& text) {
    udb::execSql(text);
}

// Service types of a contract event (0) and of an operation event (2).
constexpr int kContractService = 9100;
constexpr int kOperationService = 9102;

class DumpSuite : public contracttest::ContractSuite {
protected:
    static void SetUpTestSuite() {
        ContractSuite::SetUpTestSuite();
        // Needs the base suite set up first, because the transaction is built on testDb().
        select() = std::make_unique<fb::Transaction>(&testDb().db());
        // Read committed with rec_version lets this long-lived transaction see rows that tests
        // commit after it has started; a snapshot would keep showing the data as of its start. It
        // is read-only, and nowait turns a lock conflict into an error instead of a wait.
        select()->setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                             QStringLiteral("nowait"), QStringLiteral("read")});
        TolvMain::setSelectTransact(select().get());
        // Keys of their own above the few a test sets by hand.
        sql(QStringLiteral("alter sequence GEN_CONTRACTS_ID restart with 100000"));
        sql(QStringLiteral("insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (%1, 'Оценка', 0)")
                .arg(kContractService));
        sql(QStringLiteral("insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (%1, 'Справка', 2)")
                .arg(kOperationService));
    }
    static void TearDownTestSuite() {
        // TolvMain's pointer is cleared before the transaction behind it is destroyed, and both go
        // before the base suite is torn down.
        TolvMain::setSelectTransact(nullptr);
        select().reset();
        ContractSuite::TearDownTestSuite();
    }
    static std::unique_ptr<fb::Transaction>& select() {
        static std::unique_ptr<fb::Transaction> t;
        return t;
    }
    // The cache is reached through a static call and outlives a test, so results of one test could
    // otherwise reach the next.
    void SetUp() override { TolvLogic::PercCalc::scClearCache(-1); }
};

// The counter steps before use, so the first branch is number 21, named "Филиал 21". The value
// returned comes from newBranch and is not the number; branchNumber looks that up.
inline int branch(bool imported = false) {
    static int number = 20;
    ++number;
    return contracttest::newBranch(number, QStringLiteral("Филиал %1").arg(number), imported);
}

inline int branchNumber(int filialId) {
    return contracttest::scalar(
               QStringLiteral("select NUMBER as V from DIR_FILIAL where ID = %1").arg(filialId))
        .toInt();
}

struct Deal {
    int branch = 0;
    DateTime date = day(5, 3);
    int loan = 100000;
    int id = 0;
    std::optional<int> native;
    QString client = QStringLiteral("Клиент");
    QString passportDate;
    bool withTerms = true;
};

inline int deal(const Deal& d) {
    const int client = contracttest::newClient(d.client);
    if (!d.passportDate.isEmpty())
        sql(QStringLiteral("update CLIENTS set CLIENT_PASSPORT_DATE = %1 where CLIENT_ID = %2")
                .arg(lit(d.passportDate))
                .arg(client));
    // The number is made from the id asked for, so a deal left at id 0 is numbered "D-0". The id
    // returned is the one newContract gives.
    const int id = contracttest::newContract({.clientId = client,
                                              .date = d.date,
                                              .number = QStringLiteral("D-%1").arg(d.id),
                                              .filialId = d.branch,
                                              .depositSum = d.loan,
                                              .withTerms = d.withTerms,
                                              .id = d.id});
    if (d.native)
        sql(QStringLiteral("update PENALTY_CONTRACTS set ID_NATIVE = %1 where CONTRACT_ID = %2")
                .arg(*d.native)
                .arg(id));
    return id;
}

struct Op {
    DateTime date;
    int sum = 0;
    // Unset writes NULL, which is not the same as the default 0.
    std::optional<int> perc = 0;
    int penalty = 0;
    int storage = 0;
    std::optional<int> native;
};

// On the transaction given (committed by its owner), else on one of its own.
inline int operation(int contractId, const Op& o, fb::Transaction* transaction = nullptr) {
    const int id = udb::genId(QStringLiteral("GEN_OPERATIONS_ID"), transaction);
    // Each arg call fills the lowest marker left, so the calls must follow the column order.
    udb::execSql(
        QStringLiteral(
            "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_SUM, OP_PERC_SUM, OP_PENALTY_SUM, "
            "OP_STORAGE_SUM, OP_DATE, NON_CALC_DAYS, ID_NATIVE) values (%1, %2, %3, %4, %5, %6, %7, 0, %8)")
            .arg(id)
            .arg(contractId)
            .arg(o.sum)
            .arg(o.perc ? QString::number(*o.perc) : QStringLiteral("NULL"))
            .arg(o.penalty)
            .arg(o.storage)
            .arg(lit(o.date))
            .arg(o.native ? QString::number(*o.native) : QStringLiteral("NULL")),
        transaction);
    return id;
}

inline int service(int type, int object, DateTime date, int price, std::optional<int> native = {}) {
    const int id = udb::genId(QStringLiteral("GEN_ADD_SERVICES_ID"));
    sql(QStringLiteral(
            "insert into ADD_SERVICES (ID, ID_SERVICE, NAME, ID_OBJ, DATA, PRICE, ID_NATIVE) values "
            "(%1, %2, 'Услуга', %3, %4, %5, %6)")
            .arg(id)
            .arg(type)
            .arg(object)
            .arg(lit(date))
            .arg(price)
            .arg(native ? QString::number(*native) : QStringLiteral("NULL")));
    return id;
}

// The set's rows, the named fields of each joined by "|": money with two decimals, dates
// "dd.mm.yyyy", an empty field as "-".
inline QStringList rows(TolvDataDump::DumpData& set, const QStringList& fields) {
    data::Dataset& t = *set.getDataSet();
    QStringList out;
    // A set that is not open gives the same empty list as one without rows.
    if (!t.active()) return out;
    for (t.first(); !t.eof(); t.next()) {
        QStringList cells;
        for (const QString& name : fields) {
            const data::Field& f = t.fieldByName(name);
            // Null is tested before the type, so an empty sum reads "-" and not "0.00". A row may
            // come out as "3|-|1500.50|31.03.2010".
            if (f.isNull())
                cells << QStringLiteral("-");
            else if (f.dataType() == data::DataType::Float)
                cells << QString::number(f.asFloat(), 'f', 2);
            else if (f.dataType() == data::DataType::Date)
                cells << f.asDateTime().date().toString(QStringLiteral("dd.MM.yyyy"));
            else
                cells << f.asString();
        }
        out << cells.join(u'|');
    }
    return out;
}

inline void loadInto(TolvDataDump::DumpData& set, int filialId, DateTime begin, DateTime end) {
    // The period goes in first, as load itself is given no dates.
    set.setPeriod({begin, end});
    set.load(filialId, nullptr, 1000);
}

}  // namespace dumptest
