#pragma once
// Checks of a backup archive made by the tests: its entries read and extracted by Python's zipfile, and
// a database's whole contents as text to compare a restored copy with its source.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include "platform/fb/Database.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "tests/support/PythonCheck.h"

namespace tolvtest {

// The archive's entries and the first one extracted into the folder, by Python's zipfile.
inline QStringList unzip(const QString& archive, const QString& into) {
    QProcess p;
    p.start(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\nassert z.testzip() is None\n"
                        "print('\\n'.join(z.namelist()))\nz.extract(z.namelist()[0], sys.argv[2])"),
         archive, into});
    p.waitForFinished(120000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// An archive of one small entry, made by Python's zipfile as one copied in by hand would be.
inline void zipByHand(const QString& archive) {
    pythonLines(
        QStringLiteral("import sys, zipfile\nzipfile.ZipFile(sys.argv[1], 'w').writestr('zarvel.fdb', "
                       "'a copy')"),
        {archive}, 60000);
}

// The files of the folder named "*.zip" that Python's zipfile cannot open or read whole.
inline QStringList unreadableZips(const QString& folder) {
    return pythonLines(QStringLiteral("import glob, os, sys, zipfile\n"
                                      "for f in sorted(glob.glob(os.path.join(sys.argv[1], '*.zip'))):\n"
                                      "    try:\n"
                                      "        assert zipfile.ZipFile(f).testzip() is None\n"
                                      "    except Exception:\n"
                                      "        print(os.path.basename(f))\n"),
                       {folder});
}

// Every user table's rows in key order over all columns, the generators' values and the version row;
// a database on a server is read as SYSDBA with the password given.
inline QStringList contentsOf(const QString& database, const QString& sysdbaPassword = {}) {
    fb::Database db(database);
    if (!sysdbaPassword.isEmpty()) {
        db.setUserName(QStringLiteral("SYSDBA"));
        db.setPassword(sysdbaPassword);
    }
    db.open();
    fb::Transaction t(&db);
    fb::Statement q(&t);
    const auto column = [&q](const QString& sql) {
        QStringList values;
        q.setSql(sql);
        q.execute();
        while (q.fetch()) values << q.value(0).toText().trimmed();
        return values;
    };
    QStringList out;
    const QStringList tables =
        column(QStringLiteral("select RDB$RELATION_NAME from RDB$RELATIONS where coalesce(RDB$SYSTEM_FLAG, "
                              "0) = 0 and RDB$VIEW_BLR is "
                              "null order by 1"));
    for (const QString& table : tables) {
        const QStringList columns = column(
            QStringLiteral(
                "select RDB$FIELD_NAME from RDB$RELATION_FIELDS where RDB$RELATION_NAME = '%1' order by "
                "RDB$FIELD_POSITION")
                .arg(table));
        QStringList key =
            column(QStringLiteral("select s.RDB$FIELD_NAME from RDB$RELATION_CONSTRAINTS c join "
                                  "RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = c.RDB$INDEX_NAME where "
                                  "c.RDB$RELATION_NAME = '%1' and c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
                                  "order by s.RDB$FIELD_POSITION")
                       .arg(table));
        QStringList order;
        for (int i = 1; i <= columns.size(); ++i) order << QString::number(i);
        q.setSql(QStringLiteral("select * from \"%1\" order by %2")
                     .arg(table, key.isEmpty() ? order.join(u',')
                                               : u'"' + key.join(QStringLiteral("\",\"")) + u'"'));
        q.execute();
        int rows = 0;
        while (q.fetch()) {
            QStringList row;
            for (int i = 0; i < q.fieldCount(); ++i) row << q.value(i).toText();
            out << table + u':' + row.join(u'|');
            ++rows;
        }
        out << table + QStringLiteral(" rows %1").arg(rows);
    }
    for (const QString& gen : column(QStringLiteral("select RDB$GENERATOR_NAME from RDB$GENERATORS where "
                                                    "coalesce(RDB$SYSTEM_FLAG, 0) = 0 order by 1"))) {
        q.setSql(QStringLiteral("select gen_id(\"%1\", 0) from RDB$DATABASE").arg(gen));
        q.execute();
        q.fetch();
        out << gen + u'=' + q.value(0).toText();
    }
    return out;
}

}  // namespace tolvtest
