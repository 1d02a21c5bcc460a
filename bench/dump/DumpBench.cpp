// The accountant's unload of one month over 10,000 contracts with their clients: the six sets built for
// the branch (the debts after every operation and at the period's end among them) and written as the six
// dBase files.
// The writing against a plain loop writing the same bytes, the whole unload against dbfread reading
// the files back (a process of its own): alternated rounds, median ratios.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "ExportDS2dBaseTable.h"
#include "bench/support/Alternate.h"
#include "bench/support/BenchDb.h"
#include "bench/support/DebtContracts.h"
#include "tests/support/OwnSettingsFile.h"
#include "tests/support/TestDatabase.h"
#include "u_DataDump.h"
#include "u_PercCalc.h"
#include "u_filials.h"

using namespace TolvDataDump;

namespace {

// Every contract gets a client of its own with the texts a desk types (Cyrillic and Ukrainian letters,
// addresses and passport lines of their usual lengths) and a note: the clients' file, the largest of
// the unload, is mostly such texts.
void giveClients(fb::Database& db) {
    fb::runScript(db, QStringLiteral(R"(
set term ^ ;
execute block as
  declare i integer = 0;
begin
  while (i < %1) do begin
    insert into CLIENTS (CLIENT_ID, CLIENT_NAME, CLIENT_ADDRESS, CLIENT_PHONE, CLIENT_INFO, CLIENT_INN,
      CLIENT_PASSPORT_SN, CLIENT_PASSPORT_NUM, CLIENT_PASSPORT_INFO, CLIENT_PASSPORT_DATE)
    values (:i + 1, 'Іваненко-Щербатюк Олександр Петрович ' || :i,
      'м. Київ, вул. Велика Васильківська, буд. ' || mod(:i, 150) || ', кв. ' || mod(:i * 7, 300),
      '+38 (044) ' || (1000000 + :i), 'Постійний клієнт, ґудзики та їжачки з 2019 року',
      3000000000 + :i, 'ЄІ', 100000 + :i,
      'Шевченківським РУ ГУ МВС України в м. Києві', '12.03.2005');
    update PENALTY_CONTRACTS set CLIENT_ID = :i + 1, NOTE = 'Золото 585, каблучка з камінцем, вага ' || mod(:i, 20) || ' г'
      where CONTRACT_ID = :i + %2;
    i = i + 1;
  end
end^
set term ; ^
)")
                          .arg(debtdata::kContracts)
                          .arg(debtdata::kFirstId));
}

const QString kKey = QStringLiteral("FILIAL_N");
const QStringList kFiles = {QStringLiteral("CONTRACTS"), QStringLiteral("OPERATIONS"),
                            QStringLiteral("SERVICES"),  QStringLiteral("SALE"),
                            QStringLiteral("DEBT"),      QStringLiteral("CONTR_CLIENTS")};

struct Sets {
    std::vector<std::unique_ptr<DumpData>> all;
    Sets() {
        all.push_back(std::make_unique<DumpContracts>(kKey));
        all.push_back(std::make_unique<DumpOperations>(kKey));
        all.push_back(std::make_unique<DumpServices>(kKey));
        all.push_back(std::make_unique<DumpSales>(kKey));
        all.push_back(std::make_unique<DumpDebts>(kKey));
        all.push_back(std::make_unique<DumpClients>(kKey));
    }
};

// The build as the dialog makes it for one branch and May 2024, the debt cache emptied first.
void build(Sets& sets) {
    TolvLogic::PercCalc::scClearCache(-1);
    const int branch = TolvLogic::FilialsDir::scGetCurentFilialId(true);
    QString ids;
    for (auto& s : sets.all) {
        s->reset();
        s->setPeriod(utl::DateUtl::DateInterval(core::DateTime::encode(2024, 5, 1),
                                                core::DateTime::encode(2024, 5, 31)));
    }
    for (size_t i = 0; i + 1 < sets.all.size(); ++i) {
        sets.all[i]->load(branch, nullptr, 0);
        const QString part = sets.all[i]->getContractIds();
        if (!part.isEmpty()) ids += (ids.isEmpty() ? QString() : QStringLiteral(", ")) + part;
    }
    auto& clients = static_cast<DumpClients&>(*sets.all.back());
    clients.setContractIds(ids);
    clients.load(branch, nullptr, 0);
}

// The first `count` of the six files (the clients' last).
void write(Sets& sets, const QString& folder, size_t count = 6) {
    for (const QString& f : kFiles) QFile::remove(folder + u'/' + f + QStringLiteral(".DBF"));
    const auto code = Dbf::TCodePage::ANSI;
    ExportContracts2DBF contracts(folder, kFiles[0], code, sets.all[0]->getDataSet());
    ExportOperations2DBF operations(folder, kFiles[1], code, sets.all[1]->getDataSet());
    ExportServices2DBF services(folder, kFiles[2], code, sets.all[2]->getDataSet());
    ExportSales2DBF sales(folder, kFiles[3], code, sets.all[3]->getDataSet());
    ExportDebts2DBF debts(folder, kFiles[4], code, sets.all[4]->getDataSet());
    ExportClients2DBF clients(folder, kFiles[5], code, sets.all[5]->getDataSet());
    const std::vector<ExportDS2dBaseTable*> all{&contracts, &operations, &services, &sales, &debts, &clients};
    for (size_t i = 0; i < count; ++i)
        if (!all[i]->exportTable()) throw std::runtime_error("not exported");
}

// The files' bytes written again by a plain loop, with the export's file policy: the older file
// removed, the new one written under a name of its own beside it and renamed over it when closed (no
// sync on either side); record by record through a buffered stream.
void plainWrite(const std::vector<QByteArray>& files, const QString& folder, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const QByteArray& bytes = files[i];
        const QByteArray target = QFile::encodeName(folder + QStringLiteral("/PLAIN%1.DBF").arg(i));
        const QByteArray partial = QFile::encodeName(folder + QStringLiteral("/.PLAIN%1.part.DBF").arg(i));
        std::remove(target.constData());
        std::FILE* out = std::fopen(partial.constData(), "wb");
        if (!out) throw std::runtime_error("cannot write");
        const int header =
            bytes.size() >= 12 ? (quint8(bytes[8]) | quint8(bytes[9]) << 8) : int(bytes.size());
        const int record = bytes.size() >= 12 ? (quint8(bytes[10]) | quint8(bytes[11]) << 8) : 1;
        std::fwrite(bytes.constData(), 1, std::min<qsizetype>(header, bytes.size()), out);
        for (qsizetype at = header; at < bytes.size(); at += record)
            std::fwrite(bytes.constData() + at, 1, std::min<qsizetype>(record, bytes.size() - at), out);
        if (std::fclose(out) != 0 || std::rename(partial.constData(), target.constData()) != 0)
            throw std::runtime_error("cannot write");
    }
}

