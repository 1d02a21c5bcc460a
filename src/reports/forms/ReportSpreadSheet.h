#pragma once
// The branch period statement as a workbook: for every branch with activity in the period a block with
// its remainders before and after the period and its day table with group totals, with several branches
// a last block over all of them; saved in the report folder and opened.

#include <QString>
#include <vector>

#include "platform/core/DateTime.h"

namespace ExcelReport {
class ExcelManagerNative;
}
namespace data {
class Dataset;
}

class ReportSpreadSheet {
public:
    // Branch 0: all branches; both days belong to the period.
    ReportSpreadSheet(int filialId, core::DateTime beginDate, core::DateTime endDate);
    ~ReportSpreadSheet();

    // Builds, saves and opens the workbook; the file written, empty when the period had no activity
    // (the user was told).
    QString build();

private:
    bool getFilialIds(std::vector<int>& ids);
    void appendTemplateBlock(ExcelReport::ExcelManagerNative& xl, const QString& label, int columns,
                             int above, int below);
    void outGroup(ExcelReport::ExcelManagerNative& xl, const QString& label, data::Dataset* table,
                  const QString& group);

    int filialId;
    core::DateTime beginDate;
    core::DateTime endDate;
    QString templateName = QStringLiteral("filialSpreadSheet");
};
