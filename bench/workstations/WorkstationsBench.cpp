// Workstations paying at once through a server: 1, 2, 4 and 8 cashiers, each a process of its own with
// its own login (AGENTROLE, under the server's rules for him), taking payments through the operation
// dialog's logic for a few seconds on today's date, all in one branch or each in a branch of its own.
// Every payment carries the two formula services, whose types every branch charges. Printed per run:
// payments per second, the worst and the total wait for a cash day and for a service type (as the
// workstations showed them, from the first busy attempt to the end of the wait), and the payments the
// server refused. The yardstick beside each run: as many processes inserting and committing a bare
// operation row each, as the database's owner, for as long.
//
// The database lies on a private server started for the run, without forced writes unless
// TOLV_BENCH_FORCED_WRITES=1 (the disk's flushes would then decide every figure); TOLV_BENCH_SECONDS sets
// each run's length (4 unless set).
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "U_LoggedUser.h"
#include "Warrantcalculation.h"
#include "bench/support/BenchDb.h"
#include "bench/support/CashDay.h"
#include "kv_FbQueryGod.h"
#include "platform/core/DateTime.h"
#include "platform/core/Formats.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/Wait.h"
#include "platform/fb/Script.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "tests/support/OwnSettingsFile.h"
#include "tests/support/PrivateServer.h"
#include "tests/support/TestDatabase.h"
#include "u_AddServices.h"
#include "u_OperationPayment.h"
#include "u_VersionConfig.h"

namespace {

using core::DateTime;

constexpr int kMaxWorkstations = 8;
// Contracts per branch: a workstation pays every one of its share in turn, so that no contract's debt
// runs out in a run.
constexpr int kContractsPerBranch = 256;
// A contract's id: its branch's block, then its place in it; the yardstick's inserts go to contracts of
// their own, in a branch of their own, whose day no payment reads (the yardstick writes no orders, so the
// day it fills stays uneven, and a cashier's commit would compare his key with all of it).
int contractId(int branch, int place) {
    return 1000 + branch * 1000 + place;
}
int yardstickContract(int workstation) {
    return 100 + workstation;
}
constexpr int kYardstickBranch = 999;

QString programPath;

int seconds() {
    const int set = qEnvironmentVariableIntValue("TOLV_BENCH_SECONDS");
    return set > 0 ? set : 4;
}

// ---- a workstation: a process of its own --------------------------------------------------------

// What the waits of this workstation came to: the wait's line names a day by its date, a type otherwise.
class WaitClock : public ui::WaitDisplay {
public:
    explicit WaitClock(QString day) : day_(std::move(day)) {}
    void show(const QString& text) override {
        if (clock_.isValid()) return;
        isDay_ = text.contains(day_);
        clock_.start();
    }
    void hide() override {
        if (!clock_.isValid()) return;
        const qint64 ms = clock_.elapsed();
        (isDay_ ? dayWorst : typeWorst) = std::max(isDay_ ? dayWorst : typeWorst, ms);
        (isDay_ ? dayTotal : typeTotal) += ms;
        clock_.invalidate();
    }
    qint64 dayWorst = 0, dayTotal = 0, typeWorst = 0, typeTotal = 0;

private:
    QString day_;
    bool isDay_ = false;
    QElapsedTimer clock_;
};

// Says "ready" once connected and waits for a line, so that every workstation starts at once.
void waitForStart() {
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
}

// Arguments: database, login, first contract, step, count. The password comes in the environment.
int payingWorkstation(const QStringList& args) {
    const QString url = args[0];
    const QString login = args[1];
    const int first = args[2].toInt();
    const int step = args[3].toInt();
    const int count = args[4].toInt();
    tolvtest::OwnSettingsFile settings(
        "[LANG_MASTER]\r\ninterfeyce_lang=1\r\n[FISCAL_MARIYA]\r\nFRisEnabled=0\r\n");
    ui::ScriptedDialogs boxes;
    ui::ScopedDialogs boxScope(&boxes);
    TolvMain::VuxSecur::setLoginHook([login] { return TolvMain::VuxSecur::Login{login, "AGENTROLE"}; });
    TolvLogic::installWarrantCalculation();
    TolvLogic::installServicesFactory();
    tolvtest::ProgramConnection connection(url, login, qEnvironmentVariable("TOLV_BENCH_PASSWORD"),
                                           QStringLiteral("AGENTROLE"));
    const DateTime today = DateTime::today();
    WaitClock waits(core::dateToStr(today));
    ui::setWaitDisplay(&waits);
    TolvLogic::TVersionConfig config(&connection.db(), true);
    waitForStart();
    int paid = 0, refused = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; clock.elapsed() < seconds() * 1000; ++i) {
        TolvLogic::OperationPayment payment(config.getDatabase(), config.getOperations(),
                                            config.getContracts());
        payment.open(first + (i % count) * step, -1, today, nullptr);
        payment.setSum(117.00);
        try {
            if (payment.save() == TolvLogic::OperationPayment::SaveResult::Saved)
                ++paid;
            else
                ++refused;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            ++refused;
        }
    }
    const qint64 elapsed = clock.elapsed();
    // Words the workstation showed (a day told busy): refusals too.
    for (const QString& text : boxes.texts()) std::fprintf(stderr, "%s\n", qUtf8Printable(text));
    std::printf("done %d %lld %d %lld %lld %lld %lld\n", paid, static_cast<long long>(elapsed), refused,
                static_cast<long long>(waits.dayWorst), static_cast<long long>(waits.dayTotal),
                static_cast<long long>(waits.typeWorst), static_cast<long long>(waits.typeTotal));
    std::fflush(stdout);
    ui::setWaitDisplay(nullptr);
    TolvMain::VuxSecur::setLoginHook({});
    return 0;
}

