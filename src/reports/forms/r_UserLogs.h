#pragma once
// The user-log statement: prints the changes the database recorded in LOG for a period, filtered by
// the kinds of change, the user and the table.

#include <QString>
#include <memory>

#include "platform/core/DateTime.h"
#include "platform/data/MemTable.h"
#include "platform/ui/Form.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;

namespace preport {
class Report;
}
namespace ui {
class DateEdit;
class LookupCombo;
}  // namespace ui

namespace TolvReports {

class TRUserLogs : public ui::Form {
    Q_OBJECT
public:
    explicit TRUserLogs(QWidget* owner);
    ~TRUserLogs() override;

    // What the printout selects.
    struct Filter {
        core::DateTime start;
        core::DateTime end;  // the whole day counts
        int typeMask = 0;    // added 1, changed 2, deleted 4; 0 all
        QString user;        // the chosen user's name; empty: any login, program user or not
        QString table;       // the chosen table's database name; empty: all
    };
    // The LOG_TYPE list of a mask of the three kinds: "1,2,3" for none or all.
    static QString typeList(int mask);
    // Fills the list with the log rows the filter selects, in the database's order.
    static void readLog(data::MemTable& list, const Filter& filter);
    // The filter as the window's controls stand.
    Filter filter() const;
    data::MemTable& log() { return LogQuery; }
    // The printout over the rows read last.
    std::unique_ptr<preport::Report> makeReport();

    // Published handlers.
    void FormShow();
    void FormClose();
    void MonthCombo6Change();
    void Button13Click();
    bool logRepUnknownVariable(const QString& name, core::Variant& value);

    QComboBox* MonthCombo6;
    ui::DateEdit* StartDateEdit6;
    ui::DateEdit* EndDateEdit6;
    QGroupBox* TypeGroup;
    QCheckBox* Type1Check;
    QCheckBox* Type2Check;
    QCheckBox* Type3Check;
    ui::LookupCombo* LogLookup;
    ui::LookupCombo* LogTablesLookup;
    QPushButton* Button13;
    QPushButton* Button14;

protected:
    void formShow() override;
    void formClose() override;

private:
    void buildLayout();
    void addTexts();
    void fillMonths();

    data::MemTable LogQuery;
    data::MemTable LogAgentsTable;
    data::MemTable LogTablesTable;
    core::Variant userKey_;
    core::Variant tableKey_;
    bool monthsLive_ = false;
};

// Makes the window on the first call (owned by the owner) and shows it modally at every call.
ui::ModalResult showUserLogsReport(QWidget* owner);

}  // namespace TolvReports
