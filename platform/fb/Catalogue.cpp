#include "platform/fb/Catalogue.h"

#include <QRegularExpression>

#include "platform/fb/Statement.h"

namespace fb {

namespace {

// The columns a trigger's body sets ("new.ID = gen_id(...)"): an assignment starts a statement, after
// "begin", "then", "else", "do" or a ";", where a comparison never stands.
QSet<QString> columnsSet(const QString& body) {
    static const QRegularExpression assignment(
        QStringLiteral(
            R"re((?:^|;|\bbegin\b|\bthen\b|\belse\b|\bdo\b)\s*new\s*\.\s*("(?:[^"]|"")+"|\w+)\s*=)re"),
        QRegularExpression::CaseInsensitiveOption);
    QSet<QString> out;
    for (auto it = assignment.globalMatch(body); it.hasNext();) {
        const QString name = it.next().captured(1);
        out.insert(name.startsWith(u'"')
                       ? name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""))
                       : name.toUpper());
    }
    return out;
}

}  // namespace

QSet<QString> columnsHoldingNoEmpty(Transaction* transaction, const QString& table) {
    QSet<QString> out;
    Statement columns(transaction);
    columns.setSql(QStringLiteral(
        "select trim(RF.RDB$FIELD_NAME) from RDB$RELATION_FIELDS RF join RDB$FIELDS F on F.RDB$FIELD_NAME = "
        "RF.RDB$FIELD_SOURCE where RF.RDB$RELATION_NAME = :T and F.RDB$COMPUTED_BLR is null and "
        "(RF.RDB$NULL_FLAG = 1 or F.RDB$NULL_FLAG = 1)"));
    columns.setParam(QStringLiteral("T"), table);
    columns.execute();
    while (columns.fetch()) out.insert(columns.value(0).toText());
    if (out.isEmpty()) return out;
    // Before triggers have odd types (1 before insert, 3 before update, 17 before insert or update ...);
    // those of the database's events have no table.
    Statement triggers(transaction);
    triggers.setSql(
        QStringLiteral("select RDB$TRIGGER_SOURCE from RDB$TRIGGERS where RDB$RELATION_NAME = :T and "
                       "mod(RDB$TRIGGER_TYPE, 2) = 1 and coalesce(RDB$TRIGGER_INACTIVE, 0) = 0"));
    triggers.setParam(QStringLiteral("T"), table);
    triggers.execute();
    while (triggers.fetch()) out -= columnsSet(triggers.value(0).toText());
    return out;
}

}  // namespace fb
