#pragma once
// Prepared pages: what each page shows, placed in device dots of the PDF resolution, with the fonts
// they use. Written as PDF by writePdf; measured with the same fonts and resolution while preparing.

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <vector>

namespace preport {

// Dots per inch of layout and PDF output alike, so that what was measured is what is drawn.
constexpr int kDotsPerInch = 720;
constexpr double dotsFromMm(double mm) {
    return mm * kDotsPerInch / 25.4;
}

struct PageItem {
    enum class Kind : unsigned char { Text, Fill, Frame };
    Kind kind = Kind::Text;
    unsigned char font = 0;   // Text: index into PreparedPages::fonts
    unsigned char align = 0;  // Text: Qt alignment flags (horizontal part)
    unsigned char sides = 0;  // Frame: Side bits
    bool clip = false;        // Text: wider than its rect, drawn clipped
    QRectF rect;
    QColor color;  // Fill
    QString text;  // Text
};

struct Page {
    std::vector<PageItem> items;
};

struct PreparedPages {
    QString title;
    QString pageSize = QStringLiteral("A4");
    bool landscape = false;
    std::vector<QFont> fonts;
    std::vector<Page> pages;
};

// The paper's size in mm, turned for landscape.
QSizeF paperSizeMm(const QString& pageSize, bool landscape);

// Raises ReportError when the file cannot be written.
void writePdf(const PreparedPages& pages, const QString& path);

}  // namespace preport
