/*
 * Collects a branch's contracts, orders, registers and acts for a period, turns them into insert
 * lines grouped by section, packs them into an exchange file and records the export in the
 * database. The constructor picks a default period and applyPeriod loads the document lists for
 * it; after a change of dates applyPeriod must run again, because getExportIds reads the keys from
 * those lists. exportToFile takes the keys, has buildContent write the lines through
 * SectionWriter, and stores the same bytes in the file and in the history. checkDatesBeforeExport
 * is a separate call that exportToFile does not make.
 */
#include "u_Exporter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <map>

#include "CashBook.h"
#include "PenaltyContracts.h"
#include "kv_DBRecord.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_Translator.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Database.h"
#include "platform/fb/Transaction.h"
#include "platform/os/Program.h"
#include "u_Act.h"
#include "u_DbFields.h"
#include "u_filials.h"

namespace ExportImport {

using core::DateTime;
using core::Variant;

namespace {

// The ids are whole here, since exporterTable is set up without a prefix. The last two are put
// before an order's number in the history.
const kvtr::Text kTexts[] = {
    {"u_ExportImport.Exporter.checkDatesBeforeExport.Message1_1",
     u" Начальную дату экспорта нельзя установить позже, чем ",
     u" Початкову дату експорту не можна встановити пізніше, ніж "},
    {"u_ExportImport.Exporter.checkDatesBeforeExport.Message1_2",
     u" т.к. в этот день был осуществлен последний экспорт.",
     u" бо цього дня було здійснено останній експорт."},
    {"u_ExportImport.Exporter.getExportIds.Exception",
     u"В списке договоров присутствуют продублированные номера:\n",
     u"У списку договорів присутні продубльовані номери:\n"},
    {"u_ExportImport.Exporter.getExportIds.Exception2", u".\nУдалите лишние договоры.",
     u".\nВидаліть зайві договори."},
    {"u_ExportImport.Exporter.exportToFile.Message", u"Нет информации для экспорта",
     u"Немає інформації для експорту"},
    {"common.Receipt", u"Пр.", u"Пр."},
    {"common.Expense", u"Р.", u"В."},
};

const QString kDate = QStringLiteral("dd.MM.yyyy");
// These rows hang on a contract or an operation depending on their event, so SectionWriter passes
// them over when it goes down to child tables, and buildContent writes them with conditions of its
// own.
const QString kServices = QStringLiteral("ADD_SERVICES");
// Lines the exporter builds itself from the branch's texts: the office has not the rows they name.
const QString kContractImport = QStringLiteral("CONTRACT_IMPORT");
const QString kActImport = QStringLiteral("ACT_IMPORT");

// A query without rows and a null value both come back as null. max and min over no rows yield one
// row holding null, so callers test isNull.
Variant scalar(const QString& sql, fb::Transaction* transaction) {
    ufb::AutoQuery q(sql, transaction);
    q->open();
    return q->eof() ? Variant::null() : q->field(0)->value();
}

QString keyList(const std::vector<int>& keys) {
    QStringList parts;
    for (int key : keys) parts << QString::number(key);
    return parts.join(u',');
}

// The statement's condition for the keys: chunks, since a server takes only so many values in one list.
std::vector<QString> inConditions(const QString& column, const std::vector<int>& keys) {
    // 1200 keys give three conditions, of 500, 500 and 200 keys. Without keys the result is empty,
    // so loops over it run no query and an invalid "in ()" is not built.
    std::vector<QString> result;
    for (size_t at = 0; at < keys.size(); at += 500) {
        const std::vector<int> chunk(keys.begin() + at, keys.begin() + std::min(keys.size(), at + 500));
        result.push_back(column + QStringLiteral(" in (") + keyList(chunk) + u')');
    }
    return result;
}

// Writes the lines of a part's table, then of its children, parents first.
class SectionWriter {
public:
    SectionWriter(const ExportImportManager& part, fb::Transaction* transaction, QStringList& out)
        : part_(part), transaction_(transaction), out_(out) {}

