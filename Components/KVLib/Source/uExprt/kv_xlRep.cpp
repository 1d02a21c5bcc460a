/*
 * Fills spreadsheet templates by finding cells that hold label texts and writing values, rows or
 * formulas over them. Addresses travel as texts like "$B$5" or as CellAdrSN, both 1-based, and
 * become the workbook's 0-based numbers just before it is called. Cell operations work on the
 * sheet that activeSheet_ points to, so methods that walk all sheets move it and put it back.
 * Block output keeps one order: insert rows, copy the template cells into them, then write the
 * values. Writing over a label consumes it, and outGroupedQuery relies on that to step from one
 * group's block to the next.
 */
#include "kv_xlRep.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>

#include "kv_DateUtl.h"
#include "kv_Exception.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_FileUtils.h"
#include "kv_Money100.h"
#include "kv_Money100Field.h"
#include "kv_Translator.h"
#include "platform/data/Dataset.h"
#include "platform/fb/Query.h"
#include "platform/xlsx/Workbook.h"

namespace ExcelReport {

// A CellAdrSN holds this as its letters until an address is set, and isUndefined compares with it,
// so it must differ from any real column letters.
const QString cellUndefinedName = QStringLiteral("CELL_UNDEFINED");

namespace {

QString tr(const char* key, const QString& defaultText) {
    return KVLibTranslator::instance().translate(QString::fromLatin1(key), defaultText);
}

// The line number comes in as an argument because __LINE__ has to be expanded where the exception
// is raised; here it would give the same number for each caller.
QString trailer(const char* function, int line) {
    return utl::placeTrailer(QString::fromLatin1(function), QStringLiteral("kv_xlRep.cpp"), line);
}

QString templateError() {
    return tr("kv_xlRep.ExcelManagerNative.ExcelManagerNative.Exception",
              QStringLiteral("Файл шаблона для отчёта не найден либо повреждён"));
}

// "yyyy-MM-dd" as QDate::toString gives it, written by hand for the years of four digits: a large
// export writes a date for every row, and the general formatter took a tenth of the export.
QString isoDate(const QDate& date) {
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    // An invalid date leaves no usable digits, and a year outside 1 to 9999 does not fit four
    // places, so both go to the general formatter.
    if (!date.isValid() || year < 1 || year > 9999) return date.toString(QStringLiteral("yyyy-MM-dd"));
    // Each place is cut out by integer division: 2024 gives 2024/1000 = 2, 20 % 10 = 0, 202 % 10 =
    // 2 and 4. Month and day are below 100, so their tens need no remainder.
    const char16_t text[] = {char16_t(u'0' + year / 1000),
                             char16_t(u'0' + year / 100 % 10),
                             char16_t(u'0' + year / 10 % 10),
                             char16_t(u'0' + year % 10),
                             u'-',
                             char16_t(u'0' + month / 10),
                             char16_t(u'0' + month % 10),
                             u'-',
                             char16_t(u'0' + day / 10),
                             char16_t(u'0' + day % 10)};
    // The array has no terminating zero, so its length of ten has to be passed; QChar has the
    // layout of one UTF-16 unit, which permits the cast.
    return QString(reinterpret_cast<const QChar*>(text), std::size(text));
}

// Turns any standard exception of the load into the one translated text, so callers need not tell
// a missing file from a damaged one. It returns a new workbook and touches no existing one.
std::unique_ptr<xlsx::Workbook> loadTemplate(const QString& path) {
    try {
        return xlsx::Workbook::load(path);
    } catch (const std::exception&) {
        throw core::Exception(templateError());
    }
}

// 0-based position of an address text.
void position(const QString& address, int& row, int& column) {
    QString letters;
    splitCellAddress(address, letters, row);
    // Both numbers drop by one for the workbook: "$C$7" becomes row 6, column 2.
    --row;
    column = colIndexOf(letters) - 1;
}

}  // namespace

// Reads letters as base-26 digits running from 1 to 26, with no zero: "AB" is 1 * 26 + 2 = 28.
// Empty text gives 0, which is no column, and lower case counts as upper.
int colIndexOf(const QString& lettersIn) {
    const QString letters = lettersIn.toUpper();
    if (letters.isEmpty()) return 0;
    const auto place = [](QChar c) { return c.unicode() - 'A' + 1; };
    if (letters.size() == 2) return place(letters[0]) * 26 + place(letters[1]);
    return place(letters[0]);
}

QString colLettersOf(int number) {
    // One is subtracted before dividing because the digits have no zero: 26 gives r = 26, q = 1
    // and so "Z", while 27 gives r = 1, q = 2 and so "AA". The leading letter is thus q - 1,
    // present only when q is above 1.
    const int r = (number - 1) % 26 + 1, q = (number - 1) / 26 + 1;
    QString s(QChar('A' + r - 1));
    if (q > 1) s.prepend(QChar('A' + q - 2));
    return s;
}

void splitCellAddress(const QString& address, QString& letters, int& row) {
    // The lazy group stops at the second dollar sign, so only the letters between the two signs
    // are taken.
    static const QRegularExpression lettersRe(QStringLiteral("^\\$(.*?)\\$"));
    static const QRegularExpression rowRe(QStringLiteral("(\\d+)$"));
    letters = lettersRe.match(address).captured(1);
    // An address of another form fails here, as any text that is no integer does.
    row = core::Variant(rowRe.match(address).captured(1)).toInt();
}

QString fileTimeStamp() {
    return utl::DateUtl::dateTimeStamp(core::DateTime(), true);
}

CellAdrSN::CellAdrSN(const QString& address) {
    splitCellAddress(address, letters_, row_);
}

// Empty text is what findCell returns for a missing label; here it becomes an undefined address
// instead of the conversion error that splitting it would raise.
CellAdrSN CellAdrSN::fromString(const QString& address) {
    return address.isEmpty() ? CellAdrSN() : CellAdrSN(address);
}

// An undefined address also gives a text, "$CELL_UNDEFINED$0", so callers that need a real cell
// have to ask isUndefined first.
QString CellAdrSN::toString() const {
    return QLatin1Char('$') + letters_ + QLatin1Char('$') + QString::number(row_);
}

// Goes through the column number, so a shift may cross from one letter to two: "$Z$5" moved by one
// column and two rows is "$AA$7". The result must stay within columns 1 to 702, the range
// colLettersOf can spell.
CellAdrSN CellAdrSN::offset(int columns, int rows) const {
    return CellAdrSN(colLettersOf(colIndex() + columns), row_ + rows);
}

// ---- ExcelManager ----

ExcelManager::~ExcelManager() = default;

// FieldValueOutType is one setting for the whole manager, so it has to be chosen before a data set
// is written; a number other than 0 or 1 raises an exception at the first field.
core::Variant ExcelManager::sValue(const data::Field& field) const {
    switch (FieldValueOutType) {
        case 0:
            return sValueVar(field);
        case 1:
            return field.text();
        default:
            throw core::Exception(
                tr("kv_xlRep.ExcelManager.sValue.Exception", QStringLiteral("Неизвестное значение")) +
                QStringLiteral(" FieldValueOutType") + trailer("ExcelManager::sValue", __LINE__));
    }
}

// The order of the tests matters: unassigned and null values leave before any conversion to a
// number, and the field's class is asked before the value's type, so that money fields get their
// own rounding or scaling instead of going out as plain numbers.
core::Variant ExcelManager::sValueVar(const data::Field& field) {
    const core::Variant v = field.value();
    if (v.isUnassigned())
        throw core::Exception(QStringLiteral("ExcelManager::sValueVar) - The variant is Unassigned"));
    // Null becomes empty text, so writing it still replaces a label or a template text in the
    // cell.
    if (v.isNull()) return QString();
    if (dynamic_cast<const ufb::TFloatFieldExt*>(&field)) {
        // Rounds to two decimals by way of whole cents: 2.125 becomes 212.5, then 212, and is
        // written as 2.12.
        const double cents = std::nearbyint(v.toDouble() * 100.0);  // the process rounds halves to even
        return core::Currency::fromDouble(cents / 100.0);
    }
    if (dynamic_cast<const ufb::TMoney100Field*>(&field)) return Money100::fromHundredths(v.toDouble());
    if (v.type() == core::VarType::Bool) return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    // Only the date part goes out, as text; a time of day in the field is dropped.
    if (v.type() == core::VarType::DateTime) return isoDate(v.toDateTime().date());
    return v;
}

void ExcelManager::parseCellAddress(const QString& address, QString& letters, int& row) {
    splitCellAddress(address, letters, row);
}

// ---- ExcelManagerNative ----

ExcelManagerNative::ExcelManagerNative() : workbook_(std::make_unique<xlsx::Workbook>()) {}

ExcelManagerNative::ExcelManagerNative(const QString& templatePath) : workbook_(loadTemplate(templatePath)) {}

ExcelManagerNative::~ExcelManagerNative() = default;

void ExcelManagerNative::openTemplate(const QString& path) {
    // A failed load throws before the assignment, so the workbook opened earlier and its active
    // sheet stay as they were.
    workbook_ = loadTemplate(path);
    // The old index belonged to the replaced workbook and might lie past the new one's last sheet.
    activeSheet_ = 0;
}

xlsx::Worksheet& ExcelManagerNative::active() {
    return workbook_->sheet(activeSheet_);
}

// The path is remembered before writing, so outputFileName also names a file whose saving failed.
// The program for viewing is started only after the save has returned without an exception.
void ExcelManagerNative::save(const QString& path, bool open) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir(folder).exists()) QDir().mkdir(folder);
    outputFileName_ = path;
    workbook_->save(path);
    if (open) FileUtils::WinExec(path);
}

