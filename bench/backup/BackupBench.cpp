// The backup of the 1,000,000-contract database to a finished archive: the backup read through the
// service, the restore (which rebuilds the indexes) and the zip, timed together; against gbak's backup
// of the same database alone. The ratio of the two is printed; the program fails above 4.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "bench/support/Alternate.h"
#include "bench/support/BenchDb.h"
#include "bench/support/MillionContracts.h"
#include "kv_FbDbArchiver.h"
#include "kv_Zipper.h"
#include "platform/fb/Service.h"
#include "tests/support/TestDatabase.h"

namespace {

constexpr double kTargetRatio = 4.0;

QString databasePath;
// Seconds per run of each benchmark, for the ratio.
double archiveSeconds = 0;
double gbakSeconds = 0;

void BM_ArchiveFinished(benchmark::State& state) {
    QTemporaryDir backup;
    QElapsedTimer clock;
    qint64 spent = 0;
    qint64 archiveSize = 0;
    for (auto _ : state) {
        clock.start();
        bool turnComp = false;
        const bool done = ufb::DbArchiver(databasePath, backup.path()).doArchiveDbFile(turnComp);
        spent += clock.elapsed();
        state.PauseTiming();
        const QStringList archives = QDir(backup.path()).entryList({QStringLiteral("*.zip")}, QDir::Files);
        if (!done || archives.size() != 1) {
            state.SkipWithError("no archive was written");
            break;
        }
        archiveSize = QFileInfo(backup.filePath(archives.front())).size();
        QFile::remove(backup.filePath(archives.front()));
        state.ResumeTiming();
    }
    archiveSeconds = spent / 1000.0 / std::max<benchmark::IterationCount>(1, state.iterations());
    state.counters["archive_MB"] = archiveSize / 1e6;
}
BENCHMARK(BM_ArchiveFinished)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();

// gbak's backup of the database into the file; the error text when it failed.
QString runGbak(const QString& gbak, const QString& file) {
    QProcess p;
    p.start(gbak,
            {QStringLiteral("-b"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), databasePath, file});
    if (p.waitForFinished(-1) && p.exitCode() == 0) return QString();
    return QString::fromLocal8Bit(p.readAllStandardError()) + QStringLiteral(" (gbak failed)");
}

void BM_GbakBackupAlone(benchmark::State& state) {
    const QString gbak = QStandardPaths::findExecutable(QStringLiteral("gbak"));
    if (gbak.isEmpty()) {
        state.SkipWithError("gbak is not installed");
        return;
    }
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("zarvel.fbk"));
    QElapsedTimer clock;
    qint64 spent = 0;
    for (auto _ : state) {
        clock.start();
        const QString failure = runGbak(gbak, file);
        spent += clock.elapsed();
        state.PauseTiming();
        if (!failure.isEmpty()) {
            state.SkipWithError(failure.toLocal8Bit().constData());
            break;
        }
        QFile::remove(file);
        state.ResumeTiming();
    }
    gbakSeconds = spent / 1000.0 / std::max<benchmark::IterationCount>(1, state.iterations());
}
BENCHMARK(BM_GbakBackupAlone)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();

// One finished archive into the folder, removed again; false when none was written.
bool archiveOnce(const QString& folder) {
    bool turnComp = false;
    const bool done = ufb::DbArchiver(databasePath, folder).doArchiveDbFile(turnComp);
    for (const QString& zip : QDir(folder).entryList({QStringLiteral("*.zip")}, QDir::Files))
        QFile::remove(folder + u'/' + zip);
    return done;
}

// Alternated rounds: the finished archive against gbak's backup alone, median of the rounds' ratios.
void BM_ArchiveAgainstGbak(benchmark::State& state) {
    const QString gbak = QStandardPaths::findExecutable(QStringLiteral("gbak"));
    if (gbak.isEmpty()) {
        state.SkipWithError("gbak is not installed");
        return;
    }
    QTemporaryDir backup;
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("zarvel.fbk"));
    bool failed = false;
    for (auto _ : state) {
        const benchalt::Figures f = benchalt::alternate(
            benchalt::rounds(), [&] { failed = !archiveOnce(backup.path()) || failed; },
            [&] {
                if (!runGbak(gbak, file).isEmpty()) failed = true;
                QFile::remove(file);
            });
        benchalt::report(state, f, "archive", "gbak");
    }
    if (failed) state.SkipWithError("an archive or a gbak backup failed");
}
BENCHMARK(BM_ArchiveAgainstGbak)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The archive's steps one after the other, as the archiver took them before the backup streamed into
// the restore: the service's backup into a file, the restore from that file, the zip read back.
void sequentialArchive(const QString& folder) {
    const QString fbk = folder + QStringLiteral("/seq.fbk");
    const QString copy = folder + QStringLiteral("/zarvel.fdb");
    {
        QFile out(fbk);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        fb::Service service;
        service.attach();
        service.backup(databasePath, [&](const char* data, qsizetype size) { out.write(data, size); });
    }
    {
        fb::Service service;
        service.attach();
        service.restore(fbk, copy);
    }
    QFile::remove(fbk);
    const QString zip = folder + QStringLiteral("/seq.zip");
    Zipper::writeArchive(copy, zip, [](int) { return true; });
    if (!Zipper::verifyArchive(zip, QStringLiteral("zarvel.fdb"), QFileInfo(copy).size()))
        throw std::runtime_error("the sequential archive does not read back");
    QFile::remove(copy);
    QFile::remove(zip);
}

