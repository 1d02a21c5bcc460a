/*
 * Turns prepared pages into a PDF by replaying their items with a painter. Fills and texts are
 * painted in the order they are stored, while frame sides are gathered as lines and drawn at the
 * end of the page. Item rectangles are already in dots of kDotsPerInch, so nothing is scaled here.
 * An item's font is an index into prepared.fonts, and the same index picks its metrics.
 */
#include "platform/preport/Pages.h"

#include <QFontMetricsF>
#include <QLineF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <vector>

#include "platform/preport/Template.h"

namespace preport {

namespace {

// The names are compared exactly, in upper case, and a name other than A3 or A5 gives A4.
QPageSize::PageSizeId pageSizeId(const QString& name) {
    if (name == u"A3") return QPageSize::A3;
    if (name == u"A5") return QPageSize::A5;
    return QPageSize::A4;
}

}  // namespace

QSizeF paperSizeMm(const QString& pageSize, bool landscape) {
    const QSizeF size = QPageSize(pageSizeId(pageSize)).size(QPageSize::Millimeter);
    return landscape ? size.transposed() : size;
}

void writePdf(const PreparedPages& prepared, const QString& path) {
    QPdfWriter writer(path);
    // Must match the resolution the rectangles were laid out in; with another value the whole page
    // would come out larger or smaller.
    writer.setResolution(kDotsPerInch);
    writer.setTitle(prepared.title);
    writer.setCreator(QStringLiteral("Tolvanix"));
    // Margins are the template's business: the pages are placed from the paper's corner.
    writer.setPageLayout(QPageLayout(QPageSize(pageSizeId(prepared.pageSize)),
                                     prepared.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&writer))
        throw ReportError(QStringLiteral("The report cannot be written to %1").arg(path));
    QPen framePen(Qt::black);
    framePen.setWidthF(dotsFromMm(0.2));
    framePen.setCapStyle(Qt::SquareCap);
    // Measured against the writer, so that widths and heights come out in its dots, like the
    // rectangles. One entry per font, in the same order as prepared.fonts.
    std::vector<QFontMetricsF> metrics;
    for (const QFont& font : prepared.fonts) metrics.emplace_back(font, &writer);
    std::vector<QLineF> lines;
    for (size_t p = 0; p < prepared.pages.size(); ++p) {
        if (p > 0) writer.newPage();
        // No font index is negative, so the first text of a page sets its font; after that it is
        // set again only when the index changes.
        int currentFont = -1;
        painter.setPen(Qt::black);
        lines.clear();
        for (const PageItem& item : prepared.pages[p].items) {
            switch (item.kind) {
                case PageItem::Kind::Fill:
                    painter.fillRect(item.rect, item.color);
                    break;
                case PageItem::Kind::Frame: {
                    const QRectF& r = item.rect;
                    if (item.sides & SideLeft) lines.emplace_back(r.topLeft(), r.bottomLeft());
                    if (item.sides & SideTop) lines.emplace_back(r.topLeft(), r.topRight());
                    if (item.sides & SideRight) lines.emplace_back(r.topRight(), r.bottomRight());
                    if (item.sides & SideBottom) lines.emplace_back(r.bottomLeft(), r.bottomRight());
                    break;
                }
                case PageItem::Kind::Text:
                    if (item.font != currentFont) {
                        currentFont = item.font;
                        painter.setFont(prepared.fonts[item.font]);
                    }
                    if (item.clip) {
                        painter.drawText(item.rect, item.align | Qt::AlignVCenter, item.text);
                        break;
                    }
                    // Placed by hand: the rectangle form runs the full text layout for every cell.
                    {
                        const QFontMetricsF& fm = metrics[item.font];
                        double x = item.rect.left();
                        if (item.align != Qt::AlignLeft) {
                            // In a rectangle 1000 wide, a text of 400 leaves 600 free: right
                            // alignment moves it by 600, centring by 300.
                            const double free = item.rect.width() - fm.horizontalAdvance(item.text);
                            x += item.align == Qt::AlignRight ? free : free / 2;
                        }
                        // Centres the font's height, not the glyphs of this text, so cells of
                        // equal height share a baseline. With top 100, height 50, font height 30
                        // and ascent 24 it lies at 100 + 10 + 24 = 134.
                        const double baseline =
                            item.rect.top() + (item.rect.height() - fm.height()) / 2 + fm.ascent();
                        painter.drawText(QPointF(x, baseline), item.text);
                    }
                    break;
            }
        }
        // The frames last and in one go: over every fill, and far fewer drawing operations.
        painter.setPen(framePen);
        painter.drawLines(lines.data(), static_cast<int>(lines.size()));
    }
    if (!painter.end()) throw ReportError(QStringLiteral("The report cannot be written to %1").arg(path));
}

}  // namespace preport
