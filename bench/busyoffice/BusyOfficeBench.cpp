// The program on a busy office's quarter, half year and year (tolvanix-busyoffice's databases, 137 new
// contracts a day, forced writes on): the contract list's first screen, a payment, the book of
// operations of the last whole month, the regulatory report's figures of the last whole quarter and
// the backup archive beside gbak's backup alone, with each figure's growth from the quarter to the year.
// The databases are made once and kept under the build tree (TOLV_BENCH_OFFICE_DIR elsewhere);
// TOLV_BENCH_OFFICE=quarter,year picks sizes, TOLV_BENCH_OFFICE_PARTS=list,payment,book,zvit,backup the
// figures, TOLV_BENCH_OFFICE_PDF=DIR keeps each book of operations printed (book-<size>.pdf).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "BusyOffice.h"
#include "PenaltyContracts.h"
#include "Repmgr.h"
#include "Resultscalculatorunit.h"
#include "U_LoggedUser.h"
#include "Warrantcalculation.h"
#include "bench/support/Alternate.h"
#include "bench/support/BenchDb.h"
#include "bench/support/CashDay.h"
#include "bench/support/GivenDatabase.h"
#include "dm_Reps.h"
#include "kv_FbDbArchiver.h"
#include "kv_FbQueryGod.h"
#include "kv_MainDb.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/preport/Report.h"
#include "tests/support/OwnSettingsFile.h"
#include "tests/support/TestDatabase.h"
#include "u_AddServices.h"
#include "u_OperationPayment.h"
#include "u_VersionConfig.h"
#include "u_accruals.h"

using core::DateTime;
using namespace TolvLogic;

