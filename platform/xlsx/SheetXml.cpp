/*
 * Moves a worksheet between its XML part and the sheet's row, column and merge containers. Reading
 * parses the part into a document, copies rows, columns and merged areas out of it and removes
 * them there, so that the document keeps just the rest. Writing goes the other way: the Writer
 * puts columns, merges and the used area back, turns the document into bytes, cuts these at the
 * empty cell data element and streams the rows in between. Text cells are written as indexes into
 * SharedStrings, which grows as rows are made, so the list is complete only after the Writers have
 * been read to their end.
 */
#include "platform/xlsx/SheetXml.h"

#include <QDomNamedNodeMap>
#include <algorithm>
#include <map>

#include "platform/xlsx/Formula.h"
#include "platform/xlsx/Xml.h"

namespace xlsx {

using xml::child;
using xml::children;
using xml::localName;
using xml::numberText;
using xml::tagLike;

// Keeps index and list in step: a text's number is its position in list. Adding "a", "b", "a"
// gives 0, 1, 0 and a list of two.
int SharedStrings::add(const QString& text) {
    auto it = index.find(text);
    if (it == index.end()) {
        it = index.insert(text, static_cast<int>(list.size()));
        list << text;
    }
    return it.value();
}

namespace {

// ---- reading ----

// The first formula of a shared group, which the other cells of the group repeat moved.
struct SharedFormula {
    QString formula;
    // 0-based position of the cell that holds the formula's text; the other cells' offsets are
    // measured from it.
    int row, column;
};
using SharedFormulas = std::map<QString, SharedFormula>;

// Gives each cell a formula text of its own, so no shared groups remain in the model. A shared
// formula without text takes the group's first one, moved by the distance between the two cells.
// It relies on that first cell coming earlier in the part; an unknown group gives an empty
// formula, and the cell keeps just its stored value.
QString readFormula(const QDomElement& f, int row, int column, SharedFormulas& shared) {
    if (f.isNull()) return {};
    const QString si = f.attribute(QStringLiteral("si"));
    if (f.attribute(QStringLiteral("t")) != QLatin1String("shared") || si.isEmpty()) return f.text();
    if (!f.text().isEmpty()) {
        shared[si] = {f.text(), row, column};
        return f.text();
    }
    const auto m = shared.find(si);
    if (m == shared.end()) return {};
    // With A1*$C$1 in B2, cell B5 gets dr = 3 and dc = 0 and so A4*$C$1. Offsets are negative for
    // cells above or left of the first.
    const int dr = row - m->second.row, dc = column - m->second.column;
    return rewriteReferences(m->second.formula, [&](Reference& ref) {
        if (!ref.absRow) ref.row += dr;
        if (!ref.absColumn) ref.column += dc;
    });
}

// The value by the cell's type: a shared or inline string, a formula's text result, a truth value,
// an error code, or a number.
void readValue(Cell& cell, const QDomElement& c, const std::vector<QString>& sharedStrings) {
    const QString t = c.attribute(QStringLiteral("t"), QStringLiteral("n"));
    const QDomElement v = child(c, QStringLiteral("v"));
    if (t == QLatin1String("s")) {
        const int i = v.text().toInt();
        cell.type = Cell::Type::Text;
        // An index outside the list leaves a text cell without a text from it, rather than failing
        // the whole read.
        if (i >= 0 && i < static_cast<int>(sharedStrings.size())) cell.text = sharedStrings[i];
    } else if (t == QLatin1String("inlineStr")) {
        cell.type = Cell::Type::Text;
        cell.text = xml::itemText(child(c, QStringLiteral("is")));
    } else if (t == QLatin1String("str")) {
        // A text result without a value element becomes a blank cell, not an empty text.
        cell.type = v.isNull() ? Cell::Type::Blank : Cell::Type::Text;
        cell.text = v.text();
    } else if (t == QLatin1String("b")) {
        cell.type = Cell::Type::Bool;
        cell.number = v.text().toInt();
    } else if (t == QLatin1String("e")) {
        cell.type = Cell::Type::Error;
        cell.text = v.text();
    } else if (!v.isNull() && !v.text().isEmpty()) {
        // A missing or empty value does not get here: the cell keeps the type it was constructed
        // with, as for one that has just a style.
        cell.type = Cell::Type::Number;
        cell.number = v.text().toDouble();
    }
}

// Style -1 means the cell names none, which the writing side tests. Formula and stored value are
// both kept here, but appendCell writes the formula alone.
Cell readCell(const QDomElement& c, int row, int column, SharedFormulas& shared,
              const std::vector<QString>& sharedStrings) {
    Cell cell;
    cell.style = c.hasAttribute(QStringLiteral("s")) ? c.attribute(QStringLiteral("s")).toInt() : -1;
    cell.formula = readFormula(child(c, QStringLiteral("f")), row, column, shared);
    readValue(cell, c, sharedStrings);
    return cell;
}

// ---- writing ----

using xml::ByteWriter;
using Tags = SheetXml::Tags;

void appendEscaped(ByteWriter& out, const QString& text) {
    QString escaped;
    xml::escapeInto(escaped, text);
    out.appendUtf8(escaped);
}

// A blank cell with a style is still written, or its formatting would be lost.
bool writesNothing(const Cell& cell) {
    return cell.type == Cell::Type::Blank && cell.formula.isEmpty() && cell.style < 0;
}

// The cell's column letters, written in place (no temporary text per cell).
void appendColumn(ByteWriter& out, int column) {
    // Filled from the end, as the last letter comes out first. Letters have no zero digit, hence
    // the n - 1: column 27 starts at n = 28, gives B, then n = 1 gives A, so AB. Seven letters
    // cover every int, so eight places are enough.
    char buf[8];
    int at = sizeof buf;
    for (int n = column + 1; n > 0 && at > 0; n = (n - 1) / 26)
        buf[--at] = static_cast<char>('A' + (n - 1) % 26);
    out.append(buf + at, static_cast<qsizetype>(sizeof buf) - at);
}

// "<v>" opened after the cell's attributes and the given type attribute.
template <std::size_t N>
void openValue(ByteWriter& out, const Tags& tags, const char (&typeAttribute)[N]) {
    // The cell's start tag is still open here, so the type attribute can join it before the
    // bracket closes it.
    out.append(typeAttribute);
    out.append("><");
    out.append(tags.v);
    out.append('>');
}

// Appended piece by piece: a cell is written for every value of a large export, and temporary texts
// built per cell took a fifth of the writing.
void appendCell(ByteWriter& out, const Cell& cell, int row, int column, const Tags& tags,
                SharedStrings& strings) {
    out.append('<');
    out.append(tags.c);
    out.append(" r=\"");
    appendColumn(out, column);
    out.appendInt(row + 1);
    out.append('"');
    if (cell.style >= 0) {
        out.append(" s=\"");
        out.appendInt(cell.style);
        out.append('"');
    }
    // Returns before the switch, so a formula cell gets no type attribute and its stored text does
    // not enter the shared strings.
    if (!cell.formula.isEmpty()) {
        // No cached value: the reader computes it (the workbook asks for a full calculation).
        out.append("><");
        out.append(tags.f);
        out.append('>');
        appendEscaped(out, cell.formula);
        out.append("</");
        out.append(tags.f);
        out.append("></");
        out.append(tags.c);
        out.append('>');
        return;
    }
    switch (cell.type) {
        // Reached for styled cells without content; writeRow leaves out the other blank ones.
        case Cell::Type::Blank:
            out.append("/>");
            return;
        // No type attribute: readValue, too, takes a cell without one for a number.
        case Cell::Type::Number:
            openValue(out, tags, "");
            out.appendNumber(cell.number);
            break;
        case Cell::Type::Bool:
            openValue(out, tags, " t=\"b\"");
            out.append(cell.number != 0 ? '1' : '0');
            break;
        case Cell::Type::Error:
            openValue(out, tags, " t=\"e\"");
            appendEscaped(out, cell.text);
            break;
        case Cell::Type::Text:
            // The index comes from strings.add, so writing a text cell can lengthen the shared
            // list.
            openValue(out, tags, " t=\"s\"");
            out.appendInt(strings.add(cell.text));
            break;
    }
    // Closes the value and the cell together; the blank and formula cases have returned by now.
    out.append(tags.vClose);
}

}  // namespace

// ---- reading ----

void SheetXml::read(Worksheet& sheet, const QByteArray& part, const std::vector<QString>& sharedStrings) {
    sheet.doc_ = xml::parse(part, sheet.partName_);
    QDomElement root = sheet.doc_.documentElement();
    // QDom elements are handles to shared nodes, so removing children through data or root changes
    // sheet.doc_ itself.
    QDomElement data = child(root, QStringLiteral("sheetData"));
    readRows(sheet, data, sharedStrings);
    // The cell data now lives in the maps; the element stays as the place to write it back.
    while (!data.firstChild().isNull()) data.removeChild(data.firstChild());
    // These two also take their elements out of the document; the Writer builds them anew from the
    // model.
    readColumns(sheet, root);
    readMerges(sheet, root);
}

void SheetXml::readRows(Worksheet& sheet, const QDomElement& data,
                        const std::vector<QString>& sharedStrings) {
    // Lives for one sheet, so a group number used again in another sheet does not mix with this
    // one.
    SharedFormulas shared;
    int nextRow = 0;
    for (const QDomElement& r : children(data, QStringLiteral("row"))) {
        // A row without a number follows the one before it: after a row numbered 5 (index 4) it
        // gets index 5.
        const int rowIndex =
            r.hasAttribute(QStringLiteral("r")) ? r.attribute(QStringLiteral("r")).toInt() - 1 : nextRow;
        nextRow = rowIndex + 1;
        // Creates the entry even for a row without cells, so that its height and other attributes
        // are kept. Two row elements with the same number share one entry.
        Worksheet::RowInfo& info = sheet.rows_[rowIndex];
        readRowAttributes(info, r);
        int nextColumn = 0;
        for (const QDomElement& c : children(r, QStringLiteral("c"))) {
            // A cell without a reference takes the column after the previous cell. The row parsed
            // from a reference serves just the shared formula offsets; the cell is stored under
            // its row element's number.
            int row = rowIndex, column = nextColumn;
            if (c.hasAttribute(QStringLiteral("r")))
                parseCellName(c.attribute(QStringLiteral("r")), row, column);
            nextColumn = column + 1;
            info.cells[column] = readCell(c, row, column, shared, sharedStrings);
        }
    }
}

// Height and hidden go into fields. The number, spans and customHeight are dropped: writeRow makes
// the number from the map key, adds customHeight to any height it writes, and leaves spans out.
// Other attributes are kept as ready text, each with a leading space and its value escaped, so
// that writeRow can append them unchanged.
void SheetXml::readRowAttributes(Worksheet::RowInfo& info, const QDomElement& row) {
    const QDomNamedNodeMap attrs = row.attributes();
    for (int i = 0; i < attrs.count(); ++i) {
        const QDomAttr a = attrs.item(i).toAttr();
        const QString n = a.name();
        if (n == QLatin1String("ht"))
            info.height = a.value().toDouble();
        else if (n == QLatin1String("hidden"))
            info.hidden = a.value() == QLatin1String("1") || a.value() == QLatin1String("true");
        else if (n != QLatin1String("r") && n != QLatin1String("spans") && n != QLatin1String("customHeight"))
            info.extra += QStringLiteral(" %1=\"%2\"").arg(n, a.value().toHtmlEscaped());
    }
}

void SheetXml::readColumns(Worksheet& sheet, QDomElement root) {
    const QDomElement cols = child(root, QStringLiteral("cols"));
    for (const QDomElement& col : children(cols, QStringLiteral("col"))) {
        Worksheet::ColumnInfo ci;
        // A missing width reads as 0, which writeColumns takes for a width not set.
        ci.width = col.attribute(QStringLiteral("width")).toDouble();
        ci.hidden = col.attribute(QStringLiteral("hidden")) == QLatin1String("1") ||
                    col.attribute(QStringLiteral("hidden")) == QLatin1String("true");
        ci.style =
            col.hasAttribute(QStringLiteral("style")) ? col.attribute(QStringLiteral("style")).toInt() : -1;
        // min and max count from 1 and include both ends: 3 to 5 fills keys 2, 3 and 4. A span of
        // 1 to 16384 is cut at key 1023, which makes 1024 entries.
        const int first = col.attribute(QStringLiteral("min")).toInt() - 1;
        // A last span to the sheet's edge sets a default, not 16384 columns of ours.
        const int last = std::min(col.attribute(QStringLiteral("max")).toInt() - 1, first + 1023);
        for (int i = first; i <= last; ++i) sheet.columns_[i] = ci;
    }
    if (!cols.isNull()) root.removeChild(cols);
}

void SheetXml::readMerges(Worksheet& sheet, QDomElement root) {
    const QDomElement mergeCells = child(root, QStringLiteral("mergeCells"));
    for (const QDomElement& m : children(mergeCells, QStringLiteral("mergeCell"))) {
        // B2:D4 becomes rows 1 to 3 and columns 1 to 3. A reference that is not two valid corners
        // is skipped, and as the element is removed below, it is not written back.
        const QStringList ends = m.attribute(QStringLiteral("ref")).split(QLatin1Char(':'));
        Range range;
        if (ends.size() == 2 && parseCellName(ends[0], range.firstRow, range.firstColumn) &&
            parseCellName(ends[1], range.lastRow, range.lastColumn))
            sheet.merges_.push_back(range);
    }
    if (!mergeCells.isNull()) root.removeChild(mergeCells);
}

// ---- writing ----

SheetXml::Tags::Tags(const QDomDocument& doc)
    : row(tagLike(doc, QStringLiteral("row")).toUtf8()),
      c(tagLike(doc, QStringLiteral("c")).toUtf8()),
      v(tagLike(doc, QStringLiteral("v")).toUtf8()),
      f(tagLike(doc, QStringLiteral("f")).toUtf8()),
      vClose("</" + v + "></" + c + ">") {}

// Does all the work except the rows, and changes the sheet's document on the way. It counts on
// read() having emptied the cell data element: the serialized document is searched for that
// element in its short, self-closed form, under the name and prefix it has in this part.
SheetXml::Writer::Writer(Worksheet& sheet, SharedStrings& strings)
    : sheet_(sheet), strings_(strings), tags_(sheet.doc_) {
    QDomElement root = sheet.doc_.documentElement();
    const QDomElement data = child(root, QStringLiteral("sheetData"));
    // Columns, merged areas and the used area are written from the model each time.
    writeColumns(sheet, root, data);
    writeMerges(sheet, root, data);
    writeDimension(sheet, root);
    const QByteArray dataTag = data.tagName().toUtf8();
    const QByteArray xml = xml::toBytes(sheet.doc_);
    const QByteArray empty = "<" + dataTag + "/>";
    const qsizetype at = xml.indexOf(empty);
    if (at < 0) throw Error(QStringLiteral("The sheet %1 has no cell data element").arg(sheet.name_));
    // The short element is replaced by an opening tag that ends the head and a closing tag that
    // starts the tail, with the rows to go in between.
    head_ = xml.left(at) + "<" + dataTag + ">";
    tail_ = "</" + dataTag + ">" + xml.mid(at + empty.size());
}

QByteArrayView SheetXml::Writer::next() {
    // Pieces about the size of a core's own cache, made again in the same bytes.
    constexpr qsizetype kPiece = 64 * 1024;
    switch (stage_) {
        case Stage::Head:
            stage_ = Stage::Rows;
            // next_ points into rows_ from one call to the next, so that row must not be erased
            // before the Writer is done.
            next_ = sheet_.rows_.begin();
            return head_;
        case Stage::Rows:
            piece_.clear();
            // Size is checked before each row and rows are not split, so a piece can pass 64 KiB
            // by up to one row. The map gives the rows in ascending order.
            for (; next_ != sheet_.rows_.end() && piece_.size() < kPiece; ++next_)
                writeRow(sheet_, next_->first, next_->second, tags_, strings_, piece_);
            if (next_ == sheet_.rows_.end()) stage_ = Stage::Tail;
            // An empty view means the end to the reader, so when the last rows wrote nothing, or
            // there are none, control goes straight on to the tail. Returning the empty piece
            // would cut the part off before its closing tags.
            if (piece_.size() > 0) return QByteArrayView(piece_.data(), piece_.size());
            [[fallthrough]];
        case Stage::Tail:
            stage_ = Stage::Done;
            return tail_;
        case Stage::Done:
            break;
    }
    return {};
}

void SheetXml::writeColumns(Worksheet& sheet, QDomElement root, const QDomElement& data) {
    QDomDocument& doc = sheet.doc_;
    // A second Writer for the same sheet finds the element the first one put in; without the
    // removal there would be two.
    if (QDomElement old = child(root, QStringLiteral("cols")); !old.isNull()) root.removeChild(old);
    if (sheet.columns_.empty()) return;
    QDomElement cols = doc.createElement(tagLike(doc, QStringLiteral("cols")));
    // Neighbouring columns alike go as one span.
    for (auto it = sheet.columns_.begin(); it != sheet.columns_.end();) {
        // The map is sorted by column, so a run grows while the next key is one higher and width,
        // hidden and style match. Keys 2, 3 and 4 alike give min 3 and max 5; a gap or a
        // difference starts a new element.
        auto end = it;
        int last = it->first;
        while (std::next(end) != sheet.columns_.end() && std::next(end)->first == last + 1 &&
               std::next(end)->second.width == it->second.width &&
               std::next(end)->second.hidden == it->second.hidden &&
               std::next(end)->second.style == it->second.style) {
            ++end;
            ++last;
        }
        QDomElement col = doc.createElement(tagLike(doc, QStringLiteral("col")));
        col.setAttribute(QStringLiteral("min"), it->first + 1);
        col.setAttribute(QStringLiteral("max"), last + 1);
        // A width of 0 or less counts as not set: 8.43 is written, and customWidth is left out.
        col.setAttribute(QStringLiteral("width"), numberText(it->second.width > 0 ? it->second.width : 8.43));
        if (it->second.width > 0) col.setAttribute(QStringLiteral("customWidth"), 1);
        if (it->second.style >= 0) col.setAttribute(QStringLiteral("style"), it->second.style);
        if (it->second.hidden) col.setAttribute(QStringLiteral("hidden"), 1);
        cols.appendChild(col);
        it = std::next(end);
    }
    // The schema wants the columns before the cell data.
    root.insertBefore(cols, data);
}

void SheetXml::writeMerges(Worksheet& sheet, QDomElement root, const QDomElement& data) {
    QDomDocument& doc = sheet.doc_;
    if (QDomElement old = child(root, QStringLiteral("mergeCells")); !old.isNull()) root.removeChild(old);
    if (sheet.merges_.empty()) return;
    QDomElement merges = doc.createElement(tagLike(doc, QStringLiteral("mergeCells")));
    merges.setAttribute(QStringLiteral("count"), static_cast<int>(sheet.merges_.size()));
    for (const Range& m : sheet.merges_) {
        QDomElement e = doc.createElement(tagLike(doc, QStringLiteral("mergeCell")));
        e.setAttribute(QStringLiteral("ref"), cellName(m.firstRow, m.firstColumn) + QLatin1Char(':') +
                                                  cellName(m.lastRow, m.lastColumn));
        merges.appendChild(e);
    }
    // The schema's order: mergeCells follows these when they are there.
    static const QStringList before = {"sheetData",       "sheetCalcPr",     "sheetProtection",
                                       "protectedRanges", "scenarios",       "autoFilter",
                                       "sortState",       "dataConsolidate", "customSheetViews"};
    // Steps over the siblings in the list and stops at the first other one. With sheetProtection,
    // autoFilter and pageMargins after the data, the merges go behind autoFilter; with none of the
    // listed ones they directly follow the data.
    QDomElement after = data;
    for (QDomElement e = data.nextSiblingElement(); !e.isNull() && before.contains(localName(e));
         e = e.nextSiblingElement())
        after = e;
    root.insertAfter(merges, after);
}

void SheetXml::writeDimension(Worksheet& sheet, QDomElement root) {
    QDomElement dim = child(root, QStringLiteral("dimension"));
    if (dim.isNull()) return;
    // The area is always given from A1, wherever the cells start. A negative last row gives A1
    // alone; last row 4 with a last column of -1 gives A1:A5.
    const int lr = sheet.lastRow(), lc = sheet.lastColumn();
    dim.setAttribute(QStringLiteral("ref"),
                     lr < 0 ? QStringLiteral("A1") : QStringLiteral("A1:") + cellName(lr, std::max(lc, 0)));
}

void SheetXml::writeRow(const Worksheet& sheet, int r, const Worksheet::RowInfo& info, const Tags& tags,
                        SharedStrings& strings, ByteWriter& out) {
    // Entries that hold nothing to store make no row element.
    if (info.cells.empty() && info.height == 0 && !info.hidden && info.extra.isEmpty()) return;
    out.append('<');
    out.append(tags.row);
    out.append(" r=\"");
    out.appendInt(r + 1);
    out.append('"');
    if (info.height > 0) {
        out.append(" ht=\"");
        out.appendUtf8(numberText(info.height));
        out.append("\" customHeight=\"1\"");
    }
    if (info.hidden) out.append(" hidden=\"1\"");
    // Escaped and given its leading space when read, so it must not be escaped again.
    if (!info.extra.isEmpty()) out.appendUtf8(info.extra);
    out.append('>');
    for (const auto& [c, cell] : info.cells) {
        if (writesNothing(cell)) continue;
        // Checked just for numbers that will be written; a formula cell's stored number is not, so
        // it may be anything.
        if (cell.type == Cell::Type::Number && cell.formula.isEmpty()) sheet.requireFinite(cell.number, r, c);
        appendCell(out, cell, r, c, tags, strings);
    }
    out.append("</");
    out.append(tags.row);
    out.append('>');
}

}  // namespace xlsx