// Arguments: database, contract. The owner's password comes in the environment.
int bareWorkstation(const QStringList& args) {
    tolvtest::ProgramConnection connection(args[0], QStringLiteral("SYSDBA"),
                                           qEnvironmentVariable("TOLV_BENCH_PASSWORD"));
    const int contract = args[1].toInt();
    // A day of its own, long past: the payments' days read the operations of their date.
    const DateTime day = DateTime::today().addDays(-19);
    waitForStart();
    int inserted = 0;
    QElapsedTimer clock;
    clock.start();
    for (; clock.elapsed() < seconds() * 1000; ++inserted) cashday::bareInsert(contract, day);
    std::printf("done %d %lld 0 0 0 0 0\n", inserted, static_cast<long long>(clock.elapsed()));
    std::fflush(stdout);
    return 0;
}

// ---- the office: the server, its database and the runs -------------------------------------------

struct Office {
    tolvtest::PrivateServer server;
    QString url;
    QStringList logins;
    QString password = tolvtest::PrivateServer::newPassword();
    std::vector<int> branches;  // the current branch first
};

std::unique_ptr<Office> office;

void exec(fb::Database& db, const QString& sql) {
    fb::Transaction t(&db);
    t.start();
    fb::Statement st(&t);
    st.setSql(sql);
    st.execute();
    t.commit();
}