namespace {

struct Size {
    const char* name;
    int days;
};
const Size kSizes[] = {{"quarter", 91}, {"half", 182}, {"year", 365}};

// Seconds of each figure by size, for the growth printed at the end.
std::map<std::string, std::map<std::string, double>> figures;

QStringList chosen(const char* variable) {
    const QString set = qEnvironmentVariable(variable);
    return set.isEmpty() ? QStringList() : set.split(u',', Qt::SkipEmptyParts);
}

bool partChosen(const char* part) {
    const QStringList parts = chosen("TOLV_BENCH_OFFICE_PARTS");
    return parts.isEmpty() || parts.contains(QString::fromLatin1(part));
}

QString cacheDir() {
    const QString set = qEnvironmentVariable("TOLV_BENCH_OFFICE_DIR");
    return set.isEmpty() ? QStringLiteral(TOLV_BENCH_OFFICE_CACHE) : set;
}

// The size's database, made on first use under a name that says how it was made; a half-made file is
// never taken for a finished one.
QString database(const Size& size) {
    busyoffice::Options options;
    options.days = size.days;
    options.dbDir = QStringLiteral(TOLV_SOURCE_DIR) + QStringLiteral("/db");
    const QString path = QDir(cacheDir())
                             .filePath(QStringLiteral("office-%1-days-%2-a-day-seed-%3-v%4.fdb")
                                           .arg(options.days)
                                           .arg(options.contractsPerDay)
                                           .arg(options.seed)
                                           .arg(busyoffice::kVersion));
    if (QFileInfo::exists(path)) return path;
    const QString making = path + QStringLiteral(".making");
    QFile::remove(making);
    QElapsedTimer clock;
    clock.start();
    const busyoffice::Counts c = busyoffice::generate(making, options);
    if (!QFile::rename(making, path)) throw std::runtime_error("cannot rename the made database");
    std::printf("made %s in %.0f s: %d contracts, %d operations\n", path.toLocal8Bit().constData(),
                clock.elapsed() / 1000.0, c.contracts, c.operations);
    return path;
}

QDate lastDay(const Size& size) {
    return busyoffice::Options().start.addDays(size.days - 1);
}

// The last month, or quarter, that ends by the database's last day.
std::pair<QDate, QDate> lastWhole(const Size& size, int months) {
    const QDate last = lastDay(size);
    QDate begin(last.year(), (last.month() - 1) / months * months + 1, 1);
    if (begin.addMonths(months).addDays(-1) > last) begin = begin.addMonths(-months);
    return {begin, begin.addMonths(months).addDays(-1)};
}

double seconds(const std::function<void()>& work) {
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.nsecsElapsed() / 1e9;
}

// The first screen of the main list with the debts of its 100 rows, none cached.
void firstScreen() {
    PercCalc::scClearCache(-1);
    TPenaltyContracts list(nullptr, true);
    list.open();
    data::Dataset& ds = *list.getDataSet();
    int rows = 0;
    long long sum = 0;
    for (ds.first(); !ds.eof() && rows < 100; ds.next(), ++rows)
        sum += ds.fieldByName(QStringLiteral("DEPOSIT_SUM_DEBT")).asInteger();
    benchmark::DoNotOptimize(sum);
    if (rows != 100) throw std::runtime_error("short first screen");
}

// A payment on the last day on the oldest open contract that owes at least the sum, through the operation
// dialog's logic; it is taken away again afterwards, untimed.
double payment(const Size& size) {
    ufb::AutoQuery q(
        QStringLiteral("select first 50 C.CONTRACT_ID from PENALTY_CONTRACTS C join DIR_FILIAL F on "
                       "F.ID = C.FILIAL_ID and F.IS_CURENT = 1 where C.CONTRACT_STATE = 0 order "
                       "by C.CONTRACT_ID"),
        nullptr);
    q->open();
    TVersionConfig config(TolvMain::getZarvelDb(), true);
    for (; !q->eof(); q->next()) {
        const int contract = q->fieldByName(QStringLiteral("CONTRACT_ID")).asInteger();
        PercCalc::scClearCache(-1);
        int saved = 0;
        const double spent = seconds([&] {
            OperationPayment pay(config.getDatabase(), config.getOperations(), config.getContracts());
            pay.open(contract, -1, DateTime::fromDate(lastDay(size)), nullptr);
            try {
                pay.setSum(117.00);
            } catch (const core::Exception&) {
                return;  // owes less: the next one
            }
            if (pay.save() != OperationPayment::SaveResult::Saved)
                throw std::runtime_error("payment not saved");
            saved = pay.savedOpId();
        });
        if (saved == 0) continue;
        cashday::undo(saved);
        return spent;
    }
    throw std::runtime_error("no open contract owes the payment's sum");
}

// The book of operations of the month laid out into its pages and printed, as its window does before
// it starts the viewer.
double bookOfOperations(const Size& size) {
    const auto [begin, end] = lastWhole(size, 1);
    TolvReports::TDMReps module;
    preport::Report report;
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("book.pdf"));
    PercCalc::scClearCache(-1);
    auto& f = figures[size.name];
    const double cpu = benchalt::now(benchalt::Clock::Cpu);
    const double spent = seconds([&] {
        f["book_read_s"] = seconds([&] {
            TolvReports::RepBookOps::prepare(&report, module.mBO1, module.mBO2, DateTime::fromDate(begin),
                                             DateTime::fromDate(end), 0);
        });
        report.bindDataset(QStringLiteral("mBO1"), module.mBO1);
        report.bindDataset(QStringLiteral("mBO2"), module.mBO2);
        f["book_layout_s"] = seconds([&] {
            if (!report.prepare()) throw std::runtime_error("the book of operations was not laid out");
        });
        f["book_pdf_s"] = seconds([&] { report.savePdf(pdf); });
    });
    // This process's CPU, the embedded engine's included: on a loaded machine the wall time is mostly
    // waiting for a core.
    f["book_cpu_s"] = benchalt::now(benchalt::Clock::Cpu) - cpu;
    const QString keep = qEnvironmentVariable("TOLV_BENCH_OFFICE_PDF");
    if (!keep.isEmpty()) {
        QDir().mkpath(keep);
        const QString kept =
            QDir(keep).filePath(QStringLiteral("book-%1.pdf").arg(QString::fromLatin1(size.name)));
        QFile::remove(kept);
        QFile::copy(pdf, kept);
    }
    std::printf("%s: book of operations %s..%s, %d contracts, %d pages\n", size.name,
                begin.toString(Qt::ISODate).toLatin1().constData(),
                end.toString(Qt::ISODate).toLatin1().constData(), module.mBO1.recordCount(),
                report.pageCount());
    return spent;
}

