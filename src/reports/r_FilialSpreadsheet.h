#pragma once
// The branch period statement's data: the day-by-day table of a branch (0: all) over a period, with the
// contracts concluded and closed, credit increases, payments (the money they took in), services and the
// money paid back to clients (by closings and sales) of each day, and the remainders held before and
// after the period, taken from two inventory statements.

#include <QString>
#include <map>
#include <memory>
#include <set>

#include "kv_RxMemWrapper.h"
#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"

namespace fb {
class Query;
}
namespace ui {
class ProgressWindow;
}
namespace TolvReports {
class Invent;
}

// One row per day of the period, both days included, in date order.
class FilialSpreadsheet : public ufb::RxMemWrapper {
public:
    FilialSpreadsheet(int filialId, core::DateTime beginDate, core::DateTime endDate,
                      ui::ProgressWindow* progress);
    ~FilialSpreadsheet() override;

private:
    void build();
    std::unique_ptr<fb::Query> openQuery(const QString& sql);
    void addFieldDefs(fb::Query& query);
    void copyDayRow(fb::Query& query, const QString& dateField, core::DateTime day);
    void addDayValue(const QString& fieldName, fb::Query& services, core::DateTime day);
    // The payments of closings that counted a credit as the money they moved: the parts paid in, and the
    // money paid back in its own column, which holds what sales paid back as well.
    void countMoneyBack();

    int filialId;
    core::DateTime beginDate;
    core::DateTime endDate;
    ui::ProgressWindow* progress;
};

// What a branch (0: all) held under pledge at two dates: distinct contracts, credit and valuation.
class FilialsRemainders {
public:
    FilialsRemainders(int filialId, core::DateTime firstDate, core::DateTime secondDate,
                      ui::ProgressWindow* progress);
    ~FilialsRemainders();

    // first: at the first date, else at the second; 0 for a date without items.
    int getContractCount(bool first) const;
    double getCredit(bool first) const;
    double getPrice(bool first) const;

private:
    void calculate();
    void aggregate(data::Dataset* table, const QString& sumPrefix, const QString& countPrefix);
    double number(const QString& key) const;

    std::unique_ptr<TolvReports::Invent> beginInvent;
    std::unique_ptr<TolvReports::Invent> endInvent;
    std::map<QString, core::Variant> values;
};
