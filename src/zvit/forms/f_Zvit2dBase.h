#pragma once
// The export dialog of a regulatory report: the folder to write the report's dBase tables into and
// whether to open it afterwards, both kept for the user.

#include <QString>

#include "platform/ui/Form.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace ui {
class ButtonEdit;
}

namespace TolvZvit {

class ZvitReportBase;

class TFZvit2dBase : public ui::Form {
    Q_OBJECT
public:
    TFZvit2dBase(const ZvitReportBase& report, QWidget* owner = nullptr);
    ~TFZvit2dBase() override;

    // Shows the dialog for the report modally; the export runs from its button.
    static void scExportReport(ZvitReportBase& report);

    void btn_ExportClick();

    QLabel* Label1;
    ui::ButtonEdit* drEd_ExportDir;
    QCheckBox* chBx_OpenFolder;
    QPushButton* btn_Export;
    QPushButton* btn_Cancel;

    // The folder the folder dialog starts in: the last one chosen there.
    const QString& initialDir() const { return initialDir_; }

protected:
    void formShow() override;

private:
    void buildLayout();
    void addTexts();
    void wire();
    void browseFolder();
    void restoreSettings();
    void saveSettings() const;

    const ZvitReportBase& report_;
    QString initialDir_;
};

}  // namespace TolvZvit