    // Rows of the table under each condition; returns the keys written.
    std::vector<int> write(const QString& table, const std::vector<QString>& conditions,
                           bool withChildren = true) {
        const auto& info = part_.getTables().at(table);
        std::vector<int> keys;
        QStringList columns;
        // The native id column is not selected, because its value in the line is the branch's own
        // key, set below.
        for (const QString& column : info.lineColumns())
            if (column != info.nativeIdField.toUpper()) columns << column;
        for (const QString& condition : conditions) {
            ufb::AutoQuery q(QStringLiteral("select ") + columns.join(u',') + QStringLiteral(" from ") +
                                 table + QStringLiteral(" where ") + condition +
                                 QStringLiteral(" order by ") + info.keyField,
                             transaction_);
            q->open();
            for (; !q->eof(); q->next()) {
                ufb::TDBRecord record(table, transaction_);
                record.LoadFromDataSet(*q.get());
                const Variant key = record.GetField(info.keyField);
                // The office finds a row imported before by the branch's own key.
                if (!info.nativeIdField.isEmpty()) record.SetField(info.nativeIdField, key);
                out_ << record.buildInsertSql();
                keys.push_back(key.toInt());
            }
        }
        if (!withChildren || keys.empty()) return keys;
        // The part's tables form a tree through parentTable. A child's lines follow the complete
        // set of its parent's lines, and the call goes on down from the child in the same way. A
        // table that names itself as its parent is skipped, so the walk does not re-enter the
        // table it has just written. buildContent writes the three named tables with queries of
        // its own.
        for (const auto& [child, childInfo] : part_.getTables()) {
            if (childInfo.parentTable != table || child == table || child == kServices ||
                child == kContractImport || child == kActImport)
                continue;
            std::vector<QString> childConditions = inConditions(childInfo.parentField, keys);
            // Acts and parcels share the commission headers: only the act's own go along.
            if (child == QStringLiteral("COMMISSION_HEADER"))
                for (QString& condition : childConditions)
                    condition +=
                        QStringLiteral(" and TABLE_DOC = '") + QLatin1String(TolvLogic::actTableName) + u'\'';
            write(child, childConditions);
        }
        return keys;
    }

private:
    const ExportImportManager& part_;
    fb::Transaction* transaction_;
    QStringList& out_;
};

}  // namespace

// ---- EIContainer ------------------------------------------------------------------------------------

EIContainer::EIContainer(fb::Transaction* transaction, bool withoutCorresp)
    : transaction(transaction),
      contractsPart(std::make_unique<ExportImportContracts>(transaction)),
      cashBookPart(std::make_unique<ExportImportCashBook>(transaction)),
      registersPart(std::make_unique<ExportImportRegisters>(transaction)),
      usualActsPart(std::make_unique<ExportImportActs>(transaction)),
      givenActsPart(std::make_unique<ExportImportActs>(transaction)),
      correspPart(withoutCorresp ? nullptr : std::make_unique<Correspondentor>(transaction)),
      exchangePart(std::make_unique<ExportImportExchange>(transaction)),
      withoutCorresp(withoutCorresp) {}

EIContainer::~EIContainer() = default;

// ---- Exporter ---------------------------------------------------------------------------------------

bool Exporter::ExportIds::empty() const {
    // Exchange rows and directories do not count: buildContent picks them by period or takes them
    // whole, whatever the ids are.
    return contracts.empty() && orders.empty() && registers.empty() && usualActs.empty() && givenActs.empty();
}

// filial is set in the initialiser list because the default dates need its id. The acts are chosen
// after applyPeriod has set their filters.
Exporter::Exporter(int id, fb::Transaction* transaction, bool withoutCorresp)
    : EIContainer(transaction, withoutCorresp),
      filial(std::make_unique<TolvLogic::FilialInfo>(id, transaction)),
      contracts(std::make_unique<TolvLogic::TPenaltyContracts>(transaction, false)),
      cashBook(std::make_unique<TolvLogic::CashBook>(transaction)),
      usualActs(TolvLogic::Acts4export::scCreateWareActs(transaction)),
      givenActs(TolvLogic::Acts4export::scCreateCentralOfficeActs(transaction)) {
    startDate = defaultStartDate();
    endDate = defaultEndDate();
    applyPeriod();
    usualActs->chooseAll();
    givenActs->chooseAll();
}

Exporter::~Exporter() = default;

int Exporter::filialId() const {
    return filial->getField(TolvLogic::FilialInfo::fID).toInt();
}

// The latest change among the branch's contracts, orders and acts, or the server's date if it has
// none. The time of day is kept here and cut off later by applyPeriod.
DateTime Exporter::defaultEndDate() const {
    const QString id = QString::number(filialId());
    DateTime end;
    for (const QString& sql :
         {QStringLiteral(" Select max(MODIFY_DATE) as md from PENALTY_CONTRACTS  where FILIAL_ID = "),
          QStringLiteral(" Select max(MODIFY_DATE) as md from WARRANTES  where ID_FILIAL = "),
          QStringLiteral(" Select max(MODIFY_DATE) as md from ACT  where ID_FILIAL = ")}) {
        const Variant md = scalar(sql + id, transaction);
        if (!md.isNull() && md.toDateTime() > end) end = md.toDateTime();
    }
    return end.isZero() ? udb::serverDate() : end;
}

// The next period starts on the day the last one ended, not the day after: applyPeriod cuts the
// end to midnight, so changes made during that day have not gone out yet. Before the first export
// it is the day of the earliest change, or 1 January 2001 for a branch without dated documents.
DateTime Exporter::defaultStartDate() const {
    const QString id = QString::number(filialId());
    const Variant last =
        scalar(QStringLiteral(" select max(date_end) as md from EXPORT_HISTORY  where ID_FILIAL = ") + id,
               transaction);
    if (!last.isNull()) return last.toDateTime();
    DateTime start;
    for (const QString& sql :
         {QStringLiteral(" Select min(MODIFY_DATE) as md from PENALTY_CONTRACTS  where FILIAL_ID = "),
          QStringLiteral(" Select min(MODIFY_DATE) as md from WARRANTES  where ID_FILIAL = "),
          QStringLiteral(" Select min(MODIFY_DATE) as md from ACT  where ID_FILIAL = ")}) {
        const Variant md = scalar(sql + id, transaction);
        if (!md.isNull() && (start.isZero() || md.toDateTime() < start)) start = md.toDateTime();
    }
    return start.isZero() ? DateTime::encode(2001, 1, 1) : start.datePart();
}

// Reloads the lists that getExportIds reads. The filters for warehouse and central office acts are
// set again on each run because clearFilter has just dropped them along with the old period.
void Exporter::applyPeriod() {
    const int id = filialId();
    // Whole days: a row changed on the end day after midnight belongs to the next export.
    const DateTime first = startDate.datePart();
    const DateTime last = endDate.datePart();
    contracts->clearFilter();
    contracts->filterForExport(id, first, last);
    contracts->reopen();
    cashBook->load(first, last, TolvLogic::BranchKey(id), true);
    usualActs->clearFilter();
    usualActs->filterWarehouses();
    usualActs->setPeriodFilter(id, first, last);
    givenActs->clearFilter();
    givenActs->filterCentralOffice();
    givenActs->setPeriodFilter(id, first, last);
}

// Refuses a gap between exports. If the last one ended on the 10th, a start on the 10th or earlier
// passes and the 11th throws. Times of day are left out of the comparison, and a branch with no
// history may start anywhere.
void Exporter::checkDatesBeforeExport() const {
    const Variant last =
        scalar(QStringLiteral(" select max(date_end) as md from EXPORT_HISTORY  where ID_FILIAL = ") +
                   QString::number(filialId()),
               transaction);
    if (last.isNull()) return;
    const QDate lastEnd = last.toDateTime().date();
    if (startDate.date() > lastEnd)
        throw core::Exception(exporterTable("u_ExportImport.Exporter.checkDatesBeforeExport.Message1_1") +
                              lastEnd.toString(kDate) +
                              exporterTable("u_ExportImport.Exporter.checkDatesBeforeExport.Message1_2"));
}

// Reads the keys from the lists as they are loaded at the moment, and throws with the numbers
// found if exported contracts share one.
Exporter::ExportIds Exporter::getExportIds() const {
    ExportIds ids;
    ids.contracts = udb::columnToVector(*contracts->getDataSet(), QStringLiteral("CONTRACT_ID"));
    data::Dataset& book = *cashBook->getDataSet();
    for (book.first(); !book.eof(); book.next()) {
        const int id = book.fieldByName(QStringLiteral("ID")).asInteger();
        // The cash book lists registers beside single orders, and ID is a key of WARRANTES for one
        // and of REGISTERS for the other, so the kind of the row decides which list its key joins.
        const auto kind =
            TolvLogic::CashBook::rowKind(book.fieldByName(QStringLiteral("ID_DIR_WARRANTES")).value());
        (kind == TolvLogic::CashBook::RowKind::Register ? ids.registers : ids.orders).push_back(id);
    }
    ids.usualActs = udb::columnToVector(*usualActs->getDataSet(), QStringLiteral("ID"));
    // Here just the chosen acts are taken, whereas the line above takes the whole list of usual
    // acts.
    ids.givenActs = givenActs->chosenIds();

    // Contracts are counted only with IS_ARCHIVE = 0, so a number shared with an archived contract
    // passes.
    QStringList duplicates;
    for (const QString& condition : inConditions(QStringLiteral("CONTRACT_ID"), ids.contracts)) {
        ufb::AutoQuery q(
            QStringLiteral("select CONTRACT_NUM from PENALTY_CONTRACTS where IS_ARCHIVE = 0 and ") +
                condition + QStringLiteral(" group by CONTRACT_NUM having count(*) > 1"),
            transaction);
        for (q->open(); !q->eof(); q->next()) duplicates << q->field(0)->value().toText();
    }
    if (!duplicates.isEmpty())
        throw core::Exception(exporterTable("u_ExportImport.Exporter.getExportIds.Exception") +
                              duplicates.join(QStringLiteral(", ")) +
                              exporterTable("u_ExportImport.Exporter.getExportIds.Exception2"));
    return ids;
}

// A step of progress follows each of the seven sections, also when the directories are left out,
// so the bar keeps in line with the total set in exportToFile. progress may be null.
ExchangeContent Exporter::buildContent(const ExportIds& ids, ui::ProgressWindow* progress) const {
    ExchangeContent content;
    ExchangeHeader& h = content.header;
    h.version = os::programVersion();
    h.pointNumber = filial->getField(TolvLogic::FilialInfo::fNUMBER).toText();
    h.pointDescription = filial->getField(TolvLogic::FilialInfo::fNAME).toText();
    h.guid = filial->getField(TolvLogic::FilialInfo::fGUID).toText();
    h.periodStart = startDate.date();
    h.periodEnd = endDate.date();
    const QString branch = QString::number(filialId());

    // Both end days are included, so a row of the day shared by two successive periods goes out
    // twice. The office matches it by DATA and replaces the earlier one.
    SectionWriter(*exchangePart, transaction, content.lines(ExchangeSection::Exchange))
        .write(QStringLiteral("DIR_EXCHANGE"),
               {QStringLiteral("ID_FILIAL = ") + branch +
                QStringLiteral(" and DATA between '%1' and '%2'")
                    .arg(startDate.date().toString(QStringLiteral("yyyy-MM-dd")),
                         endDate.date().toString(QStringLiteral("yyyy-MM-dd")))});
    const auto step = [progress] {
        if (progress) progress->step();
    };
    step();
    // correspPart is null when the exporter was made without it. write runs one query for each
    // condition, so "1=1" is there to get the whole directory; an empty list would write nothing.
    if (correspPart) {
        SectionWriter directories(*correspPart, transaction, content.lines(ExchangeSection::Directory));
        directories.write(QStringLiteral("DIR_DRAGME_TYPE"), {QStringLiteral("1=1")});
        directories.write(QStringLiteral("DIR_ADD_SERVICES"), {QStringLiteral("1=1")});
    }
    step();
    SectionWriter(*cashBookPart, transaction, content.lines(ExchangeSection::CashBook))
        .write(QStringLiteral("WARRANTES"), inConditions(QStringLiteral("ID"), ids.orders));
    step();

    QStringList& contractLines = content.lines(ExchangeSection::Contracts);
    SectionWriter contractWriter(*contractsPart, transaction, contractLines);
    contractWriter.write(QStringLiteral("PENALTY_CONTRACTS"),
                         inConditions(QStringLiteral("CONTRACT_ID"), ids.contracts));
    // Services hang on a contract (events 0 and 3) or an operation (1, 2 and 4).
    std::vector<int> operations;
    for (const QString& condition : inConditions(QStringLiteral("DEPOSIT_ID"), ids.contracts)) {
        ufb::AutoQuery q(QStringLiteral("select OP_ID from PENALTY_OPERATIONS where ") + condition,
                         transaction);
        for (q->open(); !q->eof(); q->next()) operations.push_back(q->field(0)->asInteger());
    }
    // Contract 12 and operation 12 may both exist, and ID_OBJ alone does not tell which of them a
    // service belongs to. The event does: a row with ID_OBJ 12 and event 3 is the contract's, one
    // with event 4 the operation's. Without the test on the event, a service of a document outside
    // this export could go along.
    std::vector<QString> serviceConditions;
    for (const QString& c : inConditions(QStringLiteral("ID_OBJ"), ids.contracts))
        serviceConditions.push_back(
            c + QStringLiteral(" and ID_SERVICE in (select ID from DIR_ADD_SERVICES where "
                               "ID_EVENT in (0, 3))"));
    for (const QString& c : inConditions(QStringLiteral("ID_OBJ"), operations))
        serviceConditions.push_back(
            c + QStringLiteral(" and ID_SERVICE in (select ID from DIR_ADD_SERVICES where "
                               "ID_EVENT in (1, 2, 4))"));
    contractWriter.write(kServices, serviceConditions, false);
    // The office has not the branch's clients, users and storage places: their texts go along.
    for (const QString& condition : inConditions(QStringLiteral("C.CONTRACT_ID"), ids.contracts)) {
        // The left joins keep a contract that lacks a client, agent or place. The selected column
        // names become those of the line, so the alias matters: DEPOSIT_PLACE holds the place's
        // name here, not its key.
        ufb::AutoQuery q(
            QStringLiteral(
                "select C.CONTRACT_ID, CL.CLIENT_NAME, CL.CLIENT_ADDRESS, CL.CLIENT_PHONE, CL.CLIENT_INFO, "
                "CL.CLIENT_INN, CL.CLIENT_PASSPORT_SN, CL.CLIENT_PASSPORT_NUM, CL.CLIENT_PASSPORT_INFO, "
                "CL.CLIENT_PASSPORT_DATE, A.AGENT_NAME, A.KASSIR_ID, P.PLACE_NAME as DEPOSIT_PLACE "
                "from PENALTY_CONTRACTS C left join CLIENTS CL on CL.CLIENT_ID = C.CLIENT_ID "
                "left join AGENTS A on A.AGENT_ID = C.AGENT_ID "
                "left join PENALTY_DEPOSITS D on D.CONTRACT_ID = C.CONTRACT_ID "
                "left join PLACES P on P.PLACE_ID = D.DEPOSIT_PLACE where ") +
                condition + QStringLiteral(" order by C.CONTRACT_ID"),
            transaction);
        for (q->open(); !q->eof(); q->next()) {
            ufb::TDBRecord record(kContractImport, transaction);
            record.LoadFromDataSet(*q.get());
            contractLines << record.buildInsertSql();
        }
    }
    step();

    SectionWriter(*registersPart, transaction, content.lines(ExchangeSection::Registers))
        .write(QStringLiteral("REGISTERS"), inConditions(QStringLiteral("ID"), ids.registers));
    step();

    // Both kinds of acts use the same tables and queries and differ in the part, the keys and the
    // section. The acts go first with their child tables, then a line for each act with the names
    // of the places it moves from and to.
    const auto writeActs = [&](ExportImportActs& part, const std::vector<int>& keys,
                               ExchangeSection section) {
        QStringList& lines = content.lines(section);
        SectionWriter(part, transaction, lines)
            .write(QStringLiteral("ACT"), inConditions(QStringLiteral("ID"), keys));
        for (const QString& condition : inConditions(QStringLiteral("A.ID"), keys)) {
            ufb::AutoQuery q(
                QStringLiteral("select A.ID, PF.PLACE_NAME as WARE_FROM, PT.PLACE_NAME as WARE_TO "
                               "from ACT A left join PLACES PF on PF.PLACE_ID = A.ID_WARE_FROM "
                               "left join PLACES PT on PT.PLACE_ID = A.ID_WARE_TO where ") +
                    condition + QStringLiteral(" order by A.ID"),
                transaction);
            for (q->open(); !q->eof(); q->next()) {
                ufb::TDBRecord record(kActImport, transaction);
                record.LoadFromDataSet(*q.get());
                lines << record.buildInsertSql();
            }
        }
    };
    writeActs(*usualActsPart, ids.usualActs, ExchangeSection::UsualActs);
    step();
    writeActs(*givenActsPart, ids.givenActs, ExchangeSection::GivenActs);
    step();
    return content;
}

// Everything runs in the transaction passed in, so the history, its items and the blocking of the
// acts stand or fall together. DATE_END is the value that defaultStartDate and
// checkDatesBeforeExport read the next time.
void Exporter::writeHistory(fb::Transaction* write, const ExportIds& ids, const QByteArray& archive) const {
    const int historyId = udb::genId(QStringLiteral("GEN_EXPORT_HISTORY_ID"), write);
    {
        ufb::AutoQuery q(
            QStringLiteral("insert into EXPORT_HISTORY (ID, DATE_EXPORT, ID_FILIAL, DATE_START, DATE_END, "
                           "EXPORT_FILE) values (:ID, current_timestamp, :ID_FILIAL, :DATE_START, "
                           ":DATE_END, :EXPORT_FILE)"),
            write);
        q->setParam(QStringLiteral("ID"), historyId);
        q->setParam(QStringLiteral("ID_FILIAL"), filialId());
        q->setParam(QStringLiteral("DATE_START"), startDate.datePart());
        q->setParam(QStringLiteral("DATE_END"), endDate.datePart());
        // A binary blob takes a text's characters as bytes.
        q->setParam(QStringLiteral("EXPORT_FILE"), QString::fromLatin1(archive));
        q->execSql();
    }
    const auto item = [&](const QString& number, FilialedEIManager::MgrType type, int id) {
        ufb::AutoQuery q(
            QStringLiteral("insert into EXPORT_HISTORY_ITEMS (EXPORT_ID, ITEM, ITEM_TYPE, ID_ITEM) "
                           "values (:EXPORT_ID, :ITEM, :ITEM_TYPE, :ID_ITEM)"),
            write);
        q->setParam(QStringLiteral("EXPORT_ID"), historyId);
        q->setParam(QStringLiteral("ITEM"), number);
        q->setParam(QStringLiteral("ITEM_TYPE"), static_cast<int>(type));
        q->setParam(QStringLiteral("ID_ITEM"), id);
        q->execSql();
    };
    // The statement must end in "where " and select the key as its first column, since the
    // condition is appended to it and field 0 becomes ID_ITEM.
    const auto items = [&](const QString& sql, const QString& keyColumn, const std::vector<int>& keys,
                           FilialedEIManager::MgrType type,
                           const std::function<QString(fb::Query&)>& number) {
        for (const QString& condition : inConditions(keyColumn, keys)) {
            ufb::AutoQuery q(sql + condition + QStringLiteral(" order by ") + keyColumn, write);
            // The rows of a chunk are read to the end before its first insert, so no insert runs
            // while the select is still being fetched.
            std::vector<std::pair<QString, int>> rows;
            for (q->open(); !q->eof(); q->next())
                rows.emplace_back(number(*q.get()), q->field(0)->asInteger());
            for (const auto& [n, id] : rows) item(n, type, id);
        }
    };
    const auto field = [](fb::Query& q, int i) { return q.field(i)->value().toText(); };
    items(QStringLiteral("select CONTRACT_ID, CONTRACT_NUM from PENALTY_CONTRACTS where "),
          QStringLiteral("CONTRACT_ID"), ids.contracts, FilialedEIManager::mtCONTRACT,
          [&](fb::Query& q) { return field(q, 1); });
    // W_TYPE 1 gets the expense prefix and other values the receipt prefix, so in Russian order 15
    // is stored as "Р.15" or "Пр.15".
    items(QStringLiteral("select ID, NUMBER, W_TYPE from WARRANTES where "), QStringLiteral("ID"), ids.orders,
          FilialedEIManager::mtWARRANT, [&](fb::Query& q) {
              return exporterTable(q.field(2)->asInteger() == 1 ? "common.Expense" : "common.Receipt") +
                     field(q, 1);
          });
    items(QStringLiteral("select ID, R_NUMBER from REGISTERS where "), QStringLiteral("ID"), ids.registers,
          FilialedEIManager::mtREGISTER, [&](fb::Query& q) { return field(q, 1); });
    std::vector<int> acts = ids.usualActs;
    acts.insert(acts.end(), ids.givenActs.begin(), ids.givenActs.end());
    items(QStringLiteral("select ID, NUM from ACT where "), QStringLiteral("ID"), acts,
          FilialedEIManager::mtACT, [&](fb::Query& q) { return field(q, 1); });
    // The acts handed to the central office are the office's now: no more edits, no later export.
    for (const QString& condition : inConditions(QStringLiteral("ID"), ids.givenActs))
        udb::execSql(QStringLiteral("update ACT set IS_BLOCKED = 1 where ") + condition, write);
}

// The archive is first written beside the target under a temporary name, then the export is
// recorded, and only then does the file get its final name. A failure while writing or recording
// removes the temporary file and leaves an existing file at the path as it was. The ids must
// belong to the current startDate and endDate, since the header and the history take the period
// from those.
void Exporter::exportToFile(const QString& path, const ExportIds& ids) {
    // The import requires the branch's unique number; the first export gives it one.
    QString guid = filial->getField(TolvLogic::FilialInfo::fGUID).toText();
    const bool newGuid = guid.trimmed().isEmpty();
    if (newGuid) guid = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    // The sections, then the recording.
    const std::unique_ptr<ui::ProgressWindow> progress = ui::createProgressWindow();
    // The caption is the act list's export column's too; the acts' table keeps its texts.
    progress->init(TolvLogic::actTable("u_ExportImport.Exporter.exportToFile.fProgress"),
                   kExchangeSectionCount + 1, true);
    ExchangeContent content = buildContent(ids, progress.get());
    // buildContent took the number from filial, where it is still blank on a first export.
    content.header.guid = guid;
    const QByteArray archive = packExchangeFile(content);

    const QString temporary = path + QStringLiteral(".tmp");
    QFile file(temporary);
    // The tests run from left to right: a file that did not open is not written to, and a short
    // write or a failed flush, as on a full disk, counts as a failure too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(archive) != archive.size() ||
        !file.flush()) {
        file.remove();
        throw core::Exception(file.errorString() + QStringLiteral(": ") + temporary);
    }
    file.close();

