/*
 * Keeps a spreadsheet package in memory as sheets of sparse rows, edits it and writes it back.
 * Reading turns the package into cells but keeps the workbook, relationship, content type and
 * style XML as documents, which later edits change in place and saving writes out again. Cells
 * hold style indices into the one style table that all sheets reach through their workbook. Edits
 * that rename sheets or move rows also rewrite the formulas and defined names that refer to them.
 * Saving brings the kept XML up to date first, then streams the sheets and, last, the strings they
 * gathered.
 */
#include "platform/xlsx/Workbook.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "platform/xlsx/Formula.h"
#include "platform/xlsx/SheetXml.h"
#include "platform/xlsx/Styles.h"
#include "platform/xlsx/Xml.h"

namespace xlsx {

using xml::child;
using xml::children;
using xml::folderOf;
using xml::numberText;
using xml::relsOf;
using xml::resolveTarget;
using xml::tagLike;

namespace {

// The parts of a new workbook with one empty sheet.
const char* const kEmptyTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
    R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
    R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
    R"(</Types>)";
const char* const kRootRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
    R"(</Relationships>)";
// The sheet's r:id must match a relationship Id in kWorkbookRels, since read() finds the sheet's
// part through it.
const char* const kWorkbook =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<bookViews><workbookView activeTab="0"/></bookViews>)"
    R"(<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>)";
const char* const kWorkbookRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(</Relationships>)";
const char* const kSheet =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheetData/></worksheet>)";
// The single xf in cellXfs makes style 0 valid and gives Styles::withDateFormat() an entry to
// copy.
const char* const kStyles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>)"
    R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)"
    R"(</styleSheet>)";

}  // namespace

// ---- RowCells ----

namespace {
// Compares a cell with a bare column number, so a search needs no dummy cell.
bool columnBefore(const RowCells::value_type& cell, int column) {
    return cell.first < column;
}
}  // namespace

// Needs cells_ sorted by column, which operator[] maintains. The result is the first cell at or
// right of the column: with cells in 1, 4 and 7, asking for 5 gives the cell in 7, and asking for
// 8 gives the end.
RowCells::iterator RowCells::lower_bound(int column) {
    return std::lower_bound(cells_.begin(), cells_.end(), column, columnBefore);
}

RowCells::const_iterator RowCells::lower_bound(int column) const {
    return std::lower_bound(cells_.begin(), cells_.end(), column, columnBefore);
}

// The lower bound may be a cell further right, so its column is compared before it counts as
// found.
RowCells::iterator RowCells::find(int column) {
    const auto it = lower_bound(column);
    return it != cells_.end() && it->first == column ? it : cells_.end();
}

RowCells::const_iterator RowCells::find(int column) const {
    const auto it = lower_bound(column);
    return it != cells_.end() && it->first == column ? it : cells_.end();
}

// Returns the cell of the column and makes an empty one if there is none. An insertion can move
// the row's other cells in memory, so a reference or iterator taken earlier must not be used after
// it.
Cell& RowCells::operator[](int column) {
    // Left to right, the usual order, appends.
    if (cells_.empty() || cells_.back().first < column) return cells_.emplace_back(column, Cell()).second;
    // Inserting at the lower bound keeps the columns sorted and unique: column 3 added to 1, 4 and
    // 7 lands before 4.
    const auto it = lower_bound(column);
    if (it != cells_.end() && it->first == column) return it->second;
    return cells_.emplace(it, column, Cell())->second;
}

// ---- Worksheet ----

int Worksheet::lastRow() const {
    // Rows that hold only a height have no cells and are passed over. Cells emptied by clear()
    // still exist and do count.
    for (auto it = rows_.rbegin(); it != rows_.rend(); ++it)
        if (!it->second.cells.empty()) return it->first;
    return -1;
}

int Worksheet::lastColumn() const {
    // Cells are sorted, so the last one of each row has its highest column. The result stays -1 if
    // no row has cells.
    int last = -1;
    for (const auto& [r, info] : rows_)
        if (!info.cells.empty()) last = std::max(last, info.cells.rbegin()->first);
    return last;
}

// Looks up without creating anything, so the reading methods leave the sheet as it was. Null means
// that no cell is stored there, which differs from a stored cell of type Blank.
const Cell* Worksheet::cell(int row, int column) const {
    const auto r = rows_.find(row);
    if (r == rows_.end()) return nullptr;
    const auto c = r->second.cells.find(column);
    return c == r->second.cells.end() ? nullptr : &c->second;
}

