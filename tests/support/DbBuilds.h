#pragma once
// db/builds.txt, the digests of what db/ made a database from per database build, as the tests read it.

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <map>

#include "tests/support/TestDatabase.h"

namespace tolvtest {

// What a database of a build is made from: the whole of db/ and the cashier's rules alone ("-": none).
struct BuildDigests {
    QString db;
    QString rules;
    bool operator==(const BuildDigests&) const = default;
};

// The list's lines by build; a line that is neither a comment nor "build db rules" is told in *wrong.
inline std::map<int, BuildDigests> keptBuildDigests(QStringList* wrong = nullptr) {
    std::map<int, BuildDigests> kept;
    QFile f(TestDatabase::sourceDir() + QStringLiteral("/db/builds.txt"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (wrong) *wrong << QStringLiteral("cannot read ") + f.fileName();
        return kept;
    }
    static const QRegularExpression kLine(QStringLiteral("^(\\d+) ([0-9a-f]{40}) ([0-9a-f]{40}|-)$"));
    for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n')) {
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const QRegularExpressionMatch m = kLine.match(line);
        if (m.hasMatch())
            kept[m.captured(1).toInt()] = {m.captured(2), m.captured(3)};
        else if (wrong)
            *wrong << line;
    }
    return kept;
}

}  // namespace tolvtest
