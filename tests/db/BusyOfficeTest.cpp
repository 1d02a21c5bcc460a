// The busy office's generator: the same seed makes the same office, every kind of work the reports
// read is in it, and the database is left with forced writes on, as an installation keeps it.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "BusyOffice.h"
#include "platform/core/Exception.h"
#include "platform/fb/Database.h"
#include "tests/db/SchemaDb.h"

namespace {

using tolvtest::Sql;

// A small office: enough days for pledges to be put on sale, sold and handed over in acts.
busyoffice::Options smallOffice(quint64 seed) {
    // Ninety days of 12 contracts give 1080, the number the count test expects. The start is a
    // fixed date because dates are part of the fingerprint: an office that began today would
    // differ from one day to the next.
    busyoffice::Options o;
    o.days = 90;
    o.contractsPerDay = 12;
    o.seed = seed;
    o.start = QDate(2024, 2, 1);
    o.dbDir = QStringLiteral(TOLV_DB_DIR);
    return o;
}

// Every row of the tables the generator writes, folded into one text (keys, dates, sums, names).
QString fingerprint(const QString& path) {
    fb::Database db(path);
    db.open();
    Sql sql(db);
    // Each select reads from a subquery ordered by key, because list() joins the rows as they
    // arrive and equal offices could otherwise give different texts. A null in a concatenation
    // makes the whole row null and list() skips it, so the close date, which an open contract
    // lacks, goes through coalesce.
    QString all;
    for (
        const char* select :
        {"select list(CONTRACT_ID || '/' || CLIENT_ID || '/' || CONTRACT_DATE || '/' || CONTRACT_STATE || "
         "'/' || "
         "coalesce(CONTRACT_CLOSE, '') || '/' || CONTRACT_NUM || '/' || FILIAL_ID, ';') from (select * from "
         "PENALTY_CONTRACTS order by CONTRACT_ID)",
         "select list(CONTRACT_ID || '/' || DEPOSIT_SUM || '/' || DEPOSIT_PERC || '/' || SUBJECT_PRICE, ';') "
         "from (select * from PENALTY_DEPOSITS order by CONTRACT_ID)",
         "select list(OP_ID || '/' || DEPOSIT_ID || '/' || OP_SUM || '/' || OP_PERC_SUM || '/' || "
         "OP_PENALTY_SUM || '/' || OP_DATE, ';') from (select * from PENALTY_OPERATIONS order by OP_ID)",
         "select list(ID || '/' || ID_CONTRACT || '/' || NAME || '/' || PRICE, ';') from (select * from "
         "SUBJECTS order by ID)",
         "select list(CONTRACT_ID || '/' || TOSALE_DATE, ';') from (select * from TOSALE order by "
         "CONTRACT_ID)",
         "select list(CONTRACT_ID || '/' || SALE_SUM, ';') from (select * from SALES order by CONTRACT_ID)",
         "select list(ID_CONTRACT || '/' || ID_SUBJ_CONTR || '/' || ID_ACT, ';') from (select * from "
         "ACT_SUBJ "
         "order by ID_SUBJ_CONTR)",
         "select list(CONTRACT_ID || '/' || CLIENT_NAME, ';') from (select * from CONTRACT_IMPORT order by "
         "CONTRACT_ID)",
         "select list(CLIENT_ID || '/' || CLIENT_NAME, ';') from (select * from CLIENTS order by CLIENT_ID)"})
        all += sql.value(QString::fromUtf8(select)).toText() + u'\n';
    return all;
}

// The office of seed 1 is generated once and shared, as generating is the costly step. The tests
// only read that file and write under other names in the same directory, so they can run in any
// order.
class BusyOfficeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The directory has to exist before path() is called, since path() goes through dir_.
        dir_ = std::make_unique<QTemporaryDir>();
        counts_ = busyoffice::generate(path(1), smallOffice(1));
    }
    // Destroying the QTemporaryDir removes the directory with the databases in it.
    static void TearDownTestSuite() { dir_.reset(); }
    static QString path(quint64 seed) { return dir_->filePath(QStringLiteral("office-%1.fdb").arg(seed)); }

    static inline std::unique_ptr<QTemporaryDir> dir_;
    static inline busyoffice::Counts counts_;
};

