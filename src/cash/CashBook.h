#pragma once
// The cash book sheet: the cash documents of one branch in a period, one row per order (or per
// register where the detailed method's orders are grouped), with its number, its party and its amount
// in the receipt or the expense column. It computes no balances: the day sums do.

#include <QString>
#include <utility>
#include <vector>

#include "kv_QueryWrapper.h"
#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"
#include "u_filials.h"

namespace TolvLogic {

class CashBook : public ufb::QueryWrapper {
public:
    // The layouts: the summary method's orders read whole from the query, or a list whose rows load
    // their order or register.
    enum Layout { Summary = 1, List = 2 };

    // On the transaction (none: the program database with a transaction of its own); nothing opened.
    explicit CashBook(fb::Transaction* transaction);
    // On the program database, loaded at once, in a transaction of its own that reads one snapshot: the
    // day's sums and balances read on it (getTransaction) are those of the rows.
    CashBook(core::DateTime begin, core::DateTime end, const BranchKey& branch, bool byModificationDate);
    ~CashBook() override;

    // Defines the layout of the period's end date (or the list by modification date) and opens it: the
    // documents of the branch, or of no branch.
    void load(core::DateTime begin, core::DateTime end, const BranchKey& branch, bool byModificationDate);
    bool open() override;
    // The plain grid does not sort.
    void gridTitleClick(int) override {}
    void assignGridEvents() override;

    // The calculated columns of the current row; a row whose order or register is gone raises the
    // record's load error.
    virtual void OnCalcFields(data::Dataset& dataset);
    // Automatic orders (summary) and registers (list) are shaded.
    virtual void getCellParams(int row, const grid::Column& column, grid::CellStyle& style);

    // What a row stands for, told by its ID_DIR_WARRANTES: none for a manual order, -1 for a register
    // of orders, a directory key for an order an operation made.
    enum class RowKind { ManualOrder, AutoOrder, Register };
    static RowKind rowKind(const core::Variant& dirWarrantes);
    // Only a manual order is deleted by hand: the others belong to the operations that made them.
    static bool canDelete(RowKind kind) { return kind == RowKind::ManualOrder; }
    // A row edits in the order dialog, except a register on a day of the detailed method, which opens
    // the register's window.
    static bool editsAsOrder(RowKind kind, int dayMethod) {
        return dayMethod == 1 || kind != RowKind::Register;
    }

    int layout() const { return layout_; }
    bool grouping() const { return grouping_; }
    const QString& dateColumn() const { return dateColumn_; }

    // The background and text colours of a shaded row.
    static constexpr quint32 kShade = 0xE3E3E3;
    static constexpr quint32 kShadeText = 0x000000;

private:
    void defineSummary();
    void defineList();
    // The calculated fields after the layout's data fields, and the grid's columns.
    void defineCalculated();
    void calcSummary(data::Dataset& dataset);
    void calcList(data::Dataset& dataset);

    bool grouping_ = false;
    bool byModificationDate_ = false;
    core::DateTime begin_;
    core::DateTime end_;
    BranchKey branch_;
    int layout_ = List;
    QString dateColumn_ = QStringLiteral("W_DATE");
};

// The cash units' texts (the cash book's and the order templates' column titles and row texts, the
// automatic orders' captions) in the language (1 Russian, 2 Ukrainian) as {key, text}, for the shell to
// copy into the translator, so that the lists speak the interface language.
std::vector<std::pair<QString, QString>> cashTexts(int language);

}  // namespace TolvLogic
