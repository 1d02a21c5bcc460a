/*
 * Builds the rows of the unload sets: each set declares its table fields and grid columns in its
 * constructor, and its load makes the SQL for one branch and hands it to loadStatements. That
 * method runs the queries, copies the columns whose names match the table's fields, lets
 * computeRow add calculated debts, posts the row and sorts the table. Loads append, so branches
 * pile up in one table until reset empties it. The period has to be set before the sets bound to
 * dates are loaded. The clients set depends on contract ids gathered by the others, so it is given
 * its list and loaded after them.
 */
#include "u_DataDump.h"

#include <QScopeGuard>
#include <QStringList>
#include <memory>
#include <optional>

#include "PenaltyContracts.h"
#include "PenaltyOperations.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_Money100.h"
#include "kv_StlUtl.h"
#include "kv_Translator.h"
#include "platform/core/Exception.h"
#include "platform/data/MemTable.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/grid/GridView.h"
#include "u_PercCalc.h"
#include "u_PercCalcBatch.h"
#include "u_filials.h"

namespace TolvDataDump {

namespace {

// Key, default text, the Russian text of the table, the Ukrainian text.
struct Caption {
    const char* key;
    // This text goes to the translator together with the key when a column is added, while ru and
    // uk leave through dataDumpTexts. A caption that changes has to be changed in each of them.
    const char16_t* def;
    const char16_t* ru;
    const char16_t* uk;
};

// The keys are shared between sets: IdContr, for one, titles the ID_CONTR column wherever it
// appears. A key named in an addColumns call must have its entry here, or constructing that set
// throws.
const Caption kCaptions[] = {
    {"NumFilial", u"Номер филиала", u"Номер филиала", u"Номер філіалу"},
    {"IdContr", u"Договор|ID", u"Договор|ID", u"Договір|ID"},
    {"NumContr", u"Договор|Номер", u"Договор|Номер", u"Договір|Номер"},
    {"OpenDate", u"Договор|Дата", u"Договор|Дата", u"Договір|Дата"},
    {"SumContr", u"Договор|Сумма", u"Договор|Сумма", u"Договір|Сумa"},
    {"ContrNote", u"Договор|Примечания", u"Договор|Примечания", u"Договір|Примітки"},
    {"IdOper", u"Операция|ID", u"Операция|ID", u"Операція|ID"},
    {"OperDate", u"Операция|Дата", u"Операция|Дата", u"Операція|Дата"},
    {"PayCredit", u"Погашено|Кредит", u"Погашено|Кредит", u"Погашено|Кредит"},
    {"PayPrc", u"Погашено|Проценты", u"Погашено|Проценты", u"Погашено|Відсотки"},
    {"PayStrg", u"Погашено|Хранение", u"Погашено|Хранение", u"Погашено|Зберігання"},
    {"PayPen", u"Погашено|Пеня", u"Погашено|Пеня", u"Погашено|Пеня"},
    {"DbtCredit", u"Задолженность|Кредит", u"Задолженность|Кредит", u"Заборгованість|Кредит"},
    {"DbtPrc", u"Задолженность|Проценты", u"Задолженность|Проценты", u"Заборгованість|Відсотки"},
    {"DbtStrg", u"Задолженность|Хранение", u"Задолженность|Хранение", u"Заборгованість|Зберігання"},
    {"DbtPen", u"Задолженность|Пеня", u"Задолженность|Пеня", u"Заборгованість|Пеня"},
    {"DbtDate", u"Задолженность|Дата", u"Задолженность|Дата", u"Заборгованість|Дата"},
    {"IdServ", u"Доп.услуга|ID", u"Доп.услуга|ID", u"Дод.послуга|ID"},
    {"IdEvntServ", u"Доп.услуга|ID события", u"Доп.услуга|ID события", u"Дод.послуга|ID події"},
    {"IdTypeServ", u"Доп.услуга|ID типа", u"Доп.услуга|ID типа", u"Дод.послуга|ID типу"},
    {"DateServ", u"Доп.услуга|Дата", u"Доп.услуга|Дата", u"Дод.послуга|Дата"},
    {"ServName", u"Доп.услуга|Имя", u"Доп.услуга|Имя", u"Дод.послуга|Ім'я"},
    {"SumServ", u"Доп.услуга|Сумма", u"Дод.послуга|Сумма", u"Дод.послуга|Сума"},
    {"SaleDate", u"Реализация|Дата", u"Реализация|Дата", u"Реалізація|Дата"},
    {"SaleSum", u"Реализация|Сумма", u"Реализация|Сумма", u"Реалізація|Сума"},
    {"SaleBackSum", u"Реализация|Остаток", u"Реализация|Остаток", u"Реалізація|Залишок"},
    {"IdClient", u"Клиент|ID", u"Клиент|ID", u"Клієнт|ID"},
    {"ClientName", u"Клиент|Имя клиента", u"Клиент|Имя", u"Клієнт|Ім'я"},
    {"ClientAdr", u"Клиент|Адрес", u"Клиент|Адрес", u"Клієнт|Адреса"},
    {"ClientPhone", u"Клиент|Телефон", u"Клиент|Телефон", u"Клієнт|Телефон"},
    {"ClientNote", u"Клиент|Примечание", u"Клиент|Примечание", u"Клієнт|Примітка"},
    {"ClientINN", u"Клиент|ИНН", u"Клиент|ИНН", u"Клієнт|ІНН"},
    {"ClientPspSN", u"Клиент|Паспорт|Серия", u"Клиент|Паспорт|Серия", u"Клієнт|Паспорт|Серія"},
    {"ClientPspNum", u"Клиент|Паспорт|Номер", u"Клиент|Паспорт|Номер", u"Клієнт|Паспорт|Номер"},
    {"ClientPspInfo", u"Клиент|Паспорт|Доп. информация", u"Клиент|Паспорт|Доп. информация",
     u"Клієнт|Паспорт|Дод.інформація"},
    {"ClientPspDate", u"Клиент|Паспорт|Дата выдачи", u"Клиент|Паспорт|Дата выдачи",
     u"Клієнт|Паспорт|Дата видачі"},
};

const char* const kKeyPrefix = "u_DataDump.fields.";

// A linear search by key that returns a reference into the static table, so the result stays valid
// for the whole run. An unknown key throws instead of giving an empty title, which shows a
// mistyped key as soon as the set is constructed.
const Caption& captionOf(const char* key) {
    for (const Caption& c : kCaptions)
        if (qstrcmp(c.key, key) == 0) return c;
    throw core::Exception(QStringLiteral("u_DataDump: no caption ") + QLatin1String(key));
}

// These names are the SQL placeholders without their colon. The statements bind values by them,
// and primeDebts puts the colon back to replace the same placeholders with literals, so a rename
// has to reach the SQL texts as well.
const QString kBranch = QStringLiteral("ID_FILIAL");
const QString kBegin = QStringLiteral("BEGIN_DATE");
const QString kEnd = QStringLiteral("END_DATE");

}  // namespace

// Language 2 takes the Ukrainian texts and any other number the Russian ones. The keys get the
// same prefix trCaption uses for its lookup, so NumFilial is listed as
// u_DataDump.fields.NumFilial.
std::vector<std::pair<QString, QString>> dataDumpTexts(int language) {
    std::vector<std::pair<QString, QString>> out;
    for (const Caption& c : kCaptions)
        out.emplace_back(QLatin1String(kKeyPrefix) + QLatin1String(c.key),
                         QString::fromUtf16(language == 2 ? c.uk : c.ru));
    return out;
}

// ---- DumpData --------------------------------------------------------------------------------------

DumpData::DumpData(const QString& keyField) : ufb::RxMemWrapper(keyField) {}

DumpData::~DumpData() = default;

// Makes the grid a plain view of the rows: no editing, and no sorting by a click on a title, so
// the order set by sortRows stays. A set without a grid is left alone.
void DumpData::assignGridEvents() {
    grid::GridView* g = getGridEh();
    if (!g) return;
    g->setReadOnly(true);
    g->setEditActions(0);
    g->setAutoSortMarking(false);
    g->onTitleClick = nullptr;
    g->onSortMarkingChanged = nullptr;
}

// Has to run before the first branch of a new build, because the loads only append. The gathered
// contract ids and the cut texts describe the rows, so they are emptied together with them.
// Controls are held off meanwhile so that they do not follow the half-cleared table.
void DumpData::reset() {
    data::Dataset& table = *getDataSet();
    table.disableControls();
    clear();
    open();
    contractIds_.clear();
    cutTexts_.clear();
    table.enableControls();
}

// Ids 12 and 15 give "12, 15". DumpClients::load splits such a list at the commas and trims the
// parts, so the blank after the comma does no harm there.
QString DumpData::getContractIds() const {
    return utl::StlUtl::join(contractIds_, QStringLiteral(", "));
}

// Returns true only when a text was shortened, which makes loadStatements log it. An empty value
// is not written at all, so the field keeps the state the appended row gave it. Values that are
// not text, and fields without a size, are passed on unchanged.
bool DumpData::copyValue(const core::Variant& value, data::Field& field) {
    if (value.isEmpty()) return false;
    if (field.dataType() == data::DataType::String && field.size() > 0 &&
        value.type() == core::VarType::Text) {
        const QString text = value.toText();
        if (text.size() > field.size()) {
            // Whole characters only: a surrogate pair is not split. Each of the file's code pages writes
            // one byte for each unit kept, so the cut text fits the file's field as well.
            qsizetype keep = field.size();
            // keep - 1 is the last unit that would stay. With a field of 254 and a pair starting
            // at index 253, keep drops to 253 and the whole pair goes. The size check above keeps
            // this index from going below zero.
            if (text.at(keep - 1).isHighSurrogate()) --keep;
            field.setValue(core::Variant(text.left(keep)));
            return true;
        }
    }
    field.setValue(value);
    return false;
}

QString DumpData::trCaption(const char16_t* defaultText, const char* key) {
    return KVLibTranslator::instance().translate(QLatin1String(kKeyPrefix) + QLatin1String(key),
                                                 QString::fromUtf16(defaultText));
}

// The title carries the field name on a second line, for example "Договор|ID" followed by
// "(ID_CONTR)", so that a column on the screen can be matched with its field whatever the
// language.
void DumpData::addColumn(const QString& fieldName, int width, const char16_t* defaultText, const char* key) {
    addColumnEh(fieldName, width, trCaption(defaultText, key) + QStringLiteral("\n(") + fieldName + u')');
}

void DumpData::addColumns(std::initializer_list<Column> columns) {
    for (const Column& c : columns) addColumn(QLatin1String(c.field), c.width, captionOf(c.key).def, c.key);
}

// Money is held here as a float in whole units with two decimals. The SQL divides the stored
// hundredths by 100.00, and the calculated debts pass through Money100::fromHundredths, so both
// arrive in the same scale.
void DumpData::addMoneyField(const QString& fieldName) {
    addFloatField(fieldName, QStringLiteral("0.00"), QStringLiteral("0.00"));
}

// Picks the id the unload shows: for alias PC and key CONTRACT_ID an imported branch gives
// PC.ID_NATIVE and any other PC.CONTRACT_ID. The result is for output and ordering. Calculations
// need the local key, which the statements select separately as CONTRACT_ID or OP_ID.
QString DumpData::idExpr(int filialId, const QString& alias, const QString& keyColumn) {
    return alias + u'.' +
           (TolvLogic::FilialsDir::scIsFilialImported(filialId) ? QStringLiteral("ID_NATIVE") : keyColumn);
}

// Binds the branch and both ends of the period. The time of day is dropped from the dates, and
// BETWEEN in the statements includes both the first and the last day.
DumpData::Statement DumpData::periodStatement(const QString& sql, int filialId) const {
    return {sql, {{kBranch, filialId}, {kBegin, period_.begin.datePart()}, {kEnd, period_.end.datePart()}}};
}

// Appends the results of the statements behind the rows already in the table. steps is this call's
// whole share of the progress window. With collectIds set, each statement must select CONTRACT_ID,
// since that is where the ids for the clients set come from.
void DumpData::loadStatements(const std::vector<Statement>& statements, ui::ProgressWindow* progress,
                              int steps, bool collectIds) {
    data::Dataset& table = *getDataSet();
    // A table that is already open is left as it is, because it may hold the rows of branches
    // loaded before.
    if (!table.active()) open();
    // Every result is fetched whole first: the row count sizes the progress steps.
    std::vector<std::unique_ptr<ufb::AutoQuery>> results;
    int rows = 0;
    for (const Statement& s : statements) {
        auto q = std::make_unique<ufb::AutoQuery>(s.sql, nullptr);
        for (const auto& [name, value] : s.params) (*q)->setParam(name, value);
        (*q)->open();
        (*q)->fetchAll();
        rows += (*q)->recordCount();
        results.push_back(std::move(q));
    }
    // Integer division: 100 steps over 30 rows move the window by 3 a row, and more rows than
    // steps give 0. The check for zero rows also guards the division, and in that case the next
    // line spends the whole share at once.
    const int step = rows > 0 ? steps / rows : 0;
    if (rows == 0 && progress) progress->stepBy(steps);

    // Keeps the controls quiet until the function is left, so the grid does not redraw for each
    // appended row or during the sort.
    data::ControlsDisabled quiet(table);
    for (const auto& q : results) {
        fb::Query& r = *q->get();
        // Fields are paired by name once for each result, which spares a lookup per row. Table
        // fields the query does not return, such as the DBT_ columns of the operations, get no
        // pair and are left to computeRow. Query columns without a table field, such as
        // CONTRACT_ID, are not copied.
        std::vector<std::pair<data::Field*, data::Field*>> same;
        for (int i = 0; i < table.fieldCount(); ++i)
            if (data::Field* from = r.findField(table.field(i)->fieldName()))
                same.emplace_back(table.field(i), from);
        data::Field* contract = collectIds ? &r.fieldByName(QStringLiteral("CONTRACT_ID")) : nullptr;
        for (r.first(); !r.eof(); r.next()) {
            table.append();
            for (const auto& [to, from] : same) {
                const core::Variant value = from->value();
                // noteCut reads the branch and contract number from the row being filled. They are
                // there already because the pairs follow the order of the table's fields, and the
                // sets declare FILIAL_N and ID_CONTR before their text fields.
                if (copyValue(value, *to)) noteCut(table, *to, value.toText().size());
            }
            // Runs after the copying, since it may read values just copied (OP_DATE and the PAY_
            // sums), and before post, while the row can still be changed.
            computeRow(table, r);
            if (contract) addContractId(contract->asInteger());
            table.post();
            if (progress) progress->stepBy(step);
        }
    }
    table.first();
    // Sorts the whole table again after each load, including the rows of earlier branches.
    sortRows();
}

// Remembers where a text was cut, with its full length and the size of the field. A branch or
// contract number that is missing or null is noted as "-", so the log line still reads.
void DumpData::noteCut(data::Dataset& row, const data::Field& field, qsizetype length) {
    const auto value = [&row](const char* name) {
        const data::Field* f = row.findField(QLatin1String(name));
        return f && !f->isNull() ? f->asString() : QStringLiteral("-");
    };
    cutTexts_.push_back({value("FILIAL_N"), value("ID_CONTR"), field.fieldName(), length, field.size()});
}

// Turns the cuts of several sets into one report. Language 2 gives Ukrainian, any other number
// Russian, and with no cuts the result is an empty string without the heading.
QString cutTextsLog(const std::vector<const DumpData*>& sets, int language) {
    const bool uk = language == 2;
    // A box of its own size: the first lines, then how many more.
    constexpr int kShown = 20;
    int count = 0;
    QString log;
    for (const DumpData* set : sets) {
        for (const DumpData::CutText& cut : set->cutTexts()) {
            // Counting goes on after the last line shown, because the rest is needed for the
            // closing line: 23 cuts give 20 lines and then "ещё 3".
            if (++count > kShown) continue;
            log += (uk ? QStringLiteral("Філія %1, договір %2: поле %3 обрізано з %4 до %5 символів.\n")
                       : QStringLiteral("Филиал %1, договор %2: поле %3 обрезано с %4 до %5 символов.\n"))
                       .arg(cut.branch, cut.contract, cut.field)
                       .arg(cut.length)
                       .arg(cut.kept);
        }
    }
    if (count > kShown)
        log += (uk ? QStringLiteral("… та ще %1.\n") : QStringLiteral("… и ещё %1.\n")).arg(count - kShown);
    if (count == 0) return {};
    return (uk ? QStringLiteral("Тексти, довші за поля файлів, обрізано:\n")
               : QStringLiteral("Тексты длиннее полей файлов обрезаны:\n")) +
           log;
}

// The cast relies on the wrapper's dataset being a MemTable. A set that needs another order adds
// its own sort, as the services do.
void DumpData::sortRows() {
    static_cast<data::MemTable*>(getDataSet())->sortOnFields(QStringLiteral("FILIAL_N"));
}

// ---- contracts -------------------------------------------------------------------------------------

DumpContracts::DumpContracts(const QString& keyField) : DumpData(keyField) {
    // Called from the constructor of each set, because a call made in DumpData's constructor could
    // not reach the derived class's fields.
    initFields();
}

// The field names have to equal the column aliases in buildSql, since loadStatements matches them
// by name. A field whose alias differs would stay empty without any error.
void DumpContracts::initFields() {
    addIntegerField(QStringLiteral("FILIAL_N"));
    addIntegerField(QStringLiteral("ID_CONTR"));
    addStringField(QStringLiteral("CONTR_N"), 80);
    addDateField(QStringLiteral("CONTR_DATE"));
    addMoneyField(QStringLiteral("CONTR_SUM"));
    addColumns({{"FILIAL_N", 60, "NumFilial"},
                {"ID_CONTR", 64, "IdContr"},
                {"CONTR_N", 86, "NumContr"},
                {"CONTR_DATE", 86, "OpenDate"},
                {"CONTR_SUM", 86, "SumContr"}});
}

// The sums are stored in hundredths. Firebird drops the fraction when one integer is divided by
// another, so the divisor is written 100.00 and 12345 comes out as 123.45. The left join keeps a
// contract that has no deposit row, with an empty sum.
QString DumpContracts::buildSql(int filialId) const {
    const QString id = idExpr(filialId, QStringLiteral("PC"), QStringLiteral("CONTRACT_ID"));
    return QStringLiteral(
               "select DF.NUMBER as FILIAL_N, PC.CONTRACT_NUM as CONTR_N, PC.CONTRACT_DATE as CONTR_DATE, "
               "PD.DEPOSIT_SUM/100.00 as CONTR_SUM, PC.CONTRACT_ID, %1 as ID_CONTR "
               "from PENALTY_CONTRACTS PC "
               "left join DIR_FILIAL DF on DF.ID=PC.FILIAL_ID "
               "left join PENALTY_DEPOSITS PD on PD.CONTRACT_ID=PC.CONTRACT_ID "
               "where PC.FILIAL_ID=:ID_FILIAL and PC.CONTRACT_DATE between :BEGIN_DATE and :END_DATE "
               "order by DF.NUMBER, %1")
        .arg(id);
}

void DumpContracts::load(int filialId, ui::ProgressWindow* progress, int steps) {
    loadStatements({periodStatement(buildSql(filialId), filialId)}, progress, steps, true);
}

// ---- operations ------------------------------------------------------------------------------------

DumpOperations::DumpOperations(const QString& keyField) : DumpData(keyField) {
    initFields();
}

// The PAY_ fields are filled from the query. The DBT_ fields have no column there and are worked
// out by computeRow, which finds both groups by these names.
void DumpOperations::initFields() {
    addIntegerField(QStringLiteral("FILIAL_N"));
    addIntegerField(QStringLiteral("ID_OP"));
    addIntegerField(QStringLiteral("ID_CONTR"));
    addDateField(QStringLiteral("OP_DATE"));
    for (const char* name :
         {"PAY_SUM", "PAY_PRC", "PAY_STRG", "PAY_PEN", "DBT_SUM", "DBT_PRC", "DBT_STRG", "DBT_PEN"})
        addMoneyField(QLatin1String(name));
    addColumns({{"FILIAL_N", 60, "NumFilial"},
                {"ID_OP", 50, "IdOper"},
                {"ID_CONTR", 70, "IdContr"},
                {"OP_DATE", 68, "OperDate"},
                {"PAY_SUM", 68, "PayCredit"},
                {"PAY_PRC", 68, "PayPrc"},
                {"PAY_STRG", 68, "PayStrg"},
                {"PAY_PEN", 68, "PayPen"},
                {"DBT_SUM", 68, "DbtCredit"},
                {"DBT_PRC", 68, "DbtPrc"},
                {"DBT_STRG", 68, "DbtStrg"},
                {"DBT_PEN", 68, "DbtPen"}});
}

// DEPOSIT_ID of an operation is matched with the contract's key. OP_ID and CONTRACT_ID are
// selected again beside ID_OP and ID_CONTR because those two may hold native ids, while computeRow
// needs the local ones. The condition on DF.ID leaves out operations whose contract or branch is
// not found, despite the left joins.
QString DumpOperations::buildSql(int filialId) const {
    return QStringLiteral(
               "select DF.NUMBER as FILIAL_N, %1 as ID_OP, %2 as ID_CONTR, PO.OP_DATE, "
               "PO.OP_SUM/100.00 as PAY_SUM, PO.OP_PERC_SUM/100.00 as PAY_PRC, "
               "PO.OP_STORAGE_SUM/100.00 as PAY_STRG, PO.OP_PENALTY_SUM/100.00 as PAY_PEN, "
               "PO.OP_ID, PC.CONTRACT_ID "
               "from PENALTY_OPERATIONS PO "
               "left join PENALTY_CONTRACTS PC on PC.CONTRACT_ID=PO.DEPOSIT_ID "
               "left join DIR_FILIAL DF on DF.ID=PC.FILIAL_ID "
               "where DF.ID=:ID_FILIAL and PO.OP_DATE between :BEGIN_DATE and :END_DATE "
               "order by DF.NUMBER, %2, PO.OP_ID")
        .arg(idExpr(filialId, QStringLiteral("PO"), QStringLiteral("OP_ID")),
             idExpr(filialId, QStringLiteral("PC"), QStringLiteral("CONTRACT_ID")));
}

// Defined here, where the full PercCalcBatch type is known, as destroying batch_ requires it.
DumpOperations::~DumpOperations() = default;

// The batch gets its contracts as SQL text, so the branch and the dates go in as literals instead
// of parameters. Its condition covers the same branch and days as buildSql, so the contracts of
// the listed operations are in the read.
void DumpOperations::load(int filialId, ui::ProgressWindow* progress, int steps) {
    // The debts after the operations come from one read of their contracts, replayed in memory as the
    // calculation of each would: a calculation per row, storing its checkpoints, took most of the build.
    const QString sql = QStringLiteral(
                            "select distinct PO.DEPOSIT_ID from PENALTY_OPERATIONS PO "
                            "join PENALTY_CONTRACTS PC on PC.CONTRACT_ID=PO.DEPOSIT_ID "
                            "where PC.FILIAL_ID=%1 and PO.OP_DATE between %2 and %3")
                            .arg(udb::var2DbVar(core::Variant(filialId)),
                                 udb::var2DbVar(core::Variant(period().begin.datePart())),
                                 udb::var2DbVar(core::Variant(period().end.datePart())));
    // Must exist before loadStatements starts, because computeRow asks it for each row.
    batch_ = std::make_unique<TolvLogic::PercCalcBatch>(sql);
    // Drops the batch however the load ends, an exception included, so that the next branch cannot
    // be answered from this branch's contracts.
    const auto done = qScopeGuard([this] { batch_.reset(); });
    loadStatements({periodStatement(buildSql(filialId), filialId)}, progress, steps, true);
}

// Fills the four debt columns of an operation. The debt comes from the batch when it knows the
// operation, otherwise from a separate calculation, and what the operation paid is then taken off.
void DumpOperations::computeRow(data::Dataset& row, data::Dataset& source) {
    // The local keys: the id columns may carry a branch's own ids.
    const int contractId = source.fieldByName(QStringLiteral("CONTRACT_ID")).asInteger();
    const int opId = source.fieldByName(QStringLiteral("OP_ID")).asInteger();
    const core::DateTime date = row.fieldByName(QStringLiteral("OP_DATE")).asDateTime();
    std::optional<TolvLogic::DebtSums> primed;
    if (batch_) primed = batch_->debtAfter(contractId, opId, date, false);
    // The lambda is called on the spot, and only when the batch gave no answer, so the contract
    // and operation objects are not built for the ordinary row.
    const TolvLogic::DebtSums debt = primed ? *primed : [&] {
        // A row the read did not see (stored meanwhile) is calculated on its own.
        TolvLogic::TPenaltyContractInfo contract(contractId, nullptr);
        TolvLogic::TPenaltyOperationInfo operation(opId, true);
        return TolvLogic::PercCalc(&contract, &operation).getDebt(date, false, true);
    }();
    // A paid column left empty (rows not written by the operation dialog) paid nothing: the debt is
    // written all the same, so the accounting package does not read 0 where a debt exists.
    const auto left = [&row](const char* debtField, const char* paidField, int owed) {
        // With 10000 hundredths owed and 30.00 paid, the debt written is 100.00 - 30.00 = 70.00.
        const data::Field& paid = row.fieldByName(QLatin1String(paidField));
        row.fieldByName(QLatin1String(debtField))
            .setValue(Money100::fromHundredths(owed) - (paid.isNull() ? 0.0 : paid.asFloat()));
    };
    left("DBT_SUM", "PAY_SUM", debt.base);
    left("DBT_PRC", "PAY_PRC", debt.perc);
    left("DBT_STRG", "PAY_STRG", debt.storage);
    left("DBT_PEN", "PAY_PEN", debt.penalty);
}

// ---- services --------------------------------------------------------------------------------------

DumpServices::DumpServices(const QString& keyField) : DumpData(keyField) {
    initFields();
}

// ID_SERV is the service record itself and ID_SERVICE its entry in the directory of services.
// ID_OP is 0 for a service that hangs on a contract.
void DumpServices::initFields() {
    for (const char* name : {"FILIAL_N", "ID_SERV", "ID_CONTR", "ID_OP", "ID_EVENT", "ID_SERVICE"})
        addIntegerField(QLatin1String(name));
    addDateField(QStringLiteral("SERV_DATE"));
    addStringField(QStringLiteral("SERV_NAME"), 254);
    addMoneyField(QStringLiteral("SERV_SUM"));
    addColumns({{"FILIAL_N", 60, "NumFilial"},
                {"ID_SERV", 68, "IdServ"},
                {"ID_CONTR", 68, "IdContr"},
                {"ID_OP", 68, "IdOper"},
                {"ID_EVENT", 68, "IdEvntServ"},
                {"ID_SERVICE", 80, "IdTypeServ"},
                {"SERV_DATE", 80, "DateServ"},
                {"SERV_NAME", 100, "ServName"},
                {"SERV_SUM", 68, "SumServ"}});
}

// The two halves of the union must list the same columns in the same order, as the names come from
// the first half only. A service whose directory entry is missing has no ID_EVENT and falls out of
// both halves. As in the other sets, the plain CONTRACT_ID is there for gathering the ids.
QString DumpServices::buildSql(int filialId) const {
    const QString serv = idExpr(filialId, QStringLiteral("A"), QStringLiteral("ID"));
    const QString contr = idExpr(filialId, QStringLiteral("PC"), QStringLiteral("CONTRACT_ID"));
    const QString op = idExpr(filialId, QStringLiteral("PO"), QStringLiteral("OP_ID"));
    // A service hangs on a contract for events 0 and 3 and on an operation for the others: each half
    // keeps its own events, so an object id that is both a contract's and an operation's lists once.
    return QStringLiteral(
               "select DF.NUMBER as FILIAL_N, %1 as ID_SERV, %2 as ID_CONTR, 0 as ID_OP, DA.ID_EVENT, "
               "A.ID_SERVICE, A.DATA as SERV_DATE, A.NAME as SERV_NAME, A.PRICE/100.00 as SERV_SUM, "
               "PC.CONTRACT_ID "
               "from ADD_SERVICES A "
               "left join DIR_ADD_SERVICES DA on DA.ID=A.ID_SERVICE "
               "left join PENALTY_CONTRACTS PC on PC.CONTRACT_ID=A.ID_OBJ "
               "left join DIR_FILIAL DF on DF.ID=PC.FILIAL_ID "
               "where A.DATA between :BEGIN_DATE and :END_DATE and DF.ID=:ID_FILIAL "
               "and A.ID_OBJ=PC.CONTRACT_ID and DA.ID_EVENT in (0, 3) "
               "union "
               "select DF.NUMBER, %1, %2, %3, DA.ID_EVENT, A.ID_SERVICE, A.DATA, A.NAME, A.PRICE/100.00, "
               "PC.CONTRACT_ID "
               "from ADD_SERVICES A "
               "left join DIR_ADD_SERVICES DA on DA.ID=A.ID_SERVICE "
               "left join PENALTY_OPERATIONS PO on PO.OP_ID=A.ID_OBJ "
               "left join PENALTY_CONTRACTS PC on PC.CONTRACT_ID=PO.DEPOSIT_ID "
               "left join DIR_FILIAL DF on DF.ID=PC.FILIAL_ID "
               "where A.DATA between :BEGIN_DATE and :END_DATE and DF.ID=:ID_FILIAL "
               "and A.ID_OBJ=PO.OP_ID and DA.ID_EVENT in (1, 2, 4)")
        .arg(serv, contr, op);
}

void DumpServices::load(int filialId, ui::ProgressWindow* progress, int steps) {
    loadStatements({periodStatement(buildSql(filialId), filialId)}, progress, steps, true);
}

// The later sort decides, so the services stand in contract order across all branches. The order
// by branch can show only among rows with equal ID_CONTR, which native ids of different branches
// may share.
void DumpServices::sortRows() {
    DumpData::sortRows();
    static_cast<data::MemTable*>(getDataSet())->sortOnFields(QStringLiteral("ID_CONTR"));
}

// ---- sales -----------------------------------------------------------------------------------------

DumpSales::DumpSales(const QString& keyField) : DumpData(keyField) {
    initFields();
}

// Only the two handlers are cleared here. Read-only state, edit actions and sort marking stay as
// the grid has them.
void DumpSales::assignGridEvents() {
    if (grid::GridView* g = getGridEh()) {
        g->onTitleClick = nullptr;
        g->onSortMarkingChanged = nullptr;
    }
}

// Two groups of four sums stand side by side: the DBT_ fields are titled as debt, and BASE_SUM,
// PERC_SUM, STRG_SUM and PEN_SUM as paid. Each name here must match an alias in buildSql, because
// this set takes its sums ready from the query.
void DumpSales::initFields() {
    addIntegerField(QStringLiteral("FILIAL_N"));
    addIntegerField(QStringLiteral("ID_CONTR"));
    addDateField(QStringLiteral("SALE_DATE"));
    for (const char* name : {"SALE_SUM", "BACK_SUM", "DBT_SUM", "DBT_PRC", "DBT_STRG", "DBT_PEN", "BASE_SUM",
                             "PERC_SUM", "STRG_SUM", "PEN_SUM"})
        addMoneyField(QLatin1String(name));
    addColumns({{"FILIAL_N", 60, "NumFilial"},
                {"ID_CONTR", 68, "IdContr"},
                {"SALE_DATE", 80, "SaleDate"},
                {"SALE_SUM", 68, "SaleSum"},
                {"BACK_SUM", 68, "SaleBackSum"},
                {"DBT_SUM", 68, "DbtCredit"},
                {"DBT_PRC", 68, "DbtPrc"},
                {"DBT_STRG", 68, "DbtStrg"},
                {"DBT_PEN", 68, "DbtPen"},
                {"BASE_SUM", 68, "PayCredit"},
                {"PERC_SUM", 68, "PayPrc"},
                {"STRG_SUM", 70, "PayStrg"},
                {"PEN_SUM", 68, "PayPen"}});
}

// The date of a sale is the closing date of its contract, so the period is checked against
// CONTRACT_CLOSE, and a contract without that date is not listed. Only contracts in state 2 count.
QString DumpSales::buildSql(int filialId) const {
    // The debt group holds the debts at the sale, the paid group what the sale sum covered of them.
    return QStringLiteral(
               "select DF.NUMBER as FILIAL_N, %1 as ID_CONTR, PC.CONTRACT_CLOSE as SALE_DATE, "
               "S.SALE_SUM/100.00 as SALE_SUM, S.MONEY_BACK_SUM/100.00 as BACK_SUM, "
               "S.SALE_BASE/100.00 as DBT_SUM, S.SALE_PERC/100.00 as DBT_PRC, "
               "S.SALE_STORAGE/100.00 as DBT_STRG, S.SALE_PENALTY/100.00 as DBT_PEN, "
               "S.BASE_SUM/100.00 as BASE_SUM, S.PERC_SUM/100.00 as PERC_SUM, "
               "S.STORAGE_SUM/100.00 as STRG_SUM, S.PENALTY_SUM/100.00 as PEN_SUM, PC.CONTRACT_ID "
               "from SALES S "
               "left join PENALTY_CONTRACTS PC on PC.CONTRACT_ID=S.CONTRACT_ID "
               "left join DIR_FILIAL DF on DF.ID=PC.FILIAL_ID "
               "where PC.CONTRACT_CLOSE between :BEGIN_DATE and :END_DATE and PC.CONTRACT_STATE=2 "
               "and DF.ID=:ID_FILIAL")
        .arg(idExpr(filialId, QStringLiteral("PC"), QStringLiteral("CONTRACT_ID")));
}

void DumpSales::load(int filialId, ui::ProgressWindow* progress, int steps) {
    loadStatements({periodStatement(buildSql(filialId), filialId)}, progress, steps, true);
}

// ---- debts -----------------------------------------------------------------------------------------

DumpDebts::DumpDebts(const QString& keyField) : DumpData(keyField) {
    initFields();
}

// The query gives the branch, the contract and the date; computeRow fills the four debts.
void DumpDebts::initFields() {
    addIntegerField(QStringLiteral("FILIAL_N"));
    addIntegerField(QStringLiteral("ID_CONTR"));
    addDateField(QStringLiteral("DUMP_DATE"));
    for (const char* name : {"DBT_SUM", "DBT_PRC", "DBT_STRG", "DBT_PEN"}) addMoneyField(QLatin1String(name));
    addColumns({{"FILIAL_N", 60, "NumFilial"},
                {"ID_CONTR", 70, "IdContr"},
                {"DUMP_DATE", 80, "DbtDate"},
                {"DBT_SUM", 68, "DbtCredit"},
                {"DBT_PRC", 68, "DbtPrc"},
                {"DBT_STRG", 68, "DbtStrg"},
                {"DBT_PEN", 68, "DbtPen"}});
}

// Lists the contracts still open at the end of the last day. With an end date of 31 March, a
// contract closed on 31 March is left out, while one closed on 1 April or opened on 31 March is
// listed. The cast gives the parameter a type, which Firebird cannot work out for a bare parameter
// in a select list.
QString DumpDebts::buildSql(int filialId) const {
    return QStringLiteral(
               "select DF.NUMBER as FILIAL_N, %1 as ID_CONTR, cast(:END_DATE as date) as DUMP_DATE, "
               "PC.CONTRACT_ID "
               "from PENALTY_CONTRACTS PC "
               "left join DIR_FILIAL DF on DF.ID=PC.FILIAL_ID "
               "where (PC.CONTRACT_CLOSE is null or PC.CONTRACT_CLOSE > :END_DATE) and DF.ID=:ID_FILIAL "
               "and PC.CONTRACT_DATE <= :END_DATE")
        .arg(idExpr(filialId, QStringLiteral("PC"), QStringLiteral("CONTRACT_ID")));
}

void DumpDebts::load(int filialId, ui::ProgressWindow* progress, int steps) {
    // Has to come before loadStatements, whose rows ask for these debts one contract at a time.
    primeDebts(filialId);
    // The parameters are listed by hand because this statement has no :BEGIN_DATE, which
    // periodStatement would bind.
    Statement s{buildSql(filialId), {{kBranch, filialId}, {kEnd, period().end.datePart()}}};
    loadStatements({s}, progress, steps, true);
}

void DumpDebts::primeDebts(int filialId) const {
    // The debts of all the branch's contracts from one read, into the cache the rows' getDebt answers
    // from: a cold calculation per contract (with its checkpoints stored) took most of the build.
    // The set's own contracts: its statement's condition, with the values it runs with.
    QString sql = buildSql(filialId);
    // Keeps everything from the FROM clause on and puts a select of the contract key before it.
    // The searched text must stay word for word the same as in buildSql, so a change to the FROM
    // line there has to be repeated here.
    sql = QStringLiteral("select PC.CONTRACT_ID ") +
          sql.mid(sql.indexOf(QStringLiteral("from PENALTY_CONTRACTS PC")));
    // Replaces both uses of the end date left in the condition, in the form udb::var2DbVar gives
    // for SQL text.
    sql.replace(u':' + kEnd, udb::var2DbVar(core::Variant(period().end.datePart())));
    sql.replace(u':' + kBranch, udb::var2DbVar(core::Variant(filialId)));
    TolvLogic::PercCalcBatch(sql).primeDebts(period().end.datePart(), false);
}

// Looks the contract up by its local CONTRACT_ID, as ID_CONTR may hold a native id. The date is
// the one primeDebts used, so the prepared debts fit the question. Nothing is taken off here:
// 12345 hundredths are written as 123.45.
void DumpDebts::computeRow(data::Dataset& row, data::Dataset& source) {
    TolvLogic::PercCalc calc(source.fieldByName(QStringLiteral("CONTRACT_ID")).asInteger(), nullptr);
    const TolvLogic::DebtSums debt = calc.getDebt(period().end.datePart(), false, true);
    row.fieldByName(QStringLiteral("DBT_SUM")).setValue(Money100::fromHundredths(debt.base));
    row.fieldByName(QStringLiteral("DBT_PRC")).setValue(Money100::fromHundredths(debt.perc));
    row.fieldByName(QStringLiteral("DBT_STRG")).setValue(Money100::fromHundredths(debt.storage));
    row.fieldByName(QStringLiteral("DBT_PEN")).setValue(Money100::fromHundredths(debt.penalty));
}

// ---- clients ---------------------------------------------------------------------------------------

DumpClients::DumpClients(const QString& keyField) : DumpData(keyField) {
    initFields();
}

// Only stores the text, which load takes apart. It has to be called before load, and again when
// the other sets have gathered more ids.
void DumpClients::setContractIds(const QString& ids) {
    idList_ = ids;
}

// Texts longer than their field are cut by copyValue and noted for the log, so each size here is
// also the limit for what reaches the file.
void DumpClients::initFields() {
    addIntegerField(QStringLiteral("FILIAL_N"));
    addIntegerField(QStringLiteral("ID_CONTR"));
    addStringField(QStringLiteral("CONTR_N"), 80);
    addDateField(QStringLiteral("CONTR_DATE"));
    addMoneyField(QStringLiteral("CONTR_SUM"));
    addStringField(QStringLiteral("CONTR_NOTE"), 254);
    addIntegerField(QStringLiteral("ID_CLIENT"));
    addStringField(QStringLiteral("CL_NAME"), 254);
    addStringField(QStringLiteral("CL_ADR"), 254);
    // As wide as the file's field: the database keeps phones of 40 characters.
    addStringField(QStringLiteral("CL_PHN"), 254);
    for (const char* name : {"CL_INF", "CL_INN", "CL_PSP_SN", "CL_PSP_NUM", "CL_PSP_INF"})
        addStringField(QLatin1String(name), 254);
    // The passport date is typed freely ("весна 2001"); the file keeps it as text too.
    addStringField(QStringLiteral("CL_PSP_DAT"), 254);
    addColumns({{"FILIAL_N", 60, "NumFilial"},
                {"ID_CONTR", 70, "IdContr"},
                {"CONTR_N", 68, "NumContr"},
                {"CONTR_DATE", 88, "OpenDate"},
                {"CONTR_SUM", 78, "SumContr"},
                {"CONTR_NOTE", 100, "ContrNote"},
                {"ID_CLIENT", 70, "IdClient"},
                {"CL_NAME", 100, "ClientName"},
                {"CL_ADR", 100, "ClientAdr"},
                {"CL_PHN", 100, "ClientPhone"},
                {"CL_INF", 100, "ClientNote"},
                {"CL_INN", 100, "ClientINN"},
                {"CL_PSP_SN", 80, "ClientPspSN"},
                {"CL_PSP_NUM", 80, "ClientPspNum"},
                {"CL_PSP_INF", 100, "ClientPspInfo"},
                {"CL_PSP_DAT", 80, "ClientPspDate"}});
}

// For an imported branch the client's data comes from CONTRACT_IMPORT, which is keyed by contract,
// so ID_CLIENT then holds a contract id. Other branches read CLIENTS. Branch 0 switches the branch
// condition off and leaves the id list as the only filter. ids must not be empty, because "in ()"
// is not valid SQL.
QString DumpClients::buildSql(int filialId, const QString& ids) const {
    const bool imported = TolvLogic::FilialsDir::scIsFilialImported(filialId);
    return QStringLiteral(
               "select distinct DF.NUMBER as FILIAL_N, %1 as ID_CONTR, PC.CONTRACT_NUM as CONTR_N, "
               "PC.CONTRACT_DATE as CONTR_DATE, PD.DEPOSIT_SUM/100.00 as CONTR_SUM, PC.NOTE as CONTR_NOTE, "
               "%2 as ID_CLIENT, C.CLIENT_NAME as CL_NAME, C.CLIENT_ADDRESS as CL_ADR, "
               "C.CLIENT_PHONE as CL_PHN, C.CLIENT_INFO as CL_INF, C.CLIENT_INN as CL_INN, "
               "C.CLIENT_PASSPORT_SN as CL_PSP_SN, C.CLIENT_PASSPORT_NUM as CL_PSP_NUM, "
               "C.CLIENT_PASSPORT_INFO as CL_PSP_INF, C.CLIENT_PASSPORT_DATE as CL_PSP_DAT "
               "from %3 "
               "left join PENALTY_DEPOSITS PD on PD.CONTRACT_ID=PC.CONTRACT_ID "
               "left join DIR_FILIAL DF on DF.ID=PC.FILIAL_ID "
               "where PC.CONTRACT_ID in (%4) and (DF.ID=:ID_FILIAL or 0=:ID_FILIAL)")
        .arg(imported ? QStringLiteral("PC.ID_NATIVE") : QStringLiteral("PC.CONTRACT_ID"),
             imported ? QStringLiteral("C.CONTRACT_ID") : QStringLiteral("C.CLIENT_ID"),
             // The contracts lead, found by their keys: only a contract of the list makes a row, and a
             // statement led by the clients compared every client with every id of the list.
             imported ? QStringLiteral(
                            "PENALTY_CONTRACTS PC join CONTRACT_IMPORT C on C.CONTRACT_ID=PC.CONTRACT_ID")
                      : QStringLiteral("PENALTY_CONTRACTS PC join CLIENTS C on C.CLIENT_ID=PC.CLIENT_ID"),
             ids);
}

void DumpClients::load(int filialId, ui::ProgressWindow* progress, int steps) {
    // The list repeats ids met in several sets and grows with every branch: each id is asked once, in
    // chunks Firebird accepts; an empty list asks nothing.
    std::set<int> ids;
    // "12, 15, , 12" becomes the set 12, 15: empty parts are skipped, parts that are not numbers
    // are ignored, and the set drops repeats and sorts the rest.
    for (const QString& part : idList_.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (ok) ids.insert(id);
    }
    std::vector<Statement> statements;
    std::vector<int> chunk;
    // Turns the collected ids into one statement and starts a new chunk. The empty check matters
    // for the last call below: when the ids fill the chunks exactly, or there are none, nothing is
    // left to ask.
    const auto flush = [&] {
        if (chunk.empty()) return;
        statements.push_back(
            {buildSql(filialId, utl::StlUtl::join(chunk, QStringLiteral(", "))), {{kBranch, filialId}}});
        chunk.clear();
    };
    for (int id : ids) {
        chunk.push_back(id);
        if (static_cast<int>(chunk.size()) == kIdsPerStatement) flush();
    }
    flush();
    // The chunks go in one call, so the progress steps are shared out over the rows of all of
    // them. With no statements the call still moves the window by its full share. Ids are not
    // collected, as this set uses the list and its query returns no CONTRACT_ID.
    loadStatements(statements, progress, steps, false);
}

}  // namespace TolvDataDump
