#pragma once
// The data of the payment benchmarks: 1,000 contracts, and a busy day of 100 payments under each cash-order
// method, each with the two formula services a payment carries, made the way the tests make their
// database; a payment row and its removal after a round.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>

#include "PenaltyContracts.h"
#include "PenaltyOperations.h"
#include "Warrantcalculation.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_MainDb.h"
#include "platform/core/DateTime.h"
#include "platform/data/MemTable.h"
#include "platform/fb/Script.h"
#include "platform/fb/Statement.h"
#include "tests/support/TestDatabase.h"
#include "u_ContractHooks.h"
#include "u_filials.h"

namespace cashday {

// How a commit reaches the disk: written through before the commit returns (forced writes), as the
// program and tolvanix-createdb keep every database of an installation, or left in the system's
// cache, as the tests keep their throwaway ones.
enum class Commits { WrittenThrough, Cached };

// The setting a benchmark runs with: TOLV_BENCH_FORCED_WRITES=1 or 0, else the benchmark's own.
inline Commits commitsChosen(Commits byDefault) {
    const QByteArray set = qgetenv("TOLV_BENCH_FORCED_WRITES");
    if (set == "1") return Commits::WrittenThrough;
    if (set == "0") return Commits::Cached;
    return byDefault;
}

// The benchmark's database, a copy of the tests' one, installed as the program's with its owner's
// connection, with the commits chosen.
class BenchDatabase {
public:
    explicit BenchDatabase(Commits byDefault = Commits::Cached) : commits_(commitsChosen(byDefault)) {
        tolvtest::TestDatabase::copyPrepared(path());
        if (commits_ == Commits::WrittenThrough &&
            QProcess::execute(QStringLiteral("gfix"),
                              {QStringLiteral("-write"), QStringLiteral("sync"), QStringLiteral("-user"),
                               QStringLiteral("SYSDBA"), path()}) != 0)
            throw std::runtime_error("gfix -write sync failed");
        owner_ = std::make_unique<tolvtest::ProgramConnection>(path(), QStringLiteral("SYSDBA"), QString());
    }
    fb::Database& db() { return owner_->db(); }
    QString path() const { return dir_.filePath(QStringLiteral("bench.fdb")); }
    Commits commits() const { return commits_; }
    // Makes the owner's connection the program's again (after a cashier's was installed).
    void install() { owner_->install(); }

private:
    Commits commits_;
    QTemporaryDir dir_;
    std::unique_ptr<tolvtest::ProgramConnection> owner_;
};

using core::DateTime;
using namespace TolvLogic;

constexpr int kContracts = 1000;
constexpr int kDayPayments = 100;

// The day the data is dated from: the contracts were made in the 60 days before it. A benchmark whose
// payments a cashier takes, who works on today only, moves it so that the busy day is today.
inline DateTime& dayZero() {
    static DateTime zero = DateTime::encode(2024, 3, 1);
    return zero;
}

// The busy day of each method: 1 summary, 2 detailed.
inline DateTime busyDay(int method) {
    return dayZero().addDays(9 + method);
}

inline void generate(fb::Database& db) {
    fb::runScript(db, QStringLiteral(R"(
set term ^ ;
execute block as
  declare i integer = 1; declare fil integer;
begin
  select first 1 ID from DIR_FILIAL where IS_CURENT = 1 into :fil;
  insert into CLIENTS (CLIENT_ID, CLIENT_NAME) values (1, 'Клієнтенко Петро');
  while (i <= %1) do begin
    insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, CONTRACT_STATE, CONTRACT_NUM,
      FILIAL_ID) values (:i, 1, 1, dateadd(-mod(:i, 60) day to date '%2'), 0, '1.' || :i, :fil);
    insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS, DEPOSIT_PERC, PENALTY_PERC,
      SUBJECT_PRICE, DEPOSIT_TYPE) values (:i, 100000, 30, 1500, 100, 150000, 1);
    i = i + 1;
  end
end^
set term ; ^
)")
                          .arg(kContracts)
                          .arg(dayZero().date().toString(QStringLiteral("yyyy-MM-dd"))));
}

inline TPenaltyOperationInfo payment(int contract, DateTime date) {
    TPenaltyOperationInfo op;
    op.setValue(TPenaltyOperationInfo::oOP_ID, core::Variant::null());
    op.setValue(TPenaltyOperationInfo::oDEPOSIT_ID, contract);
    op.setValue(TPenaltyOperationInfo::oOP_DATE, date);
    op.setValue(TPenaltyOperationInfo::oOP_SUM, 10000);
    op.setValue(TPenaltyOperationInfo::oOP_STORAGE_SUM, 300);
    op.setValue(TPenaltyOperationInfo::oOP_PERC_SUM, 1500);
    op.setValue(TPenaltyOperationInfo::oOP_PENALTY_SUM, 0);
    op.setValue(TPenaltyOperationInfo::oNON_CALC_DAYS, 0);
    return op;
}

// The two formula services of a payment (event 1): a share of the principal and a fixed fee. Made
// before the day is filled.
inline void addFormulaServices() {
    for (const auto& [name, formula] : {std::pair{"Оцінка", "OP_SUM*0.01"}, std::pair{"Довідка", "5"}}) {
        udb::execSql(
            QStringLiteral("insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT, FORMULA, IS_ACTIVE, "
                           "ARTICLE_NUM) values (gen_id(GEN_DIR_ADD_SERVICES_ID, 1), '%1', 1, '%2', 1, 91)")
                .arg(QString::fromUtf8(name), QString::fromLatin1(formula)));
    }
}

