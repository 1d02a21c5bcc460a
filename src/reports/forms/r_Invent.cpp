/*
 * Asks for a date, a branch and a pledge type and fills an Excel template with one block of items
 * per branch. The constructor builds the controls and opens both directories; a click on the print
 * button hands the choices to build. For each branch found, build copies a spare template block,
 * writes the branch into the first block still carrying its label and notes the ranges summed
 * there, which become the grand totals at the end. Labels in the template's cells steer all this:
 * a written block loses its label, so the next search finds the following one.
 */
#include "r_Invent.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "PenaltyDirectories.h"
#include "Repmgr.h"
#include "kv_FbQueryGod.h"
#include "kv_FileUtils.h"
#include "kv_Translator.h"
#include "kv_settingsFile.h"
#include "kv_xlRep.h"
#include "platform/core/Formats.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/FormBuilder.h"
#include "platform/ui/LookupCombo.h"
#include "r_InventSpreadsheet.h"
#include "u_PercCalc.h"
#include "u_filials.h"

namespace TolvReports {

namespace {

// Cell labels of the template. The others are made from them by suffix: SUBJS_GROUP_NAME and
// SUBJS_GROUP_SUM in a block, SUBJS_ALL_SUM for the grand totals.
const QString kItems = QStringLiteral("SUBJS");
const QString kGold = QStringLiteral("GOLD");
// The statement's output columns with and without the precious-metal ones: the width of an items block
// also when a branch's statement is empty.
constexpr int kItemColumnsPrecious = 10;
constexpr int kItemColumnsPlain = 7;

// Counts visible fields only. No table and a table without fields both give 0, which for an items
// block makes build fall back on the fixed width.
int visibleColumns(data::Dataset* table) {
    int count = 0;
    if (table)
        for (int i = 0; i < table->fieldCount(); ++i) count += table->field(i)->visible() ? 1 : 0;
    return count;
}

int recordsOf(data::Dataset* table) {
    return table && table->active() ? table->recordCount() : 0;
}

}  // namespace

void showInventReport(QWidget* owner) {
    TFInvent dialog(owner);
    dialog.showModal();
}

TFInvent::TFInvent(QWidget* owner)
    : ui::Form(
          QStringLiteral("FInvent"), owner,
          Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint) {
    buildLayout();
    addTexts();
    wire();
    FormShow();
}

TFInvent::~TFInvent() {
    FormDestroy();
}

void TFInvent::buildLayout() {
    const ui::FormBuilder build(*this);
    l_Date = build.make<QLabel>("l_Date");
    de_Date = build.make<ui::DateEdit>("de_Date");
    l_Filial = build.make<QLabel>("l_Filial");
    combo_Filial = build.make<ui::LookupCombo>("combo_Filial");
    combo_Filial->setMaxVisibleItems(12);
    combo_Filial->setMinimumWidth(220);
    l_SubjType = build.make<QLabel>("l_SubjType");
    combo_ZalogType = build.make<ui::LookupCombo>("combo_ZalogType");
    combo_ZalogType->setMaxVisibleItems(12);
    btn_Print = build.make<QPushButton>("btn_Print");
    btn_Cancel = build.make<QPushButton>("btn_Cancel");

    auto* grid = new QGridLayout;
    const std::pair<QLabel*, QWidget*> rows[] = {
        {l_Date, de_Date}, {l_Filial, combo_Filial}, {l_SubjType, combo_ZalogType}};
    int at = 0;
    for (const auto& [label, control] : rows) {
        label->setBuddy(control);
        grid->addWidget(label, at, 0);
        grid->addWidget(control, at++, 1);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn_Print);
    buttons->addWidget(btn_Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setTabOrder(combo_Filial, combo_ZalogType);
    setTabOrder(combo_ZalogType, btn_Print);
    setTabOrder(btn_Print, btn_Cancel);
    setTabOrder(btn_Cancel, de_Date);
}

void TFInvent::addTexts() {
    addCaption(this, "windowTitle", QStringLiteral("Инвентаризационная ведомость"),
               QStringLiteral("Інвентаризаційна відомість"));
    addCaption(l_Date, "text", QStringLiteral("Дата"), QStringLiteral("Дата"));
    addCaption(l_Filial, "text", QStringLiteral("Филиал"), QStringLiteral("Філія"));
    addCaption(l_SubjType, "text", QStringLiteral("Тип залога"), QStringLiteral("Тип застави"));
    addCaption(btn_Print, "text", QStringLiteral("OK"), QStringLiteral("Друк"));
    addCaption(btn_Cancel, "text", QStringLiteral("Отмена"), QStringLiteral("Скасувати"));
    addMessage(QStringLiteral("IDS_0"), QStringLiteral("Нет данных по запросу."),
               QStringLiteral("Немає даних за запитом."));
    addMessage(QStringLiteral("IDS_1"), QStringLiteral("Все филиалы"), QStringLiteral("Всі філії"));
    addMessage(QStringLiteral("IDS_5"), QStringLiteral("Формирование шаблона вывода"),
               QStringLiteral("Формування шаблону виведення"));
    addMessage(QStringLiteral("IDS_7"), QStringLiteral("Вывод данных по филиалу"),
               QStringLiteral("Виведення даних за філією"));
    addMessage(QStringLiteral("IDS_10"), QStringLiteral("Вывод данных"), QStringLiteral("Виведення даних"));
    applyLanguage();
    // The special row carries key 0, which build and the branch query read as all branches;
    // FormShow preselects it.
    const bool ukrainian = language() == ui::kLanguageUkrainian;
    combo_Filial->setSpecialRow(ukrainian ? QStringLiteral("<всі філії>") : QStringLiteral("<все филиалы>"),
                                0);
}

void TFInvent::wire() {
    setDefaultButton(btn_Print);
    setCancelButton(btn_Cancel);
    connect(btn_Print, &QPushButton::clicked, this, [this] {
        // Closing belongs to the guarded step: an exception from btn_PrintClick skips
        // setModalResult, so the dialog stays open. Finding no data does not throw, so the dialog
        // closes after that warning.
        ui::runGuarded([this] {
            btn_PrintClick();
            setModalResult(ui::ModalResult::Ok);
        });
    });
    connect(btn_Cancel, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Cancel); });
}

