#pragma once
// The backup's modal progress window: Start runs the work (the copy, then the zip) with the bar moving
// through it, Cancel stops it at its next step or closes the idle window, and the switch-off box is
// remembered per user. The window lets events through at every step, so it answers while it works.

#include <QString>
#include <exception>
#include <utility>
#include <vector>

#include "kv_Zipper.h"
#include "platform/ui/Form.h"

class QCheckBox;
class QProgressBar;
class QPushButton;

class TFZipper : public ui::Form {
    Q_OBJECT
public:
    explicit TFZipper(ZipTask& task, QWidget* owner = nullptr);
    ~TFZipper() override;

    QProgressBar* pg_Bar;
    QCheckBox* chbx_TurnComp;
    QPushButton* bt_Start;
    QPushButton* bt_Cancel;
    // True when the work ended with the archive written.
    bool zipOk = false;

    bool busy() const { return busy_; }
    // The failure of the work, passed on once the window is closed.
    std::exception_ptr failure() const { return failure_; }
    // The per-user file's section of the switch-off box: program name, "_TFZipper", the caption.
    QString settingsSection() const;

protected:
    void formShow() override;
    void formClose() override;

private:
    void bt_StartClick();
    void bt_CancelClick();
    bool progress(int percent);

    ZipTask& task_;
    bool busy_ = false;
    bool cancelled_ = false;
    std::exception_ptr failure_;
};

// Shows the window over the task; the result is zipOk and turnComp the switch-off box. A failure of
// the task is raised after the window is gone.
bool showZipProgress(ZipTask& task, const QString& caption, bool& turnComp);
// Makes Zipper show this window (the main window does it as it is made).
void installZipProgressWindow();
// The window's texts in the interface language (1 Russian, 2 Ukrainian).
std::vector<std::pair<QString, QString>> zipperTexts(int language);
