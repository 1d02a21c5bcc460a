#pragma once
// The cell formats of a workbook: read as they are, extended only by the date formats we add.
// Internal to the workbook library.

#include <QDomDocument>
#include <QString>
#include <map>

namespace xlsx {

class Styles {
public:
    QString part;
    QDomDocument doc;

    // Whether the style's number format shows a date or a time.
    bool isDate(int style) const;
    // The same style with the format "dd.mm.yyyy", added once per style.
    int withDateFormat(int style);

private:
    QDomElement cellXfs() const;
    bool findDate(int style) const;

    std::map<int, int> dateOf_;  // style -> the same style with the date format
    mutable std::map<int, bool> dateCache_;
};

}  // namespace xlsx