// The regulatory report's figures of the quarter.
double regulatoryReport(const Size& size) {
    const auto [begin, end] = lastWhole(size, 3);
    PercCalc::scClearCache(-1);
    TolvZvit::ResultsCalulator calc;
    return seconds([&] { calc.calc(DateTime::fromDate(begin), DateTime::fromDate(end)); });
}

// The finished archive and gbak's backup alone, of the closed database.
std::pair<double, double> backup(const QString& path) {
    QTemporaryDir folder;
    const double archive = seconds([&] {
        bool turnComp = false;
        if (!ufb::DbArchiver(path, folder.path()).doArchiveDbFile(turnComp))
            throw std::runtime_error("no archive was written");
    });
    const QString gbak = QStandardPaths::findExecutable(QStringLiteral("gbak"));
    if (gbak.isEmpty()) return {archive, 0};
    const double alone = seconds([&] {
        QProcess p;
        p.start(gbak, {QStringLiteral("-b"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), path,
                       folder.filePath(QStringLiteral("gbak.fbk"))});
        if (!p.waitForFinished(-1) || p.exitCode() != 0) throw std::runtime_error("gbak -b failed");
    });
    return {archive, alone};
}

void BM_Office(benchmark::State& state, Size size) {
    const QString path = database(size);
    auto& f = figures[size.name];
    for (auto _ : state) {
        {
            tolvtest::ProgramConnection connection(path, QStringLiteral("SYSDBA"), QString());
            fb::Transaction select(&connection.db());
            select.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                              QStringLiteral("nowait"), QStringLiteral("read")});
            TolvMain::setSelectTransact(&select);
            if (partChosen("list")) f["list_first_screen_s"] = seconds(firstScreen);
            if (partChosen("payment")) f["payment_s"] = payment(size);
            if (partChosen("book")) f["book_of_operations_s"] = bookOfOperations(size);
            if (partChosen("zvit")) f["regulatory_quarter_s"] = regulatoryReport(size);
            TolvMain::setSelectTransact(nullptr);
        }
        if (partChosen("backup")) {
            const auto [archive, alone] = backup(path);
            f["backup_archive_s"] = archive;
            f["gbak_b_s"] = alone;
        }
    }
    for (const auto& [name, value] : f) state.counters[name] = value;
    state.counters["MB"] = QFileInfo(path).size() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    benchdb::prepareEnvironment();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    tolvtest::OwnSettingsFile settings(
        "[LANG_MASTER]\r\ninterfeyce_lang=1\r\n[FISCAL_MARIYA]\r\nFRisEnabled=0\r\n[Reports]\r\nVIEWER=/bin/"
        "true\r\n");
    benchdb::installReportTemplates(os::programDir(), QStringLiteral(TOLV_REPORT_TEMPLATES));
    ui::ScriptedDialogs boxes;
    ui::ScopedDialogs boxScope(&boxes);
    TolvMain::VuxSecur::setLoginHook([] { return TolvMain::VuxSecur::Login{QStringLiteral("SYSDBA"), {}}; });
    installWarrantCalculation();
    installServicesFactory();
    TolvZvit::ResultsCalulator::setAccrualTotals(&TolvReports::RepAccruals::calcTotals);
    const QStringList sizes = chosen("TOLV_BENCH_OFFICE");
    for (const Size& size : kSizes) {
        if (!sizes.isEmpty() && !sizes.contains(QString::fromLatin1(size.name))) continue;
        benchmark::RegisterBenchmark((std::string("BM_Office/") + size.name).c_str(), BM_Office, size)
            ->Iterations(1)
            ->Unit(benchmark::kSecond)
            ->UseRealTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (figures.count("quarter") && figures.count("year")) {
        std::printf("growth from the quarter to the year:\n");
        for (const auto& [name, year] : figures["year"]) {
            const double quarter = figures["quarter"][name];
            std::printf("  %-24s %8.3f s -> %8.3f s  x%.2f\n", name.c_str(), quarter, year,
                        quarter > 0 ? year / quarter : 0.0);
        }
    }
    TolvZvit::ResultsCalulator::setAccrualTotals({});
    TolvMain::VuxSecur::setLoginHook({});
    return 0;
}
