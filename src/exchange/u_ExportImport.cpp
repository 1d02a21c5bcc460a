/*
 * Turns exchange lines into new rows through a registry of tables, each entry giving a table's
 * key, generator, parent link and permitted columns. The registry must be filled first, parents
 * before children. Each line is then parsed, checked against its entry, given a generated key,
 * linked to its parent's new key and inserted. The old-to-new key map carries state from one line
 * to the next, so a parent's line has to be imported before its children's. The branch-aware
 * manager adds the branch's id, number and name, which raise an error if read before they are set.
 */
#include "u_ExportImport.h"

#include "kv_Exception.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_Translator.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Transaction.h"
#include "u_ExportImportTexts.h"

namespace ExportImport {

using core::Variant;

namespace {

// The line number is a parameter because __LINE__ expanded in here would give this helper's line,
// not the line that throws.
QString place(const char* function, int line) {
    return utl::placeTrailer(QLatin1String(function), QStringLiteral("u_ExportImport"), line);
}

}  // namespace

// Builds the set that entryOf checks a line against. With key field "id" and field list "num, ,Id"
// the result is {ID, NUM}: the blank part is dropped after trimming and the repeated key collapses
// in the set.
std::set<QString> ExportImportManager::TableInfo::lineColumns() const {
    std::set<QString> columns;
    for (const QString& name : fieldList.split(u',', Qt::SkipEmptyParts)) {
        const QString column = name.trimmed().toUpper();
        if (!column.isEmpty()) columns.insert(column);
    }
    // These three are optional, and an empty name must not become a permitted column. They are
    // upper-cased but not trimmed, so they have to be registered without spaces.
    for (const QString* column : {&keyField, &parentField, &nativeIdField}) {
        if (!column->isEmpty()) columns.insert(column->toUpper());
    }
    return columns;
}

ExportImportManager::ExportImportManager(fb::Transaction* transaction) : transaction(transaction) {}

ExportImportManager::~ExportImportManager() = default;

// With -1 as the default, storeRow inserts the row and moves no references. Refreshes registered
// for a table take effect only in a part that overrides this.
int ExportImportManager::findPrevExportKey(const TableEntry&, ufb::TDBRecord&) {
    return -1;
}

void ExportImportManager::addTableInfo(const QString& table, const QString& keyField,
                                       const QString& generator, const QString& parentField,
                                       const QString& parentTable, const QString& fieldList,
                                       const QString& periodDateField, const QString& nativeIdField,
                                       const std::vector<RefreshInfo>* refreshes) {
    // Registering a table again reuses its entry: the fields below are overwritten, while its
    // children stay, and its refreshes stay too unless a new list is given.
    TableInfo& info = tables[table.toUpper()];
    info.keyField = keyField;
    info.generator = generator;
    info.parentField = parentField;
    info.parentTable = parentTable;
    info.fieldList = fieldList;
    info.periodDateField = periodDateField;
    info.nativeIdField = nativeIdField;
    if (refreshes) {
        // Without the native id an earlier copy could not be found, so its references never moved.
        if (nativeIdField.isEmpty()) {
            throw core::Exception(QStringLiteral("Поле ") + nativeIdField +
                                  texts("ExportImportManager.addTableInfo.Exception") +
                                  place("ExportImportManager::addTableInfo", __LINE__));
        }
        info.refreshes = *refreshes;
    }
    if (parentTable.isEmpty()) return;
    // The parent name is looked up as given while registry keys are upper-cased, so it has to be
    // passed in upper case.
    const auto parent = tables.find(parentTable);
    if (parent == tables.end()) {
        throw core::Exception(texts("ExportImportManager.addTableInfo.Exception2") +
                              QStringLiteral("\nРодительская таблица: ") + parentTable +
                              QStringLiteral("\nДочерняя таблица:") + table +
                              place("ExportImportManager::addTableInfo", __LINE__));
    }
    parent->second.children.insert(table.toUpper());
}

// An old key may be mapped once per map. emplace leaves an existing pair untouched and reports it,
// so a repeated key raises instead of silently redirecting children to another row.
void ExportImportManager::scAddO2NKeyPair(KeyMap& map, const QString& oldKey, const QString& newKey) {
    if (!map.emplace(oldKey, newKey).second) {
        throw core::Exception(texts("ExportImportManager.scAddO2NKeyPair.Exception1_1") + oldKey +
                              texts("ExportImportManager.scAddO2NKeyPair.Exception1_2") +
                              place("ExportImportManager::scAddO2NKeyPair", __LINE__));
    }
}

// An unknown key raises rather than returning an empty string, which would otherwise end up in a
// row as its link.
QString ExportImportManager::scGetNewKey(const KeyMap& map, const QString& oldKey) {
    const auto it = map.find(oldKey);
    if (it == map.end()) {
        throw core::Exception(texts("ExportImportManager.scAddO2NKeyPair.Exception1_1") + oldKey +
                              texts("ExportImportManager.scGetNewKey.Exception1_2_") +
                              place("ExportImportManager::scGetNewKey", __LINE__));
    }
    return it->second;
}

ufb::TDBRecord ExportImportManager::readLine(const QString& line) const {
    ufb::TDBRecord record(QString(), transaction);
    record.LoadFromInsertSql(line);
    // Registry keys and key map prefixes are upper-case, so the name is normalised before any
    // lookup.
    record.setTableName(record.getTableName().toUpper());
    return record;
}

// The returned reference points into the registry and stays valid while the entry is there, since
// adding other tables to a std::map does not move it.
const ExportImportManager::TableEntry& ExportImportManager::entryOf(const ufb::TDBRecord& record) const {
    const auto it = tables.find(record.getTableName());
    if (it == tables.end()) {
        const QString message = QStringLiteral("ExportImportManager::importFromStrings - ") +
                                texts("ExportImportManager.importFromString.Message") + record.getTableName();
        ui::showError(message);
        // Half a section must never be committed: the import stops whole.
        throw ImportStopped(message);
    }
    // A line sets only what the part exchanges: never the client, the user, the archive flag or the
    // branch of a row, which the office decides.
    const std::set<QString> allowed = it->second.lineColumns();
    // The comparison is exact against upper-cased names, and one column outside the set refuses
    // the whole line before a key is generated or anything is written.
    for (const auto& [column, value] : record.values()) {
        if (!allowed.count(column)) {
            throw core::Exception(texts("ExportImportManager.importFromString.Exception") + it->first + u'.' +
                                  column + place("ExportImportManager::importFromStrings", __LINE__));
        }
    }
    return *it;
}

void ExportImportManager::assignNewKey(const TableEntry& entry, ufb::TDBRecord& record,
                                       std::vector<int>& newMainKeys) {
    const TableInfo& info = entry.second;
    // Without a generator the line keeps the key it came with and no pair is recorded, so
    // getNewKey would raise for a child pointing at such a row.
    if (info.generator.isEmpty()) return;
    const int newKey = udb::genId(info.generator, transaction);
    const Variant oldKey = record.GetField(info.keyField, false);
    // The table name in the key keeps equal ids of different tables apart. If a line of table T
    // has key 12 and the generator gives 840, the map gets T12 -> 840, and a child whose parent
    // field holds 12 is re-linked to 840.
    if (!oldKey.isUnassigned()) addO2NKeyPair(entry.first + oldKey.toText(), QString::number(newKey));
    record.SetField(info.keyField, newKey);
    // The caller's list grows only for the main table; keys of child rows are known through the
    // key map alone.
    if (entry.first == mainTable) newMainKeys.push_back(newKey);
}

// Works only after the parent's line has passed through assignNewKey in the same import; otherwise
// the lookup raises and the row is not stored.
void ExportImportManager::relinkParent(const TableEntry& entry, ufb::TDBRecord& record) const {
    const TableInfo& info = entry.second;
    if (info.parentTable.isEmpty()) return;
    const QString oldParent = record.GetField(info.parentField).toText();
    record.SetField(info.parentField, getNewKey(info.parentTable.toUpper() + oldParent));
}

void ExportImportManager::storeRow(const TableEntry& entry, ufb::TDBRecord& record) {
    // Has to come before the insert: an override may still change the record, and a search made
    // afterwards could meet the new row itself.
    const int prevKey = findPrevExportKey(entry, record);
    record.Insert(transaction);
    if (prevKey == -1) return;
    const Variant newKey = record.GetField(entry.second.keyField);
    // The new row already exists here, so references can move to it. With an earlier copy 40 and a
    // new key 57, every row whose refresh column holds 40 now holds 57. The earlier copy itself is
    // not deleted here.
    for (const RefreshInfo& refresh : entry.second.refreshes) {
        // One text per refresh, so the connection prepares it once for the whole file.
        ufb::AutoQuery q(QStringLiteral(" update ") + refresh.table + QStringLiteral(" set ") +
                             refresh.field + QStringLiteral(" = :NEW_KEY where ") + refresh.field +
                             QStringLiteral(" = :PREV_KEY"),
                         transaction);
        q->setParam(QStringLiteral("NEW_KEY"), newKey);
        q->setParam(QStringLiteral("PREV_KEY"), prevKey);
        q->execSql();
    }
}

// The order matters: the entry check comes before any key is taken, the key pair is recorded
// before children look for it, and the row is inserted only when its key and parent link are
// final. An exception at any step leaves the rest undone, and rolling back earlier lines is up to
// the transaction's owner.
void ExportImportManager::importFromStrings(const QString& line, std::vector<int>& newMainKeys) {
    ufb::TDBRecord record = readLine(line);
    const TableEntry& entry = entryOf(record);
    assignNewKey(entry, record, newMainKeys);
    relinkParent(entry, record);
    storeRow(entry, record);
}

FilialedEIManager::FilialedEIManager(fb::Transaction* transaction) : ExportImportManager(transaction) {}

// Values are stored unchecked; -1 or an empty string counts as not set, and the matching getter
// will raise.
void FilialedEIManager::setFilial(int id, const QString& number, const QString& name) {
    filialId = id;
    filialNumber = number;
    filialName = name;
}

// Raises instead of returning -1, so the marker for "not set" cannot be written into a row as a
// branch id.
int FilialedEIManager::idFilial() const {
    if (filialId == -1) {
        throw core::Exception(texts("FilialedEIManager.idFilial.Exception") +
                              place("FilialedEIManager::idFilial", __LINE__));
    }
    return filialId;
}

// The number is checked separately from the id, so a branch set with an id but an empty number
// fails only when the number is asked for.
QString FilialedEIManager::numberFilial() const {
    if (filialNumber.isEmpty()) {
        throw core::Exception(texts("FilialedEIManager.numberFilial.Exception") +
                              place("FilialedEIManager::numberFilial", __LINE__));
    }
    return filialNumber;
}

QString FilialedEIManager::nameFilial() const {
    if (filialName.isEmpty()) {
        throw core::Exception(texts("FilialedEIManager.nameFilial.Exception") +
                              place("FilialedEIManager::nameFilial", __LINE__));
    }
    return filialName;
}

}  // namespace ExportImport