void dbfreadAll(const QString& folder) {
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral(
                 "import sys, dbfread\n"
                 "for f in sys.argv[1:]:\n"
                 "    for r in dbfread.DBF(f, encoding='cp1251', char_decode_errors='strict'): pass\n"),
             folder + QStringLiteral("/CONTRACTS.DBF"), folder + QStringLiteral("/OPERATIONS.DBF"),
             folder + QStringLiteral("/SERVICES.DBF"), folder + QStringLiteral("/SALE.DBF"),
             folder + QStringLiteral("/DEBT.DBF"), folder + QStringLiteral("/CONTR_CLIENTS.DBF")});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        throw std::runtime_error(p.readAllStandardError().toStdString());
}

void BM_UnloadMonth(benchmark::State& state) {
    QTemporaryDir dir;
    Sets sets;
    for (auto _ : state) {
        build(sets);
        write(sets, dir.path());
    }
    qint64 bytes = 0;
    int rows = 0;
    for (const QString& f : kFiles) bytes += QFileInfo(dir.filePath(f + QStringLiteral(".DBF"))).size();
    for (const auto& s : sets.all) rows += s->getDataSet()->recordCount();
    state.counters["MB"] = bytes / 1e6;
    state.counters["rows"] = rows;
    // TOLV_DUMP_KEEP names a folder that keeps the files, to compare the bytes of two versions.
    if (const char* keep = std::getenv("TOLV_DUMP_KEEP")) {
        QDir().mkpath(QString::fromLocal8Bit(keep));
        for (const QString& f : kFiles) {
            const QString to = QString::fromLocal8Bit(keep) + u'/' + f + QStringLiteral(".DBF");
            QFile::remove(to);
            QFile::copy(dir.filePath(f + QStringLiteral(".DBF")), to);
        }
    }
}
BENCHMARK(BM_UnloadMonth)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The unload's sets built and written once, its files read back into memory: what the writing rounds
// write again.
struct Built {
    QTemporaryDir dir;
    Sets sets;
    std::vector<QByteArray> files;
    Built() {
        build(sets);
        write(sets, dir.path());
        for (const QString& f : kFiles) {
            QFile in(dir.filePath(f + QStringLiteral(".DBF")));
            in.open(QIODevice::ReadOnly);
            files.push_back(in.readAll());
        }
    }
};

// Alternated: the writing of the files against the plain loop writing their bytes (the goal: at most
// 3). A round of each first, untimed, so that both find the page cache and the allocator warm. The
// argument: all six files, or the five without the clients' texts (numbers and dates, the most work
// per byte).
void BM_WritingAgainstPlainLoop(benchmark::State& state) {
    Built built;
    const auto count = static_cast<size_t>(state.range(0));
    write(built.sets, built.dir.path(), count);
    plainWrite(built.files, built.dir.path(), count);
    for (auto _ : state) {
        const benchalt::Figures f = benchalt::alternate(
            benchalt::rounds(), [&] { write(built.sets, built.dir.path(), count); },
            [&] { plainWrite(built.files, built.dir.path(), count); });
        benchalt::report(state, f, "write", "plain_write");
    }
}
BENCHMARK(BM_WritingAgainstPlainLoop)
    ->ArgName("files")
    ->Arg(6)
    ->Arg(5)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// Alternated: the build against dbfread reading the six files back.
void BM_BuildAgainstDbfread(benchmark::State& state) {
    Built built;
    for (auto _ : state) {
        const benchalt::Figures f = benchalt::alternate(
            benchalt::rounds(), [&] { build(built.sets); }, [&] { dbfreadAll(built.dir.path()); });
        benchalt::report(state, f, "build", "dbfread");
    }
}
BENCHMARK(BM_BuildAgainstDbfread)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchdb::prepareEnvironment();
    benchmark::Initialize(&argc, argv);
    tolvtest::OwnSettingsFile settings("[LANG_MASTER]\r\ninterfeyce_lang=1\r\n");
    tolvtest::TestDatabase db;
    debtdata::generate(db.db());
    giveClients(db.db());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
