/*
 * Turns a chosen period, branch and pledge type into six ready-to-prepare reports. The constructor
 * does the wiring once: SQL texts, filters, calculated fields, event datasets and the callbacks
 * that answer a template's variables. After that build() stores the choice, binds the parameters,
 * opens what the report needs and returns it. The report then pulls rows and asks for figures
 * through the callbacks, which read the stored choice and the current row of the report's query,
 * so build() has to run before anything is printed. In the closed and management reports a second
 * query follows the main one, contract by contract.
 */
#include "PenaltyReportsData.h"

#include "PenaltySales.h"
#include "Repmgr.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_MainDb.h"
#include "kv_UnitOfWork.h"
#include "platform/fb/Transaction.h"
#include "u_PercCalc.h"
#include "u_PercCalcBatch.h"
#include "u_contractSubjects.h"

namespace TolvReports {

using core::DateTime;
using core::Variant;
using TolvLogic::TPenaltyContractInfo;

// The position in this array is the numeric value of PeriodReport, and periodReportOfCode casts
// the index straight to the enum. The codes, the enum and kTemplates must therefore keep the same
// order.
const std::array<QString, kPeriodReportCount> periodReportCodes = {
    QStringLiteral("PERC"),         QStringLiteral("PERC_DET"),    QStringLiteral("CONTR_OPENED"),
    QStringLiteral("CONTR_CLOSED"), QStringLiteral("CONTR_SALED"), QStringLiteral("MANAGER_REPORT")};

namespace {

// Indexed by PeriodReport as well. The text serves twice: as the report's name and as the stem of
// its ".prt" template file.
const char* const kTemplates[kPeriodReportCount] = {"periodPercOffReport", "periodPercOffDetReport",
                                                    "openedOffRep",        "closed2OffRep",
                                                    "saledOffRep",         "generalOffRep"};

// The longest pledged-items text a row keeps.
constexpr int kSubjectsLength = 1000;

// Reads a null as 0, which the sums rely on: an SQL sum over no rows gives null, as op_sum does
// for a deposit without negative operations.
double number(const data::Dataset& q, const char* field) {
    const data::Field& f = q.fieldByName(QString::fromLatin1(field));
    return f.isNull() ? 0.0 : f.asFloat();
}

// A row of stored parts prints the money they moved: PAID_BASE, PAID_PERC, PAID_STORAGE and PAID_PENALTY
// the parts paid in (a credit a closing counted comes off them, none is below zero), MONEY_BACK what the
// closing paid back, CREDIT_SUM the credit and CREDIT_NOTE its words, as the orders say them, with the
// money paid back ("зачтена переплата процентов 700.00; излишек переплаты возвращён клиенту 571.50"). The
// amounts are in currency units, as the procedures return them.
void addMoneyFields(data::Dataset& q) {
    // These fields have no column in the SQL. They exist only as calculated fields, and calcMoney
    // fills them under exactly these names, so both lists must change together.
    for (const char* name :
         {"PAID_BASE", "PAID_PERC", "PAID_STORAGE", "PAID_PENALTY", "MONEY_BACK", "CREDIT_SUM"})
        q.addField(QLatin1String(name), data::DataType::Float, 0, data::FieldKind::Calculated);
    q.addField(QStringLiteral("CREDIT_NOTE"), data::DataType::String, 200, data::FieldKind::Calculated);
}

// Has rowMoney split the stored parts of the row, found under the given column names, and writes
// the result into the fields addMoneyFields declared. The money arrives as whole hundredths and is
// divided only here, so 70000 becomes 700.00.
void calcMoney(data::Dataset& q, const PartColumns& columns, int language) {
    const TolvLogic::OperationMoney money = rowMoney(q, columns);
    const auto set = [&q](const char* field, qint64 hundredths) {
        q.fieldByName(QLatin1String(field)).setValue(hundredths / 100.0);
    };
    set("PAID_BASE", money.paidIn.base);
    set("PAID_PERC", money.paidIn.perc);
    set("PAID_STORAGE", money.paidIn.storage);
    set("PAID_PENALTY", money.paidIn.penalty);
    set("MONEY_BACK", money.moneyBack);
    set("CREDIT_SUM", money.credit);
    // The note is worded in the given language from the same money object as the amounts above, so
    // text and figures agree.
    q.fieldByName(QStringLiteral("CREDIT_NOTE"))
        .setValue(money.note(TolvLogic::OperationMoney::BackWords::PaidBack, language));
}

// A null reads as 0. A missing OFF_FLAG thus means "not taken off", and a missing DEPOSIT_TYPE_ID
// matches no chosen pledge type, since 0 stands for all types in the choice.
int integer(const data::Dataset& q, const char* field) {
    const data::Field& f = q.fieldByName(QString::fromLatin1(field));
    return f.isNull() ? 0 : f.asInteger();
}

// The amounts of a deposit taken off the books print as 0.
bool switchedOff(const data::Dataset& q) {
    return integer(q, "OFF_FLAG") != 0;
}

// Leaves the query closed in spite of the name: it only closes it and attaches the transaction.
// The caller sets the parameters and opens it, or passes null to detach the query from its old
// transaction.
void reopenOn(fb::Query& q, fb::Transaction* transaction) {
    q.close();
    q.setTransaction(transaction);
}

// Negative operations are money added to the loan, so they are negated: a deposit of 100000 with
// an operation of -20000 gives op_sum 200.00 and credit 1200.00. Without such operations op_sum is
// null, while credit falls back to the deposit. A filial_id of 0 and a contract_state of -1 switch
// their conditions off. primeOpenedDebts cuts this text at "from penalty_contracts pc" and at the
// first "order by", so both phrases must stay as written.
const QString kOpenedSql = QStringLiteral(
    "select pc.contract_id, pc.contract_date, pc.contract_num, cl.client_name, pd.subject_price,\n"
    "  csl.state_name, (pd.deposit_sum/100.00) as deposit_sum,\n"
    "  (select sum(po.op_sum/100.00)*(-1) from penalty_operations po\n"
    "    where po.op_sum < 0 and po.deposit_id = pc.contract_id) as op_sum,\n"
    "  (pd.deposit_sum/100.00) + coalesce((select sum(po.op_sum/100.00)*(-1) from penalty_operations po\n"
    "    where po.op_sum < 0 and po.deposit_id = pc.contract_id), 0) as credit,\n"
    "  ci.contract_id as is_import, ci.client_name as client_name2,\n"
    "  df.number as filial_number, df.name as filial_name,\n"
    "  dt.id as deposit_type_id, dtl.name as deposit_type\n"
    "from penalty_contracts pc\n"
    "left join clients cl on cl.client_id = pc.client_id\n"
    "left join penalty_deposits pd on pd.contract_id = pc.contract_id\n"
    "left join contract_states cs on cs.state_id = pc.contract_state\n"
    "left join contract_states_langs csl on csl.id_rec = cs.state_id\n"
    "left join dir_filial df on df.id = pc.filial_id\n"
    "left join contract_import ci on ci.contract_id = pc.contract_id\n"
    "left join deposit_types dt on dt.id = pd.deposit_type\n"
    "left join deposit_types_langs dtl on dtl.id_rec = dt.id\n"
    "where\n"
    "(pc.contract_date between :StartDate and :EndDate) and\n"
    "(df.id=:filial_id or 0=:filial_id) and\n"
    "(cs.state_id=:contract_state or (-1)=:contract_state) and\n"
    "(csl.id_lang=:ID_LANG and dtl.id_lang=csl.id_lang)\n"
    "order by\n"
    "df.number,\n"
    "pc.contract_date,\n"
    "pc.contract_num");

// The rows come from a stored procedure whose arguments are positional, so their order here must
// match its declaration.
const QString kClosedSql = QStringLiteral(
    "select *\n"
    "from R_CLOSED_CONTRACT (:StartDate, :EndDate, :IsAll, :filial_id, :ID_LANG)\n"
    "order by FILIAL_NUMBER, contract_date");

// Finds what was owed just before the last operation up to the closing date. That operation, the
// one with the highest OP_ID, is left out of the sum: with a deposit of 100000 and operations of
// 20000 and 80000, BEFORE_OP_SUM is 800.00. If no earlier operation exists the first select gives
// no row, and the second one returns the whole deposit instead. The conditions exclude each other,
// so a contract gets one row at most from the two branches.
const QString kClosedDetailSql = QStringLiteral(
    "select sum(O.OP_SUM) /100.00 AS TOTAL_OP_SUM,\n"
    "D.deposit_sum / 100.00 AS DEPOSIT_SUM,\n"
    "(D.deposit_sum - sum(O.OP_SUM)) / 100.00 AS BEFORE_OP_SUM\n"
    "from PENALTY_DEPOSITS D\n"
    "left join PENALTY_OPERATIONS O on D.contract_id = O.deposit_id\n"
    "where D.contract_id = :CONTRACT_ID\n"
    "and O.OP_DATE <= :CONTRACT_CLOSE\n"
    "and O.OP_ID < (\n"
    "select max(OP_ID) from PENALTY_operations\n"
    "where OP_DATE <= :CONTRACT_CLOSE\n"
    "and DEPOSIT_ID = :CONTRACT_ID\n"
    "group by DEPOSIT_ID\n"
    ")\n"
    "group by D.deposit_sum\n"
    "union\n"
    "select D.deposit_sum / 100.00, D.deposit_sum / 100.00, D.deposit_sum / 100.00\n"
    "from PENALTY_DEPOSITS D\n"
    "where D.contract_id = :CONTRACT_ID\n"
    "and not exists (select * from PENALTY_OPERATIONS O1\n"
    "where O1.deposit_id = D.contract_id\n"
    "and O1.OP_DATE <= :CONTRACT_CLOSE\n"
    "and O1.OP_ID < (select max(OP_ID) from PENALTY_operations\n"
    "where OP_DATE <= :CONTRACT_CLOSE\n"
    "and DEPOSIT_ID = :CONTRACT_ID))");

// The inner join on SALES keeps only contracts with a sale, and the period is tested against the
// closing date. OFF_FLAG lies between 0 and IsAll, so 0 admits only pledges still on the books,
// and a row with a null flag drops out.
const QString kSaledSql = QStringLiteral(
    "select s.SALE_SUM/100.00 AS SALE_SUM, a.AGENT_NAME, pc.CONTRACT_ID, pc.CONTRACT_DATE,\n"
    "  pc.CONTRACT_NUM, pc.CONTRACT_CLOSE, pd.DEPOSIT_SUM/100.00 AS DEPOSIT_SUM,\n"
    "  pd.SUBJECT_PRICE/100.00 AS SUBJECT_PRICE, pd.OFF_FLAG, s.SALE_INFO, c.CLIENT_NAME,\n"
    "  dt.ID AS DEPOSIT_TYPE_ID, dtl.NAME AS DEPOSIT_TYPE, f.NUMBER AS filial_number,\n"
    "  f.NAME AS filial_name, I.CONTRACT_ID AS is_import, I.CLIENT_NAME AS client_name2\n"
    "from PENALTY_CONTRACTS  pc\n"
    "left JOIN PENALTY_DEPOSITS pd ON (pc.CONTRACT_ID = pd.CONTRACT_ID)\n"
    "left JOIN CLIENTS c ON (pc.CLIENT_ID = c.CLIENT_ID)\n"
    "inner JOIN SALES s ON (pc.CONTRACT_ID = s.CONTRACT_ID)\n"
    "left JOIN AGENTS a ON (s.AGENT_ID = a.AGENT_ID)\n"
    "left JOIN DEPOSIT_TYPES dt ON (dt.ID = pd.DEPOSIT_TYPE)\n"
    "left JOIN DEPOSIT_TYPES_LANGS dtl ON (dtl.ID_REC = dt.ID)\n"
    "left JOIN dir_filial F ON (F.ID = pc.FILIAL_ID)\n"
    "left JOIN contract_import I ON (I.CONTRACT_ID = pc.CONTRACT_ID)\n"
    "where pc.CONTRACT_CLOSE between :StartDate and :EndDate\n"
    "and pd.OFF_FLAG between 0 and :IsAll\n"
    "and (f.id=:filial_id or 0=:filial_id)\n"
    "and dtl.ID_LANG=:ID_LANG\n"
    "order by f.number, pc.CONTRACT_DATE ");

// The branch parameter is called f here, not filial_id, which is why build() binds this query by
// hand and not through setCommonParams.
const QString kPercDetSql = QStringLiteral(
    "select * from  R_PERIOD_PERC_DET( :StartDate, :EndDate, :f, :ID_LANG)\n"
    "order by FILIAL_NUMBER, OP_DATE, CONTRACT_NUM");

// Takes neither a language nor a pledge type, and its branch parameter is called filial.
const QString kManagerSql = QStringLiteral(
    "select * \n"
    "from R_GENERAL_PERC_QUERY (:StartDate, :EndDate, :filial)\n"
    "order by filial_number, contract_num");

// Gives the principal left at the end date: a deposit of 100000 with operations of 30000 up to
// that day has a BASE_SUM of 700.00. The second select covers a contract with no operation by then
// and returns the full deposit. Both want state 0 or a closing after the end date, so a contract
// closed by that date yields no row, which managerVariable prints as 0.
const QString kContSumsSql = QStringLiteral(
    "select D.contract_id, C.contract_num, sum(O.OP_SUM) /100.00 AS TOTAL_OP_SUM,\n"
    "D.deposit_sum / 100.00 AS DEPOSIT_SUM,\n"
    "(D.deposit_sum - sum(O.OP_SUM)) / 100.00 AS BASE_SUM\n"
    "from PENALTY_DEPOSITS D\n"
    "left join PENALTY_OPERATIONS O on D.contract_id = O.deposit_id\n"
    "left join PENALTY_CONTRACTS C on D.contract_id = C.contract_id\n"
    "where\n"
    "(C.contract_state = 0 or\n"
    " C.CONTRACT_CLOSE > :EndDate)\n"
    "and\n"
    "D.contract_id = :CONTRACT_ID and\n"
    "O.OP_DATE <= :EndDate\n"
    "group by D.contract_id,D.deposit_sum, C.contract_num\n"
    "union\n"
    "select D.contract_id, C.contract_num, D.deposit_sum / 100.00, D.deposit_sum / 100.00,\n"
    "D.deposit_sum / 100.00\n"
    "from PENALTY_DEPOSITS D\n"
    "left join PENALTY_CONTRACTS C on D.contract_id = C.contract_id\n"
    "where\n"
    "(C.contract_state = 0 or\n"
    " C.CONTRACT_CLOSE > :EndDate)\n"
    "and\n"
    "D.contract_id = :CONTRACT_ID and\n"
    "not exists (select * from PENALTY_OPERATIONS O1\n"
    "where O1.deposit_id = D.contract_id and\n"
    "O1.OP_DATE <= :EndDate)");

}  // namespace

// The comparison is exact, including case. "CONTR_CLOSED" is found at index 3 and becomes
// PeriodReport::Closed.
PeriodReport periodReportOfCode(const QString& code) {
    for (int i = 0; i < kPeriodReportCount; ++i)
        if (periodReportCodes[static_cast<size_t>(i)] == code) return static_cast<PeriodReport>(i);
    // An unknown code stops here, because falling back to some default would show a different
    // report from the one asked for.
    throw core::Exception(QStringLiteral("Unknown report code %1").arg(code));
}

// The checks run in order of priority. A TOSALE row dated in the period decides at once, even if
// the contract was also sold in it. After that only a sold contract whose closing day lies within
// the period counts as sold: for a period of 1 to 31 March, a sale closed on 5 April still gives
// csOPENED.
TolvLogic::ContractState saleStateInPeriod(TPenaltyContractInfo& contract, DateTime begin, DateTime end) {
    const int id = contract.getContractValue(TPenaltyContractInfo::cCONTRACT_ID).toInt();
    std::unique_ptr<fb::Query> q = udb::createQuery(TolvMain::getZarvelDb());
    q->setSql(QStringLiteral("select * from TOSALE where (TOSALE_DATE between :START_DATE and :END_DATE) and "
                             "CONTRACT_ID = ") +
              QString::number(id));
    // Both limits lose their time of day, so the result does not depend on the hour carried in the
    // chosen dates.
    q->setParam(QStringLiteral("START_DATE"), begin.datePart());
    q->setParam(QStringLiteral("END_DATE"), end.datePart());
    q->open();
    if (!q->eof()) return TolvLogic::csONSALE;
    const Variant close = contract.getContractValue(TPenaltyContractInfo::cCONTRACT_CLOSE);
    // Without a closing date there can be no sale in the period, and toDateTime below needs a
    // value.
    if (close.isEmpty()) return TolvLogic::csOPENED;
    const DateTime day = close.toDateTime().datePart();
    const Variant state = contract.getContractValue(TPenaltyContractInfo::cCONTRACT_STATE);
    const bool sold = !state.isEmpty() && state.toInt() == TolvLogic::csSALED;
    // Both end days belong to the period. A contract closed in another way than by sale also comes
    // out as csOPENED.
    return begin.datePart() <= day && day <= end.datePart() && sold ? TolvLogic::csSALED
                                                                    : TolvLogic::csOPENED;
}

// The date is cut to its day, the same key primeOpenedDebts uses when it loads the debts in
// advance. The principal comes in hundredths and is divided here.
double principalDebtAt(TPenaltyContractInfo& contract, DateTime date) {
    TolvLogic::PercCalc calc(&contract, nullptr);
    return calc.getPrincipal(date.datePart(), false, true) / 100.0;
}

// The state comes from the caller's row, the closing date from the contract cache. A sale closed
// on the end day itself counts, one closed the day after gives 0. The start of the period plays no
// part.
double managerSaleProfit(TolvLogic::TPenaltyContractInfoCache& cache, int contractId, int contractState,
                         DateTime end) {
    if (contractState != TolvLogic::csSALED) return 0.0;
    const Variant close =
        cache.getContract(contractId).getContractValue(TPenaltyContractInfo::cCONTRACT_CLOSE);
    if (close.isEmpty() || end.datePart() < close.toDateTime().datePart()) return 0.0;
    return TolvLogic::TSales::GetProfit(contractId) / 100.0;
}

// ---- the reports' data ---------------------------------------------------------------------------------

PenaltyReportsData::PenaltyReportsData()
    : contractCache(std::make_unique<TolvLogic::TPenaltyContractInfoCache>()) {
    // The handlers set up from here on capture this object or references to its members. They
    // would dangle if the object were copied or moved, which is why the class deletes copying.
    defineQueries();
    defineEventDatasets();
    for (int i = 0; i < kPeriodReportCount; ++i)
        reports_[static_cast<size_t>(i)].setName(QString::fromLatin1(kTemplates[i]));
    // Answers a template's unknown names from the stored choice at the moment of asking, so one
    // wiring in the constructor serves every later build().
    const auto common = [this](const QString& name, Variant& value) { return commonVariable(name, value); };
    report(PeriodReport::Perc).onUnknownVariable = common;
    report(PeriodReport::PercDet).onUnknownVariable = common;
    // The report's own names are tried first and the shared ones only if that returns false. If
    // both return false, the name counts as not answered.
    report(PeriodReport::Opened).onUnknownVariable = [this](const QString& name, Variant& value) {
        return openedVariable(name, value) || commonVariable(name, value);
    };
    report(PeriodReport::Closed).onUnknownVariable = [this](const QString& name, Variant& value) {
        return closedVariable(name, value) || commonVariable(name, value);
    };
    report(PeriodReport::Saled).onUnknownVariable = [this](const QString& name, Variant& value) {
        return saledVariable(name, value) || commonVariable(name, value);
    };
    // There is no fallback to commonVariable here, so managerVariable has to answer StartDate and
    // EndDate itself, and the pledge type variables are not available to this template.
    report(PeriodReport::Manager).onUnknownVariable = [this](const QString& name, Variant& value) {
        return managerVariable(name, value);
    };
    // Only these two reports have a detail query that depends on the main row. The callback
    // receives the detail's name, and masterRowChanged chooses the query by it.
    const auto detail = [this](const QString& name) { masterRowChanged(name); };
    report(PeriodReport::Closed).onMasterRowChanged = detail;
    report(PeriodReport::Manager).onMasterRowChanged = detail;
    // The strings are the names under which a template finds its data, so renaming a member must
    // not change them. closed2Query2 and contSumsQuery are also the names masterRowChanged
    // compares with.
    report(PeriodReport::Perc).bindDataset(QStringLiteral("periodPercED"), periodPercED);
    report(PeriodReport::PercDet).bindDataset(QStringLiteral("periodPercDetED"), periodPercDetED);
    report(PeriodReport::Opened).bindDataset(QStringLiteral("openedQuery"), openedQuery);
    report(PeriodReport::Opened).bindDataset(QStringLiteral("prE_openedOffRep"), prE_openedOffRep);
    report(PeriodReport::Closed).bindDataset(QStringLiteral("closed2Query"), closed2Query);
    report(PeriodReport::Closed).bindDataset(QStringLiteral("closed2Query2"), closed2Query2);
    report(PeriodReport::Saled).bindDataset(QStringLiteral("saledQuery"), saledQuery);
    report(PeriodReport::Saled).bindDataset(QStringLiteral("prE_saledQuery"), prE_saledQuery);
    report(PeriodReport::Manager).bindDataset(QStringLiteral("percQuery"), percQuery);
    report(PeriodReport::Manager).bindDataset(QStringLiteral("contSumsQuery"), contSumsQuery);
}

// Members are destroyed in reverse order of declaration, and the two transactions are declared
// after the queries. Without the explicit closes they would go first, under queries that may still
// be open.
PenaltyReportsData::~PenaltyReportsData() {
    // The queries close before the transactions they run on.
    percQuery.close();
    contSumsQuery.close();
}

// For example, the folder ":/reports" and the opened report give ":/reports/openedOffRep.prt".
void PenaltyReportsData::loadTemplates(const QString& folder, int language) {
    for (int i = 0; i < kPeriodReportCount; ++i)
        loadReportTemplate(reports_[static_cast<size_t>(i)],
                           folder + u'/' + QString::fromLatin1(kTemplates[i]) + QStringLiteral(".prt"),
                           language);
}

void PenaltyReportsData::defineQueries() {
    const std::pair<fb::Query*, QString> queries[] = {
        {&openedQuery, kOpenedSql},    {&closed2Query, kClosedSql},        {&closed2Query2, kClosedDetailSql},
        {&saledQuery, kSaledSql},      {&PeriodPercDetQuery, kPercDetSql}, {&percQuery, kManagerSql},
        {&contSumsQuery, kContSumsSql}};
    for (const auto& [q, sql] : queries) q->setSql(sql);
    // The pledge type is not a condition in these SQL texts; rows are dropped here after they are
    // fetched. The predicate reads the choice each time it runs, so it is set once. The payments
    // summary gets the type passed to its own builder instead.
    for (fb::Query* q : {&openedQuery, &saledQuery, &closed2Query, &PeriodPercDetQuery}) {
        q->setFilterPredicate([this](data::Dataset& d) { return depositTypePasses(d); });
        q->setFiltered(true);
    }
    // The pledged items are not selected by the SQL, so each of these queries gets a calculated
    // text field that calcSubjects fills for the row.
    for (fb::Query* q : {&openedQuery, &saledQuery, &closed2Query}) {
        q->addField(QStringLiteral("DEPOSIT_SUBJ"), data::DataType::String, kSubjectsLength,
                    data::FieldKind::Calculated);
        q->onCalcFields = [this](data::Dataset& d) { calcSubjects(d); };
    }
    addMoneyFields(closed2Query);
    // This assignment replaces the handler set in the loop above, so calcSubjects has to be called
    // again here or DEPOSIT_SUBJ would stay empty in the closed report.
    closed2Query.onCalcFields = [this](data::Dataset& d) {
        calcSubjects(d);
        calcMoney(d,
                  {.base = "OP_SUM",
                   .perc = "OP_PERC_SUM",
                   .storage = "OP_STORAGE_SUM",
                   .penalty = "OP_PENALTY_SUM"},
                  choice_.language);
    };
    addMoneyFields(PeriodPercDetQuery);
    PeriodPercDetQuery.onCalcFields = [this](data::Dataset& d) {
        // The same column name means different things in the two procedures: OP_SUM is the
        // interest part here but the principal part in the closed query, where the interest is
        // OP_PERC_SUM. The mappings must not be swapped.
        calcMoney(
            d,
            {.base = "BASE_SUM", .perc = "OP_SUM", .storage = "OP_STORAGE_SUM", .penalty = "OP_PENALTY_SUM"},
            choice_.language);
    };
}

void PenaltyReportsData::defineEventDatasets() {
    // These names have to match the keys of the maps in periodRows, since a value is looked up by
    // name there.
    periodPercED.setFieldNames({"OP_DATE", "FILIAL_NUMBER", "FILIAL_NAME", "O_BASE_SUM", "O_STORAGE_SUM",
                                "O_SUM", "O_PENALTY_SUM", "A_SERV_SUM", "O_MONEY_BACK"});
    // The dataset has no query behind it. periodRowPos is the whole cursor: it runs from 0 up to
    // the number of rows, and standing at that number means the end.
    periodPercED.onFirst = [this] { periodRowPos = 0; };
    periodPercED.onNext = [this] { ++periodRowPos; };
    // Stepping back stops at the first row, so the position does not become negative.
    periodPercED.onPrior = [this] {
        if (periodRowPos > 0) --periodRowPos;
    };
    periodPercED.onEof = [this] { return periodRowPos >= static_cast<int>(periodRows.size()); };
    periodPercED.onRecordCount = [this] { return static_cast<int>(periodRows.size()); };
    periodPercED.onFieldValue = [this](const QString& field, Variant& value) {
        // Past the last row, or with no rows at all, the value is left as it came in and the
        // vector is not indexed.
        if (periodRowPos < 0 || periodRowPos >= static_cast<int>(periodRows.size())) return;
        const Row& row = periodRows[static_cast<size_t>(periodRowPos)];
        // A field the row does not hold leaves the value untouched. The map is keyed by QString,
        // so this lookup minds case, unlike the detail dataset's below.
        if (const auto it = row.find(field); it != row.end()) value = it->second;
    };

    // The detail's field names are the template's; the query's columns are the procedure's, its amounts
    // the money the parts moved.
    static const std::pair<const char*, const char*> renamed[] = {{"OP_DATE", "OP_DATE"},
                                                                  {"CLIENT", "CLIENT_NAME"},
                                                                  {"NUM", "CONTRACT_NUM"},
                                                                  {"O_BASE_SUM", "PAID_BASE"},
                                                                  {"O_SUM", "PAID_PERC"},
                                                                  {"O_STORAGE_SUM", "PAID_STORAGE"},
                                                                  {"O_PENALTY_SUM", "PAID_PENALTY"},
                                                                  {"O_MONEY_BACK", "MONEY_BACK"},
                                                                  {"O_SERVICE_SUM", "SERVICE_SUM"},
                                                                  {"DEPOSIT_TYPE", "DEPOSIT_TYPE"},
                                                                  {"FILIAL_NAME", "FILIAL_NAME"},
                                                                  {"FILIAL_NUMBER", "FILIAL_NUMBER"},
                                                                  {"CREDIT_SUM", "CREDIT_SUM"},
                                                                  {"CREDIT_NOTE", "CREDIT_NOTE"}};
    QStringList names;
    // The names offered to the template are the left side of the table, so a new pair there is
    // enough to publish a new field.
    for (const auto& r : renamed) names.append(QString::fromLatin1(r.first));
    periodPercDetED.setFieldNames(names);
    fb::Query& q = PeriodPercDetQuery;
    // build() only binds the parameters, so this is where the query is first opened. On a later
    // pass over the data it is already active and just returns to its first row.
    periodPercDetED.onFirst = [&q] {
        if (!q.active()) q.open();
        q.first();
    };
    periodPercDetED.onNext = [&q] { q.next(); };
    periodPercDetED.onPrior = [&q] { q.prior(); };
    // A query not opened yet counts as being at its end, so that nobody reads fields from it
    // before onFirst has run.
    periodPercDetED.onEof = [&q] { return !q.active() || q.eof(); };
    periodPercDetED.onRecordCount = [&q] { return q.active() ? q.recordCount() : 0; };
    periodPercDetED.onFieldValue = [&q](const QString& field, Variant& value) {
        if (!q.active()) return;
        // Translates the template's name to the query's: O_SUM, for instance, is read from
        // PAID_PERC. The table is static, so the handler can use it after this method has
        // returned.
        for (const auto& r : renamed)
            if (field.compare(QString::fromLatin1(r.first), Qt::CaseInsensitive) == 0)
                value = q.fieldByName(QString::fromLatin1(r.second)).value();
    };

    // A contract taken over from another branch has its client only as the text stored with the import.
    const auto clientName = [](fb::Query& source) {
        // The returned handler keeps a reference to the query and reads whatever row it stands on
        // when called. The query must therefore outlive the handler, which holds for the members
        // passed in below.
        return [&source](const QString& field, Variant& value) {
            if (field.compare(QStringLiteral("CLIENT_NAME"), Qt::CaseInsensitive) != 0) return;
            // IS_IMPORT is the contract id from the left join on contract_import, so null means
            // there is no import record and the ordinary client name applies.
            value = source.fieldByName(QStringLiteral("IS_IMPORT")).isNull()
                        ? source.fieldByName(QStringLiteral("CLIENT_NAME")).value()
                        : source.fieldByName(QStringLiteral("CLIENT_NAME2")).value();
        };
    };
    prE_openedOffRep.setFieldNames({QStringLiteral("CLIENT_NAME")});
    prE_openedOffRep.onFieldValue = clientName(openedQuery);
    prE_saledQuery.setFieldNames({QStringLiteral("CLIENT_NAME")});
    prE_saledQuery.onFieldValue = clientName(saledQuery);
}

// Type 0 in the choice lets every row through. With type 3 chosen, a row of type 3 passes, while a
// row of type 5 or with no type is dropped.
bool PenaltyReportsData::depositTypePasses(data::Dataset& dataset) const {
    if (choice_.depositTypeId == 0) return true;
    return integer(dataset, "DEPOSIT_TYPE_ID") == choice_.depositTypeId;
}

// Runs as a calculated-field handler, so it may meet a row without a contract id; the field is
// then left unset.
void PenaltyReportsData::calcSubjects(data::Dataset& dataset) {
    data::Field* id = dataset.findField(QStringLiteral("CONTRACT_ID"));
    data::Field* subjects = dataset.findField(QStringLiteral("DEPOSIT_SUBJ"));
    if (!id || !subjects || id->isNull()) return;
    const std::unique_ptr<TolvLogic::ContractSubjects> list =
        TolvLogic::ContractSubjects::scCreate(id->asInteger(), nullptr);
    // The text is cut to the length the field was declared with, so a description of 1200
    // characters keeps its first 1000.
    subjects->setValue(list->getDescription().left(kSubjectsLength));
}

// Fits only queries that use these exact parameter names. The opened report passes false for
// withIsAll because its SQL has no IsAll parameter.
void PenaltyReportsData::setCommonParams(fb::Query& q, bool withIsAll) {
    q.setParam(QStringLiteral("StartDate"), choice_.begin.datePart());
    q.setParam(QStringLiteral("EndDate"), choice_.end.datePart());
    q.setParam(QStringLiteral("filial_id"), choice_.filialId);
    q.setParam(QStringLiteral("ID_LANG"), choice_.language);
    // Deposits taken off the books stay out of the closed and sold reports.
    if (withIsAll) q.setParam(QStringLiteral("IsAll"), 0);
}

preport::Report& PenaltyReportsData::build(PeriodReport kind, const PeriodChoice& choice) {
    // Must come before primeOpenedDebts below, or the debts just loaded for the opened report
    // would be thrown away again.
    TolvLogic::PercCalc::scClearCache(-1);
    // The copy has to be in place before a query opens: the pledge type filter and the calculated
    // fields read it for each row, and the variables are still asked for after this method has
    // returned.
    choice_ = choice;
    fb::Transaction* select = TolvMain::getSelectTransact();
    switch (kind) {
        case PeriodReport::Perc:
            // This report has no query of its own here: the builder fills periodRows in advance,
            // and the event dataset then walks over them.
            RepPeriodPercDet::build(periodRows, choice.depositTypeId, choice.begin, choice.end,
                                    choice.filialId);
            periodRowPos = 0;
            break;
        case PeriodReport::PercDet:
            // The report opens the query as it prepares.
            reopenOn(PeriodPercDetQuery, select);
            PeriodPercDetQuery.setParam(QStringLiteral("StartDate"), choice.begin.datePart());
            PeriodPercDetQuery.setParam(QStringLiteral("EndDate"), choice.end.datePart());
            PeriodPercDetQuery.setParam(QStringLiteral("f"), choice.filialId);
            PeriodPercDetQuery.setParam(QStringLiteral("ID_LANG"), choice.language);
            break;
        case PeriodReport::Opened:
            reopenOn(openedQuery, select);
            setCommonParams(openedQuery, false);
            // State 0 keeps the open contracts, -1 is the value at which the SQL accepts any
            // state.
            openedQuery.setParam(QStringLiteral("contract_state"), choice.onlyOpened ? 0 : -1);
            openedQuery.open();
            // Gets the same state value as the query, so the debts loaded in advance belong to the
            // same set of contracts. Without this step O_SUM would have to work out the debts
            // contract by contract.
            primeOpenedDebts(choice.onlyOpened ? 0 : -1);
            break;
        case PeriodReport::Closed:
            reopenOn(closed2Query, select);
            setCommonParams(closed2Query, true);
            closed2Query.open();
            reopenOn(closed2Query2, select);
            // Forgets the contract of the last run, so that the detail is read afresh even if the
            // new report starts with the same one. If the main query is empty, the detail simply
            // stays closed.
            closedDetailKey_ = Variant();
            reopenClosedDetail();
            break;
        case PeriodReport::Saled:
            reopenOn(saledQuery, select);
            setCommonParams(saledQuery, true);
            saledQuery.open();
            break;
        case PeriodReport::Manager: {
            // Both read what is committed now, each on a transaction of its own.
            const auto own = [](std::unique_ptr<fb::Transaction>& t) {
                // The transaction object is kept between runs. Committing ends the previous run's
                // use of it, and only the first run creates one.
                if (t && t->inTransaction()) t->commit();
                if (!t)
                    t = udb::createTransaction(TolvMain::getZarvelDb(),
                                               udb::TransactionKind::ReadCommittedNowait);
                return t.get();
            };
            // Both queries are closed and detached before own() commits the transactions of the
            // last run, so no open query is left on a transaction that is ending.
            reopenOn(percQuery, nullptr);
            reopenOn(contSumsQuery, nullptr);
            reopenOn(percQuery, own(percTransaction_));
            percQuery.setParam(QStringLiteral("StartDate"), choice.begin.datePart());
            percQuery.setParam(QStringLiteral("EndDate"), choice.end.datePart());
            percQuery.setParam(QStringLiteral("filial"), choice.filialId);
            percQuery.open();
            // The money of the whole period is gathered once per build, and managerVariable then
            // picks each contract's share by its id.
            managerMoney_ =
                std::make_unique<PeriodMoney>(choice.begin, choice.end, choice.filialId, choice.language);
            reopenOn(contSumsQuery, own(contSumsTransaction_));
            // Set once for the run. reopenSumsDetail changes only CONTRACT_ID and relies on this
            // value staying bound.
            contSumsQuery.setParam(QStringLiteral("EndDate"), choice.end.datePart());
            sumsDetailKey_ = Variant();
            reopenSumsDetail();
            break;
        }
    }
    return report(kind);
}

void PenaltyReportsData::masterRowChanged(const QString& detail) {
    if (detail.compare(QStringLiteral("closed2Query2"), Qt::CaseInsensitive) == 0)
        reopenClosedDetail();
    else if (detail.compare(QStringLiteral("contSumsQuery"), Qt::CaseInsensitive) == 0)
        reopenSumsDetail();
}

// The detail follows the master's current row; it is reopened only when the row changed.
void PenaltyReportsData::reopenClosedDetail() {
    // Without a current main row there is no contract to follow, so the detail is left as it is.
    if (!closed2Query.active() || closed2Query.eof()) return;
    const Variant id = closed2Query.fieldByName(QStringLiteral("CONTRACT_ID")).value();
    // Comes here both when the report moves to a new row and when a variable is asked for, so
    // repeated calls for one contract must not query the database again.
    if (closed2Query2.active() && closedDetailKey_ == id) return;
    closed2Query2.close();
    closed2Query2.setParam(QStringLiteral("CONTRACT_ID"), id);
    closed2Query2.setParam(QStringLiteral("CONTRACT_CLOSE"),
                           closed2Query.fieldByName(QStringLiteral("CONTRACT_CLOSE")).value());
    closed2Query2.open();
    // Remembered only after the open has gone through, so a contract whose open raised an error is
    // not taken for the loaded one.
    closedDetailKey_ = id;
}

// Works like reopenClosedDetail but for the management report. Only the contract id changes
// between rows, since the end date is the same for all of them.
void PenaltyReportsData::reopenSumsDetail() {
    if (!percQuery.active() || percQuery.eof()) return;
    const Variant id = percQuery.fieldByName(QStringLiteral("CONTRACT_ID")).value();
    if (contSumsQuery.active() && sumsDetailKey_ == id) return;
    contSumsQuery.close();
    contSumsQuery.setParam(QStringLiteral("CONTRACT_ID"), id);
    contSumsQuery.open();
    sumsDetailKey_ = id;
}

// Ignores the case of the name, while the variables of the single reports are compared exactly.
// The value is written only when the name is recognised.
bool PenaltyReportsData::commonVariable(const QString& name, Variant& value) const {
    if (name.compare(QStringLiteral("StartDate"), Qt::CaseInsensitive) == 0)
        value = choice_.begin.datePart();
    else if (name.compare(QStringLiteral("EndDate"), Qt::CaseInsensitive) == 0)
        value = choice_.end.datePart();
    else if (name.compare(QStringLiteral("DepositType"), Qt::CaseInsensitive) == 0)
        value = choice_.depositTypeName;
    else if (name.compare(QStringLiteral("HasDepositType"), Qt::CaseInsensitive) == 0)
        value = choice_.depositTypeId != 0 ? 1 : 0;
    else
        return false;
    return true;
}

void PenaltyReportsData::primeOpenedDebts(int contractState) const {
    // The report's own contracts, its condition rendered with the values it runs with.
    QString sql = kOpenedSql;
    // Drops the column list and keeps everything from the main table on. The subselects in that
    // list read penalty_operations, so the first match is the right place to cut.
    sql = sql.mid(sql.indexOf(QStringLiteral("from penalty_contracts pc")));
    // The ordering is of no use for a set of ids, so the text ends with the where conditions.
    sql.truncate(sql.indexOf(QStringLiteral("order by")));
    auto literal = [](const Variant& v) { return udb::var2DbVar(v); };
    // The batch takes plain SQL text with no parameters to bind, so the values are written in as
    // literals. replace() changes each occurrence, which matters for filial_id and contract_state,
    // as both appear twice.
    sql.replace(QStringLiteral(":StartDate"), literal(Variant(choice_.begin.datePart())));
    sql.replace(QStringLiteral(":EndDate"), literal(Variant(choice_.end.datePart())));
    sql.replace(QStringLiteral(":filial_id"), literal(Variant(choice_.filialId)));
    sql.replace(QStringLiteral(":contract_state"), literal(Variant(contractState)));
    sql.replace(QStringLiteral(":ID_LANG"), literal(Variant(choice_.language)));
    // The pledge type is not part of this condition. With a type chosen, the batch therefore
    // covers more contracts than the report goes on to show.
    const TolvLogic::PercCalcBatch batch(QStringLiteral("select pc.contract_id ") + sql);
    batch.primePrincipals(choice_.end.datePart(), false);
}

bool PenaltyReportsData::openedVariable(const QString& name, Variant& value) {
    if (name == QStringLiteral("O_CREDIT_SUM")) {
        // Adds in code what the SQL column credit holds: 1000.00 lent at first plus 200.00 added
        // later gives 1200.00, and a null OP_SUM adds nothing.
        value = number(openedQuery, "DEPOSIT_SUM") + number(openedQuery, "OP_SUM");
    } else if (name == QStringLiteral("O_SUM")) {
        TPenaltyContractInfo& contract = contractCache->getContract(integer(openedQuery, "CONTRACT_ID"));
        const TolvLogic::ContractState state = saleStateInPeriod(contract, choice_.begin, choice_.end);
        // A pledge put on sale or sold within the period is no longer shown as a debt; any other
        // contract shows its principal on the end day.
        value = state == TolvLogic::csSALED || state == TolvLogic::csONSALE
                    ? 0.0
                    : principalDebtAt(contract, choice_.end);
    } else {
        return false;
    }
    return true;
}

bool PenaltyReportsData::closedVariable(const QString& name, Variant& value) {
    // What the closing took in and paid back, never a part below zero.
    static const std::pair<const char*, const char*> columns[] = {
        {"O_SUM", "PAID_BASE"},        {"O_PERC", "PAID_PERC"},          {"O_STORAGE_SUM", "PAID_STORAGE"},
        {"O_PENALTY", "PAID_PENALTY"}, {"O_SERVICE_SUM", "SERVICE_SUM"}, {"O_MONEY_BACK", "MONEY_BACK"}};
    if (name == QStringLiteral("O_BEFORE_SUM")) {
        // Brings the detail to the current main row before it is read, so the figure is right even
        // if the report asks for it before announcing the row change.
        reopenClosedDetail();
        value =
            switchedOff(closed2Query) || closed2Query2.eof() ? 0.0 : number(closed2Query2, "BEFORE_OP_SUM");
        return true;
    }
    // The left name is the template's, the right one a column of closed2Query. Most of those are
    // the calculated fields, so the printed sums already have the credit taken off.
    for (const auto& [variable, column] : columns)
        if (name == QString::fromLatin1(variable)) {
            value = switchedOff(closed2Query) ? 0.0 : number(closed2Query, column);
            return true;
        }
    return false;
}

bool PenaltyReportsData::saledVariable(const QString& name, Variant& value) {
    // Read before the name is known, because both figures below need the contract's id.
    const int id = integer(saledQuery, "CONTRACT_ID");
    // Profit and debt come in hundredths from the sales code and are divided here. A pledge taken
    // off the books skips the call and prints 0.
    if (name == QStringLiteral("O_SALE_PROFIT"))
        value = switchedOff(saledQuery) ? 0.0 : TolvLogic::TSales::GetProfit(id) / 100.0;
    else if (name == QStringLiteral("O_SUM"))
        value = switchedOff(saledQuery) ? 0.0 : TolvLogic::getSaleDebt(id, true).base / 100.0;
    else
        return false;
    return true;
}

bool PenaltyReportsData::managerVariable(const QString& name, Variant& value) {
    // The two dates are answered before anything touches percQuery, as they do not depend on its
    // row.
    if (name == QStringLiteral("StartDate")) {
        value = choice_.begin.datePart();
        return true;
    }
    if (name == QStringLiteral("EndDate")) {
        value = choice_.end.datePart();
        return true;
    }
    const bool off = switchedOff(percQuery);
    if (name == QStringLiteral("O_SUM")) {
        reopenSumsDetail();
        // An empty detail is a normal case: a contract closed by the end date has no row in
        // contSumsQuery and owes nothing.
        value = off || contSumsQuery.eof() ? 0.0 : number(contSumsQuery, "BASE_SUM");
        return true;
    }
    if (name == QStringLiteral("O_PROFIT")) {
        // The state is taken from the report's row, so a contract in another state costs no look
        // into the contract cache.
        value = off ? 0.0
                    : managerSaleProfit(*contractCache, integer(percQuery, "CONTRACT_ID"),
                                        integer(percQuery, "CONTRACT_STATE"), choice_.end);
        return true;
    }
    if (name == QStringLiteral("O_SERVICE")) {
        value = off ? 0.0 : number(percQuery, "TOTAL_SERVICE_SUM");
        return true;
    }
    // What the contract's operations took in, never a part below zero; a credit its closings counted in
    // the orders' words, and what they paid back of it, which is money out. A sale's money back is none
    // of the sale's profit already.
    static const PeriodMoney::Contract none;
    // For a pledge off the books, or before any totals were built, an empty record is used, so the
    // lookups below need no special case.
    const PeriodMoney::Contract& money =
        off || !managerMoney_ ? none : managerMoney_->of(integer(percQuery, "CONTRACT_ID"));
    // Built anew on each call because it holds the current contract's amounts, not just names, so
    // it cannot be static like the table in closedVariable.
    const std::pair<const char*, qint64> figures[] = {{"O_PERC", money.perc},
                                                      {"O_STORAGE", money.storage},
                                                      {"O_PENALTY", money.penalty},
                                                      {"O_MONEY_BACK", money.moneyBack},
                                                      {"CREDIT_SUM", money.credit}};
    for (const auto& [variable, hundredths] : figures)
        if (name == QLatin1String(variable)) {
            // The totals are whole hundredths: 57150 is printed as 571.50.
            value = hundredths / 100.0;
            return true;
        }
    if (name == QStringLiteral("CREDIT_NOTE")) {
        value = money.note;
        return true;
    }
    return false;
}

}  // namespace TolvReports