void TFInvent::FormShow() {
    combo_Filial->setKeyField(QStringLiteral("id"));
    combo_Filial->setListField(QStringLiteral("FILIAL"));
    combo_Filial->setKeyValue(0);
    filialsDir = std::make_unique<TolvLogic::FilialsDir>();
    combo_Filial->setListSource(filialsDir->getDataSet());
    filialsDir->open();
    combo_Filial->setKeyValue(0);
    combo_ZalogType->setKeyField(QStringLiteral("ID"));
    combo_ZalogType->setListField(QStringLiteral("NAME"));
    depositTypes = std::make_unique<TolvLogic::TDepositTypes>();
    combo_ZalogType->setListSource(depositTypes->getDataSet());
    depositTypes->open();
    data::Dataset* types = depositTypes->getDataSet();
    types->first();
    if (!types->eof()) combo_ZalogType->setKeyValue(types->fieldByName(QStringLiteral("ID")).value());
    de_Date->setDate(core::DateTime::today());
}

// Detaches the combos before freeing the directories whose datasets they show. The combos are
// child widgets, deleted only later by the base class, so otherwise they would outlive their
// lists.
void TFInvent::FormDestroy() {
    if (combo_Filial) combo_Filial->setListSource(nullptr);
    if (combo_ZalogType) combo_ZalogType->setListSource(nullptr);
    filialsDir.reset();
    depositTypes.reset();
}