// Alternated rounds: the archive against the same steps taken one after the other.
void BM_ArchiveAgainstSequentialSteps(benchmark::State& state) {
    QTemporaryDir backup;
    QTemporaryDir work;
    bool failed = false;
    for (auto _ : state) {
        const benchalt::Figures f = benchalt::alternate(
            benchalt::rounds(), [&] { failed = !archiveOnce(backup.path()) || failed; },
            [&] { sequentialArchive(work.path()); });
        benchalt::report(state, f, "archive", "sequential");
    }
    if (failed) state.SkipWithError("an archive failed");
}
BENCHMARK(BM_ArchiveAgainstSequentialSteps)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The three steps of the archive one by one, to see where its time goes: each makes the next one's input.
QTemporaryDir* steps = nullptr;

void BM_StepServiceBackup(benchmark::State& state) {
    const QString file = steps->filePath(QStringLiteral("zarvel.fbk"));
    for (auto _ : state) {
        QFile out(file);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        fb::Service service;
        service.attach();
        service.backup(databasePath, [&](const char* data, qsizetype size) { out.write(data, size); });
    }
    state.counters["backup_MB"] = QFileInfo(file).size() / 1e6;
}
BENCHMARK(BM_StepServiceBackup)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_StepRestore(benchmark::State& state) {
    const QString copy = steps->filePath(QStringLiteral("copy.fdb"));
    for (auto _ : state) {
        fb::Service service;
        service.attach();
        service.restore(steps->filePath(QStringLiteral("zarvel.fbk")), copy);
    }
    state.counters["restored_MB"] = QFileInfo(copy).size() / 1e6;
}
BENCHMARK(BM_StepRestore)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// gbak's own restore of the same backup file, beside the service's: what the restore step costs alone.
void BM_StepGbakRestore(benchmark::State& state) {
    const QString gbak = QStandardPaths::findExecutable(QStringLiteral("gbak"));
    if (gbak.isEmpty()) {
        state.SkipWithError("gbak is not installed");
        return;
    }
    const QString copy = steps->filePath(QStringLiteral("gbak_copy.fdb"));
    for (auto _ : state) {
        QFile::remove(copy);
        QProcess p;
        p.start(gbak, {QStringLiteral("-c"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                       steps->filePath(QStringLiteral("zarvel.fbk")), copy});
        if (!p.waitForFinished(-1) || p.exitCode() != 0) {
            state.SkipWithError(p.readAllStandardError().constData());
            break;
        }
    }
    QFile::remove(copy);
}
BENCHMARK(BM_StepGbakRestore)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_StepZip(benchmark::State& state) {
    for (auto _ : state) {
        Zipper::writeArchive(steps->filePath(QStringLiteral("copy.fdb")),
                             steps->filePath(QStringLiteral("copy.zip")), [](int) { return true; });
    }
}
BENCHMARK(BM_StepZip)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchdb::prepareEnvironment();
    benchmark::Initialize(&argc, argv);
    tolvtest::TestDatabase db;
    // TOLV_BENCH_DATABASE names a database file made earlier (a copy of it is used), which saves
    // building one for each run; TOLV_BENCH_CONTRACTS makes a smaller database of the same mix (the
    // ratio is what counts) and TOLV_BENCH_KEEP keeps a copy of what was built under that name.
    const char* given = std::getenv("TOLV_BENCH_DATABASE");
    databasePath = db.path();
    if (given && *given) {
        db.db().close();
        QFile::remove(databasePath);
        if (!QFile::copy(QString::fromLocal8Bit(given), databasePath)) {
            std::fprintf(stderr, "cannot copy %s\n", given);
            return 2;
        }
        QFile::setPermissions(databasePath, QFile::ReadOwner | QFile::WriteOwner);
        std::printf("database copied from %s\n", given);
    } else {
        const char* wanted = std::getenv("TOLV_BENCH_CONTRACTS");
        const int contracts =
            wanted && std::atoi(wanted) > 0 ? std::atoi(wanted) : benchdb::kMillionContracts;
        benchdb::fillMillionContracts(db.db(), contracts);
        std::printf("contracts: %d\n", contracts);
        // The engine opens a file for one process at a time: gbak gets it only once this one lets go.
        db.db().close();
        const char* keep = std::getenv("TOLV_BENCH_KEEP");
        if (keep && *keep) QFile::copy(databasePath, QString::fromLocal8Bit(keep));
    }
    std::printf("database: %.1f MB\n", QFileInfo(databasePath).size() / 1e6);
    QTemporaryDir stepFiles;
    steps = &stepFiles;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (archiveSeconds <= 0 || gbakSeconds <= 0) return 0;
    const double ratio = archiveSeconds / gbakSeconds;
    std::printf("finished archive %.2f s, gbak -b alone %.2f s: %.2f x (target at most %.0f x)\n",
                archiveSeconds, gbakSeconds, ratio, kTargetRatio);
    return ratio <= kTargetRatio ? 0 : 1;
}