void Worksheet::requireFinite(double number, int row, int column) const {
    // Readers refuse the whole file for one "nan" or "inf".
    if (!std::isfinite(number))
        throw Error(QStringLiteral("Ячейка %1 листа «%2»: значение %3 не является конечным числом")
                        .arg(cellName(row, column), name_, QString::number(number)));
}

// Makes the row and the cell if they are missing, so it is meant for writing; readers go through
// cell(). The reference holds only until another cell is inserted in the same row.
Cell& Worksheet::at(int row, int column) {
    return rows_[row].cells[column];
}

QString Worksheet::text(int row, int column) const {
    const Cell* c = cell(row, column);
    if (!c) return {};
    // The type alone decides which field counts. A cell given a formula by setFormula() is Blank
    // until it has a result, so it yields an empty string here and null in value().
    switch (c->type) {
        case Cell::Type::Number:
            return numberText(c->number);
        case Cell::Type::Bool:
            return c->number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        case Cell::Type::Text:
        case Cell::Type::Error:
            return c->text;
        case Cell::Type::Blank:
            return {};
    }
    return {};
}

// Takes the first exact match, case included, going row by row and left to right. Numbers and
// booleans are not compared, and row and column keep their old values when the result is false.
bool Worksheet::findText(const QString& wanted, int& row, int& column) const {
    for (const auto& [r, info] : rows_)
        for (const auto& [c, cell] : info.cells)
            if ((cell.type == Cell::Type::Text || cell.type == Cell::Type::Error) && cell.text == wanted) {
                row = r;
                column = c;
                return true;
            }
    return false;
}

core::Variant Worksheet::value(int row, int column) const {
    const Cell* c = cell(row, column);
    if (!c) return core::Variant::null();
    switch (c->type) {
        // Dates come back as plain numbers; a caller who needs to tell them apart has to look at
        // the style.
        case Cell::Type::Number:
            return c->number;
        case Cell::Type::Bool:
            return c->number != 0;
        case Cell::Type::Text:
        case Cell::Type::Error:
            return c->text;
        case Cell::Type::Blank:
            break;
    }
    return core::Variant::null();
}

QString Worksheet::formula(int row, int column) const {
    const Cell* c = cell(row, column);
    return c ? c->formula : QString();
}

// Gives -1 where no cell is stored, a value no position in cellXfs can have.
int Worksheet::style(int row, int column) const {
    const Cell* c = cell(row, column);
    return c ? c->style : -1;
}

void Worksheet::setValue(int row, int column, const core::Variant& value) {
    // Checked before at(), so a refused number neither creates a cell nor wipes the old content.
    if (value.type() == core::VarType::Double || value.type() == core::VarType::DateTime)
        requireFinite(value.type() == core::VarType::Double ? value.toDouble() : value.toDateTime().value(),
                      row, column);
    // The style is left alone: a new value takes on the formatting the cell already has.
    Cell& c = at(row, column);
    c.formula.clear();
    c.text.clear();
    switch (value.type()) {
        case core::VarType::Unassigned:
        case core::VarType::Null:
            // An empty value blanks the cell but does not remove it, so its style survives.
            c.type = Cell::Type::Blank;
            break;
        case core::VarType::Bool:
            c.type = Cell::Type::Bool;
            c.number = value.toBool() ? 1 : 0;
            break;
        case core::VarType::Int32:
        case core::VarType::Int64:
        case core::VarType::Double:
        case core::VarType::Currency:
            c.type = Cell::Type::Number;
            c.number = value.toDouble();
            break;
        case core::VarType::DateTime:
            c.type = Cell::Type::Number;
            c.number = value.toDateTime().value();
            // A style that already shows dates is kept as it is. Any other is swapped for its copy
            // with a date format, as the bare day number would show otherwise.
            if (!book_->styles_->isDate(c.style)) c.style = book_->styles_->withDateFormat(c.style);
            break;
        case core::VarType::Text:
            c.type = Cell::Type::Text;
            c.text = value.toText();
            break;
    }
}

void Worksheet::setFormula(int row, int column, const QString& formula) {
    Cell& c = at(row, column);
    // The old result no longer belongs to the new formula, so type and text are reset along with
    // it. The style stays.
    c.type = Cell::Type::Blank;
    c.text.clear();
    c.formula = normalizeFormula(formula);
}

void Worksheet::setStyle(int row, int column, int style) {
    at(row, column).style = style;
}

// Empties the stored cells within the range, both ends included, but keeps them with their styles.
// Row heights and merges are untouched, and positions with no cell are not created.
void Worksheet::clear(const Range& range) {
    for (auto it = rows_.lower_bound(range.firstRow); it != rows_.end() && it->first <= range.lastRow; ++it)
        for (auto c = it->second.cells.lower_bound(range.firstColumn);
             c != it->second.cells.end() && c->first <= range.lastColumn; ++c) {
            c->second.type = Cell::Type::Blank;
            c->second.text.clear();
            c->second.formula.clear();
        }
}

