#pragma once
// The accounting unload dialog: a branch (or every branch) and a month or two dates; "Сформировать"
// builds the six dump sets branch by branch and shows them in tabs, "Выгрузить" writes them as six
// dBase files into the chosen folder in the chosen code page.

#include <QString>
#include <array>
#include <memory>
#include <optional>

#include "DBF.h"
#include "kv_DateUtl.h"
#include "platform/core/DateTime.h"
#include "platform/grid/GridView.h"
#include "platform/ui/Form.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace TolvLogic {
class FilialsDir;
}
namespace ui {
class ButtonEdit;
class DateEdit;
class DbGrid;
class LookupCombo;
}  // namespace ui

namespace TolvDataDump {

class DumpData;
class DumpClients;

// Creates the dialog for the date (today when zero), shows it modally and frees it.
void showDataDump(core::DateTime date);

class TFDataDump : public ui::Form {
    Q_OBJECT
public:
    explicit TFDataDump(core::DateTime date, QWidget* owner = nullptr);
    ~TFDataDump() override;

    // Published handlers.
    void FormShow();
    void FormDestroy();
    void cBx_MonthChange();
    void bt_ChooseClick();
    void bt_DumpClick();

    // Raises IDS_9 when the begin date is later than the end date.
    void checkPeriod() const;
    Dbf::TCodePage selectedCodePage() const;
    void setCodePageIndex(Dbf::TCodePage codePage);
    // Appends a part of a contract-id list: ", " between two non-empty texts.
    static void appendIdList(QString& list, const QString& part);

    DumpData& set(int index) const { return *sets_[index]; }

    QGroupBox* GroupBox1;
    QLabel* l_Filial;
    ui::LookupCombo* dbcbox_Filials;
    QGroupBox* GroupBox2;
    QLabel* l_Month;
    QComboBox* cBx_Month;
    QLabel* l_BeginDate;
    ui::DateEdit* dt_BeginDate;
    QLabel* l_EndDate;
    ui::DateEdit* dt_EndDate;
    QPushButton* bt_Choose;
    QGroupBox* gbox_Dump;
    QLabel* l_DumpDir;
    ui::ButtonEdit* dire_DumpDir;
    QLabel* l_CodeType;
    QComboBox* cbox_CodeType;
    QCheckBox* chbox_OpenDumpDir;
    QPushButton* bt_Dump;
    QPushButton* bt_Cancel;
    QTabWidget* pc_dumpData;
    std::array<ui::DbGrid*, 6> grids{};

private:
    // The branch and period a build was made for.
    struct Choice {
        int filialId = 0;
        core::DateTime begin;
        core::DateTime end;
        bool operator==(const Choice&) const = default;
    };

    void buildLayout();
    void addTexts();
    void wire();
    void createSets();
    void restoreSettings();
    void saveSettings() const;
    Choice currentChoice() const;
    // The log of the texts the build cut to their fields, for the report of the unload.
    QString cutLog() const;
    void browseFolder();
    void formShow() override;

    core::DateTime initialDate_;
    std::unique_ptr<TolvLogic::FilialsDir> filials_;
    std::array<std::unique_ptr<DumpData>, 6> sets_;
    std::array<grid::DataSource, 6> sources_;
    std::optional<Choice> built_;
};

}  // namespace TolvDataDump