// Searches the active sheet only and returns an absolute 1-based address: row 4, column 1 of the
// workbook becomes "$B$5". Empty text means the label was not found.
QString ExcelManagerNative::findCell(const QString& label) {
    int row = 0, column = 0;
    if (!active().findText(label, row, column)) return {};
    return QLatin1Char('$') + colLettersOf(column + 1) + QLatin1Char('$') + QString::number(row + 1);
}

// Takes a 1-based row and opens the new rows below it, as writeRows and appendRangeCount expect. A
// count of zero or less does nothing, so callers may pass n - 1 for a single record without a
// test.
void ExcelManagerNative::insertRows(int row, int count) {
    if (count > 0) workbook_->insertRows(activeSheet_, row - 1, count);
}

void ExcelManagerNative::autoWidthCol(const QString& letters) {
    active().autoFitColumn(colIndexOf(letters) - 1);
}

void ExcelManagerNative::autoWidthCols(int first, int last) {
    for (int c = first; c <= last; ++c) active().autoFitColumn(c - 1);
}

void ExcelManagerNative::setCellValue(const QString& address, const core::Variant& value) {
    int row = 0, column = 0;
    position(address, row, column);
    active().setValue(row, column, value);
}

// The formula goes without a leading equals sign, as calcAggreg4Colum passes it.
void ExcelManagerNative::setCellFormula(const QString& address, const QString& formula) {
    int row = 0, column = 0;
    position(address, row, column);
    active().setFormula(row, column, formula);
}

