/*
 * Shows the contents of one register as a read-only list of its orders with header and totals, and
 * lists the orders of a period for the order book. Choosing a register reads its totals and
 * header, builds the fields and then opens the rows, first with the clients of the contracts and,
 * if that gives nothing, with the imported ones. The statement delivers mainly the IDs; each row's
 * visible texts are worked out in OnCalcFields from the order read again by its ID. Amounts are
 * held in hundredths in the database and turned into units for display. The register's number can
 * also be changed here, in a separate transaction.
 */
#include "RegisterStructure.h"

#include "PenaltyContracts.h"
#include "PenaltyWarrants.h"
#include "kv_FbQueryGod.h"
#include "kv_MainDb.h"
#include "kv_Translator.h"
#include "kv_settingsFile.h"
#include "platform/core/Formats.h"
#include "platform/data/Dataset.h"
#include "platform/fb/Query.h"
#include "u_SaveStep.h"
#include "u_filials.h"

namespace TolvLogic {

using core::DateTime;
using core::Variant;
using kvtr::tr;

namespace {

const QString kIdReg = QStringLiteral("ID_REG");

// The %1 is the client name column, the only one that differs between the two statements below;
// both name it c_name, so one set of fields serves either. These constants are initialised from
// top to bottom, so this one must stay above those built from it.
const QString kColumns = QStringLiteral(
    " select pc.contract_id as id_contr, w.id as W_ID, w.id_dir_warrantes as W_ID_DIR_WARRANTES, "
    "pc.contract_num as c_num, w.number as wn, %1, pd.subject_price as s_pr, w.credit_sum as credit_sum, "
    "w.storage_sum as storage_sum, w.perc_sum as perc_sum, w.penalty as penalty_sum, w.real_sum as "
    "real_sum, w.w_sum as w_sum ");

// The orders of the register with their own clients, or with the clients the imported contracts
// brought with them.
const QString kOwnSql = kColumns.arg(QStringLiteral("cl.client_name as c_name")) +
                        QStringLiteral(
                            "from penalty_contracts pc, warrantes w, clients cl, penalty_deposits pd where "
                            "w.id_contract = pc.contract_id and pc.client_id = cl.client_id and "
                            "pc.contract_id = pd.contract_id and w.id_register = :ID_REG ");
// An order drops out of the result when its contract has no row in contract_import, just as
// kOwnSql drops it when the client is missing from clients.
const QString kImportedSql = kColumns.arg(QStringLiteral("ci.client_name as c_name")) +
                             QStringLiteral(
                                 "from penalty_contracts pc, warrantes w, penalty_deposits pd, "
                                 "contract_import ci where w.id_contract = pc.contract_id and ci.contract_id "
                                 "= pc.contract_id and pc.contract_id = pd.contract_id and w.id_register = "
                                 ":ID_REG ");
// Order numbers are texts: shorter ones first keeps 9 before 10.
const QString kOrder = QStringLiteral("char_length(w.number), w.number, w.id");

// The totals in hundredths. Services are the orders of the services templates only: the loan, sale and
// increase orders carry no share columns and are no services.
const QString kTotalsSql = QStringLiteral(
    "select sum(W.W_SUM) as summ, sum(W.CREDIT_SUM) as credit_sum, sum(W.STORAGE_SUM) as storage_sum, "
    "sum(W.PERC_SUM) as perc_sum, sum(W.PENALTY) as pen_sum, sum(W.REAL_SUM) as real_sum, "
    "sum(pd.subject_price) as sub_price_sum, "
    "sum(iif(pc.contract_state = :CLOSED, pd.subject_price, 0)) as sub_price_closed_sum, "
    "sum(iif(DW.CODE = :RECEIPT_SERVICE or DW.CODE = :EXPENSE_SERVICE, W.W_SUM, 0)) as services_sum "
    "from penalty_contracts pc join warrantes w on w.id_contract = pc.contract_id "
    "join penalty_deposits pd on pc.contract_id = pd.contract_id "
    "left join DIR_WARRANTES DW on DW.ID = W.ID_DIR_WARRANTES where W.ID_REGISTER = :ID_REG");

// The header from the register row alone: a pledge type without a name in the interface language
// takes the other language's name, or none, and never hides the register.
const QString kHeaderSql = QStringLiteral(
    "select R.R_NUMBER as RNUMBER, R.R_TYPE as RTYPE, R.R_DATE as RDATE, R.ID_FILIAL as IDFILIAL, "
    "coalesce((select L.NAME from DEPOSIT_TYPES_LANGS L where L.ID_REC = R.R_SUBJ_TYPE and L.ID_LANG = "
    ":LANG), (select first 1 L.NAME from DEPOSIT_TYPES_LANGS L where L.ID_REC = R.R_SUBJ_TYPE and "
    "L.ID_LANG <> :OTHER_THAN and L.NAME is not null order by L.ID_LANG), '') as NAME "
    "from REGISTERS R where R.ID = :ID");

const QString kServiceTemplatesSql =
    QStringLiteral("select ID from DIR_WARRANTES where CODE = :RECEIPT_SERVICE or CODE = :EXPENSE_SERVICE");

// Both statements that look for services use these two parameter names, so the totals and the rows
// recognise a service order by the same codes.
void bindServiceCodes(fb::Query* q) {
    q->setParam(QStringLiteral("RECEIPT_SERVICE"), QStringLiteral("RECEIPT_SERVICE"));
    q->setParam(QStringLiteral("EXPENSE_SERVICE"), QStringLiteral("EXPENSE_SERVICE"));
}

int interfaceLanguage() {
    return utl::SettingsFile::readInt(QStringLiteral("LANG_MASTER"), QStringLiteral("interfeyce_lang"), 1);
}

// Null becomes 0 here, which suits totals. Where an absent amount must stay distinct from 0,
// share() tests for null first.
qint64 hundredths(const Variant& value) {
    return value.isEmpty() ? 0 : value.toInt64();
}

// Turns stored hundredths into units for display: 12345 gives 123.45.
double units(const Variant& value) {
    return static_cast<double>(hundredths(value)) / 100.0;
}

// A calculated text field holds at most its size.
void setText(data::Dataset& dataset, const QString& name, const QString& text) {
    data::Field& f = dataset.fieldByName(name);
    f.setValue(text.size() > f.size() ? text.left(f.size()) : text);
}

// An order's share as text, empty when the order's column is null.
QString share(const Variant& value, bool grouped) {
    // Null and 0 differ on purpose: a column the order does not use stays blank, while a share of
    // 0 shows as 0.00.
    if (value.isEmpty()) return QString();
    const double amount = units(value);
    return grouped ? core::formatFloat(QStringLiteral("#,##0.00"), amount) : core::formatFixed(amount, 2);
}

}  // namespace

// No register is chosen yet and no fields exist, so open() answers false until setRegister is
// called.
RegisterStructure::RegisterStructure(fb::Transaction* transaction) : QueryWrapper(transaction) {}

RegisterStructure::RegisterStructure(int registerId) : QueryWrapper(TolvMain::getZarvelDb()) {
    setRegister(registerId);
}

RegisterStructure::~RegisterStructure() {
    // The dataset's onCalcFields handler calls back into this object, so the rows are closed while
    // the object's members still exist.
    if (data::Dataset* ds = getDataSet()) ds->close();
}

data::Dataset* RegisterStructure::getDataSet() {
    return QueryWrapper::getDataSet();
}

// The order matters. The ID comes first because the header, the totals and the rows are all read
// by it. The old rows are closed before their fields are torn down. The header also fills
// serviceTemplates_, which OnCalcFields needs as soon as rows are read, and the fields must exist
// because open() refuses to run without them.
void RegisterStructure::setRegister(int registerId) {
    registerId_ = registerId;
    close();
    loadHeader();
    initFields();
    open();
}

void RegisterStructure::loadHeader() {
    setSql(kOwnSql);
    importedSql_ = false;
    loadTotals();

    // Cleared before the query, so an ID without a register leaves an empty header instead of the
    // previous register's.
    description_.clear();
    number_.clear();
    type_ = 0;
    subjTypeName_.clear();
    date_ = DateTime();
    imported_ = false;
    ufb::AutoQuery q(kHeaderSql, nullptr);
    const int language = interfaceLanguage();
    q->setParam(QStringLiteral("LANG"), language);
    // The same language is bound twice: the first subquery looks for the name in it, the second
    // for a name in another language.
    q->setParam(QStringLiteral("OTHER_THAN"), language);
    q->setParam(QStringLiteral("ID"), registerId_);
    q->open();
    if (q->eof()) return;
    const Variant rType = q->fieldByName(QStringLiteral("RTYPE")).value();
    type_ = rType.isEmpty() ? 0 : rType.toInt();
    subjTypeName_ = q->fieldByName(QStringLiteral("NAME")).asString().trimmed();
    // Only type 1 gets the receipt wording; every other type, including an unset one read as 0, is
    // worded as expense.
    description_ =
        (type_ == 1 ? tr("PenaltyContracts.CashBook.OnCalcFields.DOC_SUBJre", u"Приходные операции: ")
                    : tr("PenaltyContracts.CashBook.OnCalcFields.DOC_SUBJex", u"Расходные операции: ")) +
        subjTypeName_;
    const Variant number = q->fieldByName(QStringLiteral("RNUMBER")).value();
    // A null number becomes an empty text, while a day marker's -1 is shown as it is.
    number_ = number.isEmpty() ? QString() : QString::number(number.toInt());
    const Variant date = q->fieldByName(QStringLiteral("RDATE")).value();
    date_ = date.isEmpty() ? DateTime() : date.toDateTime();
    const Variant branch = q->fieldByName(QStringLiteral("IDFILIAL")).value();
    imported_ = FilialsDir::scIsFilialImported(BranchKey::of(branch));
}

void RegisterStructure::loadTotals() {
    // Reset first, because subPriceClosedSum_ is not assigned at all when withClosedPrice_ is off
    // and would otherwise keep the previous register's total.
    sum_ = creditSum_ = storageSum_ = percSum_ = penaltySum_ = servicesSum_ = realSum_ = 0;
    subPriceSum_ = subPriceClosedSum_ = 0;
    serviceTemplates_.clear();
    {
        // The template IDs are kept in memory so that OnCalcFields can tell a service order by its
        // ID_DIR_WARRANTES without a query for each row.
        ufb::AutoQuery q(kServiceTemplatesSql, nullptr);
        bindServiceCodes(q.get());
        q->open();
        for (; !q->eof(); q->next())
            serviceTemplates_.insert(q->fieldByName(QStringLiteral("ID")).asInteger());
    }
    ufb::AutoQuery q(kTotalsSql, nullptr);
    bindServiceCodes(q.get());
    // State 1 counts as closed here, while OnCalcFields compares with csCLOSED. The two values
    // have to agree, or the closed-price column would not add up to its total.
    q->setParam(QStringLiteral("CLOSED"), 1);
    q->setParam(kIdReg, registerId_);
    q->open();
    if (q->eof()) return;
    // A register without orders still yields one row of null sums, which units() turns into 0.
    const auto total = [&q](const char* name) { return units(q->fieldByName(QLatin1String(name)).value()); };
    sum_ = total("SUMM");
    creditSum_ = total("CREDIT_SUM");
    storageSum_ = total("STORAGE_SUM");
    percSum_ = total("PERC_SUM");
    penaltySum_ = total("PEN_SUM");
    realSum_ = total("REAL_SUM");
    subPriceSum_ = total("SUB_PRICE_SUM");
    servicesSum_ = total("SERVICES_SUM");
    if (withClosedPrice_) subPriceClosedSum_ = total("SUB_PRICE_CLOSED_SUM");
}

void RegisterStructure::initFields() {
    // Runs again for each register chosen, so the columns and fields of the previous run are
    // removed first instead of being added twice.
    clearColumns();
    clearFields();
    auto hidden = [](data::Field* f) { f->setVisible(false); };
    // The hidden fields are filled by the statement. OnCalcFields uses W_ID to read the order and
    // ID_CONTR to read the contract.
    hidden(addIntegerField(QStringLiteral("ID_CONTR")));
    hidden(addIntegerField(QStringLiteral("W_ID")));
    hidden(addIntegerField(QStringLiteral("W_ID_DIR_WARRANTES")));
    hidden(addStringField(QStringLiteral("C_NUM"), 80));
    hidden(addStringField(QStringLiteral("C_NAME"), 150));
    // Calculated texts get their value in OnCalcFields, and setText cuts it to the size given
    // here. A size that is too small shortens the text without raising an error.
    auto text = [this](const char* name, int size) {
        addField(std::make_unique<data::Field>(data::DataType::String, size, data::FieldKind::Calculated),
                 QLatin1String(name));
    };
    auto money = [this](const char* name) {
        auto f = std::make_unique<data::Field>(data::DataType::Currency, 0, data::FieldKind::Calculated);
        f->setDisplayFormat(QStringLiteral("0.00"));
        f->setEditFormat(QStringLiteral("0.00"));
        addField(std::move(f), QLatin1String(name));
    };
    text("DOC_NUM", 90);
    text("DOC_SUBJ", 510);
    money("REC_SUM");
    money("EXP_SUM");
    text("W_DATE", 10);
    text("ACCOUNT_NUMBER", 20);
    // Holds the pledge's price in hundredths as read; the SUB_PRICE text is made from it, and no
    // grid column is added for it.
    addIntegerField(QStringLiteral("S_PR"));
    // Several of these names are also aliases in the select list. They are declared as calculated,
    // so the text comes from OnCalcFields and not straight from the statement.
    for (const char* name : {"SUB_PRICE", "SUB_PRICE_CLOSE", "CREDIT_SUM", "STORAGE_SUM", "PERC_SUM",
                             "PENALTY_SUM", "SERVICES_SUM", "REAL_SUM", "W_SUM"})
        text(name, 15);

    // Only the fields given a column below appear in the grid; the others remain available by
    // name.
    auto column = [this](const char* field, int width, const char* key, const char16_t* caption) {
        addColumnEh(QLatin1String(field), width, tr(key, caption), noSortMarker);
    };
    column("DOC_NUM", 100, "PenaltyContracts.CashBook.DOC_NUM", u"Номер документа");
    column("DOC_SUBJ", 200, "PenaltyContracts.CashBook.DOC_SUBJ", u"Від кого отримано чи кому видано");
    column("ACCOUNT_NUMBER", 26, "PenaltyContracts.CashBook.ACCOUNT_NUMBER", u"Номер кор.рах.");
    column("REC_SUM", 76, "PenaltyContracts.CashBook.REC_SUM", u"Прибуток");
    column("EXP_SUM", 78, "PenaltyContracts.CashBook.EXP_SUM", u"Видаток");
    // Attached before the rows are opened, so that the first row already has its calculated
    // values.
    getDataSet()->onCalcFields = [this](data::Dataset& d) { OnCalcFields(d); };
}

// The register ID is bound anew on each call, because setSql replaces the statement together with
// its parameters.
void RegisterStructure::openWith(bool importedSql) {
    importedSql_ = importedSql;
    setSql(importedSql ? kImportedSql : kOwnSql);
    setOrderBy(kOrder);
    prepareSql();
    fb::Query* q = getQuery();
    q->setParam(kIdReg, registerId_);
    q->prepare();
    // The base class's open is named explicitly: this class's own open() calls openWith and would
    // recurse without end.
    IbDataSetWrapper::open();
}

bool RegisterStructure::open() {
    if (getDataSet()->fieldCount() == 0) return false;  // no register set yet
    // The imported clients are tried only when this gives no row at all. A single order with a
    // client of its own is enough to keep the first statement.
    openWith(false);
    // A register of taken-over contracts has its clients in the imported rows.
    if (getDataSet()->isEmpty()) {
        // The empty result has to be closed before the statement under it is replaced.
        close();
        openWith(true);
    }
    return getDataSet()->active();
}

void RegisterStructure::OnCalcFields(data::Dataset& dataset) {
    // Each row reads its order again in a separate transaction, so it shows the committed state,
    // at the price of a query per row. The constructor raises if the order was deleted after the
    // list was opened.
    const WarrantInfo order(dataset.fieldByName(QStringLiteral("W_ID")).asInteger(), nullptr);
    setText(dataset, QStringLiteral("ACCOUNT_NUMBER"), order.GetField(WarrantInfo::wACCOUNT_NUMBER).toText());
    const QString number = order.GetField(WarrantInfo::wNUMBER).toText();
    const Variant sum = units(order.GetField(WarrantInfo::wW_SUM));
    data::Field& rec = dataset.fieldByName(QStringLiteral("REC_SUM"));
    data::Field& exp = dataset.fieldByName(QStringLiteral("EXP_SUM"));
    // Exactly one of the two sums is filled. An order of type 0 and amount 12345 shows 123.45
    // under REC_SUM and leaves EXP_SUM null; every other type does the reverse.
    if (order.GetField(WarrantInfo::wW_TYPE).toInt() == 0) {
        setText(dataset, QStringLiteral("DOC_NUM"),
                tr("PenaltyContracts.CashBook.OnCalcFields.ORD_NUMre", u"Орд.пр.") + number);
        rec.setValue(sum);
        exp.clear();
    } else {
        setText(dataset, QStringLiteral("DOC_NUM"),
                tr("PenaltyContracts.CashBook.OnCalcFields.ORD_NUMex", u"Орд.р.") + number);
        rec.clear();
        exp.setValue(sum);
    }
    setText(dataset, QStringLiteral("DOC_SUBJ"), order.GetField(WarrantInfo::wOPERATION_SUBJECT).toText());
    const Variant date = order.GetField(WarrantInfo::wW_DATE);
    setText(dataset, QStringLiteral("W_DATE"),
            date.isEmpty() ? QString() : core::dateToStr(date.toDateTime()));

    const data::Field& price = dataset.fieldByName(QStringLiteral("S_PR"));
    // A null price and a price of 0 both end as an empty text, so an order without a valuation
    // shows a blank and not 0.00.
    const qint64 valuation = price.isNull() ? 0 : price.asLargeInt();
    const QString valuationText =
        valuation != 0 ? core::formatFixed(static_cast<double>(valuation) / 100.0, 2) : QString();
    QString closedText;
    const data::Field& contractId = dataset.fieldByName(QStringLiteral("ID_CONTR"));
    // The contract is read only when the closed price is wanted, which spares another query per
    // row otherwise.
    if (withClosedPrice_ && !contractId.isNull()) {
        const TPenaltyContractInfo contract(contractId.asInteger(), nullptr);
        if (contract.getContractValue(TPenaltyContractInfo::cCONTRACT_STATE).toInt() == csCLOSED)
            closedText = valuationText;
    }
    setText(dataset, QStringLiteral("SUB_PRICE_CLOSE"), closedText);
    setText(dataset, QStringLiteral("SUB_PRICE"), valuationText);

    // The loan share alone is written with thousands separators; the shares after it are plain
    // numbers with two decimals.
    setText(dataset, QStringLiteral("CREDIT_SUM"), share(order.GetField(WarrantInfo::wCREDIT_SUM), true));
    setText(dataset, QStringLiteral("STORAGE_SUM"), share(order.GetField(WarrantInfo::wSTORAGE_SUM), false));
    setText(dataset, QStringLiteral("PERC_SUM"), share(order.GetField(WarrantInfo::wPERC_SUM), false));
    setText(dataset, QStringLiteral("PENALTY_SUM"), share(order.GetField(WarrantInfo::wPENALTY), false));
    setText(dataset, QStringLiteral("REAL_SUM"), share(order.GetField(WarrantInfo::wREAL_SUM), false));
    setText(dataset, QStringLiteral("W_SUM"), share(order.GetField(WarrantInfo::wW_SUM), false));

    const Variant dir = order.GetField(WarrantInfo::wID_DIR_WARRANTES);
    // A service order counts with its whole amount, so 7500 shows as 75.00. A manual order has no
    // template and counts as 0.
    const qint64 services = !dir.isEmpty() && serviceTemplates_.count(dir.toInt())
                                ? hundredths(order.GetField(WarrantInfo::wW_SUM))
                                : 0;
    // Here 0 becomes a blank, unlike in share(), because 0 only means that the order is no
    // service.
    setText(dataset, QStringLiteral("SERVICES_SUM"),
            services != 0 ? core::formatFixed(static_cast<double>(services) / 100.0, 2) : QString());
}

// Gives false, with nothing committed, when the register does not exist or the update did not hit
// exactly one row. The open list is not read again; only number_ follows the change.
bool RegisterStructure::changeNumber(int number) {
    // Its own transaction, committed here so that a refused commit reaches the caller (rolled back)
    // instead of being lost when the query is released: the number stands whatever the list's
    // transaction does. A register is a row of its day's cash: the day is taken first, as every save of
    // a day's rows takes it, so another workstation writing the day is waited for, then told.
    ufb::UnitOfWork change(nullptr, TolvMain::getZarvelDb());
    Variant branch;
    DateTime day;
    {
        // Branch and day are read from the stored row because they decide which cash day has to be
        // taken. The inner block releases this query before the day is taken.
        ufb::AutoQuery q(QStringLiteral("select ID_FILIAL, R_DATE from REGISTERS where ID = :ID"),
                         change.get());
        q->setParam(QStringLiteral("ID"), registerId_);
        q->open();
        if (q->eof()) return false;
        branch = q->fieldByName(QStringLiteral("ID_FILIAL")).value();
        day = q->fieldByName(QStringLiteral("R_DATE")).asDateTime();
    }
    takeCashDays(*change.get(), BranchKey::of(branch), {day});
    bool stored = false;
    retryWhileDayBusy(
        [&] {
            ufb::AutoQuery q(
                QStringLiteral(
                    "UPDATE REGISTERS SET REGISTERS.r_number = :R_NUMBER WHERE REGISTERS.id = :ID"),
                change.get());
            q->setParam(QStringLiteral("R_NUMBER"), number);
            q->setParam(QStringLiteral("ID"), registerId_);
            q->execSql();
            // Assigned on each run and not accumulated, because the step may be repeated while the
            // day is busy; the last run decides.
            stored = q->rowsAffected() == 1;
            return true;
        },
        day);
    if (!stored) return false;
    change.commit();
    // Set after the commit, so a refused commit leaves the object with the number the database
    // still holds.
    number_ = QString::number(number);
    return true;
}

// ---- RegBook --------------------------------------------------------------------------------------

RegBook::RegBook(fb::Transaction* transaction) : QueryWrapper(transaction) {
    // The book lists the orders as numbered; numbers are texts, so shorter ones come first.
    setOrderBy(QStringLiteral("w_date, char_length(number), number, id"));
}

RegBook::~RegBook() {
    // Closed here, before the base class and the filter members are taken down.
    if (data::Dataset* ds = getDataSet()) ds->close();
}

data::Dataset* RegBook::getDataSet() {
    return QueryWrapper::getDataSet();
}

// Stores the filter before reopening, because open() takes no arguments and reads the period,
// branch and type from the members.
void RegBook::load(DateTime start, DateTime end, const BranchKey& branch, int orderType) {
    start_ = start;
    end_ = end;
    branch_ = branch;
    orderType_ = orderType;
    close();
    open();
}

bool RegBook::open() {
    // The text is rebuilt at each open because the branch condition depends on the branch chosen.
    // Dividing by 100.00 instead of 100 keeps the decimals: 12345 gives 123.45, where an integer
    // division would give 123. Both end days of the period are included by between.
    setSql(
        QStringLiteral("select w_date as W_DATE, number as W_NUMBER, (w_sum/100.00) as W_SUM, foundation as "
                       "W_FOUNDATION FROM warrantes WHERE w_type = :W_TYPE and w_date between :DATE_START "
                       "and :DATE_END and ") +
        branch_.condition(QStringLiteral("id_filial"), QStringLiteral("ID_FILIAL")));
    prepareSql();
    fb::Query* q = getQuery();
    q->setParam(QStringLiteral("W_TYPE"), orderType_);
    q->setParam(QStringLiteral("DATE_START"), Variant(start_));
    q->setParam(QStringLiteral("DATE_END"), Variant(end_));
    // The name must be the one passed to condition() above, since that is where the parameter
    // enters the statement.
    q->setParam(QStringLiteral("ID_FILIAL"), branch_.param());
    q->prepare();
    return IbDataSetWrapper::open();
}

}  // namespace TolvLogic
