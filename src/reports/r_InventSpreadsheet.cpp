/*
 * Collects the pledged items held on a date into a memory table, one row per item, and sums the
 * precious-metal items by assay. Invent runs the statement query, has the debts of all its
 * contracts read at once, then copies row by row, replacing the stored credit with the item's
 * share of the contract's principal on that date. While doing so it adds up the credits under an
 * assay key. InventSpreadsheet can take that map and put its credits in place of the query's sums,
 * so an Invent must be built first when those credits are wanted. Both classes build their keys
 * with probKeyOf.
 */
#include "r_InventSpreadsheet.h"

#include <QStringList>
#include <memory>

#include "PenaltyDirectories.h"
#include "Repmgr.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_MainDb.h"
#include "kv_Money100.h"
#include "kv_Translator.h"
#include "platform/core/Exception.h"
#include "platform/data/MemTable.h"
#include "platform/dialogs/Dialogs.h"
#include "u_PercCalc.h"
#include "u_PercCalcBatch.h"
#include "u_contractSubjects.h"

namespace TolvReports {

namespace {

// Besides the inventory texts the table holds those of the branch statement, so inventText serves
// both. Each entry is a key, the Russian text and the Ukrainian text, in that order.
const kvtr::Text kTexts[] = {
    {"r_InventSpreadsheet.InventSpreadsheet.PrgBar1", u"Инвентаризационная ведомость: сбор данных",
     u"Інвентаризаційна відомість: збір даних"},
    {"r_InventSpreadsheet.InventSpreadsheet.PrgBar2", u"Сводная инвентаризационная ведомость: сбор данных",
     u"Зведена інвентаризаційна відомість: збір даних"},
    {"r_FilialSpreadsheet.FilialRemainders.PrgBar1", u"Формирование данных", u"Формування даних"},
    {"r_FilialSpreadsheet.FilialRemainders.PrgBar2", u"Расчет итогов", u"Розрахунок підсумків"},
    {"r_FilialSpreadsheet.Spreadsheet.MsgDlg", u"Нет данных по филиалу за указанный период.",
     u"Немає даних по філії за вказаний період."},
    {"r_FilialSpreadsheet.Spreadsheet.PrgBar1", u"Расчет остатков на период",
     u"Розрахунок залишків на період"},
    {"r_FilialSpreadsheet.Spreadsheet.PrgBar2", u"Формирование шаблона вывода данных",
     u"Формування шаблону виведення даних"},
    {"r_FilialSpreadsheet.Spreadsheet.PrgBar3", u"Вывод данных", u"Виведення даних"},
    {"r_Invent.SpreadSheet.PrgBar7", u"Все филиалы", u"Всі філії"},
};

// The statement's select; the conditions keep an item whose contract was concluded on or before the
// date and not closed on or before it.
const char* const kStatementSql =
    "select PC.CONTRACT_NUM as CONTR_NUM, PC.CONTRACT_DATE as CONTR_DATE, CL.CLIENT_NAME, S.NAME as "
    "SUBJ_NAME, "
    "S.ITEMS_COUNT, SG.ID_PROB, SG.PROB_NAME, cast(SG.WEIGHT as DECIMAL(15,2)) as WEIGHT, "
    "cast((SG.WEIGHT-SG.WEIGHT_GEM) as DECIMAL(15,2)) as CLEAR_WEIGHT, "
    "cast(S.DEPOSIT_SUM/100.00 as DECIMAL(15,2)) as CREDIT, S.PRICE/100.00 as PRICE, DF.ID as ID_FILIAL, "
    "DF.NUMBER as FILIAL_NUM, PC.CONTRACT_ID as ID_CONTR, S.ID as ID_SUBJ, CI.CLIENT_NAME as ICLIENT_NAME "
    "from SUBJECTS S "
    "left join PENALTY_CONTRACTS PC on PC.CONTRACT_ID=S.ID_CONTRACT "
    "left join PENALTY_DEPOSITS PD on PD.CONTRACT_ID=PC.CONTRACT_ID "
    "left join CLIENTS CL on CL.CLIENT_ID=PC.CLIENT_ID "
    "left join CONTRACT_IMPORT CI on CI.CONTRACT_ID=PC.CONTRACT_ID "
    "left join DIR_FILIAL DF on DF.ID=PC.FILIAL_ID "
    "left join SUBJECTS_GOLD SG on SG.ID=S.ID "
    "where (PC.FILIAL_ID=:ID_FILIAL or 0=:ID_FILIAL) "
    "and (PD.DEPOSIT_TYPE=:ID_SUBJ_TYPE or 0=:ID_SUBJ_TYPE) "
    "and PC.CONTRACT_DATE <= :DATA and (PC.CONTRACT_CLOSE is null or PC.CONTRACT_CLOSE > :DATA) "
    "order by PC.FILIAL_ID, PC.CONTRACT_ID, S.ID";

// Ends at the equals sign on purpose: the caller appends the pledge type's id and then the group
// and order clauses. PRICE comes from the price per gram and the weight without gems, not from the
// item's own price as in the statement. For example, 50000 hundredths per gram and 2.50 of clear
// weight make 50000 * 2.50 / 100 = 1250.00.
const char* const kSummarySql =
    "select SG.ID_PROB, SG.PROB_NAME, cast(sum(S.ITEMS_COUNT) as integer) as ITEMS_COUNT, "
    "cast(sum(SG.WEIGHT) as DECIMAL(15,2)) as WEIGHT, "
    "cast(sum(SG.WEIGHT-SG.WEIGHT_GEM) as DECIMAL(15,2)) as CLEAR_WEIGHT, "
    "cast(sum(S.DEPOSIT_SUM)/100.00 as DECIMAL(15,2)) as CREDIT, "
    "cast(sum(SG.PRICE_PER_GRAM*(SG.WEIGHT-SG.WEIGHT_GEM)/100.00) as DECIMAL(15,2)) as PRICE "
    "from SUBJECTS S "
    "left join SUBJECTS_GOLD SG on SG.ID=S.ID "
    "left join PENALTY_CONTRACTS PC on PC.CONTRACT_ID=S.ID_CONTRACT "
    "left join PENALTY_DEPOSITS PD on PD.CONTRACT_ID=PC.CONTRACT_ID "
    "left join DIR_FILIAL DF on DF.ID=PC.FILIAL_ID "
    "where PC.CONTRACT_DATE <= :DATA and (PC.CONTRACT_CLOSE is null or PC.CONTRACT_CLOSE > :DATA) "
    "and (DF.ID=:ID_FILIAL or 0=:ID_FILIAL) "
    "and PD.DEPOSIT_TYPE=";

// The assay's key of the row's "ID_PROB" and "PROB_NAME"; an item without precious-metal details is
// assay 0 without a name.
QString probKeyOf(data::Dataset& row) {
    // Both sides of the credit map must build the key here, since a name that differs only by
    // outer spaces would otherwise miss its entry. Id 3 with the name " 585 " gives "3_585"; an
    // item with both fields null gives "0_".
    const data::Field& id = row.fieldByName(QStringLiteral("ID_PROB"));
    const data::Field& name = row.fieldByName(QStringLiteral("PROB_NAME"));
    return Invent::ProbData(id.isNull() ? 0 : id.asInteger(),
                            name.isNull() ? QString() : name.asString().trimmed())
        .key;
}

}  // namespace

// Searches the table in order and hands the built-in text to the translator together with its key.
// Language 2 picks the Ukrainian text, any other value the Russian one.
QString inventText(const char* key) {
    const int language = interfaceLanguage();
    for (const kvtr::Text& t : kTexts)
        if (qstrcmp(t.key, key) == 0)
            return KVLibTranslator::instance().translate(QString::fromLatin1(key),
                                                         QString::fromUtf16(language == 2 ? t.uk : t.ru));
    // An unknown key comes back as its own text, so the caller shows the key rather than an empty
    // caption.
    return QString::fromLatin1(key);
}

// The key is put together once, from the name as given; trimming is the caller's task.
Invent::ProbData::ProbData(int id, const QString& name)
    : id(id), name(name), key(QString::number(id) + u'_' + name) {}

// ---- statement ------------------------------------------------------------------------------------

class Invent::SubjectCache {
public:
    // Holds only contracts with two or more items. The lists live as long as the build that fills
    // them, because the cache is a local of build().
    std::map<int, std::unique_ptr<TolvLogic::ContractSubjects>> lists;
};

// The time of day is dropped, so the query and the debts are both asked for the same whole date.
// The table is complete when the constructor returns.
Invent::Invent(int filialId, int subjType, core::DateTime date, ui::ProgressWindow* progress)
    : ufb::RxMemWrapper(QStringLiteral("CONTR_NUM")),
      filialId(filialId),
      subjType(subjType),
      date(date.datePart()),
      progress(progress) {
    build();
}

Invent::~Invent() = default;

// Works in a fixed order: run the query, prime the debts, choose the columns, then copy the rows.
// Without records it returns before the table gets its columns, and the credits by assay stay
// empty.
void Invent::build() {
    ufb::AutoQuery q(QString::fromLatin1(kStatementSql), nullptr);
    q->setParam(QStringLiteral("DATA"), date);
    q->setParam(QStringLiteral("ID_FILIAL"), filialId);
    q->setParam(QStringLiteral("ID_SUBJ_TYPE"), subjType);
    q->open();
    q->fetchAll();
    if (q->recordCount() == 0) return;
    primeDebts();

    // Hiding a query field keeps it out of the table, as only visible fields are copied below. The
    // hidden ones can still be read from the query, and the loop needs ID_SUBJ and ICLIENT_NAME.
    for (const char* name : {"ID_FILIAL", "FILIAL_NUM", "ID_SUBJ", "ICLIENT_NAME"})
        q->fieldByName(QString::fromLatin1(name)).setVisible(false);
    // Type 0, all types, counts as precious because gold items may be among them; only a definite
    // type other than gold drops the assay name and the weights.
    const bool precious = !(subjType > 0 && !TolvLogic::TDepositTypes::scIsGold(subjType));
    if (!precious)
        for (const char* name : {"PROB_NAME", "WEIGHT", "CLEAR_WEIGHT"})
            q->fieldByName(QString::fromLatin1(name)).setVisible(false);

    // The columns are redefined while the table is closed and it is opened only afterwards. The
    // list of source fields gathered here points into the query, which must therefore outlive the
    // copying.
    data::MemTable& table = *memTable();
    table.close();
    table.removeFields();
    std::vector<data::Field*> columns;
    for (int i = 0; i < q->fieldCount(); ++i) {
        data::Field* f = q->field(i);
        if (!f->visible()) continue;
        table.addField(f->fieldName(), f->dataType(), f->size());
        columns.push_back(f);
    }
    table.open();

    if (progress)
        progress->initPercent2(inventText("r_InventSpreadsheet.InventSpreadsheet.PrgBar1"), q->recordCount(),
                               1);
    SubjectCache cache;
    // Looked up once before the loop; they give the values of whichever row the query stands on.
    const data::Field& contractId = q->fieldByName(QStringLiteral("ID_CONTR"));
    const data::Field& subjectId = q->fieldByName(QStringLiteral("ID_SUBJ"));
    const data::Field& importedName = q->fieldByName(QStringLiteral("ICLIENT_NAME"));
    for (q->first(); !q->eof(); q->next()) {
        table.append();
        for (data::Field* from : columns) {
            data::Field& to = table.fieldByName(from->fieldName());
            if (to.fieldName() == QStringLiteral("CREDIT")) {
                const double credit = getSubjCredit(contractId.asInteger(), subjectId.asInteger(), cache);
                to.setValue(credit);
                // The assay is read from the query's row, not from the new table row, which is
                // still being filled at this point.
                if (precious) addProbCredit(*q.get(), credit);
            } else if (to.fieldName() == QStringLiteral("CLIENT_NAME") && !importedName.isNull() &&
                       !importedName.asString().trimmed().isEmpty()) {
                // A contract's imported client name, unless blank, takes precedence over the name
                // in the client directory.
                to.setValue(importedName.value());
            } else {
                to.setValue(from->value());
            }
        }
        table.post();
        if (progress) progress->step2();
    }
    // The assay id and the contract id serve the totals by assay and the count of distinct contracts;
    // no output shows them.
    table.fieldByName(QStringLiteral("ID_PROB")).setVisible(false);
    table.fieldByName(QStringLiteral("ID_CONTR")).setVisible(false);
    table.first();
}

void Invent::primeDebts() const {
    // The statement's own contracts, its condition rendered with the values it was run with.
    QString sql = QString::fromLatin1(kStatementSql);
    // Keeps the part from the joins to the end of the conditions. The cut starts at the space
    // before "from", which separates it from the new select list put in front below.
    sql = sql.mid(sql.indexOf(QStringLiteral(" from SUBJECTS ")));
    sql.truncate(sql.indexOf(QStringLiteral(" order by ")));
    // The batch is given plain SQL text without parameters, so the values are written in as
    // literals. The date, the branch and the type each occur twice in the conditions, and
    // replace() changes both places.
    sql.replace(QStringLiteral(":DATA"), udb::var2DbVar(core::Variant(date)));
    sql.replace(QStringLiteral(":ID_FILIAL"), udb::var2DbVar(core::Variant(filialId)));
    sql.replace(QStringLiteral(":ID_SUBJ_TYPE"), udb::var2DbVar(core::Variant(subjType)));
    // The select yields one row per item, so a contract with three items gives its id three times.
    const TolvLogic::PercCalcBatch batch(QStringLiteral("select PC.CONTRACT_ID") + sql);
    batch.primePrincipals(date, false);
}

// Takes the contract's principal at the date, turned from hundredths into whole units, and gives
// the item its share. For a contract of three items the first call loads and spreads the list, and
// the next two only look up their row in it.
double Invent::getSubjCredit(int contractId, int subjectId, SubjectCache& cache) {
    TolvLogic::PercCalc calc(contractId, nullptr);
    const double principal = calc.getPrincipal(date, false, true) * 0.01;
    auto found = cache.lists.find(contractId);
    if (found == cache.lists.end()) {
        std::unique_ptr<TolvLogic::ContractSubjects> list =
            TolvLogic::ContractSubjects::scCreate(contractId, nullptr);
        // A single item carries the whole principal; only longer lists are spread and kept.
        if (list->getCount() < 2) return principal;
        list->spreadDepositSum(principal);
        found = cache.lists.emplace(contractId, std::move(list)).first;
    }
    data::Dataset& items = *found->second->getDataSet();
    if (!items.locate(QStringLiteral("ID"), subjectId)) return principal;
    return Money100::fromHundredths(items.fieldByName(QStringLiteral("DEPOSIT_SUM")).asFloat());
}

// A new assay starts at 0. Credits of 100.00 and 50.50 under "3_585" add up to 150.50.
void Invent::addProbCredit(data::Dataset& row, double credit) {
    probCredits[probKeyOf(row)] += credit;
}

// ---- summary by assay ------------------------------------------------------------------------------

InventSpreadsheet::InventSpreadsheet(int filialId, core::DateTime date,
                                     const std::map<QString, double>* credits, ui::ProgressWindow* progress)
    : ufb::RxMemWrapper(QStringLiteral("PROB_NAME")),
      filialId(filialId),
      date(date.datePart()),
      progress(progress) {
    std::unique_ptr<fb::Query> q = udb::createQuery(TolvMain::getZarvelDb());
    // Grouping by both the id and the name matches the two parts of the assay key, by which the
    // credits are found below.
    q->setSql(QString::fromLatin1(kSummarySql) +
              QString::number(TolvLogic::TDepositTypes::scGetIdByCode(QStringLiteral("GOLD"))) +
              QStringLiteral(" group by SG.ID_PROB, SG.PROB_NAME order by SG.PROB_NAME, SG.ID_PROB"));
    // The parameter of the same name hides the member and may still carry a time of day, so the
    // member is named explicitly.
    q->setParam(QStringLiteral("DATA"), this->date);
    q->setParam(QStringLiteral("ID_FILIAL"), filialId);
    q->open();
    q->fetchAll();
    initFields(*q);
    loadFromDataSet(*q, false, QString());
    data::MemTable& table = *memTable();
    // Without a map the CREDIT column keeps the sums of the stored deposits. With one, each row's
    // sum is overwritten, by 0 if its assay has no entry; an assay found only in the map adds no
    // row.
    if (credits) {
        if (progress) {
            progress->setPosition2(0);
            progress->initPercent2(inventText("r_InventSpreadsheet.InventSpreadsheet.PrgBar2"),
                                   10 * table.recordCount(), 1);
        }
        for (table.first(); !table.eof(); table.next()) {
            const auto found = credits->find(probKeyOf(table));
            table.edit();
            table.fieldByName(QStringLiteral("CREDIT"))
                .setValue(found == credits->end() ? 0.0 : found->second);
            table.post();
            if (progress) progress->step2();
        }
        table.first();
    }
    table.fieldByName(QStringLiteral("ID_PROB")).setVisible(false);
    if (progress) progress->complete2();
}

InventSpreadsheet::~InventSpreadsheet() = default;

// Gives the table the query's columns, hidden or not, and no rows; loadFromDataSet() fills them
// afterwards. The query must already be open, or the call throws.
void InventSpreadsheet::initFields(data::Dataset& query) {
    if (!query.active())
        throw core::Exception(QStringLiteral("Попытка использовать запрос прежде его открытия."));
    data::MemTable& table = *memTable();
    table.close();
    table.removeFields();
    for (int i = 0; i < query.fieldCount(); ++i) {
        const data::Field* f = query.field(i);
        table.addField(f->fieldName(), f->dataType(), f->size());
    }
}

// Reads the same table as inventText, so the keys listed here are the ones it looks up.
std::vector<std::pair<QString, QString>> inventTexts(int language) {
    return kvtr::textsIn(kTexts, language);
}

}  // namespace TolvReports