// Column and row are 1-based and name the template row, which itself takes the first record. With
// row 5 and three records, two rows are inserted below 5, its cells are copied to rows 6 and 7,
// and the records fill rows 5 to 7.
void ExcelManagerNative::writeRows(int column, int row, data::Dataset& dataSet,
                                   const std::vector<data::Field*>& fields, bool autoWidth) {
    ufb::QLocatRmb place(1, dataSet, true);
    // The set is run to its end before the count is taken, and then back to the first record,
    // where the writing loop below has to start.
    dataSet.last();
    dataSet.first();
    const int n = dataSet.recordCount();
    // With no records the template row stays as it is, its label included.
    if (n == 0) return;
    insertRows(row, n - 1);
    const int v = static_cast<int>(fields.size());
    // Every new row takes the template row's cells over the written columns and one past them.
    for (int k = 1; k < n; ++k)
        workbook_->copyBlock(activeSheet_, {row - 1, column - 1, row - 1, column - 1 + v}, activeSheet_,
                             row - 1 + k, column - 1, false);
    // Values are written only after all the copies; a copy made later would put the template row's
    // content over them.
    xlsx::Worksheet& ws = active();
    for (int i = 0; !dataSet.eof(); ++i, dataSet.next())
        for (int j = 0; j < v; ++j) ws.setValue(row - 1 + i, column - 1 + j, sValue(*fields[j]));
    // Widths are fitted last, when the columns already hold the new values.
    if (autoWidth) autoWidthCols(column, column + v - 1);
}

