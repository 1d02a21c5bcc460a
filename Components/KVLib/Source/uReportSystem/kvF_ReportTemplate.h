#pragma once
// The template dialog of the document settings: edits one template's display name and country and,
// for a template not yet stored, the RTF file it is made from. It writes into the template object only;
// files and the settings file change when the settings dialog is confirmed.

#include <QStringList>

#include "platform/ui/Form.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace ReportSys {

class ReportTemplate;

class TFKVReportTemplate : public ui::Form {
    Q_OBJECT
public:
    // The template stays the caller's; isNew marks a template being added.
    TFKVReportTemplate(ReportTemplate* tmpl, bool isNew, QWidget* owner = nullptr);

    // Shows the dialog modally for the template; true when it ended with a successful OK.
    static bool showTemplateDialog(ReportTemplate* tmpl, bool isNew);

    // True once OK has written the entries into the template.
    bool isOk() const { return ok_; }
    // The language codes in the order of the country entries.
    const QStringList& languageCodes() const { return codes_; }

    QLabel* l_EventName;
    QComboBox* cbox_Events;
    QLabel* l_Lang;
    QComboBox* cb_Langs;
    QLabel* l_TemplateName;
    QLineEdit* le_TemplateName;
    QLabel* l_TemplateFileName;
    QLineEdit* le_TemplateFileName;
    QToolButton* bt_OpenTemplate;
    QPushButton* bt_Save;
    QPushButton* bt_Cancel;

    void bt_OpenTemplateClick();
    void bt_SaveClick();

private:
    void buildLayout();
    void setTexts();
    void fill(bool isNew);

    ReportTemplate* tmpl_;
    QStringList codes_;
    bool ok_ = false;
};

}  // namespace ReportSys
