#pragma once
// The document settings dialog: for each registered document event the templates with their active
// flags; adding a template from an RTF file, changing its name and country, opening it in the word
// processor, copying and removing templates, and the output folder of produced documents. Changes
// collect on the templates and reach the disk and the settings file only on OK; closing the window in
// any other way throws them away.

#include <QColor>
#include <QString>
#include <utility>
#include <vector>

#include "platform/ui/Form.h"

class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QSplitter;

namespace ui {
class ButtonEdit;
}

namespace ReportSys {

class ReportEvnt;
class ReportSystem;
class ReportTemplate;

class TFKVReportSysSettings : public ui::Form {
    Q_OBJECT
public:
    explicit TFKVReportSysSettings(QWidget* owner = nullptr);

    // Creates the dialog, shows it modally and destroys it (the hook the program installs in the
    // document system).
    static void showDialog();

    // Refills the template list for the selected event and selects its first line.
    void fillTemplates();
    // An event and a template line are selected.
    bool hasSelection() const;

    QGroupBox* gb_Events;
    QListWidget* lbox_Events;
    QPushButton* bt_Save;
    QPushButton* bt_Cancel;
    QSplitter* Splitter1;
    QGroupBox* gb_Reports;
    QListWidget* clbox_Reports;
    QPushButton* bt_TemplateAdd;
    QPushButton* bt_TemplateChange;
    QPushButton* bt_TemplateEdit;
    QPushButton* bt_TemplateDel;
    QPushButton* bt_Copy;
    QGroupBox* gbox_OutPath;
    ui::ButtonEdit* dire_outputPath;

    void bt_TemplateAddClick();
    void bt_TemplateChangeClick();
    void bt_TemplateEditClick();
    void bt_TemplateDelClick();
    void bt_CopyClick();
    void bt_SaveClick();
    void dire_outputPathButtonClick();

    // The template a line of the list shows (removed templates are skipped, as the list skips them).
    ReportTemplate* templateOfLine(int row) const;
    // The text colour of a line that is not selected, normal when nothing is to be told: red for a file
    // that is not there, blue for a template new to the settings (added or found on disk), grey for one
    // marked for removal.
    QColor lineColour(int row, const QColor& normal) const;
    // The line is drawn as a disabled one: its template is marked for removal.
    static bool isLineLocked(const QListWidgetItem* item);

protected:
    void formShow() override;
    void formClose() override;

private:
    void buildLayout();
    void setTexts();
    void wire();
    ReportEvnt* selectedEvent() const;
    ReportTemplate* selectedTemplate() const;
    void clbox_ReportsItemChanged(QListWidgetItem* item);
    // The per-user interface file's place for the height of "События".
    static std::pair<QString, QString> heightKey();

    ReportSystem& system_;
    bool filling_ = false;
};

// The texts of the two dialogs' translator keys in the language (1 Russian, 2 Ukrainian), for the
// shell to copy into the translator; each entry is {key, text}.
std::vector<std::pair<QString, QString>> reportSettingsTexts(int language);

}  // namespace ReportSys
