#pragma once
// The accrual statement of one contract: the debt calculation's steps for a period, as the statement
// window shows them in its grid and as its printout's dataset answers them. Only reads the database.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"
#include "u_PercCalcCore.h"

namespace preport {
class EventDataset;
}

namespace TolvReports {

class AccrualStatement {
public:
    // The grid's rows: captions in column 0, one step per further column.
    static constexpr int kRowCount = 11;

    // Loads the contract (its own reads): its number, client, rate and the period from its date to the
    // last day of its term and grace. The steps are not recalculated.
    void setContract(int contractId);
    // Replaces the steps by the calculation over the period; the calculation stops at the contract's
    // close or sale when that comes first. Raises what the calculation raises.
    const std::vector<TolvLogic::OpItem>& calculate(core::DateTime begin, core::DateTime end, bool opsOnly);

    // The caption of a grid row in the language (1 Russian, 2 Ukrainian).
    static QString rowCaption(int row, int language);
    // The text of a grid row for a step.
    static QString cellText(const TolvLogic::OpItem& step, int row);
    // Hundredths in currency units, shortest decimal form with ".": 1250 -> "12.5".
    static QString amountText(qint64 hundredths);

    // The printout's fields, in the order offered to the template.
    static const QStringList& fieldNames();
    // The value of a printout field for a step; texts the window shows are given by the caller.
    struct Header {
        QString number;
        QString clientName;
        core::DateTime begin;
        core::DateTime end;
        int language = 1;
    };
    core::Variant fieldValue(const QString& field, const TolvLogic::OpItem& step, const Header& header) const;

    // Makes the dataset walk the steps of the last calculation; header gives the window's texts.
    void bind(preport::EventDataset& dataset, std::function<Header()> header);

    int contractId = -1;
    double contractRate = 0;
    QString number;
    QString clientName;
    core::DateTime contractDate;
    core::DateTime periodBegin;
    core::DateTime periodEnd;
    std::vector<TolvLogic::OpItem> accrualItems;
    std::size_t accrualItemPos = 0;
};

}  // namespace TolvReports
