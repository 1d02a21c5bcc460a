/*
 * Computes a branch's figures per day and its pledge totals at two dates. FilialSpreadsheet runs
 * grouped queries over the period, lays their columns side by side in a table with one row per
 * calendar day, adds the services, and finally corrects the payments of operations that counted a
 * credit. FilialsRemainders takes two inventories and sums them into a map whose keys are a prefix
 * plus a column name, which the getters read back. Sums are stored in hundredths; the day table
 * holds them divided by 100.
 */
#include "r_FilialSpreadsheet.h"

#include <cmath>

#include "Repmgr.h"
#include "kv_FbQueryGod.h"
#include "kv_MainDb.h"
#include "platform/core/Exception.h"
#include "platform/data/MemTable.h"
#include "platform/dialogs/Dialogs.h"
#include "r_InventSpreadsheet.h"

using TolvReports::inventText;

namespace {

// Needs the alias PC for PENALTY_CONTRACTS in the statement it is put into. A branch of 0 makes
// the second test true for all rows, so all branches are taken.
const QString kBranch = QStringLiteral("(PC.FILIAL_ID=:ID_FILIAL or 0=:ID_FILIAL)");
// All money paid back to clients: what closings paid back of a credit larger than the debt, and what
// sales paid back of a sum above the debt. Money out.
const QString kMoneyBack = QStringLiteral("MONEY_BACK");

// The result's column names become columns of the day table. The leading O keeps them apart from
// those of closedSql, which start with C and land in the same table.
QString concludedSql() {
    return QStringLiteral(
               "select PC.CONTRACT_DATE as OCNTR_DATE, count(*) as OCNTR_COUNT, "
               "sum(PD.DEPOSIT_SUM)/100.00 as OCREDIT_SUM, sum(PD.SUBJECT_PRICE)/100.00 as OPRICE_SUM "
               "from PENALTY_CONTRACTS PC left join PENALTY_DEPOSITS PD on PD.CONTRACT_ID=PC.CONTRACT_ID "
               "where ") +
           kBranch +
           QStringLiteral(
               " and (PC.CONTRACT_DATE between :BEG_DATE and :END_DATE) group by PC.CONTRACT_DATE");
}

// Tests no contract state. A sold contract also has its sale day in CONTRACT_CLOSE, as
// salesBackSql uses it, so sales count among the closed contracts here.
QString closedSql() {
    return QStringLiteral(
               "select PC.CONTRACT_CLOSE as CCNTR_DATE, count(*) as CCNTR_COUNT, "
               "sum(PD.DEPOSIT_SUM)/100.00 as CCREDIT_SUM, sum(PD.SUBJECT_PRICE)/100.00 as CPRICE_SUM "
               "from PENALTY_CONTRACTS PC left join PENALTY_DEPOSITS PD on PD.CONTRACT_ID=PC.CONTRACT_ID "
               "where ") +
           kBranch +
           QStringLiteral(
               " and (PC.CONTRACT_CLOSE between :BEG_DATE and :END_DATE) group by PC.CONTRACT_CLOSE");
}

// A credit increase is an operation with a negative OP_SUM; the sign is turned so the table shows
// a positive amount, -50000 becoming 500.00. The test on PO.OP_SUM also drops contracts without
// operations, which the right join would otherwise keep.
QString increasesSql() {
    return QStringLiteral(
               "select PO.OP_DATE as OP_DATE, count(PO.OP_ID) as OP_COUNT, sum(PO.OP_SUM*(-1))/100.00 as "
               "OP_SUM "
               "from PENALTY_OPERATIONS PO right join PENALTY_CONTRACTS PC on PC.CONTRACT_ID=PO.DEPOSIT_ID "
               "where ") +
           kBranch +
           QStringLiteral(
               " and PO.OP_SUM<0 and PO.OP_DATE between :BEG_DATE and :END_DATE group by PO.OP_DATE");
}

// Operations without principal (interest only) count as payments too.
QString paymentsSql() {
    // OP_SUM>=0 is the counterpart of the test in increasesSql, so no operation falls into both.
    // SERV is 0.00 just to give the table its column: build adds the services to it and to
    // ALL_SUM, which covers the four parts alone at this point.
    return QStringLiteral(
               "select PO.OP_DATE as OP_DATE, sum(PO.OP_SUM)/100.00 as CREDIT, sum(PO.OP_PERC_SUM)/100.00 as "
               "PERC, "
               "sum(PO.OP_STORAGE_SUM)/100.00 as STOR, sum(PO.OP_PENALTY_SUM)/100.00 as PEN, 0.00 as SERV, "
               "(sum(PO.OP_SUM)+sum(PO.OP_PERC_SUM)+sum(PO.OP_STORAGE_SUM)+sum(PO.OP_PENALTY_SUM))/100.00 "
               "as ALL_SUM "
               "from PENALTY_OPERATIONS PO right join PENALTY_CONTRACTS PC on PC.CONTRACT_ID=PO.DEPOSIT_ID "
               "where ") +
           kBranch +
           QStringLiteral(
               " and PO.OP_SUM>=0 and PO.OP_DATE between :BEG_DATE and :END_DATE group by PO.OP_DATE");
}

// The payments whose parts go below zero: closings that counted a credit. The day's figures take what
// they moved as money (the parts paid in, the money paid back) instead of their stored parts.
QString creditsSql() {
    // One row for each operation, not grouped, because the money moved has to be worked out for
    // each closing by itself. The branch, sign and date tests repeat those of paymentsSql, so each
    // operation found here is already in that day's sums and can be corrected there. Empty parts
    // count as 0.
    return QStringLiteral(
               "select PO.OP_DATE as OP_DATE, PO.OP_SUM/100.00 as OP_SUM, "
               "coalesce(PO.OP_PERC_SUM, 0)/100.00 as OP_PERC_SUM, "
               "coalesce(PO.OP_STORAGE_SUM, 0)/100.00 as OP_STORAGE_SUM, "
               "coalesce(PO.OP_PENALTY_SUM, 0)/100.00 as OP_PENALTY_SUM "
               "from PENALTY_OPERATIONS PO join PENALTY_CONTRACTS PC on PC.CONTRACT_ID=PO.DEPOSIT_ID "
               "where ") +
           kBranch +
           QStringLiteral(
               " and PO.OP_SUM>=0 and PO.OP_DATE between :BEG_DATE and :END_DATE and "
               "(PO.OP_PERC_SUM<0 or PO.OP_STORAGE_SUM<0 or PO.OP_PENALTY_SUM<0)");
}

// The sales of the period that paid money back to the client, on the day of the sale.
QString salesBackSql() {
    // MONEY_BACK_SUM is left in hundredths, unlike the sums of the other statements, because
    // countMoneyBack adds it as whole hundredths.
    return QStringLiteral(
               "select PC.CONTRACT_CLOSE as SALE_DATE, S.MONEY_BACK_SUM from SALES S "
               "join PENALTY_CONTRACTS PC on PC.CONTRACT_ID=S.CONTRACT_ID where ") +
           kBranch +
           QStringLiteral(
               " and PC.CONTRACT_STATE=2 and PC.CONTRACT_CLOSE between :BEG_DATE and :END_DATE and "
               "S.MONEY_BACK_SUM>0");
}

// A service belongs to the branch through its contract (events: contract, taken off sale) or through an
// operation of its contract (repayment, credit increase, closing).
QString servicesSql() {
    // Turns {0, 3} into "(DA.ID_EVENT=0 or DA.ID_EVENT=3)"; the brackets keep the or inside the
    // surrounding and.
    const auto events = [](std::initializer_list<int> ids) {
        QStringList tests;
        for (int id : ids) tests << QStringLiteral("DA.ID_EVENT=") + QString::number(id);
        return u'(' + tests.join(QStringLiteral(" or ")) + u')';
    };
    // ID_OBJ is a contract id for some events and an operation id for others. Each subselect is
    // therefore tied to its own events; without that, a contract and an operation with the same
    // number would be mixed up. A service without a directory entry has no event and is left out.
    return QStringLiteral(
               "select A.DATA as SERV_DATE, sum(A.PRICE)/100.00 as SERV_SUM from ADD_SERVICES A "
               "left join DIR_ADD_SERVICES DA on DA.ID=A.ID_SERVICE where (("
               "(A.ID_OBJ in (select PC.CONTRACT_ID from PENALTY_CONTRACTS PC "
               "where PC.FILIAL_ID=:ID_FILIAL or 0=:ID_FILIAL)) and ") +
           events({0, 3}) +
           QStringLiteral(
               ") or ((A.ID_OBJ in (select PO.OP_ID from PENALTY_OPERATIONS PO "
               "right join PENALTY_CONTRACTS PC on PC.CONTRACT_ID=PO.DEPOSIT_ID "
               "where PC.FILIAL_ID=:ID_FILIAL or 0=:ID_FILIAL)) and ") +
           events({1, 2, 4}) +
           QStringLiteral(")) and A.DATA between :BEG_DATE and :END_DATE group by A.DATA");
}

// Tells a query's day column from its figures. addFieldDefs and copyDayRow must use the same test,
// or a value would be copied into a column that was never made.
bool isDateColumn(const data::Field& f) {
    return f.dataType() == data::DataType::Date || f.dataType() == data::DataType::DateTime;
}

}  // namespace

