#pragma once
// What the benchmarks over a database made beforehand share: their copy of the database named by
// TOLV_BENCH_DATABASE, its forced writes as asked, the plain read of a period's operations they are
// measured against, and the report templates put where the program reads them.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <optional>

#include "kv_FbQueryGod.h"
#include "kv_MainDb.h"
#include "platform/core/DateTime.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"

namespace benchdb {

struct GivenCopy {
    QString path;
    bool forcedWrites = true;
};

// Copies the database TOLV_BENCH_DATABASE names into dir as name, writable by its owner, with forced writes
// on unless TOLV_BENCH_FORCED_WRITES=0 (set by gfix, which must be in PATH). Nothing when it cannot, told on
// the error stream under the program's name.
inline std::optional<GivenCopy> copyGivenDatabase(const char* program, const QTemporaryDir& dir,
                                                  const QString& name) {
    const QByteArray given = qgetenv("TOLV_BENCH_DATABASE");
    if (given.isEmpty()) {
        std::fprintf(stderr, "%s: TOLV_BENCH_DATABASE names the database to report on\n", program);
        return std::nullopt;
    }
    GivenCopy copy{dir.filePath(name), qgetenv("TOLV_BENCH_FORCED_WRITES") != "0"};
    if (!QFile::copy(QString::fromLocal8Bit(given), copy.path)) {
        std::fprintf(stderr, "%s: cannot copy %s\n", program, given.constData());
        return std::nullopt;
    }
    QFile::setPermissions(copy.path, QFile::ReadOwner | QFile::WriteOwner);
    if (QProcess::execute(
            QStringLiteral("gfix"),
            {QStringLiteral("-write"), copy.forcedWrites ? QStringLiteral("sync") : QStringLiteral("async"),
             QStringLiteral("-user"), QStringLiteral("SYSDBA"), copy.path}) != 0) {
        std::fprintf(stderr, "%s: gfix failed\n", program);
        return std::nullopt;
    }
    return copy;
}

// Every column of the period's operations, fetched in one read-only transaction: the yardstick.
inline int readOperations(const core::DateTime& begin, const core::DateTime& end) {
    const std::unique_ptr<fb::Transaction> reads = udb::createTransaction(TolvMain::getZarvelDb());
    reads->setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                      QStringLiteral("nowait"), QStringLiteral("read")});
    fb::Query q(reads.get());
    q.setSql(QStringLiteral("select * from PENALTY_OPERATIONS where OP_DATE between :b and :e"));
    q.setParam(QStringLiteral("b"), begin);
    q.setParam(QStringLiteral("e"), end);
    q.open();
    int rows = 0;
    for (; !q.eof(); q.next()) ++rows;
    q.close();
    reads->commit();
    return rows;
}

// The templates of the source tree's folder put, fresh, into the "reports" folder the program reads.
inline void installReportTemplates(const QString& programDir, const QString& templates) {
    const QDir reports(QDir(programDir).filePath(QStringLiteral("reports")));
    QDir().mkpath(reports.path());
    for (const QString& name : QDir(templates).entryList(QDir::Files)) {
        QFile::remove(reports.filePath(name));
        QFile::copy(QDir(templates).filePath(name), reports.filePath(name));
    }
}

}  // namespace benchdb