void TFInvent::btn_PrintClick() {
    const core::Variant branch = combo_Filial->keyValue();
    const core::Variant type = combo_ZalogType->keyValue();
    // An empty key becomes 0, no restriction. The returned path is dropped, as build has by then
    // opened the workbook or shown the warning.
    build(branch.isEmpty() ? 0 : branch.toInt(), type.isEmpty() ? 0 : type.toInt(), de_Date->date());
}

QString TFInvent::groupName(int filialId) {
    return QStringLiteral("Филиал ") + QString::number(TolvLogic::FilialsDir::scGetFilialNumber(filialId)) +
           QStringLiteral(" - ") + TolvLogic::FilialsDir::scGetFilialName(filialId);
}

// All types together count as gold, since they can include precious metal. The answer settles the
// template, the fallback width and whether assay summaries are made at all.
bool TFInvent::isGoldTemplate(int subjType) const {
    return subjType == 0 || TolvLogic::TDepositTypes::scIsGold(subjType);
}

// Finds the branches with at least one fitting contract. A key of 0 makes its own condition true
// for every row. The join gives one row per deposit, hence the distinct; NUMBER is selected as
// well because the sort uses it.
std::vector<int> TFInvent::getFilialIds(int filialId, int subjType, core::DateTime date) {
    // Branches in ascending number, so the workbook lists them as the branch directory does.
    ufb::AutoQuery q(
        QStringLiteral(" select distinct PC.FILIAL_ID, DF.NUMBER from PENALTY_CONTRACTS PC "
                       "left join PENALTY_DEPOSITS PD on PD.CONTRACT_ID=PC.CONTRACT_ID "
                       "left join DIR_FILIAL DF on DF.ID=PC.FILIAL_ID "
                       "where (PC.FILIAL_ID=:ID_FILIAL or 0=:ID_FILIAL) "
                       "and (PD.DEPOSIT_TYPE=:ID_SUBJ_TYPE or 0=:ID_SUBJ_TYPE) "
                       "and (((PC.CONTRACT_STATE=0 or PC.CONTRACT_STATE=3) and PC.CONTRACT_DATE <= :DATA) "
                       "or ((PC.CONTRACT_STATE=1 or PC.CONTRACT_STATE=2) and PC.CONTRACT_CLOSE >= :DATA)) "
                       "order by DF.NUMBER, PC.FILIAL_ID"),
        nullptr);
    q->setParam(QStringLiteral("ID_FILIAL"), filialId);
    q->setParam(QStringLiteral("DATA"), date.datePart());
    q->setParam(QStringLiteral("ID_SUBJ_TYPE"), subjType);
    q->open();
    q->fetchAll();
    std::vector<int> ids;
    for (q->first(); !q->eof(); q->next())
        ids.push_back(q->fieldByName(QStringLiteral("FILIAL_ID")).asInteger());
    return ids;
}