// Zero stands for a row with no height of its own; insertRows() relies on this to tell whether
// there is a height to pass on.
double Worksheet::rowHeight(int row) const {
    const auto r = rows_.find(row);
    return r == rows_.end() ? 0 : r->second.height;
}

void Worksheet::setRowHeight(int row, double points) {
    // May create a row without cells, which lastRow() and lastColumn() must skip.
    rows_[row].height = points;
}

bool Worksheet::rowHidden(int row) const {
    const auto r = rows_.find(row);
    return r != rows_.end() && r->second.hidden;
}

// As with row heights, zero means that no width has been set for the column.
double Worksheet::columnWidth(int column) const {
    const auto c = columns_.find(column);
    return c == columns_.end() ? 0 : c->second.width;
}

void Worksheet::setColumnWidth(int column, double characters) {
    columns_[column].width = characters;
}

bool Worksheet::columnHidden(int column) const {
    const auto c = columns_.find(column);
    return c != columns_.end() && c->second.hidden;
}

// Estimates the width from character counts, not from font metrics. Blank cells without a formula
// are ignored, and a column with nothing to measure keeps its width.
void Worksheet::autoFitColumn(int column) {
    qsizetype longest = 0;
    for (const auto& [r, info] : rows_) {
        const auto c = info.cells.find(column);
        if (c == info.cells.end() || (c->second.type == Cell::Type::Blank && c->second.formula.isEmpty()))
            continue;
        // Text in a merge over several columns has more room than this column alone, so it must
        // not widen it. A merge within one column, such as rows 2 to 4, is still measured.
        const bool inMerge = std::any_of(merges_.begin(), merges_.end(), [&](const Range& m) {
            return m.firstColumn != m.lastColumn && r >= m.firstRow && r <= m.lastRow &&
                   column >= m.firstColumn && column <= m.lastColumn;
        });
        if (inMerge) continue;
        qsizetype len = 0;
        // A date is measured as shown, not as its stored number: "dd.mm.yyyy" takes 10 characters.
        // This test comes before the plain text case, where text() would give the raw number.
        if (c->second.type == Cell::Type::Number && book_->styles_->isDate(c->second.style))
            len = 10;
        else if (!c->second.formula.isEmpty())
            len = 10;
        else
            for (const QString& line : text(r, column).split(QLatin1Char('\n')))
                len = std::max(len, line.size());
        longest = std::max(longest, len);
    }
    // A longest line of 20 characters gives 20 * 1.15 + 1.5 = 24.5. The format allows at most 255,
    // a limit reached from 221 characters on.
    if (longest > 0) setColumnWidth(column, std::min(255.0, longest * 1.15 + 1.5));
}

void Worksheet::addMerge(const Range& range) {
    // Merged ranges may not overlap, so the new one replaces each that it touches. Two ranges
    // overlap when both their rows and their columns do: rows 1 to 3 and rows 3 to 5 share row 3,
    // and go on to the column test.
    std::erase_if(merges_, [&](const Range& m) {
        return m.firstRow <= range.lastRow && m.lastRow >= range.firstRow &&
               m.firstColumn <= range.lastColumn && m.lastColumn >= range.firstColumn;
    });
    merges_.push_back(range);
}

// ---- Workbook ----

Workbook::Workbook() {
    // A new workbook is a small package built in memory and read like a file, so both kinds start
    // in the same state.
    Package p;
    p.setPart(QStringLiteral("[Content_Types].xml"), kEmptyTypes);
    p.setPart(QStringLiteral("_rels/.rels"), kRootRels);
    p.setPart(QStringLiteral("xl/workbook.xml"), kWorkbook);
    p.setPart(QStringLiteral("xl/_rels/workbook.xml.rels"), kWorkbookRels);
    p.setPart(QStringLiteral("xl/worksheets/sheet1.xml"), kSheet);
    p.setPart(QStringLiteral("xl/styles.xml"), kStyles);
    read(std::move(p));
}

Workbook::~Workbook() = default;

std::unique_ptr<Workbook> Workbook::load(const QString& path) {
    // The default workbook built here is fully replaced by read(). If reading throws, the
    // unique_ptr frees the half-read book. The heap object also keeps its address, which the
    // sheets' book_ pointers depend on.
    auto book = std::make_unique<Workbook>();
    book->sheets_.clear();
    book->read(Package::read(path));
    return book;
}

