/*
 * Fills an Excel template with one block per active branch and saves the result as a new workbook.
 * build() takes the branches from getFilialIds(), and for each pass copies the unfilled block
 * below itself with appendTemplateBlock(), writes the remainders and hands the day table to
 * outGroup(). Cells are found by label, and a filled label gives way to its value, so the next
 * pass lands on the copy beneath. A block must therefore be copied before anything of its own is
 * written into it.
 */
#include "ReportSpreadSheet.h"

#include <QDir>
#include <memory>

#include "Repmgr.h"
#include "kv_FbQueryGod.h"
#include "kv_FileUtils.h"
#include "kv_settingsFile.h"
#include "kv_xlRep.h"
#include "platform/core/Formats.h"
#include "platform/data/Dataset.h"
#include "platform/dialogs/Dialogs.h"
#include "r_FilialSpreadsheet.h"
#include "r_InventSpreadsheet.h"
#include "u_PercCalc.h"
#include "u_filials.h"

using TolvReports::inventText;

namespace {

// Marks the first cell of the day table; outGroup() derives the labels DATA_GROUP_NAME and
// DATA_GROUP_SUM from it, so the template must use the same stem for all three.
const QString kData = QStringLiteral("DATA");

QString branchCaption(int filialId) {
    return QString::number(TolvLogic::FilialsDir::scGetFilialNumber(filialId)) + QStringLiteral(" - ") +
           TolvLogic::FilialsDir::scGetFilialName(filialId);
}

}  // namespace

// Times of day are dropped, so the period is held as whole days.
ReportSpreadSheet::ReportSpreadSheet(int filialId, core::DateTime beginDate, core::DateTime endDate)
    : filialId(filialId), beginDate(beginDate.datePart()), endDate(endDate.datePart()) {}

ReportSpreadSheet::~ReportSpreadSheet() = default;

// A filialId of 0 switches the branch condition off. The left join keeps contracts that have no
// operations, and distinct folds the many operation rows of a contract back into one row per
// branch. A contract counts when it was concluded, closed or had an operation within the period,
// both end days included.
bool ReportSpreadSheet::getFilialIds(std::vector<int>& ids) {
    // Branches in ascending number, as the branch directory lists them.
    ufb::AutoQuery q(QStringLiteral(" select distinct PC.FILIAL_ID, DF.NUMBER from PENALTY_CONTRACTS PC "
                                    "left join PENALTY_OPERATIONS PO on PO.DEPOSIT_ID=PC.CONTRACT_ID "
                                    "left join DIR_FILIAL DF on DF.ID=PC.FILIAL_ID "
                                    "where (PC.FILIAL_ID=:ID_FILIAL or 0=:ID_FILIAL) and ("
                                    "(PC.CONTRACT_DATE between :BEG_DATE and :END_DATE) "
                                    "or (PC.CONTRACT_CLOSE between :BEG_DATE and :END_DATE) "
                                    "or (PO.OP_DATE between :BEG_DATE and :END_DATE)) "
                                    "order by DF.NUMBER, PC.FILIAL_ID"),
                     nullptr);
    q->setParam(QStringLiteral("ID_FILIAL"), filialId);
    q->setParam(QStringLiteral("BEG_DATE"), beginDate);
    q->setParam(QStringLiteral("END_DATE"), endDate);
    q->open();
    q->fetchAll();
    for (q->first(); !q->eof(); q->next())
        ids.push_back(q->fieldByName(QStringLiteral("FILIAL_ID")).asInteger());
    return !ids.empty();
}