// ---- day table ------------------------------------------------------------------------------------

FilialSpreadsheet::FilialSpreadsheet(int filialId, core::DateTime beginDate, core::DateTime endDate,
                                     ui::ProgressWindow* progress)
    : ufb::RxMemWrapper(QStringLiteral("DATE")),
      filialId(filialId),
      beginDate(beginDate.datePart()),
      endDate(endDate.datePart()),
      progress(progress) {
    // Runs on the members, whose dates have lost their time of day, so the day loop and the
    // searches by date compare whole days.
    build();
}

FilialSpreadsheet::~FilialSpreadsheet() = default;

// Sets the same three parameters for any statement, so each one passed here must contain
// ID_FILIAL, BEG_DATE and END_DATE. The rows are fetched in full before the query is returned,
// since callers search it by date again and again.
std::unique_ptr<fb::Query> FilialSpreadsheet::openQuery(const QString& sql) {
    std::unique_ptr<fb::Query> q = udb::createQuery(TolvMain::getZarvelDb());
    q->setSql(sql);
    q->setParam(QStringLiteral("ID_FILIAL"), filialId);
    q->setParam(QStringLiteral("BEG_DATE"), beginDate);
    q->setParam(QStringLiteral("END_DATE"), endDate);
    q->open();
    q->fetchAll();
    return q;
}