// The range check for the editing methods below: they call it before changing anything, so a bad
// index throws with the workbook intact.
Worksheet& Workbook::sheet(int index) {
    if (index < 0 || index >= sheetCount())
        throw Error(QStringLiteral("No sheet %1 in the workbook").arg(index));
    return *sheets_[index];
}

// Compares names with case, unlike the duplicate check in renameSheet(). Gives -1 when there is no
// such sheet.
int Workbook::findSheet(const QString& name) const {
    for (int i = 0; i < sheetCount(); ++i)
        if (sheets_[i]->name_ == name) return i;
    return -1;
}

void Workbook::read(Package package) {
    package_ = std::move(package);
    sheets_.clear();
    sharedStrings_.clear();
    typesDoc_ =
        xml::parse(package_.part(QStringLiteral("[Content_Types].xml")), QStringLiteral("content types"));
    const QDomDocument rootRels =
        xml::parse(package_.part(QStringLiteral("_rels/.rels")), QStringLiteral("_rels/.rels"));
    workbookPart_.clear();
    // The workbook's path is not fixed, so it is taken from the package's own relationships. Only
    // the end of the type is compared, which leaves the namespace before it free to vary.
    for (const QDomElement& r : children(rootRels.documentElement(), QStringLiteral("Relationship")))
        if (r.attribute(QStringLiteral("Type")).endsWith(QLatin1String("/officeDocument")))
            workbookPart_ = resolveTarget(QString(), r.attribute(QStringLiteral("Target")));
    if (workbookPart_.isEmpty()) throw Error(QStringLiteral("The package holds no workbook"));
    workbookDoc_ = xml::parse(package_.part(workbookPart_), workbookPart_);
    relsDoc_ = xml::parse(package_.part(relsOf(workbookPart_)), relsOf(workbookPart_));
    const QString base = folderOf(workbookPart_);
    // Maps relationship ids to part names. Targets are relative to the workbook's folder:
    // worksheets/sheet1.xml becomes xl/worksheets/sheet1.xml.
    std::map<QString, QString> targets;
    styles_ = std::make_unique<Styles>();
    for (const QDomElement& r : children(relsDoc_.documentElement(), QStringLiteral("Relationship"))) {
        const QString type = r.attribute(QStringLiteral("Type"));
        const QString target = resolveTarget(base, r.attribute(QStringLiteral("Target")));
        targets[r.attribute(QStringLiteral("Id"))] = target;
        if (type.endsWith(QLatin1String("/sharedStrings"))) {
            // Cells refer to shared strings by position, so the order of the si elements must be
            // kept. The whole list has to be ready before the sheets are read below.
            const QDomDocument sst = xml::parse(package_.part(target), target);
            for (const QDomElement& si : children(sst.documentElement(), QStringLiteral("si")))
                sharedStrings_.push_back(xml::itemText(si));
        } else if (type.endsWith(QLatin1String("/styles"))) {
            styles_->part = target;
            styles_->doc = xml::parse(package_.part(target), target);
        }
    }
    if (styles_->part.isEmpty()) throw Error(QStringLiteral("The workbook has no styles"));
    const QDomElement root = workbookDoc_.documentElement();
    // The order of these elements is the order of the sheets, and so the meaning of every sheet
    // index.
    for (const QDomElement& s : children(child(root, QStringLiteral("sheets")), QStringLiteral("sheet"))) {
        auto sheet = std::make_unique<Worksheet>();
        // The sheet reaches the common styles through this pointer, for instance when a date is
        // written to it.
        sheet->book_ = this;
        sheet->name_ = s.attribute(QStringLiteral("name"));
        // The id stays the same when the sheet is renamed or others are deleted, so it is what
        // ties the sheet to its XML elements later.
        sheet->relId_ = s.attribute(QStringLiteral("r:id"));
        sheet->partName_ = targets[sheet->relId_];
        SheetXml::read(*sheet, package_.part(sheet->partName_), sharedStrings_);
        sheets_.push_back(std::move(sheet));
    }
    if (sheets_.empty()) throw Error(QStringLiteral("The workbook has no sheets"));
    activeSheet_ = child(child(root, QStringLiteral("bookViews")), QStringLiteral("workbookView"))
                       .attribute(QStringLiteral("activeTab"), QStringLiteral("0"))
                       .toInt();
    // A missing or unreadable tab number is 0 already; one beyond the sheets falls back to the
    // first.
    if (activeSheet_ < 0 || activeSheet_ >= sheetCount()) activeSheet_ = 0;
}

// ---- Saving ----