// Takes the visible fields in the data set's own order; outDataSetFields instead takes the named
// ones in the order given, whether visible or not.
void ExcelManagerNative::outDataSet(const QString& startAddress, data::Dataset& dataSet, bool autoWidth) {
    QString letters;
    int row = 0;
    splitCellAddress(startAddress, letters, row);
    std::vector<data::Field*> fields;
    for (int i = 0; i < dataSet.fieldCount(); ++i)
        if (dataSet.field(i)->visible()) fields.push_back(dataSet.field(i));
    writeRows(colIndexOf(letters), row, dataSet, fields, autoWidth);
}

void ExcelManagerNative::outDataSetFields(const CellAdrSN& start, data::Dataset& dataSet,
                                          const std::vector<QString>& fieldNames) {
    std::vector<data::Field*> fields;
    for (const QString& name : fieldNames) fields.push_back(&dataSet.fieldByName(name));
    writeRows(start.colIndex(), start.row(), dataSet, fields, false);
}

// Writes to the label found on the active sheet and so removes the label: a second call with the
// same name reaches another cell that holds it, or none. A missing label passes silently unless
// mustExist is set.
void ExcelManagerNative::setCellValueByName(const QString& label, const core::Variant& value,
                                            bool mustExist) {
    const QString address = findCell(label);
    if (!address.isEmpty()) {
        setCellValue(address, value);
        return;
    }
    if (mustExist)
        throw core::Exception(
            QStringLiteral("Лист ") + active().name() + QLatin1Char('\n') +
            tr("kv_xlRep.ExcelManagerNative.setCellValueByName.Exception1_1", QStringLiteral("Метка")) +
            QStringLiteral(" '") + label + QStringLiteral("' ") +
            tr("kv_xlRep.ExcelManagerNative.setCellValueByName.Exception1_2",
               QStringLiteral("не найдена в шаблоне документа")) +
            trailer("ExcelManagerNative::setCellValueByName", __LINE__));
}

void ExcelManagerNative::setValueByNameAllSheets(const QString& label, const core::Variant& value) {
    // A null value is written as one blank, which still replaces the label.
    const core::Variant written = value.isNull() ? core::Variant(QStringLiteral(" ")) : value;
    const int previous = activeSheet_;
    for (int s = 0; s < workbook_->sheetCount(); ++s) {
        activeSheet_ = s;
        // The labelled cells are gathered first and each written once: a value equal to the label
        // would otherwise be found again without end.
        std::vector<QString> cells;
        xlsx::Worksheet& ws = active();
        for (int r = 0; r <= ws.lastRow(); ++r)
            for (int c = 0; c <= ws.lastColumn(); ++c)
                if (const xlsx::Cell* cell = ws.cell(r, c);
                    cell && cell->type == xlsx::Cell::Type::Text && cell->text == label)
                    cells.push_back(QLatin1Char('$') + colLettersOf(c + 1) + QLatin1Char('$') +
                                    QString::number(r + 1));
        for (const QString& address : cells) setCellValue(address, written);
    }
    // The walk moved the active sheet, and callers expect to go on with the one they had chosen.
    activeSheet_ = previous;
}

