// The step after each section of an import: one copy of each re-imported document is kept, the branch
// is stamped on the section's documents, and what the branch sent by its own ids is linked to the
// branch's rows at the office.

#include <algorithm>
#include <set>

#include "kv_FbQueryGod.h"
#include "kv_StlUtl.h"
#include "kv_settingsFile.h"
#include "platform/dialogs/Dialogs.h"
#include "u_ExportImport.h"
#include "u_ExportImportTexts.h"

namespace ExportImport {

namespace {

// Firebird 3 refuses a longer list of values in one "in" condition.
constexpr size_t kInListLimit = 1500;

const QString kNativeId = QStringLiteral("ID_NATIVE");

}  // namespace

// A rule without a table switches the step off: testUnique then returns no statuses and
// importFromList stamps nothing.
FilialedEIManager::CopyRule FilialedEIManager::copyRule() const {
    return {};
}

// Called just before the earlier documents are deleted. A part overrides it where rows of other
// tables would be left pointing at them.
void FilialedEIManager::deleteDependants(const std::vector<int>&) {}

// The statement must end in the bare column to test: "delete from ACT where ID" becomes "delete
// from ACT where ID in (40,52)". 3200 keys run as 1500, 1500 and 200, and the touched rows are
// summed. Without keys nothing runs and the result is 0, so callers need not test for an empty
// list.
qint64 FilialedEIManager::runForKeys(const QString& statement, const std::vector<int>& keys) const {
    qint64 touched = 0;
    for (size_t from = 0; from < keys.size(); from += kInListLimit) {
        const std::vector<int> chunk(keys.begin() + from,
                                     keys.begin() + std::min(keys.size(), from + kInListLimit));
        ufb::AutoQuery q(
            statement + QStringLiteral(" in (") + utl::StlUtl::join(chunk, QStringLiteral(",")) + u')',
            transaction);
        // The deletes name no branch, so the parameter is bound only where the statement has it.
        if (q->paramNames().contains(QStringLiteral("FILIAL_ID")))
            q->setParam(QStringLiteral("FILIAL_ID"), idFilial());
        q->execSql();
        touched += q->rowsAffected();
    }
    return touched;
}

// Maps a new key to the keys of the branch's earlier rows with the same match value: if native id
// 7 came in before as row 40 and now again as row 95, the result is {95: [40]}. A key without a
// copy has no entry, and a null match value finds none. The old keys come in no set order. The
// rule's condition must use the aliases N and E.
std::map<int, std::vector<int>> FilialedEIManager::earlierCopies(const CopyRule& rule,
                                                                 const std::vector<int>& keys) const {
    std::map<int, std::vector<int>> copies;
    for (size_t from = 0; from < keys.size(); from += kInListLimit) {
        const std::vector<int> chunk(keys.begin() + from,
                                     keys.begin() + std::min(keys.size(), from + kInListLimit));
        // The new rows carry no branch yet, so only the branch's earlier rows answer.
        ufb::AutoQuery q(
            QStringLiteral("select N.%1 as NEW_KEY, E.%1 as OLD_KEY from %2 N join %2 E on E.%3 = N.%3 where "
                           "E.%4 = :FILIAL_ID and "
                           "E.%1 <> N.%1%5 and N.%1 in (%6)")
                .arg(rule.keyField, rule.table, rule.matchField, rule.branchField,
                     rule.condition.isEmpty() ? QString() : QStringLiteral(" and ") + rule.condition,
                     utl::StlUtl::join(chunk, QStringLiteral(","))),
            transaction);
        q->setParam(QStringLiteral("FILIAL_ID"), idFilial());
        q->open();
        for (; !q->eof(); q->next()) copies[q->field(0)->asInteger()].push_back(q->field(1)->asInteger());
    }
    return copies;
}

// A key whose row is gone makes the number of updated rows fall short and raises the rule's
// message. The keys must be distinct: {5, 5} updates one row, counts two keys and throws. A rule
// with an empty message skips the check.
void FilialedEIManager::stampBranch(const CopyRule& rule, const std::vector<int>& keys) const {
    const qint64 stamped = runForKeys(QStringLiteral("update %1 set %2 = :FILIAL_ID where %3")
                                          .arg(rule.table, rule.branchField, rule.keyField),
                                      keys);
    if (stamped != static_cast<qint64>(keys.size()) && !rule.missing.isEmpty())
        throw core::Exception(rule.missing);
}

// The copy just imported wins: earlier rows with the same match value are deleted and the new key
// is reported as updated. The list of keys is not const because the version for acts removes keys
// from it.
FilialedEIManager::DocumentStatuses FilialedEIManager::testUnique(std::vector<int>& newMainKeys) {
    const CopyRule rule = copyRule();
    if (rule.table.isEmpty()) return {};
    const std::map<int, std::vector<int>> copies = earlierCopies(rule, newMainKeys);
    // A set, because two new rows can find the same earlier one: if 95 and 96 both match 40, then
    // 40 is listed for deletion once.
    std::set<int> earlier;
    DocumentStatuses statuses;
    for (int key : newMainKeys) {
        const auto it = copies.find(key);
        statuses.push_back({key, it == copies.end() ? rule.added : rule.updated});
        if (it != copies.end()) earlier.insert(it->second.begin(), it->second.end());
    }
    const std::vector<int> gone(earlier.begin(), earlier.end());
    deleteDependants(gone);
    runForKeys(QStringLiteral("delete from %1 where %2").arg(rule.table, rule.keyField), gone);
    return statuses;
}

void FilialedEIManager::importFromList(const std::vector<int>& newMainKeys) {
    const CopyRule rule = copyRule();
    if (!rule.table.isEmpty()) stampBranch(rule, newMainKeys);
}

// The order matters. testUnique tells new rows from earlier ones by their missing branch, so
// stamping first would let two new rows with one native id count as copies of each other. It may
// also shorten the list, and importFromList must get the shortened one, or stampBranch would miss
// the rows already deleted.
FilialedEIManager::DocumentStatuses FilialedEIManager::afterSection(std::vector<int>& newMainKeys) {
    DocumentStatuses statuses = testUnique(newMainKeys);
    importFromList(newMainKeys);
    return statuses;
}

// The values go by position: table, key, branch column, match column, condition, then the texts
// for added, updated and missing. They are plain strings, so swapping two of them would still
// compile.
FilialedEIManager::CopyRule ExportImportContracts::copyRule() const {
    return {QStringLiteral("PENALTY_CONTRACTS"),
            QStringLiteral("CONTRACT_ID"),
            QStringLiteral("FILIAL_ID"),
            kNativeId,
            QString(),
            texts("ExportImportCashBook.testUnique.result2"),
            texts("ExportImportCashBook.testUnique.result"),
            texts("ExportImportContracts.Exception")};
}

// The condition is on E: an earlier order that belongs to a register is not counted as a copy and
// stays until ExportImportRegisters::deleteDependants removes it with its register.
FilialedEIManager::CopyRule ExportImportCashBook::copyRule() const {
    // An order of a register is the register's: it comes and goes with it.
    return {QStringLiteral("WARRANTES"),
            QStringLiteral("ID"),
            QStringLiteral("ID_FILIAL"),
            kNativeId,
            QStringLiteral("E.ID_REGISTER is null"),
            texts("ExportImportCashBook.testUnique.result2"),
            texts("ExportImportCashBook.testUnique.result"),
            texts("ExportImportCashBook.testUnique.Exception")};
}

FilialedEIManager::CopyRule ExportImportRegisters::copyRule() const {
    return {QStringLiteral("REGISTERS"),
            QStringLiteral("ID"),
            QStringLiteral("ID_FILIAL"),
            kNativeId,
            QString(),
            texts("ExportImportRegisters.testUnique.result2"),
            texts("ExportImportRegisters.testUnique.result"),
            texts("ExportImportRegisters.testUnique.Exception")};
}

void ExportImportRegisters::deleteDependants(const std::vector<int>& keys) {
    // Orders hold their register without a key of the schema's.
    runForKeys(QStringLiteral("delete from WARRANTES where ID_REGISTER"), keys);
}

// The branch's contracts must be imported and stamped before this, since they are looked up by
// native id and branch. An order that comes with ID_CONTRACT 31 gets 1207 if the branch's contract
// with native id 31 is row 1207 here. max takes the highest key if several match and gives null if
// none does. A second run on the same rows would look for 1207 as a native id.
void ExportImportRegisters::importFromList(const std::vector<int>& newMainKeys) {
    FilialedEIManager::importFromList(newMainKeys);
    // The orders came with the branch's contract and operation ids: the branch's contract of that
    // native id, and its operation of that native id. The right-hand sides read the row as it was.
    runForKeys(QStringLiteral(
                   "update WARRANTES W set W.ID_FILIAL = :FILIAL_ID, W.ID_CONTRACT = (select "
                   "max(C.CONTRACT_ID) from PENALTY_CONTRACTS C where C.ID_NATIVE = W.ID_CONTRACT and "
                   "C.FILIAL_ID = :FILIAL_ID), W.ID_OPERATION = (select max(O.OP_ID) from PENALTY_OPERATIONS "
                   "O join PENALTY_CONTRACTS C on C.CONTRACT_ID = O.DEPOSIT_ID where O.ID_NATIVE = "
                   "W.ID_OPERATION and C.ID_NATIVE = W.ID_CONTRACT and C.FILIAL_ID = :FILIAL_ID) where "
                   "W.ID_REGISTER"),
               newMainKeys);
}

FilialedEIManager::CopyRule ExportImportActs::copyRule() const {
    return {QStringLiteral("ACT"),
            QStringLiteral("ID"),
            QStringLiteral("ID_FILIAL"),
            kNativeId,
            QString(),
            texts("ExportImportCashBook.testUnique.result2"),
            texts("ExportImportCashBook.testUnique.result"),
            texts("ExportImportActs.testUnique.Exception")};
}

// Called for the earlier acts being replaced and also for new acts the user declined. Other
// documents use the header table too, and a parcel may have the same number as an act, hence the
// test on TABLE_DOC.
void ExportImportActs::deleteDependants(const std::vector<int>& keys) {
    // The commission header names its act without a key of the schema's, and a parcel's items are
    // copies of the act's items, which go with the act.
    runForKeys(QStringLiteral("delete from COMMISSION_HEADER where TABLE_DOC = 'ACT' and ID_DOC"), keys);
    runForKeys(QStringLiteral("delete from PARSEL_SUBJ_GOLD where ID_ACT"), keys);
}

// Sorted by key because testUnique compares this list, element by element, with its own sorted
// one.
std::vector<int> ExportImportActs::copiesOf(int nativeId, fb::Transaction* on) const {
    std::vector<int> copies;
    ufb::AutoQuery q(QStringLiteral("select ID from ACT where ID_FILIAL = :FILIAL_ID and ID_NATIVE = :NATIVE "
                                    "order by ID"),
                     on);
    q->setParam(QStringLiteral("FILIAL_ID"), idFilial());
    q->setParam(QStringLiteral("NATIVE"), nativeId);
    for (q->open(); !q->eof(); q->next()) copies.push_back(q->field(0)->asInteger());
    return copies;
}

// Asks the questions ahead of testUnique and keeps the answers by native id. Lines of other
// tables, acts without a native id and acts not imported before raise no question. If this step is
// left out, testUnique throws at the first act that has an earlier copy.
void ExportImportActs::askReplacements(const QStringList& lines, fb::Transaction* reading) {
    answers.clear();
    const int language =
        utl::SettingsFile::readInt(QStringLiteral("LANG_MASTER"), QStringLiteral("interfeyce_lang"), 1);
    for (const QString& line : lines) {
        ufb::TDBRecord record = readLine(line);
        if (record.getTableName() != QStringLiteral("ACT")) continue;
        entryOf(record);  // a line the part does not take stops here, before any question
        const core::Variant native = record.GetField(kNativeId, false);
        if (native.isEmpty()) continue;
        const std::vector<int> earlier = copiesOf(native.toInt(), reading);
        if (earlier.empty()) continue;
        // RDB$DATABASE has exactly one row, so one row comes back whatever the subqueries find.
        // The type's name is taken in the interface language, else in the lowest language id that
        // has one, else it is empty. The second column counts the earlier copies that are in a
        // parcel.
        ufb::AutoQuery q(
            QStringLiteral(
                "select coalesce((select L.NAME from DEPOSIT_TYPES_LANGS L where L.ID_REC = :TYPE and "
                "L.ID_LANG = :LANG), (select first 1 L.NAME from DEPOSIT_TYPES_LANGS L where L.ID_REC = "
                ":TYPE and L.NAME is not null order by L.ID_LANG), ''), (select count(*) from ACT E where "
                "E.ID in (%1) and E.ID_PARCEL is not null) from RDB$DATABASE")
                .arg(utl::StlUtl::join(earlier, QStringLiteral(","))),
            reading);
        q->setParam(QStringLiteral("TYPE"), record.GetField(QStringLiteral("ID_SUBJTYPE"), false));
        q->setParam(QStringLiteral("LANG"), language);
        q->open();
        QString question = texts("ExportImportActs.testUnique.Message1_1") +
                           record.GetField(QStringLiteral("NUM"), false).toText() +
                           texts("ExportImportActs.testUnique.Message1_2") + u' ' + q->field(0)->asString() +
                           u')' + texts("ExportImportActs.testUnique.Message1_3");
        if (q->field(1)->asInteger() > 0) {
            question += texts("ExportImportActs.testUnique.Message2_1") +
                        texts("ExportImportActs.testUnique.Message2_2");
        }
        question += texts("ExportImportActs.testUnique.Message1_4");
        // The keys are kept with the answer, for example {40, 52} with a yes, so that testUnique
        // can tell whether the copies are still the ones asked about.
        answers[native.toInt()] = {earlier, ui::askYesNo(question)};
    }
}

// Differs from the base version in that the user may keep the earlier act. The deletions start
// after the loop over the new keys, so a mismatch with the answers throws before this method has
// deleted anything.
FilialedEIManager::DocumentStatuses ExportImportActs::testUnique(std::vector<int>& newMainKeys) {
    const CopyRule rule = copyRule();
    const std::map<int, std::vector<int>> copies = earlierCopies(rule, newMainKeys);
    std::vector<int> replaced;
    std::vector<int> declined;
    DocumentStatuses statuses;
    const auto changed = [] { return core::Exception(texts("ExportImportActs.testUnique.changed")); };
    for (int key : newMainKeys) {
        ufb::AutoQuery q(QStringLiteral("select ID_NATIVE from ACT where ID = :ID"), transaction);
        q->setParam(QStringLiteral("ID"), key);
        q->open();
        if (q->eof()) throw core::Exception(rule.missing);
        const int native = q->field(0)->isNull() ? 0 : q->field(0)->asInteger();
        const auto answer = answers.find(native);
        const auto it = copies.find(key);
        if (it == copies.end()) {
            // The user was asked about a copy that has gone since.
            if (answer != answers.end()) throw changed();
            statuses.push_back({key, rule.added});
            continue;
        }
        std::vector<int> earlier = it->second;
        // earlierCopies gives no order, and {52, 40} would not equal the {40, 52} that copiesOf
        // returned.
        std::sort(earlier.begin(), earlier.end());
        // The copies are read again here, in the import's own transaction: they must be the ones asked about.
        if (answer == answers.end() || answer->second.earlier != earlier) throw changed();
        if (answer->second.replace) {
            statuses.push_back({key, rule.updated});
            replaced.insert(replaced.end(), earlier.begin(), earlier.end());
        } else {
            // The office keeps the act it has, with the changes made to it since.
            statuses.push_back({earlier.back(), texts("ExportImportActs.testUnique.result")});
            declined.push_back(key);
        }
    }
    // After a yes the earlier rows go, after a no the row just imported goes. An empty list runs
    // no statement.
    for (const std::vector<int>* gone : {&replaced, &declined}) {
        deleteDependants(*gone);
        runForKeys(QStringLiteral("delete from ACT where ID"), *gone);
    }
    // The declined rows no longer exist. Left in the list, they would make stampBranch count too
    // few rows and throw.
    std::erase_if(newMainKeys, [&](int key) {
        return std::find(declined.begin(), declined.end(), key) != declined.end();
    });
    return statuses;
}

// An item that comes with contract 31 and pledged item -18 is linked to the item with native id 18
// in the branch's contract with native id 31; the minus in the statement turns -18 back into 18.
// The second lookup still needs the 31 and gets it, because the right-hand sides see the old row.
void ExportImportActs::importFromList(const std::vector<int>& newMainKeys) {
    FilialedEIManager::importFromList(newMainKeys);
    // The items came with the branch's contract and item ids (the item's below zero): the branch's
    // contract of that native id and its pledged item of that native id.
    runForKeys(QStringLiteral(
                   "update ACT_SUBJ S set S.ID_CONTRACT = (select max(C.CONTRACT_ID) from PENALTY_CONTRACTS "
                   "C where C.ID_NATIVE = S.ID_CONTRACT and C.FILIAL_ID = :FILIAL_ID), S.ID_SUBJ_CONTR = "
                   "(select max(I.ID) from SUBJECTS I join PENALTY_CONTRACTS C on C.CONTRACT_ID = "
                   "I.ID_CONTRACT where I.ID_NATIVE = -S.ID_SUBJ_CONTR and C.ID_NATIVE = S.ID_CONTRACT and "
                   "C.FILIAL_ID = :FILIAL_ID) where S.ID_ACT"),
               newMainKeys);
    // A header is stamped only if its CODE equals that of the act's type. "is not distinct from"
    // counts two nulls as equal, which "=" would not.
    runForKeys(QStringLiteral(
                   "update COMMISSION_HEADER H set H.ID_FILIAL = :FILIAL_ID where H.TABLE_DOC = 'ACT' and "
                   "H.CODE is not distinct from (select T.CODE from ACT A join DEPOSIT_TYPES T on T.ID = "
                   "A.ID_SUBJTYPE where A.ID = H.ID_DOC) and H.ID_DOC"),
               newMainKeys);
}

// Matched by DATA, so a repeated row replaces the branch's earlier one with the same DATA value.
// The last text is empty, which turns off the count check in stampBranch.
FilialedEIManager::CopyRule ExportImportExchange::copyRule() const {
    return {QStringLiteral("DIR_EXCHANGE"),
            QStringLiteral("ID"),
            QStringLiteral("ID_FILIAL"),
            QStringLiteral("DATA"),
            QString(),
            texts("ExportImportCashBook.testUnique.result2"),
            texts("ExportImportCashBook.testUnique.result"),
            QString()};
}

}  // namespace ExportImport
