#pragma once
// A worksheet's part: read into the sheet's rows, columns and merged areas, and written back from
// them. Internal to the workbook library.

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <vector>

#include "platform/xlsx/Workbook.h"
#include "platform/xlsx/Xml.h"

namespace xlsx {

// The texts of the workbook's cells as the shared-string part lists them, each once.
struct SharedStrings {
    QHash<QString, int> index;
    QStringList list;
    int add(const QString& text);
};

struct SheetXml {
    // Parses the part into the sheet. The cell data, columns and merged areas leave the sheet's
    // document, which keeps the rest of the part to write back.
    static void read(Worksheet& sheet, const QByteArray& part, const std::vector<QString>& sharedStrings);
    // The part as the sheet stands now; its texts join the shared strings. Raises Error naming the cell
    // for a number that is not finite.
    static QByteArray write(Worksheet& sheet, SharedStrings& strings);

private:
    static void readRows(Worksheet& sheet, const QDomElement& data,
                         const std::vector<QString>& sharedStrings);
    static void readRowAttributes(Worksheet::RowInfo& info, const QDomElement& row);
    static void readColumns(Worksheet& sheet, QDomElement root);
    static void readMerges(Worksheet& sheet, QDomElement root);

    static void writeColumns(Worksheet& sheet, QDomElement root, const QDomElement& data);
    static void writeMerges(Worksheet& sheet, QDomElement root, const QDomElement& data);
    static void writeDimension(Worksheet& sheet, QDomElement root);
    // The cell data element, appended to the part's bytes.
    static void cellData(const Worksheet& sheet, const QByteArray& dataTag, SharedStrings& strings,
                         xml::ByteWriter& out);
};

}  // namespace xlsx