// The result is 1-based, as setActiveSheet takes it, so 0 is free to mean that no such sheet
// exists.
int ExcelManagerNative::findSheetIndx(const QString& name, bool mustExist) {
    const int index = workbook_->findSheet(name);
    if (index < 0 && mustExist)
        throw core::Exception(
            QStringLiteral("Лист ") + name +
            tr("kv_xlRep.ExcelManagerNative.findSheetIndx.Exception", QStringLiteral(" не найден")) +
            trailer("ExcelManagerNative::findSheetIndx", __LINE__));
    return index + 1;
}

// Index 0 stands for the active sheet, here and in setSheetName.
QString ExcelManagerNative::sheetName(int index) {
    return workbook_->sheet(index == 0 ? activeSheet_ : index).name();
}

void ExcelManagerNative::setSheetName(const QString& name, int index) {
    workbook_->renameSheet(index == 0 ? activeSheet_ : index, name);
}

void ExcelManagerNative::deleteSheet(int index) {
    workbook_->deleteSheet(index);
    // Sheets behind the deleted one move forward by one. With sheet 3 active, deleting sheet 1
    // makes it 2, so the same sheet stays active; if the last sheet was active and is the one
    // deleted, the sheet before it takes over.
    if (activeSheet_ > index || activeSheet_ >= workbook_->sheetCount()) --activeSheet_;
}

// Rows are 1-based, while the sheet numbers are the workbook's 0-based ones. No rows are inserted,
// so the target rows are overwritten; appendRangeCount makes room first. Each copy starts h rows
// below the previous one, and each takes one column past the end cell.
void ExcelManagerNative::copyRange(int count, const CellAdrSN& begin, const CellAdrSN& end, int destRow,
                                   int sourceSheet, int destSheet) {
    const int h = end.row() - begin.row() + 1;
    for (int i = 0; i < count; ++i, destRow += h) {
        xlsx::Worksheet& from = workbook_->sheet(sourceSheet);
        xlsx::Worksheet& to = workbook_->sheet(destSheet);
        // Row heights are set one by one, apart from the block of cells copied below.
        for (int k = 0; k < h; ++k) to.setRowHeight(destRow - 1 + k, from.rowHeight(begin.row() - 1 + k));
        workbook_->copyBlock(sourceSheet,
                             {begin.row() - 1, begin.colIndex() - 1, end.row() - 1, end.colIndex()},
                             destSheet, destRow - 1, begin.colIndex() - 1, false);
    }
}

// Adds count copies directly below the range. For rows 10 to 12 and a count of 2, h is 3, six rows
// are inserted below row 12, and the copies start at rows 13 and 16. Undefined ends are refused
// before the sheet changes.
void ExcelManagerNative::appendRangeCount(const CellAdrSN& begin, const CellAdrSN& end, int count) {
    if (begin.isUndefined())
        throw core::Exception(tr("kv_xlRep.ExcelManagerNative.appendRangeCount.Exception1",
                                 QStringLiteral("Ячейка начала диапазона копирования не определена")) +
                              trailer("ExcelManagerNative::appendRangeCount", __LINE__));
    if (end.isUndefined())
        throw core::Exception(tr("kv_xlRep.ExcelManagerNative.appendRangeCount.Exception2",
                                 QStringLiteral("Ячейка конца диапазона копирования не определена")) +
                              trailer("ExcelManagerNative::appendRangeCount", __LINE__));
    const int h = end.row() - begin.row() + 1;
    insertRows(end.row(), count * h);
    copyRange(count, begin, end, end.row() + 1, activeSheet_, activeSheet_);
}

// A label that is not found becomes an undefined address, so the other overload reports which end
// of the range is missing.
void ExcelManagerNative::appendRangeCount(const QString& beginLabel, const QString& endLabel, int count) {
    appendRangeCount(getCellAdr(beginLabel), getCellAdr(endLabel), count);
}

