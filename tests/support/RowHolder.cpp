// A second workstation in a process of its own, for tests of locks through a server: it locks one
// contract's row, says "locked", waits for a line on its input, then raises the contract's loan by the
// given hundredths, commits and says "done". Arguments: database URL, contract id, hundredths; SYSDBA's
// password comes in the environment (TOLV_SYSDBA_PASSWORD), never on the command line.
// Or, given a select for its second argument: that select's rows are locked (it must find one), and the
// statements after it are what the workstation stores once told to go.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "platform/fb/Database.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

int main(int argc, char** argv) {
    if (argc < 3 || (argc != 4 && !QByteArray(argv[2]).trimmed().toLower().startsWith("select"))) {
        std::fprintf(stderr,
                     "usage: tolv_row_holder <database> <contract id> <hundredths> | <database> <select ... "
                     "with lock> [statement]...\n");
        return 2;
    }
    try {
        fb::Database db(QString::fromLocal8Bit(argv[1]));
        db.setUserName(QStringLiteral("SYSDBA"));
        db.setPassword(QString::fromLocal8Bit(qgetenv("TOLV_SYSDBA_PASSWORD")));
        db.open();
        const QString second = QString::fromLocal8Bit(argv[2]);
        QString lockSql;
        QStringList stores;
        if (second.startsWith(QStringLiteral("select"), Qt::CaseInsensitive)) {
            lockSql = second;
            for (int i = 3; i < argc; ++i) stores << QString::fromLocal8Bit(argv[i]);
        } else {
            const QString id = QString::number(std::stoi(argv[2]));
            const QString raise = QString::number(std::stoi(argv[3]));
            lockSql =
                QStringLiteral("select CONTRACT_ID from PENALTY_CONTRACTS where CONTRACT_ID = %1 with lock")
                    .arg(id);
            stores << QStringLiteral(
                          "update PENALTY_DEPOSITS set DEPOSIT_SUM = DEPOSIT_SUM + %1 where CONTRACT_ID = %2")
                          .arg(raise, id);
        }
        fb::Transaction t(&db);
        t.setParams(
            {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
        t.setDefaultAction(fb::TransactionAction::Rollback);
        {
            fb::Statement lock(&t);
            lock.setSql(lockSql);
            lock.execute();
            if (!lock.fetch()) throw std::runtime_error("nothing to lock");
        }
        std::printf("locked\n");
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
        for (const QString& sql : stores) {
            fb::Statement store(&t);
            store.setSql(sql);
            store.execute();
        }
        t.commit();
        std::printf("done\n");
        std::fflush(stdout);
        db.close();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
