#pragma once
// What a fresh committed reader sees of the INI table: the tests' independent look at what a
// transaction kept.

#include <QString>

#include "kv_FbQueryGod.h"

namespace tolvtest {

// Rows of the section as a fresh committed reader sees them.
inline int committedIniRows(const QString& section) {
    ufb::AutoQuery q(QStringLiteral("select count(*) as N from INI where SECTION = :S"), nullptr);
    q->setParam(QStringLiteral("S"), section);
    q->open();
    return q.getFields(QStringLiteral("N")).toInt();
}

}  // namespace tolvtest
