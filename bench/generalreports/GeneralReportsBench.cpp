// The general report and the management report of a month as the program makes them (read, laid out into
// pages and written as PDF, the viewer not started), over a copy of a database made beforehand, each
// against the bare yardstick of the same month: a plain read of its operations, alternated with it.
//   TOLV_BENCH_DATABASE=FILE   the database (required, e.g. tolvanix-busyoffice's); a copy is used, with
//                              forced writes on unless TOLV_BENCH_FORCED_WRITES=0
//   TOLV_BENCH_MONTH=YYYY-MM   the month (default: the last whole one by the latest contract's day)
//   TOLV_BENCH_ROUNDS=N        alternated rounds per figure (default 5)
// The reports' pages and totals are printed once before the benchmarks, to compare two builds by.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "PenaltyReportsData.h"
#include "Repmgr.h"
#include "bench/support/Alternate.h"
#include "bench/support/BenchDb.h"
#include "bench/support/GivenDatabase.h"
#include "dm_Reps.h"
#include "kv_MainDb.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "platform/os/Program.h"
#include "platform/preport/Report.h"
#include "tests/support/OwnSettingsFile.h"
#include "tests/support/TestDatabase.h"
#include "u_PercCalc.h"

using core::DateTime;

namespace {

DateTime periodBegin;
DateTime periodEnd;
QTemporaryDir* output = nullptr;

QString pdfPath(const char* name) {
    return output->filePath(QString::fromLatin1(name) + QStringLiteral(".pdf"));
}

// What the main window's "Общий отчет" does before it starts the viewer: the rows of every branch, the
// figures served while the template is laid out, the pages written.
int generalReport() {
    TolvLogic::PercCalc::scClearCache(-1);
    TolvReports::TDMReps module;
    TolvReports::RepGeneral general(periodBegin, periodEnd, 0, module.genReportQuery, module.newGenReport);
    fb::Query& rows = module.genReportQuery;
    rows.close();
    rows.setTransaction(TolvMain::getSelectTransact());
    rows.setParam(QStringLiteral("START_DATE"), periodBegin);
    rows.setParam(QStringLiteral("END_DATE"), periodEnd);
    rows.setParam(QStringLiteral("FILIAL_ID"), 0);
    rows.open();
    TolvReports::loadReportTemplate(module.newGenReport,
                                    TolvReports::reportTemplatePath(QStringLiteral("genReport.prt")), 1);
    module.newGenReport.bindDataset(QStringLiteral("genReportQuery"), rows);
    if (!module.newGenReport.prepare()) throw std::runtime_error("the general report was not laid out");
    module.newGenReport.savePdf(pdfPath("general"));
    return module.newGenReport.pageCount();
}

// The period reports window's "Управленческий отчёт" of every branch, as its window prepares it.
int managementReport() {
    TolvReports::PenaltyReportsData reports;
    reports.loadTemplates(QStringLiteral(":/reports"), 1);
    preport::Report& report =
        reports.build(TolvReports::PeriodReport::Manager,
                      {.begin = periodBegin, .end = periodEnd, .filialId = 0, .language = 1});
    if (!report.prepare()) throw std::runtime_error("the management report was not laid out");
    report.savePdf(pdfPath("management"));
    return report.pageCount();
}

int readOperations() {
    return benchdb::readOperations(periodBegin, periodEnd);
}

void BM_GeneralReportAgainstOperationsRead(benchmark::State& state) {
    for (auto _ : state) {
        const benchalt::Figures f = benchalt::alternate(
            benchalt::rounds(), [] { benchmark::DoNotOptimize(generalReport()); },
            [] { benchmark::DoNotOptimize(readOperations()); }, benchalt::Clock::Cpu);
        benchalt::report(state, f, "report", "read");
    }
}
BENCHMARK(BM_GeneralReportAgainstOperationsRead)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_ManagementReportAgainstOperationsRead(benchmark::State& state) {
    for (auto _ : state) {
        const benchalt::Figures f = benchalt::alternate(
            benchalt::rounds(), [] { benchmark::DoNotOptimize(managementReport()); },
            [] { benchmark::DoNotOptimize(readOperations()); }, benchalt::Clock::Cpu);
        benchalt::report(state, f, "report", "read");
    }
}
BENCHMARK(BM_ManagementReportAgainstOperationsRead)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void choosePeriod() {
    const QByteArray asked = qgetenv("TOLV_BENCH_MONTH");
    int year = 0, month = 0;
    if (!asked.isEmpty()) {
        std::sscanf(asked.constData(), "%d-%d", &year, &month);
    } else {
        ufb::AutoQuery q(QStringLiteral("select max(CONTRACT_DATE) as D from PENALTY_CONTRACTS"), nullptr);
        q->open();
        // The last whole month by the latest contract's day.
        const QDate latest = q.getFields(QStringLiteral("D")).toDateTime().date();
        QDate first(latest.year(), latest.month(), 1);
        if (latest.addDays(1).month() == latest.month()) first = first.addMonths(-1);
        year = first.year();
        month = first.month();
    }
    periodBegin = DateTime::encode(year, month, 1);
    periodEnd = DateTime::fromDate(periodBegin.date().addMonths(1).addDays(-1));
}

}  // namespace

int main(int argc, char** argv) {
    benchdb::prepareEnvironment();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    output = &dir;
    const std::optional<benchdb::GivenCopy> copy =
        benchdb::copyGivenDatabase("bench_generalreports", dir, QStringLiteral("office.fdb"));
    if (!copy) return 2;
    const QString& path = copy->path;
    const bool forced = copy->forcedWrites;
    tolvtest::OwnSettingsFile settings("[LANG_MASTER]\r\ninterfeyce_lang=1\r\n");
    benchdb::installReportTemplates(os::programDir(), QStringLiteral(TOLV_REPORT_TEMPLATES));
    tolvtest::ProgramConnection connection(path, QStringLiteral("SYSDBA"), QString());
    fb::Transaction select(&connection.db());
    select.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                      QStringLiteral("nowait"), QStringLiteral("read")});
    TolvMain::setSelectTransact(&select);
    choosePeriod();
    std::printf("forced writes: %s; month %s .. %s; %d operations\n", forced ? "on" : "off",
                qPrintable(periodBegin.date().toString(Qt::ISODate)),
                qPrintable(periodEnd.date().toString(Qt::ISODate)), readOperations());
    std::fflush(stdout);
    std::printf("general report: %d pages\n", generalReport());
    std::fflush(stdout);
    std::printf("management report: %d pages\n", managementReport());
    std::fflush(stdout);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TolvMain::setSelectTransact(nullptr);
    return 0;
}
