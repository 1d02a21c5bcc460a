// The directory correspondence, exchange side: the branch's directory rows recorded at import, and the
// office ids the contracts and acts parts translate through.

#include "kv_Exception.h"
#include "kv_FbQueryGod.h"
#include "u_ExportImport.h"
#include "u_ExportImportTexts.h"

namespace ExportImport {

using core::Variant;

// Orders the keys of the maps held per directory row. The table name decides first and the id only
// breaks a tie, so id 9 of one table stands before id 1 of a table that sorts later. Both members
// take part, since the same id occurs in several directories.
bool DirFilialSnapShoot::operator<(const DirFilialSnapShoot& other) const {
    const int byTable = table.localeAwareCompare(other.table);
    return byTable != 0 ? byTable < 0 : id < other.id;
}

// Both bases get the same transaction, so the imported rows, the correspondence queries and the
// grid's edits belong to one unit of work. Each directory is registered twice: addTableInfo
// describes its line in the exchange file, addCorrespTable names the columns used for matching.
Correspondentor::Correspondentor(fb::Transaction* transaction)
    : FilialedEIManager(transaction), ufb::UpdQueryWrapper(transaction) {
    const QString id = QStringLiteral("ID");
    const QString kinds = QStringLiteral("DIR_DRAGME_TYPE");
    const QString services = QStringLiteral("DIR_ADD_SERVICES");
    addTableInfo(kinds, id, QString(), QString(), QString(), QStringLiteral("ID,NAME"));
    addCorrespTable(kinds, texts("Correspondentor.MetTypeInfodescr"), id, QStringLiteral("NAME"));
    // An assay hangs on its DIR_DRAGME_TYPE row through ID_ME_TYPE. Having a parent, it is left
    // out of topTables below.
    addTableInfo(QStringLiteral("GOLD_TARIF"), id, QString(), QStringLiteral("ID_ME_TYPE"), kinds,
                 QStringLiteral("ID,PROB_NAME"));
    addCorrespTable(QStringLiteral("GOLD_TARIF"), texts("Correspondentor.ProbeInfodescr"), id,
                    QStringLiteral("PROB_NAME"));
    addTableInfo(services, id, QString(), QString(), QString(), QStringLiteral("ID,NAME"));
    addCorrespTable(services, QStringLiteral("Справочник: доп.услуг"), id, QStringLiteral("NAME"));
    topTables << kinds << services;
}

// Registering a table again replaces its entry. The other methods read the map with at(), which
// throws for a table not registered here, so a new directory needs this call as well as
// addTableInfo.
void Correspondentor::addCorrespTable(const QString& table, const QString& description,
                                      const QString& idField, const QString& nameField) {
    correspTables[table] = {description, idField, nameField};
}

// Writes nothing into the office's own directory: the branch's row is only noted as an id and a
// name, and gets a correspondence row if it has none. No new keys arise, so the key list stays
// untouched.
void Correspondentor::importFromStrings(const QString& line, std::vector<int>&) {
    ufb::TDBRecord record = readLine(line);
    const TableEntry& entry = entryOf(record);
    const CorrespTableInfo& info = correspTables.at(entry.first);
    const DirFilialSnapShoot snapshot{entry.first, record.GetField(info.idField).toInt()};
    // Names live only in this object's memory, as DIR_CORRESP has no column for them in the
    // statements here. A later line for the same row replaces the name.
    filialNames[snapshot] = record.GetField(info.nameField).toText();
    // A row seen before keeps its correspondence row, matched or not.
    if (getOfficeId(snapshot) == -1) addCorrespRow(snapshot);
}

// Answers -1 when the row is not recorded, 0 when it is recorded but unmatched, and the office id
// otherwise. With mustBeMatched the first two answers become an exception, so a caller translating
// a reference gets a positive id or nothing.
int Correspondentor::getOfficeId(const DirFilialSnapShoot& snapshot, bool mustBeMatched) const {
    const auto known = officeIds.find(snapshot);
    // A remembered 0 or -1 is not enough for a caller that needs a match: the table is asked again
    // before the import is refused.
    if (known != officeIds.end() && (known->second > 0 || !mustBeMatched)) return known->second;
    ufb::AutoQuery q(QStringLiteral("select ID_IN_OFFICE from DIR_CORRESP where ID_FILIAL = :ID_FILIAL and "
                                    "TABLE_NAME = :TABLE_NAME and ID_IN_FILIAL = :ID_IN_FILIAL"),
                     FilialedEIManager::getTransaction());
    q->setParam(QStringLiteral("ID_FILIAL"), idFilial());
    q->setParam(QStringLiteral("TABLE_NAME"), snapshot.table);
    q->setParam(QStringLiteral("ID_IN_FILIAL"), snapshot.id);
    q->open();
    // A NULL office id is a row not matched yet, like a cleared one.
    const int officeId = q->eof() ? -1 : (q->field(0)->isNull() ? 0 : q->field(0)->asInteger());
    officeIds[snapshot] = officeId;
    if (mustBeMatched && officeId <= 0) {
        // Stored as it came, the branch's id could name another office row.
        const auto name = filialNames.find(snapshot);
        const auto table = correspTables.find(snapshot.table);
        throw core::Exception(
            texts("Correspondentor.getOfficeId.Exception") +
            (table == correspTables.end() ? snapshot.table : table->second.description) +
            QStringLiteral(", ID ") + QString::number(snapshot.id) +
            (name == filialNames.end() ? QString() : QStringLiteral(" \"") + name->second + u'"') +
            utl::placeTrailer(QStringLiteral("Correspondentor::getOfficeId"),
                              QStringLiteral("u_ExportImport"), __LINE__));
    }
    return officeId;
}

// Call only after getOfficeId gave -1, as importFromStrings does; there is no check for an
// existing row here. The office id is left out of the insert, and the cache notes the row as
// unmatched with 0.
void Correspondentor::addCorrespRow(const DirFilialSnapShoot& snapshot) {
    ufb::AutoQuery q(QStringLiteral("insert into DIR_CORRESP (ID_FILIAL, TABLE_NAME, ID_IN_FILIAL) values "
                                    "(:ID_FILIAL, :TABLE_NAME, :ID_IN_FILIAL)"),
                     FilialedEIManager::getTransaction());
    q->setParam(QStringLiteral("ID_FILIAL"), idFilial());
    q->setParam(QStringLiteral("TABLE_NAME"), snapshot.table);
    q->setParam(QStringLiteral("ID_IN_FILIAL"), snapshot.id);
    q->execSql();
    officeIds[snapshot] = 0;
}

// An office id of 0 clears the match.
void Correspondentor::setOfficeId(const QString& table, int idInFilial, int idInOffice) {
    ufb::AutoQuery q(
        QStringLiteral("update DIR_CORRESP set ID_IN_OFFICE = :ID_IN_OFFICE where ID_FILIAL = "
                       ":ID_FILIAL and TABLE_NAME = :TABLE_NAME and ID_IN_FILIAL = :ID_IN_FILIAL"),
        FilialedEIManager::getTransaction());
    q->setParam(QStringLiteral("ID_IN_OFFICE"), idInOffice);
    q->setParam(QStringLiteral("ID_FILIAL"), idFilial());
    q->setParam(QStringLiteral("TABLE_NAME"), table);
    q->setParam(QStringLiteral("ID_IN_FILIAL"), idInFilial);
    q->execSql();
    // Forgotten rather than overwritten: the update may have found no row, and the next
    // getOfficeId then reads what the table really holds.
    officeIds.erase({table, idInFilial});
}

// Without a table name the directory last given to initDataSet is checked; if there is none
// either, the call throws.
bool Correspondentor::isAllHaveCorresp(const QString& table) const {
    const QString chosen = table.isEmpty() ? preparedTable : table;
    if (chosen.isEmpty()) {
        throw core::Exception(texts("Correspondentor.isAllHaveCorresp"));
    }
    // nullif turns a cleared 0 into NULL and count skips NULL, so both kinds of unmatched row are
    // missing from the second number. Five rows with one NULL and one 0 give 5 and 3, hence false;
    // a directory without rows gives 0 and 0, hence true.
    ufb::AutoQuery q(
        QStringLiteral(
            "select count(*) as ALL_ROWS, count(nullif(ID_IN_OFFICE, 0)) as MATCHED from DIR_CORRESP where "
            "ID_FILIAL = :ID_FILIAL and TABLE_NAME = :TABLE_NAME"),
        FilialedEIManager::getTransaction());
    q->setParam(QStringLiteral("ID_FILIAL"), idFilial());
    q->setParam(QStringLiteral("TABLE_NAME"), chosen);
    q->open();
    return q->field(0)->asInteger() == q->field(1)->asInteger();
}

}  // namespace ExportImport