// Leaves out the query's day: the table has its own DATE, and two of the queries name theirs
// OP_DATE, which would clash.
void FilialSpreadsheet::addFieldDefs(fb::Query& query) {
    for (int i = 0; i < query.fieldCount(); ++i) {
        const data::Field* f = query.field(i);
        if (!isDateColumn(*f)) memTable()->addField(f->fieldName(), f->dataType(), f->size());
    }
}

// Works in a fixed order: run the queries, build the columns from their fields, write the rows day
// by day, then correct them. The queries are run before the table is touched.
void FilialSpreadsheet::build() {
    const std::unique_ptr<fb::Query> concluded = openQuery(concludedSql());
    const std::unique_ptr<fb::Query> closed = openQuery(closedSql());
    const std::unique_ptr<fb::Query> increases = openQuery(increasesSql());
    const std::unique_ptr<fb::Query> payments = openQuery(paymentsSql());
    const std::unique_ptr<fb::Query> services = openQuery(servicesSql());
    if (!services->active()) throw core::Exception(QStringLiteral("Open a query first, please."));

    data::MemTable& table = *memTable();
    // The structure is built anew from the queries, so the table is closed first and opened again
    // only when its last column is added.
    table.close();
    table.removeFields();
    table.addField(QStringLiteral("DATE"), data::DataType::Date);
    // Pairs each query with the column that holds its day; the order here is also the order of the
    // columns. The services are not in the list because they add to SERV and ALL_SUM instead of
    // bringing columns.
    const std::pair<fb::Query*, QString> sources[] = {{concluded.get(), QStringLiteral("OCNTR_DATE")},
                                                      {increases.get(), QStringLiteral("OP_DATE")},
                                                      {closed.get(), QStringLiteral("CCNTR_DATE")},
                                                      {payments.get(), QStringLiteral("OP_DATE")}};
    for (const auto& [query, dateField] : sources) addFieldDefs(*query);
    table.addField(kMoneyBack, data::DataType::Float);
    table.open();

    if (progress) {
        progress->setPosition2(0);
        progress->initPercent2(inventText("r_FilialSpreadsheet.FilialRemainders.PrgBar1"),
                               static_cast<int>(beginDate.date().daysTo(endDate.date())), 1);
    }
    // Both ends are included: 1 to 3 March gives three rows, and a begin date after the end date
    // gives none. A day on which nothing happened still gets its row, with the figures left empty.
    for (core::DateTime day = beginDate; day <= endDate; day = day.addDays(1)) {
        table.append();
        table.fieldByName(QStringLiteral("DATE")).setValue(day);
        for (const auto& [query, dateField] : sources) copyDayRow(*query, dateField, day);
        table.post();
        // Follows the post because addDayValue finds the day's row again by its date. With
        // payments of 120.00 and services of 30.00, SERV goes from 0.00 to 30.00 and ALL_SUM from
        // 120.00 to 150.00.
        addDayValue(QStringLiteral("SERV"), *services, day);
        addDayValue(QStringLiteral("ALL_SUM"), *services, day);
        if (progress) progress->step2();
    }
    // Searches the table by date, so it has to wait until all the day rows are there.
    countMoneyBack();
    table.first();
}