QString ReportSpreadSheet::build() {
    TolvLogic::PercCalc::scClearCache(-1);
    std::vector<int> ids;
    if (!getFilialIds(ids)) {
        ui::showWarning(inventText("r_FilialSpreadsheet.Spreadsheet.MsgDlg"));
        return {};
    }
    const int n = static_cast<int>(ids.size());
    ExcelReport::ExcelManagerNative xl(
        TolvReports::reportTemplatePath(templateName + QStringLiteral(".xlsx")));
    std::unique_ptr<ui::ProgressWindow> progress = ui::createProgressWindow();
    // Written before any block is copied, so that labels of them inside a block give every copy the dates.
    xl.setCellValueByName(QStringLiteral("BEGIN_DATE"), core::dateToStr(beginDate), false);
    xl.setCellValueByName(QStringLiteral("END_DATE"), core::dateToStr(endDate), false);
    // One branch needs one pass; several get an extra pass for the block over all of them. With 3
    // branches there are 4 passes, and pass 3 runs with branch 0.
    const int passes = n > 1 ? n + 1 : n;
    for (int i = 0; i < passes; ++i) {
        const bool all = i == n;
        const int branch = all ? 0 : ids[i];
        const QString caption = all ? inventText("r_Invent.SpreadSheet.PrgBar7")
                                    : TolvLogic::filialTable("field.FILIAL") + u' ' + branchCaption(branch);
        if (i == 0)
            progress->init(caption, passes, true);
        else
            progress->step(caption);
        progress->initPercent2(inventText("r_FilialSpreadsheet.Spreadsheet.PrgBar1"), 10, 1);
        // The opening remainders are asked for the day before the period: for 1 to 31 March, the
        // last day of February.
        FilialsRemainders remainders(branch, beginDate.addDays(-1), endDate, progress.get());
        FilialSpreadsheet days(branch, beginDate, endDate, progress.get());
        progress->setPosition2(0);
        progress->initPercent2(inventText("r_FilialSpreadsheet.Spreadsheet.PrgBar2"), 10, 1);
        // The copy is taken while this block still holds its labels. The last pass makes none, so
        // 3 branches make 3 copies and end with exactly 4 blocks.
        if (n > 1 && i < n) {
            int columns = 0;
            for (int c = 0; c < days.getDataSet()->fieldCount(); ++c)
                columns += days.getDataSet()->field(c)->visible() ? 1 : 0;
            appendTemplateBlock(xl, kData, columns, 5, 5);
        }
        progress->step2();
        const std::pair<const char*, core::Variant> values[] = {
            {"BEGIN_COUNT", remainders.getContractCount(true)},
            {"BEGIN_CREDIT", remainders.getCredit(true)},
            {"BEGIN_PRICE", remainders.getPrice(true)},
            {"END_COUNT", remainders.getContractCount(false)},
            {"END_CREDIT", remainders.getCredit(false)},
            {"END_PRICE", remainders.getPrice(false)}};
        for (const auto& [label, value] : values)
            xl.setCellValueByName(QString::fromLatin1(label), value, false);
        progress->setPosition2(0);
        progress->initPercent2(inventText("r_FilialSpreadsheet.Spreadsheet.PrgBar3"), 10, 1);
        outGroup(xl, kData, days.getDataSet(),
                 all ? QStringLiteral("Все филиалы") : QStringLiteral("Филиал ") + branchCaption(branch));
        progress->complete2();
    }
    const QString folder = utl::SettingsFile::workbookDir();
    const QString output =
        QDir(folder).filePath(templateName + ExcelReport::fileTimeStamp() + QStringLiteral(".xlsx"));
    xl.save(output, false);
    // The progress window goes away before the workbook is opened over the program.
    progress.reset();
    FileUtils::WinExec(output);
    return output;
}

void ReportSpreadSheet::appendTemplateBlock(ExcelReport::ExcelManagerNative& xl, const QString& label,
                                            int columns, int above, int below) {
    // The label's row is the anchor: with DATA in row 10 and 5 rows above and below, rows 5 to 15
    // are copied to row 16, and 11 rows are inserted to make room for them.
    const ExcelReport::CellAdrSN at = xl.getCellAdr(label);
    if (at.isUndefined()) return;
    const int r = at.row();
    // The right edge is counted from the first column letter: B with 6 visible columns gives H.
    // The arithmetic works on one letter, so the block has to end by column Z.
    const QString last(QChar(at.letters().at(0).unicode() + columns));
    xl.insertRows(r + below, above + below + 1);
    xl.copyRange(1, ExcelReport::CellAdrSN(at.letters(), r - above), ExcelReport::CellAdrSN(last, r + below),
                 r + below + 1, xl.activeSheetIndex(), xl.activeSheetIndex());
}

void ReportSpreadSheet::outGroup(ExcelReport::ExcelManagerNative& xl, const QString& label,
                                 data::Dataset* table, const QString& group) {
    // The address is taken before the rows go in; a sheet without the label is left untouched.
    const QString address = xl.findCell(label);
    if (address.isEmpty()) return;
    xl.setCellValueByName(label + QStringLiteral("_GROUP_NAME"), group, false);
    xl.outDataSet(address, *table, false);
    const int k = table->recordCount();
    const QString sumLabel = label + QStringLiteral("_GROUP_SUM");
    int firstRow = -1;
    // Writing the formula replaces the label, so each search returns the next one. The first hit
    // fixes the total row; a hit in another row belongs to the copied block below and ends the
    // loop, leaving that label for its own pass.
    for (QString cell = xl.findCell(sumLabel); !cell.isEmpty(); cell = xl.findCell(sumLabel)) {
        QString c;
        int r = 0;
        ExcelReport::splitCellAddress(cell, c, r);
        if (firstRow < 0) firstRow = r;
        if (r != firstRow) break;
        // The records stand directly above the total row: with 3 records and the label in C14 the
        // formula is SUM(C11:C13).
        xl.setCellFormula(
            QStringLiteral("$") + c + QStringLiteral("$") + QString::number(r),
            QStringLiteral("SUM(") + c + QString::number(r - k) + u':' + c + QString::number(r - 1) + u')');
    }
}