    try {
        // Separate from the transaction the documents were read through. A new GUID is saved
        // together with the history, so neither is kept without the other.
        ufb::inOwnTransaction(transaction->defaultDatabase(), udb::TransactionKind::ReadCommittedNowait,
                              [&](fb::Transaction* write) {
                                  if (newGuid) {
                                      ufb::AutoQuery q(
                                          QStringLiteral("update DIR_FILIAL set GUID = :GUID where ID = :ID"),
                                          write);
                                      q->setParam(QStringLiteral("GUID"), guid);
                                      q->setParam(QStringLiteral("ID"), filialId());
                                      q->execSql();
                                  }
                                  writeHistory(write, ids, archive);
                              });
        progress->step();
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
    // Set after the recording, so that a failed export leaves the object as blank as the database
    // row.
    if (newGuid) filial->setField(TolvLogic::FilialInfo::fGUID, guid);
    // The export is recorded: the file takes the chosen name.
    QFile::remove(path);
    // QFile::rename does not overwrite a file, hence the removal just above. If it fails, the
    // export is already recorded and the archive stays under the temporary name; the message gives
    // both paths.
    if (!QFile::rename(temporary, path))
        throw core::Exception(QStringLiteral("%1 -> %2").arg(temporary, path));
    progress->complete();
}

// Ids are passed whole to this table, as in "common.Receipt". exporterTexts gives out the same
// table for a language its caller names.
constinit const kvtr::Texts exporterTable{kTexts};

std::vector<std::pair<QString, QString>> exporterTexts(int language) {
    return exporterTable.in(language);
}

}  // namespace ExportImport
