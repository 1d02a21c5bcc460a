#pragma once
// Scanning of SQL text outside quoted literals, quoted identifiers and comments.

#include <QString>
#include <QStringList>
#include <vector>

namespace fb {

// Replaces every ":NAME" by "?" and lists the names in order of appearance (upper-cased).
struct ParsedSql {
    QString text;
    QStringList names;
};
ParsedSql parseParams(const QString& sql);

// What a row's save writes: the table of an "insert into T (columns) values (values)" or of an
// "update T set column = value, ..." and, for each column whose value is one ":NAME" parameter, that
// parameter (upper-cased; a name "OLD_..." is the row as it was and writes nothing new, so it is left out).
// Names are as the catalogue keeps them: upper-cased unless quoted. No table for any other statement.
struct WrittenColumn {
    QString column;
    QString param;
};
struct WrittenColumns {
    QString table;
    std::vector<WrittenColumn> columns;
};
WrittenColumns writtenColumns(const QString& sql);

}  // namespace fb
