// The printouts of an act: the item list of one or more acts, and the sale documents for a commissioner
// with the fee and the value added tax.

#include <QDir>
#include <cstdlib>

#include "PenaltyContracts.h"
#include "PenaltyDirectories.h"
#include "TClients.h"
#include "U_LoggedUser.h"
#include "kv_FbQueryGod.h"
#include "kv_FileUtils.h"
#include "kv_Valuta.h"
#include "kv_settingsFile.h"
#include "kv_xlRep.h"
#include "platform/data/Field.h"
#include "platform/fb/Query.h"
#include "platform/os/Program.h"
#include "u_Act.h"
#include "u_filials.h"

namespace TolvLogic {

using core::Variant;
using ExcelReport::CellAdrSN;
using ExcelReport::ExcelManagerNative;

namespace {

// The one prompt shared by the program, created on first use and empty until setCommissionerPrompt
// fills it. It is returned by reference so that the setter can replace it in place.
Act::CommissionerPrompt& commissionerPrompt() {
    static Act::CommissionerPrompt prompt;
    return prompt;
}

QString templatePath(const QString& name) {
    return QDir(os::programDir()).filePath(QStringLiteral("reports/") + name);
}

// <reports output folder>/<name with "/" as "~"><suffix>.
QString outputPath(QString name, const QString& suffix) {
    const QString folder = utl::SettingsFile::workbookDir();
    // A slash left in an act number would be read as a folder separator; act 12/3 gives
    // "12~3_SubjList.xlsx".
    return QDir(folder).filePath(name.replace(u'/', u'~') + suffix);
}

void saveAndOpen(ExcelManagerNative& writer, const QString& path) {
    // The workbook has to be on disk before its path is handed over to be opened.
    writer.save(path, false);
    FileUtils::WinExec(path);
}

// total x percent / 100 in fixed point with four decimals, each step cut as the currency type of the
// documents cuts it: the product first, then the division by 100.
double percentOf(double total, double percent) {
    // Both numbers are scaled by 10000, so their product is divided by 10000 once to return to
    // that scale. For 0.33 at 0.5 percent: 3300 * 5000 / 10000 = 1650, then 1650 / 100 = 16, which
    // is 0.0016 and not 0.00165. The product t * p must fit in 64 bits, so total times percent has
    // to stay below about 9.2e10.
    const qint64 t = std::llround(total * 10000.0);
    const qint64 p = std::llround(percent * 10000.0);
    const qint64 product = t * p / 10000;
    return static_cast<double>(product / 100) / 10000.0;
}

// A percent as a decimal of the statement, "." whatever the locale.
QString sqlNumber(float value) {
    return QString::number(static_cast<double>(value), 'f', 4);
}

// The fee as the documents show it: three significant digits, one decimal.
QString feeText(float fee) {
    // The text goes through a number again because the first step fixes the digits and the second
    // the decimals: 12.34 gives "12.3", 5 gives "5.0" and 123.4 gives "123.0".
    return QString::number(QString::number(static_cast<double>(fee), 'g', 3).toDouble(), 'f', 1);
}

// The item fields of the list, left to right; precious metal adds the assay and the weights.
const char* const kSubjFields[] = {"CONTRACT_NUM", "CONTRACT_DATE", "CLIENT_NAME", "NAME",          "PRICE_C",
                                   "TO_SALE_DATE", "TO_SALE_SUM_C", "DEB_SUM_C",   "PROC_PENALTY_C"};
// These are appended after the common fields, so the order here is the order of the template's
// further columns; a name inserted in the middle shifts all that follow.
const char* const kGoldFields[] = {"PROB_NAME_CONTR",  "PRICE_PER_GRAM_CONTR_C",
                                   "QUANTITY_CONTR",   "WEIGHT_CONTR",
                                   "WEIGHT_GEM_CONTR", "WEIGHT_ALL_CONTR",
                                   "PROBE_NAME",       "PRICE_PER_GRAM_C",
                                   "QUANTITY",         "WEIGHT",
                                   "WEIGHT_GEM",       "WEIGHT_ALL"};
// Labels of the total cells. outSubjs passes each of them with the number of item rows, whatever
// the type of the items.
const char* const kTotals[] = {"TOTAL_TO_SALE_SUM", "TOTAL_DEB",     "TOTAL_PEN_PERC", "TC_QUANTITY",
                               "TC_WEIGHT_CLEAR",   "TC_WEIGHT_GEM", "TC_WEIGHT_ALL",  "TA_QUANTITY",
                               "TA_WEIGHT_CLEAR",   "TA_WEIGHT_GEM", "TA_WEIGHT_ALL"};

}  // namespace

// Hands back the earlier prompt, so a caller can put it back when done. The moved-from prompt is
// overwritten at once and is never called in between.
Act::CommissionerPrompt Act::setCommissionerPrompt(CommissionerPrompt prompt) {
    CommissionerPrompt previous = std::move(commissionerPrompt());
    commissionerPrompt() = std::move(prompt);
    return previous;
}

// ---- the item list ----------------------------------------------------------------------------------

void Act::scPrintSubjList(const std::set<int>& ids, const QString& name, fb::Transaction* transaction) {
    if (ids.empty()) return;
    // The set is ordered, so the act with the lowest id decides the template for the whole
    // printout. Any type but GOLD shares the default one.
    QString code = scGetSubjTypeCode(*ids.begin(), transaction);
    if (code != QStringLiteral("GOLD")) code = QStringLiteral("DEF");
    ExcelManagerNative writer;
    writer.openTemplate(templatePath(QStringLiteral("actSubjList") + code + QStringLiteral(".xlsx")));
    scOutActs(ids, writer, transaction);
    saveAndOpen(writer, outputPath(name, QStringLiteral("_SubjList.xlsx")));
}

void Act::scOutActs(const std::set<int>& ids, ExcelManagerNative& writer, fb::Transaction* transaction) {
    if (ids.empty()) return;
    const QString start = QStringLiteral("ACT_START"), end = QStringLiteral("ACT_END");
    // The template already holds one block, so only the missing ones are added: three acts need
    // two more.
    writer.appendRangeCount(start, end, static_cast<int>(ids.size()) - 1);
    // Each act replaces the labels of the first untouched block, so the next one finds the next block.
    for (const int id : ids) {
        Act act(nullptr, transaction);
        // An act that does not load leaves the labels in place, so the next act in the set takes
        // the same block.
        if (!act.load(id)) continue;
        act.outAct(writer);
        writer.setCellValueByName(start, QString(), true);
        writer.setCellValueByName(end, QString(), true);
    }
}

// Fills the block that currently carries the labels: first the header lines, then the items, then
// the commission. The labels are looked up by name, so scOutActs must clear the block's start and
// end labels before the next act.
void Act::outAct(ExcelManagerNative& writer) {
    const Variant wareTo = getValue(aID_WARE_TO);
    QString dest =
        wareTo.isEmpty() ? QStringLiteral("Центральный офис") : TPlaces().placeNameById(wareTo.toInt());
    // The act's own source warehouse; an imported act has only the name its office recorded.
    const Variant ownFrom = getValue(aID_WARE_FROM);
    QString wareFrom = ownFrom.isEmpty() ? QString() : TPlaces().placeNameById(ownFrom.toInt());
    // An import record gives the source name even if the act has a source of its own, but gives
    // the destination only when the act has none.
    if (isImported()) {
        ufb::AutoQuery q(QStringLiteral(" select WARE_FROM, WARE_TO from ACT_IMPORT where ID = :ID"),
                         transaction_);
        q->setParam(QStringLiteral("ID"), getValue(aID));
        q->open();
        if (!q->eof()) {
            wareFrom = q->field(0)->value().toText();
            if (wareTo.isEmpty()) dest = q->field(1)->value().toText();
        } else if (wareTo.isEmpty()) {
            // An imported act without a record has an unknown destination, so the central office
            // name set above is taken back.
            dest.clear();
        }
    }
    // A missing type is passed on as 0 instead of converting an empty value; outSubjs does the
    // same.
    const int type = getValue(aID_SUBJTYPE).isEmpty() ? 0 : getValue(aID_SUBJTYPE).toInt();
    const CompanyInfo company(1);
    const FilialInfo filial(getValue(aID_FILIAL).toInt(), transaction_);
    const std::vector<Variant> lines = {
        QStringLiteral("Акт№ ") + getValue(aNUM).toText() + QStringLiteral(" от ") +
            getValue(aACT_DATE).toDateTime().date().toString(QStringLiteral("dd.MM.yyyy")) +
            QStringLiteral(" передачи предметов залога в ") + dest,
        QStringLiteral("тип предметов залога: ") + TDepositTypes::scGetName(type),
        QStringLiteral("склад хранения: ") + wareFrom,
        QStringLiteral(" Мы, представители ПО «") + company.getValue(CompanyInfo::zFULL_NM).toText() +
            QStringLiteral("» ") +
            QStringLiteral("составили  настоящий акт о передаче с подотчета оценщика") +
            QStringLiteral(" ____________,"),
        // The destination as the act dialog shows it: the central office only when it is ticked.
        QStringLiteral("филиал (") + filial.getNumberName() + QStringLiteral("), ") +
            (wareTo.isEmpty() ? QStringLiteral("на склад Центрального офиса:")
                              : QStringLiteral("на склад «") + dest + QStringLiteral("»:")),
    };
    writer.outVector(writer.getCellAdr(QStringLiteral("HEADER")), lines, true);
    outSubjs(writer);
    commission_->outToExcel(writer, 2, QStringLiteral("COMMISSION"));
}

// Writes the item rows from the SUBJ label, numbers them and fills the totals.
void Act::outSubjs(ExcelManagerNative& writer) {
    const int type = getValue(aID_SUBJTYPE).isEmpty() ? 0 : getValue(aID_SUBJTYPE).toInt();
    std::vector<QString> fields;
    for (const char* f : kSubjFields) fields.push_back(QString::fromLatin1(f));
    // The extra columns exist for gold only, so this test has to agree with the template chosen in
    // scPrintSubjList.
    if (TDepositTypes::scIsGold(type))
        for (const char* f : kGoldFields) fields.push_back(QString::fromLatin1(f));
    const CellAdrSN c = writer.getCellAdr(QStringLiteral("SUBJ"));
    data::Dataset& items = *subjs_->getDataSet();
    // The fields start one cell away from the label, which leaves the label's own cell for the row
    // numbers written below.
    writer.outDataSetFields(c.offset(1, 0), items, fields);
    const int n = items.recordCount();
    // Numbers run from 1 to the count of items; an act without items gives an empty list.
    std::vector<Variant> numbers;
    for (int i = 1; i <= n; ++i) numbers.emplace_back(i);
    writer.outVector(c, numbers, true);
    for (const char* label : kTotals) writer.calcAggreg4Colum(0, QString::fromLatin1(label), n);
}

// ---- the sale documents -----------------------------------------------------------------------------

void Act::scPrintDocs(int actId, fb::Transaction* transaction) {
    Act act(nullptr, transaction);
    if (!act.load(actId)) return;
    // The first pair of brackets fetches the stored prompt and the second calls it. With no prompt
    // set a default Commissioner is used, and isGiven decides whether printing goes on.
    const Commissioner commissioner = commissionerPrompt() ? commissionerPrompt()() : Commissioner{};
    if (!commissioner.isGiven()) return;
    act.printDocs(commissioner, false);
}

void Act::printDocs(const Commissioner& commissioner, bool saveFirst) {
    // The item rows of the documents are read from ACT_SUBJ by the act's id, so changes held only
    // in memory must be written first to appear there.
    if (saveFirst) save(false);
    ExcelManagerNative writer(templatePath(QStringLiteral("actDocsDEF.xlsx")));
    writer.setActiveSheet(1);
    fillDocs(writer, commissioner.name, commissioner.contract, commissioner.payPercent);
    saveAndOpen(writer,
                outputPath(QStringLiteral("act_") + getValue(aNUM).toText(), QStringLiteral("_Docs.xlsx")));
}

// Fills the labels on all sheets, then writes the items twice: sheet 1 without the fee, sheet 2
// with it. Sheet 1 is made active again at the end, so the workbook is saved in that state.
void Act::fillDocs(ExcelManagerNative& writer, const QString& name, const QString& contract,
                   float payPercent) {
    // An empty text is written as one blank, as the writer writes a missing value.
    const auto put = [&writer](const char* label, const Variant& value) {
        // Both a missing value and a text of no length count as empty; a number 0 does not, so a
        // zero total is still written as a number.
        const bool empty =
            value.isEmpty() || (value.type() == core::VarType::Text && value.toText().isEmpty());
        writer.setValueByNameAllSheets(QString::fromLatin1(label), empty ? Variant::null() : value);
    };
    const CompanyInfo company(1);
    put("DOC_DATE", core::DateTime::today().date().toString(QStringLiteral("dd.MM.yyyy")));
    put("ACT_DATE", getValue(aACT_DATE));
    put("COMPANY_NAME", company.getValue(CompanyInfo::zFULL_NM));
    put("CITY_NAME", company.getValue(CompanyInfo::zCITY_NM));
    float vat = company.VATValue;
    // A rate of 0 does more than clear the total: createDocsQuery leaves out the VAT column for it
    // on both sheets. The blocks labelled for the tax are removed to match.
    if (!company.isCompanyVATPayer) {
        vat = 0;
        writer.deleteLabeledBlocks(QStringLiteral("TOTAL_SUM_VAT"), 1, 1);
        writer.deleteLabeledBlocks(QStringLiteral("IS_VAT"), 2, 1);
    }
    const double total = subjs_->totalToSaleSum();
    put("COMMISSIONER_NAME", name);
    put("PAY_SUM", feeText(payPercent) + QStringLiteral("% плата за услуги"));
    put("COM_CONTR", contract);
    put("IS_VAT", QStringLiteral("В том числе НДС"));
    put("AGENT_NAME", TAgents::agentNameByLogin(TolvMain::VuxSecur::getLogin()));
    put("TOTAL_SUM", total);
    // Worked out from the whole total and not by adding up the rows, whose shares the server
    // computes as floating point. A total of 1000 at 20 percent gives 200.
    put("TOTAL_SUM_VAT", percentOf(total, vat));
    put("TOTAL_PAY_SUM", percentOf(total, payPercent));
    put("TOTAL_SUM_F", utl::Valuta::sumToText(total, utl::Valuta::getValutaLanguage()));

    // A fee of 0 drops the PAY column, which is how the same query serves the sheet without the
    // fee.
    const std::unique_ptr<fb::Query> sale = createDocsQuery(0, vat);
    writer.setActiveSheet(1);
    writer.outDataSet(writer.findCell(QStringLiteral("SUBJ")), *sale, false);
    const std::unique_ptr<fb::Query> withFee = createDocsQuery(payPercent, vat);
    writer.setActiveSheet(2);
    writer.outDataSet(writer.findCell(QStringLiteral("SUBJ")), *withFee, false);
    writer.setActiveSheet(1);
}

// Builds the item rows of one sheet and returns them as an open query that the caller owns. A zero
// percent removes its column from both the statement and the field list.
std::unique_ptr<fb::Query> Act::createDocsQuery(float payPercent, float vat) {
    QString sql = QStringLiteral(" select s.NAME, sa.TO_SALE_SUM/100.00 as TO_SALE_S");
    // The sum is stored in hundredths and the percent is itself a hundredth, hence the division by
    // 10000: 150000 stands for 1500.00, and at 2.5 percent gives 15 * 2.5 = 37.5. The cast keeps
    // the calculation in floating point.
    if (payPercent != 0)
        sql += QStringLiteral(", cast(sa.TO_SALE_SUM as float)/10000.00* ") + sqlNumber(payPercent) +
               QStringLiteral(" as PAY  ");
    if (vat != 0)
        sql += QStringLiteral(", cast(sa.TO_SALE_SUM as float)/10000.00* ") + sqlNumber(vat) +
               QStringLiteral(" as VAT  ");
    sql += QStringLiteral(
        " from ACT_SUBJ sa join SUBJECTS s on s.ID = sa.ID_SUBJ_CONTR where sa.ID_ACT = :ID order by sa.ID");
    std::unique_ptr<fb::Query> q = udb::createQuery(transaction_);
    q->setSql(sql);
    // The row number comes first, then the statement's columns in their order.
    q->addField(QStringLiteral("NUM"), data::DataType::Integer, 0, data::FieldKind::Calculated);
    q->addField(QStringLiteral("NAME"), data::DataType::String, 80);
    q->addField(QStringLiteral("TO_SALE_S"), data::DataType::Float);
    // These conditions must stay the same as those that built the statement, in the same order, or
    // the fields would no longer match its columns.
    if (payPercent != 0) q->addField(QStringLiteral("PAY"), data::DataType::Float);
    if (vat != 0) q->addField(QStringLiteral("VAT"), data::DataType::Float);
    // The handler must be in place before the open, so that the first rows read are already
    // calculated.
    q->onCalcFields = &Act::calcRowNumber;
    q->setParam(QStringLiteral("ID"), getValue(aID));
    q->open();
    return q;
}

}  // namespace TolvLogic