// Inserts no rows: the cells below or to the right must already be free. Going down, the start
// cell is first copied into each cell below it; going right, the cells keep the formats they have.
void ExcelManagerNative::outVector(const CellAdrSN& start, const std::vector<core::Variant>& values,
                                   bool down) {
    const int row = start.row() - 1, column = start.colIndex() - 1;
    // This runs before any value is written, while the start cell still holds the template
    // content; afterwards it would overwrite the values with the first one.
    if (down)
        for (size_t k = 1; k < values.size(); ++k)
            workbook_->copyBlock(activeSheet_, {row, column, row, column}, activeSheet_,
                                 row + static_cast<int>(k), column, false);
    xlsx::Worksheet& ws = active();
    for (size_t k = 0; k < values.size(); ++k) {
        // Null is written as empty text. The conditional yields a temporary, which the const
        // reference keeps alive to the end of the pass.
        const core::Variant& v = values[k].isNull() ? core::Variant(QString()) : values[k];
        if (down)
            ws.setValue(row + static_cast<int>(k), column, v);
        else
            ws.setValue(row, column + static_cast<int>(k), v);
    }
}

// Replaces the label with a sum over the count rows directly above it, so the rows have to be in
// place before the call. Kind 0, the sum, is the only one accepted, but a missing label returns
// before the kind is looked at.
void ExcelManagerNative::calcAggreg4Colum(int kind, const QString& label, int count) {
    const QString address = findCell(label);
    if (address.isEmpty()) return;
    if (kind != 0)
        throw core::Exception(tr("kv_xlRep.ExcelManagerNative.calcAggreg4Colum.Exception",
                                 QStringLiteral("Неизвестный тип агрегатной функции")) +
                              trailer("ExcelManagerNative::calcAggreg4Colum", __LINE__));
    // Over no rows the range would take in its own cell (a circular reference): the sum is 0.
    if (count <= 0) {
        setCellValue(address, 0);
        return;
    }
    QString letters;
    int row = 0;
    splitCellAddress(address, letters, row);
    // A label in B9 with a count of 3 gives SUM(B6:B8).
    setCellFormula(address, QStringLiteral("SUM(%1%2:%1%3)").arg(letters).arg(row - count).arg(row - 1));
}

// The label's cell is the top left corner of each cleared block. Rows and columns must both be at
// least 1: clearing has to remove the label, or the search would find the same cell again and the
// loop would not end.
void ExcelManagerNative::deleteLabeledBlocks(const QString& label, int rows, int columns) {
    const int previous = activeSheet_;
    for (int s = 0; s < workbook_->sheetCount(); ++s) {
        activeSheet_ = s;
        int row = 0, column = 0;
        while (active().findText(label, row, column))
            active().clear({row, column, row + rows - 1, column + columns - 1});
    }
    activeSheet_ = previous;
}