namespace {

// Adds whole hundredths to the current row's column: a part that a credit brings to nought shows 0.00,
// never a rest of the floats.
void addHundredths(data::MemTable& table, const QString& name, qint64 hundredths) {
    // Returns before touching the field, so an empty column stays empty instead of turning into
    // 0.00.
    if (hundredths == 0) return;
    data::Field& f = table.fieldByName(name);
    // Rounds the float back to whole hundredths before adding: 150.00 with -2500 becomes 15000 -
    // 2500 = 12500 and is stored as 125.00. An empty column counts as 0.
    const qint64 was = f.isNull() ? 0 : std::llround(f.asFloat() * 100);
    f.setValue((was + hundredths) / 100.0);
}

}  // namespace

// Replaces stored parts by money actually moved, by adding the difference to sums that already
// contain the stored parts. It then adds what sales paid back. Running it twice on the same table
// would apply the differences twice.
void FilialSpreadsheet::countMoneyBack() {
    const std::unique_ptr<fb::Query> credits = openQuery(creditsSql());
    data::MemTable& table = *memTable();
    const auto add = [&table](const QString& name, qint64 hundredths) {
        addHundredths(table, name, hundredths);
    };
    for (credits->first(); !credits->eof(); credits->next()) {
        const TolvReports::PartColumns columns{.base = "OP_SUM",
                                               .perc = "OP_PERC_SUM",
                                               .storage = "OP_STORAGE_SUM",
                                               .penalty = "OP_PENALTY_SUM"};
        const TolvLogic::OperationMoney money = TolvReports::rowMoney(*credits, columns);
        // Moves the table to the operation's day, the row that the edit below changes; an
        // operation whose day has no row is passed over.
        if (!table.locate(QStringLiteral("DATE"),
                          credits->fieldByName(QStringLiteral("OP_DATE")).asDateTime()))
            continue;
        table.edit();
        // Widened before the subtraction. Each column gets paid in minus stored: for a stored
        // interest of -3000 with 0 paid in, PERC rises by 3000 hundredths, that is 30.00, which
        // cancels the negative part in the day's sum.
        add(QStringLiteral("CREDIT"), qint64(money.paidIn.base) - money.parts.base);
        add(QStringLiteral("PERC"), qint64(money.paidIn.perc) - money.parts.perc);
        add(QStringLiteral("STOR"), qint64(money.paidIn.storage) - money.parts.storage);
        add(QStringLiteral("PEN"), qint64(money.paidIn.penalty) - money.parts.penalty);
        // Changed by the difference of the totals and not overwritten, so the services and the
        // day's other payments in ALL_SUM remain.
        add(QStringLiteral("ALL_SUM"), money.paidIn.getTotal() - money.parts.getTotal());
        // Money paid back has a column of its own and is not taken off ALL_SUM.
        add(kMoneyBack, money.moneyBack);
        table.post();
    }
    const std::unique_ptr<fb::Query> sales = openQuery(salesBackSql());
    for (sales->first(); !sales->eof(); sales->next()) {
        if (!table.locate(QStringLiteral("DATE"),
                          sales->fieldByName(QStringLiteral("SALE_DATE")).asDateTime()))
            continue;
        table.edit();
        // Already in hundredths: 2500 adds 25.00. Several sales on one day add up, also with the
        // money closings paid back that day.
        add(kMoneyBack, sales->fieldByName(QStringLiteral("MONEY_BACK_SUM")).asInteger());
        table.post();
    }
}

// Writes into the row the caller has just appended and not yet posted. The queries are grouped by
// day, so one match is enough; without a match the query's columns stay empty for that day.
void FilialSpreadsheet::copyDayRow(fb::Query& query, const QString& dateField, core::DateTime day) {
    if (!query.locate(dateField, day)) return;
    for (int i = 0; i < query.fieldCount(); ++i) {
        const data::Field* f = query.field(i);
        if (!isDateColumn(*f)) memTable()->fieldByName(f->fieldName()).setValue(f->value());
    }
}