TEST_F(BusyOfficeTest, TheSameSeedMakesTheSameOfficeAndAnotherSeedAnother) {
    // Seed 1 needs a second file name here, because path(1) already exists and generate throws on
    // an existing file.
    const QString again = dir_->filePath(QStringLiteral("again.fdb"));
    busyoffice::generate(again, smallOffice(1));
    busyoffice::generate(path(2), smallOffice(2));
    const QString first = fingerprint(path(1));
    EXPECT_EQ(fingerprint(again), first);
    // Without this check a generator that ignored its seed would pass the one above.
    EXPECT_NE(fingerprint(path(2)), first);
}

TEST_F(BusyOfficeTest, EveryKindOfWorkIsThereAndTheCountsTellIt) {
    fb::Database db(path(1));
    db.open();
    Sql sql(db);
    EXPECT_EQ(counts_.contracts, 90 * 12);
    // atLeast is the lower bound for the rows found. counted is the exact number, or -1 where the
    // generator reports none. For "closed without a close date" both are 0, so a single such
    // contract fails the test. The part repayments compare with 1900-01-01 when a contract has no
    // close date, because a comparison with null would drop the repayments of open contracts.
    const struct {
        const char* what;
        const char* select;
        int atLeast;
        int counted;
    } rows[] = {
        {"contracts", "select count(*) from PENALTY_CONTRACTS", counts_.contracts, counts_.contracts},
        {"operations", "select count(*) from PENALTY_OPERATIONS", 1, counts_.operations},
        {"redeemed", "select count(*) from PENALTY_CONTRACTS where CONTRACT_STATE = 1", 1, counts_.closed},
        {"put on sale", "select count(*) from TOSALE", 1, counts_.toSale},
        {"sold", "select count(*) from PENALTY_CONTRACTS where CONTRACT_STATE = 2", 1, counts_.sales},
        {"acts", "select count(*) from ACT", 1, counts_.acts},
        {"act items", "select count(*) from ACT_SUBJ", 1, counts_.actItems},
        {"loan increases", "select count(*) from PENALTY_OPERATIONS where OP_SUM < 0", 1, -1},
        {"part repayments",
         "select count(*) from PENALTY_OPERATIONS O join PENALTY_CONTRACTS C on "
         "C.CONTRACT_ID = O.DEPOSIT_ID where O.OP_SUM > 0 and O.OP_DATE <> "
         "coalesce(C.CONTRACT_CLOSE, date '1900-01-01')",
         1, -1},
        {"still on sale", "select count(*) from PENALTY_CONTRACTS where CONTRACT_STATE = 3", 1, -1},
        {"the second branch's, with their clients as text",
         "select count(*) from PENALTY_CONTRACTS C join DIR_FILIAL F on F.ID = C.FILIAL_ID and F.IS_IMPORT = "
         "1 "
         "join CONTRACT_IMPORT I on I.CONTRACT_ID = C.CONTRACT_ID",
         1, -1},
        {"valuation services", "select count(*) from ADD_SERVICES", 1, -1},
        {"gold items", "select count(*) from SUBJECTS_GOLD", 1, -1},
        {"closed without a close date",
         "select count(*) from PENALTY_CONTRACTS where CONTRACT_STATE in (1, 2) "
         "and CONTRACT_CLOSE is null",
         0, 0},
        {"forced writes on", "select MON$FORCED_WRITES from MON$DATABASE", 1, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const int n = sql.count(QString::fromUtf8(r.select));
        EXPECT_GE(n, r.atLeast);
        if (r.counted >= 0) EXPECT_EQ(n, r.counted);
    }
    // The keys the program takes next follow the written rows.
    EXPECT_EQ(sql.count(QStringLiteral("select gen_id(GEN_CONTRACTS_ID, 0) from RDB$DATABASE")),
              sql.count(QStringLiteral("select max(CONTRACT_ID) from PENALTY_CONTRACTS")));
    // A step of 0 reads the generator without moving it. Were it behind the highest key, the next
    // operation would be given a number already in use.
    EXPECT_EQ(sql.count(QStringLiteral("select gen_id(GEN_OPERATIONS_ID, 0) from RDB$DATABASE")),
              sql.count(QStringLiteral("select max(OP_ID) from PENALTY_OPERATIONS")));
}

TEST_F(BusyOfficeTest, AnExistingFileIsLeftAsItIs) {
    // The file holds plain text and is no database, so any write by generate would show in its
    // content.
    const QString taken = dir_->filePath(QStringLiteral("taken.fdb"));
    {
        // The inner block closes the file, so the text is on disk before generate meets it.
        QFile f(taken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    EXPECT_THROW(busyoffice::generate(taken, smallOffice(1)), core::Exception);
    // Reading the file back shows that the refusal came before anything was truncated or replaced.
    QFile f(taken);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("kept"));
}

}  // namespace