void makeOffice() {
    office = std::make_unique<Office>();
    if (!office->server.started()) throw std::runtime_error(office->server.error().toStdString());
    office->url =
        office->server.placeDatabase(tolvtest::TestDatabase::prepared(false), QStringLiteral("office.fdb"));
    if (office->url.isEmpty()) throw std::runtime_error("the database was not placed on the server");
    if (qgetenv("TOLV_BENCH_FORCED_WRITES") == "1") {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
        env.insert(QStringLiteral("ISC_PASSWORD"), tolvtest::PrivateServer::sysdbaPassword());
        QProcess gfix;
        gfix.setProcessEnvironment(env);
        gfix.start(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("sync"), office->url});
        if (!gfix.waitForFinished(60000) || gfix.exitCode() != 0) throw std::runtime_error("gfix failed");
    }
    fb::Database owner(office->url);
    owner.setUserName(QStringLiteral("SYSDBA"));
    owner.setPassword(tolvtest::PrivateServer::sysdbaPassword());
    owner.open();
    {
        fb::Transaction t(&owner);
        t.start();
        fb::Statement st(&t);
        st.setSql(QStringLiteral("select ID from DIR_FILIAL where IS_CURENT = 1"));
        st.execute();
        if (!st.fetch()) throw std::runtime_error("no current branch");
        office->branches.push_back(st.value(0).toInt());
        t.commit();
    }
    for (int b = 1; b < kMaxWorkstations; ++b) {
        const int id = 900 + b;
        exec(owner, QStringLiteral("insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT) values (%1, %1, "
                                   "'Філія %1', 0)")
                        .arg(id));
        office->branches.push_back(id);
    }
    // Each branch's contracts of twenty days ago, with a storage fee by the day, so that a payment of 117.00
    // splits into interest, storage and principal as a cashier's payment does; the yardstick's contracts.
    const QString dated = DateTime::today().addDays(-20).date().toString(QStringLiteral("yyyy-MM-dd"));
    for (int b = 0; b < kMaxWorkstations; ++b) {
        fb::runScript(owner, QStringLiteral(R"(
set term ^ ;
execute block as declare i integer = 0;
begin
  if (not exists(select * from CLIENTS where CLIENT_ID = 1)) then
    insert into CLIENTS (CLIENT_ID, CLIENT_NAME) values (1, 'Клієнтенко Петро');
  while (i < %1) do begin
    insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_STATE, CONTRACT_NUM, FILIAL_ID)
      values (%2 + :i, 1, date '%3', 0, '%4.' || :i, %4);
    insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS, DEPOSIT_PERC, PENALTY_PERC,
      SUBJECT_PRICE, DEPOSIT_TYPE, STORAGE_TYPE, STORAGE_VAL) values (%2 + :i, 5000000, 30, 1500, 100, 7500000, 1,
      1, 100);
    i = i + 1;
  end
end^
set term ; ^
)")
                                 .arg(kContractsPerBranch)
                                 .arg(contractId(b, 0))
                                 .arg(dated)
                                 .arg(office->branches[b]));
    }
    exec(owner, QStringLiteral("insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT) values (%1, %1, "
                               "'Філія %1', 0)")
                    .arg(kYardstickBranch));
    for (int w = 0; w < kMaxWorkstations; ++w) {
        exec(owner, QStringLiteral("insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, "
                                   "CONTRACT_STATE, CONTRACT_NUM, FILIAL_ID) values (%1, 1, date '%2', 0, "
                                   "'Y.%1', %3)")
                        .arg(yardstickContract(w))
                        .arg(dated)
                        .arg(kYardstickBranch));
        exec(owner,
             QStringLiteral("insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS) values "
                            "(%1, 5000000, 30)")
                 .arg(yardstickContract(w)));
    }
    // The two formula services of a payment, the types every branch charges.
    for (const auto& [name, formula] : {std::pair{"Оцінка", "OP_SUM*0.01"}, std::pair{"Довідка", "5"}})
        exec(owner,
             QStringLiteral("insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT, FORMULA, IS_ACTIVE, "
                            "ARTICLE_NUM) values (gen_id(GEN_DIR_ADD_SERVICES_ID, 1), '%1', 1, '%2', 1, "
                            "91)")
                 .arg(QString::fromUtf8(name), QString::fromLatin1(formula)));
    // The cashiers: server users with the cashier's role, and the program's users of their logins.
    for (int w = 1; w <= kMaxWorkstations; ++w) {
        const QString login = QStringLiteral("KASSA%1").arg(w);
        exec(owner, QStringLiteral("create user %1 password '%2'").arg(login, office->password));
        exec(owner, QStringLiteral("grant AGENTROLE to %1").arg(login));
        exec(owner,
             QStringLiteral("insert into AGENTS (AGENT_ID, AGENT_NAME, AGENT_LOGIN, GROUP_ID) values (%1, "
                            "'Касир %2', '%3', 0)")
                 .arg(100 + w)
                 .arg(w)
                 .arg(login));
        office->logins << login;
    }
    owner.close();
}

struct Outcome {
    int done = 0;
    qint64 elapsed = 0;
    int refused = 0;
    qint64 dayWorst = 0, dayTotal = 0, typeWorst = 0, typeTotal = 0;
};