// Takes the branches one by one, and the order within a pass matters: calculate, copy the spare
// block, then write. The time of day is cut off first, so all steps below work with the same
// midnight. With no branch found it returns before the template is opened, and no file is made.
QString TFInvent::build(int filialId, int subjType, core::DateTime date) {
    TolvLogic::PercCalc::scClearCache(-1);
    date = date.datePart();
    const std::vector<int> ids = getFilialIds(filialId, subjType, date);
    const int n = static_cast<int>(ids.size());
    if (n == 0) {
        ui::showWarning(message(QStringLiteral("IDS_0")));
        return {};
    }
    const bool gold = isGoldTemplate(subjType);
    templateName = gold ? QStringLiteral("inventRegisterGold") : QStringLiteral("inventRegister");
    ExcelReport::ExcelManagerNative xl(reportTemplatePath(getTemplateName() + QStringLiteral(".xlsx")));
    std::unique_ptr<ui::ProgressWindow> progress = ui::createProgressWindow(this);

    xl.setCellValueByName(QStringLiteral("SUBJ_DATE"), core::dateToStr(date), false);
    xl.setCellValueByName(
        QStringLiteral("SUBJ_TYPE"),
        subjType == 0 ? QStringLiteral("все типы") : TolvLogic::TDepositTypes::scGetName(subjType), false);
    RangeMap ranges;
    // Adds up the branches' credits key by key for the summary over all branches, which has no
    // statement of its own to take them from.
    std::map<QString, double> allCredits;
    const int itemColumns = gold ? kItemColumnsPrecious : kItemColumnsPlain;
    for (int i = 0; i < n; ++i) {
        const QString group = groupName(ids[i]);
        progress->initPercent(TolvLogic::filialTable("field.FILIAL") + u' ' +
                                  QString::number(TolvLogic::FilialsDir::scGetFilialNumber(ids[i])) +
                                  QStringLiteral(" - ") + TolvLogic::FilialsDir::scGetFilialName(ids[i]),
                              gold && n > 1 ? n : n - 1, true, 2);
        Invent statement(ids[i], subjType, date, progress.get());
        progress->setPosition2(0);
        std::unique_ptr<InventSpreadsheet> summary;
        if (gold) {
            summary = std::make_unique<InventSpreadsheet>(ids[i], date, &statement.getProbCredits(),
                                                          progress.get());
            addProbSums(statement.getProbCredits(), allCredits);
        }
        progress->setPosition2(0);
        progress->initPercent2(message(QStringLiteral("IDS_5")), 1, 1);
        // The template's block serves one branch, so each branch but the last makes room for its
        // successor. This must precede outGroup, which uses up the label appendTemplateBlock looks
        // for.
        if (i < n - 1) {
            // An empty statement has no columns; its block is as wide as the template's.
            const int width = visibleColumns(statement.getDataSet());
            appendTemplateBlock(xl, kItems, width > 0 ? width : itemColumns);
            if (summary) {
                // The first branch adds two gold blocks, one of them for the summary over all
                // branches. With 3 branches the copies are 2, 1 and 0; with the template's own
                // block that makes 4.
                const int copies = i == 0 && n > 1 ? 2 : 1;
                for (int k = 0; k < copies; ++k)
                    appendTemplateBlock(xl, kGold, visibleColumns(summary->getDataSet()));
            }
        }
        progress->step2();
        progress->setPosition2(0);
        progress->initPercent2(message(QStringLiteral("IDS_7")), 1, 1);
        // Only items collect their ranges; the gold blocks pass null, so their sums enter no grand
        // total.
        outGroup(xl, kItems, statement.getDataSet(), group, &ranges);
        if (summary) outGroup(xl, kGold, summary->getDataSet(), group, nullptr);
        summary.reset();
        progress->step2();
        progress->setPosition2(0);
        progress->step();
    }
    // The one gold block left over is the extra copy from the first pass. With a single branch
    // this summary would only repeat the branch's own, so none is written.
    if (gold && n > 1) {
        progress->initPercent(message(QStringLiteral("IDS_1")), n, true, 2);
        InventSpreadsheet summary(0, date, &allCredits, progress.get());
        progress->initPercent2(message(QStringLiteral("IDS_10")), 1, 1);
        outGroup(xl, kGold, summary.getDataSet(), QStringLiteral("Все филиалы"), nullptr);
        progress->complete2();
    }
    outAllSums(xl, kItems, ranges);
    const QString folder = utl::SettingsFile::workbookDir();
    const QString output =
        QDir(folder).filePath(getTemplateName() + ExcelReport::fileTimeStamp() + QStringLiteral(".xlsx"));
    xl.save(output, false);
    progress.reset();
    FileUtils::WinExec(output);
    return output;
}