namespace {
// The shared strings' part, made when the archive comes to it: after the sheets, whose texts it lists.
class SharedStringsPart : public PartSource {
public:
    // Keeps a reference, not a copy: the list is still empty at this point and fills up while the
    // sheets are written. It must outlive this object.
    explicit SharedStringsPart(const QStringList& texts) : texts_(texts) {}
    // Hands over the whole part in one piece; the empty view on the next call marks the end.
    QByteArrayView next() override {
        if (done_) return {};
        done_ = true;
        xml::ByteWriter sst;
        sst.append(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><sst xmlns=")");
        sst.appendUtf8(xml::kMainNs);
        sst.append(R"(" count=")");
        sst.appendInt(texts_.size());
        sst.append(R"(" uniqueCount=")");
        sst.appendInt(texts_.size());
        sst.append(R"(">)");
        for (const QString& s : texts_) {
            // Without xml:space, a reader may drop spaces at the start or end of a text.
            sst.append("<si><t xml:space=\"preserve\">");
            sst.appendEscapedText(s);
            sst.append("</t></si>");
        }
        sst.append("</sst>");
        // The returned view points into bytes_, so the bytes are kept in the object and not in a
        // local.
        bytes_ = sst.take();
        return bytes_;
    }

private:
    const QStringList& texts_;
    QByteArray bytes_;
    bool done_ = false;
};
}  // namespace

void Workbook::save(const QString& path) {
    updateWorkbookXml();
    SharedStrings strings;
    // Owns the writers that the raw pointers in streamed refer to, so it has to live until write()
    // returns.
    std::vector<std::unique_ptr<SheetXml::Writer>> sheetParts;
    std::vector<std::pair<QString, PartSource*>> streamed;
    for (auto& sh : sheets_) {
        // All writers share one string table, so an index in any sheet points into the same list.
        sheetParts.push_back(std::make_unique<SheetXml::Writer>(*sh, strings));
        streamed.emplace_back(sh->partName_, sheetParts.back().get());
    }
    // This call and sharedStringsPart() change the relationships and content types, so both must
    // run before those documents are turned into bytes below.
    dropCalcChain();
    SharedStringsPart sst(strings.list);
    // Has to stay behind the sheets: the list is complete only once they have been written.
    streamed.emplace_back(sharedStringsPart(), &sst);
    package_.setPart(styles_->part, xml::toBytes(styles_->doc));
    package_.setPart(workbookPart_, xml::toBytes(workbookDoc_));
    package_.setPart(relsOf(workbookPart_), xml::toBytes(relsDoc_));
    package_.setPart(QStringLiteral("[Content_Types].xml"), xml::toBytes(typesDoc_));
    package_.write(path, streamed);
}

void Workbook::updateWorkbookXml() {
    QDomElement root = workbookDoc_.documentElement();
    const QDomElement sheetsEl = child(root, QStringLiteral("sheets"));
    // Each sheet element takes its sheet's current name.
    for (QDomElement s : children(sheetsEl, QStringLiteral("sheet")))
        for (const auto& sh : sheets_)
            if (sh->relId_ == s.attribute(QStringLiteral("r:id")))
                s.setAttribute(QStringLiteral("name"), sh->name_);
    // After deletions, firstSheet may point past the last tab. It is then removed and the reader
    // uses its default.
    QDomElement view = child(child(root, QStringLiteral("bookViews")), QStringLiteral("workbookView"));
    if (!view.isNull()) {
        view.setAttribute(QStringLiteral("activeTab"), activeSheet_);
        if (view.attribute(QStringLiteral("firstSheet")).toInt() >= sheetCount())
            view.removeAttribute(QStringLiteral("firstSheet"));
    }
    // Cached results are gone or stale: the reader recalculates everything on open.
    QDomElement calc = child(root, QStringLiteral("calcPr"));
    // The schema fixes the order of the workbook's children, with calcPr after definedNames, so a
    // new element cannot simply be appended.
    if (calc.isNull()) {
        calc = workbookDoc_.createElement(tagLike(workbookDoc_, QStringLiteral("calcPr")));
        const QDomElement names = child(root, QStringLiteral("definedNames"));
        root.insertAfter(calc, names.isNull() ? sheetsEl : names);
    }
    calc.setAttribute(QStringLiteral("fullCalcOnLoad"), 1);
}