// The services a payment of the benchmark carries, priced as their formulas price them, stored under
// the operation when it is saved (the way the payment dialog's list stores its rows), in the operation's
// transaction: a charge counts only for an operation its transaction finds.
class PaymentServices : public ServicesList {
public:
    explicit PaymentServices(const TPenaltyOperationInfo& op, fb::Transaction* transaction = nullptr)
        : date_(op.getValue(TPenaltyOperationInfo::oOP_DATE).toDateTime()), transaction_(transaction) {
        rows_.addField(QStringLiteral("ID_SERVICE"), data::DataType::Integer);
        rows_.addField(QStringLiteral("NAME"), data::DataType::String, 255);
        rows_.addField(QStringLiteral("PRICE"), data::DataType::Integer);
        rows_.open();
        ufb::AutoQuery q(
            QStringLiteral("select ID, NAME, FORMULA from DIR_ADD_SERVICES where ID_EVENT = 1 and "
                           "IS_ACTIVE = 1 order by ID"),
            nullptr);
        q->open();
        const qint64 principal = op.getValue(TPenaltyOperationInfo::oOP_SUM).toInt64();
        for (; !q->eof(); q->next()) {
            const bool share = q->fieldByName(QStringLiteral("FORMULA")).asString().startsWith(u"OP_SUM");
            rows_.append();
            rows_.fieldByName(QStringLiteral("ID_SERVICE"))
                .setValue(q->fieldByName(QStringLiteral("ID")).value());
            rows_.fieldByName(QStringLiteral("NAME"))
                .setValue(q->fieldByName(QStringLiteral("NAME")).value());
            rows_.fieldByName(QStringLiteral("PRICE"))
                .setValue(share ? static_cast<int>(principal / 100) : 500);
            rows_.post();
        }
    }
    quint8 getEvent() const override { return astOP_PAY; }
    void setTransaction(fb::Transaction* transaction) { transaction_ = transaction; }
    void save(int objectId, bool) override { saveIn(objectId, transaction_); }
    // The rows stored in the transaction (none: each in one of its own).
    void saveIn(int objectId, fb::Transaction* transaction) {
        for (rows_.first(); !rows_.eof(); rows_.next()) {
            udb::execSql(
                QStringLiteral("insert into ADD_SERVICES (ID, ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) "
                               "values (gen_id(GEN_ADD_SERVICES_ID, 1), %1, %2, %3, %4, %5)")
                    .arg(rows_.fieldByName(QStringLiteral("ID_SERVICE")).asInteger())
                    .arg(udb::var2DbVar(rows_.fieldByName(QStringLiteral("NAME")).asString()))
                    .arg(objectId)
                    .arg(udb::var2DbVar(date_))
                    .arg(rows_.fieldByName(QStringLiteral("PRICE")).asInteger()),
                transaction);
        }
    }
    data::Dataset& rows() override { return rows_; }

private:
    DateTime date_;
    fb::Transaction* transaction_;
    data::MemTable rows_;
};

// 100 payments on the method's day, each with its services, and their orders.
inline void fillDay(int method) {
    WarrantCalculationManager::setCalculationMethod(method);
    TPenaltyOperations operations(TolvMain::getZarvelDb(), nullptr);
    for (int i = 1; i <= kDayPayments; ++i) {
        const std::unique_ptr<fb::Transaction> t = udb::createTransaction(TolvMain::getZarvelDb());
        t->start();
        TPenaltyOperationInfo op = payment(i, busyDay(method));
        op.setTransaction(t.get());
        PaymentServices services(op, t.get());
        operations.insertOperation(op, &services);
        t->commit();
    }
}

// Takes the payment away again outside the timing, so that every round meets a day of 100 payments
// whose orders are those of its rows (a summary day computed again from them).
inline void undo(int opId) {
    TPenaltyOperationInfo op(opId, true);
    const DateTime day = op.getValue(TPenaltyOperationInfo::oOP_DATE).toDateTime();
    udb::execSql(QStringLiteral("delete from ADD_SERVICES where ID_OBJ = %1").arg(opId));
    udb::execSql(QStringLiteral("delete from WARRANTES where ID_OPERATION = %1").arg(opId));
    udb::execSql(QStringLiteral("delete from PENALTY_OPERATIONS where OP_ID = %1").arg(opId));
    if (WarrantCalculationManager::getDayCalculationMethod(day, -1) != 1) return;
    TPenaltyContractInfo branch(nullptr);
    branch.setContractValue(TPenaltyContractInfo::cFILIAL_ID, FilialsDir::scGetCurentFilialId(false));
    WarrantCalculationSum(nullptr).recalc(day, branch, QString(), nullptr, nullptr, QString());
}

// The same payment row inserted and committed by a statement of its own, without the contract layer.
inline int bareInsert(int contract, DateTime day) {
    std::unique_ptr<fb::Transaction> t = udb::createTransaction(TolvMain::getZarvelDb());
    t->start();
    // The key is taken the way the contract layer takes it: on the inserting transaction.
    const int id = udb::genId(QStringLiteral("GEN_OPERATIONS_ID"), t.get());
    fb::Statement st(t.get());
    st.setSql(
        QStringLiteral("insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_SUM, OP_STORAGE_SUM, "
                       "OP_PERC_SUM, OP_PENALTY_SUM, OP_DATE, NON_CALC_DAYS) values (:ID, :C, 10000, 300, "
                       "1500, 0, :D, 0)"));
    st.setParam(QStringLiteral("ID"), id);
    st.setParam(QStringLiteral("C"), contract);
    st.setParam(QStringLiteral("D"), day);
    st.execute();
    t->commit();
    return id;
}

}  // namespace cashday
