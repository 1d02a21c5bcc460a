#include "platform/preport/Pages.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>

#include "platform/preport/Template.h"

namespace preport {

namespace {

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
    for (size_t p = 0; p < prepared.pages.size(); ++p) {
        if (p > 0) writer.newPage();
        int currentFont = -1;
        for (const PageItem& item : prepared.pages[p].items) {
            switch (item.kind) {
                case PageItem::Kind::Fill:
                    painter.fillRect(item.rect, item.color);
                    break;
                case PageItem::Kind::Frame: {
                    painter.setPen(framePen);
                    const QRectF& r = item.rect;
                    if (item.sides & SideLeft) painter.drawLine(r.topLeft(), r.bottomLeft());
                    if (item.sides & SideTop) painter.drawLine(r.topLeft(), r.topRight());
                    if (item.sides & SideRight) painter.drawLine(r.topRight(), r.bottomRight());
                    if (item.sides & SideBottom) painter.drawLine(r.bottomLeft(), r.bottomRight());
                    break;
                }
                case PageItem::Kind::Text:
                    if (item.font != currentFont) {
                        currentFont = item.font;
                        painter.setFont(prepared.fonts[item.font]);
                    }
                    painter.setPen(Qt::black);
                    painter.drawText(item.rect,
                                     item.align | Qt::AlignVCenter | (item.clip ? 0 : Qt::TextDontClip),
                                     item.text);
                    break;
            }
        }
    }
    if (!painter.end()) throw ReportError(QStringLiteral("The report cannot be written to %1").arg(path));
}

}  // namespace preport
