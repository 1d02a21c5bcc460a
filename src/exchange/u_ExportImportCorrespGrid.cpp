// The directory correspondence, grid side: the branch's rows of one directory with the office rows
// they stand for, and the office rows the user may still choose.

#include "kv_FbQueryGod.h"
#include "u_ExportImport.h"

namespace ExportImport {

std::vector<Correspondentor::CorrespRow> Correspondentor::initDataSet(const QString& table) {
    const CorrespTableInfo& info = correspTables.at(table);
    ufb::AutoQuery q(
        QStringLiteral("select C.ID_IN_FILIAL, C.ID_IN_OFFICE, D.%1 as NAME_IN_OFFICE from DIR_CORRESP C "
                       "left join %2 D on D.%3 = C.ID_IN_OFFICE where C.ID_FILIAL = :ID_FILIAL and "
                       "C.TABLE_NAME = :TABLE_NAME order by C.ID_IN_FILIAL")
            .arg(info.nameField, table, info.idField),
        FilialedEIManager::getTransaction());
    q->setParam(QStringLiteral("ID_FILIAL"), idFilial());
    q->setParam(QStringLiteral("TABLE_NAME"), table);
    std::vector<CorrespRow> rows;
    for (q->open(); !q->eof(); q->next()) {
        CorrespRow row;
        row.idInFilial = q->field(0)->asInteger();
        const auto name = filialNames.find({table, row.idInFilial});
        if (name != filialNames.end()) row.nameFromFilial = name->second;
        row.idInOffice = q->field(1)->isNull() ? 0 : q->field(1)->asInteger();
        row.nameInOffice = q->field(2)->isNull() ? QString() : q->field(2)->value().toText();
        rows.push_back(row);
    }
    preparedTable = table;
    return rows;
}

std::vector<Correspondentor::OfficeRow> Correspondentor::fillOfficePickList(const QString& table) const {
    const CorrespTableInfo& info = correspTables.at(table);
    // An office row matched to a row of this branch and table is not offered again; ordering equal
    // names by id keeps the list the same from one filling to the next.
    ufb::AutoQuery q(
        QStringLiteral("select D.%1, D.%2 from %3 D where not exists (select 1 from DIR_CORRESP C "
                       "where C.ID_FILIAL = :ID_FILIAL and C.TABLE_NAME = :TABLE_NAME and "
                       "C.ID_IN_OFFICE = D.%1) order by D.%2, D.%1")
            .arg(info.idField, info.nameField, table),
        FilialedEIManager::getTransaction());
    q->setParam(QStringLiteral("ID_FILIAL"), idFilial());
    q->setParam(QStringLiteral("TABLE_NAME"), table);
    std::vector<OfficeRow> rows;
    for (q->open(); !q->eof(); q->next())
        rows.push_back(
            {q->field(0)->asInteger(), q->field(1)->isNull() ? QString() : q->field(1)->value().toText()});
    return rows;
}

void Correspondentor::nameInOfficeChange(const QString& table, int idInFilial, int idInOffice) {
    setOfficeId(table, idInFilial, idInOffice);
}

}  // namespace ExportImport