// The query text must start with "select *" and have no where or order by of its own, since both
// are appended here. One query lists the distinct group values, the template block is copied once
// per further group, and then a detail query per group fills the blocks from the top down.
void ExcelManagerNative::outGroupedQuery(const QString& name, const QString& sql, const QString& groupField,
                                         const QString& groupOrder, const QString& detailOrder,
                                         const std::vector<QString>& hiddenFields, bool header,
                                         bool numbering) {
    // Only the select list's "*" becomes the group field; a "*" elsewhere (a product, a comment) stays.
    static const QRegularExpression selectStar(QStringLiteral("^(\\s*select\\s+)\\*"),
                                               QRegularExpression::CaseInsensitiveOption);
    QString groupSql = sql;
    groupSql.replace(selectStar, QStringLiteral("\\1distinct ") + groupField + QLatin1Char(' '));
    ufb::AutoQuery groups(groupSql + QStringLiteral(" order by ") + groupOrder, nullptr);
    groups->open();
    groups->fetchAll();
    const int g = groups->recordCount();
    // Raised before the sheet is touched, so the template's labels are still whole.
    if (g == 0) throw core::Exception(QStringLiteral("По выбранному запросу нет данных."));

    const CellAdrSN label = getCellAdr(name);
    const int h = header ? 1 : 0;
    const int r = label.row();
    // A block is the optional header row, the label row and the sum row. This line adds two rows
    // per further group, and the loop adds the header rows. With the label in row 5, three groups
    // and a header, four rows go in below row 6, then one below row 6 and one below row 9, so the
    // blocks take rows 4 to 6, 7 to 9 and 10 to 12.
    insertRows(r + 1, 2 * g - 2);
    // The block spans whole used rows: the number column, every field and every sum and group-name cell.
    const int lastColumn = std::max(active().lastColumn() + 1, label.colIndex() - 1 + groups->fieldCount());
    // Blocks are copied while they still hold their labels, each from the one before it; once data
    // is written there would be no labels left to copy.
    for (int j = 0; j <= g - 2; ++j) {
        const int p = r + 1 + j * (h + 2);
        insertRows(p, h);
        workbook_->copyBlock(activeSheet_, {p - 1 - h - 1, 0, p + 1 - 1, lastColumn}, activeSheet_, p, 0,
                             true);
    }

    // Runs on across groups: a group of three records takes 1 to 3, and the next one starts at 4.
    int counter = 1;
    for (groups->first(); !groups->eof(); groups->next()) {
        const core::Variant value = groups->fieldValue(0);
        // NULL equals nothing in SQL, and a numeric group field cannot compare with '': "is null".
        const QString where = value.isNull() ? groupField + QStringLiteral(" is null")
                                             : groupField + QStringLiteral(" = '") +
                                                   udb::quoteSql(value.toText()) + QLatin1Char('\'');
        ufb::AutoQuery detail(
            sql + QStringLiteral(" where ") + where + QStringLiteral(" order by ") + detailOrder, nullptr);
        detail->open();
        detail->fetchAll();
        detail->first();
        if (header)
            for (int i = 0; i < detail->fieldCount(); ++i) {
                const data::Field* f = detail->field(i);
                const QString groupLabel =
                    name + QLatin1Char('_') + f->fieldName() + QStringLiteral("_GROUP_NAME");
                // Header labels are optional for each field. The text is that of the group's first
                // record, on which the detail query stands here.
                if (!findCell(groupLabel).isEmpty())
                    setCellValueByName(groupLabel, QLatin1Char('\'') + f->text() + QLatin1Char('\''), true);
            }
        const int n = detail->recordCount();
        // Hiding keeps a field out of the detail rows only; the header loop above reads it
        // whatever its visibility. A name the query does not return is passed over.
        for (const QString& hidden : hiddenFields)
            if (data::Field* f = detail->findField(hidden)) f->setVisible(false);
        // The first record overwrites the label, so the same search in the next pass reaches the
        // following group's block. It also inserts the rows that the numbers need, and moves the
        // sum row to just below the last record.
        outDataSet(findCell(name), *detail.get(), false);
        if (numbering) {
            std::vector<core::Variant> numbers;
            for (int k = 0; k < n; ++k) numbers.emplace_back(counter + k);
            outVector(getCellAdr(name + QStringLiteral("_NUM")), numbers, true);
            counter += n;
        }
        int firstRow = -1;
        // One row may hold several sum labels of the same name, one per summed column. Each
        // formula replaces its label, so the search moves on; a label in another row belongs to a
        // later group and ends the loop.
        for (;;) {
            const QString address = findCell(name + QStringLiteral("_GROUP_SUM"));
            if (address.isEmpty()) break;
            QString letters;
            int s = 0;
            splitCellAddress(address, letters, s);
            if (firstRow >= 0 && s != firstRow) break;
            firstRow = s;
            calcAggreg4Colum(0, name + QStringLiteral("_GROUP_SUM"), n);
        }
    }
}

}  // namespace ExcelReport
