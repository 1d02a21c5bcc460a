#pragma once
// The parsed form of a report template (*.prt, see TEMPLATES.md): page, declared variables, sums and
// bands, with every text already split into literal parts and references, so that preparing a report
// never parses text again.

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "platform/core/Exception.h"
#include "platform/core/Variant.h"

namespace preport {

// Template and data errors of the report engine.
class ReportError : public core::Exception {
public:
    using core::Exception::Exception;
};

enum class Align : unsigned char { Left, Center, Right };
enum class Format : unsigned char { Plain, Money, Date };
enum class CompareOp : unsigned char { Eq, Ne, Lt, Gt, Le, Ge };

// "dataset.FIELD" (dataset set) or a variable name; key is the upper-case form used for lookups.
struct Ref {
    QString dataset;
    QString name;
    QString datasetKey;
    QString key;
    bool isField() const { return !dataset.isEmpty(); }
};

// A literal run of text, or a reference printed in a format.
struct Segment {
    QString literal;
    std::optional<Ref> ref;
    Format format = Format::Plain;
};
using Text = std::vector<Segment>;

// "<reference> <op> <number>"; absent means always true.
struct Condition {
    std::optional<Ref> ref;
    CompareOp op = CompareOp::Eq;
    double number = 0;
};

enum Side : unsigned char { SideLeft = 1, SideTop = 2, SideRight = 4, SideBottom = 8 };

struct Cell {
    double x = 0;  // mm from the band's left edge
    double width = 0;
    Text text;
    Align align = Align::Left;
    bool bold = false;
    double size = 9;  // points
    unsigned char borders = 0;
    std::optional<QColor> shade;
    bool wrap = false;
    Condition condition;
};

struct Line {
    double height = 0;  // mm, the least height; cells with more text make it taller
    std::optional<QColor> shade;
    Condition condition;
    std::vector<Cell> cells;
};

struct Band {
    Condition condition;
    std::vector<Line> lines;
    bool perColumn = false;  // column header only: repeated over each detail column
    bool empty() const { return lines.empty(); }
};

struct Group {
    QString name;
    QString key;  // upper-case name, for aggregates' reset
    Ref field;
    Band header;
    Band footer;
};

struct Aggregate {
    QString name;
    QString key;
    Ref of;
    QString resetGroup;  // upper-case group name; empty: over the whole report
};

struct SubDetail {
    QString dataset;
    QString datasetKey;
    Band header;
    Band row;
    Band footer;
};

struct Detail {
    QString dataset;
    QString datasetKey;
    int columns = 1;
    double columnGap = 5;       // mm
    std::vector<Group> groups;  // outer to inner
    Band row;
    std::vector<SubDetail> subDetails;
};

struct Template {
    QString title;
    QString pageSize = QStringLiteral("A4");
    bool landscape = false;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    QString fontFamily = QStringLiteral("DejaVu Sans");
    double fontSize = 9;
    // Declared variables in template order, with their initial values.
    std::vector<std::pair<QString, QString>> variables;
    std::vector<Aggregate> aggregates;
    Band titleBand;
    Band columnHeader;
    bool headerOnEveryPage = true;
    std::optional<Detail> detail;
    Band summary;
    Band pageFooter;
    // Fields each dataset's references name (upper-case dataset key to field names as written).
    QHash<QString, QStringList> fieldsUsed;
    // Dataset names as written, by upper-case key.
    QHash<QString, QString> datasetsUsed;
    bool usesPagesCount = false;
};

// Far past any real template (a few levels, some kilobytes): a deeper or larger one is refused at once.
inline constexpr int kTemplateDepthLimit = 64;
inline constexpr qsizetype kTemplateSizeLimit = 4 * 1024 * 1024;

// Parses the XML of a template; source names it in error texts. Texts given in language (a cell's
// <text lang>, the report's title-<lang>) replace the plain ones; empty keeps the plain texts. Raises
// ReportError.
Template parseTemplate(const QByteArray& xml, const QString& source, const QString& language = QString());

// Splits a text into literal parts and references; raises ReportError for a malformed reference.
Text parseText(const QString& text);

}  // namespace preport
