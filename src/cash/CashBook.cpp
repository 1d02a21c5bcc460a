/*
 * Shows the cash orders of a branch over a period as rows of a cash book, with receipts and
 * expenses in separate columns. load() stores the period, chooses between two layouts and defines
 * the statement and fields for it; open() then binds the parameters and runs it. The summary
 * layout gets its data from one select, while the list layout selects little more than ids and
 * reads the order or register behind each row as the row is calculated. The chosen layout also
 * governs the calculated fields and the shading, so a change to one layout has to be carried
 * through all of these.
 */
#include "CashBook.h"

#include "WarrantSave.h"

#include "PenaltyDirectories.h"
#include "PenaltyWarrants.h"
#include "Warrantcalculation.h"
#include "WarrantcalculationSteps.h"
#include "kv_Translator.h"
#include "kv_UnitOfWork.h"
#include "platform/core/Formats.h"
#include "platform/data/Dataset.h"
#include "platform/fb/Query.h"

namespace TolvLogic {

using core::Variant;
using kvtr::tr;

namespace {

const QString kId = QStringLiteral("ID");
const QString kDirWarrantes = QStringLiteral("ID_DIR_WARRANTES");
const QString kCode = QStringLiteral("CODE");
const QString kDocNum = QStringLiteral("DOC_NUM");
const QString kDocSubj = QStringLiteral("DOC_SUBJ");
const QString kRecSum = QStringLiteral("REC_SUM");
const QString kExpSum = QStringLiteral("EXP_SUM");
const QString kDocType = QStringLiteral("DOC_TYPE");
const QString kDate = QStringLiteral("W_DATE");
const QString kAccount = QStringLiteral("ACCOUNT_NUMBER");

// The party is read as a text blob: a plain text of the connection's character set holds fewer
// characters than the column. The ground is read as far as its field holds, for the same reason.
const QString kSummarySql = QStringLiteral(
    " select WR.ID, WR.NUMBER, WR.W_DATE, WR.ID_DIR_WARRANTES, WR.W_TYPE, WR.ACCOUNT_NUMBER, WR.W_SUM, "
    "cast(WR.OPERATION_SUBJECT as blob sub_type text) as OPERATION_SUBJECT, substring(WR.FOUNDATION from 1 "
    "for 255) as FOUNDATION, DW.CODE "
    "from WARRANTES WR left join DIR_WARRANTES DW on DW.ID = WR.ID_DIR_WARRANTES ");

// The list statements by [by modification date][grouping]; each braced column stands for the condition
// that selects the branch's rows by it (:ID_FILIAL).
const char* const kListSql[2][2] = {
    {" select w.id, w.id_dir_warrantes, w.w_type, w.number from WARRANTES w where w_date between "
     ":DATE_START and :DATE_END and {w.id_filial} order by w.w_type, w.number ",
     " select w.id, w.id_dir_warrantes from WARRANTES w where w_date between :DATE_START and :DATE_END "
     "and {w.id_filial} and w.id_dir_warrantes is null union all select r.id, r.id_dir_warrantes from "
     "registers r where r_date between :DATE_START and :DATE_END and {r.id_filial} and r.r_number <> -1 "},
    {" select w.id, w.id_dir_warrantes, w.w_type, w.number from WARRANTES w where W.modify_date between "
     ":DATE_START and :DATE_END and {w.id_filial} order by w.w_type, w.number ",
     " select w.id, w.id_dir_warrantes from WARRANTES w where W.modify_date between :DATE_START and "
     ":DATE_END and {w.id_filial} and w.ID_CONTRACT is null union all select r.id, r.id_dir_warrantes from "
     "registers r where id in ( Select distinct W2.id_register from WARRANTES W2 where W2.modify_date "
     "between :DATE_START and :DATE_END and {W2.id_filial} and W2.ID_CONTRACT is not null ) and "
     "{r.id_filial} and r.r_number <> -1 "}};

// Picks the statement by the two flags and puts the branch condition in place of the braced
// columns; a marker the chosen statement lacks is simply not found. Grouped by order date, the
// list holds orders without ID_DIR_WARRANTES plus the registers. Grouped by modification date, it
// holds orders without a contract plus those registers in which a contract's order was modified
// within the period.
QString listSql(bool byModificationDate, bool grouping, const BranchKey& branch) {
    QString sql = QString::fromUtf8(kListSql[byModificationDate ? 1 : 0][grouping ? 1 : 0]);
    for (const char* column : {"w.id_filial", "r.id_filial", "W2.id_filial"}) {
        const QString name = QLatin1String(column);
        sql.replace(u'{' + name + u'}', branch.condition(name, QStringLiteral("ID_FILIAL")));
    }
    return sql;
}

// A calculated text field holds at most its size: longer texts are shown cut.
void setText(data::Dataset& dataset, const QString& name, const QString& text) {
    data::Field& f = dataset.fieldByName(name);
    f.setValue(text.size() > f.size() ? text.left(f.size()) : text);
}

// Hundredths shown as the amount with two decimals.
Variant amount(qint64 hundredths) {
    // The result is text, not a number: 12345 becomes "123.45", and 5 becomes "0.05".
    return QString::number(static_cast<double>(hundredths) / 100.0, 'f', 2);
}

// Each row is a key, the Russian text and the Ukrainian text. The keys must match those passed to
// tr() in the code below, where the text next to the key is written out a second time.
const kvtr::Text kCashTexts[] = {
    {"PenaltyContracts.CashBook.DOC_NUM", u"Номер документа", u"Номер документа"},
    {"PenaltyContracts.CashBook.DOC_TYPE", u"Тип документа", u"Тип документа"},
    {"PenaltyContracts.CashBook.DOC_SUBJ", u"От кого получено или кому выдано",
     u"Від кого отримано чи кому видано"},
    {"PenaltyContracts.CashBook.ACCOUNT_NUMBER", u"Номер кор.сч.", u"Номер кор.рах."},
    {"PenaltyContracts.CashBook.REC_SUM", u"Приход", u"Прибуток"},
    {"PenaltyContracts.CashBook.EXP_SUM", u"Расход", u"Видаток"},
    {"PenaltyContracts.CashBook.OnCalcFields.REG_NUMre", u"Вед.пр.", u"Від.пр."},
    {"PenaltyContracts.CashBook.OnCalcFields.REG_NUMex", u"Вед.р.", u"Від.вид."},
    {"PenaltyContracts.CashBook.OnCalcFields.DOC_SUBJre", u"Приходные операции: ", u"Прибуткові операції: "},
    {"PenaltyContracts.CashBook.OnCalcFields.DOC_SUBJex", u"Расходные операции: ", u"Видаткові операції: "},
    {"PenaltyContracts.CashBook.OnCalcFields.ORD_NUMre", u"Орд.пр.", u"Орд.пр."},
    {"PenaltyContracts.CashBook.OnCalcFields.ORD_NUMex", u"Орд.р.", u"Орд.вид."},
    {"PenaltyContracts.DirWarrantes.FOUNDATION", u"Основание", u"Підстава"},
    {"PenaltyContracts.DirWarrantes.OPERATION_SUBJECT", u"Принято от (выдано)", u"Прийнято від (видано)"},
    {"PenaltyContracts.DirWarrantes.ACCOUNT_NUMBER", u"Корреспондирующий счет, субсчет",
     u"Кореспондуючий рахунок, субрахунок"},
    {"PenaltyContracts.DirWarrantes.CODE_STR", u"Автоматический ордер", u"Автоматичний ордер"},
    {"field.W_TYPE", u"Тип ордера", u"Тип ордеру"},
    {"PenaltyContracts.DirWarrantes.OnCalcFields.RECEIPT_DEPOSIT", u"Авт - возврат займов",
     u"Авт - повернення позик"},
    {"PenaltyContracts.DirWarrantes.OnCalcFields.RECEIPT_PERCENT", u"Авт - оплата процентов",
     u"Авт - оплата відсотків"},
    {"PenaltyContracts.DirWarrantes.OnCalcFields.RECEIPT_PENALTY", u"Авт - оплата пени",
     u"Авт - оплата пені"},
    {"PenaltyContracts.DirWarrantes.OnCalcFields.RECEIPT_SALE", u"Авт - реализация залога",
     u"Авт - реалізація застави"},
    {"PenaltyContracts.DirWarrantes.OnCalcFields.RECEIPT_SERVICE", u"Авт - оплата доп. услуг",
     u"Авт - оплата дод. послуг"},
    {"PenaltyContracts.DirWarrantes.OnCalcFields.EXPENSE_SERVICE", u"Авт - возврат по доп. услугам",
     u"Авт - повернення за дод. послугами"},
    {"PenaltyContracts.DirWarrantes.OnCalcFields.RECEIPT_STORAGE", u"Авт - оплата хранения предметов залога",
     u"Авт - оплата зберігання предметів застави"},
    {"PenaltyContracts.DirWarrantes.OnCalcFields.EXPENSE_DEPOSIT", u"Авт - выдача займов",
     u"Авт - видача позик"},
    {"Warrantcalculation.orderPastRange",
     u"Сумма кассового ордера за %1 превысит допустимую сумму 21474836.47. Изменение не сохранено.",
     u"Сума касового ордера за %1 перевищить допустиму суму 21474836.47. Зміну не збережено."},
};

}  // namespace

// Gathers this file's texts, those of the manual order's save and those of the credit orders into
// one list for a language. They are appended in that order, and a key present in two sources would
// stay in the list twice.
std::vector<std::pair<QString, QString>> cashTexts(int language) {
    std::vector<std::pair<QString, QString>> texts = kvtr::textsIn(kCashTexts, language);
    // The manual order's save.
    const std::vector<std::pair<QString, QString>> save = warrantSaveTexts(language);
    texts.insert(texts.end(), save.begin(), save.end());
    // The words of the automatic orders for a credit counted.
    const std::vector<std::pair<QString, QString>> credits = cashcalc::creditTexts.in(language);
    texts.insert(texts.end(), credits.begin(), credits.end());
    return texts;
}

// Nothing is loaded here. Until load() has defined the fields, open() returns false without
// running a query.
CashBook::CashBook(fb::Transaction* transaction) : QueryWrapper(transaction) {
    grouping_ = CashSettings::groupAutoOrdersInRegister();
}

CashBook::CashBook(core::DateTime begin, core::DateTime end, const BranchKey& branch, bool byModificationDate)
    : QueryWrapper(static_cast<fb::Transaction*>(nullptr)) {
    // One moment's reading: the rows and the day's sums and balances read on the sheet's transaction
    // agree, whatever another workstation commits meanwhile.
    udb::initTransaction(*getTransaction(), getDatabase(), udb::TransactionKind::ReadOnlySnapshot);
    // Comes after the transaction has been set up, because loading already runs queries, and these
    // must see the same snapshot.
    load(begin, end, branch, byModificationDate);
}

// Tells the rows apart by ID_DIR_WARRANTES alone: empty is a manual order, -1 a register, and
// another value, such as 3, an automatic order.
CashBook::RowKind CashBook::rowKind(const Variant& dirWarrantes) {
    if (dirWarrantes.isEmpty()) return RowKind::ManualOrder;
    return dirWarrantes.toInt() == -1 ? RowKind::Register : RowKind::AutoOrder;
}

CashBook::~CashBook() {
    if (data::Dataset* ds = getDataSet()) ds->close();
}

// Can be called again for another period or branch, since it replaces the statement, the fields
// and the columns each time. The grouping setting is read anew as well, so a change to it takes
// effect on the next load.
void CashBook::load(core::DateTime begin, core::DateTime end, const BranchKey& branch,
                    bool byModificationDate) {
    begin_ = begin;
    end_ = end;
    branch_ = branch;
    byModificationDate_ = byModificationDate;
    grouping_ = CashSettings::groupAutoOrdersInRegister();
    // The old result is closed before the fields it was read into are cleared and redefined.
    close();
    // A sheet by modification date takes the list layout whatever the calculation method.
    // Otherwise the method in force at the end of the period decides for the whole sheet, even if
    // another one applied at its beginning.
    if (byModificationDate_) {
        dateColumn_ = QStringLiteral("MODIFY_DATE");
        layout_ = List;
    } else {
        dateColumn_ = kDate;
        layout_ = WarrantCalculationManager::calculationMethod(end_, branch_, getDatabase()) ==
                          CalculationMethod::Summary
                      ? Summary
                      : List;
    }
    if (layout_ == Summary) {
        defineSummary();
    } else {
        defineList();
    }
    open();
}

// These fields are hidden but feed calcSummary, getCellParams and the account column. They follow
// the order of the select, and the 255 characters of FOUNDATION match the length that the select
// cuts it to.
void CashBook::defineSummary() {
    setSql(kSummarySql);
    clearFields();
    auto hidden = [](data::Field* f) { f->setVisible(false); };
    hidden(addIntegerField(kId));
    hidden(addStringField(QStringLiteral("NUMBER"), 80));
    hidden(addDateField(kDate));
    hidden(addIntegerField(kDirWarrantes));
    hidden(addIntegerField(QStringLiteral("W_TYPE")));
    hidden(addStringField(kAccount, 80));
    hidden(addIntegerField(QStringLiteral("W_SUM")));
    hidden(addStringField(QStringLiteral("OPERATION_SUBJECT"), 10000));
    hidden(addStringField(QStringLiteral("FOUNDATION"), 255));
    hidden(addStringField(kCode, 80));
    defineCalculated();
}

void CashBook::defineList() {
    setSql(listSql(byModificationDate_, grouping_, branch_));
    // Removes the condition that open() set if the previous load used the summary layout. The list
    // statements carry their own conditions.
    setWhere(QString());
    clearFields();
    addIntegerField(kId)->setVisible(false);
    addIntegerField(kDirWarrantes)->setVisible(false);
    defineCalculated();
}

void CashBook::defineCalculated() {
    // The calculated columns follow the layout's data fields, in the sheet's order; the grid's
    // columns are the layout's alone.
    clearColumns();
    auto text = [this](const QString& name, int size) {
        addField(std::make_unique<data::Field>(data::DataType::String, size, data::FieldKind::Calculated),
                 name);
    };
    // Currency fields that calcSummary and calcList fill with the text from amount(). One of the
    // two is cleared on a row, so the sum appears on one side.
    auto money = [this](const QString& name) {
        auto f = std::make_unique<data::Field>(data::DataType::Currency, 0, data::FieldKind::Calculated);
        f->setDisplayFormat(QStringLiteral("0.00"));
        f->setEditFormat(QStringLiteral("0.00"));
        addField(std::move(f), name);
    };
    text(kDocNum, 90);
    text(kDocSubj, 510);
    money(kRecSum);
    money(kExpSum);
    // The summary layout already has W_DATE, and likewise ACCOUNT_NUMBER below, as data fields
    // from its select. Adding them there as calculated fields would define the same name twice.
    if (layout_ == List) text(kDate, 10);
    text(kDocType, 90);
    if (layout_ == List) text(kAccount, 20);

    auto column = [this](const QString& field, int width, const char* key, const char16_t* caption) {
        addColumnEh(field, width, tr(key, caption), noSortMarker);
    };
    column(kDocNum, 100, "PenaltyContracts.CashBook.DOC_NUM", u"Номер документа");
    // By modification date the sheet can mix documents of quite different days, so the type and
    // date of each row are shown. In the other sheets these two fields get no column.
    if (layout_ == List && byModificationDate_) {
        column(kDocType, 80, "PenaltyContracts.CashBook.DOC_TYPE", u"Тип документа");
        column(kDate, 70, "field.DATE", u"Дата");
    }
    column(kDocSubj, 400, "PenaltyContracts.CashBook.DOC_SUBJ", u"Від кого отримано чи кому видано");
    column(kAccount, 26, "PenaltyContracts.CashBook.ACCOUNT_NUMBER", u"Номер кор.рах.");
    column(kRecSum, 76, "PenaltyContracts.CashBook.REC_SUM", u"Прибуток");
    column(kExpSum, 78, "PenaltyContracts.CashBook.EXP_SUM", u"Видаток");
    getDataSet()->onCalcFields = [this](data::Dataset& d) { OnCalcFields(d); };
}

bool CashBook::open() {
    if (getDataSet()->fieldCount() == 0) return false;  // nothing loaded yet
    if (layout_ == Summary) {
        // The summary select has no condition of its own, so branch and period are added here. The
        // date column is W_DATE in this case, because modification dates lead to the list layout.
        setWhere(u' ' + branch_.condition(QStringLiteral("ID_FILIAL"), QStringLiteral("ID_FILIAL")) +
                 QStringLiteral(" AND ") + dateColumn_ +
                 QStringLiteral(" BETWEEN :DATE_START AND :DATE_END"));
    }
    prepareSql();
    fb::Query* q = getQuery();
    // Both layouts use the same three parameter names, so one binding serves them; in the list
    // statements a name may occur several times.
    q->setParam(QStringLiteral("DATE_START"), Variant(begin_));
    q->setParam(QStringLiteral("DATE_END"), Variant(end_));
    q->setParam(QStringLiteral("ID_FILIAL"), branch_.param());
    q->prepare();
    return IbDataSetWrapper::open();
}

void CashBook::assignGridEvents() {
    QueryWrapper::assignGridEvents();
    // Without a grid attached there is nothing to style, and the data can still be loaded and
    // read.
    if (!gridEh_) return;
    gridEh_->onCellStyle = [this](int row, const grid::Column& column, grid::CellStyle& style) {
        getCellParams(row, column, style);
    };
}

void CashBook::OnCalcFields(data::Dataset& dataset) {
    if (layout_ == Summary) {
        calcSummary(dataset);
    } else {
        calcList(dataset);
    }
}

// Fills the visible fields from the selected row without further queries. W_TYPE 0 puts the sum
// under receipts and 1 under expenses, clearing the other side. With a null or different type,
// neither the number nor the sums are set.
void CashBook::calcSummary(data::Dataset& dataset) {
    const QString number = dataset.fieldByName(QStringLiteral("NUMBER")).asString();
    const data::Field& type = dataset.fieldByName(QStringLiteral("W_TYPE"));
    const Variant sum = amount(dataset.fieldByName(QStringLiteral("W_SUM")).asLargeInt());
    if (!type.isNull() && type.asInteger() == 0) {
        setText(dataset, kDocNum, QStringLiteral("пр. ") + number);
        dataset.fieldByName(kRecSum).setValue(sum);
        dataset.fieldByName(kExpSum).clear();
    } else if (!type.isNull() && type.asInteger() == 1) {
        setText(dataset, kDocNum, QStringLiteral("  р. ") + number);
        dataset.fieldByName(kRecSum).clear();
        dataset.fieldByName(kExpSum).setValue(sum);
    }
    const QString subject = dataset.fieldByName(QStringLiteral("OPERATION_SUBJECT")).asString();
    // A row with a CODE shows its ground before the party, for example "Loan repaid" and "Client"
    // as "Loan repaid Client"; without a CODE the party stands alone. The joined text can be
    // longer than the 510 characters of the field, so it goes through setText.
    setText(dataset, kDocSubj,
            dataset.fieldByName(kCode).isNull()
                ? subject
                : dataset.fieldByName(QStringLiteral("FOUNDATION")).asString() + u' ' + subject);
}

// Reads the record behind the row by its id, once per calculated row. The same id number may exist
// as an order and as a register, so the row kind has to be settled before anything is read.
void CashBook::calcList(data::Dataset& dataset) {
    const int id = dataset.fieldByName(kId).asInteger();
    if (rowKind(dataset.fieldByName(kDirWarrantes).value()) == RowKind::Register) {
        const RegisterInfo reg(id);
        // A register stands for a group of orders, so the account is left blank.
        setText(dataset, kAccount, QString());
        // Registers number their types the other way from orders in calcSummary: here 1 is a
        // receipt, there 0 is. The two tests must not be merged.
        const bool receipt = reg.GetField(RegisterInfo::rR_TYPE).toInt() == 1;
        const QString number = reg.GetField(RegisterInfo::rR_NUMBER).toText();
        const QString pledge = TDepositTypes::scGetName(reg.GetField(RegisterInfo::rR_SUBJ_TYPE).toInt());
        const Variant total = amount(reg.getSum(getTransaction()));
        if (receipt) {
            setText(dataset, kDocNum,
                    tr("PenaltyContracts.CashBook.OnCalcFields.REG_NUMre", u"Вед.пр.") + number);
            setText(
                dataset, kDocSubj,
                tr("PenaltyContracts.CashBook.OnCalcFields.DOC_SUBJre", u"Приходные операции: ") + pledge);
            dataset.fieldByName(kRecSum).setValue(total);
            dataset.fieldByName(kExpSum).clear();
        } else {
            setText(dataset, kDocNum,
                    tr("PenaltyContracts.CashBook.OnCalcFields.REG_NUMex", u"Вед.р.") + number);
            setText(
                dataset, kDocSubj,
                tr("PenaltyContracts.CashBook.OnCalcFields.DOC_SUBJex", u"Расходные операции: ") + pledge);
            dataset.fieldByName(kExpSum).setValue(total);
            dataset.fieldByName(kRecSum).clear();
        }
        // Date and type are filled for the sheet by modification date, the one that shows columns
        // for them; otherwise the two fields stay empty.
        if (byModificationDate_) {
            setText(dataset, kDate, core::dateToStr(reg.GetField(RegisterInfo::rR_DATE).toDateTime()));
            setText(dataset, kDocType, tr("field.REGISTER", u"Ведомость"));
        }
        // The rest of the method would take the register's id for that of an order.
        return;
    }
    const WarrantInfo order(id, getTransaction());
    setText(dataset, kAccount, order.GetField(WarrantInfo::wACCOUNT_NUMBER).toText());
    const QString number = order.GetField(WarrantInfo::wNUMBER).toText();
    const Variant sum = amount(order.GetField(WarrantInfo::wW_SUM).toInt64());
    // Any type other than a receipt is shown as an expense, whereas calcSummary leaves an unknown
    // type blank.
    if (order.GetField(WarrantInfo::wW_TYPE).toInt() == static_cast<int>(CashOrderKind::Receipt)) {
        setText(dataset, kDocNum,
                tr("PenaltyContracts.CashBook.OnCalcFields.ORD_NUMre", u"Орд.пр.") + number);
        dataset.fieldByName(kRecSum).setValue(sum);
        dataset.fieldByName(kExpSum).clear();
    } else {
        setText(dataset, kDocNum, tr("PenaltyContracts.CashBook.OnCalcFields.ORD_NUMex", u"Орд.р.") + number);
        dataset.fieldByName(kExpSum).setValue(sum);
        dataset.fieldByName(kRecSum).clear();
    }
    setText(dataset, kDocSubj, order.GetField(WarrantInfo::wOPERATION_SUBJECT).toText());
    if (byModificationDate_) {
        setText(dataset, kDate, core::dateToStr(order.GetField(WarrantInfo::wW_DATE).toDateTime()));
        setText(dataset, kDocType, QStringLiteral("Ордер"));
    }
}

// Shades the rows that came from automatic orders: those with a CODE in the summary, the registers
// in the list. The value is read from the painted row, not the current one. CODE exists in the
// summary layout alone, so each field must be looked up inside its own branch.
void CashBook::getCellParams(int row, const grid::Column&, grid::CellStyle& style) {
    data::Dataset* ds = getDataSet();
    bool shaded = false;
    if (layout_ == Summary) {
        shaded = !ds->valueAt(row, ds->fieldByName(kCode).index()).isEmpty();
    } else {
        shaded = rowKind(ds->valueAt(row, ds->fieldByName(kDirWarrantes).index())) == RowKind::Register;
    }
    if (!shaded) return;
    style.background = kShade;
    style.text = kShadeText;
}

}  // namespace TolvLogic
