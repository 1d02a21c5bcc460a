// The exchange parts: which tables travel together in one section of the exchange file, and what the
// contracts and acts parts add to the import of a line.

#include "kv_Exception.h"
#include "kv_FbQueryGod.h"
#include "u_ExportImport.h"
#include "u_ExportImportTexts.h"

namespace ExportImport {

using core::Variant;
using Refreshes = std::vector<ExportImportManager::RefreshInfo>;

namespace {

const QString kContracts = QStringLiteral("PENALTY_CONTRACTS");
const QString kOperations = QStringLiteral("PENALTY_OPERATIONS");
const QString kServices = QStringLiteral("ADD_SERVICES");
// Column that keeps the id a row had at its branch. ExportImportContracts::findPrevExportKey
// searches by it for a copy imported earlier.
const QString kNativeId = QStringLiteral("ID_NATIVE");

// The first column of the statement's first row as an integer, -1 when it gives none.
int firstKey(const QString& sql, const std::vector<std::pair<QString, Variant>>& params,
             fb::Transaction* transaction) {
    ufb::AutoQuery q(sql, transaction);
    for (const auto& [name, value] : params) q->setParam(name, value);
    q->open();
    // Both callers rely on the -1: funForServices reads it as a service the office does not know,
    // findPrevExportKey as no earlier copy.
    return q->eof() ? -1 : q->field(0)->asInteger();
}

}  // namespace

// Registers the contract and what hangs on it. Tables that give CONTRACT_ID both as key and as
// parent field, such as SALES or TOSALE, name no generator: their key is the contract's own, so
// they hold one row per contract.
ExportImportContracts::ExportImportContracts(fb::Transaction* transaction) : FilialedEIManager(transaction) {
    const QString contractId = QStringLiteral("CONTRACT_ID");
    // Columns outside this part that hold a contract id. A further table that refers to contracts
    // belongs in this list too.
    const Refreshes contractRefreshes = {{QStringLiteral("WARRANTES"), QStringLiteral("ID_CONTRACT")},
                                         {QStringLiteral("ACT_SUBJ"), QStringLiteral("ID_CONTRACT")},
                                         {QStringLiteral("PARSEL_SUBJ_GOLD"), QStringLiteral("ID_CONTRACT")}};
    addTableInfo(kContracts, contractId, QStringLiteral("GEN_CONTRACTS_ID"), QString(), QString(),
                 QStringLiteral("CONTRACT_DATE,CONTRACT_STATE,NOTE,CONTRACT_CLOSE,CONTRACT_ID,CONTRACT_NUM"),
                 QString(), kNativeId, &contractRefreshes);
    addTableInfo(
        QStringLiteral("PENALTY_DEPOSITS"), contractId, QString(), contractId, kContracts,
        QStringLiteral("CONTRACT_ID,DEPOSIT_SUM,PENALTY_DAYS,DEPOSIT_PERC,PENALTY_PERC,DOLLAR_PRICE,"
                       "SUBJECT_PRICE,OFF_FLAG,DEPOSIT_TYPE,IS_CALC_PERC_WITH_PENALTY,EXCEED_DAYS,"
                       "IS_PRIV_IN_EXCEED,IS_PENAL_FROM_RET_SUM,MIN_ACCRUAL_DAYS,STORAGE_VAL,STORAGE_TYPE,"
                       "IS_STORAGE_START_W_PEN,STORAGE_MIN_DAYS,STORAGE_SUM,IS_USD_EXCHANGE,"
                       "IS_MAKE_EXCHANGE_BY_INCREASE"));
    const Refreshes operationRefreshes = {{QStringLiteral("WARRANTES"), QStringLiteral("ID_OPERATION")}};
    // The parent field is called DEPOSIT_ID but holds a contract id, as the join in
    // findPrevExportKey shows; the parent is therefore PENALTY_CONTRACTS and not PENALTY_DEPOSITS.
    addTableInfo(
        kOperations, QStringLiteral("OP_ID"), QStringLiteral("GEN_OPERATIONS_ID"),
        QStringLiteral("DEPOSIT_ID"), kContracts,
        QStringLiteral("OP_ID, DEPOSIT_ID, OP_DATE, NON_CALC_DAYS, OP_SUM, OP_PERC_SUM, OP_PENALTY_SUM, "
                       "OP_INFO,OP_STORAGE_SUM,OP_REST_PERC,OP_REST_STORAGE,OP_REST_PENALTY,OP_REST_BASE"),
        QString(), kNativeId, &operationRefreshes);
    addTableInfo(
        QStringLiteral("SALES"), contractId, QString(), contractId, kContracts,
        QStringLiteral("SALE_SUM,SALE_INFO,CONTRACT_ID,SALE_BASE,SALE_PERC,SALE_PENALTY,MONEY_BACK_SUM,"
                       "BASE_SUM,PERC_SUM,PENALTY_SUM,IS_CREATE_WARRANT,SALE_STORAGE,STORAGE_SUM"));
    // The two tables spell their reference to a subject differently, ID_SUBJ_CONTR and
    // ID_CONTR_SUBJ; both hold the id of a SUBJECTS row.
    const Refreshes subjectRefreshes = {
        {QStringLiteral("ACT_SUBJ"), QStringLiteral("ID_SUBJ_CONTR")},
        {QStringLiteral("PARSEL_SUBJ_GOLD"), QStringLiteral("ID_CONTR_SUBJ")}};
    addTableInfo(QStringLiteral("SUBJECTS"), QStringLiteral("ID"), QStringLiteral("GEN_SUBJECTS_ID"),
                 QStringLiteral("ID_CONTRACT"), kContracts,
                 QStringLiteral("NAME,ITEMS_COUNT,PRICE,DEPOSIT_SUM"), QString(), kNativeId,
                 &subjectRefreshes);
    // One level deeper than the rest: the parent is SUBJECTS, whose ID serves here as key and link
    // at once, so no generator is given.
    addTableInfo(QStringLiteral("SUBJECTS_GOLD"), QStringLiteral("ID"), QString(), QStringLiteral("ID"),
                 QStringLiteral("SUBJECTS"),
                 QStringLiteral("ID,PROB_NAME,PRICE_PER_GRAM,DEPOSIT_PER_GRAM,WEIGHT,WEIGHT_GEM"));
    addTableInfo(
        QStringLiteral("CONTRACT_IMPORT"), contractId, QString(), contractId, kContracts,
        QStringLiteral("CLIENT_NAME,CLIENT_ADDRESS,CLIENT_PHONE,CLIENT_INFO,CLIENT_INN,CLIENT_PASSPORT_SN,"
                       "CLIENT_PASSPORT_NUM,CLIENT_PASSPORT_INFO,CLIENT_PASSPORT_DATE,AGENT_NAME,KASSIR_ID,"
                       "DEPOSIT_PLACE"));
    addTableInfo(QStringLiteral("TOSALE"), contractId, QString(), contractId, kContracts,
                 QStringLiteral("TOSALE_SUM, TOSALE_DATE, NON_CALC_DAYS, CONTRACT_ID"));
    addTableInfo(QStringLiteral("ZAYAVLENIYA"), contractId, QString(), contractId, kContracts,
                 QStringLiteral("DATE_CUR, DATE_TO, NOTE, CONTRACT_ID"));
    // A service hangs on a contract or an operation; on import its event decides (funForServices).
    const QString services = QStringLiteral("ID_SERVICE,NAME,ID_OBJ,PRICE,DATA");
    addTableInfo(kServices, QStringLiteral("ID"), QStringLiteral("GEN_ADD_SERVICES_ID"),
                 QStringLiteral("ID_OBJ"), kContracts, services, QString(), kNativeId);
    // The two entries for services differ only in the parent table. Key, generator, ID_OBJ and
    // columns have to stay the same in both, since funForServices works with whichever entry the
    // line was found under.
    addTableInfo(kServices, QStringLiteral("ID"), QStringLiteral("GEN_ADD_SERVICES_ID"),
                 QStringLiteral("ID_OBJ"), kOperations, services, QString(), kNativeId);
    mainTable = kContracts;
}

// Imports one line in a fixed order: read it, give the row its office key, point it at its
// parent's new key, store it. The parent's line must have come earlier, because its new key is
// looked up and not made here.
void ExportImportContracts::importFromStrings(const QString& line, std::vector<int>& newMainKeys) {
    ufb::TDBRecord record = readLine(line);
    const TableEntry& entry = entryOf(record);
    assignNewKey(entry, record, newMainKeys);
    // Services skip relinkParent: that would follow the parent table of the entry, while the right
    // one is known only from the service's event.
    if (entry.first == kServices) {
        funForServices(entry, record);
    } else {
        relinkParent(entry, record);
    }
    // Stored last, when the record already carries the office's key and references; changes made
    // to it after this call would not reach the table.
    storeRow(entry, record);
}

// Translates the service id to the office's, finds the service's event and from it the table that
// ID_OBJ refers to, then replaces ID_OBJ with the new key. The record is changed in place; any
// failure throws, so the line is not stored half translated.
void ExportImportContracts::funForServices(const TableEntry& entry, ufb::TDBRecord& record) {
    const QString serviceField = QStringLiteral("ID_SERVICE");
    const Variant branchService = record.GetField(serviceField);
    const auto wrongMatch = [] {
        return core::Exception(texts("ExportImportContracts.funForServices.Exception"));
    };
    if (branchService.isNull()) throw wrongMatch();
    int serviceId = branchService.toInt();
    // Without a correspondence the branch's directory is the office's own.
    if (corresp) {
        // An unmatched service throws here. For branch service 7 matched to office service 12 both
        // the record and the event lookup below go on with 12; looking up 7 could find the event
        // of a different service.
        serviceId = corresp->getOfficeId({QStringLiteral("DIR_ADD_SERVICES"), serviceId}, true);
        record.SetField(serviceField, serviceId);
    }
    // One query per service and object: the event is kept under the office's id, and an unknown
    // service is kept too, as -1.
    auto known = serviceEvents.find(serviceId);
    if (known == serviceEvents.end()) {
        known = serviceEvents
                    .emplace(serviceId,
                             firstKey(QStringLiteral("select ID_EVENT from DIR_ADD_SERVICES where ID = :ID"),
                                      {{QStringLiteral("ID"), serviceId}}, transaction))
                    .first;
    }
    const int event = known->second;
    // A service the office does not know has no event: its object could only be guessed.
    if (event == -1) throw wrongMatch();
    // The writer of services keeps the closing operation in ID_OBJ for event 4, as for repayments and
    // increases; a contract only for events 0 and 3.
    const QString& parent = (event == 1 || event == 2 || event == 4) ? kOperations : kContracts;
    const QString& objField = entry.second.parentField;
    try {
        // New keys are filed under the table name joined with the branch's id. With ID_OBJ 15,
        // event 4 looks for PENALTY_OPERATIONS15 and event 0 for PENALTY_CONTRACTS15, two
        // different rows although the number is the same.
        record.SetField(objField, getNewKey(parent + record.GetField(objField).toText()));
    } catch (core::Exception& e) {
        // Only the message changes to the one for a wrong match; the bare throw passes on the same
        // exception object, so its type is kept.
        e.setMessage(wrongMatch().message());
        throw;
    }
}

// Looks for a row that an earlier import made from the same branch row and returns its office key,
// or -1. Operations and subjects have no branch column in these queries, so the branch is checked
// through their contract. Where several copies exist, the descending order picks the one with the
// highest key.
int ExportImportContracts::findPrevExportKey(const TableEntry& entry, ufb::TDBRecord& record) {
    // The earlier copy belongs to this branch: native ids of other branches may coincide.
    static const std::map<QString, QString> lookups = {
        {kContracts,
         QStringLiteral("select C.CONTRACT_ID from PENALTY_CONTRACTS C where C.ID_NATIVE = :NATIVE_ID and "
                        "C.FILIAL_ID = :FILIAL_ID order by C.CONTRACT_ID desc")},
        {kOperations,
         QStringLiteral(
             "select O.OP_ID from PENALTY_OPERATIONS O join PENALTY_CONTRACTS C on C.CONTRACT_ID = "
             "O.DEPOSIT_ID where O.ID_NATIVE = :NATIVE_ID and C.FILIAL_ID = :FILIAL_ID order by O.OP_ID "
             "desc")},
        {QStringLiteral("SUBJECTS"),
         QStringLiteral(
             "select S.ID from SUBJECTS S join PENALTY_CONTRACTS C on C.CONTRACT_ID = S.ID_CONTRACT "
             "where S.ID_NATIVE = :NATIVE_ID and C.FILIAL_ID = :FILIAL_ID order by S.ID desc")},
    };
    // Tables without a query of their own, such as SALES or ADD_SERVICES, are never searched and
    // count as new.
    const auto lookup = lookups.find(entry.first);
    if (lookup == lookups.end()) return -1;
    const QString& nativeField = entry.second.nativeIdField;
    // Applies only to the three tables above: each of them must be registered with a native id
    // field, otherwise the search has nothing to compare.
    if (nativeField.isEmpty()) {
        throw core::Exception(texts("ExportImportContracts.findPrevExportKey.Exception") + nativeField +
                              utl::placeTrailer(QStringLiteral("ExportImportContracts::findPrevExportKey"),
                                                QStringLiteral("u_ExportImport"), __LINE__));
    }
    // A record without a native id cannot be recognised again, so it is treated as new without a
    // query.
    const Variant nativeId = record.GetField(nativeField);
    if (nativeId.isNull()) return -1;
    return firstKey(
        lookup->second,
        {{QStringLiteral("NATIVE_ID"), nativeId.toText()}, {QStringLiteral("FILIAL_ID"), idFilial()}},
        transaction);
}

// Cash book orders travel on their own, without a parent. The columns name no contract, operation
// or register, unlike the WARRANTES rows of the registers part.
ExportImportCashBook::ExportImportCashBook(fb::Transaction* transaction) : FilialedEIManager(transaction) {
    addTableInfo(
        QStringLiteral("WARRANTES"), QStringLiteral("ID"), QStringLiteral("GEN_WARRANTES_ID"), QString(),
        QString(),
        QStringLiteral("NUMBER, ID_DIR_WARRANTES,W_DATE, W_TYPE,CREDIT_SUM,PERC_SUM,PENALTY,REAL_SUM, "
                       "ACCOUNT_NUMBER, W_SUM, OPERATION_SUBJECT, FOUNDATION, ADDITION, "
                       "IDENTIFICATION_DATA,STORAGE_SUM,ID_SERVICE_EVENT"),
        QString(), kNativeId);
    mainTable = QStringLiteral("WARRANTES");
}

ExportImportRegisters::ExportImportRegisters(fb::Transaction* transaction) : FilialedEIManager(transaction) {
    addTableInfo(QStringLiteral("REGISTERS"), QStringLiteral("ID"), QStringLiteral("GEN_REGISTERS_ID"),
                 QString(), QString(),
                 QStringLiteral("ID,ID_DIR_WARRANTES,R_TYPE,R_NUMBER,R_DATE,R_SUBJ_TYPE"), QString(),
                 kNativeId);
    // The same table as in the cash book, but here as a child: ID_REGISTER ties the order to its
    // register, and the contract and operation ids travel along. A column added to WARRANTES has
    // to be considered in both lists.
    addTableInfo(
        QStringLiteral("WARRANTES"), QStringLiteral("ID"), QStringLiteral("GEN_WARRANTES_ID"),
        QStringLiteral("ID_REGISTER"), QStringLiteral("REGISTERS"),
        QStringLiteral("ID_REGISTER, NUMBER,ID_DIR_WARRANTES, W_DATE,W_TYPE, CREDIT_SUM,STORAGE_SUM,"
                       "PERC_SUM,PENALTY, REAL_SUM,ACCOUNT_NUMBER, W_SUM,OPERATION_SUBJECT, FOUNDATION,"
                       "ADDITION, IDENTIFICATION_DATA,ID_CONTRACT,ID_OPERATION,ID_SERVICE_EVENT"),
        QStringLiteral("MODIFY_DATE"), kNativeId);
    mainTable = QStringLiteral("REGISTERS");
}

// Registers two chains under the act: its items with their gold details, and the commission header
// with its members. ACT_SUBJ_GOLD and ACT_IMPORT use their ID as key and link at once, so they
// take the key of the row above them and need no generator.
ExportImportActs::ExportImportActs(fb::Transaction* transaction) : FilialedEIManager(transaction) {
    const QString act = QStringLiteral("ACT");
    const QString id = QStringLiteral("ID");
    addTableInfo(act, id, QStringLiteral("GEN_ACT_ID"), QString(), QString(),
                 QStringLiteral("IS_BLOCKED,ID_SUBJTYPE,ACT_DATE,ID,NUM"), QString(), kNativeId);
    addTableInfo(
        QStringLiteral("ACT_SUBJ"), id, QStringLiteral("GEN_ACT_SUBJ_ID"), QStringLiteral("ID_ACT"), act,
        QStringLiteral("ID_CONTRACT,ID_SUBJ_CONTR,TO_SALE_SUM,TO_SALE_DATE,DEB_SUM,PROC_SUM,STOR_SUM,"
                       "PEN_SUM"));
    addTableInfo(QStringLiteral("ACT_SUBJ_GOLD"), id, QString(), id, QStringLiteral("ACT_SUBJ"),
                 QStringLiteral("ID,ID_PROBE,WEIGHT,WEIGHT_GEM,QUANTITY,PROBE_NAME,PRICE_PER_GRAM"));
    // The link to the act is ID_DOC here, not ID_ACT as in ACT_SUBJ; TABLE_DOC travels with it as
    // an ordinary column.
    addTableInfo(QStringLiteral("COMMISSION_HEADER"), id, QStringLiteral("GEN_COMMISSION_HEADER_ID"),
                 QStringLiteral("ID_DOC"), act, QStringLiteral("ID,TABLE_DOC,ID_DOC,CODE"));
    addTableInfo(QStringLiteral("COMMISSION"), id, QStringLiteral("GEN_COMMISSION_ID"),
                 QStringLiteral("ID_HEADER"), QStringLiteral("COMMISSION_HEADER"),
                 QStringLiteral("ID,ID_HEADER,NAME,POST,SORT_ORDER"));
    addTableInfo(QStringLiteral("ACT_IMPORT"), id, QString(), id, act, QStringLiteral("WARE_FROM,WARE_TO"));
    mainTable = act;
}

// Used for its effect on the record, not for its answer: each return is -1. The record comes by
// reference, and its item or assay reference is changed here, so this has to run before the row is
// stored.
int ExportImportActs::findPrevExportKey(const TableEntry& entry, ufb::TDBRecord& record) {
    if (entry.first == QStringLiteral("ACT_SUBJ")) {
        // The branch's item id waits below zero until importFromList links the office's item: as it
        // came, it could equal an office item that an act of the office holds, and an item stands in one
        // act at most.
        const QString itemField = QStringLiteral("ID_SUBJ_CONTR");
        const Variant item = record.GetField(itemField);
        // Item 37 of the branch is stored as -37, which cannot meet a positive office id. A
        // missing item stays missing, so there is nothing to link for it later.
        if (!item.isNull() && !item.isUnassigned()) record.SetField(itemField, -item.toInt());
        return -1;
    }
    // Without a correspondence the assay id is kept as it came, just as funForServices keeps the
    // service id.
    if (!corresp || entry.first != QStringLiteral("ACT_SUBJ_GOLD")) return -1;
    const QString probeField = QStringLiteral("ID_PROBE");
    const Variant probe = record.GetField(probeField);
    // An assay typed by hand at the branch has no directory row to translate.
    if (probe.isNull() || probe.isUnassigned()) return -1;
    // An assay recorded but not matched yet throws here, so the act's line is refused instead of
    // being stored with the branch's number.
    record.SetField(probeField, corresp->getOfficeId({QStringLiteral("GOLD_TARIF"), probe.toInt()}, true));
    // An act is never found as an earlier copy: its rows move no references.
    return -1;
}

// Rates stand alone: no parent, no native id field and no columns to refresh. The line carries
// just DATA and USD_EXCHANGE, and the key comes from the generator.
ExportImportExchange::ExportImportExchange(fb::Transaction* transaction) : FilialedEIManager(transaction) {
    addTableInfo(QStringLiteral("DIR_EXCHANGE"), QStringLiteral("ID"), QStringLiteral("GEN_DIR_EXCHANGE_ID"),
                 QString(), QString(), QStringLiteral("DATA, USD_EXCHANGE"));
    mainTable = QStringLiteral("DIR_EXCHANGE");
}

// Lists the columns of each table's line, part by part, by building every part once and reading
// its table descriptions; nothing is imported or exported. A new part has to be added to the calls
// below to appear in the list.
std::vector<LineColumns> exchangeLineColumns(fb::Transaction* transaction) {
    std::vector<LineColumns> result;
    const auto add = [&](const char* part, const ExportImportManager& manager) {
        // The part's name goes into each entry because the table alone does not identify a line:
        // WARRANTES occurs under the cash book and under registers with different columns.
        for (const auto& [table, info] : manager.getTables())
            result.push_back({QString::fromLatin1(part), table, info.lineColumns()});
    };
    // Each part is a temporary that lives only for its own call. The constructors register
    // descriptions, so the transaction is merely passed along to them.
    add("contracts", ExportImportContracts(transaction));
    add("cash book", ExportImportCashBook(transaction));
    add("registers", ExportImportRegisters(transaction));
    add("acts", ExportImportActs(transaction));
    add("dollar rates", ExportImportExchange(transaction));
    add("correspondence", Correspondentor(transaction));
    return result;
}

}  // namespace ExportImport