// Copies the label's row with the rows directly above and below it to the place just beneath them.
// With the label in A10 and 7 columns, A9 to H11 is copied to row 12 onwards. Without the label
// nothing happens.
void TFInvent::appendTemplateBlock(ExcelReport::ExcelManagerNative& xl, const QString& label, int columns) {
    const ExcelReport::CellAdrSN at = xl.getCellAdr(label);
    if (at.isUndefined()) return;
    const int r = at.row();
    // Reckoned from the first letter alone, so a block must start and end within columns A to Z: B
    // plus 10 gives L. As both ends are copied, the block is one column wider than the count.
    const QString last(QChar(at.letters().at(0).unicode() + columns));
    xl.insertRows(r + 1, 3);
    xl.copyRange(1, ExcelReport::CellAdrSN(at.letters(), r - 1), ExcelReport::CellAdrSN(last, r + 1), r + 2,
                 xl.activeSheetIndex(), xl.activeSheetIndex());
}

// Fills the first block still carrying the label, then replaces its sum labels one by one. Each
// search finds a remaining label, and writing over it lets the next search move on. Without the
// label nothing is written, not even the group name.
void TFInvent::outGroup(ExcelReport::ExcelManagerNative& xl, const QString& label, data::Dataset* table,
                        const QString& group, RangeMap* ranges) {
    const QString address = xl.findCell(label);
    if (address.isEmpty()) return;
    xl.setCellValueByName(label + QStringLiteral("_GROUP_NAME"), group, false);
    const int k = recordsOf(table);
    // A block without rows gives up its label, so that the next group's rows go to the next block, and
    // its sums are 0: a range over no rows would take in the sum's own cell.
    if (k == 0)
        xl.setCellValue(address, QString());
    else
        xl.outDataSet(address, *table, false);
    const QString sumLabel = label + QStringLiteral("_GROUP_SUM");
    int firstRow = -1;
    for (;;) {
        const QString cell = xl.findCell(sumLabel);
        if (cell.isEmpty()) break;
        QString c;
        int r = 0;
        ExcelReport::splitCellAddress(cell, c, r);
        if (firstRow < 0) firstRow = r;
        // The sum labels of one block share a row; one on another row belongs to a later group's
        // block and is left for that call.
        if (r != firstRow) break;
        if (k == 0) {
            xl.setCellValue(cell, 0);
            continue;
        }
        // The sum's row is looked up after the output, when the k rows lie directly above it: with
        // k = 4 and the sum in F15 the range is F11:F14.
        const QString range = c + QString::number(r - k) + u':' + c + QString::number(r - 1);
        xl.setCellFormula(QStringLiteral("$") + c + QStringLiteral("$") + QString::number(r),
                          QStringLiteral("SUM(") + range + u')');
        if (ranges) {
            // Strings a column's ranges together: a second group turns F11:F14 into
            // F11:F14;F18:F19. Empty groups never get here and add nothing.
            QString& joined = (*ranges)[c];
            joined = joined.isEmpty() ? range : joined + u';' + range;
        }
    }
}

void TFInvent::addProbSums(const std::map<QString, double>& branch, std::map<QString, double>& all) {
    for (const auto& [key, credit] : branch) all[key] += credit;
}

// Must run after the last group, when the ranges are complete. The loop ends only because each
// pass overwrites the label it has found.
void TFInvent::outAllSums(ExcelReport::ExcelManagerNative& xl, const QString& label, const RangeMap& ranges) {
    const QString sumLabel = label + QStringLiteral("_ALL_SUM");
    for (QString cell = xl.findCell(sumLabel); !cell.isEmpty(); cell = xl.findCell(sumLabel)) {
        QString c;
        int r = 0;
        ExcelReport::splitCellAddress(cell, c, r);
        const auto found = ranges.find(c);
        // A column without a group range has nothing to add up; the label goes all the same.
        if (found == ranges.end())
            xl.setCellValue(cell, 0);
        else
            xl.setCellFormula(cell, QStringLiteral("SUM(") + found->second + u')');
    }
}

}  // namespace TolvReports
