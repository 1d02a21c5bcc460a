#pragma once
// A worksheet's part: read into the sheet's rows, columns and merged areas, and written back from
// them. Internal to the workbook library.

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <map>
#include <vector>

#include "platform/xlsx/Package.h"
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

    // The element names of the sheet's cell data, with the prefix its producer gave them.
    struct Tags {
        explicit Tags(const QDomDocument& doc);
        QByteArray row, c, v, f, vClose;
    };

    // The part as the sheet stands now, made piece by piece while the archive packs it: a large
    // export's part is many times its packed size, and held whole it cost the time of that much fresh
    // memory. Its texts join the shared strings as its rows are made. Raises Error naming the cell for
    // a number that is not finite. The sheet and the strings stay as they are while it is read.
    class Writer : public PartSource {
    public:
        // Writes the columns, merged areas and used area into the sheet's document. Raises Error for
        // a sheet without a cell data element.
        Writer(Worksheet& sheet, SharedStrings& strings);
        QByteArrayView next() override;

    private:
        const Worksheet& sheet_;
        SharedStrings& strings_;
        Tags tags_;
        QByteArray head_, tail_;  // the part before and after the rows, the cell data's tags included
        enum class Stage { Head, Rows, Tail, Done } stage_ = Stage::Head;
        std::map<int, Worksheet::RowInfo>::const_iterator next_;
        xml::ByteWriter piece_;
    };

private:
    static void readRows(Worksheet& sheet, const QDomElement& data,
                         const std::vector<QString>& sharedStrings);
    static void readRowAttributes(Worksheet::RowInfo& info, const QDomElement& row);
    static void readColumns(Worksheet& sheet, QDomElement root);
    static void readMerges(Worksheet& sheet, QDomElement root);

    static void writeColumns(Worksheet& sheet, QDomElement root, const QDomElement& data);
    static void writeMerges(Worksheet& sheet, QDomElement root, const QDomElement& data);
    static void writeDimension(Worksheet& sheet, QDomElement root);
    // One row element with its cells, appended.
    static void writeRow(const Worksheet& sheet, int row, const Worksheet::RowInfo& info, const Tags& tags,
                         SharedStrings& strings, xml::ByteWriter& out);
};

}  // namespace xlsx