// Adds the day's services to one column. An empty column, as on a day without payments, takes the
// sum itself.
void FilialSpreadsheet::addDayValue(const QString& fieldName, fb::Query& services, core::DateTime day) {
    data::MemTable& table = *memTable();
    // The search below moves the table's cursor, so the place is kept and restored at the end,
    // whether or not a row was found.
    const data::Bookmark current = table.bookmark();
    if (table.locate(QStringLiteral("DATE"), day) && services.locate(QStringLiteral("SERV_DATE"), day)) {
        const double sum = services.fieldByName(QStringLiteral("SERV_SUM")).asFloat();
        data::Field& f = table.fieldByName(fieldName);
        table.edit();
        f.setValue(f.isNull() ? sum : f.asFloat() + sum);
        table.post();
    }
    table.gotoBookmark(current);
}

// ---- remainders -----------------------------------------------------------------------------------

FilialsRemainders::FilialsRemainders(int filialId, core::DateTime firstDate, core::DateTime secondDate,
                                     ui::ProgressWindow* progress)
    : beginInvent(std::make_unique<TolvReports::Invent>(filialId, 0, firstDate, progress)),
      endInvent(std::make_unique<TolvReports::Invent>(filialId, 0, secondDate, progress)) {
    // Both inventories are already made by the initializers above, each with the same progress
    // window; this stage covers just the summing.
    if (progress) progress->initPercent2(inventText("r_FilialSpreadsheet.FilialRemainders.PrgBar2"), 10, 1);
    calculate();
    if (progress) progress->complete2();
}

FilialsRemainders::~FilialsRemainders() = default;

void FilialsRemainders::calculate() {
    // The prefixes are half of the keys, giving for example beginCREDIT and begCountID_CONTR. The
    // getters spell these keys out, so a prefix or column changed on one side alone would make
    // them return 0 without an error.
    aggregate(beginInvent->getDataSet(), QStringLiteral("begin"), QStringLiteral("begCount"));
    aggregate(endInvent->getDataSet(), QStringLiteral("end"), QStringLiteral("endCount"));
}

// Contract numbers repeat across branches: the distinct contracts are counted by their ids.
void FilialsRemainders::aggregate(data::Dataset* table, const QString& sumPrefix,
                                  const QString& countPrefix) {
    // Without an open table no keys are written, and number then gives 0 for them.
    if (!table || !table->active()) return;
    const QString summed[] = {QStringLiteral("CREDIT"), QStringLiteral("PRICE")};
    const QString counted = QStringLiteral("ID_CONTR");
    std::set<QString> seen;
    // Set before the loop, so an open table without rows gives a count of 0.
    values[countPrefix + counted] = 0;
    for (table->first(); !table->eof(); table->next()) {
        for (const QString& column : summed) {
            const data::Field& f = table->fieldByName(column);
            const QString key = sumPrefix + column;
            // An empty sum counts as 0 and does not spoil the total.
            const double v = f.isNull() ? 0.0 : f.asFloat();
            const auto found = values.find(key);
            values[key] = found == values.end() ? v : found->second.toDouble() + v;
        }
        // insert reports true only for an id not met before. Rows with the ids 7, 7 and 9 count as
        // two contracts, while their credits and prices are summed over all three rows.
        if (seen.insert(table->fieldByName(counted).asString()).second)
            values[countPrefix + counted] = values[countPrefix + counted].toInt() + 1;
    }
}

// A key that was never written and an empty value both read as 0. It looks the key up with find,
// so a question does not add an entry to the map.
double FilialsRemainders::number(const QString& key) const {
    const auto found = values.find(key);
    return found == values.end() || found->second.isEmpty() ? 0.0 : found->second.toDouble();
}

// The count passes through number as a double and is turned back into a whole number here.
int FilialsRemainders::getContractCount(bool first) const {
    return static_cast<int>(
        number(first ? QStringLiteral("begCountID_CONTR") : QStringLiteral("endCountID_CONTR")));
}

double FilialsRemainders::getCredit(bool first) const {
    return number(first ? QStringLiteral("beginCREDIT") : QStringLiteral("endCREDIT"));
}

double FilialsRemainders::getPrice(bool first) const {
    return number(first ? QStringLiteral("beginPRICE") : QStringLiteral("endPRICE"));
}
