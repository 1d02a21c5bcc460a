#pragma once
// The ways a connection to a private server goes from under the program, as a test brings them about:
// the database's owner shuts the database by force, the owner ends the other connections, the server
// stops. What the program is doing meanwhile is the test's.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include "platform/fb/Database.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "tests/support/PrivateServer.h"

namespace tolvtest {

enum class ServerEnd { OwnerShuts, OwnerEndsConnections, ServerStops };

inline const char* serverEndName(ServerEnd way) {
    switch (way) {
        case ServerEnd::OwnerShuts:
            return "TheOwnerShutsTheDatabase";
        case ServerEnd::OwnerEndsConnections:
            return "TheOwnerEndsTheConnection";
        case ServerEnd::ServerStops:
            return "TheServerStops";
    }
    return "";
}

// The owner's gfix on the database of the private server; its exit status.
inline int gfix(const QString& url, const QStringList& arguments) {
    QProcess p;
    p.start(QStringLiteral("gfix"),
            QStringList{QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-password"),
                        PrivateServer::sysdbaPassword()} +
                arguments + QStringList{url});
    p.waitForFinished(-1);
    return p.exitCode();
}

// The owner's statement on the database, committed; the first column of its first row, if it has one.
inline QString asOwner(const QString& url, const QString& sql) {
    fb::Database owner(url);
    owner.setPassword(PrivateServer::sysdbaPassword());
    owner.open();
    fb::Transaction t(&owner);
    fb::Statement st(&t);
    st.setSql(sql);
    st.execute();
    const QString value = st.returnsRows() && st.fetch() ? st.value(0).toText().trimmed() : QString();
    st.close();
    t.commit();
    owner.close();
    return value;
}

// Every connection to the database but the owner's own goes, the way given.
inline void endConnections(ServerEnd way, const QString& url, PrivateServer& server) {
    switch (way) {
        case ServerEnd::OwnerShuts:
            EXPECT_EQ(gfix(url, {QStringLiteral("-shut"), QStringLiteral("multi"), QStringLiteral("-force"),
                                 QStringLiteral("0")}),
                      0);
            break;
        case ServerEnd::OwnerEndsConnections:
            asOwner(url, QStringLiteral("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> "
                                        "current_connection and MON$SYSTEM_FLAG = 0"));
            break;
        case ServerEnd::ServerStops:
            server.stop();
            break;
    }
}

// A database its owner shut is online again; a stopped server stays stopped.
inline void bringOnline(const QString& url, const PrivateServer& server) {
    if (server.started()) gfix(url, {QStringLiteral("-online")});
}

}  // namespace tolvtest
