#pragma once
// The inventory statement dialog: a date, a branch (or all) and a pledge type; OK writes every covered
// branch's items with their group totals into a workbook, for precious metal also each branch's summary
// by assay and one over all branches, with grand totals under the items, and opens it.

#include <QString>
#include <map>
#include <memory>
#include <vector>

#include "platform/core/DateTime.h"
#include "platform/ui/Form.h"

class QLabel;
class QPushButton;

namespace ExcelReport {
class ExcelManagerNative;
}
namespace TolvLogic {
class FilialsDir;
class TDepositTypes;
}  // namespace TolvLogic
namespace data {
class Dataset;
}
namespace ui {
class DateEdit;
class LookupCombo;
}  // namespace ui

namespace TolvReports {

// Creates the dialog owned by the window, shows it modally and frees it.
void showInventReport(QWidget* owner);

class TFInvent : public ui::Form {
    Q_OBJECT
public:
    explicit TFInvent(QWidget* owner = nullptr);
    ~TFInvent() override;

    // Column letters to the group ranges written in them, joined by ";".
    using RangeMap = std::map<QString, QString>;

    // Builds, saves and opens the workbook for the branch (0: all), the pledge type (0: all) and the
    // date; the file written, empty when no branch is covered (the user was told).
    QString build(int filialId, int subjType, core::DateTime date);
    // The group name of a branch: "Филиал <number> - <name>".
    static QString groupName(int filialId);

    // Published handlers.
    void FormShow();
    void FormDestroy();
    void btn_PrintClick();

    QLabel* l_Date;
    ui::DateEdit* de_Date;
    QLabel* l_Filial;
    ui::LookupCombo* combo_Filial;
    QLabel* l_SubjType;
    ui::LookupCombo* combo_ZalogType;
    QPushButton* btn_Print;
    QPushButton* btn_Cancel;

private:
    void buildLayout();
    void addTexts();
    void wire();

    std::vector<int> getFilialIds(int filialId, int subjType, core::DateTime date);
    QString getTemplateName() const { return templateName; }
    bool isGoldTemplate(int subjType) const;
    void appendTemplateBlock(ExcelReport::ExcelManagerNative& xl, const QString& label, int columns);
    void outGroup(ExcelReport::ExcelManagerNative& xl, const QString& label, data::Dataset* table,
                  const QString& group, RangeMap* ranges);
    static void addProbSums(const std::map<QString, double>& branch, std::map<QString, double>& all);
    void outAllSums(ExcelReport::ExcelManagerNative& xl, const QString& label, const RangeMap& ranges);

    std::unique_ptr<TolvLogic::FilialsDir> filialsDir;
    std::unique_ptr<TolvLogic::TDepositTypes> depositTypes;
    QString templateName;
};

}  // namespace TolvReports