// Starts the workstations, lets them go at once, and sums what they report.
Outcome runWorkstations(const std::vector<QStringList>& arguments, const QString& password) {
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const QStringList& args : arguments) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TOLV_BENCH_PASSWORD"), password);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(programPath, args);
        processes.push_back(std::move(p));
    }
    for (auto& p : processes) {
        if (!p->waitForReadyRead(120000) || p->readLine().trimmed() != "ready")
            throw std::runtime_error("a workstation did not start");
    }
    for (auto& p : processes) {
        p->write("go\n");
        p->waitForBytesWritten();
    }
    Outcome sum;
    for (auto& p : processes) {
        if (!p->waitForFinished((seconds() + 120) * 1000) || p->exitCode() != 0)
            throw std::runtime_error("a workstation failed");
        const QList<QByteArray> f = p->readAllStandardOutput().trimmed().split(' ');
        if (f.size() != 8 || f[0] != "done") throw std::runtime_error("a workstation reported nothing");
        sum.done += f[1].toInt();
        sum.elapsed = std::max(sum.elapsed, f[2].toLongLong());
        sum.refused += f[3].toInt();
        sum.dayWorst = std::max(sum.dayWorst, f[4].toLongLong());
        sum.dayTotal += f[5].toLongLong();
        sum.typeWorst = std::max(sum.typeWorst, f[6].toLongLong());
        sum.typeTotal += f[7].toLongLong();
    }
    return sum;
}

// Arguments: workstations, and 1 when each is in a branch of its own.
void BM_WorkstationsPaying(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool spread = state.range(1) == 1;
    if (!office) makeOffice();
    for (auto _ : state) {
        std::vector<QStringList> paying, bare;
        for (int w = 0; w < n; ++w) {
            // One branch: the workstations share its contracts by turns; spread: each pays its branch's.
            const int branch = spread ? w : 0;
            const int first = contractId(branch, spread ? 0 : w);
            const int step = spread ? 1 : n;
            paying.push_back({QStringLiteral("--paying"), office->url, office->logins[w],
                              QString::number(first), QString::number(step),
                              QString::number(kContractsPerBranch / step)});
            bare.push_back({QStringLiteral("--bare"), office->url, QString::number(yardstickContract(w))});
        }
        const Outcome payments = runWorkstations(paying, office->password);
        const Outcome inserts = runWorkstations(bare, tolvtest::PrivateServer::sysdbaPassword());
        state.SetIterationTime(static_cast<double>(payments.elapsed) / 1000);
        const double perSecond = payments.done * 1000.0 / std::max<qint64>(payments.elapsed, 1);
        const double insertsPerSecond = inserts.done * 1000.0 / std::max<qint64>(inserts.elapsed, 1);
        state.counters["payments_per_s"] = perSecond;
        state.counters["bare_inserts_per_s"] = insertsPerSecond;
        state.counters["payments_to_inserts"] = perSecond / insertsPerSecond;
        state.counters["refused"] = payments.refused;
        state.counters["worst_day_wait_ms"] = static_cast<double>(payments.dayWorst);
        state.counters["day_wait_ms_per_payment"] =
            static_cast<double>(payments.dayTotal) / std::max(payments.done, 1);
        state.counters["worst_type_wait_ms"] = static_cast<double>(payments.typeWorst);
        state.counters["type_wait_ms_total"] = static_cast<double>(payments.typeTotal);
    }
    state.counters["forced_writes"] = qgetenv("TOLV_BENCH_FORCED_WRITES") == "1" ? 1 : 0;
}
BENCHMARK(BM_WorkstationsPaying)
    ->ArgNames({"workstations", "branches_apart"})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Args({4, 0})
    ->Args({4, 1})
    ->Args({8, 0})
    ->Args({8, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    benchdb::prepareEnvironment();
    programPath = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (argc > 1 && (std::string(argv[1]) == "--paying" || std::string(argv[1]) == "--bare")) {
        QStringList args;
        for (int i = 2; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
        try {
            return std::string(argv[1]) == "--paying" ? payingWorkstation(args) : bareWorkstation(args);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    office.reset();
    return 0;
}
