// The debtor contracts an act may take: the statement's extra conditions, the record filter and the
// debts at the act date through the act dialog's cache.
#include <algorithm>

#include "U_LoggedUser.h"
#include "kv_DbGridUtl.h"
#include "kv_Money100Field.h"
#include "kv_Translator.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Query.h"
#include "u_Act.h"
#include "u_accruals.h"

namespace TolvLogic {

using kvtr::tr;

namespace {

const QString kCONTRACT_ID = QStringLiteral("CONTRACT_ID");
const QString kEXCEED_DAYS_PASSED = QStringLiteral("EXCEED_DAYS_PASSED");

const kvtr::Text kActContractsTexts[] = {
    {"u_Act.ActContracts.initalOpen.fProgress", u"Поиск должников", u"Пошук боржників"},
    {"u_Act.ActContracts.addFields.TOSALE_DATE", u"На реализ.", u"На реаліз."},
    {"u_Act.ActContracts.addFields.ZAYAVL_DATE", u"Заявл. на отсрочку", u"Заява на відстрочення"},
    {"u_Act.ActContracts.addFields.PERC_DEBT", u"Начисл %", u"Нарах %"},
    {"u_Act.ActContracts.addFields.STOR_DEBT", u"Хранение", u"Зберігання"},
    {"u_Act.ActContracts.addFields.PENALTY_DEBT", u"Пеня", u"Пеня"},
    {"u_Act.ActContracts.addFields.TOTAL", u"Итого", u"Разом"},
    {"field.STATE_NAME", u"Состояние", u"Стан"},
    {"field.DEPOSIT_SUM", u"Сумма кредита", u"Сума кредиту"},
};

int intOf(const data::Field& field) {
    return field.isNull() ? 0 : field.asInteger();
}

constexpr kvtr::Texts actContractsTable{kActContractsTexts};

}  // namespace

std::vector<std::pair<QString, QString>> actContractsTexts(int language) {
    return actContractsTable.in(language);
}

ActContracts::ActContracts(AccrualsCacher* cache, fb::Transaction* transaction)
    // The base defines nothing yet: its statement takes this class's extra columns.
    : TPenaltyContracts(false, transaction != nullptr, nullptr, TolvMain::VuxSecur::isMaster()),
      cache_(cache) {
    TPenaltyContracts::initFields();
    // The base's order, sorted by the server over the few rows found rather than read along the date
    // index of every contract.
    setOrderBy(QStringLiteral("C.CONTRACT_DATE + 0 desc, C.CONTRACT_ID + 0 desc"));
    addFields();
    data::Dataset* ds = getDataSet();
    ds->setFilterPredicate([this](data::Dataset& d) { return filterRecord(d); });
    ds->setFiltered(true);
}

ActContracts::~ActContracts() = default;

bool ActContracts::open() {
    applyParams();
    const QString candidates = candidatesCondition();
    if (!candidates.isEmpty()) addFilter(candidates);
    return TPenaltyContracts::open();
}

// The contracts of the warehouse are found first through its index and the statement takes them by key:
// over the joins of the base statement the server would read every contract of the state. The
// statement's own conditions still decide; above the limit they decide alone. Neither the branch nor the
// state is an index road here either: the warehouse's index finds the few.
QString ActContracts::candidatesCondition() const {
    std::unique_ptr<fb::Query> q = createQuery();
    q->setSql(
        QStringLiteral("select D.CONTRACT_ID from PENALTY_DEPOSITS D join PENALTY_CONTRACTS C on "
                       "C.CONTRACT_ID = D.CONTRACT_ID where D.DEPOSIT_PLACE = %1 and D.DEPOSIT_TYPE = %2 "
                       "and C.FILIAL_ID + 0 = %3 and C.CONTRACT_STATE + 0 in (0, 3)")
            .arg(wareId_)
            .arg(subjTypeId_)
            .arg(branchId_));
    q->open();
    QStringList keys;
    for (; !q->eof(); q->next()) keys << QString::number(q->field(0)->asInteger());
    q->close();
    if (keys.isEmpty()) return QStringLiteral("1 = 0");
    if (keys.size() > kMaxCandidateKeys) return QString();
    QStringList lists;
    // The server takes at most kMaxKeyList values in one list.
    for (qsizetype i = 0; i < keys.size(); i += kMaxKeyList)
        lists << QStringLiteral("C.CONTRACT_ID in (") + keys.mid(i, kMaxKeyList).join(u',') + u')';
    return u'(' + lists.join(QStringLiteral(" or ")) + u')';
}

QString ActContracts::getExtraSelectFields() const {
    return QStringLiteral(
        ",  D.DEPOSIT_SUM/100.00 AS PERC_DEBT,    D.DEPOSIT_SUM/100.0 AS PENALTY_DEBT,    "
        "TOSALE.TOSALE_DATE ");
}

void ActContracts::addFields() {
    addDateField(QStringLiteral("TOSALE_DATE"));
    for (const char* name : {"PERC_DEBT", "STOR_DEBT", "PENALTY_DEBT", "TOTAL"}) {
        addField(std::make_unique<ufb::TMoney100Field>(data::FieldKind::Calculated),
                 QString::fromLatin1(name));
    }
    addField(std::make_unique<data::Field>(data::DataType::Integer, 0, data::FieldKind::Calculated),
             kEXCEED_DAYS_PASSED)
        ->setVisible(false);

    struct Column {
        const char* field;
        int width;
        const char* key;
        const char16_t* title;
        const char* sort;  // null: the field's name; "": no sort
    };
    // The storage fee and the total are no columns of the statement: the server could not order by them.
    // The price and the client's name are qualified, as in the base list: the terms are joined twice and
    // the imports carry a client name too.
    const Column columns[] = {
        {"CONTRACT_NUM", 50, "field.NUM", u"Номер", nullptr},
        {"CONTRACT_DATE", 60, "field.DATE", u"Дата", nullptr},
        {"CLIENT_NAME", 80, "field.CLIENT_NAME", u"ФИО клиента", "CL.CLIENT_NAME"},
        {"STATE_NAME", 80, "field.STATE_NAME", u"Состояние", nullptr},
        {"TOSALE_DATE", 60, "u_Act.ActContracts.addFields.TOSALE_DATE", u"На реализ.", nullptr},
        {"ZAYAVL_DATE", 60, "u_Act.ActContracts.addFields.ZAYAVL_DATE", u"Заявл. на отсрочку", nullptr},
        {"PRICE", 50, "field.PRICE", u"Оценка", "D.SUBJECT_PRICE"},
        {"DEPOSIT_SUM", 60, "field.DEPOSIT_SUM", u"Сумма кредита", nullptr},
        {"PERC_DEBT", 60, "u_Act.ActContracts.addFields.PERC_DEBT", u"Начисл %", nullptr},
        {"STOR_DEBT", 60, "u_Act.ActContracts.addFields.STOR_DEBT", u"Хранение", ""},
        {"PENALTY_DEBT", 60, "u_Act.ActContracts.addFields.PENALTY_DEBT", u"Пеня", nullptr},
        {"TOTAL", 60, "u_Act.ActContracts.addFields.TOTAL", u"Итого", ""},
    };
    clearColumns();
    for (const Column& c : columns) {
        const QString field = QString::fromLatin1(c.field);
        const QString title = tr(c.key, c.title);
        const QString sort = !c.sort ? field : (*c.sort ? QString::fromLatin1(c.sort) : noSortMarker);
        addColumn(field, c.width, title, sort);
        addColumnEh(field, c.width, title, sort);
    }
}

void ActContracts::setParams(int branchId, int subjTypeId, int wareId, core::DateTime actDate) {
    branchId_ = branchId;
    subjTypeId_ = subjTypeId;
    wareId_ = wareId;
    actDate_ = actDate;
    applyParams();
}

void ActContracts::applyParams() {
    clearFilter();
    // The branch and the state are compared as values, not through their indexes: the contracts are
    // found by key (candidatesCondition), and a bitmap over every contract of the branch or of the
    // state would cost the server more than the rows it reads.
    addFilter(QStringLiteral("C.FILIAL_ID + 0 = ") + QString::number(branchId_));
    filterByPlace(wareId_);
    filterByDepositType(subjTypeId_);
    // Open or on sale. The contract table goes by the base statement's alias: the server refuses its name.
    addFilter(QStringLiteral(" C.CONTRACT_STATE + 0 IN (0,3) "));
    // No deferral application, or one that ended before the act date.
    addFilter(QStringLiteral(" ((z.date_to < ") + sqlDate(actDate_) +
              QStringLiteral(") OR (z.date_to IS NULL)) "));
    // No item in any act.
    addFilter(
        QStringLiteral("(select distinct sa.id_contract  from ACT_SUBJ sa where sa.ID_CONTRACT = "
                       "C.CONTRACT_ID) IS NULL"));
}

bool ActContracts::filterRecord(data::Dataset& dataset) {
    const int state = intOf(dataset.fieldByName(QStringLiteral("CONTRACT_STATE")));
    const data::Field& passed = dataset.fieldByName(kEXCEED_DAYS_PASSED);
    const int daysPassed = passed.isNull() ? -1 : passed.asInteger();
    const bool due =
        state == csONSALE ||
        (state == csOPENED && daysPassed > intOf(dataset.fieldByName(QStringLiteral("EXCEED_DAYS"))));
    if (!due) return false;
    const int id = intOf(dataset.fieldByName(kCONTRACT_ID));
    if (std::find(hiddenIds_.begin(), hiddenIds_.end(), id) != hiddenIds_.end()) return false;
    const int archive = intOf(dataset.fieldByName(QStringLiteral("IS_ARCHIVE")));
    return archive == 0 || (archive == 1 && showArchive_);
}

void ActContracts::OnCalcFields(data::Dataset& dataset) {
    const int id = intOf(dataset.fieldByName(kCONTRACT_ID));
    if (id == 0) return;
    // The contract is read in the list's own transaction: one for all rows, not three for each.
    const AccrualsCacher::DebtCacheData debt =
        AccrualsCacher::scGetDebt(cache_, actDate_, id, getTransaction());
    dataset.fieldByName(QStringLiteral("PERC_DEBT")).setValue(debt.perc);
    dataset.fieldByName(QStringLiteral("STOR_DEBT")).setValue(debt.storage);
    dataset.fieldByName(QStringLiteral("PENALTY_DEBT")).setValue(debt.penalty);
    dataset.fieldByName(QStringLiteral("TOTAL"))
        .setValue(debt.base + debt.perc + debt.penalty + debt.storage);
    dataset.fieldByName(kEXCEED_DAYS_PASSED).setValue(debt.overdueDays);
    TPenaltyContracts::OnCalcFields(dataset);
}

void ActContracts::initalOpen() {
    data::Dataset* ds = getDataSet();
    close();
    if (!cache_) {
        open();
        return;
    }
    // The first pass only fetches and counts every row of the statement, without debts or filter.
    const data::Dataset::Event handler = ds->onCalcFields;
    ds->onCalcFields = nullptr;
    ds->setFiltered(false);
    std::vector<int> ids;
    try {
        open();
        ds->last();
        ids.reserve(static_cast<std::size_t>(ds->recordCount()));
        const data::Field& key = ds->fieldByName(kCONTRACT_ID);
        for (int row = 0; row < ds->recordCount(); ++row) {
            const core::Variant id = ds->valueAt(row, key.index());
            ids.push_back(id.isEmpty() ? 0 : id.toInt());
        }
    } catch (...) {
        ds->onCalcFields = handler;
        ds->setFiltered(true);
        throw;
    }
    ds->onCalcFields = handler;

    // The second computes each contract's debt once, into the cache the filter and the grid then read.
    const std::unique_ptr<ui::ProgressWindow> progress = ui::createProgressWindow();
    progress->init(actContractsTable("u_Act.ActContracts.initalOpen.fProgress"), static_cast<int>(ids.size()),
                   true);
    try {
        for (int id : ids) {
            if (id != 0) AccrualsCacher::scGetDebt(cache_, actDate_, id, getTransaction());
            progress->step();
        }
    } catch (...) {
        ds->setFiltered(true);
        throw;
    }
    ds->setFiltered(true);
    ds->first();
    progress->complete();
}

void ActContracts::hideCurrent() {
    hiddenIds_.push_back(currentContractId());
    close();
    open();
}

void ActContracts::hideContracts(std::vector<int> ids) {
    hiddenIds_.insert(hiddenIds_.end(), ids.begin(), ids.end());
    close();
    open();
}

void ActContracts::unhideContract(int id) {
    const auto found = std::find(hiddenIds_.begin(), hiddenIds_.end(), id);
    if (found != hiddenIds_.end()) hiddenIds_.erase(found);
}

std::vector<int> ActContracts::getSelectedIds() {
    std::set<int> ids;
    if (gridEh_) {
        ids = utl::DbGridUtl::getSelectedIds(*gridEh_, kCONTRACT_ID);
    } else {
        data::Dataset* ds = getDataSet();
        if (ds->active() && !ds->isEmpty()) ids.insert(intOf(ds->fieldByName(kCONTRACT_ID)));
    }
    return std::vector<int>(ids.begin(), ids.end());
}

int ActContracts::currentContractId() {
    data::Dataset* ds = getDataSet();
    if (!ds->active() || ds->isEmpty()) return 0;
    return intOf(ds->fieldByName(kCONTRACT_ID));
}

}  // namespace TolvLogic
