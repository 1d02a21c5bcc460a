// The head office imports a generated branch file: 2,000 contracts, each with its deposit, two
// operations, two items (one of gold), three services and its import line, and 2,000 cash orders, from
// reading the archive to the commit. First import on a fresh office, and the same file again (every
// document replaces its copy). Reports lines per second.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/support/BenchDb.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "platform/fb/Script.h"
#include "platform/fb/Transaction.h"
#include "platform/os/Program.h"
#include "tests/support/OwnSettingsFile.h"
#include "tests/support/TestDatabase.h"
#include "u_Importer.h"

using namespace ExportImport;

namespace {

// Each contract adds eleven lines to the file and each cash order adds one, so these two counts
// set the size of the import.
constexpr int kContracts = 2000;
constexpr int kOrders = 2000;

// Builds the branch's file in memory as insert statements by section, packs it, and returns the
// number of statements through lineCount, which must not be null.
QByteArray generatedFile(int* lineCount) {
    ExchangeContent content;
    // The header carries the running program's own version, and a period, March 2010, that covers
    // the dates of all the documents below.
    content.header = {os::programVersion(),         QStringLiteral("3"), QStringLiteral("Філія 3"),
                      QStringLiteral("{BRANCH-3}"), QDate(2010, 3, 1),   QDate(2010, 3, 31)};
    // The services below name this entry by its branch ID 1, which office() matches to the
    // office's own service 71.
    content.lines(ExchangeSection::Directory)
        << QStringLiteral("insert into DIR_ADD_SERVICES ( ID,NAME ) values ( '1','Оценка имущества' )");
    QStringList& c = content.lines(ExchangeSection::Contracts);
    // Operations, items and services draw their numbers from this one counter, raised before each
    // use, so none repeats among them. A contract takes seven: the first gets 100001 to 100007,
    // the second starts at 100008.
    int key = 100000;
    for (int id = 1; id <= kContracts; ++id) {
        const QString n = QString::number(id);
        c << QStringLiteral(
                 "insert into PENALTY_CONTRACTS ( CONTRACT_DATE,CONTRACT_ID,CONTRACT_NUM,CONTRACT_STATE,"
                 "ID_NATIVE ) values ( '01.03.2010','%1','3-%1','0','%1' )")
                 .arg(n);
        c << QStringLiteral(
                 "insert into PENALTY_DEPOSITS ( CONTRACT_ID,DEPOSIT_SUM,DEPOSIT_PERC ) values ( "
                 "'%1','100000','15' )")
                 .arg(n);
        // DEPOSIT_ID holds the contract's number, as the deposit line has no ID of its own. The
        // loop index ends up inside the day: 0 gives 10.03.2010, 1 gives 11.03.2010.
        for (int op = 0; op < 2; ++op)
            c << QStringLiteral(
                     "insert into PENALTY_OPERATIONS ( DEPOSIT_ID,ID_NATIVE,OP_DATE,OP_ID,OP_SUM ) values "
                     "( '%1','%2','1%3.03.2010','%2','5000' )")
                     .arg(n)
                     .arg(++key)
                     .arg(op);
        // Kept in a variable because the item and its gold details must carry the same ID; the
        // second item has no such details.
        const int gold = ++key;
        c << QStringLiteral(
                 "insert into SUBJECTS ( ID,ID_CONTRACT,ID_NATIVE,NAME ) values ( '%1','%2','%1','Каблучка' "
                 ")")
                 .arg(gold)
                 .arg(n);
        c << QStringLiteral("insert into SUBJECTS_GOLD ( ID,PROB_NAME,WEIGHT ) values ( '%1','585','3.5' )")
                 .arg(gold);
        c << QStringLiteral(
                 "insert into SUBJECTS ( ID,ID_CONTRACT,ID_NATIVE,NAME ) values ( '%1','%2','%1','Ланцюжок' "
                 ")")
                 .arg(++key)
                 .arg(n);
        for (int s = 0; s < 3; ++s)
            c << QStringLiteral(
                     "insert into ADD_SERVICES ( DATA,ID,ID_NATIVE,ID_OBJ,ID_SERVICE,NAME,PRICE ) values ( "
                     "'01.03.2010','%1','%1','%2','1','Оцінка','1000' )")
                     .arg(++key)
                     .arg(n);
        c << QStringLiteral(
                 "insert into CONTRACT_IMPORT ( CLIENT_NAME,CONTRACT_ID ) values ( 'Клієнт %1','%1' )")
                 .arg(n);
    }
    QStringList& w = content.lines(ExchangeSection::CashBook);
    // The remainder alternates W_TYPE: odd orders get 1, even ones 0, a thousand of each.
    for (int id = 1; id <= kOrders; ++id)
        w << QStringLiteral(
                 "insert into WARRANTES ( ID,ID_NATIVE,NUMBER,W_DATE,W_SUM,W_TYPE ) values ( "
                 "'%1','%1','%1','01.03.2010','100','%2' )")
                 .arg(id)
                 .arg(id % 2);
    *lineCount = 0;
    // 2,000 contracts of 11 lines, 2,000 orders and the one directory line make 24,001.
    for (const QStringList& lines : content.sections) *lineCount += lines.size();
    return packExchangeFile(content);
}

// A fresh office: branch number 3 allowed, its valuation service matched.
std::unique_ptr<tolvtest::TestDatabase> office() {
    // The branch's row ID (5) differs from its number (3): the file's header gives the number,
    // while DIR_CORRESP refers to the row ID.
    auto db = std::make_unique<tolvtest::TestDatabase>();
    fb::runScript(
        db->db(),
        QStringLiteral(
            "insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT) values (5, 3, 'Філія 3', 1);\n"
            "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (71, 'Оценка имущества', 0);\n"
            "insert into DIR_CORRESP (ID_FILIAL, TABLE_NAME, ID_IN_FILIAL, ID_IN_OFFICE) values "
            "(5, 'DIR_ADD_SERVICES', 1, 71);\n"
            "commit;\n"));
    return db;
}

void importOnce(fb::Database& db, const QByteArray& archive) {
    // Declared before the importer, which holds a bare pointer to it, so the transaction is
    // destroyed after the importer.
    std::unique_ptr<fb::Transaction> t = udb::createTransaction(&db);
    t->start();
    Importer importer(t.get());
    importer.readArchive(archive);
    importer.checkBeforeImport();
    // The callback answers true at once, so no person is needed to answer during the run.
    importer.importFromFile(false, [](Correspondentor&, const QString&) { return true; });
    // Reached only if no earlier step throws; the commit is part of the measured time.
    t->commit();
}

// Argument: 0 the first import, 1 the same file again.
void BM_ImportBranchFile(benchmark::State& state) {
    int lines = 0;
    // Packed once, outside the loop, so that every iteration imports the same bytes and the
    // packing is not timed.
    const QByteArray archive = generatedFile(&lines);
    const bool again = state.range(0) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<tolvtest::TestDatabase> db = office();
        // For argument 1 an untimed import fills the new office first, so the timed one meets its
        // own documents already there.
        if (again) importOnce(db->db(), archive);
        state.ResumeTiming();
        importOnce(db->db(), archive);
        state.PauseTiming();
        // The database is destroyed while the clock is stopped, which keeps its removal out of the
        // figure.
        db.reset();
        state.ResumeTiming();
    }
    state.counters["lines"] = lines;
    // A rate counter is divided by the measured time, so the lines are multiplied by the
    // iterations: 24,001 over three runs gives 72,003 to divide.
    state.counters["lines_per_second"] =
        benchmark::Counter(static_cast<double>(lines) * state.iterations(), benchmark::Counter::kIsRate);
}
// Real time is used, so waiting on the database counts as well as this thread's own work.
BENCHMARK(BM_ImportBranchFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchdb::prepareEnvironment();
    benchmark::Initialize(&argc, argv);
    // Lives until main returns, so the settings stay in place for the whole run.
    tolvtest::OwnSettingsFile settings("[LANG_MASTER]\r\ninterfeyce_lang=1\r\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
