/*
 * Answers whether a cell style shows a date and adds date styles, working straight on the
 * stylesheet's XML. A style is a position in cellXfs, so new formats are appended and the indices
 * that cells hold stay valid. Two maps remember earlier answers, and adding a format also sets the
 * answer for its new index.
 */
#include "platform/xlsx/Styles.h"

#include <QRegularExpression>
#include <algorithm>

#include "platform/xlsx/Xml.h"

namespace xlsx {

using xml::child;
using xml::children;
using xml::tagLike;

QDomElement Styles::cellXfs() const {
    return child(doc.documentElement(), QStringLiteral("cellXfs"));
}

bool Styles::isDate(int style) const {
    if (auto it = dateCache_.find(style); it != dateCache_.end()) return it->second;
    return dateCache_[style] = findDate(style);
}

bool Styles::findDate(int style) const {
    const auto xfs = children(cellXfs(), QStringLiteral("xf"));
    if (style < 0 || style >= static_cast<int>(xfs.size())) return false;
    const int id = xfs[style].attribute(QStringLiteral("numFmtId")).toInt();
    // Built-in formats need no numFmt element, so their ids are tested directly: 14 to 22 and 45
    // to 47 are dates and times.
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47)) return true;
    for (const QDomElement& f :
         children(child(doc.documentElement(), QStringLiteral("numFmts")), QStringLiteral("numFmt"))) {
        if (f.attribute(QStringLiteral("numFmtId")).toInt() != id) continue;
        QString code = f.attribute(QStringLiteral("formatCode"));
        // Quoted text, bracketed parts and escaped characters go first, as their letters are not
        // date fields: [Red]0.00 leaves 0.00.
        static const QRegularExpression noise(QStringLiteral("\"[^\"]*\"|\\[[^\\]]*\\]|\\\\."));
        code.remove(noise);
        return code.contains(QRegularExpression(QStringLiteral("[dDmMyYhHsS]")));
    }
    return false;
}

int Styles::withDateFormat(int style) {
    if (auto it = dateOf_.find(style); it != dateOf_.end()) return it->second;
    QDomElement root = doc.documentElement();
    QDomElement fmts = child(root, QStringLiteral("numFmts"));
    if (fmts.isNull()) {
        fmts = doc.createElement(tagLike(doc, QStringLiteral("numFmts")));
        root.insertBefore(fmts, root.firstChildElement());
    }
    // Custom ids start at 164 and a new one goes past the highest: with 164 and 170 present it is
    // 171.
    int id = 164;
    for (const QDomElement& f : children(fmts, QStringLiteral("numFmt")))
        id = std::max(id, f.attribute(QStringLiteral("numFmtId")).toInt() + 1);
    QDomElement f = doc.createElement(tagLike(doc, QStringLiteral("numFmt")));
    f.setAttribute(QStringLiteral("numFmtId"), id);
    f.setAttribute(QStringLiteral("formatCode"), QStringLiteral("dd.mm.yyyy"));
    fmts.appendChild(f);
    fmts.setAttribute(QStringLiteral("count"),
                      static_cast<int>(children(fmts, QStringLiteral("numFmt")).size()));
    QDomElement xfs = cellXfs();
    const auto list = children(xfs, QStringLiteral("xf"));
    // A style out of range, such as -1, starts from a copy of the first xf.
    QDomElement xf = style >= 0 && style < static_cast<int>(list.size())
                         ? list[style].cloneNode(true).toElement()
                         : list.front().cloneNode(true).toElement();
    xf.setAttribute(QStringLiteral("numFmtId"), id);
    xf.setAttribute(QStringLiteral("applyNumberFormat"), 1);
    xfs.appendChild(xf);
    // The list was taken before the append, so its size is the new position.
    const int index = static_cast<int>(list.size());
    xfs.setAttribute(QStringLiteral("count"), index + 1);
    dateOf_[style] = index;
    dateCache_[index] = true;
    return index;
}

}  // namespace xlsx
