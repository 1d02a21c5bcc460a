#include "DbUpgrade.h"

#include <QDir>
#include <QRegularExpression>
#include <algorithm>

#include "platform/core/Exception.h"
#include "platform/fb/Database.h"
#include "platform/fb/Script.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

namespace dbupgrade {

std::vector<Script> scripts(const QString& folder) {
    static const QRegularExpression kName(QStringLiteral("^(\\d+)_.*\\.sql$"));
    std::vector<Script> found;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        const QRegularExpressionMatch m = kName.match(name);
        bool ok = false;
        const int build = m.hasMatch() ? m.captured(1).toInt(&ok) : 0;
        if (!ok || build <= 0)
            throw core::Exception(QStringLiteral("An upgrade script must be named <build>_<topic>.sql: ") +
                                  dir.filePath(name));
        found.push_back({build, name});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Script& a, const Script& b) { return a.build < b.build; });
    for (std::size_t i = 1; i < found.size(); ++i) {
        if (found[i].build == found[i - 1].build)
            throw core::Exception(QStringLiteral("Two upgrade scripts bring build %1: %2 and %3")
                                      .arg(found[i].build)
                                      .arg(found[i - 1].fileName, found[i].fileName));
    }
    return found;
}

int databaseBuild(fb::Database& db) {
    fb::Transaction t(&db);
    fb::Statement st(&t);
    st.setSql(QStringLiteral("select VER_NUM from DB_VERSION where ID = (select max(ID) from DB_VERSION)"));
    st.execute();
    const QString version = st.fetch() ? st.value(0).toText().trimmed() : QString();
    st.close();
    t.commit();
    bool ok = false;
    const int build = version.section(u'.', -1).toInt(&ok);
    if (!ok)
        throw core::Exception(QStringLiteral("The database records no build number: \"%1\"").arg(version));
    return build;
}

QStringList upgrade(fb::Database& db, const QString& folder) {
    QStringList run;
    const std::vector<Script> all = scripts(folder);
    const int from = databaseBuild(db);
    for (const Script& script : all) {
        if (script.build <= from) continue;
        fb::runScriptFile(db, QDir(folder).filePath(script.fileName));
        const int now = databaseBuild(db);
        if (now != script.build)
            throw core::Exception(QStringLiteral("The upgrade script %1 left the database at build %2")
                                      .arg(script.fileName)
                                      .arg(now));
        run << script.fileName;
    }
    return run;
}

}  // namespace dbupgrade