void Workbook::dropCalcChain() {
    // A calculation chain names cells that may have moved; readers rebuild it.
    QDomElement types = typesDoc_.documentElement();
    // Part, relationship and content type entry go together, as a leftover entry would name a part
    // that does not exist. Content types use absolute names, hence the slash before the target.
    for (const QDomElement& r : children(relsDoc_.documentElement(), QStringLiteral("Relationship"))) {
        if (!r.attribute(QStringLiteral("Type")).endsWith(QLatin1String("/calcChain"))) continue;
        const QString target = resolveTarget(folderOf(workbookPart_), r.attribute(QStringLiteral("Target")));
        package_.removePart(target);
        relsDoc_.documentElement().removeChild(r);
        for (const QDomElement& o : children(types, QStringLiteral("Override")))
            if (o.attribute(QStringLiteral("PartName")) == QLatin1Char('/') + target) types.removeChild(o);
    }
}

// Returns the part that the strings are written to, and registers one if the workbook has none.
// The new relationship stays in relsDoc_, so a second save finds it here and adds nothing.
QString Workbook::sharedStringsPart() {
    for (const QDomElement& r : children(relsDoc_.documentElement(), QStringLiteral("Relationship")))
        if (r.attribute(QStringLiteral("Type")).endsWith(QLatin1String("/sharedStrings")))
            return resolveTarget(folderOf(workbookPart_), r.attribute(QStringLiteral("Target")));
    // None yet: one beside the workbook, with its relationship and content type.
    const QString part = folderOf(workbookPart_) + QStringLiteral("sharedStrings.xml");
    // Takes the lowest free number. A new workbook uses rId1 and rId2, so its strings get rId3.
    int n = 1;
    QStringList ids;
    for (const QDomElement& r : children(relsDoc_.documentElement(), QStringLiteral("Relationship")))
        ids << r.attribute(QStringLiteral("Id"));
    while (ids.contains(QStringLiteral("rId%1").arg(n))) ++n;
    QDomElement rel = relsDoc_.createElement(QStringLiteral("Relationship"));
    rel.setAttribute(QStringLiteral("Id"), QStringLiteral("rId%1").arg(n));
    rel.setAttribute(QStringLiteral("Type"), xml::kRelNs + QStringLiteral("/sharedStrings"));
    // A relationship target is relative to the workbook's folder, while the PartName below is
    // absolute.
    rel.setAttribute(QStringLiteral("Target"), QStringLiteral("sharedStrings.xml"));
    relsDoc_.documentElement().appendChild(rel);
    QDomElement o = typesDoc_.createElement(QStringLiteral("Override"));
    o.setAttribute(QStringLiteral("PartName"), QLatin1Char('/') + part);
    o.setAttribute(
        QStringLiteral("ContentType"),
        QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"));
    typesDoc_.documentElement().appendChild(o);
    return part;
}

// ---- Sheets, names, rows and blocks ----

std::vector<std::pair<QString, QString>> Workbook::definedNames() const {
    std::vector<std::pair<QString, QString>> out;
    for (const QDomElement& d :
         children(child(workbookDoc_.documentElement(), QStringLiteral("definedNames")),
                  QStringLiteral("definedName")))
        out.emplace_back(d.attribute(QStringLiteral("name")), d.text());
    return out;
}

// Calls f for each cell formula and each defined name, and f may change the text in place. The
// second argument is the sheet that references without a sheet name belong to; it is empty for
// defined names, which have no such sheet.
void Workbook::forEachFormula(const std::function<void(QString&, const QString&)>& f) {
    for (auto& sh : sheets_)
        for (auto& [r, info] : sh->rows_)
            for (auto& [c, cell] : info.cells)
                if (!cell.formula.isEmpty()) f(cell.formula, sh->name_);
    for (const QDomElement& d :
         children(child(workbookDoc_.documentElement(), QStringLiteral("definedNames")),
                  QStringLiteral("definedName"))) {
        // text() returns a copy, so the changed text has to be put back: the old child nodes are
        // removed and one text node takes their place.
        QString text = d.text();
        f(text, QString());
        QDomElement e = d;
        while (!e.firstChild().isNull()) e.removeChild(e.firstChild());
        e.appendChild(workbookDoc_.createTextNode(text));
    }
}

// All checks come before the first change, so a refused name leaves the workbook as it was. The
// sheet element in the workbook XML gets the new name only on saving, in updateWorkbookXml().
void Workbook::renameSheet(int index, const QString& name) {
    Worksheet& target = sheet(index);
    // The format's rules for a sheet name; a file breaking them does not open.
    const auto refuse = [&](const QString& why) {
        throw Error(QStringLiteral("Имя листа «%1» недопустимо: %2").arg(name, why));
    };
    if (name.isEmpty()) refuse(QStringLiteral("оно пустое"));
    if (name.size() > 31) refuse(QStringLiteral("оно длиннее 31 знака"));
    for (const QChar c : name)
        if (QStringLiteral("/\\:*?[]").contains(c)) refuse(QStringLiteral("в нём есть знак «%1»").arg(c));
    // Names that differ only in case count as equal. The sheet itself is left out, so changing
    // just the case of its own name is allowed.
    for (const auto& other : sheets_)
        if (other.get() != &target && other->name_.compare(name, Qt::CaseInsensitive) == 0)
            refuse(QStringLiteral("такой лист в книге уже есть"));
    const QString old = target.name_;
    forEachFormula([&](QString& formula, const QString&) {
        // Only references that name the sheet are changed. Those without a sheet name mean their
        // own sheet and remain right.
        formula = rewriteReferences(formula, [&](Reference& r) {
            if (r.sheet == old) r.sheet = name;
        });
    });
    target.name_ = name;
}

// Removes the sheet from each place that lists it. The reference gone is used throughout, so the
// erase from sheets_ has to come after its last use.
void Workbook::deleteSheet(int index) {
    Worksheet& gone = sheet(index);
    if (sheetCount() == 1) throw Error(QStringLiteral("A workbook keeps at least one sheet"));
    QDomElement root = workbookDoc_.documentElement();
    QDomElement sheetsEl = child(root, QStringLiteral("sheets"));
    for (const QDomElement& s : children(sheetsEl, QStringLiteral("sheet")))
        if (s.attribute(QStringLiteral("r:id")) == gone.relId_) sheetsEl.removeChild(s);
    for (const QDomElement& r : children(relsDoc_.documentElement(), QStringLiteral("Relationship")))
        if (r.attribute(QStringLiteral("Id")) == gone.relId_) relsDoc_.documentElement().removeChild(r);
    QDomElement types = typesDoc_.documentElement();
    for (const QDomElement& o : children(types, QStringLiteral("Override")))
        if (o.attribute(QStringLiteral("PartName")) == QLatin1Char('/') + gone.partName_)
            types.removeChild(o);
    package_.removePart(gone.partName_);
    package_.removePart(relsOf(gone.partName_));
    QDomElement names = child(root, QStringLiteral("definedNames"));
    for (QDomElement d : children(names, QStringLiteral("definedName"))) {
        bool refers = false;
        // Used only to visit the references; the rewritten text is thrown away.
        rewriteReferences(d.text(), [&](Reference& r) { refers = refers || r.sheet == gone.name_; });
        const bool local = d.hasAttribute(QStringLiteral("localSheetId"));
        // localSheetId is a sheet's position, so it shifts with the deletion. When sheet 1 goes,
        // names local to 1 are removed, those of 2 become 1, and those of 0 stay.
        const int id = d.attribute(QStringLiteral("localSheetId")).toInt();
        if (refers || (local && id == index))
            names.removeChild(d);
        else if (local && id > index)
            d.setAttribute(QStringLiteral("localSheetId"), id - 1);
    }
    if (!names.isNull() && names.firstChildElement().isNull()) root.removeChild(names);
    sheets_.erase(sheets_.begin() + index);
    // Keeps the same sheet active if an earlier one was deleted: active 2 becomes 1 when sheet 1
    // goes. Deleting the active sheet selects the one before it, or the new first sheet if it was
    // at 0.
    if (activeSheet_ >= index && activeSheet_ > 0) --activeSheet_;
}

// Opens count empty rows after belowRow, which itself stays in place. With belowRow 5 and count 2,
// row 6 becomes row 8, and rows 6 and 7 are new.
void Workbook::insertRows(int sheetIndex, int belowRow, int count) {
    if (count <= 0) return;
    Worksheet& ws = sheet(sheetIndex);
    // The shifted rows wait in a map of their own; put back at once, they could hit rows not yet
    // moved or be shifted again. At the merge no keys collide, since the rows left behind all end
    // at belowRow.
    std::map<int, Worksheet::RowInfo> moved;
    for (auto it = ws.rows_.upper_bound(belowRow); it != ws.rows_.end();)
        moved.emplace(it->first + count, std::move(it->second)), it = ws.rows_.erase(it);
    ws.rows_.merge(moved);
    // The new rows take the height of the row above them, if it has one.
    const double height = ws.rowHeight(belowRow);
    if (height > 0)
        for (int r = belowRow + 1; r <= belowRow + count; ++r) ws.rows_[r].height = height;
    // A merge wholly below moves; one that spans the gap grows. With belowRow 5 and count 2, rows
    // 4 to 6 become 4 to 8, while rows 4 to 5 stay as they are.
    for (Range& m : ws.merges_) {
        if (m.firstRow > belowRow)
            m.firstRow += count, m.lastRow += count;
        else if (m.lastRow > belowRow)
            m.lastRow += count;
    }
    const QString name = ws.name_;
    // Formulas on every sheet can point at the moved rows. A reference without a sheet name is
    // taken to mean the formula's own sheet, and absolute ones shift too, because the cells
    // themselves have moved.
    forEachFormula([&](QString& formula, const QString& owner) {
        formula = rewriteReferences(formula, [&](Reference& r) {
            const QString on = r.sheet.isEmpty() ? owner : r.sheet;
            if (on == name && r.row > belowRow) r.row += count;
        });
    });
}

// Source and target may overlap on the same sheet. For that reason cells, heights and merges are
// all copied out first, and only then is the target cleared and filled. Style indices are copied
// unchanged, as all sheets share one style table.
void Workbook::copyBlock(int sourceSheet, const Range& source, int targetSheet, int targetRow,
                         int targetColumn, bool rowHeights) {
    Worksheet& from = sheet(sourceSheet);
    Worksheet& to = sheet(targetSheet);
    const int dr = targetRow - source.firstRow, dc = targetColumn - source.firstColumn;
    struct Item {
        int row, column;
        Cell cell;
    };
    // Counted first and held at once: growing by doubling went through the allocator's slow path for
    // every copied row of a large export.
    std::size_t count = 0;
    std::vector<std::pair<int, double>> heights;
    for (auto it = from.rows_.lower_bound(source.firstRow);
         it != from.rows_.end() && it->first <= source.lastRow; ++it) {
        heights.emplace_back(it->first, it->second.height);
        // The distance between the two bounds is the number of cells in the block: with cells in
        // columns 1, 3, 4 and 8 and a source of 3 to 7, it is 2. The max() turns a reversed column
        // range into zero.
        const auto first = it->second.cells.lower_bound(source.firstColumn);
        count += static_cast<std::size_t>(
            std::max<std::ptrdiff_t>(0, it->second.cells.lower_bound(source.lastColumn + 1) - first));
    }
    std::vector<Item> items;
    items.reserve(count);
    for (auto it = from.rows_.lower_bound(source.firstRow);
         it != from.rows_.end() && it->first <= source.lastRow; ++it) {
        for (auto c = it->second.cells.lower_bound(source.firstColumn);
             c != it->second.cells.end() && c->first <= source.lastColumn; ++c)
            items.push_back({it->first, c->first, c->second});
    }
    std::vector<Range> merges;
    // Only merges lying wholly inside the source are copied; one that sticks out is left behind.
    for (const Range& m : from.merges_)
        if (m.firstRow >= source.firstRow && m.lastRow <= source.lastRow &&
            m.firstColumn >= source.firstColumn && m.lastColumn <= source.lastColumn)
            merges.push_back({m.firstRow + dr, m.firstColumn + dc, m.lastRow + dr, m.lastColumn + dc});
    const Range target{targetRow, targetColumn, source.lastRow + dr, source.lastColumn + dc};
    // The target's old cells are erased, not blanked, so a gap in the source becomes a gap here
    // and no old style shows through.
    for (auto it = to.rows_.lower_bound(target.firstRow); it != to.rows_.end() && it->first <= target.lastRow;
         ++it)
        erase_if(it->second.cells, [&](const auto& c) {
            return c.first >= target.firstColumn && c.first <= target.lastColumn;
        });
    // The items come row by row: each target row is looked up once.
    Worksheet::RowInfo* row = nullptr;
    int rowIndex = 0;
    for (Item& item : items) {
        if (!item.cell.formula.isEmpty())
            item.cell.formula = rewriteReferences(item.cell.formula, [&](Reference& r) {
                if (!r.absRow) r.row += dr;
                if (!r.absColumn) r.column += dc;
            });
        if (!row || rowIndex != item.row + dr) {
            rowIndex = item.row + dr;
            row = &to.rows_[rowIndex];
            // Room for the row's items at once, not by doubling as they come.
            const auto rowEnd = std::find_if(&item, items.data() + items.size(),
                                             [&](const Item& i) { return i.row + dr != rowIndex; });
            row->cells.reserve(row->cells.size() + static_cast<std::size_t>(rowEnd - &item));
        }
        row->cells[item.column + dc] = std::move(item.cell);
    }
    if (rowHeights) {
        // All target rows are reset first, because source rows that are not stored have no entry
        // in heights and would otherwise leave the target's old height standing.
        for (int r = target.firstRow; r <= target.lastRow; ++r) to.rows_[r].height = 0;
        for (const auto& [r, h] : heights) to.rows_[r + dr].height = h;
    }
    // Comes last and goes through addMerge(), which drops the target's old merges wherever a
    // copied one overlaps them.
    for (const Range& m : merges) to.addMerge(m);
}

}  // namespace xlsx
